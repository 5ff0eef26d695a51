// Windows: geometry in PM coordinates, words and styles, destruction order,
// frames and their task-list entry and tracking limits.
#include "pmtest.h"

#include "win/dialog.h"
#include "win/internal.h"
#include "win/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <string>
#include <vector>

namespace {

// Window texts in the order WM_DESTROY arrived. Windows of every test here add to it, so a test
// that reads it clears it first.
std::vector<std::string> destroyed;

// The text can still be read during WM_DESTROY, and it names the window in the record.
MRESULT EXPENTRY PlainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_DESTROY) {
        char text[32];
        WinQueryWindowText(hwnd, sizeof text, text);
        destroyed.push_back(text);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Minimises, then maximises the shown window as a window manager does
// whatever buttons it drew, and answers the buttons of the states that
// stayed once everything queued was handled.
Qt::WindowFlags StatesTaken(QWidget *window)
{
    // Starts empty and gains a button for each state that held, so the result can be compared
    // directly with window flags.
    Qt::WindowFlags taken;
    const struct {
        Qt::WindowState state;
        Qt::WindowType button;
    } kStates[] = {
        {Qt::WindowMinimized, Qt::WindowMinimizeButtonHint},
        {Qt::WindowMaximized, Qt::WindowMaximizeButtonHint},
    };
    for (const auto &s : kStates) {
        // Asks for the state directly, past the buttons, so a window that merely hides a button is
        // found out.
        window->setWindowState(s.state);
        // The state is read only after the queue has drained, because a refused state may be
        // undone by a later event.
        EXPECT_TRUE(pmtest::Settle());
        if (window->windowState() & s.state)
            taken |= s.button;
        // Back to normal, so that the next state does not start from this one.
        window->setWindowState(Qt::WindowNoState);
    }
    return taken;
}

// Provides a top-level window of the "Plain" class as parent for the tests' own windows; those die
// with it unless a test destroys them itself.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hab = pmtest::StartWindowSystem();
        // The 8 is the number of extra bytes each window gets, which WordsStylesAndRelations
        // checks at its limit.
        ASSERT_TRUE(WinRegisterClass(hab, "Plain", PlainProc, CS_SIZEREDRAW, 8));
        top = WinCreateWindow(HWND_DESKTOP, "Plain", "top", 0, 100, 100, 400, 300, NULLHANDLE, HWND_TOP, 1,
                              nullptr, nullptr);
        ASSERT_NE(top, NULLHANDLE);
    }
    void TearDown() override { WinDestroyWindow(top); }

    // Qt's geometry, with y counted down from the parent's top, whereas PM counts up from its
    // bottom.
    QRect QtGeometry(HWND hwnd) { return pm::win::Lookup(hwnd)->peer->geometry(); }

    HAB hab = NULLHANDLE;
    HWND top = NULLHANDLE;
};

TEST_F(WindowTest, ChildKeepsItsDistanceFromTheParentsBottomWhenTheParentGrows)
{
    HWND parent = WinCreateWindow(top, "Plain", "parent", WS_VISIBLE, 0, 0, 200, 100, top, HWND_TOP, 2, nullptr,
                                  nullptr);
    HWND child = WinCreateWindow(parent, "Plain", "child", WS_VISIBLE, 10, 0, 50, 20, parent, HWND_TOP, 3, nullptr,
                                 nullptr);
    HWND raised = WinCreateWindow(parent, "Plain", "raised", WS_VISIBLE, 10, 30, 50, 20, parent, HWND_TOP, 4,
                                  nullptr, nullptr);
    // Qt's y is the parent's height less the PM y less the child's height: 100 - 0 - 20 = 80.
    EXPECT_EQ(QtGeometry(child), QRect(10, 80, 50, 20));
    ASSERT_TRUE(WinSetWindowPos(parent, HWND_TOP, 0, 0, 200, 300, SWP_SIZE));
    // After the parent grows to 300, the same sum gives 300 - 0 - 20 = 280 here and 300 - 30 - 20
    // = 250 for the raised child.
    EXPECT_EQ(QtGeometry(child), QRect(10, 280, 50, 20));
    EXPECT_EQ(QtGeometry(raised), QRect(10, 250, 50, 20));
    SWP swp;
    // In PM coordinates nothing moved, so the child still reports y 0 although its Qt position
    // changed.
    ASSERT_TRUE(WinQueryWindowPos(child, &swp));
    EXPECT_EQ(swp.x, 10);
    EXPECT_EQ(swp.y, 0);
    RECTL rcl;
    ASSERT_TRUE(WinQueryWindowRect(parent, &rcl));
    EXPECT_EQ(rcl.yTop, 300);
}

TEST_F(WindowTest, MapWindowPointsBetweenSiblingsAndTheDesktop)
{
    HWND a = WinCreateWindow(top, "Plain", "a", WS_VISIBLE, 10, 20, 50, 50, top, HWND_TOP, 2, nullptr, nullptr);
    HWND b = WinCreateWindow(top, "Plain", "b", WS_VISIBLE, 100, 5, 50, 50, top, HWND_TOP, 3, nullptr, nullptr);
    POINTL pt{1, 2};
    ASSERT_TRUE(WinMapWindowPoints(a, b, &pt, 1));
    // Up to the common parent by a's position, then down by b's: x becomes -89 and y 17.
    EXPECT_EQ(pt.x, 1 + 10 - 100);
    EXPECT_EQ(pt.y, 2 + 20 - 5);
    pt = POINTL{0, 0};
    ASSERT_TRUE(WinMapWindowPoints(a, HWND_DESKTOP, &pt, 1));
    // The desktop position of top, 100 and 100, is added to a's 10 and 20.
    EXPECT_EQ(pt.x, 110);
    EXPECT_EQ(pt.y, 120);
}

TEST_F(WindowTest, WordsStylesAndRelations)
{
    HWND child = WinCreateWindow(top, "Plain", "c", 0, 0, 0, 5, 5, top, HWND_TOP, 42, nullptr, nullptr);
    EXPECT_EQ(WinWindowFromID(top, 42), child);
    EXPECT_EQ(WinQueryWindow(child, QW_PARENT), top);
    EXPECT_EQ(WinQueryWindow(child, QW_OWNER), top);
    EXPECT_EQ(WinQueryWindowUShort(child, QWS_ID), 42);
    EXPECT_TRUE(WinSetWindowULong(child, QWL_USER, 0xdeadbeef));
    EXPECT_EQ(WinQueryWindowULong(child, QWL_USER), 0xdeadbeefu);
    // Bytes 4 to 7 are the last ULONG that fits in the class's 8; offset 8 already lies past the
    // end.
    EXPECT_TRUE(WinSetWindowULong(child, 4, 7));
    EXPECT_FALSE(WinSetWindowULong(child, 8, 7)) << "beyond the class's 8 bytes";
    int marker = 0;
    EXPECT_TRUE(WinSetWindowPtr(child, QWL_USER, &marker));
    EXPECT_EQ(WinQueryWindowPtr(child, QWL_USER), &marker);

    EXPECT_FALSE(WinIsWindowVisible(child));
    // The third argument holds the new bits and the fourth the mask, so the other style bits stay
    // as they were.
    WinSetWindowBits(child, QWL_STYLE, WS_VISIBLE, WS_VISIBLE);
    // top itself is hidden, so a plain isVisible() would be false. isVisibleTo asks whether the
    // child would show once top does.
    EXPECT_TRUE(pm::win::Lookup(child)->peer->isVisibleTo(pm::win::Lookup(top)->peer));
    WinSetWindowBits(child, QWL_STYLE, WS_DISABLED, WS_DISABLED);
    EXPECT_FALSE(WinIsWindowEnabled(child));
    EXPECT_FALSE(pm::win::Lookup(child)->peer->isEnabled());

    EXPECT_TRUE(WinSetWindowText(child, "hello"));
    EXPECT_EQ(WinQueryWindowTextLength(child), 5);
    // Room for three characters and the terminator; the returned length leaves the terminator out.
    char buf[4];
    EXPECT_EQ(WinQueryWindowText(child, sizeof buf, buf), 3);
    EXPECT_STREQ(buf, "hel");
}

// Each window hears WM_DESTROY while its children still exist, so that it
// can free what they hold; then the children go, the topmost first.
TEST_F(WindowTest, DestroyTellsTheWindowBeforeItsChildren)
{
    HWND a = WinCreateWindow(top, "Plain", "a", 0, 0, 0, 5, 5, top, HWND_TOP, 2, nullptr, nullptr);
    WinCreateWindow(a, "Plain", "a1", 0, 0, 0, 5, 5, a, HWND_TOP, 3, nullptr, nullptr);
    // Created last at HWND_TOP, b lies above a, which is why it goes first among the children.
    WinCreateWindow(top, "Plain", "b", 0, 0, 0, 5, 5, top, HWND_TOP, 4, nullptr, nullptr);
    destroyed.clear();
    ASSERT_TRUE(WinDestroyWindow(top));
    EXPECT_EQ(destroyed, (std::vector<std::string>{"top", "b", "a", "a1"}));
    EXPECT_FALSE(WinIsWindow(hab, a));
    // The window is gone already, so TearDown must not be given its old handle.
    top = NULLHANDLE;
}

ULONG trackMinX = 0;
PFNWP pfnFrame = nullptr;

// The frame's own procedure goes first and fills in the tracking data; the minimum is changed
// afterwards, or the frame would overwrite it.
MRESULT EXPENTRY LimitingFrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    MRESULT r = pfnFrame(hwnd, msg, mp1, mp2);
    if (msg == WM_QUERYTRACKINFO) {
        auto *ti = static_cast<PTRACKINFO>(mp2);
        ti->ptlMinTrackSize.x = LONG(trackMinX);
        ti->ptlMinTrackSize.y = 120;
        return (MRESULT)TRUE;
    }
    return r;
}

TEST_F(WindowTest, StandardFrameWithClientTaskListAndTrackingLimit)
{
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_TASKLIST;
    HWND client = NULLHANDLE;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "Plain", "", 0, NULLHANDLE, 300, &client);
    ASSERT_NE(frame, NULLHANDLE);
    ASSERT_NE(client, NULLHANDLE);
    EXPECT_EQ(WinWindowFromID(frame, FID_CLIENT), client);
    EXPECT_EQ(WinQueryWindow(client, QW_PARENT), frame);
    EXPECT_NE(WinWindowFromID(frame, FID_SYSMENU), NULLHANDLE);

    // The task-list title shows while the frame has no text of its own.
    HSWITCH hsw = WinQuerySwitchHandle(frame, 0);
    ASSERT_NE(hsw, NULLHANDLE);
    SWCNTRL swctl;
    // The entry is read first and written back with only the title changed, so its other fields
    // keep their values. Both calls answer 0 for success.
    ASSERT_EQ(WinQuerySwitchEntry(hsw, &swctl), 0u);
    strcpy(swctl.szSwtitle, "Listed");
    ASSERT_EQ(WinChangeSwitchEntry(hsw, &swctl), 0u);
    QWidget *peer = pm::win::Lookup(frame)->peer;
    EXPECT_EQ(peer->windowTitle(), "Listed");
    WinSetWindowText(frame, "Titled");
    // Once the frame has a text of its own, that text wins over the task-list title.
    EXPECT_EQ(peer->windowTitle(), "Titled");

    // Subclassed before the frame is sized and shown, so that the WM_QUERYTRACKINFO this brings
    // gets the limits from LimitingFrameProc.
    pfnFrame = WinSubclassWindow(frame, LimitingFrameProc);
    trackMinX = 250;
    WinSetWindowPos(frame, HWND_TOP, 50, 50, 400, 300, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    EXPECT_EQ(peer->minimumSize(), QSize(250, 120));
    RECTL rcl;
    WinQueryWindowRect(client, &rcl);
    // The client is as large as the frame: title bar and border take nothing from the size the
    // program sets.
    EXPECT_EQ(rcl.xRight, 400);
    EXPECT_EQ(rcl.yTop, 300);
    // A size the program sets below the limit still applies.
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 200, 100, SWP_SIZE);
    WinQueryWindowRect(frame, &rcl);
    EXPECT_EQ(rcl.xRight, 200);
    EXPECT_EQ(rcl.yTop, 100);
    WinDestroyWindow(frame);
}

// A frame has the buttons its flags ask for and no others, and only a
// sizing border lets the user change its size (the window manager then
// offers no grip, handle or maximise for it); the program still sizes it.
TEST_F(WindowTest, FrameButtonsAndSizingFollowTheFrameFlags)
{
    using F = Qt::WindowType;
    // The mask of the buttons under test; other window flags in the peer are ignored.
    const Qt::WindowFlags kButtons =
        F::WindowCloseButtonHint | F::WindowMinimizeButtonHint | F::WindowMaximizeButtonHint;
    // FCF_SYSMENU brings the close button, FCF_MINBUTTON and FCF_MAXBUTTON one button each, and
    // FCF_MINMAX both. The last case has no FCF_SYSMENU and so no close button. A dialog border
    // gives a Qt dialog of fixed size, a sizing border an ordinary window.
    struct Case {
        ULONG fcf;
        Qt::WindowType type;
        Qt::WindowFlags buttons;
        bool sizeable;
    } cases[] = {
        {FCF_TITLEBAR | FCF_DLGBORDER, F::Dialog, {}, false},
        {FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, F::Dialog, F::WindowCloseButtonHint, false},
        {FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_DLGBORDER, F::Dialog,
         F::WindowCloseButtonHint | F::WindowMinimizeButtonHint, false},
        {FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX, F::Window, kButtons, true},
        {FCF_TITLEBAR | FCF_SIZEBORDER | FCF_MAXBUTTON, F::Window, F::WindowMaximizeButtonHint, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.fcf);
        // WinCreateStdWindow takes the flags by address, and the case is const, so it gets a copy.
        ULONG fcf = c.fcf;
        HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "Plain", "", 0, NULLHANDLE, 300, nullptr);
        ASSERT_NE(frame, NULLHANDLE);
        WinSetWindowPos(frame, HWND_TOP, 50, 50, 300, 200, SWP_SIZE | SWP_MOVE | SWP_SHOW);
        QWidget *peer = pm::win::Lookup(frame)->peer;
        EXPECT_EQ(peer->windowType(), c.type);
        EXPECT_EQ(peer->windowFlags() & kButtons, c.buttons);
        // A window whose minimum and maximum sizes are equal cannot be resized by the user.
        EXPECT_EQ(peer->minimumSize() == peer->maximumSize(), !c.sizeable);
        // For a fixed frame both limits have to move along with the new size, or Qt would hold the
        // window at the old one.
        WinSetWindowPos(frame, HWND_TOP, 0, 0, 320, 240, SWP_SIZE);
        EXPECT_EQ(peer->size(), QSize(320, 240));
        // The close button has no window state to go with it, so it is masked out of the
        // comparison.
        EXPECT_EQ(StatesTaken(peer), c.buttons & (F::WindowMinimizeButtonHint | F::WindowMaximizeButtonHint));
        WinDestroyWindow(frame);
    }
}

// The platform's own Qt dialogs have a close button only, and the window
// manager cannot minimise or maximise them either.
TEST_F(WindowTest, QtDialogFramesOfferCloseOnly)
{
    using F = Qt::WindowType;
    QWidget dialog;
    // Done before show(), since changing the flags of a visible Qt window hides it.
    pm::win::MakeQtDialogFrame(&dialog);
    dialog.show();
    EXPECT_EQ(dialog.windowType(), F::Dialog);
    EXPECT_EQ(dialog.windowFlags() & (F::WindowCloseButtonHint | F::WindowMinimizeButtonHint | F::WindowMaximizeButtonHint),
              F::WindowCloseButtonHint);
    EXPECT_EQ(StatesTaken(&dialog), Qt::WindowFlags{});
}

} // namespace

// A window shown beside its owner (the help window beside the dialog that
// asked) takes the room beside it, and where the screen has none, covers
// as little of the owner as it can, on screen.
TEST(Placement, BesideTheOwnerOrCoveringTheLeastOfIt)
{
    // Must come first: the screen and the widget below need the application object to exist.
    pmtest::StartWindowSystem();
    QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    // Wide and tall enough, at 70 and 80 percent of the screen, that the owner's position decides
    // whether it fits beside.
    const QSize help(avail.width() * 7 / 10, avail.height() * 8 / 10);
    // The first owner takes the left quarter, leaving 75 percent of the width for the 70 needed.
    // The second is centred at half the width and a fifth of the height, leaving 25 percent at
    // either side and 40 above or below, too little for 70 by 80.
    struct Case {
        QRect at;
        bool roomBeside;
    } cases[] = {
        {QRect(avail.left(), avail.top(), avail.width() / 4, avail.height() / 5), true},
        {QRect(avail.center().x() - avail.width() / 4, avail.center().y() - avail.height() / 10, avail.width() / 2,
               avail.height() / 5),
         false},
    };
    for (const Case &c : cases) {
        owner.show();
        owner.setGeometry(c.at);
        ASSERT_TRUE(pmtest::RunUntil([&] { return owner.isVisible(); }));
        // Read back after the window is shown, as the window manager may add a frame or move it.
        QRect at = owner.frameGeometry();
        QRect r = pm::win::BesideOf(&owner, help);
        EXPECT_TRUE(avail.contains(r)) << "off screen";
        // For the centred owner, help set against a side edge would cover 45 of the owner's 50
        // percent of width, so part of it stays in view.
        QRect overlap = r.intersected(at);
        if (c.roomBeside)
            EXPECT_TRUE(overlap.isEmpty());
        else
            EXPECT_LT(overlap.width() * overlap.height(), at.width() * at.height()) << "the owner is wholly covered";
        owner.hide();
    }
}
