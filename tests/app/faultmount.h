// A real file system with a fault, mounted over a folder of a test root for
// the tests of stored files: a full one (a small tmpfs filled to its last
// block), a read-only one (a tmpfs remounted read-only) and one without
// extended attributes (ramfs). The test lays its files into the folder
// after mounting, then arms the fault. Mounting needs root; Why() says why
// there is no mount, for GTEST_SKIP.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace faultmount {

namespace fs = std::filesystem;

enum class Fault { Full, ReadOnly, NoXattrs };

inline const char *NameOf(Fault fault)
{
    switch (fault) {
    case Fault::Full: return "a full file system";
    case Fault::ReadOnly: return "a read-only file system";
    default: return "a file system without extended attributes";
    }
}

class FaultMount {
public:
    FaultMount(const fs::path &folder, Fault fault) : folder_(folder), fault_(fault)
    {
        if (geteuid() != 0) {
            why_ = "mounting a file system for the test needs root";
            return;
        }
        std::error_code ec;
        fs::create_directories(folder_, ec);
        const char *type = fault == Fault::NoXattrs ? "ramfs" : "tmpfs";
        const char *options = fault == Fault::Full ? "size=1m,mode=0755" : "mode=0755";
        if (mount("quorvane-test", folder_.c_str(), type, 0, options) != 0) {
            why_ = std::string("cannot mount ") + type + " on " + folder_.string() + ": " + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~FaultMount()
    {
        if (mounted_)
            umount2(folder_.c_str(), MNT_DETACH);
    }
    FaultMount(const FaultMount &) = delete;
    FaultMount &operator=(const FaultMount &) = delete;

    bool Mounted() const { return mounted_; }
    const std::string &Why() const { return why_; }

    // Makes the fault take effect on what the folder holds now: fills the
    // full one to its last block (a new empty file still fits, as on a
    // real disk that runs out of room), remounts the read-only one.
    bool Arm()
    {
        if (fault_ == Fault::ReadOnly)
            return mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        if (fault_ != Fault::Full)
            return true;
        std::ofstream filler(folder_ / ".filler", std::ios::binary);
        const std::vector<char> block(4096, 'f');
        while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
        }
        return true;
    }

private:
    fs::path folder_;
    Fault fault_;
    bool mounted_ = false;
    std::string why_;
};

} // namespace faultmount
