// Painting the status area: the main client's WM_PAINT. Panels are drawn
// in the client presentation space, where the status font is logical font
// LCID_STATUSFONT.
#include "status.h"

#include "testhooks.h"
#include "shell/layout.h"
#include "shell/settings.h"
#include "app/globals.h"

#include <stdio.h>
#include <string.h>

// The status area draws in fixed colours, whatever the desktop's palette:
// the stored text and background indexes mean the colours they name, so
// the faces and edges around them are fixed too, as on a light desktop.
// A face taken from the palette would put the stored text colour on
// whatever the palette's buttons are (black on dark grey).
#define CLR_PANELLIGHT CLR_WHITE
#define CLR_PANELDARK CLR_DARKGRAY
// The graph's used and free parts, told apart by colour as well as by
// where they meet.
#define CLR_DISKUSED CLR_DARKCYAN
#define CLR_DISKFREE CLR_WHITE

static LONG DrawFacedFrame(HPS hps, const RECTL *prcl, BOOL fRaised, LONG lFace);

static VOID DrawPanelText(HPS hps, const RECTL *prcl, PCSZ pszText)
{
    DrawPanelFrame(hps, prcl, FALSE);
    RECTL rcl = *prcl;
    WinDrawText(hps, -1, pszText, &rcl, winfo.clrStatusText, winfo.clrStatusBackground, DT_CENTER | DT_VCENTER);
}

// The text each panel shows, or for the graph what it shows in words.
static VOID QueryDateTimeText(PSZ psz, ULONG cb)
{
    snprintf(psz, cb, "%s", szDateTimeText);
}

static VOID QueryDiskUsageText(PSZ psz, ULONG cb)
{
    snprintf(psz, cb, "%s", szDiskUsageText);
}

static VOID QueryMonitorText(PSZ psz, ULONG cb)
{
    snprintf(psz, cb, "%s", szMonitorText);
}

static VOID QueryDiskGraphText(PSZ psz, ULONG cb)
{
    if (ulDiskTotalK == 0)
        snprintf(psz, cb, "-");
    else
        snprintf(psz, cb, "%u%% used",
                 (unsigned)((unsigned long long)(ulDiskTotalK - ulDiskFreeK) * 100 / ulDiskTotalK));
}

static VOID PaintText(HPS hps, const RECTL *prcl, VOID (*pfnText)(PSZ, ULONG))
{
    CHAR szText[CCHSTATUSTEXT];
    pfnText(szText, sizeof szText);
    DrawPanelText(hps, prcl, szText);
}

// Two raised boxes, used and free, side by side in the sunken panel; their
// boundary moves with the used fraction. A disk without space shows the
// panel alone.
static VOID PaintDiskGraph(HPS hps, const RECTL *prcl, VOID (*)(PSZ, ULONG))
{
    DrawPanelFrame(hps, prcl, FALSE);
    if (ulDiskTotalK == 0)
        return;
    LONG h = winfo.fattrsList.lMaxBaselineExt / 2;
    RECTL rclClient;
    WinQueryWindowRect(hwndClient, &rclClient);
    float f = (float)(ulDiskTotalK - ulDiskFreeK) / (float)ulDiskTotalK;
    RECTL rclUsed = {h, prcl->yBottom + h, (LONG)((float)(rclClient.xRight - h) * f), prcl->yTop - h};
    // An almost empty disk would put the boundary left of the used box's
    // own left edge: the used box is then empty and the free box fills all.
    if (rclUsed.xRight < rclUsed.xLeft)
        rclUsed.xRight = rclUsed.xLeft;
    RECTL rclFree = {rclUsed.xRight, rclUsed.yBottom, prcl->xRight - h, rclUsed.yTop};
    if (rclUsed.xRight > rclUsed.xLeft)
        DrawFacedFrame(hps, &rclUsed, TRUE, CLR_DISKUSED);
    if (rclFree.xRight > rclFree.xLeft)
        DrawFacedFrame(hps, &rclFree, TRUE, CLR_DISKFREE);
}

// The panels in the order they are painted, with what screen readers
// call them.
static const struct {
    ULONG flOption;
    const RECTL *prcl;
    VOID (*pfnPaint)(HPS hps, const RECTL *prcl, VOID (*pfnText)(PSZ, ULONG));
    VOID (*pfnText)(PSZ psz, ULONG cb);
    PCSZ pszWhat;
} aPanels[] = {
    {WO_DATETIME, &rclDateTime, PaintText, QueryDateTimeText, "Date and time"},
    {WO_SUMMARY, &rclSummary, PaintText, FormatSummary, "File list summary"},
    {WO_DISKUSAGE, &rclDiskUsage, PaintText, QueryDiskUsageText, "Disk usage"},
    {WO_DISKGRAPH, &rclDiskGraph, PaintDiskGraph, QueryDiskGraphText, "Disk usage graph"},
    {WO_MONITOR, &rclMonitor, PaintText, QueryMonitorText, "Monitored file"},
};

// Screen readers read each shown panel as a text of its own with what it
// shows now; a hidden panel is not there for them.
static VOID DescribePanels(HWND hwnd)
{
    for (const auto &panel : aPanels) {
        if (!(winfo.flOptions & panel.flOption)) {
            WinSetAccessiblePart(hwnd, panel.flOption, NULL, NULL, NULL);
            continue;
        }
        CHAR szText[CCHSTATUSTEXT];
        panel.pfnText(szText, sizeof szText);
        WinSetAccessiblePart(hwnd, panel.flOption, panel.prcl, panel.pszWhat, szText);
    }
}

static VOID DrawLine(HPS hps, LONG lColor, LONG y, LONG xRight)
{
    POINTL ptl = {0, y};
    GpiSetColor(hps, lColor);
    GpiMove(hps, &ptl);
    ptl.x = xRight;
    GpiLine(hps, &ptl);
}

// An etched line pair in each of the two pels the layout leaves above and
// below the list.
static VOID DrawListSeparators(HPS hps)
{
    DrawLine(hps, CLR_PANELDARK, rclList.yTop, rclList.xRight);
    DrawLine(hps, CLR_PANELLIGHT, rclList.yTop + 1, rclList.xRight);
    DrawLine(hps, CLR_PANELLIGHT, rclList.yBottom, rclList.xRight);
    DrawLine(hps, CLR_PANELDARK, rclList.yBottom - 1, rclList.xRight);
}

LONG DrawPanelFrame(HPS hps, const RECTL *prcl, BOOL fRaised)
{
    return DrawFacedFrame(hps, prcl, fRaised, winfo.clrStatusBackground);
}

static LONG DrawFacedFrame(HPS hps, const RECTL *prcl, BOOL fRaised, LONG lFace)
{
    FONTMETRICS fm;
    memset(&fm, 0, sizeof fm);
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    LONG dy = fm.lMaxBaselineExt / 4;
    LONG dx = fm.lAveCharWidth;
    WinFillRect(hps, prcl, lFace);
    POINTL aptl[4] = {
        {prcl->xLeft + dx, prcl->yBottom + dy},
        {prcl->xLeft + dx, prcl->yTop - dy - 1},
        {prcl->xRight - dx - 1, prcl->yTop - dy - 1},
        {prcl->xRight - dx - 1, prcl->yBottom + dy},
    };
    // Left and top edges in one colour, right and bottom in the other.
    GpiSetColor(hps, fRaised ? CLR_PANELLIGHT : CLR_PANELDARK);
    GpiMove(hps, &aptl[0]);
    GpiPolyLine(hps, 2, &aptl[1]);
    GpiSetColor(hps, fRaised ? CLR_PANELDARK : CLR_PANELLIGHT);
    POINTL aptlRest[2] = {aptl[3], aptl[0]};
    GpiMove(hps, &aptl[2]);
    GpiPolyLine(hps, 2, aptlRest);
    return dy;
}

MRESULT PaintStatusArea(HWND hwnd)
{
    RECTL rclUpdate;
    HPS hps = WinBeginPaint(hwnd, hpsClient, &rclUpdate);
    if (!hps)
        return 0;
    WinFillRect(hps, &rclUpdate, winfo.clrStatusBackground);
    for (const auto &panel : aPanels) {
        RECTL rcl;
        if (!(winfo.flOptions & panel.flOption) || !WinIntersectRect(hab, &rcl, panel.prcl, &rclUpdate))
            continue;
        status::test::CountPaint(panel.flOption);
        panel.pfnPaint(hps, panel.prcl, panel.pfnText);
    }
    DrawListSeparators(hps);
    WinEndPaint(hps);
    DescribePanels(hwnd);
    return 0;
}
