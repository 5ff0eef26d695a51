// Scroll bars: range, position and thumb messages, and the commands the
// owner gets, with the slider left to the owner on line and page commands.
#include "ctl_support.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

namespace {

using ctltest::ControlTest;
using ctltest::OwnerJournal;
using ctltest::Peer;

// Checks scroll bars from both sides: PM messages set and query them, while Qt actions and mouse
// events play the user. What the user does arrives at the owner as WM_HSCROLL or WM_VSCROLL, with
// the position in the low half of mp2 and the command in the high half, and is read from the
// owner's journal. Range and thumb size must be set before CentreOf is asked for a place to click,
// as the style computes the parts from them.
QScrollBar *Bar(HWND hwnd)
{
    return qobject_cast<QScrollBar *>(Peer(hwnd));
}

SHORT Pos(HWND hwnd)
{
    return SHORT(SHORT1FROMMR(WinSendMsg(hwnd, SBM_QUERYPOS, nullptr, nullptr)));
}

// Keeps the journal's order, so an index into this list also fits OwnerJournal().Of(msg) as long
// as no further message has come in.
std::vector<USHORT> Commands(ULONG msg)
{
    std::vector<USHORT> out;
    for (const ctltest::Message &m : OwnerJournal().Of(msg))
        out.push_back(SHORT2FROMMP(m.mp2));
    return out;
}

// Fills the style option by hand because QScrollBar keeps its own initStyleOption protected. The
// result is in the bar's coordinates and holds for the present slider position only.
QPoint CentreOf(QScrollBar *bar, QStyle::SubControl part)
{
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.upsideDown = bar->invertedAppearance();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar).center();
}

// The event is handled before this returns, so its effects can be checked at once. As in Qt's own
// events, held is the state after the event: the left button for a press or a drag, none for a
// release.
void Mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

using CtlScrollBarTest = ControlTest;

TEST_F(CtlScrollBarTest, RangePositionAndThumbMessages)
{
    HWND sb = Create(WC_SCROLLBAR, nullptr, SBS_HORZ, 0, 0, 200, 16, 259);
    EXPECT_TRUE(WinSendMsg(sb, SBM_SETSCROLLBAR, MPFROMSHORT(5), MPFROM2SHORT(0, 10)));
    EXPECT_EQ(Pos(sb), 5);
    MRESULT range = WinSendMsg(sb, SBM_QUERYRANGE, nullptr, nullptr);
    EXPECT_EQ(SHORT1FROMMR(range), 0);
    EXPECT_EQ(SHORT2FROMMR(range), 10);

    // Positions outside the range are clamped to its nearer end: 20 becomes 10, and -3 below
    // becomes 0.
    WinSendMsg(sb, SBM_SETPOS, MPFROMSHORT(20), nullptr);
    EXPECT_EQ(Pos(sb), 10);
    WinSendMsg(sb, SBM_SETPOS, MPFROMSHORT(-3), nullptr);
    EXPECT_EQ(Pos(sb), 0);

    // The thumb shows 3 of 10: Qt's page step over range plus page step.
    EXPECT_TRUE(WinSendMsg(sb, SBM_SETTHUMBSIZE, MPFROM2SHORT(3, 10), nullptr));
    // Solving step / (10 + step) = 3 / 10 gives step = 3 * 10 / (10 - 3), which is 4 in whole
    // numbers.
    EXPECT_EQ(Bar(sb)->pageStep(), 3 * 10 / 7);
    EXPECT_TRUE(OwnerJournal().entries.empty()); // the program's own moves are not news
}

TEST_F(CtlScrollBarTest, LineAndPageActionsTellTheOwnerAndLeaveTheSlider)
{
    struct Case {
        ULONG style;
        QAbstractSlider::SliderAction action;
        ULONG msg;
        USHORT cmd;
    } cases[] = {
        {SBS_HORZ, QAbstractSlider::SliderSingleStepSub, WM_HSCROLL, SB_LINELEFT},
        {SBS_HORZ, QAbstractSlider::SliderSingleStepAdd, WM_HSCROLL, SB_LINERIGHT},
        {SBS_HORZ, QAbstractSlider::SliderPageStepSub, WM_HSCROLL, SB_PAGELEFT},
        {SBS_HORZ, QAbstractSlider::SliderPageStepAdd, WM_HSCROLL, SB_PAGERIGHT},
        {SBS_VERT, QAbstractSlider::SliderSingleStepSub, WM_VSCROLL, SB_LINEUP},
        {SBS_VERT, QAbstractSlider::SliderPageStepAdd, WM_VSCROLL, SB_PAGEDOWN},
    };
    for (const Case &c : cases) {
        OwnerJournal().Clear();
        HWND sb = Create(WC_SCROLLBAR, nullptr, c.style, 0, 0, 200, 200, 260);
        WinSendMsg(sb, SBM_SETSCROLLBAR, MPFROMSHORT(5), MPFROM2SHORT(0, 10));
        // The action runs as if the user had caused it. The position must still be 5 afterwards,
        // since moving the slider is up to the owner.
        Bar(sb)->triggerAction(c.action);
        EXPECT_EQ(Pos(sb), 5) << c.cmd;
        auto got = OwnerJournal().Of(c.msg);
        ASSERT_EQ(got.size(), 1u) << c.cmd;
        EXPECT_EQ(SHORT1FROMMP(got[0].mp1), 260);
        EXPECT_EQ(SHORT1FROMMP(got[0].mp2), 5);
        EXPECT_EQ(SHORT2FROMMP(got[0].mp2), c.cmd);
        // The next case creates its bar with the same id, 260, under the same owner, so this one
        // has to go first.
        WinDestroyWindow(sb);
    }
}

// The procedure that FollowingOwner replaces, as returned by WinSubclassWindow. It has to be set
// before the owner gets its next message, because FollowingOwner calls it for each one.
PFNWP ownerClassProc = nullptr;

// An owner that scrolls one step per line command, as the program's rows do.
MRESULT EXPENTRY FollowingOwner(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // The former procedure runs first, so the journal still records the command.
    MRESULT r = ownerClassProc(hwnd, msg, mp1, mp2);
    // The SB_ENDSCROLL that closes the same click is ignored here, so one click moves the slider
    // one step, from the reported 5 to 6.
    if (msg == WM_HSCROLL && SHORT2FROMMP(mp2) == SB_LINERIGHT) {
        HWND sb = WinWindowFromID(hwnd, SHORT1FROMMP(mp1));
        WinSendMsg(sb, SBM_SETPOS, MPFROMSHORT(SHORT(SHORT1FROMMP(mp2)) + 1), nullptr);
    }
    return r;
}

TEST_F(CtlScrollBarTest, ClickOnAnArrowEndsTheScrollAndTheOwnerMovesTheSlider)
{
    HWND sb = Create(WC_SCROLLBAR, nullptr, SBS_HORZ, 0, 0, 200, 16, 259);
    WinSendMsg(sb, SBM_SETSCROLLBAR, MPFROMSHORT(5), MPFROM2SHORT(0, 10));
    QPoint arrow = CentreOf(Bar(sb), QStyle::SC_ScrollBarAddLine);

    Mouse(Bar(sb), QEvent::MouseButtonPress, arrow, Qt::LeftButton);
    Mouse(Bar(sb), QEvent::MouseButtonRelease, arrow, Qt::NoButton);
    EXPECT_EQ(Commands(WM_HSCROLL), (std::vector<USHORT>{SB_LINERIGHT, SB_ENDSCROLL}));
    EXPECT_EQ(Pos(sb), 5);

    ownerClassProc = WinSubclassWindow(owner, FollowingOwner);
    Mouse(Bar(sb), QEvent::MouseButtonPress, arrow, Qt::LeftButton);
    Mouse(Bar(sb), QEvent::MouseButtonRelease, arrow, Qt::NoButton);
    EXPECT_EQ(Pos(sb), 6);
}

TEST_F(CtlScrollBarTest, DragTracksThenReportsWhereTheSliderWasLetGo)
{
    HWND sb = Create(WC_SCROLLBAR, nullptr, SBS_HORZ, 0, 0, 300, 16, 259);
    WinSendMsg(sb, SBM_SETSCROLLBAR, MPFROMSHORT(0), MPFROM2SHORT(0, 100));
    // By the same rule as above, 10 of 110 over a range of 100 gives a page step of 10 * 100 / 100
    // = 10. This changes the size of the slider, so it comes before its centre is looked up.
    WinSendMsg(sb, SBM_SETTHUMBSIZE, MPFROM2SHORT(10, 110), nullptr);
    QScrollBar *bar = Bar(sb);
    QPoint grip = CentreOf(bar, QStyle::SC_ScrollBarSlider);

    Mouse(bar, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    Mouse(bar, QEvent::MouseMove, grip + QPoint(60, 0), Qt::LeftButton);
    Mouse(bar, QEvent::MouseMove, grip + QPoint(120, 0), Qt::LeftButton);
    Mouse(bar, QEvent::MouseButtonRelease, grip + QPoint(120, 0), Qt::NoButton);

    std::vector<USHORT> cmds = Commands(WM_HSCROLL);
    // At least three commands are needed for the indexes below. The number of tracking commands is
    // left open.
    ASSERT_GE(cmds.size(), 3u);
    EXPECT_EQ(cmds[0], SB_SLIDERTRACK);
    EXPECT_EQ(cmds[cmds.size() - 2], SB_SLIDERPOSITION);
    EXPECT_EQ(cmds.back(), SB_ENDSCROLL);
    // The last but one message is the SB_SLIDERPOSITION, whose low half carries the final
    // position.
    SHORT dropped = SHORT(SHORT1FROMMP(OwnerJournal().Of(WM_HSCROLL)[cmds.size() - 2].mp2));
    EXPECT_GT(dropped, 0);
    EXPECT_EQ(Pos(sb), dropped); // the slider follows the user's drag
}

} // namespace
