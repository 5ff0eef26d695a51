// Owners of POSIX resources and the mapping of errno values to OS/2 error
// codes. Thread-safety: the owners are plain movable values; one owner is
// used by one thread at a time.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "os2def.h"
#include "result.h"

namespace pm::dos {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

class DirStream {
public:
    DirStream() = default;
    explicit DirStream(DIR *dir) : dir_(dir) {}
    DirStream(DirStream &&other) noexcept : dir_(std::exchange(other.dir_, nullptr)) {}
    DirStream &operator=(DirStream &&other) noexcept
    {
        if (this != &other) {
            if (dir_)
                ::closedir(dir_);
            dir_ = std::exchange(other.dir_, nullptr);
        }
        return *this;
    }
    DirStream(const DirStream &) = delete;
    DirStream &operator=(const DirStream &) = delete;
    ~DirStream()
    {
        if (dir_)
            ::closedir(dir_);
    }

    DIR *get() const { return dir_; }
    explicit operator bool() const { return dir_ != nullptr; }
    int fd() const { return ::dirfd(dir_); }

private:
    DIR *dir_ = nullptr;
};

// The OS/2 error code for an errno value of a file operation. ENOENT maps to
// ERROR_FILE_NOT_FOUND; callers that know a directory is missing say so.
APIRET ApiretFromErrno(int err);

// Opens an existing file with open(2) flags, never blocking: what is not a
// regular file (a FIFO, a socket, a device, a directory) gives
// ERROR_ACCESS_DENIED, since opening or reading one can wait forever for a
// peer. *st receives the opened file's status; the descriptor blocks as usual.
Result<UniqueFd> OpenRegularFile(const std::string &path, int flags, struct stat *st);

} // namespace pm::dos
