// The main client's commands, menus and notifications on the program as
// start-up makes it, in-process over a fresh root: the enabling and check
// marks of the menus, the list's pop-up menu at the pointer, the option
// toggles, Enter on the list, and the files list named on the command line.
#include "shelltest.h"

#include "filelist/addfile.h"
#include "filelist/filerec.h"
#include "ids.h"
#include "shell/commands.h"
#include "shell/settings.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>

#include <cstring>

namespace {

using shelltest::RootTest;
namespace fs = shelltest::fs;

// Each test calls Start to bring the program up through StartUp and then plays the window system's
// part, sending WM_COMMAND, WM_INITMENU and WM_CONTROL straight to the client window. Sent
// messages are handled before the call returns, so results are read at once from menu attributes,
// the program's globals or the message queue. Start records in running whether the program came
// up, and TearDown closes it only then. A test that needs files or a message box answer at
// start-up must prepare them before Start.
class CommandsTest : public RootTest {
protected:
    void TearDown() override
    {
        if (running) {
            // Posted before the loop starts, so the loop finds its reason to end already queued.
            // ShutDown follows once the loop has returned, and the root goes last, after the
            // program has finished with it.
            WinPostMsg(hwndClient, WM_CLOSE, 0, 0);
            RunMessageLoop();
            ShutDown();
        }
        RootTest::TearDown();
    }

    // Starts the program with its profile where a former start put it.
    void Start(std::vector<std::string> args = {})
    {
        PrfWriteProfileString(HINI_USERPROFILE, PRF_APP, PRF_KEY_INILOC, "C:\\OS2");
        // Inserted before any pointer is taken, because the insertion moves the strings.
        args.insert(args.begin(), "quorvane");
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        // The closing null is not counted: the argument count comes from args. The pointers lead
        // into strings that live only until Start returns.
        argv.push_back(nullptr);
        ULONG exitCode = 0;
        running = StartUp(int(args.size()), argv.data(), &exitCode);
        ASSERT_TRUE(running);
    }

    // Writes a file holding its own name, so it is not empty, and returns the path as the program
    // sees it. The stream is a temporary that closes at the end of its statement, so the content
    // is on disk before the return.
    std::string MakeFile(const std::string &name)
    {
        std::ofstream(DriveC() / name) << name;
        return "C:\\" + name;
    }

    void Command(USHORT id) { WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, 0)); }

    // What the window system sends when a pull-down of the action bar opens.
    void OpenSubmenu(USHORT idSubmenu)
    {
        MENUITEM mi{};
        // FALSE keeps the search to the action bar's own items, as the wanted item is the one that
        // holds the pull-down. Its window handle goes along in the second parameter of
        // WM_INITMENU.
        ASSERT_TRUE(WinSendMsg(hwndMenu, MM_QUERYITEM, MPFROM2SHORT(idSubmenu, FALSE), &mi));
        WinSendMsg(hwndClient, WM_INITMENU, MPFROMSHORT(idSubmenu), MPFROMHWND(mi.hwndSubMenu));
    }

    static bool Enabled(HWND menu, USHORT id)
    {
        // TRUE extends the search into the submenus, so the action bar's handle is enough to find
        // an item in a pull-down. The attribute is set for a disabled item, hence the negation.
        return !(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE), MPFROMSHORT(MIA_DISABLED))) &
                 MIA_DISABLED);
    }
    static bool Checked(HWND menu, USHORT id)
    {
        return SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE), MPFROMSHORT(MIA_CHECKED))) &
               MIA_CHECKED;
    }

    // Every item of a rule is enabled or disabled as one.
    static void ExpectItems(HWND menu, std::initializer_list<USHORT> ids, bool enabled)
    {
        for (USHORT id : ids)
            EXPECT_EQ(Enabled(menu, id), enabled) << "item " << id;
    }

    bool running = false;
};

// At namespace scope the array behind an initializer_list lives as long as the list itself, so the
// tests can use these at any time.
const std::initializer_list<USHORT> kListItems = {IDM_SORTFILES, IDM_REFRESH, IDM_CLEARLIST, IDM_SELECTALL,
                                                  IDM_DESELECTALL};
const std::initializer_list<USHORT> kEditItems = {IDM_REMOVEFILES, IDM_ANNOTATE, IDM_DELETEFILES,
                                                  IDM_ZEROSIZE,    IDM_WPSOPEN,  IDM_WPSSETTINGS};

TEST_F(CommandsTest, MenusFollowTheListAndItsSelection)
{
    Start();
    // The attributes are read only after WM_INITMENU has gone out for each pull-down; the same
    // round is repeated after every change to the list.
    for (USHORT id : {IDM_FILES, IDM_LIST, IDM_EDIT})
        OpenSubmenu(id);
    ExpectItems(hwndMenu, {IDM_SAVELIST, IDM_SAVEAS}, false);
    ExpectItems(hwndMenu, kListItems, false);
    ExpectItems(hwndMenu, {IDM_PRINT}, false);
    ExpectItems(hwndMenu, {IDM_ADDFILES, IDM_FINDFILES}, true);
    ExpectItems(hwndMenu, kEditItems, false);

    // The added file is not selected. The list items become enabled while the edit items stay
    // disabled, which shows that these follow the selection and not the number of files.
    AddFileToList(MakeFile("A.TXT").c_str(), TRUE);
    for (USHORT id : {IDM_FILES, IDM_LIST, IDM_EDIT})
        OpenSubmenu(id);
    ExpectItems(hwndMenu, {IDM_SAVELIST, IDM_SAVEAS}, true);
    ExpectItems(hwndMenu, kListItems, true);
    ExpectItems(hwndMenu, kEditItems, false);

    Command(IDM_SELECTALL);
    OpenSubmenu(IDM_EDIT);
    ExpectItems(hwndMenu, kEditItems, true);
    // Clearing takes the selection away with the records, so the edit items go back to disabled.
    Command(IDM_CLEARLIST);
    OpenSubmenu(IDM_EDIT);
    ExpectItems(hwndMenu, kEditItems, false);
}

TEST_F(CommandsTest, TheQuickMenuChecksTheViewAndTheToggles)
{
    Start();
    // Picks a view explicitly, so the expected check mark does not depend on the view the program
    // starts with.
    Command(IDM_VIEWTEXTFLOWED);
    OpenSubmenu(IDM_QUICK);
    // Relies on the view ids being consecutive from IDM_VIEWICON to IDM_VIEWDETAILS; exactly one
    // of them may be checked.
    for (USHORT id = IDM_VIEWICON; id <= IDM_VIEWDETAILS; ++id)
        EXPECT_EQ(Checked(hwndMenu, id), id == IDM_VIEWTEXTFLOWED) << id;

    struct Toggle {
        USHORT id;
        ULONG bit;
    } toggles[] = {{IDM_PROMPTFILES, WO_PROMPTBROWSERS}, {IDM_APPEND, WO_APPEND}};
    for (const Toggle &t : toggles) {
        // The starting state is read and not assumed. The menu is not reopened after the command,
        // so the command itself has to update the check mark along with the option bit. The second
        // command puts the option back.
        bool before = winfo.flOptions & t.bit;
        EXPECT_EQ(Checked(hwndMenu, t.id), before) << t.id;
        Command(t.id);
        EXPECT_EQ(bool(winfo.flOptions & t.bit), !before) << t.id;
        EXPECT_EQ(Checked(hwndMenu, t.id), !before) << t.id;
        Command(t.id);
        EXPECT_EQ(bool(winfo.flOptions & t.bit), before) << t.id;
    }
}

TEST_F(CommandsTest, TheListsPopUpMenuOpensAtThePointerWithTheSameEnabling)
{
    Start();
    AddFileToList(MakeFile("A.TXT").c_str(), TRUE);
    QCursor::setPos(QPoint(100, 120));
    // The position is read back, so the menu is compared with where the pointer really is.
    QPoint pointer = QCursor::pos();
    EXPECT_EQ(WinSendMsg(hwndClient, WM_CONTROL, MPFROM2SHORT(ID_LISTWND, CN_CONTEXTMENU), 0), (MRESULT)TRUE);
    ASSERT_TRUE(shelltest::RunUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    EXPECT_EQ(QApplication::activePopupWidget()->geometry().topLeft(), pointer);
    QApplication::activePopupWidget()->close();

    // Called directly this time, because the handle it returns is needed to query the items.
    HWND menu = ShowListMenu(hwndClient);
    ASSERT_NE(menu, NULLHANDLE);
    ExpectItems(menu, kListItems, true);
    ExpectItems(menu, {IDM_PRINT}, true);
    ExpectItems(menu, {IDM_ADDFILES, IDM_FINDFILES}, true);
    ExpectItems(menu, kEditItems, false);
    ASSERT_TRUE(shelltest::RunUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    QApplication::activePopupWidget()->close();

    // The same menu again, after the selection changed.
    Command(IDM_SELECTALL);
    // The handle is the same as before, so the enabling has to be worked out again at each
    // showing: the edit items were disabled above and are enabled now.
    EXPECT_EQ(ShowListMenu(hwndClient), menu);
    ExpectItems(menu, kEditItems, true);
    ASSERT_TRUE(shelltest::RunUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    QApplication::activePopupWidget()->close();
}

TEST_F(CommandsTest, EnterOnTheListAsksToOpenTheSelectedFiles)
{
    Start();
    NOTIFYRECORDENTER nre{hwndList, TRUE, nullptr};
    EXPECT_EQ(WinSendMsg(hwndClient, WM_CONTROL, MPFROM2SHORT(ID_LISTWND, CN_ENTER), &nre), (MRESULT)TRUE);
    QMSG qmsg;
    // The command is posted, not sent, so it waits in the queue. PM_REMOVE takes it out; left
    // there, it would be dispatched by the message loop in TearDown.
    ASSERT_TRUE(WinPeekMsg(hab, &qmsg, hwndClient, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(SHORT1FROMMP(qmsg.mp1), IDM_WPSOPEN);
}

TEST_F(CommandsTest, TheFilesListNamedOnTheCommandLineOpensAtStart)
{
    std::string a = MakeFile("A.TXT"), b = MakeFile("B.TXT");
    // The explicit length of 12 keeps the zero bytes inside the literal, where a plain conversion
    // would stop at the first. Each path is followed by its terminator and four more bytes.
    std::string list = std::string("Tarnwick\x01\x00\x01\x00", 12) + std::string(20, '\0') + a + '\0' +
                       std::string(4, '\0') + b + '\0' + std::string(4, '\0');
    std::ofstream(DriveC() / "START.TWK", std::ios::binary) << list;
    Start({"C:\\START.TWK"});
    std::vector<std::string> names;
    // A null record asks for the first one, and a null result ends the walk. The names come out
    // without their directory and in the order of the list file.
    for (PFILEREC p = NextRecord(hwndList, nullptr); p; p = NextRecord(hwndList, p))
        names.emplace_back(p->pszFileName);
    EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "B.TXT"}));
    EXPECT_STREQ(szListFile, "C:\\START.TWK");
    EXPECT_STREQ(apszHistory[0], "C:\\START.TWK");
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(CommandsTest, AListFileOnTheCommandLineThatCannotBeReadStaysCurrent)
{
    // Queued before Start, because the message box appears while StartUp is running.
    pm::test::AnswerNextMessageBox([](const pm::test::MessageBoxRecord &) { return ULONG(MBID_OK); });
    Start({"C:\\MISSING.TWK"});
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Could not open file."});
    EXPECT_STREQ(szListFile, "C:\\MISSING.TWK");
    // The failed name becomes the current list file but does not enter the history, unlike a list
    // that was read.
    EXPECT_STREQ(apszHistory[0], "");
}

} // namespace
