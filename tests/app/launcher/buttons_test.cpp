// The program buttons: their icons, the title shown on a right click, and
// what a click on one starts.
#include "launchertest.h"
#include "platform/wp/envvar.h"

#include "win/icons.h"

#include <QIcon>
#include <QImage>

#include <fstream>

namespace {

using launchertest::LauncherTest;
using launchertest::ToolTip;
using launchertest::Words;
namespace fs = launchertest::fs;

// Asks the button for its control data. fsStatus names WPM_CTLDATA as the one part wanted, and the
// button writes its icon handle into bd. Since bd is zeroed first, a button that fills in nothing
// gives a null handle.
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
    // Loaded again as the reference: comparing handles below works because the same path is
    // expected to give the same handle.
    HPOINTER hptrProgram = WinLoadFileIcon("C:\\BIN\\RECORD.EXE", FALSE);
    ASSERT_NE(hptrProgram, NULLHANDLE);
    EXPECT_EQ(ButtonIcon(p->hwndButton), hptrProgram);

    // A picture named as the icon file shows at once.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString((DriveC() / "RED.PNG").string())));
    // p->pszTitle is the entry's own string, so SetProgramEntry has to cope with a title that
    // belongs to the entry it is changing.
    SetProgramEntry(p, p->pszTitle, "", "", "*", "", "C:\\RED.PNG", ID_SESSPM);
    EXPECT_EQ(ButtonIcon(p->hwndButton), WinLoadFileIcon("C:\\RED.PNG", FALSE));
    EXPECT_NE(ButtonIcon(p->hwndButton), hptrProgram);
    SetProgramEntry(p, p->pszTitle, "", "", "*", "", "", ID_SESSPM);
    EXPECT_EQ(ButtonIcon(p->hwndButton), hptrProgram);
}

// QIcon::name() is the theme name and is empty for an icon that was not made from the theme, so
// themed icons can be told apart by name.
std::string IconName(HPOINTER hptr)
{
    return pm::win::IconFromHandle(hptr).name().toStdString();
}

// The buttons tell their programs apart: the system programs by fitting
// icons, a program by the icon its application entry names, and each by
// its title and session kind when the pointer rests on it.
TEST_F(LauncherTest, EachButtonShowsItsOwnProgramsIconAndNamesItInItsTooltip)
{
    std::string share = (root / "share").string();
    fs::create_directories(share + "/applications");
    // A plain copy of the recorder, so a difference between the two icons cannot come from the
    // contents of the files.
    fs::copy_file(DriveC() / "BIN" / "RECORD.EXE", DriveC() / "BIN" / "OTHER.EXE");
    std::ofstream(share + "/applications/other.desktop")
        << "[Desktop Entry]\nType=Application\nName=Other\nExec=" << Linux("BIN/OTHER.EXE") << " %F\nIcon=folder\n";
    // The test's own directory is named ahead of the system ones, and before Start() runs.
    EnvVar dirs("XDG_DATA_DIRS", share + ":/usr/local/share:/usr/share");
    Start();
    struct Case {
        const char *title;
        const char *icon;
        const char *tip;
    } cases[] = {
        {"OS/2 Command Window", "utilities-terminal", "OS/2 Command Window\nProgram default"},
        {"OS/2 System Editor", "accessories-text-editor", "OS/2 System Editor\nPresentation Mgr"},
        {"Icon Editor", "applications-graphics", "Icon Editor\nPresentation Mgr"},
    };
    std::vector<PPROGENTRY> entries = Entries();
    // Also keeps cases[i] below within the table.
    ASSERT_EQ(entries.size(), std::size(cases));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_STREQ(entries[i]->pszTitle, cases[i].title);
        EXPECT_EQ(IconName(ButtonIcon(entries[i]->hwndButton)), cases[i].icon) << cases[i].title;
        EXPECT_EQ(ToolTip(entries[i]->hwndButton), cases[i].tip);
    }

    // The id counter is advanced here because AddRecorder takes its button id from cProgIds too.
    // Without that the next button would get the same id.
    PPROGENTRY other = CreateProgramEntry(hwndClient, USHORT(IDB_PROGRAM + cProgIds++), "C:\\BIN\\OTHER.EXE", PE_UTILITY);
    PPROGENTRY record = AddRecorder(PE_UTILITY);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(IconName(ButtonIcon(other->hwndButton)), "folder") << "from the application entry";
    EXPECT_NE(ButtonIcon(record->hwndButton), ButtonIcon(other->hwndButton));
    // SetProgramEntry has not been called for this entry yet, so its title is still the full path.
    EXPECT_EQ(ToolTip(other->hwndButton), "C:\\BIN\\OTHER.EXE\nProgram default");

    // The tooltip follows the entry, and shows a title as it was typed.
    SetProgramEntry(other, "<b>Mine</b> & yours", "", "", "*", "", "", ID_SESSWINDOW);
    // ToolTip() parses the tooltip as HTML, so the bold tags come back as text only if they were
    // escaped when the tooltip was made.
    EXPECT_EQ(ToolTip(other->hwndButton), "<b>Mine</b> & yours\nOS/2 Window");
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
    // Clicked while the first title is still showing: the second title must replace it at once.
    WinSendMsg(second->hwndButton, WM_CONTEXTMENU, MPFROM2SHORT(5, 5), MPFROM2SHORT(0, TRUE));
    EXPECT_EQ(title(), "OS/2 System Editor");
    auto shown = std::chrono::steady_clock::now();
    EXPECT_TRUE(shelltest::RunUntil([&] { return title() == "Quorvane"; }));
    // The clock is read just after the title appeared, so the measured time falls a little short
    // of the full two seconds. The limit of 1500 ms leaves half a second for that.
    EXPECT_GE(std::chrono::steady_clock::now() - shown, std::chrono::milliseconds(1500));
}

TEST_F(LauncherTest, AClickOnAUtilityStartsItsProgramAndUnknownIdsDoNothing)
{
    Start();
    PPROGENTRY p = AddRecorder(PE_UTILITY, "/K");
    // No button has this id, so the command must be ignored. A start from it would add a record to
    // the one expected below.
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
    // Sent to the client as a press of the button would be. With no file selected, the browser
    // entry falls back to the file dialog, which takes the queued path.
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
    // Code 2 must show nothing: one answer is queued, and the log must hold one box.
    WinSendMsg(hwndClient, WM_CONTROL, MPFROM2SHORT(p->idButton, 2), 0);
    auto log = pm::test::MessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "C:\\OS2\\CMD.EXE");
}

} // namespace
