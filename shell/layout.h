// The main client's layout: the two program rows with their scroll bars,
// the file list and the status panels, computed from the client size.
#pragma once

#include "os2.h"

// Geometry of the main client, in pixels, origin at the bottom left,
// exclusive right and top edges. Only LayoutClient changes the rectangles
// and the button size.
extern LONG cxButton, cyButton;         // between layouts: the base button size
extern LONG iFirstUtility, iFirstBrowser; // first visible entry of each row
extern LONG cyStatusLine;               // height of one status panel
extern RECTL rclUtilities, rclBrowsers, rclList, rclStatusArea;
// One status panel each; a panel not shown keeps its last rectangle.
extern RECTL rclDateTime, rclMonitor, rclDiskGraph, rclDiskUsage, rclSummary;

// Lays out every child of the main client; FALSE when it has no size.
BOOL LayoutClient(HWND hwndClient);
// Positions the frame at start-up from the stored position.
VOID PlaceFrame(HWND hwndFrame, PSWP pswp, BOOL fShow);
// Scrolls the row of scroll bar idScroll by a scroll-bar command and lays
// the client out again (the main client's WM_HSCROLL).
VOID ScrollProgramRow(HWND hwndClient, USHORT idScroll, USHORT usCmd, SHORT sSliderPos);
