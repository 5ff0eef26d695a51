// Menus from resources: WM_INITMENU before a pull-down shows, attributes
// with submenu search, disabled items and accelerators.
#include "pmtest.h"

#include "win/internal.h"
#include "win/testhooks.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include <vector>

namespace {

// The window procedures are plain functions that cannot reach the fixture, so what they record,
// and the switches the tests set for them, live at namespace scope.
std::vector<USHORT> initMenus;
std::vector<USHORT> commands;
std::vector<USHORT> helps; // WM_HELP ids that reached the frame
// Must hold the frame's earlier procedure before a message other than WM_HELP reaches
// HelpRecordingFrameProc, which calls through it.
PFNWP pfnFrame = nullptr;
bool disableSave = false;
bool boxOnOpen = false; // Open shows a modal message box

// WM_HELP ends here: its id is recorded and the message is not passed on, so the frame's own help
// handling does not run. Other messages go to the procedure that was there before.
MRESULT EXPENTRY HelpRecordingFrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_HELP) {
        helps.push_back(SHORT1FROMMP(mp1));
        return nullptr;
    }
    return pfnFrame(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    // The menu is the client's sibling, not its child, so it is reached through the parent frame
    // and FID_MENU.
    case WM_INITMENU: {
        initMenus.push_back(SHORT1FROMMP(mp1));
        HWND menu = WinWindowFromID(WinQueryWindow(hwnd, QW_PARENT), FID_MENU);
        // The attribute is set or cleared on each WM_INITMENU, so a change of disableSave takes
        // effect when a menu is next prepared, not at once. TRUE makes the search go into
        // submenus: 605 sits in the pull-down 600, not on the action bar.
        WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(605, TRUE), MPFROM2SHORT(MIA_DISABLED,
                                                                               disableSave ? MIA_DISABLED : 0));
        return nullptr;
    }
    case WM_COMMAND:
        // Recorded before the box opens, so a command counts even while its own box is still up.
        commands.push_back(SHORT1FROMMP(mp1));
        if (boxOnOpen && SHORT1FROMMP(mp1) == 601)
            WinMessageBox(HWND_DESKTOP, hwnd, "Opening", "Open", 0, MB_OK);
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Each test gets a fresh frame, client and action bar, so attributes and texts changed by one test
// do not carry over to the next.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hab = pmtest::StartWindowSystem();
        WinRegisterClass(hab, "MenuClient", ClientProc, 0, 0);
        // FCF_MENU and FCF_ACCELTABLE make WinCreateStdWindow load the menu and the accelerator
        // table whose resource id is the frame's id, 400.
        ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_ACCELTABLE;
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "MenuClient", "Menus", 0, NULLHANDLE, 400, &client);
        ASSERT_NE(frame, NULLHANDLE);
        WinSetWindowPos(frame, HWND_TOP, 10, 10, 300, 200, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
        menu = WinWindowFromID(frame, FID_MENU);
        ASSERT_NE(menu, NULLHANDLE);
        // Cleared after the frame is created, shown and activated, so that messages from those
        // steps are not counted by a test.
        initMenus.clear();
        commands.clear();
        helps.clear();
        disableSave = false;
        boxOnOpen = false;
    }
    void TearDown() override { WinDestroyWindow(frame); }

    // Finds the item at any depth, because of TRUE, and answers its pull-down window, or
    // NULLHANDLE when the menu has no such item.
    HWND Submenu(USHORT id)
    {
        MENUITEM mi{};
        if (!WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(id, TRUE), &mi))
            return NULLHANDLE;
        return mi.hwndSubMenu;
    }
    // The handle must be that of a live window, as the lookup's result is used unchecked. A peer
    // that is not a QMenu gives null.
    QMenu *QtMenu(HWND hwnd) { return qobject_cast<QMenu *>(pm::win::Lookup(hwnd)->peer.data()); }
    // Compares the whole Qt text, with the "&" and the part after the tab, among this menu's own
    // actions; those in submenus are not searched. Answers null when none matches.
    QAction *Action(QMenu *m, const QString &text)
    {
        for (QAction *a : m->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    // Hands the key straight to the client's widget, so the test does not depend on where the
    // desktop puts the keyboard focus. Sending the event only gets the command posted; Settle then
    // lets it arrive.
    void PressKey(int key, Qt::KeyboardModifiers mods, const QString &text)
    {
        QWidget *target = pm::win::Lookup(client)->peer;
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(target, &press);
        pmtest::Settle(); // what the key posted is handled
    }

    HAB hab = NULLHANDLE;
    HWND frame = NULLHANDLE, client = NULLHANDLE, menu = NULLHANDLE;
};

TEST_F(MenuTest, ItemsTextsAndAttributesComeFromTheResource)
{
    HWND files = Submenu(600);
    ASSERT_NE(files, NULLHANDLE);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(files, MM_QUERYITEMCOUNT, nullptr, nullptr)), 3);
    char text[40];
    WinSendMsg(files, MM_QUERYITEMTEXT, MPFROM2SHORT(601, sizeof text), text);
    // The item has two notations: PM's text marks the mnemonic with "~", the Qt action made from
    // it with "&". The part after the tab is the same in both.
    EXPECT_STREQ(text, "~Open...\tAlt+O");
    EXPECT_EQ(Action(QtMenu(files), "&Open...\tAlt+O") != nullptr, true);
    // Search through submenus from the action bar.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(1901, TRUE), MPFROMSHORT(MIA_CHECKED))),
              MIA_CHECKED);
    // With FALSE the search stays on the action bar itself, where 1901 is not found, so no checked
    // bit comes back although the item is checked.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(1901, FALSE), MPFROMSHORT(MIA_CHECKED))),
              0);
    // The mask names MIA_CHECKED and the value is 0, so this clears the check mark and leaves the
    // other attributes alone.
    EXPECT_TRUE(WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(1901, TRUE), MPFROM2SHORT(MIA_CHECKED, 0)));
    QAction *name = Action(QtMenu(Submenu(618)), "&Name");
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->isChecked());
    // This message carries no search flag, yet sent to the action bar it must still find 605 in
    // the pull-down.
    EXPECT_TRUE(WinSendMsg(menu, MM_SETITEMTEXT, MPFROMSHORT(605), (MPARAM) "~Keep"));
    EXPECT_NE(Action(QtMenu(files), "&Keep"), nullptr);
}

// "~~" is a "~" of its own; the first single "~" marks the mnemonic.
TEST_F(MenuTest, ADoubledTildeShowsOneTildeAndMarksNothing)
{
    HWND files = Submenu(600);
    // In "~~~Keep" the first two tildes give a shown "~" and the third marks the K. In "~Keep ~~ &
    // ~more" the K is marked, "~~" becomes "~", the plain "&" is doubled so that Qt does not take
    // it for a mnemonic, and the last "~" stays since a mnemonic is already set. A "~" with
    // nothing after it is shown as it is.
    struct Case {
        const char *pm;
        const char *shown; // Qt text: "&" marks, "&&" is one "&"
    } cases[] = {
        {"1. C:\\~~old\\a.twk", "1. C:\\~old\\a.twk"},
        {"~~~Keep", "~&Keep"},
        {"~Keep ~~ & ~more", "&Keep ~ && ~more"},
        {"tail~", "tail~"},
        {"~~", "~"},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(WinSendMsg(menu, MM_SETITEMTEXT, MPFROMSHORT(605), (MPARAM)c.pm));
        EXPECT_NE(Action(QtMenu(files), c.shown), nullptr) << c.pm;
        // The PM text cannot be rebuilt from the Qt one: a shown "~" may come from "~~" or from a
        // single "~" that marks nothing.
        char text[40];
        WinSendMsg(files, MM_QUERYITEMTEXT, MPFROM2SHORT(605, sizeof text), text);
        EXPECT_STREQ(text, c.pm) << "the item keeps the text it was given";
    }
}

TEST_F(MenuTest, InitMenuArrivesBeforeThePullDownShowsAndDisabledItemsCannotBeChosen)
{
    disableSave = true;
    QMenu *files = QtMenu(Submenu(600));
    QAction *save = Action(files, "&Save\tAlt+S");
    ASSERT_NE(save, nullptr);
    // Save has to start enabled, or the check after the popup would prove nothing.
    ASSERT_TRUE(save->isEnabled());
    files->popup(QPoint(20, 20));
    // popup() returns without running a loop, so finding the id here already shows that
    // WM_INITMENU was sent, not posted, and once only.
    ASSERT_EQ(initMenus, std::vector<USHORT>{600});
    EXPECT_FALSE(save->isEnabled()) << "the owner disabled it while the pull-down was being prepared";
    // Triggering a disabled QAction does nothing. Open is triggered after it to give the loop a
    // command to wait for: a 605 wrongly posted would be ahead of the 601 and show up in the
    // comparison.
    save->trigger();
    Action(files, "&Open...\tAlt+O")->trigger();
    files->hide();
    pmtest::RunUntil([] { return !commands.empty(); });
    EXPECT_EQ(commands, std::vector<USHORT>{601});
}

TEST_F(MenuTest, AcceleratorsPostCommandsUnlessTheItemIsDisabled)
{
    PressKey(Qt::Key_O, Qt::AltModifier, "o");
    PressKey(Qt::Key_F5, Qt::ControlModifier, "");
    // The flag acts only through WM_INITMENU, so the lost Alt+S shows that the owner is asked to
    // prepare the menu before an accelerator's command is posted.
    disableSave = true;
    PressKey(Qt::Key_S, Qt::AltModifier, "s");
    EXPECT_EQ(commands, (std::vector<USHORT>{601, 1901}));
    disableSave = false;
    PressKey(Qt::Key_S, Qt::AltModifier, "s");
    EXPECT_EQ(commands, (std::vector<USHORT>{601, 1901, 605}));
}

// Two Alt+O typed before the first is handled, as on a busy machine: the
// first opens a modal box, and the second's command, run by the box's own
// loop, must not reach the frame the box disabled.
TEST_F(MenuTest, KeysTypedAheadOfAModalWindowDoNotReachTheOwnerItDisabled)
{
    boxOnOpen = true;
    pm::test::ClearMessageBoxLog();
    // The first box takes this answer. Settling inside it stands in for the box's own loop, with
    // the second Alt+O already waiting.
    pm::test::AnswerNextMessageBox([](const pm::test::MessageBoxRecord &) {
        pmtest::Settle(); // the box's loop runs what was posted meanwhile
        return ULONG(MBID_OK);
    });
    // Only a second box, which the fault opens, uses this one.
    pm::test::AnswerNextMessageBox([](const pm::test::MessageBoxRecord &) { return ULONG(MBID_OK); });
    // PressKey will not do here: it settles after each key, so the first command would be handled
    // before the second key was typed.
    QWidget *target = pm::win::Lookup(client)->peer;
    for (int i = 0; i < 2; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_O, Qt::AltModifier, "o");
        QApplication::sendEvent(target, &press);
    }
    pmtest::Settle();
    // The one 601 is the command that opened the box; the second was dropped while the box was up.
    EXPECT_EQ(commands, std::vector<USHORT>{601});
    EXPECT_EQ(pm::test::MessageBoxLog().size(), 1u);
    // The second answer was never used and would otherwise be left for a box in a later test.
    pm::test::ClearHandlers();
    // Once the box is gone the frame takes keys again.
    PressKey(Qt::Key_F5, Qt::ControlModifier, "");
    EXPECT_EQ(commands, (std::vector<USHORT>{601, 1901}));
}

TEST_F(MenuTest, F1OnAHighlightedItemAsksForThatItemsHelp)
{
    pfnFrame = WinSubclassWindow(frame, HelpRecordingFrameProc);
    QMenu *files = QtMenu(Submenu(600));
    files->popup(QPoint(20, 20));
    // The key goes to the pull-down, since an open menu takes the keyboard and the client would
    // not see F1.
    auto pressF1 = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(files, &press);
        size_t before = helps.size();
        pmtest::RunUntil([&] { return helps.size() > before; });
    };
    files->setActiveAction(Action(files, "&Save\tAlt+S"));
    pressF1();
    files->setActiveAction(Action(files, "&Open...\tAlt+O"));
    pressF1();
    // Nothing highlighted: the pull-down's own help.
    files->setActiveAction(nullptr);
    pressF1();
    files->hide();
    // The first two are the ids of the highlighted items, in the order they were highlighted; 600
    // is the id of the pull-down itself.
    EXPECT_EQ(helps, (std::vector<USHORT>{605, 601, 600}));
}

} // namespace
