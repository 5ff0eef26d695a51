// The print thread and the drawing of the printed table: a page frame with
// the title, today's date, the page number and boxed column titles, and
// cells of clipped or wrapped text, all in printer pels.
#pragma once

#include "os2.h"

// Messages of the print thread to the Print dialog: the document reached
// its queue, one more record printed, the job failed (the printer could not
// be opened, or the document could not be written or handed on).
#define WM_PRINTDONE (WM_USER + 1)
#define WM_PRINTPROGRESS (WM_USER + 2)
#define WM_PRINTFAILED (WM_USER + 3)

#define CCHPRINTREPORT (2 * CCHJOBTEXT + 128)

// What became of the last job, in words, for the dialog to show: where the
// file went (or nothing) with WM_PRINTDONE, why the job failed with
// WM_PRINTFAILED. The print thread writes it before it posts either.
extern CHAR szPrintReport[CCHPRINTREPORT];

// Text placement flags (DT_ alignment bits); none is left and top.
#define PT_CENTER 0x100
#define PT_RIGHT 0x200
#define PT_VCENTER 0x400
#define PT_BOTTOM 0x800

// The thread the Print dialog starts (argument unused): it prints the list
// to prqCurrent with szPrintTitle, posts WM_PRINTDONE or WM_PRINTFAILED,
// unless fPrintRunning was cleared (the job is then discarded without a
// word), and posts hevPrintDone as it ends.
VOID PrintThread(PVOID pArg);

// A presentation space on a queued printer device context of the queue,
// the document started with pszDocument as its name; NULLHANDLE, with
// szPrintReport saying why, when the printer cannot be opened or the
// document cannot be started.
HPS OpenPrinterPS(HWND hwnd, const PRQINFO3 *pprq, PCSZ pszDocument);
// Ends (fEnded) or aborts the document and releases the presentation space
// and its device context. An ended document: TRUE when it reached its
// queue, with szPrintReport naming the file it went to, if any; FALSE,
// nothing of it left, with szPrintReport saying why.
BOOL EndPrintJob(HPS hps, BOOL fEnded);
// The printer's current form in *phci (clip limits in pels with fConvert);
// the number of forms. A printer without a current form gets the paper of
// the country (Letter in the United States and Canada, else A4).
LONG QueryFormClip(HPS hps, PHCINFO phci, BOOL fConvert);
// One inch in pels on each axis of the printer.
VOID QueryDeviceResolution(HWND hwnd, HPS hps, PLONG plHorizontal, PLONG plVertical);
// Scales cColumns widths (at most CCOLUMNS) to share cxAvailable in their
// proportions, none narrower than its minimum while the minimums fit; a
// width of 0 (a column with nothing but its title) stays at its minimum.
// The sum of the new widths, 0 when there is nothing to scale.
LONG ScaleColumnWidths(LONG cxAvailable, ULONG cColumns, PLONG alWidths, const LONG alMinimums[]);
// The width of a line of text in the presentation space's font.
LONG QueryTextWidth(HPS hps, PCSZ pszText);
// A printed column's title by its id; "Error" for an unknown id.
PCSZ ColumnTitle(ULONG ulId);

// Column ids are the list's show bits (WO_COL_*); they choose the titles.
VOID DrawPageFrame(HPS hps, PCSZ pszTitle, const RECTL *prclPage, BOOL fNewPage, ULONG iPage,
                   const FONTMETRICS *pfm, ULONG cColumns, const ULONG aulIds[], const RECTL arclTitles[]);
VOID TextPosition(HPS hps, PCSZ pszText, const RECTL *prcl, const FONTMETRICS *pfm, PPOINTL pptl, ULONG flFlags,
                  BOOL fInset);
VOID DrawClippedText(HPS hps, PCSZ pszText, const RECTL *prcl, const FONTMETRICS *pfm, ULONG flFlags, BOOL fInset,
                     BOOL fBox);
// Draws as many lines of pszText as fit in prcl from its top, wrapped at
// blanks; Comments are flattened (line ends as blanks), other texts start
// a new line at each line end. Returns the bytes consumed; *plLastBottom is
// the bottom of the last line drawn and *pcLeft the bytes left.
LONG DrawWrappedText(HPS hps, PCSZ pszText, const RECTL *prcl, const FONTMETRICS *pfm, PLONG plLastBottom,
                     PLONG pcLeft, ULONG flFlags, BOOL fInset, BOOL fBox, BOOL fFlatten);
