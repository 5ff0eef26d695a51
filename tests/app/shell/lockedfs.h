// Places where writes fail as they do on a real system, for tests of what
// a failed write does: a file or folder made immutable, and a small file
// system of its own, nearly full or read-only. Kept apart from the ioctl
// and mount headers, whose terminal macros (CTIME, ...) clash with the
// program's names.
#pragma once

#include <cstddef>
#include <filesystem>

namespace shelltest {

// Makes a file or folder immutable (chattr +i) for the object's lifetime,
// so that even root cannot replace, create or remove what it names.
class Immutable {
public:
    explicit Immutable(const std::filesystem::path &path);
    ~Immutable();
    Immutable(const Immutable &) = delete;
    Immutable &operator=(const Immutable &) = delete;
    // False when the file system cannot make it immutable.
    bool IsSet() const { return set_; }

private:
    int fd_ = -1;
    int flags_ = 0;
    bool set_ = false;
};

// A 64 KB file system mounted on a folder (made if missing) for the
// object's lifetime: full but for cbFree bytes (a file "filler" takes the
// rest), or read-only and empty. Only root may mount.
class SmallFileSystem {
public:
    SmallFileSystem(const std::filesystem::path &at, size_t cbFree, bool readOnly);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;
    // False when it could not be mounted.
    bool Mounted() const { return mounted_; }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
};

} // namespace shelltest
