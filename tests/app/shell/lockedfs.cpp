/*
 * Puts a file system fault in place for the lifetime of an object. The constructors set the
 * immutable flag or mount a small tmpfs and note whether that worked; the destructors undo what
 * was noted. A refused ioctl or mount does not throw, so tests ask IsSet() or Mounted() first.
 */
#include "lockedfs.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace shelltest {

Immutable::Immutable(const std::filesystem::path &path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC))
{
    if (fd_ < 0 || ioctl(fd_, FS_IOC_GETFLAGS, &flags_) != 0)
        return;
    int flags = flags_ | FS_IMMUTABLE_FL;
    set_ = ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
}

Immutable::~Immutable()
{
    // Writes back the flags read at the start, so an already immutable file stays so.
    if (set_)
        ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
    if (fd_ >= 0)
        close(fd_);
}

SmallFileSystem::SmallFileSystem(const std::filesystem::path &at, size_t cbFree, bool readOnly) : at_(at)
{
    constexpr size_t kSize = 64 * 1024;
    std::filesystem::create_directories(at);
    if (mount("tmpfs", at.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, "size=64k,mode=0777") != 0)
        return;
    mounted_ = true;
    // With cbFree 1024 the filler takes 65536 - 1024 = 64512 bytes.
    if (!readOnly && cbFree < kSize)
        std::ofstream(at / "filler", std::ios::binary) << std::string(kSize - cbFree, 'f');
}

SmallFileSystem::~SmallFileSystem()
{
    if (mounted_)
        umount2(at_.c_str(), MNT_DETACH);
}

} // namespace shelltest
