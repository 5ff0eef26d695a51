// The main client has no layout manager of its own: LayoutClient computes
// every area from the client size, the program rows and the shown status
// panels, and moves the children there. From the top down: the utilities
// row and its scroll bar, the browsers row and its scroll bar, a 2-pixel
// gap, the file list, another 2-pixel gap, the status panels.
#include "layout.h"

#include "ids.h"
#include "launcher/progentry.h"
#include "shell/settings.h"
#include "app/globals.h"

#include <string.h>

LONG cxButton, cyButton;
LONG iFirstUtility, iFirstBrowser;
LONG cyStatusLine;
RECTL rclUtilities, rclBrowsers, rclList, rclStatusArea;
RECTL rclDateTime, rclMonitor, rclDiskGraph, rclDiskUsage, rclSummary;

#define CY_LISTGAP 2

// One program row: which entries it shows and the state it keeps.
typedef struct _PROGROW {
    ULONG flKind;     // PE_UTILITY or PE_BROWSER
    ULONG idScroll;
    LONG *pcEntries;
    LONG *piFirst;
    RECTL *prcl;
} PROGROW, *PPROGROW;

static PROGROW rowUtilities = {PE_UTILITY, ID_UTILSCROLL, &cUtilities, &iFirstUtility, &rclUtilities};
static PROGROW rowBrowsers = {PE_BROWSER, ID_BROWSESCROLL, &cBrowsers, &iFirstBrowser, &rclBrowsers};

// The status panels from the bottom up.
static const struct {
    ULONG flOption;
    RECTL *prcl;
} aPanels[] = {
    {WO_DATETIME, &rclDateTime},
    {WO_MONITOR, &rclMonitor},
    {WO_DISKGRAPH, &rclDiskGraph},
    {WO_DISKUSAGE, &rclDiskUsage},
    {WO_SUMMARY, &rclSummary},
};

// An icon with a dialog border on each side. Never 0, so that the
// divisions by it hold whatever the desktop reports.
static VOID SetBaseButtonSize(VOID)
{
    cxButton = 2 * WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME) + WinQuerySysValue(HWND_DESKTOP, SV_CXICON);
    cyButton = 2 * WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME) + WinQuerySysValue(HWND_DESKTOP, SV_CYICON);
    if (cxButton < 1)
        cxButton = 1;
    if (cyButton < 1)
        cyButton = 1;
}

static VOID SetRect(RECTL *prcl, LONG xLeft, LONG yBottom, LONG xRight, LONG yTop)
{
    prcl->xLeft = xLeft;
    prcl->yBottom = yBottom;
    prcl->xRight = xRight;
    prcl->yTop = yTop;
}

// The row scrolls: the slider stops with the last entry at the right edge,
// where it sits at the end of its range.
static VOID SetRowScrollBar(HWND hwndScroll, PPROGROW pRow, LONG cVisible)
{
    LONG cEntries = *pRow->pcEntries;
    LONG *piFirst = pRow->piFirst;
    if (*piFirst > cEntries)
        *piFirst = cEntries;
    if (*piFirst < 0)
        *piFirst = 0;
    SHORT sPos = SHORT(*piFirst);
    if (*piFirst + cVisible >= cEntries) {
        *piFirst = cEntries - cVisible;
        sPos = SHORT(cEntries);
    }
    WinSendMsg(hwndScroll, SBM_SETSCROLLBAR, MPFROMSHORT(sPos), MPFROM2SHORT(0, cEntries));
    WinSendMsg(hwndScroll, SBM_SETTHUMBSIZE, MPFROM2SHORT(cVisible, cEntries), 0);
}

// Sizes one row whose buttons hang from ySlot and sets its scroll bar;
// returns the height of the scroll bar under the row, 0 when it does not
// scroll. A row that shows no button (no entries, or a client narrower
// than one button) is an empty rectangle at ySlot. cxButton is the row's
// button width afterwards.
static LONG SizeRow(HWND hwndClient, PPROGROW pRow, LONG cx, LONG cy, LONG yTop, LONG ySlot, LONG *pcyTopUsed)
{
    HWND hwndScroll = WinWindowFromID(hwndClient, pRow->idScroll);
    LONG cEntries = *pRow->pcEntries;
    LONG cFit = cx / cxButton;
    SetRect(pRow->prcl, 0, ySlot - cyButton, cx, yTop);
    if (cEntries <= 0 || cFit == 0) {
        WinShowWindow(hwndScroll, FALSE);
        SetRect(pRow->prcl, 0, ySlot, cx, ySlot);
        return 0;
    }
    if (cFit >= cEntries) {
        WinShowWindow(hwndScroll, FALSE);
        *pcyTopUsed += cyButton;
        cxButton = cx / cEntries;
        *pRow->piFirst = 0;
        return 0;
    }
    *pcyTopUsed += cyHScroll + cyButton;
    cxButton = cx / cFit;
    SetRowScrollBar(hwndScroll, pRow, cFit);
    WinSetWindowPos(hwndScroll, HWND_TOP, 0, cy - *pcyTopUsed, cx, cyHScroll, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    return cyHScroll;
}

// Moves the row's buttons into place in list order. Entries scrolled off
// to the left get negative x; the last visible button reaches the right
// edge, and the entries after it lie beyond that edge.
static VOID PlaceRowButtons(PPROGROW pRow, LONG cx, BOOL fShown)
{
    LONG iFirst = *pRow->piFirst;
    LONG cLast = cx / cxButton;
    if (cLast > *pRow->pcEntries - iFirst)
        cLast = *pRow->pcEntries - iFirst;
    LONG k = 0, m = 0;
    LONG cxWidth = cxButton;
    for (PPROGENTRY pEntry = NextProgramEntry(NULL); pEntry; pEntry = NextProgramEntry(pEntry)) {
        if (!(pEntry->flEntry & pRow->flKind))
            continue;
        if (!fShown) {
            WinShowWindow(pEntry->hwndButton, FALSE);
            continue;
        }
        LONG x = (k++ - iFirst) * cxButton;
        if (m >= cLast && x < pRow->prcl->xRight)
            x = pRow->prcl->xRight;
        if (x >= 0 && ++m == cLast)
            cxWidth = pRow->prcl->xRight - x;
        WinSetWindowPos(pEntry->hwndButton, HWND_TOP, x, pRow->prcl->yBottom, cxWidth, cyButton,
                        SWP_SIZE | SWP_MOVE | SWP_SHOW);
    }
}

// Stacks the shown status panels from the bottom; returns their height.
static LONG StackStatusPanels(LONG cx)
{
    LONG cyTotal = 0;
    for (const auto &panel : aPanels) {
        if (!(winfo.flOptions & panel.flOption))
            continue;
        SetRect(panel.prcl, 0, cyTotal, cx, cyTotal + cyStatusLine);
        cyTotal += cyStatusLine;
    }
    return cyTotal;
}

// Panels that moved show another panel's old face, or none, until they are
// painted again: the refresh that follows a toggle invalidates only values
// that changed. So the area the panels cover, before and after, is painted
// anew with the gap above it, where the list's etched lines run.
static VOID InvalidateMovedPanels(HWND hwndClient, const RECTL arclBefore[], LONG cyBefore)
{
    BOOL fMoved = rclStatusArea.yTop != cyBefore;
    for (size_t i = 0; i < sizeof aPanels / sizeof aPanels[0]; i++)
        fMoved |= memcmp(&arclBefore[i], aPanels[i].prcl, sizeof(RECTL)) != 0;
    if (!fMoved)
        return;
    LONG yTop = rclStatusArea.yTop > cyBefore ? rclStatusArea.yTop : cyBefore;
    RECTL rcl = {0, 0, rclStatusArea.xRight, yTop + CY_LISTGAP};
    WinInvalidateRect(hwndClient, &rcl, FALSE);
}

// The list fills what the rows and panels leave, less a gap on each side;
// a client too low for it hides the list rather than give it a negative
// height.
static VOID PlaceList(LONG cx, LONG yBottom, LONG yTop)
{
    SetRect(&rclList, 0, yBottom, cx, yTop);
    if (rclList.yTop <= rclList.yBottom) {
        rclList.yTop = rclList.yBottom;
        WinShowWindow(hwndList, FALSE);
        return;
    }
    WinSetWindowPos(hwndList, HWND_TOP, rclList.xLeft, rclList.yBottom, rclList.xRight - rclList.xLeft,
                    rclList.yTop - rclList.yBottom, SWP_SIZE | SWP_MOVE | SWP_SHOW);
}

BOOL LayoutClient(HWND hwndClient)
{
    RECTL rcl;
    if (!WinQueryWindowRect(hwndClient, &rcl))
        return FALSE;
    LONG cx = USHORT(rcl.xRight - rcl.xLeft);
    LONG cy = USHORT(rcl.yTop - rcl.yBottom);
    if (cx == 0 || cy == 0)
        return FALSE;
    LONG cyTopUsed = 0;

    SetBaseButtonSize();
    BOOL fUtilitiesShown = cx / cxButton > 0;
    LONG cyScroll1 = SizeRow(hwndClient, &rowUtilities, cx, cy, cy, cy, &cyTopUsed);
    PlaceRowButtons(&rowUtilities, cx, fUtilitiesShown);

    SetBaseButtonSize();
    BOOL fBrowsersShown = cx / cxButton > 0;
    LONG ySlot = rclUtilities.yBottom - cyScroll1;
    LONG cyScroll2 = SizeRow(hwndClient, &rowBrowsers, cx, cy, rclUtilities.yBottom, ySlot, &cyTopUsed);
    PlaceRowButtons(&rowBrowsers, cx, fBrowsersShown);

    RECTL arclBefore[sizeof aPanels / sizeof aPanels[0]];
    for (size_t i = 0; i < sizeof aPanels / sizeof aPanels[0]; i++)
        arclBefore[i] = *aPanels[i].prcl;
    LONG cyBefore = rclStatusArea.yTop;
    LONG cyStatus = StackStatusPanels(cx);
    SetRect(&rclStatusArea, 0, 0, cx, cyStatus);
    InvalidateMovedPanels(hwndClient, arclBefore, cyBefore);
    PlaceList(cx, cyStatus + CY_LISTGAP, rclBrowsers.yBottom - cyScroll2 - CY_LISTGAP);

    SetBaseButtonSize();
    return TRUE;
}

VOID ScrollProgramRow(HWND hwndClient, USHORT idScroll, USHORT usCmd, SHORT sSliderPos)
{
    LONG *piFirst = idScroll == ID_UTILSCROLL ? &iFirstUtility : &iFirstBrowser;
    switch (usCmd) {
    case SB_LINELEFT: *piFirst -= 1; break;
    case SB_LINERIGHT: *piFirst += 1; break;
    case SB_PAGELEFT: *piFirst -= 2; break;
    case SB_PAGERIGHT: *piFirst += 2; break;
    case SB_SLIDERTRACK: *piFirst = sSliderPos; break;
    default: return; // nothing moved, so the layout stands
    }
    if (iFirstUtility < 0)
        iFirstUtility = 0;
    if (iFirstUtility > cUtilities)
        iFirstUtility = cUtilities;
    if (iFirstBrowser < 0)
        iFirstBrowser = 0;
    if (iFirstBrowser > cBrowsers)
        iFirstBrowser = cBrowsers;
    LayoutClient(hwndClient);
}

// A stored position is kept on the screen. The height may equal the full
// height (which counts the title bar); the width must be below the full
// width.
static VOID KeepFrameOnScreen(PSWP pswp)
{
    LONG cxFull = WinQuerySysValue(HWND_DESKTOP, SV_CXFULLSCREEN);
    LONG cyFull = WinQuerySysValue(HWND_DESKTOP, SV_CYFULLSCREEN) + WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    LONG cxBorder = WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER);
    LONG cyBorder = WinQuerySysValue(HWND_DESKTOP, SV_CYSIZEBORDER);
    if (pswp->x < -cxBorder)
        pswp->x = 0;
    if (pswp->cx >= cxFull || pswp->cx <= 0) {
        pswp->cx = cxFull;
        pswp->x = 0;
    }
    if (pswp->x + pswp->cx > cxFull + cxBorder)
        pswp->x = cxFull + cxBorder - pswp->cx;
    if (pswp->y < -cyBorder)
        pswp->y = 0;
    if (pswp->cy > cyFull || pswp->cy <= 0) {
        pswp->cy = cyFull;
        pswp->y = 0;
    }
    if (pswp->y + pswp->cy > cyFull + cyBorder)
        pswp->y = cyFull + cyBorder - pswp->cy;
}

VOID PlaceFrame(HWND hwndFrame, PSWP pswp, BOOL fShow)
{
    SWP swp = {};
    if (pswp)
        swp = *pswp;
    ULONG fl = SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_ACTIVATE;
    ULONG flStored = swp.fl;
    if (flStored & (SWP_MAXIMIZE | SWP_MINIMIZE)) {
        WinQueryTaskSizePos(WinQueryAnchorBlock(hwndFrame), 0, &swp);
        fl |= (flStored & SWP_MAXIMIZE) ? SWP_MAXIMIZE : SWP_MINIMIZE;
    } else if (swp.cy == 0 && swp.cx == 0 && swp.y == 0 && swp.x == 0) {
        WinQueryTaskSizePos(WinQueryAnchorBlock(hwndFrame), 0, &swp);
    } else {
        KeepFrameOnScreen(&swp);
    }
    if (fShow)
        fl |= SWP_SHOW;
    WinSetWindowPos(hwndFrame, HWND_TOP, swp.x, swp.y, swp.cx, swp.cy, fl);
}
