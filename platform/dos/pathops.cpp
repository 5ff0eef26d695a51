// Calls on named files: information and EAs, delete, copy and move.
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "dos/annotations.h"
#include "dos/dos.h"
#include "dos/dossystem.h"
#include "dos/eas.h"
#include "dos/fileinfo.h"
#include "dos/find.h"
#include "dos/paths.h"

namespace pm::dos {

namespace {

// Carries out the calls that work on files by name: querying and setting information and EAs,
// deleting, copying and moving. Each call turns the drive-form name into a location, finds the
// Linux path for it, and maps errno values to the API's error codes. Reads and EA writes follow
// links, while delete and move act on the link itself. Delete, copy and move also consult the
// table of open files before touching anything, and report changes to DosSystem afterwards.
std::string_view LastComponent(std::string_view path, char separator)
{
    size_t sep = path.rfind(separator);
    return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

// Expects a path with a slash in it: "/d/a.txt" gives "/d", and "/a.txt" gives "/" rather than an
// empty string.
std::string FolderOf(const std::string &linuxPath)
{
    size_t slash = linuxPath.rfind('/');
    return slash == 0 ? "/" : linuxPath.substr(0, slash);
}

// Runs stat on a located path, links followed; *used gets the Linux path.
APIRET StatPath(const Located &loc, struct stat *st, std::string *used)
{
    return OnPath(
        loc, [&](const std::string &p) { return stat(p.c_str(), st) == 0 ? 0 : errno; }, used);
}

// Like StatPath but describes a link itself, which DosDelete and DosMove need because they remove
// or rename the link, not its target.
APIRET LstatPath(const Located &loc, struct stat *st, std::string *used)
{
    return OnPath(
        loc, [&](const std::string &p) { return lstat(p.c_str(), st) == 0 ? 0 : errno; }, used);
}

// The Linux path of an existing file named in drive form, links followed.
APIRET UsedPathOf(PCSZ pszPath, std::string *used)
{
    auto loc = Locate(pszPath);
    if (!loc)
        return loc.error();
    struct stat st {};
    return StatPath(*loc, &st, used);
}

// The EAs of a located file: this thread's recent reading of it, or a new one.
pm::Result<std::shared_ptr<const EaList>> RecentEasOrRead(const Located &loc)
{
    std::string driveForm = loc.DriveForm();
    // A hit spares both the stat and the reading of the attributes. The drive form is the key, so
    // it is also passed to ReadEas below.
    if (auto recent = RecentEas(driveForm))
        return recent;
    struct stat st {};
    std::string used;
    if (APIRET rc = StatPath(loc, &st, &used))
        return pm::Fail(rc);
    return ReadEas(used, driveForm);
}

// Copies from the current position of one descriptor to that of the other until the source ends.
// It starts with copy_file_range and changes over to read and write, for good, when the kernel or
// file system declines.
APIRET CopyData(int from, int to)
{
    bool ranged = true;
    std::vector<char> buffer;
    for (;;) {
        if (ranged) {
            // Null offsets make the call advance both file positions, so a later change to read
            // and write resumes where the last range ended. One call moves at most 1 GiB; the loop
            // does the rest.
            ssize_t n = copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
            if (n > 0)
                continue;
            if (n == 0)
                return NO_ERROR;
            if (errno == EINTR)
                continue;
            // These four errors lead to the plain loop; any other error ends the copy.
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
                return ApiretFromErrno(errno);
            ranged = false;
            // The 128 KiB buffer is allocated only when the plain loop is needed.
            buffer.resize(1 << 17);
        }
        ssize_t n = read(from, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return ApiretFromErrno(errno);
        }
        if (n == 0)
            return NO_ERROR;
        // A write may take fewer bytes than offered: if 1000 of 4096 are written, the next one
        // starts at byte 1000 with 3096 left.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(to, buffer.data() + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return ApiretFromErrno(errno);
            }
            done += w;
        }
    }
}

// Copies the EAs one by one between open files and stops at the first failure, leaving those
// already set. With mustKeep, a target without EA support is an error; otherwise the EAs are
// dropped silently. A source without EAs succeeds either way.
APIRET CopyEas(int from, int to, bool mustKeep)
{
    auto eas = ReadEasOfFd(from);
    if (!eas)
        return eas.error();
    std::string name;
    for (const auto &ea : **eas) {
        // Linux keeps attributes set by programs in the "user." namespace, so an EA named X is
        // stored as user.X.
        name = "user." + ea.name;
        if (fsetxattr(to, name.c_str(), ea.value.data(), ea.value.size(), 0) == 0)
            continue;
        // The target's file system lacks such attributes, so trying the remaining ones would be
        // pointless.
        if (errno == ENOTSUP)
            return mustKeep ? ERROR_EAS_NOT_SUPPORTED : NO_ERROR;
        return errno == ENOSPC || errno == E2BIG ? ERROR_EAS_DIDNT_FIT : ApiretFromErrno(errno);
    }
    return NO_ERROR;
}

} // namespace

} // namespace pm::dos

using namespace pm::dos;

// Answers four levels. The full name needs no stat of the file, the standard level tries the
// thread's open search first, and the two EA levels read the attributes.
APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf)
{
    if (!pszPathName || !pInfoBuf)
        return ERROR_INVALID_PARAMETER;
    auto loc = Locate(pszPathName);
    if (!loc)
        return loc.error();

    if (ulInfoLevel == FIL_QUERYFULLNAME) {
        std::string full = loc->DriveForm();
        // The terminating zero must fit too: a name of 12 characters needs 13 bytes.
        if (cbInfoBuf < full.size() + 1)
            return ERROR_BUFFER_OVERFLOW;
        memcpy(pInfoBuf, full.c_str(), full.size() + 1);
        return NO_ERROR;
    }
    if (ulInfoLevel != FIL_STANDARD && ulInfoLevel != FIL_QUERYEASIZE && ulInfoLevel != FIL_QUERYEASFROMLIST)
        return ERROR_INVALID_LEVEL;
    size_t needed = ulInfoLevel == FIL_STANDARD      ? sizeof(FILESTATUS3)
                    : ulInfoLevel == FIL_QUERYEASIZE ? sizeof(FILESTATUS4)
                                                     : 12; // the EAOP2 of a 32-bit program
    if (cbInfoBuf < needed)
        return ERROR_BUFFER_OVERFLOW;

    struct stat st {};
    std::string used;
    // Falling through is harmless when this fails, because StatPath below fills st again from the
    // whole path.
    if (ulInfoLevel == FIL_STANDARD && StatInOpenSearch(*loc, &st)) {
        FILESTATUS3 fs = ToStatus3(st, AttributesFor(LastComponent(loc->rel, '\\'), st));
        memcpy(pInfoBuf, &fs, sizeof fs);
        return NO_ERROR;
    }
    // The buffer is both input and output here: it holds pointers to the wanted names and the
    // result list, and receives the error offset.
    if (ulInfoLevel == FIL_QUERYEASFROMLIST) {
        auto *op = static_cast<EAOP2 *>(pInfoBuf);
        auto eas = RecentEasOrRead(*loc);
        if (!eas)
            return eas.error();
        return FillFeaList(**eas, op->fpGEA2List, op->fpFEA2List, &op->oError);
    }
    if (APIRET rc = StatPath(*loc, &st, &used))
        return rc;

    FILESTATUS3 fs = ToStatus3(st, AttributesFor(LastComponent(loc->rel, '\\'), st));
    if (ulInfoLevel == FIL_STANDARD) {
        memcpy(pInfoBuf, &fs, sizeof fs);
        return NO_ERROR;
    }
    auto eas = ReadEas(used, loc->DriveForm(), &st);
    if (!eas)
        return eas.error();
    FILESTATUS4 fs4 {};
    // FILESTATUS4 begins with the fields of FILESTATUS3, so the common part is copied whole and
    // only cbList is added. That shared layout must be kept.
    memcpy(&fs4, &fs, sizeof fs);
    fs4.cbList = FeaListSize(**eas);
    memcpy(pInfoBuf, &fs4, sizeof fs4);
    return NO_ERROR;
}

// Writes the EAs in the caller's list, the only level accepted. The path is resolved first with
// links followed, so the attributes go to the file a link names.
APIRET DosSetPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf, ULONG flOptions)
{
    if (!pszPathName || !pInfoBuf || (flOptions & ~ULONG(DSPI_WRTTHRU)))
        return ERROR_INVALID_PARAMETER;
    if (ulInfoLevel != FIL_QUERYEASIZE)
        return ERROR_INVALID_LEVEL;
    if (cbInfoBuf < 12)
        return ERROR_BUFFER_OVERFLOW;
    auto *op = static_cast<EAOP2 *>(pInfoBuf);
    if (!op->fpFEA2List)
        return ERROR_INVALID_PARAMETER;
    std::string used;
    if (APIRET rc = UsedPathOf(pszPathName, &used))
        return rc;
    return WriteEas(used.c_str(), -1, op->fpFEA2List, &op->oError);
}

APIRET DosEnumAttribute(ULONG ulRefType, PVOID pvFile, ULONG ulEntry, PVOID pvBuf, ULONG cbBuf, PULONG pulCount,
                        ULONG ulInfoLevel)
{
    if (ulInfoLevel != ENUMEA_LEVEL_NO_VALUE)
        return ERROR_INVALID_LEVEL;
    // Entries are numbered from 1, so 0 is refused.
    if (!pvFile || !pvBuf || !pulCount || ulEntry == 0)
        return ERROR_INVALID_PARAMETER;

    // This initial error is what a reference type other than path or handle returns.
    pm::Result<std::shared_ptr<const EaList>> eas = pm::Fail(ERROR_INVALID_PARAMETER);
    if (ulRefType == ENUMEA_REFTYPE_PATH) {
        auto loc = Locate(static_cast<PCSZ>(pvFile));
        if (!loc)
            return loc.error();
        eas = RecentEasOrRead(*loc);
    } else if (ulRefType == ENUMEA_REFTYPE_FHANDLE) {
        // For this type pvFile points to the handle; it is not the handle itself.
        auto file = DosSystem::Instance().Files().Get(*static_cast<HFILE *>(pvFile));
        if (!file)
            return ERROR_INVALID_HANDLE;
        eas = ReadEasOfFd(file->fd.get());
    }
    if (!eas)
        return eas.error();
    return FillDenaList(**eas, ulEntry, static_cast<BYTE *>(pvBuf), cbBuf, pulCount);
}

// Returns three strings allocated with malloc, which the caller must free. The incoming pointers
// must be null or come from malloc as well, because they are freed on success.
APIRET DosQueryAnnotations(PCSZ pszPath, PSZ *ppszSubject, PSZ *ppszComments, PSZ *ppszKeyPhrases)
{
    if (!pszPath || !ppszSubject || !ppszComments || !ppszKeyPhrases)
        return ERROR_INVALID_PARAMETER;
    auto loc = Locate(pszPath);
    if (!loc)
        return loc.error();
    auto eas = RecentEasOrRead(*loc);
    if (!eas)
        return eas.error();
    Annotations read = AnnotationsOf(**eas);
    const std::string *texts[] = {&read.subject, &read.comments, &read.keyPhrases};
    PSZ *targets[] = {ppszSubject, ppszComments, ppszKeyPhrases};
    // All copies are made before any target changes, so running out of memory leaves the caller's
    // old strings intact. Null entries let the cleanup free the whole array whichever allocation
    // failed.
    PSZ copies[3] = {};
    for (size_t i = 0; i < 3; ++i) {
        copies[i] = static_cast<PSZ>(malloc(texts[i]->size() + 1));
        if (!copies[i]) {
            for (PSZ copy : copies)
                free(copy);
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        memcpy(copies[i], texts[i]->c_str(), texts[i]->size() + 1);
    }
    for (size_t i = 0; i < 3; ++i) {
        free(*targets[i]);
        *targets[i] = copies[i];
    }
    return NO_ERROR;
}

// Keeps a second EA for the desktop in step with key phrases or comments. Any other EA name
// succeeds without touching the file.
APIRET DosSetDesktopCopy(PCSZ pszPath, PCSZ pszEAName, PCSZ pszText)
{
    if (!pszPath || !pszEAName || !pszText)
        return ERROR_INVALID_PARAMETER;
    bool tags = strcmp(pszEAName, EA_KEYPHRASES) == 0;
    if (!tags && strcmp(pszEAName, EA_COMMENTS) != 0)
        return NO_ERROR;
    std::string used;
    if (APIRET rc = UsedPathOf(pszPath, &used))
        return rc;
    const char *copyName = tags ? EA_DESKTOPTAGS : EA_DESKTOPCOMMENT;
    APIRET rc = SetEa(used, copyName, DesktopCopy(pszText, tags));
    // The first error is the one returned; the outcome of this second call is ignored.
    if (rc != NO_ERROR)
        SetEa(used, copyName, {});
    return rc;
}

// Removes a file or a link, never a folder. The checks come before unlink because Linux itself
// would remove a read-only or open file, needing only write access to the folder.
APIRET DosDelete(PCSZ pszFile)
{
    if (!pszFile)
        return ERROR_INVALID_PARAMETER;
    auto loc = Locate(pszFile);
    if (!loc)
        return loc.error();
    struct stat st {};
    std::string used;
    if (APIRET rc = LstatPath(*loc, &st, &used))
        return rc;
    if (S_ISDIR(st.st_mode))
        return ERROR_ACCESS_DENIED;
    // A link's own mode says nothing about protection, so the read-only test applies only to real
    // files.
    if (!S_ISLNK(st.st_mode) && IsReadOnly(st))
        return ERROR_ACCESS_DENIED;
    auto &system = DosSystem::Instance();
    if (system.Files().IsOpen(st.st_dev, st.st_ino))
        return ERROR_SHARING_VIOLATION;
    if (unlink(used.c_str()) != 0)
        return ApiretFromErrno(errno);
    system.NoteChange();
    return NO_ERROR;
}

// A copy that creates or replaces its target is built in a temporary file, given the source's EAs,
// mode and times, and then renamed into place. All checks on source and target come before the
// first write.
APIRET DosCopy(PCSZ pszSource, PCSZ pszTarget, ULONG ulOptions)
{
    if (!pszSource || !pszTarget || (ulOptions & ~ULONG(DCPY_EXISTING | DCPY_APPEND | DCPY_FAILEAS)))
        return ERROR_INVALID_PARAMETER;
    auto from = Locate(pszSource);
    if (!from)
        return from.error();
    auto to = Locate(pszTarget);
    if (!to)
        return to.error();

    struct stat sourceStat {};
    std::string sourcePath;
    if (APIRET rc = StatPath(*from, &sourceStat, &sourcePath))
        return rc;
    if (S_ISDIR(sourceStat.st_mode))
        return ERROR_ACCESS_DENIED;
    auto &system = DosSystem::Instance();
    if (!system.Files().Allows(sourceStat.st_dev, sourceStat.st_ino, OPEN_ACCESS_READONLY))
        return ERROR_SHARING_VIOLATION;

    auto targetPath = LinuxPathFor(*to);
    if (!targetPath)
        return targetPath.error();
    // A link to an existing file is written through, as cp does: the copy
    // replaces the file it names, beside that file, and the link stays. A
    // link that leads nowhere (dangling, or in a loop) is neither followed
    // nor replaced.
    struct stat linkStat {};
    // Resolving the link first also puts the temporary file in the real file's folder, so the
    // final rename stays within one folder.
    if (lstat(targetPath->c_str(), &linkStat) == 0 && S_ISLNK(linkStat.st_mode)) {
        char real[PATH_MAX];
        if (!realpath(targetPath->c_str(), real))
            return errno == ELOOP ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
        *targetPath = real;
    }
    struct stat targetStat {};
    bool exists = stat(targetPath->c_str(), &targetStat) == 0;
    if (exists) {
        if (S_ISDIR(targetStat.st_mode) || IsReadOnly(targetStat))
            return ERROR_ACCESS_DENIED;
        // Device and inode are compared because two different names, such as hard links or a link
        // and its target, can mean the same file.
        if (targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino)
            return ERROR_ACCESS_DENIED;
        if (!(ulOptions & (DCPY_EXISTING | DCPY_APPEND)))
            return ERROR_ACCESS_DENIED;
        if (system.Files().IsOpen(targetStat.st_dev, targetStat.st_ino))
            return ERROR_SHARING_VIOLATION;
    }

    struct stat openedStat {};
    auto opened = OpenRegularFile(sourcePath, O_RDONLY | O_CLOEXEC | O_NOCTTY, &openedStat);
    if (!opened)
        return opened.error();
    UniqueFd source = std::move(*opened);

    if ((ulOptions & DCPY_APPEND) && exists) {
        UniqueFd target(open(targetPath->c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY));
        if (!target)
            return ApiretFromErrno(errno);
        APIRET rc = CopyData(source.get(), target.get());
        system.NoteChange();
        return rc;
    }

    // The copy is made under a hidden name beside the target and renamed
    // over it at the end, so that an existing target survives a failed copy.
    // The hidden name keeps at most 200 bytes of the target's, so that it
    // stays within the 255 a name may have.
    std::string temp = FolderOf(*targetPath) + "/.";
    // With the leading dot and the seven characters of the suffix, the longest name is 1 + 200 + 7
    // = 208 bytes.
    temp.append(LastComponent(*targetPath, '/').substr(0, 200));
    temp += ".XXXXXX";
    // mkostemp replaces the six X's in place, so temp then holds the real name that rename and
    // unlink use.
    UniqueFd target(mkostemp(temp.data(), O_CLOEXEC));
    if (!target)
        return errno == ENOENT ? ERROR_PATH_NOT_FOUND : ApiretFromErrno(errno);
    APIRET rc = CopyData(source.get(), target.get());
    // The EAs precede the mode: setting them needs write permission on the file, which a read-only
    // source's mode would take away.
    if (rc == NO_ERROR)
        rc = CopyEas(source.get(), target.get(), (ulOptions & DCPY_FAILEAS) != 0);
    // The mask keeps the permission bits and drops the file type.
    if (rc == NO_ERROR && fchmod(target.get(), sourceStat.st_mode & 07777) != 0)
        rc = ApiretFromErrno(errno);
    // The times are set after the data, since each write would move the modification time again.
    struct timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
    if (rc == NO_ERROR && futimens(target.get(), times) != 0)
        rc = ApiretFromErrno(errno);
    // An old file is replaced only by a copy that is on the disk whole.
    if (rc == NO_ERROR && exists && fsync(target.get()) != 0)
        rc = ApiretFromErrno(errno);
    if (rc == NO_ERROR && rename(temp.c_str(), targetPath->c_str()) != 0)
        rc = ApiretFromErrno(errno);
    // After any failure the temporary file goes and the target keeps its old content.
    if (rc != NO_ERROR)
        unlink(temp.c_str());
    system.NoteChange();
    return rc;
}

// Renames within one drive and never replaces another file. A target that turns out to be the
// source itself is accepted as a change of letter case.
APIRET DosMove(PCSZ pszOld, PCSZ pszNew)
{
    if (!pszOld || !pszNew)
        return ERROR_INVALID_PARAMETER;
    auto from = Locate(pszOld);
    if (!from)
        return from.error();
    auto to = Locate(pszNew);
    if (!to)
        return to.error();
    if (from->letter != to->letter)
        return ERROR_NOT_SAME_DEVICE;

    struct stat sourceStat {};
    std::string sourcePath;
    if (APIRET rc = LstatPath(*from, &sourceStat, &sourcePath))
        return rc;
    auto &system = DosSystem::Instance();
    // An open file is refused by device and inode, so opening it under another name counts too.
    if (system.Files().IsOpen(sourceStat.st_dev, sourceStat.st_ino))
        return ERROR_SHARING_VIOLATION;

    auto targetPath = LinuxPathFor(*to);
    if (!targetPath)
        return targetPath.error();
    std::string target = *targetPath;
    struct stat targetStat {};
    if (lstat(target.c_str(), &targetStat) == 0) {
        // A different file already has the new name. When both are the same, renaming readme.txt
        // to README.TXT found the old spelling, and the path is rebuilt with the new one.
        if (targetStat.st_dev != sourceStat.st_dev || targetStat.st_ino != sourceStat.st_ino)
            return ERROR_ACCESS_DENIED;
        // The lookup found the source itself: a change of case only. The
        // new name is the one given.
        target = FolderOf(target) + "/" + std::string(LastComponent(to->rel, '\\'));
        if (target == sourcePath)
            return NO_ERROR;
    }

    // The flag makes the kernel refuse a target that appeared after the lstat above.
    int rc = renameat2(AT_FDCWD, sourcePath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    // EINVAL can also mean a folder moved into itself; the plain rename then fails the same way
    // and ends as access denied below.
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename.
        if (lstat(target.c_str(), &targetStat) == 0 &&
            (targetStat.st_dev != sourceStat.st_dev || targetStat.st_ino != sourceStat.st_ino))
            return ERROR_ACCESS_DENIED;
        rc = rename(sourcePath.c_str(), target.c_str());
    }
    if (rc != 0) {
        int err = errno;
        if (err == EEXIST || err == ENOTEMPTY || err == EINVAL)
            return ERROR_ACCESS_DENIED;
        // The source was found earlier, so a missing name is reported as a missing target folder.
        return err == ENOENT ? ERROR_PATH_NOT_FOUND : ApiretFromErrno(err);
    }
    system.NoteChange();
    return NO_ERROR;
}
