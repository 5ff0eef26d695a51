// Buttons: icon push buttons as the program bars use them, what a click
// tells the owner, check boxes and WS_GROUP radio groups.
#include "ctl_support.h"

#include "win/icons.h"

#include <QContextMenuEvent>
#include <QPixmap>
#include <QPushButton>

namespace {

using ctltest::ControlTest;
using ctltest::OwnerJournal;
using ctltest::Peer;

// Makes each icon from a fresh pixmap of one colour. Every QIcon built this way has a cache key of
// its own, so two handles made here can be told apart through IconKey even if their colours were
// the same.
HPOINTER MakeIcon(Qt::GlobalColor color)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(color);
    return pm::win::NewIconHandle(QIcon(pixmap));
}

// Identifies the icon by its cache key instead of comparing pixels: copies of a QIcon that share
// their data have the same key, so equal keys mean the button holds the icon stored behind the
// handle. The window's peer must be a QAbstractButton, since the cast gives null for anything
// else.
qint64 IconKey(HWND button)
{
    return qobject_cast<QAbstractButton *>(Peer(button))->icon().cacheKey();
}

// Any nonzero state counts as checked, so the third state (2) of a BS_AUTO3STATE button would give
// true as well. Tests that must tell 1 from 2 read BM_QUERYCHECK themselves.
bool Checked(HWND button)
{
    return WinSendMsg(button, BM_QUERYCHECK, nullptr, nullptr) != nullptr;
}

using CtlButtonTest = ControlTest;

TEST_F(CtlButtonTest, IconButtonShowsItsImageAndAClickReachesTheOwnerAsCommand)
{
    HPOINTER icon = MakeIcon(Qt::red);
    BTNCDATA bd{sizeof(BTNCDATA), 0, 0, icon};
    // The text is a single space, yet the Qt button is expected to end up with no text at all,
    // only the icon from the control data.
    HWND button = Create(WC_BUTTON, " ", BS_PUSHBUTTON | BS_ICON, 10, 10, 40, 40, 7001, &bd);
    ASSERT_NE(button, NULLHANDLE);
    EXPECT_EQ(IconKey(button), pm::win::IconFromHandle(icon).cacheKey());
    EXPECT_TRUE(qobject_cast<QPushButton *>(Peer(button))->text().isEmpty());

    QTest::mouseClick(Peer(button), Qt::LeftButton);
    // The command is posted, not sent, so the message loop has to run before the journal can hold
    // it.
    ASSERT_TRUE(pmtest::RunUntil([] { return !OwnerJournal().Of(WM_COMMAND).empty(); }));
    auto commands = OwnerJournal().Of(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(SHORT1FROMMP(commands[0].mp1), 7001);
    EXPECT_EQ(SHORT1FROMMP(commands[0].mp2), CMDSRC_PUSHBUTTON);
    EXPECT_EQ(SHORT2FROMMP(commands[0].mp2), TRUE); // by the pointer
}

TEST_F(CtlButtonTest, ControlDataInSetWindowParamsChangesTheIcon)
{
    HPOINTER first = MakeIcon(Qt::red), second = MakeIcon(Qt::blue);
    BTNCDATA bd{sizeof(BTNCDATA), 0, 0, first};
    HWND button = Create(WC_BUTTON, " ", BS_PUSHBUTTON | BS_ICON, 10, 10, 40, 40, 7002, &bd);

    bd.hImage = second;
    WNDPARAMS wp{};
    // fsStatus names the parts of the structure that count; only the control data is to change
    // here, and the zeroed text fields are not taken as a new text.
    wp.fsStatus = WPM_CTLDATA;
    wp.cbCtlData = sizeof bd;
    wp.pCtlData = &bd;
    EXPECT_TRUE(WinSendMsg(button, WM_SETWINDOWPARAMS, &wp, nullptr));
    EXPECT_EQ(IconKey(button), pm::win::IconFromHandle(second).cacheKey());

    BTNCDATA out{};
    WNDPARAMS query{};
    // Asks for the size and the data together. cbCtlData goes in as the room in out and comes back
    // as the size of the data.
    query.fsStatus = WPM_CBCTLDATA | WPM_CTLDATA;
    query.cbCtlData = sizeof out;
    query.pCtlData = &out;
    EXPECT_TRUE(WinSendMsg(button, WM_QUERYWINDOWPARAMS, &query, nullptr));
    EXPECT_EQ(query.cbCtlData, sizeof(BTNCDATA));
    EXPECT_EQ(LHANDLE(out.hImage), second); // a copy: the packed field is misaligned

    // Control data shorter than a BTNCDATA is refused and changes nothing.
    bd.hImage = first;
    // Six bytes end before hImage, although bd itself now names the first icon. The second icon
    // must therefore still be on the button afterwards.
    wp.cbCtlData = 6;
    EXPECT_FALSE(WinSendMsg(button, WM_SETWINDOWPARAMS, &wp, nullptr));
    EXPECT_EQ(IconKey(button), pm::win::IconFromHandle(second).cacheKey());
}

// The procedure that was in place before the subclass. Each test that subclasses a button stores
// it anew, and it must be set before the button gets its next message, because CountingButtonProc
// calls through it without a check.
PFNWP buttonClassProc = nullptr;
int contextMenus = 0;
std::vector<ULONG> rightButton; // WM_BUTTON2DOWN and WM_BUTTON2UP as the subclass saw them

// Records first and then hands every message on unchanged, so the button goes on behaving as its
// class does and the tests can check both the subclass and what happens behind it.
MRESULT EXPENTRY CountingButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_CONTEXTMENU)
        ++contextMenus;
    if (msg == WM_BUTTON2DOWN || msg == WM_BUTTON2UP)
        rightButton.push_back(msg);
    return buttonClassProc(hwnd, msg, mp1, mp2);
}

TEST_F(CtlButtonTest, ContextMenuReachesASubclassOfTheButtonAndThenTheOwner)
{
    HWND button = Create(WC_BUTTON, " ", BS_PUSHBUTTON | BS_ICON, 10, 10, 40, 40, 7003);
    contextMenus = 0;
    buttonClassProc = WinSubclassWindow(button, CountingButtonProc);
    ASSERT_NE(buttonClassProc, nullptr);

    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), Peer(button)->mapToGlobal(QPoint(5, 5)));
    // sendEvent delivers the event before it returns, so both counts can be checked at once
    // without running the message loop.
    QApplication::sendEvent(Peer(button), &event);
    EXPECT_EQ(contextMenus, 1);
    EXPECT_EQ(OwnerJournal().Of(WM_CONTEXTMENU).size(), 1u);
}

TEST_F(CtlButtonTest, TheRightButtonReachesASubclassAndPressesNothing)
{
    HWND button = Create(WC_BUTTON, " ", BS_PUSHBUTTON | BS_ICON, 10, 10, 40, 40, 7004);
    // The list is shared at file level, so it is emptied before the subclass goes in; the
    // comparison below covers the number and the order of the messages.
    rightButton.clear();
    buttonClassProc = WinSubclassWindow(button, CountingButtonProc);
    ASSERT_NE(buttonClassProc, nullptr);
    QTest::mouseClick(Peer(button), Qt::RightButton);
    pmtest::Settle(); // a command the click posted would be handled by now
    EXPECT_EQ(rightButton, (std::vector<ULONG>{WM_BUTTON2DOWN, WM_BUTTON2UP}));
    EXPECT_TRUE(OwnerJournal().Of(WM_COMMAND).empty()) << "a right click is no click";
}

TEST_F(CtlButtonTest, PushButtonStylesChooseTheMessageItsClickPosts)
{
    struct Case {
        ULONG style;
        ULONG msg;
    } cases[] = {
        {BS_PUSHBUTTON, WM_COMMAND},
        {BS_PUSHBUTTON | BS_HELP, WM_HELP},
        {BS_PUSHBUTTON | BS_SYSCOMMAND, WM_SYSCOMMAND},
    };
    // Every round empties the journal and destroys its button at the end, so the same id serves
    // all three styles and no message of an earlier round is counted.
    for (const Case &c : cases) {
        OwnerJournal().Clear();
        HWND button = Create(WC_BUTTON, "~Go", c.style, 10, 10, 60, 20, 998);
        // Clicks by message instead of by mouse, which is why the pointer flag is expected to be
        // FALSE here, while a mouse click gives TRUE.
        WinSendMsg(button, BM_CLICK, nullptr, nullptr);
        EXPECT_TRUE(pmtest::RunUntil([&] { return !OwnerJournal().entries.empty(); }));
        // Counts all entries, not just those of the expected message, so a style that posted a
        // WM_COMMAND besides its WM_HELP would fail.
        ASSERT_EQ(OwnerJournal().entries.size(), 1u) << c.style;
        const ctltest::Message &m = OwnerJournal().entries[0];
        EXPECT_EQ(m.msg, c.msg) << c.style;
        EXPECT_EQ(SHORT1FROMMP(m.mp1), 998);
        EXPECT_EQ(SHORT2FROMMP(m.mp2), FALSE); // not by the pointer
        WinDestroyWindow(button);
    }
}

// Creation order and WS_GROUP form the groups: A starts one that B and C belong to, the check box
// D starts the next, and E starts the last with F in it. The checks on A and E before the click
// show that B takes the check from A but not from E.
TEST_F(CtlButtonTest, AutoRadioButtonsCheckOneOfTheirOwnWsGroupOnly)
{
    HWND a = Create(WC_BUTTON, "A", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 100, 60, 12, 11);
    HWND b = Create(WC_BUTTON, "B", BS_AUTORADIOBUTTON | WS_TABSTOP, 0, 85, 60, 12, 12);
    HWND c = Create(WC_BUTTON, "C", BS_AUTORADIOBUTTON | WS_TABSTOP, 0, 70, 60, 12, 13);
    Create(WC_BUTTON, "D", BS_AUTOCHECKBOX | WS_GROUP, 0, 55, 60, 12, 14);
    HWND e = Create(WC_BUTTON, "E", BS_AUTORADIOBUTTON | WS_GROUP, 0, 40, 60, 12, 15);
    Create(WC_BUTTON, "F", BS_AUTORADIOBUTTON, 0, 25, 60, 12, 16);
    // With nothing checked the index is -1. SHORT1FROMMR gives an unsigned 16-bit value, 0xFFFF,
    // and the cast to SHORT turns it back into -1.
    EXPECT_EQ(SHORT(SHORT1FROMMR(WinSendMsg(a, BM_QUERYCHECKINDEX, nullptr, nullptr))), -1);
    WinSendMsg(a, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    WinSendMsg(e, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    EXPECT_TRUE(OwnerJournal().entries.empty()); // the program's own checks are not news

    QTest::mouseClick(Peer(b), Qt::LeftButton);
    EXPECT_FALSE(Checked(a));
    EXPECT_TRUE(Checked(b));
    EXPECT_FALSE(Checked(c));
    EXPECT_TRUE(Checked(e)); // another group
    EXPECT_EQ(ctltest::OwnerJournal().Codes(12), std::vector<USHORT>{BN_CLICKED});
    // The index counts from zero within the group and may be asked of any member: asked through A,
    // the answer is 1 for B.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(a, BM_QUERYCHECKINDEX, nullptr, nullptr)), 1);
    // Counting starts anew in each group, so E is 0 here and not its position among all the
    // buttons.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(e, BM_QUERYCHECKINDEX, nullptr, nullptr)), 0);

    // Clicking the checked button again keeps it checked and still notifies.
    QTest::mouseClick(Peer(b), Qt::LeftButton);
    EXPECT_TRUE(Checked(b));
    EXPECT_EQ(ctltest::OwnerJournal().Codes(12).size(), 2u);
}

// Checked by the program (BM_SETCHECK, which WinCheckButton sends), an auto
// radio button takes the check from the rest of its group as a click does;
// other groups keep theirs, and plain radio buttons leave it to the owner.
TEST_F(CtlButtonTest, AnAutoRadioButtonCheckedByTheProgramUnchecksTheRestOfItsGroup)
{
    // A, B and C form one group, D is alone in the second, and the plain radio buttons E and F
    // share the third.
    HWND a = Create(WC_BUTTON, "A", BS_AUTORADIOBUTTON | WS_GROUP, 0, 100, 60, 12, 21);
    HWND b = Create(WC_BUTTON, "B", BS_AUTORADIOBUTTON, 0, 85, 60, 12, 22);
    HWND c = Create(WC_BUTTON, "C", BS_AUTORADIOBUTTON, 0, 70, 60, 12, 23);
    HWND d = Create(WC_BUTTON, "D", BS_AUTORADIOBUTTON | WS_GROUP, 0, 55, 60, 12, 24);
    HWND e = Create(WC_BUTTON, "E", BS_RADIOBUTTON | WS_GROUP, 0, 40, 60, 12, 25);
    HWND f = Create(WC_BUTTON, "F", BS_RADIOBUTTON, 0, 25, 60, 12, 26);
    WinSendMsg(d, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    WinSendMsg(a, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    // Moves the check from A to B by a click, so that the BM_SETCHECK on C has to take it from a
    // button the user checked.
    QTest::mouseClick(Peer(b), Qt::LeftButton);
    // BM_SETCHECK answers the state C had before, which is 0, and not the new one.
    EXPECT_EQ(SHORT(SHORT1FROMMR(WinSendMsg(c, BM_SETCHECK, MPFROMSHORT(1), nullptr))), 0);
    EXPECT_FALSE(Checked(a));
    EXPECT_FALSE(Checked(b));
    EXPECT_TRUE(Checked(c));
    EXPECT_TRUE(Checked(d)); // another group
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(a, BM_QUERYCHECKINDEX, nullptr, nullptr)), 2);

    // Taking the check away by message leaves the group with none checked; no other button takes
    // it over, so the index is back at -1.
    WinSendMsg(c, BM_SETCHECK, MPFROMSHORT(0), nullptr);
    EXPECT_EQ(SHORT(SHORT1FROMMR(WinSendMsg(a, BM_QUERYCHECKINDEX, nullptr, nullptr))), -1);

    WinSendMsg(e, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    WinSendMsg(f, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    EXPECT_TRUE(Checked(e));
    EXPECT_TRUE(Checked(f));
}

TEST_F(CtlButtonTest, CheckBoxStylesDecideWhatAClickDoesToTheState)
{
    struct Case {
        ULONG style;
        // The expected state after each click in turn; its length also sets how many clicks are
        // made.
        std::vector<USHORT> statesAfterClicks;
    } cases[] = {
        {BS_AUTOCHECKBOX, {1, 0, 1}},
        {BS_AUTO3STATE, {1, 2, 0}},
        {BS_CHECKBOX, {0, 0, 0}}, // the owner decides
    };
    // The boxes are not destroyed between cases, so each gets its own id, 31 to 33, and its
    // notifications are counted apart from the others.
    ULONG id = 30;
    for (const Case &c : cases) {
        HWND box = Create(WC_BUTTON, "~Check", c.style, 0, 0, 80, 12, ++id);
        for (size_t i = 0; i < c.statesAfterClicks.size(); ++i) {
            QTest::mouseClick(Peer(box), Qt::LeftButton);
            EXPECT_EQ(SHORT1FROMMR(WinSendMsg(box, BM_QUERYCHECK, nullptr, nullptr)), c.statesAfterClicks[i])
                << "style " << c.style << " click " << i;
        }
        // One notification is expected per click, whether or not the state moved: the BS_CHECKBOX
        // case gives three while its state stays 0.
        EXPECT_EQ(OwnerJournal().Codes(USHORT(id)).size(), c.statesAfterClicks.size());
        // Setting the state answers the old one and tells no one.
        EXPECT_EQ(SHORT1FROMMR(WinSendMsg(box, BM_SETCHECK, MPFROMSHORT(1), nullptr)), c.statesAfterClicks.back());
        EXPECT_TRUE(Checked(box));
        EXPECT_EQ(OwnerJournal().Codes(USHORT(id)).size(), c.statesAfterClicks.size());
    }
}

} // namespace
