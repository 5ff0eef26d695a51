// The status area under the file list: up to five panels (the list
// summary, the disk usage as text and as a graph, the monitored file and
// the clock). A refresh recomputes the values and invalidates only the
// panels whose value changed; only WM_PAINT draws. Everything here runs on
// the main thread.
#pragma once

#include "os2.h"

#define CCHSTATUSTEXT 80 // each kept panel text, NUL included

// The texts the panels show, as the last refresh left them; the summary is
// formatted at paint time instead.
extern CHAR szDateTimeText[CCHSTATUSTEXT];
extern CHAR szDiskUsageText[CCHSTATUSTEXT];
extern CHAR szMonitorText[CCHSTATUSTEXT];
// tm_sec and tm_min of the time in szDateTimeText; 99 forces a new text.
extern LONG lLastSecond, lLastMinute;
extern ULONG ulDiskTotalK;  // the monitored disk at the last refresh
extern ULONG ulDiskFreeK;
extern ULONG ulMonitorSize; // the size szMonitorText shows

// Clears the kept values, so that the next refresh computes every panel.
VOID ResetStatusValues(VOID);
// TRUE when a strftime format holds a conversion that shows seconds
// ("%S", "%T", "%r", "%X", "%c", "%+", "%s", also with flags, a width or
// the E or O modifier); a '%' after another one counts, so "%%S" does too.
BOOL FormatShowsSeconds(PCSZ pszFormat);

// The main client's WM_PAINT: the background, the shown panels that meet
// the update rectangle, and the etched lines above and below the list.
MRESULT PaintStatusArea(HWND hwndClient);
// The main client's WM_TIMER (the refresh timer, or id 0 for at once).
MRESULT RefreshStatus(HWND hwndClient);
// A panel face with a raised or sunken edge inset by the status font's
// average width and a quarter of its height; returns the vertical inset.
LONG DrawPanelFrame(HPS hps, const RECTL *prcl, BOOL fRaised);
// The total of disk iDisk (1 = A:) in K, its free space in *pulFreeK and,
// when pszText is given (CCHSTATUSTEXT bytes), the panel text
// "D: 1,024,000 k - 512,000 k ( 50% ) free". A disk that cannot be read, or
// reports no space at all, gives 0 K and the text "D: -". Sizes past
// 4,294,967,295 K are shown as that.
ULONG QueryDiskUsage(ULONG iDisk, PSZ pszText, PULONG pulFreeK);
// The same from an allocation record already read: sizes in 64 bits, so
// that volumes of 4 GB and more come out right.
ULONG DiskUsageFromAllocation(const FSALLOCATE *pfsa, ULONG iDisk, PSZ pszText, PULONG pulFreeK);
// "%u files, %s bytes - %u files selected" from the list totals.
VOID FormatSummary(PSZ pszBuffer, ULONG cbBuffer);
// Copies pszText into a buffer of cbBuffer bytes, cut at the last whole
// UTF-8 character that fits.
VOID CopyCutText(PSZ pszBuffer, ULONG cbBuffer, PCSZ pszText);
