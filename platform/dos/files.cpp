// Open files: DosOpen and the calls on file handles, with the share modes
// kept between the handles of this process.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dos/dos.h"
#include "dos/dossystem.h"
#include "dos/eas.h"
#include "dos/fileinfo.h"
#include "dos/paths.h"

namespace pm::dos {

namespace {

bool Reads(ULONG access)
{
    return access == OPEN_ACCESS_READONLY || access == OPEN_ACCESS_READWRITE;
}

bool Writes(ULONG access)
{
    return access == OPEN_ACCESS_WRITEONLY || access == OPEN_ACCESS_READWRITE;
}

bool DeniesRead(ULONG share)
{
    return share == OPEN_SHARE_DENYREADWRITE || share == OPEN_SHARE_DENYREAD;
}

bool DeniesWrite(ULONG share)
{
    return share == OPEN_SHARE_DENYREADWRITE || share == OPEN_SHARE_DENYWRITE;
}

// Checks both directions: what the open handle denies against the new access, and what the new
// open denies against the access already granted. An open that denies writing therefore fails
// while a writer exists, even if that writer denied nothing.
bool Excludes(const OpenFile &open, ULONG access, ULONG share)
{
    return (DeniesRead(open.share) && Reads(access)) || (DeniesWrite(open.share) && Writes(access)) ||
           (DeniesRead(share) && Reads(open.access)) || (DeniesWrite(share) && Writes(open.access));
}

std::string LastComponent(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// The share check and the insertion happen under one lock, so two threads opening the same file
// cannot both pass the check.
Result<HFILE> FileTable::Add(std::shared_ptr<OpenFile> file)
{
    std::lock_guard lock(mutex_);
    for (const auto &[handle, open] : files_) {
        // Files are matched by device and inode, so two names linked to one file still meet each
        // other's share modes.
        if (open->dev == file->dev && open->ino == file->ino && Excludes(*open, file->access, file->share))
            return Fail(ERROR_SHARING_VIOLATION);
    }
    for (;; ++next_) {
        // Handles 0 to 2 and 0xFFFFFFFF are never given out. After wrapping round to 3, the search
        // steps over numbers still in use.
        if (next_ < 3 || next_ == 0xFFFFFFFFu)
            next_ = 3;
        if (!files_.count(next_))
            break;
    }
    HFILE hf = next_++;
    files_.emplace(hf, std::move(file));
    return hf;
}

// The shared pointer keeps the OpenFile alive for a call in progress, even if another thread
// removes the handle meanwhile.
std::shared_ptr<OpenFile> FileTable::Get(HFILE hf)
{
    std::lock_guard lock(mutex_);
    auto it = files_.find(hf);
    return it == files_.end() ? nullptr : it->second;
}

// Hands the file out instead of destroying it here, so that its last reference is dropped after
// the lock is released.
std::shared_ptr<OpenFile> FileTable::Remove(HFILE hf)
{
    std::lock_guard lock(mutex_);
    auto it = files_.find(hf);
    if (it == files_.end())
        return nullptr;
    auto file = std::move(it->second);
    files_.erase(it);
    return file;
}

bool FileTable::IsOpen(dev_t dev, ino_t ino)
{
    std::lock_guard lock(mutex_);
    for (const auto &[handle, open] : files_) {
        if (open->dev == dev && open->ino == ino)
            return true;
    }
    return false;
}

// Looks only at what the open handles deny, since the asker has an access but no share mode of its
// own.
bool FileTable::Allows(dev_t dev, ino_t ino, ULONG access)
{
    std::lock_guard lock(mutex_);
    for (const auto &[handle, open] : files_) {
        if (open->dev != dev || open->ino != ino)
            continue;
        if ((DeniesRead(open->share) && Reads(access)) || (DeniesWrite(open->share) && Writes(access)))
            return false;
    }
    return true;
}

} // namespace pm::dos

using namespace pm::dos;

// The name is resolved first; then each round either opens what stat finds or creates the file.
// The output parameters are set only once the handle is in the table, so a failed open leaves them
// alone.
APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
               ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2)
{
    if (!pszFileName || !phf || !pulAction)
        return ERROR_INVALID_PARAMETER;
    ULONG access = fsOpenMode & 0x0007;
    ULONG share = fsOpenMode & 0x0070;
    // A mode without any share bits is refused: the caller has to choose one.
    if (access > OPEN_ACCESS_READWRITE || share < OPEN_SHARE_DENYREADWRITE)
        return ERROR_INVALID_ACCESS;
    ULONG ifExists = fsOpenFlags & 0x000F;
    ULONG ifNew = fsOpenFlags & 0x00F0;
    if (ifExists > OPEN_ACTION_REPLACE_IF_EXISTS || (ifNew != 0 && ifNew != OPEN_ACTION_CREATE_IF_NEW))
        return ERROR_INVALID_PARAMETER;

    auto loc = Locate(pszFileName);
    if (!loc)
        return loc.error();
    auto path = LinuxPathFor(*loc);
    if (!path)
        return path.error();

    // O_CLOEXEC keeps the descriptor out of programs started later, and O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    int flags = O_CLOEXEC | O_NOCTTY;
    flags |= access == OPEN_ACCESS_READONLY ? O_RDONLY : access == OPEN_ACCESS_WRITEONLY ? O_WRONLY : O_RDWR;
    if (fsOpenMode & OPEN_FLAGS_WRITE_THROUGH)
        flags |= O_DSYNC;

    auto &system = DosSystem::Instance();
    // A file created by another process between the two steps is opened on
    // the second round as an existing one.
    for (int round = 0; round < 2; ++round) {
        struct stat st {};
        if (stat(path->c_str(), &st) == 0) {
            if (ifExists == OPEN_ACTION_FAIL_IF_EXISTS)
                return ERROR_OPEN_FAILED;
            if (!S_ISREG(st.st_mode))
                return ERROR_ACCESS_DENIED;
            bool replace = ifExists == OPEN_ACTION_REPLACE_IF_EXISTS;
            // Tested here because the kernel would let root write regardless of the permission
            // bits. Replacing changes the file, so it needs write permission even for a read-only
            // handle.
            if ((access != OPEN_ACCESS_READONLY || replace) && IsReadOnly(st))
                return ERROR_ACCESS_DENIED;
            // ftruncate needs a writable descriptor, so a read-only open that replaces gets
            // O_RDWR. DosWrite still refuses the handle, as it goes by file->access.
            int openFlags = replace && access == OPEN_ACCESS_READONLY ? (flags & ~O_ACCMODE) | O_RDWR : flags;
            auto opened = OpenRegularFile(*path, openFlags, &st);
            if (!opened)
                return opened.error();
            auto file = std::make_shared<OpenFile>();
            file->fd = std::move(*opened);
            file->access = access;
            file->share = share;
            file->dev = st.st_dev;
            file->ino = st.st_ino;
            file->name = LastComponent(*path);
            // Fetched now because file is moved into the table by the next statement.
            auto fd = file->fd.get();
            // The share check comes before the truncation so that a refused
            // open leaves the file as it was.
            auto hf = system.Files().Add(std::move(file));
            if (!hf)
                return hf.error();
            if (replace) {
                APIRET rc = ftruncate(fd, off_t(cbFile)) == 0 ? NO_ERROR : ApiretFromErrno(errno);
                if (rc == NO_ERROR && peaop2 && peaop2->fpFEA2List)
                    rc = WriteEas(nullptr, fd, peaop2->fpFEA2List, &peaop2->oError);
                system.NoteChange();
                if (rc != NO_ERROR) {
                    // The caller never learns this handle, so it must not stay behind and block
                    // later opens by its share mode.
                    system.Files().Remove(*hf);
                    return rc;
                }
            }
            *phf = *hf;
            *pulAction = replace ? FILE_TRUNCATED : FILE_EXISTED;
            return NO_ERROR;
        }
        // Only a name that does not exist leads on to creation; any other failure of stat is
        // final.
        if (errno != ENOENT)
            return ApiretFromErrno(errno);
        if (ifNew != OPEN_ACTION_CREATE_IF_NEW)
            return ERROR_OPEN_FAILED;

        auto file = std::make_shared<OpenFile>();
        // O_EXCL makes the call fail if the name has appeared since stat, instead of opening a
        // file whose flags and share modes were not checked. The umask narrows 0666.
        file->fd = UniqueFd(open(path->c_str(), flags | O_CREAT | O_EXCL, 0666));
        if (!file->fd) {
            if (errno == EEXIST)
                continue;
            // With O_CREAT, ENOENT means that a folder on the way is missing, not the file.
            return errno == ENOENT ? ERROR_PATH_NOT_FOUND : ApiretFromErrno(errno);
        }
        int fd = file->fd.get();
        APIRET rc = NO_ERROR;
        if (cbFile > 0 && ftruncate(fd, off_t(cbFile)) != 0)
            rc = ApiretFromErrno(errno);
        if (rc == NO_ERROR && peaop2 && peaop2->fpFEA2List)
            rc = WriteEas(nullptr, fd, peaop2->fpFEA2List, &peaop2->oError);
        // Refills st from the new file, whose mode is needed just below and whose device and inode
        // identify it in the table.
        if (rc == NO_ERROR && fstat(fd, &st) != 0)
            rc = ApiretFromErrno(errno);
        // Comes after WriteEas because setting a user xattr needs write permission on the file.
        // The open descriptor keeps its access, so this handle can still write.
        if (rc == NO_ERROR && (ulAttribute & FILE_READONLY))
            fchmod(fd, st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH) & 07777);
        system.NoteChange();
        if (rc != NO_ERROR) {
            // Removes the half-made file, so that a failed creation leaves no trace under the
            // name.
            unlink(path->c_str());
            return rc;
        }
        file->access = access;
        file->share = share;
        file->dev = st.st_dev;
        file->ino = st.st_ino;
        file->name = LastComponent(*path);
        auto hf = system.Files().Add(std::move(file));
        if (!hf)
            return hf.error();
        *phf = *hf;
        *pulAction = FILE_CREATED;
        return NO_ERROR;
    }
    // Reached when in both rounds stat found nothing and the creation then found the name taken.
    return ERROR_OPEN_FAILED;
}

APIRET DosRead(HFILE hf, PVOID pBuffer, ULONG cbRead, PULONG pcbActual)
{
    if (!pcbActual || (!pBuffer && cbRead))
        return ERROR_INVALID_PARAMETER;
    *pcbActual = 0;
    auto file = DosSystem::Instance().Files().Get(hf);
    if (!file)
        return ERROR_INVALID_HANDLE;
    // The access asked for decides, not the descriptor, which DosOpen may have opened wider.
    if (!Reads(file->access))
        return ERROR_ACCESS_DENIED;
    auto *out = static_cast<char *>(pBuffer);
    ULONG total = 0;
    // Goes on after short reads, so fewer bytes than asked for with NO_ERROR mean the end of the
    // file: with 30 bytes left, a request for 100 returns 30.
    while (total < cbRead) {
        ssize_t n = read(file->fd.get(), out + total, cbRead - total);
        if (n < 0) {
            // A signal arrived before any data was moved, so the same read is simply repeated.
            if (errno == EINTR)
                continue;
            *pcbActual = total;
            return ApiretFromErrno(errno);
        }
        if (n == 0)
            break;
        total += ULONG(n);
    }
    *pcbActual = total;
    return NO_ERROR;
}

APIRET DosWrite(HFILE hf, const void *pBuffer, ULONG cbWrite, PULONG pcbActual)
{
    if (!pcbActual || (!pBuffer && cbWrite))
        return ERROR_INVALID_PARAMETER;
    *pcbActual = 0;
    auto file = DosSystem::Instance().Files().Get(hf);
    if (!file)
        return ERROR_INVALID_HANDLE;
    if (!Writes(file->access))
        return ERROR_ACCESS_DENIED;
    auto *in = static_cast<const char *>(pBuffer);
    ULONG total = 0;
    // A short write is continued from where it stopped. On an error pcbActual still tells how many
    // bytes went out before it.
    while (total < cbWrite) {
        ssize_t n = write(file->fd.get(), in + total, cbWrite - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *pcbActual = total;
            return ApiretFromErrno(errno);
        }
        total += ULONG(n);
    }
    *pcbActual = total;
    return NO_ERROR;
}

APIRET DosResetBuffer(HFILE hf)
{
    auto file = DosSystem::Instance().Files().Get(hf);
    if (!file)
        return ERROR_INVALID_HANDLE;
    // Returns only when the kernel reports the data as written to the device; an interrupted fsync
    // is started again.
    while (fsync(file->fd.get()) != 0)
        if (errno != EINTR)
            return ApiretFromErrno(errno);
    return NO_ERROR;
}

// Only takes the handle out of the table. A call on another thread that already holds the file can
// finish with it.
APIRET DosClose(HFILE hf)
{
    return DosSystem::Instance().Files().Remove(hf) ? NO_ERROR : ERROR_INVALID_HANDLE;
}

APIRET DosSetFilePtr(HFILE hf, LONG ib, ULONG method, PULONG pibActual)
{
    if (!pibActual || method > FILE_END)
        return ERROR_INVALID_PARAMETER;
    auto file = DosSystem::Instance().Files().Get(hf);
    if (!file)
        return ERROR_INVALID_HANDLE;
    off_t base = 0;
    if (method == FILE_CURRENT)
        base = lseek(file->fd.get(), 0, SEEK_CUR);
    else if (method == FILE_END)
        base = lseek(file->fd.get(), 0, SEEK_END);
    if (base < 0)
        return ApiretFromErrno(errno);
    // Computed in off_t, so a sum outside the ULONG range is seen rather than wrapped. From
    // position 100, a distance of -150 gives -50 and is refused as a negative seek.
    off_t position = base + ib;
    if (position < 0)
        return ERROR_NEGATIVE_SEEK;
    // The new position is returned in a ULONG, so anything larger could not be reported.
    if (position > off_t(0xFFFFFFFF))
        return ERROR_INVALID_PARAMETER;
    if (lseek(file->fd.get(), position, SEEK_SET) < 0)
        return ApiretFromErrno(errno);
    *pibActual = ULONG(position);
    return NO_ERROR;
}

APIRET DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf)
{
    if (!pInfo)
        return ERROR_INVALID_PARAMETER;
    if (ulInfoLevel != FIL_STANDARD && ulInfoLevel != FIL_QUERYEASIZE)
        return ERROR_INVALID_LEVEL;
    auto file = DosSystem::Instance().Files().Get(hf);
    if (!file)
        return ERROR_INVALID_HANDLE;
    struct stat st {};
    if (fstat(file->fd.get(), &st) != 0)
        return ApiretFromErrno(errno);
    // The hidden attribute depends on the name, which fstat cannot tell, so the one kept at
    // DosOpen is used.
    FILESTATUS3 fs = ToStatus3(st, AttributesFor(file->name, st));
    if (ulInfoLevel == FIL_STANDARD) {
        if (cbInfoBuf < sizeof(FILESTATUS3))
            return ERROR_BUFFER_OVERFLOW;
        memcpy(pInfo, &fs, sizeof fs);
        return NO_ERROR;
    }
    if (cbInfoBuf < sizeof(FILESTATUS4))
        return ERROR_BUFFER_OVERFLOW;
    auto eas = ReadEasOfFd(file->fd.get());
    if (!eas)
        return eas.error();
    FILESTATUS4 fs4 {};
    // Relies on FILESTATUS4 starting with the fields of FILESTATUS3; only cbList is then left to
    // fill in.
    memcpy(&fs4, &fs, sizeof fs);
    fs4.cbList = FeaListSize(**eas);
    memcpy(pInfo, &fs4, sizeof fs4);
    return NO_ERROR;
}

APIRET DosSetFileSize(HFILE hf, ULONG cbSize)
{
    auto file = DosSystem::Instance().Files().Get(hf);
    if (!file)
        return ERROR_INVALID_HANDLE;
    if (!Writes(file->access))
        return ERROR_ACCESS_DENIED;
    // Growing a file fills the new part with zeros. The file pointer stays where it is, even if
    // that is now past the end.
    while (ftruncate(file->fd.get(), off_t(cbSize)) != 0) {
        if (errno != EINTR)
            return ApiretFromErrno(errno);
    }
    return NO_ERROR;
}
