// The main client's layout: the program rows and their scroll bars, the
// status stack and the list between them, the row scrolling, and the
// frame placed from a stored position.
#include "app/layout/mainwin.h"

#include <algorithm>

namespace {

using apptest::MainWindowTest;

// What a row's scroll bar was last told.
struct ScrollLog {
    // The window procedure that was in place before the spy, to which every message is passed on.
    // The counters start at -1, which no layout sends, so a bar that was never told anything can
    // be recognized.
    PFNWP pfnOld = nullptr;
    SHORT sPos = -1, sFirst = -1, sLast = -1;
    SHORT cVisible = -1, cTotal = -1;
};
// These are globals because a window procedure gets no pointer to the test object; the window id
// is what leads a message back to its log.
ScrollLog logUtil, logBrowse;

ScrollLog &LogOf(HWND hwnd)
{
    return WinQueryWindowUShort(hwnd, QWS_ID) == ID_UTILSCROLL ? logUtil : logBrowse;
}

// Notes the two messages by which the layout sets a scroll bar, then lets the bar handle them as
// usual. Passing them on matters: the tests also ask the real bar for its position.
MRESULT EXPENTRY ScrollSpy(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    ScrollLog &log = LogOf(hwnd);
    if (msg == SBM_SETSCROLLBAR) {
        log.sPos = SHORT(SHORT1FROMMP(mp1));
        log.sFirst = SHORT(SHORT1FROMMP(mp2));
        log.sLast = SHORT(SHORT2FROMMP(mp2));
    } else if (msg == SBM_SETTHUMBSIZE) {
        log.cVisible = SHORT(SHORT1FROMMP(mp1));
        log.cTotal = SHORT(SHORT2FROMMP(mp1));
    }
    return log.pfnOld(hwnd, msg, mp1, mp2);
}

class LayoutTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The logs are reset before subclassing, because a later reset would wipe pfnOld.
        // Subclassing comes before ShowFrame so that whatever the first sizing sends is already
        // noted.
        logUtil = ScrollLog{};
        logBrowse = ScrollLog{};
        logUtil.pfnOld = WinSubclassWindow(Scroll(ID_UTILSCROLL), ScrollSpy);
        logBrowse.pfnOld = WinSubclassWindow(Scroll(ID_BROWSESCROLL), ScrollSpy);
        ShowFrame(640, 480);
        W = Client().xRight;
        H = Client().yTop;
        // The number of base-width buttons that fit side by side, rounded down. The tests put
        // three browsers in a row that must not scroll, so fewer than three would break their
        // premise.
        fit = W / BaseCx();
        ASSERT_GT(fit, 2);
    }

    HWND Scroll(ULONG id) { return WinWindowFromID(hwndClient, id); }

    void Layout() { ASSERT_TRUE(LayoutClient(hwndClient)); }

    void HScroll(ULONG id, USHORT cmd, SHORT pos = 0)
    {
        // Goes straight to the client, as a scroll bar's notice to its owner would: the bar's id
        // in the first parameter, position and command in the second. The bar itself does not take
        // part.
        WinSendMsg(hwndClient, WM_HSCROLL, MPFROMSHORT(id), MPFROM2SHORT(pos, cmd));
    }

    // The list window stands where rclList says, and the status stack is
    // below it with the 2-pixel gap.
    void ExpectListAt(LONG yTop)
    {
        EXPECT_EQ(rclList.yTop, yTop);
        // The y axis points up from the lower edge, so the list's bottom is the status area's top
        // plus the gap, and yTop is the higher value.
        EXPECT_EQ(rclList.yBottom, rclStatusArea.yTop + 2);
        SWP swp = Pos(hwndList);
        EXPECT_TRUE(WinIsWindowVisible(hwndList));
        EXPECT_EQ(swp.x, 0);
        EXPECT_EQ(swp.y, rclList.yBottom);
        EXPECT_EQ(swp.cx, W);
        EXPECT_EQ(swp.cy, rclList.yTop - rclList.yBottom);
    }

    // The visible buttons of a row from the left: each cx wide, the last
    // one reaching the right edge; the others beyond the edges.
    void ExpectRowButtons(ULONG flKind, LONG iFirst, LONG cx, LONG y)
    {
        std::vector<PPROGENTRY> row = Row(flKind);
        LONG cVisible = std::min(W / cx, LONG(row.size()) - iFirst);
        for (LONG k = 0; k < LONG(row.size()); ++k) {
            SWP swp = Pos(row[size_t(k)]->hwndButton);
            SCOPED_TRACE("entry " + std::to_string(k));
            EXPECT_EQ(swp.y, y);
            EXPECT_EQ(swp.cy, BaseCy());
            LONG m = k - iFirst;
            if (m < 0) {
                // Entries scrolled out to the left must end at or before x 0, so that no pixel
                // column of them stays in view.
                EXPECT_LT(swp.x + swp.cx, 1);
            } else if (m < cVisible) {
                EXPECT_EQ(swp.x, m * cx);
                EXPECT_EQ(swp.cx, m == cVisible - 1 ? W - m * cx : cx);
            } else {
                EXPECT_GE(swp.x, W);
            }
        }
    }

    // Taken from the client once in SetUp. A test that resizes the frame has to read W and H again
    // before using the Expect helpers, which compare against them.
    LONG W = 0, H = 0, fit = 0;
};

// Empty rows take no height: both rectangles collapse onto the upper edge, and only the 2-pixel
// gap separates the list from it.
TEST_F(LayoutTest, NoEntriesLeaveTheListReachingTwoPixelsBelowTheTop)
{
    Layout();
    EXPECT_FALSE(WinIsWindowVisible(Scroll(ID_UTILSCROLL)));
    EXPECT_FALSE(WinIsWindowVisible(Scroll(ID_BROWSESCROLL)));
    EXPECT_EQ(rclUtilities.yBottom, H);
    EXPECT_EQ(rclUtilities.yTop, H);
    EXPECT_EQ(rclBrowsers.yBottom, H);
    EXPECT_EQ(rclBrowsers.yTop, H);
    ExpectListAt(H - 2);
    EXPECT_EQ(cxButton, BaseCx());
    EXPECT_EQ(cyButton, BaseCy());
}

// Exactly fit entries is the largest row without a scroll bar. Each row divides the width by its
// own count, so the three browsers are wider than the utilities above them.
TEST_F(LayoutTest, ARowThatFitsSharesTheWidthWithoutAScrollBar)
{
    AddEntries(PE_UTILITY, fit);
    AddEntries(PE_BROWSER, 3);
    Layout();
    EXPECT_FALSE(WinIsWindowVisible(Scroll(ID_UTILSCROLL)));
    EXPECT_FALSE(WinIsWindowVisible(Scroll(ID_BROWSESCROLL)));
    ExpectRowButtons(PE_UTILITY, 0, W / fit, H - BaseCy());
    ExpectRowButtons(PE_BROWSER, 0, W / 3, H - 2 * BaseCy());
    EXPECT_EQ(rclUtilities.yBottom, H - BaseCy());
    EXPECT_EQ(rclBrowsers.yBottom, H - 2 * BaseCy());
    ExpectListAt(H - 2 * BaseCy() - 2);
    // Between layouts the button size is the base size again.
    EXPECT_EQ(cxButton, BaseCx());
}

TEST_F(LayoutTest, OneMoreThanFitsScrollsAndStopsWithTheLastEntryAtTheRightEdge)
{
    AddEntries(PE_UTILITY, fit + 1);
    Layout();
    HWND sb = Scroll(ID_UTILSCROLL);
    ASSERT_TRUE(WinIsWindowVisible(sb));
    SWP swp = Pos(sb);
    EXPECT_EQ(swp.x, 0);
    EXPECT_EQ(swp.y, H - BaseCy() - cyHScroll);
    EXPECT_EQ(swp.cx, W);
    EXPECT_EQ(swp.cy, cyHScroll);
    EXPECT_EQ(logUtil.cVisible, fit);
    EXPECT_EQ(logUtil.cTotal, fit + 1);
    EXPECT_EQ(logUtil.sPos, 0);
    EXPECT_EQ(logUtil.sFirst, 0);
    // The range runs to the number of entries, not to the highest first index. With fit 6 there
    // are 7 entries: the range is 0 to 7, while the first visible index can only be 0 or 1.
    EXPECT_EQ(logUtil.sLast, fit + 1);
    ExpectRowButtons(PE_UTILITY, 0, W / fit, H - BaseCy());
    ExpectListAt(H - BaseCy() - cyHScroll - 2);

    // Three steps are sent although only one is possible; the other two must leave the row where
    // it is.
    for (int i = 0; i < 3; ++i)
        HScroll(ID_UTILSCROLL, SB_LINERIGHT);
    EXPECT_EQ(iFirstUtility, 1);
    // At the end of the row the bar is told the end of its range instead of the first index, so
    // with fit 6 it gets 7 and not 1 and the thumb reaches the right end.
    EXPECT_EQ(logUtil.sPos, fit + 1);
    EXPECT_EQ(SHORT(SHORT1FROMMR(WinSendMsg(sb, SBM_QUERYPOS, 0, 0))), fit + 1);
    ExpectRowButtons(PE_UTILITY, 1, W / fit, H - BaseCy());
    SWP last = Pos(Row(PE_UTILITY).back()->hwndButton);
    EXPECT_EQ(last.x + last.cx, W);
}

TEST_F(LayoutTest, WideningWhileScrolledToTheEndBringsEarlierEntriesBack)
{
    AddEntries(PE_BROWSER, fit + 2);
    Layout();
    // The position lies past the last useful one. It is cut to the entries minus the visible ones,
    // fit + 2 - fit = 2.
    HScroll(ID_BROWSESCROLL, SB_SLIDERTRACK, SHORT(fit + 2));
    EXPECT_EQ(iFirstBrowser, 2);

    // One base button wider: one more entry fits and the first visible
    // moves left.
    ShowFrame(Pos(frame).cx + BaseCx(), Pos(frame).cy);
    W = Client().xRight;
    ASSERT_EQ(W / BaseCx(), fit + 1);
    // Now fit + 1 of the fit + 2 entries are visible, so the highest first index is 1. Keeping 2
    // would leave an empty place at the right edge.
    EXPECT_EQ(iFirstBrowser, 1);
    ExpectRowButtons(PE_BROWSER, 1, W / (fit + 1), H - BaseCy());

    // Wide enough for all: no scroll bar and every entry in view.
    ShowFrame(Pos(frame).cx + 2 * BaseCx(), Pos(frame).cy);
    W = Client().xRight;
    EXPECT_EQ(iFirstBrowser, 0);
    EXPECT_FALSE(WinIsWindowVisible(Scroll(ID_BROWSESCROLL)));
    ExpectRowButtons(PE_BROWSER, 0, W / (fit + 2), H - BaseCy());
}

TEST_F(LayoutTest, EmptyBrowsersRowUnderAnOverflowingUtilitiesRow)
{
    AddEntries(PE_UTILITY, fit + 1);
    Layout();
    // An empty browsers row still has a place: a rectangle without height directly under the
    // utilities' scroll bar, from which the list's upper edge is then measured.
    LONG yBelowScroll = H - BaseCy() - cyHScroll;
    EXPECT_EQ(rclBrowsers.yBottom, yBelowScroll);
    EXPECT_EQ(rclBrowsers.yTop, yBelowScroll);
    EXPECT_FALSE(WinIsWindowVisible(Scroll(ID_BROWSESCROLL)));
    ExpectListAt(yBelowScroll - 2);
}

TEST_F(LayoutTest, BothRowsOverflowingStackTheirScrollBars)
{
    // The browsers are added first to show that the kind, not the order of adding, decides which
    // row is on top.
    AddEntries(PE_BROWSER, fit + 3);
    AddEntries(PE_UTILITY, fit + 1);
    Layout();
    LONG yUtilScroll = H - BaseCy() - cyHScroll;
    EXPECT_EQ(Pos(Scroll(ID_UTILSCROLL)).y, yUtilScroll);
    // Each row takes its buttons and then its bar, going down. With H 400, buttons 30 high and
    // bars 20 high, the utilities' bar is at 350, the browsers' buttons at 320, their bar at 300,
    // and the list ends at 298.
    EXPECT_EQ(Pos(Scroll(ID_BROWSESCROLL)).y, yUtilScroll - BaseCy() - cyHScroll);
    EXPECT_EQ(logBrowse.cVisible, fit);
    EXPECT_EQ(logBrowse.cTotal, fit + 3);
    ExpectRowButtons(PE_BROWSER, 0, W / fit, yUtilScroll - BaseCy());
    ExpectListAt(yUtilScroll - BaseCy() - cyHScroll - 2);
}

TEST_F(LayoutTest, StatusPanelsStackInTheirFixedOrder)
{
    struct Panel {
        ULONG fl;
        const RECTL *prcl;
    };
    const Panel order[] = {{WO_DATETIME, &rclDateTime}, {WO_MONITOR, &rclMonitor}, {WO_DISKGRAPH, &rclDiskGraph},
                           {WO_DISKUSAGE, &rclDiskUsage}, {WO_SUMMARY, &rclSummary}};
    winfo.flOptions |= WO_DATETIME | WO_MONITOR | WO_DISKGRAPH | WO_DISKUSAGE | WO_SUMMARY;
    Layout();
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(order[i].prcl->yBottom, LONG(i) * cyStatusLine);
        EXPECT_EQ(order[i].prcl->yTop, LONG(i + 1) * cyStatusLine);
        EXPECT_EQ(order[i].prcl->xRight, W);
    }
    EXPECT_EQ(rclStatusArea.yTop, 5 * cyStatusLine);
    // The panels push up only the list's lower edge; its upper edge depends on the program rows
    // alone.
    ExpectListAt(H - 2);

    // Without date/time and disk graph the others close up from the bottom.
    winfo.flOptions &= ~(WO_DATETIME | WO_DISKGRAPH);
    Layout();
    EXPECT_EQ(rclMonitor.yBottom, 0);
    EXPECT_EQ(rclDiskUsage.yBottom, cyStatusLine);
    EXPECT_EQ(rclSummary.yBottom, 2 * cyStatusLine);
    EXPECT_EQ(rclStatusArea.yTop, 3 * cyStatusLine);
}

TEST_F(LayoutTest, ScrollCommandsMoveTheRowWithinItsEntries)
{
    AddEntries(PE_UTILITY, fit + 6);
    Layout();
    struct Step {
        USHORT cmd;
        SHORT pos;
        LONG iFirst;
    };
    // Each step starts where the one before it ended, so the order matters. With fit + 6 entries
    // the first index stays within 0 and 6. A page moves by 2 entries, tracking follows the slider
    // at once, and SB_SLIDERPOSITION and SB_ENDSCROLL change nothing, as the row is already there.
    const Step steps[] = {
        {SB_LINELEFT, 0, 0},     {SB_LINERIGHT, 0, 1},    {SB_PAGERIGHT, 0, 3},    {SB_PAGELEFT, 0, 1},
        {SB_SLIDERTRACK, 4, 4},  {SB_ENDSCROLL, 0, 4},    {SB_SLIDERPOSITION, 1, 4}, {SB_PAGERIGHT, 0, 6},
        {SB_PAGERIGHT, 0, 6},    {SB_SLIDERTRACK, 500, 6}, {SB_SLIDERTRACK, -3, 0},
    };
    for (const Step &s : steps) {
        HScroll(ID_UTILSCROLL, s.cmd, s.pos);
        EXPECT_EQ(iFirstUtility, s.iFirst) << "command " << s.cmd << " at " << s.pos;
    }
}

// Here the number of fitting buttons is 0. The rows must then count as absent, buttons and scroll
// bars hidden and the list at full height, and they must come back once the client is wide enough.
TEST_F(LayoutTest, AClientNarrowerThanOneButtonShowsNoButton)
{
    AddEntries(PE_UTILITY, 3);
    AddEntries(PE_BROWSER, 2);
    ShowFrame(BaseCx() - 1, 300);
    ASSERT_LT(Client().xRight, BaseCx());
    // The client still needs some width, so that the case tested is a narrow client and not an
    // empty one.
    ASSERT_GT(Client().xRight, 0);
    W = Client().xRight;
    H = Client().yTop;
    Layout();
    for (PPROGENTRY p = NextProgramEntry(nullptr); p; p = NextProgramEntry(p))
        EXPECT_FALSE(WinIsWindowVisible(p->hwndButton));
    EXPECT_FALSE(WinIsWindowVisible(Scroll(ID_UTILSCROLL)));
    EXPECT_FALSE(WinIsWindowVisible(Scroll(ID_BROWSESCROLL)));
    ExpectListAt(H - 2);

    ShowFrame(640, 480);
    for (PPROGENTRY p = NextProgramEntry(nullptr); p; p = NextProgramEntry(p))
        EXPECT_TRUE(WinIsWindowVisible(p->hwndButton));
}

TEST_F(LayoutTest, AClientTooLowForTheListHidesIt)
{
    AddEntries(PE_UTILITY, 2);
    winfo.flOptions |= WO_MONITOR | WO_DISKGRAPH;
    ShowFrame(640, 480);
    cyStatusLine = H; // five panels far higher than the client
    Layout();
    EXPECT_FALSE(WinIsWindowVisible(hwndList));
    // With no room left the rectangle gets zero height instead of a top below its bottom, which a
    // height taken from it would turn negative.
    EXPECT_EQ(rclList.yTop, rclList.yBottom);

    // A normal line height leaves room again, and the same layout call has to show the hidden list
    // as well as place it.
    cyStatusLine = 20;
    Layout();
    ExpectListAt(H - BaseCy() - 2);
}

// The stored frame position at start-up.
class PlaceFrameTest : public MainWindowTest {
protected:
    // Starts from a zeroed structure, so the fields that a case does not name hold no leftover
    // values.
    static SWP Stored(ULONG fl, LONG x, LONG y, LONG cx, LONG cy)
    {
        SWP swp{};
        swp.fl = fl;
        swp.x = x;
        swp.y = y;
        swp.cx = cx;
        swp.cy = cy;
        return swp;
    }
};

TEST_F(PlaceFrameTest, SavedMaximizedOpensMaximized)
{
    SWP swp = Stored(SWP_SIZE | SWP_MOVE | SWP_MAXIMIZE, 40, 40, 300, 200);
    PlaceFrame(frame, &swp, TRUE);
    // Lets the queued messages run before the frame's state is read.
    Pump(50);
    EXPECT_TRUE(Pos(frame).fl & SWP_MAXIMIZE);
}

TEST_F(PlaceFrameTest, KeepsTheStoredPositionOnTheScreen)
{
    const LONG cxFull = WinQuerySysValue(HWND_DESKTOP, SV_CXFULLSCREEN);
    // The full-screen height does not include the title bar, so it is added to get the height of
    // the whole frame.
    const LONG cyFull = WinQuerySysValue(HWND_DESKTOP, SV_CYFULLSCREEN) + WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    const LONG bx = WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER);
    const LONG by = WinQuerySysValue(HWND_DESKTOP, SV_CYSIZEBORDER);
    struct Case {
        const char *what;
        SWP stored;
        LONG x, y, cx, cy;
    };
    // A frame may overhang the screen by one sizing border and no more. On a screen 1024 wide with
    // borders of 4, a 400-wide frame stored at 1024 moves to 628, its right edge at 1028. On the
    // left, -4 stays but -5 goes to 0. A width that reaches the full width is set to it and starts
    // at 0.
    const Case cases[] = {
        {"fits as stored", Stored(0, 30, 40, 400, 300), 30, 40, 400, 300},
        {"5000 by 5000 opens full-screen", Stored(0, 100, 100, 5000, 5000), 0, 0, cxFull, cyFull},
        {"full width is too wide", Stored(0, 30, 40, cxFull, 300), 0, 40, cxFull, 300},
        {"full height is not too high", Stored(0, 30, 0, 400, cyFull), 30, 0, 400, cyFull},
        {"far left comes back to 0", Stored(0, -bx - 1, 40, 400, 300), 0, 40, 400, 300},
        {"just over the left edge stays", Stored(0, -bx, 40, 400, 300), -bx, 40, 400, 300},
        {"off the right edge moves left", Stored(0, cxFull, 40, 400, 300), cxFull + bx - 400, 40, 400, 300},
        {"far below comes back to 0", Stored(0, 30, -by - 1, 400, 300), 30, 0, 400, 300},
        {"off the top moves down", Stored(0, 30, cyFull, 400, 300), 30, cyFull + by - 300, 400, 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // PlaceFrame takes a pointer it may write through, so it gets a copy and the table stays
        // constant.
        SWP swp = c.stored;
        PlaceFrame(frame, &swp, FALSE);
        SWP now = Pos(frame);
        EXPECT_EQ(now.x, c.x);
        EXPECT_EQ(now.y, c.y);
        EXPECT_EQ(now.cx, c.cx);
        EXPECT_EQ(now.cy, c.cy);
    }
}

TEST_F(PlaceFrameTest, NoStoredPositionTakesTheDesktopDefault)
{
    SWP task;
    WinQueryTaskSizePos(hab, 0, &task);
    // A size of zero is how a missing position shows itself. The system's suggested place, asked
    // for above, is then used in its stead.
    SWP swp = Stored(0, 0, 0, 0, 0);
    PlaceFrame(frame, &swp, FALSE);
    SWP now = Pos(frame);
    EXPECT_EQ(now.x, task.x);
    EXPECT_EQ(now.y, task.y);
    EXPECT_EQ(now.cx, task.cx);
    EXPECT_EQ(now.cy, task.cy);
    // PlaceFrame sets position and size here but leaves the frame hidden; showing it is a separate
    // step.
    EXPECT_FALSE(WinIsWindowVisible(frame));
}

} // namespace
