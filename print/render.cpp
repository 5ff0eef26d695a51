// The print thread: the file list rendered as a table on the printer, one
// row per record in the list's order, texts wrapped in their columns and
// continued on the next page.
#include "render.h"

#include "queue.h"
#include "shell/fonts.h"
#include "shell/settings.h"
#include "app/globals.h"
#include "filelist/filerec.h"
#include "status/country.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

CHAR szPrintReport[CCHPRINTREPORT];

// One printed column: its title id, width, title rectangle, and while a
// record is printed whether it still has text and where that text goes on.
typedef struct _PRINTCOLUMN {
    ULONG iColumn; // index in the list's column table
    ULONG ulId;
    LONG cx;
    LONG cxMin;    // room for its title, and for Size, Date and Time their values
    RECTL rclTitle;
    BOOL fPending;
    PCSZ pszPos;
} PRINTCOLUMN, *PPRINTCOLUMN;

static BOOL QueryJob(HDC hdc, PDEVJOBINFO pjob)
{
    LONG cb = sizeof *pjob;
    if (DevEscape(hdc, DEVESC_QUERYJOB, 0, NULL, &cb, (PBYTE)pjob) == DEV_OK)
        return TRUE;
    memset(pjob, 0, sizeof *pjob);
    return FALSE;
}

// Why the document went nowhere, as far as its device knows, naming the
// file it was meant for.
static VOID ReportJobFailure(HDC hdc)
{
    DEVJOBINFO job;
    QueryJob(hdc, &job);
    PCSZ pszWhy = job.szError[0] ? job.szError : "the printer reported an error";
    if (job.szFile[0])
        snprintf(szPrintReport, sizeof szPrintReport, "The list could not be printed to the file %s: %s.", job.szFile,
                 pszWhy);
    else
        snprintf(szPrintReport, sizeof szPrintReport, "The list could not be printed: %s.", pszWhy);
}

// Where the document went when a file, not a printer, took it.
static VOID ReportJobDone(HDC hdc)
{
    DEVJOBINFO job;
    szPrintReport[0] = '\0';
    if (QueryJob(hdc, &job) && job.szFile[0])
        snprintf(szPrintReport, sizeof szPrintReport, "The list was printed to the file %s.", job.szFile);
}

static VOID ReportPrinterClosed(const PRQINFO3 *pprq)
{
    snprintf(szPrintReport, sizeof szPrintReport, "The printer %s could not be opened.",
             pprq->pszComment && pprq->pszComment[0] ? pprq->pszComment : pprq->pszName);
}

HPS OpenPrinterPS(HWND hwnd, const PRQINFO3 *pprq, PCSZ pszDocument)
{
    HAB habPrint = WinQueryAnchorBlock(hwnd);
    ReportPrinterClosed(pprq);
    PSZ pszDriver = CopyDriverName(pprq);
    if (!pszDriver)
        return NULLHANDLE;
    DEVOPENSTRUC dop;
    memset(&dop, 0, sizeof dop);
    dop.pszLogAddress = pprq->pszName;
    dop.pszDriverName = pszDriver;
    dop.pdriv = pprq->pDriverData;
    dop.pszDataType = (PSZ) "PM_Q_STD";
    dop.pszComment = (PSZ) "ZQ";
    dop.pszQueueProcParams = (PSZ) "COP=1";
    HDC hdc = DevOpenDC(habPrint, OD_QUEUED, "*", 9, (PDEVOPENDATA)&dop, NULLHANDLE);
    free(pszDriver);
    if (!hdc)
        return NULLHANDLE;
    SIZEL sizl = {0, 0};
    HPS hps = GpiCreatePS(habPrint, hdc, &sizl, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    if (!hps) {
        DevCloseDC(hdc);
        return NULLHANDLE;
    }
    if (DevEscape(hdc, DEVESC_STARTDOC, (LONG)strlen(pszDocument), (PBYTE)pszDocument, NULL, NULL) != DEV_OK) {
        ReportJobFailure(hdc);
        GpiAssociate(hps, NULLHANDLE);
        GpiDestroyPS(hps);
        DevCloseDC(hdc);
        return NULLHANDLE;
    }
    szPrintReport[0] = '\0';
    return hps;
}

BOOL EndPrintJob(HPS hps, BOOL fEnded)
{
    HDC hdc = GpiQueryDevice(hps);
    BOOL fOk = DevEscape(hdc, fEnded ? DEVESC_ENDDOC : DEVESC_ABORTDOC, 0, NULL, NULL, NULL) == DEV_OK;
    if (fEnded && fOk)
        ReportJobDone(hdc);
    else if (fEnded)
        ReportJobFailure(hdc);
    GpiAssociate(hps, NULLHANDLE);
    GpiDestroyPS(hps);
    DevCloseDC(hdc);
    return fOk;
}

// The country's paper when the printer names none: Letter in the United
// States and Canada, else A4, with a quarter-inch margin.
static VOID FallbackForm(HPS hps, PHCINFO phci)
{
    BOOL fLetter = ctryInfo.country == 1 || ctryInfo.country == 2;
    memset(phci, 0, sizeof *phci);
    strcpy(phci->szFormname, fLetter ? "na_letter_8.5x11in" : "iso_a4_210x297mm");
    phci->cx = fLetter ? 215 : 210;
    phci->cy = fLetter ? 279 : 297;
    phci->xLeftClip = 6;
    phci->yBottomClip = 6;
    phci->xRightClip = phci->cx - 6;
    phci->yTopClip = phci->cy - 6;
    LONG alRes[2] = {0, 0};
    DevQueryCaps(GpiQueryDevice(hps), CAPS_HORIZONTAL_RESOLUTION, 2, alRes);
    phci->xPels = phci->cx * alRes[0] / 1000;
    phci->yPels = phci->cy * alRes[1] / 1000;
    phci->flAttributes = HCAPS_CURRENT;
}

LONG QueryFormClip(HPS hps, PHCINFO phci, BOOL fConvert)
{
    HDC hdc = GpiQueryDevice(hps);
    LONG cForms = DevQueryHardcopyCaps(hdc, 0, 0, NULL);
    BOOL fFound = FALSE;
    if (cForms > 0) {
        PHCINFO aForms = (PHCINFO)calloc((size_t)cForms, sizeof(HCINFO));
        if (aForms) {
            LONG cGot = DevQueryHardcopyCaps(hdc, 0, cForms, aForms);
            for (LONG i = 0; i < cGot && !fFound; i++)
                if (aForms[i].flAttributes & HCAPS_CURRENT) {
                    *phci = aForms[i];
                    fFound = TRUE;
                }
            free(aForms);
        }
    }
    if (!fFound)
        FallbackForm(hps, phci);
    if (fConvert && phci->cx > 0 && phci->cy > 0) {
        LONG lPelsPerMmX = phci->xPels / phci->cx;
        LONG lPelsPerMmY = phci->yPels / phci->cy;
        phci->xLeftClip *= lPelsPerMmX;
        phci->xRightClip *= lPelsPerMmX;
        phci->yBottomClip *= lPelsPerMmY;
        phci->yTopClip *= lPelsPerMmY;
    }
    return cForms > 0 ? cForms : 0;
}

VOID QueryDeviceResolution(HWND hwnd, HPS hps, PLONG plHorizontal, PLONG plVertical)
{
    LONG alRes[2] = {0, 0};
    DevQueryCaps(GpiQueryDevice(hps), CAPS_HORIZONTAL_RESOLUTION, 2, alRes);
    *plHorizontal = alRes[0] * 254 / 10000;
    *plVertical = alRes[1] * 254 / 10000;
}

// The widest line a column shows: its title, and for Size, Date and Time
// the widest value they can take. No file of the list is larger than the
// list's total.
static LONG WidestText(HPS hps, ULONG iColumn, ULONG ulId)
{
    LONG cx = QueryTextWidth(hps, ColumnTitle(ulId));
    CHAR aszValues[2][CCHFORMATDATE] = {"", ""};
    if (iColumn == COL_SIZE)
        FormatNumber(&ctryInfo, aszValues[0], listTotalBytes);
    else if (iColumn == COL_DATE)
        FormatDate(&ctryInfo, aszValues[0], 2088, 12, 28);
    else if (iColumn == COL_TIME) {
        FormatTime(&ctryInfo, aszValues[0], 10, 58, 58);
        FormatTime(&ctryInfo, aszValues[1], 22, 58, 58);
    }
    for (ULONG i = 0; i < 2; i++) {
        LONG cxValue = QueryTextWidth(hps, aszValues[i]);
        if (cxValue > cx)
            cx = cxValue;
    }
    return cx;
}

static PCSZ RecordText(const FILEREC *prec, ULONG iColumn)
{
    switch (iColumn) {
    case COL_FILE: return prec->pszFileName;
    case COL_DIRECTORY: return prec->pszDirectory;
    case COL_SUBJECT: return prec->pszSubject;
    case COL_KEYPHRASES: return prec->pszKeyPhrases;
    default: return prec->pszComments;
    }
}

// Whether no record has text in the annotation column: such a column
// shows only its title. The walk ends at the first record that has some.
static BOOL IsColumnEmpty(ULONG iColumn)
{
    if (iColumn != COL_SUBJECT && iColumn != COL_KEYPHRASES && iColumn != COL_COMMENTS)
        return FALSE;
    for (PFILEREC prec = NextRecord(hwndList, NULL); prec && fPrintRunning; prec = NextRecord(hwndList, prec))
        if (*RecordText(prec, iColumn))
            return FALSE;
    return TRUE;
}

// The printed columns: the list's File to Time columns whose print bit is
// set, with their present widths in the list plus an average character on
// each side; an empty one has no width of its own, only its title's.
static ULONG CollectColumns(HPS hps, PPRINTCOLUMN aCols, const FONTMETRICS *pfm)
{
    ULONG cCols = 0;
    for (ULONG i = COL_FILE; i <= COL_TIME; i++) {
        if (!(winfo.flView & aColumns[i].printBit))
            continue;
        PRINTCOLUMN *pc = &aCols[cCols++];
        memset(pc, 0, sizeof *pc);
        pc->iColumn = i;
        pc->ulId = aColumns[i].showBit;
        pc->cx = IsColumnEmpty(i) ? 0 : QueryColumnWidth(hwndList, aColumns[i].column) + 2 * pfm->lAveCharWidth;
        pc->cxMin = WidestText(hps, i, pc->ulId) + 2 * pfm->lAveCharWidth;
    }
    return cCols;
}

static VOID PlaceColumns(PPRINTCOLUMN aCols, ULONG cCols, RECTL *prclPage, const FONTMETRICS *pfm)
{
    LONG alWidths[CCOLUMNS], alMinimums[CCOLUMNS];
    for (ULONG i = 0; i < cCols; i++) {
        alWidths[i] = aCols[i].cx;
        alMinimums[i] = aCols[i].cxMin;
    }
    LONG cxSum = ScaleColumnWidths(prclPage->xRight - prclPage->xLeft, cCols, alWidths, alMinimums);
    // Without columns the page keeps its width: the frame is still printed.
    if (cCols > 0)
        prclPage->xRight = prclPage->xLeft + cxSum;
    LONG x = prclPage->xLeft;
    for (ULONG i = 0; i < cCols; i++) {
        aCols[i].cx = alWidths[i];
        aCols[i].rclTitle.xLeft = x;
        aCols[i].rclTitle.xRight = i + 1 == cCols ? prclPage->xRight : x + alWidths[i];
        aCols[i].rclTitle.yTop = prclPage->yTop - 2 * pfm->lMaxBaselineExt;
        aCols[i].rclTitle.yBottom = prclPage->yTop - 4 * pfm->lMaxBaselineExt;
        x += alWidths[i];
    }
}

// Size, date and time in the country's format. The list keeps years from
// 1900; the printout shows the full year as the list does.
static VOID FormatValue(const FILEREC *prec, ULONG iColumn, PSZ pszBuffer)
{
    if (iColumn == COL_SIZE)
        FormatNumber(&ctryInfo, pszBuffer, prec->cbFile);
    else if (iColumn == COL_DATE) {
        LONG lYear = prec->fileDate.year < 1900 ? prec->fileDate.year + 1900 : prec->fileDate.year;
        FormatDate(&ctryInfo, pszBuffer, lYear, prec->fileDate.month, prec->fileDate.day);
    } else
        FormatTime(&ctryInfo, pszBuffer, prec->fileTime.hours, prec->fileTime.minutes, prec->fileTime.seconds);
}

// One pass over the pending cells of a record from Y down; the lowest line
// bottom reached.
static LONG DrawRecordPass(HPS hps, const FILEREC *prec, PPRINTCOLUMN aCols, ULONG cCols, LONG y, LONG yBodyBottom,
                           LONG lLowest, const FONTMETRICS *pfm, PULONG pcPending)
{
    for (ULONG k = 0; k < cCols; k++) {
        PRINTCOLUMN *pc = &aCols[k];
        if (!pc->fPending)
            continue;
        RECTL rclCell = {pc->rclTitle.xLeft, yBodyBottom, pc->rclTitle.xRight, y};
        LONG lLastBottom = y - pfm->lMaxBaselineExt;
        if (pc->iColumn >= COL_SIZE) {
            CHAR szValue[CCHFORMATDATE];
            FormatValue(prec, pc->iColumn, szValue);
            DrawClippedText(hps, szValue, &rclCell, pfm, PT_RIGHT, TRUE, FALSE);
            pc->fPending = FALSE;
            (*pcPending)--;
        } else {
            if (!pc->pszPos)
                pc->pszPos = RecordText(prec, pc->iColumn);
            LONG cLeft = 0;
            LONG cchDone = DrawWrappedText(hps, pc->pszPos, &rclCell, pfm, &lLastBottom, &cLeft, PT_VCENTER, TRUE,
                                           FALSE, pc->iColumn == COL_COMMENTS);
            if (cLeft > 0)
                pc->pszPos += cchDone;
            else {
                pc->fPending = FALSE;
                (*pcPending)--;
            }
        }
        if (lLastBottom > y - pfm->lMaxBaselineExt)
            lLastBottom = y - pfm->lMaxBaselineExt;
        if (lLastBottom < lLowest)
            lLowest = lLastBottom;
    }
    return lLowest;
}

static VOID ResetColumns(PPRINTCOLUMN aCols, ULONG cCols, PULONG pcPending)
{
    for (ULONG k = 0; k < cCols; k++) {
        aCols[k].fPending = TRUE;
        aCols[k].pszPos = NULL;
    }
    *pcPending = cCols;
}

static VOID PrintRecords(HPS hps, PCSZ pszTitle, RECTL *prclPage, const FONTMETRICS *pfm, PPRINTCOLUMN aCols,
                         ULONG cCols)
{
    LONG mbe = pfm->lMaxBaselineExt, desc = pfm->lMaxDescender;
    LONG yBodyBottom = prclPage->yBottom + 2 * mbe;
    LONG yTitleBottom = prclPage->yTop - 4 * mbe;
    ULONG aulIds[CCOLUMNS];
    RECTL arclTitles[CCOLUMNS];
    for (ULONG k = 0; k < cCols; k++) {
        aulIds[k] = aCols[k].ulId;
        arclTitles[k] = aCols[k].rclTitle;
    }
    ULONG cPending;
    ResetColumns(aCols, cCols, &cPending);
    LONG y0 = yTitleBottom - desc;
    LONG y = yBodyBottom;
    ULONG iPage = 0;
    BOOL fNewPage = FALSE;
    LONG lLowest = y0;
    PFILEREC prec = NextRecord(hwndList, NULL);
    while (prec && fPrintRunning) {
        if (y - mbe < yBodyBottom) {
            iPage++;
            DrawPageFrame(hps, pszTitle, prclPage, fNewPage, iPage, pfm, cCols, aulIds, arclTitles);
            fNewPage = TRUE;
            y = y0;
            lLowest = y0;
            // A body lower than one line never takes a row: stop rather
            // than turn pages for ever.
            if (y - mbe < yBodyBottom)
                break;
        }
        if (cCols > 0) {
            lLowest = DrawRecordPass(hps, prec, aCols, cCols, y, yBodyBottom, lLowest, pfm, &cPending);
            y = lLowest - desc;
            if (cPending > 0)
                continue;
            if (yBodyBottom < y - mbe - desc) {
                POINTL ptl = {prclPage->xLeft, y};
                GpiMove(hps, &ptl);
                ptl.x = prclPage->xRight;
                GpiLine(hps, &ptl);
            }
            y -= desc;
            ResetColumns(aCols, cCols, &cPending);
        }
        WinPostMsg(hwndPrintDlg, WM_PRINTPROGRESS, 0, 0);
        prec = NextRecord(hwndList, prec);
    }
}

// The page rectangle: inside the clip limits, at least an inch from the
// left and the top edge of the form.
static VOID BuildPageRect(HPS hps, RECTL *prclPage)
{
    HCINFO hci;
    QueryFormClip(hps, &hci, TRUE);
    LONG lInchX = 0, lInchY = 0;
    QueryDeviceResolution(hwndClient, hps, &lInchX, &lInchY);
    prclPage->xLeft = hci.xLeftClip > lInchX ? hci.xLeftClip : lInchX;
    prclPage->yBottom = hci.yBottomClip;
    prclPage->yTop = hci.yTopClip < hci.yPels - lInchY ? hci.yTopClip : hci.yPels - lInchY;
    prclPage->xRight = hci.xRightClip;
}

// Renders the list and hands the document on; a job stopped by Cancel or
// by the program's end is discarded here, by the thread that drew it.
static VOID PrintDocument(HPS hps, PCSZ pszTitle)
{
    RECTL rclPage;
    BuildPageRect(hps, &rclPage);
    // The font slot is the thread's own copy: the settings record stays as
    // the main thread keeps it.
    FATTRS fattrs = winfo.fattrsPrint;
    SetCharBoxFromPoints(hps, winfo.fxPrintPointSize, &fattrs);
    CreateLogicalFont(hwndClient, hps, &fattrs, LCID_STATUSFONT);
    FONTMETRICS fm;
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    PRINTCOLUMN aCols[CCOLUMNS];
    ULONG cCols = CollectColumns(hps, aCols, &fm);
    PlaceColumns(aCols, cCols, &rclPage, &fm);
    GpiSetColor(hps, CLR_DEFAULT);
    PrintRecords(hps, pszTitle, &rclPage, &fm, aCols, cCols);
    if (!fPrintRunning) {
        EndPrintJob(hps, FALSE);
        return;
    }
    BOOL fPrinted = EndPrintJob(hps, TRUE);
    WinPostMsg(hwndPrintDlg, fPrinted ? WM_PRINTDONE : WM_PRINTFAILED, 0, 0);
}

VOID PrintThread(PVOID)
{
    HMQ hmqPrint = WinCreateMsgQueue(WinQueryAnchorBlock(hwndClient), 0);
    // The title as OK left it; the dialog may be opened again while a
    // cancelled job winds down.
    CHAR szTitle[CCHPRINTTITLE];
    strcpy(szTitle, szPrintTitle);
    HPS hps = OpenPrinterPS(hwndClient, &prqCurrent, szTitle);
    if (hps)
        PrintDocument(hps, szTitle);
    else
        WinPostMsg(hwndPrintDlg, WM_PRINTFAILED, 0, 0);
    WinDestroyMsgQueue(hmqPrint);
    DosPostEventSem(hevPrintDone);
}
