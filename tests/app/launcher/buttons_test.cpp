// The program buttons: their icons, the title shown on a right click, and
// what a click on one starts.
#include "launchertest.h"

#include <QImage>

namespace {

using launchertest::LauncherTest;
using launchertest::Words;
namespace fs = launchertest::fs;

HPOINTER ButtonIcon(HWND hwndButton)
{
    BTNCDATA bd{};
    WNDPARAMS wp{};
    wp.fsStatus = WPM_CTLDATA;
    wp.cbCtlData = sizeof bd;
    wp.pCtlData = &bd;
    WinSendMsg(hwndButton, WM_QUERYWINDOWPARAMS, &wp, nullptr);
    return bd.hImage;
}

TEST_F(LauncherTest, AButtonShowsTheIconOfItsIconFileElseOfItsProgram)
{
    Start();
    PPROGENTRY p = AddRecorder(PE_UTILITY);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(WinQueryWindowULong(p->hwndButton, QWL_STYLE) & (WS_VISIBLE | BS_ICON), ULONG(WS_VISIBLE | BS_ICON));
    EXPECT_EQ(WinQueryWindow(p->hwndButton, QW_PARENT), hwndClient);
    EXPECT_EQ(WinQueryWindow(p->hwndButton, QW_OWNER), hwndClient);
    HPOINTER hptrProgram = WinLoadFileIcon("C:\\BIN\\RECORD.EXE", FALSE);
    ASSERT_NE(hptrProgram, NULLHANDLE);
    EXPECT_EQ(ButtonIcon(p->hwndButton), hptrProgram);

    // A picture named as the icon file shows at once.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString((DriveC() / "RED.PNG").string())));
    SetProgramEntry(p, p->pszTitle, "", "", "*", "", "C:\\RED.PNG", ID_SESSPM);
    EXPECT_EQ(ButtonIcon(p->hwndButton), WinLoadFileIcon("C:\\RED.PNG", FALSE));
    EXPECT_NE(ButtonIcon(p->hwndButton), hptrProgram);
    SetProgramEntry(p, p->pszTitle, "", "", "*", "", "", ID_SESSPM);
    EXPECT_EQ(ButtonIcon(p->hwndButton), hptrProgram);
}

TEST_F(LauncherTest, ARightClickShowsTheTitleForTwoSeconds)
{
    Start();
    PPROGENTRY first = Entries()[0];
    PPROGENTRY second = Entries()[1];
    HWND frame = WinQueryWindow(hwndClient, QW_PARENT);
    auto title = [frame] {
        char sz[256] = "";
        WinQueryWindowText(frame, sizeof sz, sz);
        return std::string(sz);
    };
    WinSendMsg(first->hwndButton, WM_CONTEXTMENU, MPFROM2SHORT(5, 5), MPFROM2SHORT(0, TRUE));
    EXPECT_EQ(title(), "OS/2 Command Window");
    WinSendMsg(second->hwndButton, WM_CONTEXTMENU, MPFROM2SHORT(5, 5), MPFROM2SHORT(0, TRUE));
    EXPECT_EQ(title(), "OS/2 System Editor");
    auto shown = std::chrono::steady_clock::now();
    EXPECT_TRUE(shelltest::RunUntil([&] { return title() == "Quorvane"; }));
    EXPECT_GE(std::chrono::steady_clock::now() - shown, std::chrono::milliseconds(1500));
}

TEST_F(LauncherTest, AClickOnAUtilityStartsItsProgramAndUnknownIdsDoNothing)
{
    Start();
    PPROGENTRY p = AddRecorder(PE_UTILITY, "/K");
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDB_PROGRAM + 99), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
    WinSendMsg(p->hwndButton, BM_CLICK, 0, 0);
    auto found = WaitForRecords(1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Args(), Words{"/K"});
    EXPECT_TRUE(pm::test::MessageBoxLog().empty());
}

TEST_F(LauncherTest, ABrowserClickWithNothingSelectedAsksForFiles)
{
    Start();
    PPROGENTRY p = AddRecorder(PE_BROWSER);
    std::ofstream(DriveC() / "ONE.TXT") << "1";
    pm::test::AnswerNextFileDialog({"C:\\ONE.TXT"});
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(p->idButton), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
    EXPECT_STREQ(fdlgShared.pszTitle, "Use Files");
    auto found = WaitForRecords(1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Args(), Words{Linux("ONE.TXT")});
}

TEST_F(LauncherTest, ProgramNotificationOneShowsTheProgramPath)
{
    Start();
    PPROGENTRY p = Entries()[0];
    pm::test::AnswerNextMessageBox([](const pm::test::MessageBoxRecord &) { return ULONG(MBID_OK); });
    WinSendMsg(hwndClient, WM_CONTROL, MPFROM2SHORT(p->idButton, 1), 0);
    WinSendMsg(hwndClient, WM_CONTROL, MPFROM2SHORT(p->idButton, 2), 0);
    auto log = pm::test::MessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "C:\\OS2\\CMD.EXE");
}

} // namespace
