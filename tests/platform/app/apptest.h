// Shared set-up of the program-starting tests: a temporary root whose drive
// C holds the recorder as C:\BIN\RECORD.EXE, a folder for its records, and
// a PATH folder where a test puts stand-ins for helpers (terminal, wine).
#pragma once

#include "app/app.h"
#include "platform/dos/rootfixture.h"
#include "recorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace apptest {

namespace fs = std::filesystem;

class StartTest : public testroot::RootTest {
protected:
    void SetUp() override
    {
        fs::create_directories(root.c + "/BIN");
        fs::copy_file(recorder::Program(), root.c + "/BIN/RECORD.EXE");
        records = root.base + "/records";
        helpers = root.base + "/helpers";
        fs::create_directories(records);
        fs::create_directories(helpers);
        setenv("QUORVANE_RECORDER_DIR", records.c_str(), 1);
        const char *path = getenv("PATH");
        oldPath = path ? path : "";
        // Only the stand-ins: no real terminal or wine of the machine may answer.
        setenv("PATH", helpers.c_str(), 1);
    }

    void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }

    // A stand-in for a helper program: the recorder under the helper's name.
    void AddHelper(const char *name) { fs::create_symlink(recorder::Program(), fs::path(helpers) / name); }

    static PROGDETAILS Details(const char *exe, ULONG progc = PROG_DEFAULT, const char *dir = nullptr)
    {
        PROGDETAILS pd;
        std::memset(&pd, 0, sizeof pd);
        pd.Length = 72;
        pd.progt.progc = progc;
        pd.pszExecutable = const_cast<PSZ>(exe);
        pd.pszStartupDir = const_cast<PSZ>(dir);
        return pd;
    }

    // Starts the recorder with the parameters and waits for its record.
    recorder::Record StartOne(const char *params, ULONG progc = PROG_DEFAULT, const char *dir = "C:\\")
    {
        PROGDETAILS pd = Details("C:\\BIN\\RECORD.EXE", progc, dir);
        size_t before = recorder::Read(records).size();
        EXPECT_NE(WinStartApp(NULLHANDLE, &pd, params, nullptr, 0), NULLHANDLE);
        auto found = recorder::WaitFor(records, before + 1);
        EXPECT_EQ(found.size(), before + 1);
        return found.empty() ? recorder::Record{} : found.back();
    }

    static bool NoZombiesWithin(std::chrono::milliseconds deadline)
    {
        auto end = std::chrono::steady_clock::now() + deadline;
        while (recorder::ZombieChildren() > 0) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    std::string records, helpers, oldPath;
};

} // namespace apptest
