// A temporary root for tests of the platform's services: dosdevices/ holds
// c: and d:, each a link to its own temporary folder, and the drives are
// read afresh from it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/drives.h"

namespace testroot {

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The parent folder must already exist. The data is flushed when the stream goes out of scope, so
// the file is complete on return.
inline void WriteFile(const std::string &path, const std::string &data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

class TempRoot {
public:
    TempRoot()
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/quorvane-test-XXXXXX";
        // mkdtemp replaces the X characters in the string itself, so pattern holds the real folder
        // name afterwards.
        base = mkdtemp(pattern.data()) ? pattern : std::string();
        root = base + "/root";
        c = base + "/c";
        d = base + "/d";
        std::filesystem::create_directories(root + "/dosdevices");
        std::filesystem::create_directories(c);
        std::filesystem::create_directories(d);
        AddDrive('c', c);
        AddDrive('d', d);
        // Set before the reset, so that the drives read next come from this root.
        setenv("QUORVANE_ROOT", root.c_str(), 1);
        pm::dos::ResetForTests();
    }

    ~TempRoot()
    {
        // Read-only files and folders must not stop the clean-up.
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(base, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            // chmod acts on a link's target, which may lie outside the temporary folder, so links
            // are left alone.
            if (!it->is_symlink())
                chmod(it->path().c_str(), 0700);
        }
        std::filesystem::remove_all(base, ec);
        pm::dos::ResetForTests();
    }

    TempRoot(const TempRoot &) = delete;
    TempRoot &operator=(const TempRoot &) = delete;

    void AddDrive(char letter, const std::string &target)
    {
        std::string link = root + "/dosdevices/" + std::string(1, letter) + ":";
        // Removing an old link first lets a test point a letter at another folder, since symlink
        // fails on an existing name.
        unlink(link.c_str());
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    }

    std::string base, root, c, d;
};

class RootTest : public ::testing::Test {
protected:
    // Built before a derived SetUp and destroyed after its TearDown, so each test has fresh drives
    // throughout.
    TempRoot root;
};

} // namespace testroot
