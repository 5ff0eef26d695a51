// The root that the fuzz targets of paths work over, made once per process
// and removed at its exit: c: and d: with names in mixed case, e: whose
// link dangles and f: whose link points at itself. No drive stands for all
// of /: every lookup of a name in another case would read real system
// folders, thousands of names a run.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "dos/drives.h"

namespace fuzzroot {

inline std::string &Base()
{
    static std::string base;
    return base;
}

inline void Remove()
{
    std::error_code ec;
    std::filesystem::remove_all(Base(), ec);
}

// A run that found a fault ends without its exit handlers: the roots of
// processes that are gone are removed by the next run.
inline void RemoveOrphans(const std::filesystem::path &temp)
{
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(temp, ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("quorvane-fuzz-", 0) != 0)
            continue;
        pid_t pid = pid_t(std::atol(name.c_str() + 14));
        if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(entry.path(), ec);
    }
}

// The folder holding root/, c/ and d/; made on the first call.
inline const std::string &Make()
{
    std::string &base = Base();
    if (!base.empty())
        return base;
    std::filesystem::path temp = std::filesystem::temp_directory_path();
    RemoveOrphans(temp);
    std::string pattern = temp.string() + "/quorvane-fuzz-" + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        abort();
    base = pattern;
    atexit(Remove);
    std::filesystem::create_directories(base + "/root/dosdevices");
    std::filesystem::create_directories(base + "/c/Dir/Sub");
    std::filesystem::create_directories(base + "/d/lower");
    if (FILE *f = fopen((base + "/c/Dir/File.txt").c_str(), "w"))
        fclose(f);
    std::string dev = base + "/root/dosdevices/";
    if (symlink((base + "/c").c_str(), (dev + "c:").c_str()) != 0 ||
        symlink((base + "/d").c_str(), (dev + "d:").c_str()) != 0 ||
        symlink((base + "/gone").c_str(), (dev + "e:").c_str()) != 0 ||
        symlink((dev + "f:").c_str(), (dev + "f:").c_str()) != 0)
        abort();
    setenv("QUORVANE_ROOT", (base + "/root").c_str(), 1);
    pm::dos::ResetForTests();
    return base;
}

} // namespace fuzzroot
