// The root that the fuzz targets of paths work over, made once per process
// and removed at its exit: c: and d: with names in mixed case, e: whose
// link dangles, f: whose link points at itself and, on request, z: for all
// of / as the standard layout has it (which makes every lookup of a name in
// another case read real system folders).
#pragma once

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

// The folder holding root/, c/ and d/; made on the first call.
inline const std::string &Make(bool withSlash)
{
    std::string &base = Base();
    if (!base.empty())
        return base;
    std::string pattern = std::filesystem::temp_directory_path().string() + "/quorvane-fuzz-XXXXXX";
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
        symlink((dev + "f:").c_str(), (dev + "f:").c_str()) != 0 ||
        (withSlash && symlink("/", (dev + "z:").c_str()) != 0))
        abort();
    setenv("QUORVANE_ROOT", (base + "/root").c_str(), 1);
    pm::dos::ResetForTests();
    return base;
}

} // namespace fuzzroot
