// Shared set-up of the shell tests: a fresh root with its drives for every
// test, the help library where the help manager finds it, the message loop
// run until a condition holds, and the profiles read back as bytes.
#pragma once

#include "os2.h"

#include "dos/drives.h"
#include "win/testhooks.h"
#include "platform/win/pmtest.h"

#include "app/globals.h"
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace shelltest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline Bytes ToBytes(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

// A value of a profile as bytes; nullopt when the key is missing.
inline std::optional<Bytes> ProfileValue(HINI hini, const char *app, const char *key)
{
    ULONG cb = 0;
    if (!PrfQueryProfileSize(hini, app, key, &cb))
        return std::nullopt;
    Bytes data(cb ? cb : 1);
    if (!PrfQueryProfileData(hini, app, key, data.data(), &cb))
        return std::nullopt;
    data.resize(cb);
    return data;
}

inline std::optional<std::string> ProfileString(HINI hini, const char *app, const char *key)
{
    auto value = ProfileValue(hini, app, key);
    if (!value)
        return std::nullopt;
    std::string s(value->begin(), value->end());
    return s.substr(0, s.find('\0'));
}

// A value of a profile file that is not open.
inline std::optional<Bytes> ProfileFileValue(const std::string &drivePath, const char *app, const char *key)
{
    HINI hini = PrfOpenProfile(NULLHANDLE, drivePath.c_str());
    if (!hini)
        return std::nullopt;
    auto value = ProfileValue(hini, app, key);
    PrfCloseProfile(hini);
    return value;
}

inline std::string ReadFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every test gets a root of its own, so that a first start is a first start.
class RootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("quorvane-shell-" + std::to_string(getpid()) + "-" +
                                            std::to_string(++counter));
        fs::remove_all(root);
        fs::create_directories(root);
        setenv("QUORVANE_ROOT", root.c_str(), 1);
        setenv("HELP", QUORVANE_BUILD_DIR, 1);
        pm::dos::ResetForTests();
        pm::test::ClearHandlers();
        pm::test::ForgetFileDialogFolders();
        pm::test::ClearMessageBoxLog();
        // The first call lays out the root: drive_c, OS2.INI and the links.
        ULONG disk = 0, drives = 0;
        DosQueryCurrentDisk(&disk, &drives);
    }

    void TearDown() override
    {
        EXPECT_EQ(pm::test::PendingDialogHandlers(), 0u) << "a dialog that was expected did not show";
        EXPECT_EQ(pm::test::PendingMessageBoxHandlers(), 0u) << "a message box that was expected did not show";
        pm::test::ClearHandlers();
        fs::remove_all(root);
    }

    fs::path DriveC() const { return root / "drive_c"; }

    // The texts of the message boxes shown so far.
    static std::vector<std::string> MessageTexts()
    {
        std::vector<std::string> texts;
        for (const auto &box : pm::test::MessageBoxLog())
            texts.push_back(box.text);
        return texts;
    }

    fs::path root;
    static inline int counter = 0;
};

// Runs the program's message loop until done() holds or the deadline passes.
using pmtest::RunUntil;

} // namespace shelltest
