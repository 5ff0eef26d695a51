// Ending the program while a search runs, started and shut down in-process
// as the program's main does: the session ends (WM_QUIT, as a logout or
// SIGTERM brings it) or the main window is closed with the Find Files
// dialog up and its thread walking a tree. Shutdown must stop the thread
// and wait for it before it frees anything the thread uses.
#include "app/shell/shelltest.h"

#include "filelist/find.h"
#include "ids.h"

#include <chrono>
#include <thread>

namespace {

using shelltest::RootTest;
namespace fs = shelltest::fs;

// Ends the session when the insert that brings the 20th found file reaches
// the list, and slows every later insert (a millisecond for each record it
// brings), so that the search is still walking when the end comes however
// fast the machine is.
struct CloseAfter20 {
    static inline PFNWP pfnwpList = nullptr;
    static inline ULONG cInserts = 0;
    static inline void (*close)() = nullptr;

    static MRESULT EXPENTRY Proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
    {
        if (msg == CM_INSERTRECORD) {
            // Found records arrive in batches: the records are counted.
            ULONG cBefore = cInserts;
            ULONG cNew = ((PRECORDINSERT)mp2)->cRecordsInsert;
            cInserts += cNew;
            if (cBefore < 20 && cInserts >= 20)
                close();
            else if (cBefore >= 20)
                std::this_thread::sleep_for(std::chrono::milliseconds(cNew));
        }
        return pfnwpList(hwnd, msg, mp1, mp2);
    }
};

struct Ending {
    const char *name;
    void (*close)();
};

void PrintTo(const Ending &ending, std::ostream *os)
{
    *os << ending.name;
}

class FindExitTest : public RootTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(FindExitTest, ShutdownStopsAndAwaitsARunningSearch)
{
    for (int d = 0; d < 40; ++d) {
        fs::path dir = DriveC() / "TREE" / ("D" + std::to_string(d));
        fs::create_directories(dir);
        for (int f = 0; f < 50; ++f)
            std::ofstream(dir / ("F" + std::to_string(f) + ".TXT")) << "x";
    }
    pm::test::AnswerNextDialog([](HWND dlg) { // the profile location: the proposal
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    });
    char arg0[] = "quorvane";
    char *argv[] = {arg0, nullptr};
    ULONG exitCode = 0;
    ASSERT_TRUE(StartUp(1, argv, &exitCode));
    ULONG ulDisk = 0, ulMap = 0;
    DosQueryCurrentDisk(&ulDisk, &ulMap);
    CHAR szDir[CCHMAXPATH] = "";
    ULONG cb = sizeof szDir;
    DosQueryCurrentDir(3, (PBYTE)szDir, &cb);

    CloseAfter20::cInserts = 0;
    CloseAfter20::close = GetParam().close;
    CloseAfter20::pfnwpList = WinSubclassWindow(hwndList, CloseAfter20::Proc);
    pm::test::AnswerNextDialog([](HWND dlg) {
        WinSetDlgItemText(dlg, ID_FINDPATTERN, "C:\\TREE\\*.TXT");
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    });
    WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_FINDFILES), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    RunMessageLoop();
    EXPECT_EQ(ShutDown(), 0u);

    // A stopped search has put back the drive and folder it changed.
    EXPECT_GE(CloseAfter20::cInserts, 20u);
    EXPECT_LT(CloseAfter20::cInserts, 2000u);
    ULONG ulDiskAfter = 0;
    DosQueryCurrentDisk(&ulDiskAfter, &ulMap);
    CHAR szDirAfter[CCHMAXPATH] = "";
    cb = sizeof szDirAfter;
    DosQueryCurrentDir(3, (PBYTE)szDirAfter, &cb);
    EXPECT_EQ(ulDiskAfter, ulDisk);
    EXPECT_STREQ(szDirAfter, szDir);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, FindExitTest,
    ::testing::Values(Ending{"SessionEnds", [] { WinPostQueueMsg(hmq, WM_QUIT, 0, 0); }},
                      Ending{"MainWindowClosed", [] { WinPostMsg(hwndClient, WM_CLOSE, 0, 0); }}),
    [](const ::testing::TestParamInfo<Ending> &info) { return std::string(info.param.name); });

} // namespace
