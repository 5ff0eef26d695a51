// One profile file: reading it, and writing it whole and atomically under a
// lock shared with other processes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/dos.h"
#include "dos/posix.h"
#include "prf/profile.h"

namespace pm::prf {

namespace {

using pm::dos::UniqueFd;

// Larger files are not profiles this program wrote.
constexpr off_t kMaxProfileSize = off_t(64) << 20;

APIRET FromErrno(int err)
{
    return pm::dos::ApiretFromErrno(err);
}

// Holds an exclusive flock on the lock file for its lifetime.
class FileLock {
public:
    // The lock is taken on a file of its own because a write replaces the profile by rename: a
    // lock on the profile would stay with the old inode. The constructor reports failure only
    // through error(), which the caller must test before it relies on the lock.
    explicit FileLock(const std::string &path)
        : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
    {
        if (!fd_) {
            error_ = errno;
            return;
        }
        // Waits until the other holder lets go; a signal that interrupts the wait only starts it
        // again.
        while (flock(fd_.get(), LOCK_EX) != 0) {
            if (errno != EINTR) {
                error_ = errno;
                fd_.reset();
                return;
            }
        }
    }
    int error() const { return error_; }

private:
    // Closing the descriptor releases the flock, so the lock ends with this object.
    UniqueFd fd_;
    int error_ = 0;
};

// Repeats after a short write until the rest is out. On false, errno still holds the reason, which
// StoreLocked reads.
bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        ssize_t n = write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(size_t(n));
    }
    return true;
}

} // namespace

// Two stamps of a missing file are equal, since their fields keep the defaults. A file replaced by
// rename normally differs in its inode, one edited in place in its size or time.
bool ProfileFile::Stamp::operator==(const Stamp &other) const
{
    return exists == other.exists && dev == other.dev && ino == other.ino && size == other.size &&
           mtime.tv_sec == other.mtime.tv_sec && mtime.tv_nsec == other.mtime.tv_nsec;
}

// Expects a path with a slash. "/a/OS2.INI" gives the folder "/a", the lock "/a/.OS2.INI.lock" and
// the temporary file "/a/.OS2.INI.new". The temporary file must share the folder, because a rename
// cannot cross file systems.
ProfileFile::ProfileFile(std::string linuxPath) : path_(std::move(linuxPath))
{
    size_t slash = path_.rfind('/');
    folder_ = slash == 0 ? "/" : path_.substr(0, slash);
    std::string name = path_.substr(slash + 1);
    lockPath_ = folder_ + "/." + name + ".lock";
    tempPath_ = folder_ + "/." + name + ".new";
}

ProfileFile::Stamp ProfileFile::CurrentStamp() const
{
    Stamp stamp;
    struct stat st {};
    if (stat(path_.c_str(), &st) == 0) {
        stamp.exists = true;
        stamp.dev = st.st_dev;
        stamp.ino = st.st_ino;
        stamp.size = st.st_size;
        stamp.mtime = st.st_mtim;
    }
    return stamp;
}

// The caller holds mutex_. The stamp comes from the opening, before the bytes are read, so that a
// later change shows as a difference. On an error *data is untouched and *stamp is left at its
// default.
APIRET ProfileFile::ReadLocked(ProfileData *data, Stamp *stamp, std::string *problem) const
{
    *stamp = Stamp();
    struct stat st {};
    auto opened = pm::dos::OpenRegularFile(path_, O_RDONLY | O_CLOEXEC | O_NOCTTY, &st);
    if (!opened) {
        // The default stamp equals what CurrentStamp gives for a missing file, so an absent
        // profile is not read again on each query.
        if (opened.error() == ERROR_FILE_NOT_FOUND) {
            *data = ProfileData();
            return NO_ERROR;
        }
        return opened.error();
    }
    UniqueFd fd = std::move(*opened);
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (st.st_size > kMaxProfileSize) {
        if (problem)
            *problem = "the file is larger than a profile can be";
        return ERROR_INVALID_DATA;
    }
    std::string text(size_t(st.st_size), '\0');
    size_t got = 0;
    while (got < text.size()) {
        ssize_t n = read(fd.get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FromErrno(errno);
        // The file became shorter after it was opened; the text is cut to what was read and the
        // parser judges it.
        if (n == 0)
            break;
        got += size_t(n);
    }
    text.resize(got);

    ParseResult parsed = ParseProfile(text);
    if (!parsed.data) {
        if (problem)
            *problem = "line " + std::to_string(parsed.error.line) + ": " + parsed.error.message;
        return ERROR_INVALID_DATA;
    }
    *data = std::move(*parsed.data);
    stamp->exists = true;
    stamp->dev = st.st_dev;
    stamp->ino = st.st_ino;
    stamp->size = st.st_size;
    stamp->mtime = st.st_mtim;
    return NO_ERROR;
}

APIRET ProfileFile::Load(std::string *problem)
{
    std::lock_guard lock(mutex_);
    return ReadLocked(&data_, &stamp_, problem);
}

APIRET ProfileFile::Check(std::string *problem)
{
    std::lock_guard lock(mutex_);
    if (CurrentStamp() == stamp_)
        return NO_ERROR;
    // Read into locals, so that a failure leaves the previous content and its stamp in place.
    ProfileData data;
    Stamp stamp;
    if (APIRET rc = ReadLocked(&data, &stamp, problem))
        return rc;
    data_ = std::move(data);
    stamp_ = stamp;
    unreadable_ = Stamp();
    return NO_ERROR;
}

void ProfileFile::RefreshLocked()
{
    Stamp now = CurrentStamp();
    // The exists test matters: an unset unreadable_ equals the stamp of a missing file, and
    // without the test a deleted profile would go on answering its old content.
    if (now == stamp_ || (unreadable_.exists && now == unreadable_))
        return;
    ProfileData data;
    Stamp stamp;
    if (ReadLocked(&data, &stamp, nullptr) == NO_ERROR) {
        data_ = std::move(data);
        stamp_ = stamp;
        unreadable_ = Stamp();
    } else {
        // Keep answering from what was read last; a write will refuse.
        unreadable_ = now;
    }
}

ProfileData ProfileFile::Snapshot()
{
    std::lock_guard lock(mutex_);
    RefreshLocked();
    return data_;
}

std::optional<std::string> ProfileFile::Find(std::string_view app, std::string_view key)
{
    std::lock_guard lock(mutex_);
    RefreshLocked();
    const std::string *value = data_.Find(app, key);
    // Returns a copy, because the pointer into data_ is good only while the mutex is held.
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

APIRET ProfileFile::StoreLocked(const ProfileData &data, Stamp *stamp)
{
    // A new profile is private to its owner; an existing one keeps its permission bits across the
    // replacement.
    mode_t mode = 0600;
    struct stat st {};
    if (stat(path_.c_str(), &st) == 0)
        mode = st.st_mode & 07777;

    // Only the holder of the lock writes the temporary file, so one fixed
    // name serves, and a writer that died leaves nothing behind for long.
    UniqueFd fd(open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd)
        return FromErrno(errno);
    std::string text = SerializeProfile(data);
    // The order matters. The content is flushed before the rename, or a crash could leave the new
    // name on incomplete data. The fstat comes after the last write, and its inode, size and time
    // stay valid through the rename.
    bool ok = fchmod(fd.get(), mode) == 0 && WriteAll(fd.get(), text) && fsync(fd.get()) == 0 &&
              fstat(fd.get(), &st) == 0;
    // The rename runs only when each earlier step succeeded; otherwise the old profile stays as it
    // was.
    if (!ok || rename(tempPath_.c_str(), path_.c_str()) != 0) {
        // Saved first, because unlink may overwrite errno.
        int err = errno;
        unlink(tempPath_.c_str());
        return FromErrno(err);
    }
    // The rename itself must reach the disk before the change counts as made.
    UniqueFd folder(open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder)
        fsync(folder.get());
    stamp->exists = true;
    stamp->dev = st.st_dev;
    stamp->ino = st.st_ino;
    stamp->size = st.st_size;
    stamp->mtime = st.st_mtim;
    return NO_ERROR;
}

APIRET ProfileFile::Write(std::string_view app, const std::string_view *key, const std::string_view *value)
{
    std::lock_guard lock(mutex_);
    // Held until the return, so that no other process using this lock can write between the stamp
    // check and the rename.
    FileLock fileLock(lockPath_);
    if (fileLock.error())
        return FromErrno(fileLock.error());

    // Another process may have written since: start from its content.
    if (!(CurrentStamp() == stamp_)) {
        ProfileData data;
        Stamp stamp;
        // A file that does not parse ends the write here, before anything on disk is replaced.
        if (APIRET rc = ReadLocked(&data, &stamp, nullptr))
            return rc;
        data_ = std::move(data);
        stamp_ = stamp;
        unreadable_ = Stamp();
    }

    // The change is made on a copy, so a failed store leaves data_ matching the file.
    ProfileData next = data_;
    bool changed = !key ? next.RemoveApp(app) : !value ? next.RemoveKey(app, *key) : next.Set(app, *key, *value);
    // Setting the value already stored or removing an absent key succeeds without touching the
    // disk.
    if (!changed)
        return NO_ERROR;
    Stamp stamp;
    if (APIRET rc = StoreLocked(next, &stamp))
        return rc;
    data_ = std::move(next);
    // The stamp of the file just written, so the next query does not read back our own change.
    stamp_ = stamp;
    return NO_ERROR;
}

} // namespace pm::prf
