// The file list: the container (window id 258) with its nine details
// columns and six views, the records it holds and what they own, the
// selection counter that subclasses the container, and the totals.
#include "filerec.h"

#include "ids.h"
#include "sort.h"
#include "shell/helpers.h"
#include "shell/layout.h"
#include "shell/settings.h"
#include "app/globals.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#define SZ_LISTNAME "File list"

COLUMNENTRY aColumns[CCOLUMNS];
std::atomic<ULONG> listFileCount;
std::atomic<ULONG> listTotalBytes;

#define CFA_TEXTCOLUMN (CFA_STRING | CFA_LEFT | CFA_TOP | CFA_FIREADONLY | CFA_SEPARATOR | CFA_HORZSEPARATOR)
#define CFA_NUMBERCOLUMN (CFA_RIGHT | CFA_TOP | CFA_SEPARATOR | CFA_HORZSEPARATOR)
#define WV_PRINT_NONE 0x00000100 // the Icon column is never printed
#define WV_VIEWBITS 0x0000003F

static const struct {
    PCSZ pszTitle;
    ULONG flData;
    ULONG offStruct;
    ULONG showBit;
    ULONG printBit;
} aColumnDefs[CCOLUMNS] = {
    {"Icon", CFA_BITMAPORICON | CFA_SEPARATOR | CFA_HORZSEPARATOR, offsetof(FILEREC, hptrFileIcon), WO_COL_ICON,
     WV_PRINT_NONE},
    {"File", CFA_TEXTCOLUMN, offsetof(FILEREC, pszFileName), WO_COL_FILE, WV_PRINT_FILE},
    {"Directory", CFA_TEXTCOLUMN, offsetof(FILEREC, pszDirectory), WO_COL_DIRECTORY, WV_PRINT_DIRECTORY},
    {"Subject", CFA_TEXTCOLUMN, offsetof(FILEREC, pszSubject), WO_COL_SUBJECT, WV_PRINT_SUBJECT},
    {"Key Phrases", CFA_TEXTCOLUMN, offsetof(FILEREC, pszKeyPhrases), WO_COL_KEYPHRASES, WV_PRINT_KEYPHRASES},
    {"Comments", CFA_TEXTCOLUMN, offsetof(FILEREC, pszComments), WO_COL_COMMENTS, WV_PRINT_COMMENTS},
    {"Size", CFA_ULONG | CFA_NUMBERCOLUMN, offsetof(FILEREC, cbFile), WO_COL_SIZE, WV_PRINT_SIZE},
    {"Date", CFA_DATE | CFA_NUMBERCOLUMN, offsetof(FILEREC, fileDate), WO_COL_DATE, WV_PRINT_DATE},
    {"Time", CFA_TIME | CFA_NUMBERCOLUMN, offsetof(FILEREC, fileTime), WO_COL_TIME, WV_PRINT_TIME},
};

// The views in the order a stored view word is read: the first bit set
// wins, and none set gives the icon view.
static const struct {
    ULONG idCommand;
    ULONG flViewBit;
    ULONG flWindowAttr;
} aViews[] = {
    {IDM_VIEWDETAILS, WV_DETAILS, CV_DETAIL | CA_DETAILSVIEWTITLES},
    {IDM_VIEWICON, WV_ICON, CV_ICON},
    {IDM_VIEWNAME, WV_NAME, CV_NAME},
    {IDM_VIEWNAMEFLOWED, WV_NAMEFLOWED, CV_NAME | CV_FLOW},
    {IDM_VIEWTEXT, WV_TEXT, CV_TEXT},
    {IDM_VIEWTEXTFLOWED, WV_TEXTFLOWED, CV_TEXT | CV_FLOW},
};

static PCNRSTATE QueryState(HWND hwndCnr)
{
    return (PCNRSTATE)WinQueryWindowPtr(hwndCnr, QWL_USER);
}

static ULONG ViewAttrFromBits(ULONG flView)
{
    for (const auto &view : aViews)
        if (flView & view.flViewBit)
            return view.flWindowAttr;
    return CV_ICON;
}

// ---------------------------------------------------------------------------
// Records and what they own

static PSZ CopyString(PCSZ psz)
{
    size_t cb = strlen(psz) + 1;
    PSZ pszCopy = (PSZ)malloc(cb);
    if (pszCopy)
        memcpy(pszCopy, psz, cb);
    return pszCopy;
}

VOID FreeRecordStrings(PFILEREC prec)
{
    free(prec->pszFileName);
    free(prec->pszDirectory);
    free(prec->pszSubject);
    free(prec->pszComments);
    free(prec->pszKeyPhrases);
    // pszText and pszName share the one view copy of the name.
    free(prec->recc.pszIcon);
    prec->pszFileName = prec->pszDirectory = NULL;
    prec->pszSubject = prec->pszComments = prec->pszKeyPhrases = NULL;
    prec->recc.pszIcon = prec->recc.pszText = prec->recc.pszName = NULL;
}

PFILEREC NewFileRecord(HWND hwndCnr, PCSZ pszDirectory, PCSZ pszFileName)
{
    PFILEREC prec = (PFILEREC)WinSendMsg(hwndCnr, CM_ALLOCRECORD, MPFROMLONG(CB_FILEREC_EXTRA), MPFROMSHORT(1));
    if (!prec)
        return NULL;
    prec->pszFileName = CopyString(pszFileName);
    prec->pszDirectory = CopyString(pszDirectory);
    prec->pszSubject = CopyString("");
    prec->pszComments = CopyString("");
    prec->pszKeyPhrases = CopyString("");
    prec->recc.pszIcon = prec->recc.pszText = prec->recc.pszName = CopyString(pszFileName);
    if (!prec->pszFileName || !prec->pszDirectory || !prec->pszSubject || !prec->pszComments ||
        !prec->pszKeyPhrases || !prec->recc.pszIcon) {
        FreeRecordStrings(prec);
        PRECORDCORE precc = &prec->recc;
        WinSendMsg(hwndCnr, CM_FREERECORD, &precc, MPFROMSHORT(1));
        return NULL;
    }
    return prec;
}

VOID InvalidateSummary(HWND hwndCnr, BOOL fIncludeChildren)
{
    WinInvalidateRect(WinQueryWindow(hwndCnr, QW_PARENT), &rclSummary, fIncludeChildren);
}

BOOL InsertFileRecord(HWND hwndCnr, PFILEREC prec, BOOL fInvalidate)
{
    prec->recc.preccNextRecord = NULL;
    return InsertFileRecords(hwndCnr, prec, 1, fInvalidate);
}

BOOL InsertFileRecords(HWND hwndCnr, PFILEREC precFirst, ULONG cRecords, BOOL fInvalidate)
{
    RECORDINSERT ri = {sizeof(RECORDINSERT), (PRECORDCORE)CMA_END, NULL, fInvalidate, CMA_TOP, cRecords};
    if (cRecords == 0 || !LONGFROMMR(WinSendMsg(hwndCnr, CM_INSERTRECORD, &precFirst->recc, &ri)))
        return FALSE;
    ULONG cbRecords = 0;
    PRECORDCORE precc = &precFirst->recc;
    for (ULONG i = 0; i < cRecords; i++, precc = precc->preccNextRecord)
        cbRecords += ((PFILEREC)precc)->cbFile;
    listFileCount += cRecords;
    listTotalBytes += cbRecords;
    InvalidateSummary(hwndCnr, FALSE);
    return TRUE;
}

PFILEREC NextRecord(HWND hwndCnr, PFILEREC prev)
{
    return (PFILEREC)WinSendMsg(hwndCnr, CM_QUERYRECORD, prev,
                                MPFROM2SHORT(prev ? CMA_NEXT : CMA_FIRST, CMA_ITEMORDER));
}

PFILEREC NextSelectedRecord(HWND hwndCnr, PFILEREC prev)
{
    PRECORDCORE precc = prev ? &prev->recc : (PRECORDCORE)CMA_FIRST;
    return (PFILEREC)WinSendMsg(hwndCnr, CM_QUERYRECORDEMPHASIS, precc, MPFROMSHORT(CRA_SELECTED));
}

ULONG CountSelectedRecords(HWND hwndCnr)
{
    ULONG c = 0;
    for (PFILEREC prec = NextSelectedRecord(hwndCnr, NULL); prec; prec = NextSelectedRecord(hwndCnr, prec))
        c++;
    return c;
}

BOOL QueryRecordPath(const FILEREC *prec, PSZ pszPath)
{
    size_t cchDir = strlen(prec->pszDirectory);
    size_t cchName = strlen(prec->pszFileName);
    if (cchDir + cchName >= CCHMAXPATH)
        return FALSE;
    memcpy(pszPath, prec->pszDirectory, cchDir);
    memcpy(pszPath + cchDir, prec->pszFileName, cchName + 1);
    return TRUE;
}

VOID RemoveOneRecord(HWND hwndCnr, PFILEREC prec)
{
    listFileCount -= 1;
    listTotalBytes -= prec->cbFile;
    InvalidateSummary(hwndCnr, FALSE);
    FreeRecordStrings(prec);
    PRECORDCORE precc = &prec->recc;
    WinSendMsg(hwndCnr, CM_REMOVERECORD, &precc, MPFROM2SHORT(1, CMA_FREE));
}

VOID RemoveFileRecords(BOOL fAll)
{
    HWND hwndCnr = hwndList;
    SuspendSummaryUpdates(hwndCnr);
    PFILEREC prec = fAll ? NextRecord(hwndCnr, NULL) : NextSelectedRecord(hwndCnr, NULL);
    while (prec) {
        // The next record is found while the current one still stands.
        PFILEREC precNext = fAll ? NextRecord(hwndCnr, prec) : NextSelectedRecord(hwndCnr, prec);
        RemoveOneRecord(hwndCnr, prec);
        prec = precNext;
    }
    WinSendMsg(hwndCnr, CM_ARRANGE, 0, 0);
    WinSendMsg(hwndCnr, CM_INVALIDATEDETAILFIELDINFO, 0, 0);
    ResumeSummaryUpdates(hwndCnr);
    InvalidateSummary(hwndCnr, TRUE);
}

VOID SetAllSelected(BOOL fSelect)
{
    HWND hwndCnr = hwndList;
    for (PFILEREC prec = NextRecord(hwndCnr, NULL); prec; prec = NextRecord(hwndCnr, prec))
        WinSendMsg(hwndCnr, CM_SETRECORDEMPHASIS, prec, MPFROM2SHORT(fSelect ? TRUE : FALSE, CRA_SELECTED));
    WinSendMsg(hwndCnr, CM_ARRANGE, 0, 0);
    WinSendMsg(hwndCnr, CM_INVALIDATEDETAILFIELDINFO, 0, 0);
}

// ---------------------------------------------------------------------------
// The selection counter

ULONG QuerySelectedCount(HWND hwndCnr)
{
    PCNRSTATE pState = QueryState(hwndCnr);
    return pState ? pState->cSelected : 0;
}

ULONG SuspendSummaryUpdates(HWND hwndCnr)
{
    PCNRSTATE pState = QueryState(hwndCnr);
    if (!pState)
        return 0;
    ULONG flOld = pState->flags;
    pState->flags &= ~CNR_SUMMARYUPDATES;
    return flOld;
}

ULONG ResumeSummaryUpdates(HWND hwndCnr)
{
    PCNRSTATE pState = QueryState(hwndCnr);
    if (!pState)
        return 0;
    ULONG flOld = pState->flags;
    pState->flags |= CNR_SUMMARYUPDATES;
    return flOld;
}

BOOL SummaryUpdatesOn(HWND hwndCnr)
{
    PCNRSTATE pState = QueryState(hwndCnr);
    return pState && (pState->flags & CNR_SUMMARYUPDATES) ? TRUE : FALSE;
}

BOOL NoteEmphasisChange(HWND hwndCnr, USHORT usCode, MPARAM mp2)
{
    if (usCode != CN_EMPHASIS)
        return FALSE;
    PNOTIFYRECORDEMPHASIS pnre = (PNOTIFYRECORDEMPHASIS)mp2;
    PCNRSTATE pState = QueryState(hwndCnr);
    if (!pState || !pnre || !pnre->pRecord || !(pnre->fEmphasisMask & CRA_SELECTED))
        return TRUE;
    if (pnre->pRecord->flRecordAttr & CRA_SELECTED)
        pState->cSelected += 1;
    else if (pState->cSelected > 0)
        pState->cSelected -= 1;
    return TRUE;
}

// Records that arrive already selected are counted here: the container
// sends no emphasis notification for them. The count changes only when
// the container took the records.
static MRESULT CountInsertedRecords(HWND hwnd, PCNRSTATE pState, MPARAM mp1, MPARAM mp2)
{
    const RECORDINSERT *pri = (const RECORDINSERT *)mp2;
    ULONG cSelected = 0;
    PRECORDCORE precc = (PRECORDCORE)mp1;
    for (ULONG i = 0; pri && precc && i < pri->cRecordsInsert; i++, precc = precc->preccNextRecord)
        if (precc->flRecordAttr & CRA_SELECTED)
            cSelected++;
    MRESULT mr = pState->pfnOldProc(hwnd, CM_INSERTRECORD, mp1, mp2);
    if (LONGFROMMR(mr) != 0)
        pState->cSelected += cSelected;
    return mr;
}

// The attributes are read before the container frees the records. Removing
// every record (a count of 0) leaves nothing selected.
static MRESULT CountRemovedRecords(HWND hwnd, PCNRSTATE pState, MPARAM mp1, MPARAM mp2)
{
    USHORT cRecords = SHORT1FROMMP(mp2);
    PRECORDCORE *apRecords = (PRECORDCORE *)mp1;
    ULONG cSelected = 0;
    for (USHORT i = 0; apRecords && i < cRecords; i++)
        if (apRecords[i] && (apRecords[i]->flRecordAttr & CRA_SELECTED))
            cSelected++;
    MRESULT mr = pState->pfnOldProc(hwnd, CM_REMOVERECORD, mp1, mp2);
    if (LONG(LONGFROMMR(mr)) == -1)
        return mr;
    if (cRecords == 0 || cSelected > pState->cSelected)
        pState->cSelected = 0;
    else
        pState->cSelected -= cSelected;
    return mr;
}

// The container frees its records and columns when it goes; the strings
// the records own and their share of the totals go here, and the state
// last of all.
static MRESULT DestroyFileList(HWND hwnd, PCNRSTATE pState, MPARAM mp1, MPARAM mp2)
{
    for (PFILEREC prec = NextRecord(hwnd, NULL); prec; prec = NextRecord(hwnd, prec)) {
        listFileCount -= 1;
        listTotalBytes -= prec->cbFile;
        FreeRecordStrings(prec);
    }
    memset(aColumns, 0, sizeof(aColumns));
    MRESULT mr = pState->pfnOldProc(hwnd, WM_DESTROY, mp1, mp2);
    WinSetWindowPtr(hwnd, QWL_USER, NULL);
    free(pState);
    return mr;
}

static MRESULT EXPENTRY FileListProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    PCNRSTATE pState = QueryState(hwnd);
    if (!pState) // only once the list is gone
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case CM_INSERTRECORD:
        return CountInsertedRecords(hwnd, pState, mp1, mp2);
    case CM_REMOVERECORD:
        return CountRemovedRecords(hwnd, pState, mp1, mp2);
    case WM_DESTROY:
        return DestroyFileList(hwnd, pState, mp1, mp2);
    default:
        return pState->pfnOldProc(hwnd, msg, mp1, mp2);
    }
}

// ---------------------------------------------------------------------------
// Columns and the split bar

PFIELDINFO AddDetailColumn(HWND hwndCnr, PCSZ pszTitle, ULONG flTitle, ULONG flData, ULONG offStruct)
{
    PFIELDINFO pfi = (PFIELDINFO)WinSendMsg(hwndCnr, CM_ALLOCDETAILFIELDINFO, MPFROMSHORT(1), 0);
    if (!pfi)
        return NULL;
    pfi->cb = sizeof(FIELDINFO);
    pfi->flData = flData;
    pfi->flTitle = flTitle;
    pfi->pTitleData = (PVOID)pszTitle;
    pfi->offStruct = offStruct;
    FIELDINFOINSERT fii = {sizeof(FIELDINFOINSERT), (PFIELDINFO)CMA_END, FALSE, 1};
    WinSendMsg(hwndCnr, CM_INSERTDETAILFIELDINFO, pfi, &fii);
    return pfi;
}

BOOL SetSplitColumn(HWND hwndCnr, PFIELDINFO pfiLast, LONG x)
{
    CNRINFO ci = {};
    ci.cb = sizeof(CNRINFO);
    ci.pFieldInfoLast = pfiLast;
    ci.xVertSplitbar = x;
    return LONGFROMMR(WinSendMsg(hwndCnr, CM_SETCNRINFO, &ci, MPFROMLONG(CMA_PFIELDINFOLAST | CMA_XVERTSPLITBAR)))
               ? TRUE
               : FALSE;
}

// The nearest shown column at or left of iColumn; -1 when there is none.
static LONG ShownColumnAtOrLeftOf(LONG iColumn)
{
    for (LONG i = iColumn; i >= 0; i--)
        if (aColumns[i].shown)
            return i;
    return -1;
}

// The column a stored "Split After" id names; the Directory column for an
// id that names none.
static LONG ColumnOfSplitId(ULONG idSplitAfter)
{
    if (idSplitAfter <= SPLIT_BASE + COL_ICON || idSplitAfter >= SPLIT_BASE + CCOLUMNS)
        return COL_DIRECTORY;
    return LONG(idSplitAfter - SPLIT_BASE);
}

static PFIELDINFO ColumnOrNull(LONG iColumn)
{
    return iColumn >= 0 ? aColumns[iColumn].column : NULL;
}

static BOOL ShowColumn(HWND hwndCnr, ULONG iColumn)
{
    LONG iLeft = ShownColumnAtOrLeftOf(LONG(iColumn) - 1);
    PFIELDINFO pfiOrder = iLeft >= 0 ? aColumns[iLeft].column : (PFIELDINFO)CMA_FIRST;
    FIELDINFOINSERT fii = {sizeof(FIELDINFOINSERT), pfiOrder, TRUE, 1};
    if (!LONGFROMMR(WinSendMsg(hwndCnr, CM_INSERTDETAILFIELDINFO, aColumns[iColumn].column, &fii)))
        return FALSE;
    aColumns[iColumn].shown = TRUE;
    return TRUE;
}

// The stored split follows the view, so that the settings show and the
// next start restores the split that is seen.
static BOOL HideColumn(HWND hwndCnr, ULONG iColumn)
{
    CNRINFO ci = {};
    WinSendMsg(hwndCnr, CM_QUERYCNRINFO, &ci, MPFROMSHORT(sizeof(CNRINFO)));
    PFIELDINFO pfi = aColumns[iColumn].column;
    if (LONG(LONGFROMMR(WinSendMsg(hwndCnr, CM_REMOVEDETAILFIELDINFO, &pfi, MPFROM2SHORT(1, CMA_INVALIDATE)))) == -1)
        return FALSE;
    aColumns[iColumn].shown = FALSE;
    if (ci.pFieldInfoLast != pfi)
        return TRUE;
    LONG iSplit = ShownColumnAtOrLeftOf(LONG(iColumn) - 1);
    ci.pFieldInfoLast = ColumnOrNull(iSplit);
    WinSendMsg(hwndCnr, CM_SETCNRINFO, &ci, MPFROMLONG(CMA_PFIELDINFOLAST));
    if (iSplit > COL_ICON)
        winfo.idSplitAfter = SPLIT_BASE + ULONG(iSplit);
    return TRUE;
}

BOOL ToggleDetailColumn(HWND hwndCnr, ULONG iColumn)
{
    if (iColumn >= CCOLUMNS || !aColumns[iColumn].column)
        return FALSE;
    BOOL fShow = !aColumns[iColumn].shown;
    if (!(fShow ? ShowColumn(hwndCnr, iColumn) : HideColumn(hwndCnr, iColumn)))
        return FALSE;
    if (fShow)
        winfo.flOptions |= aColumns[iColumn].showBit;
    else
        winfo.flOptions &= ~aColumns[iColumn].showBit;
    return TRUE;
}

LONG QueryColumnWidth(HWND hwndCnr, PFIELDINFO pfi)
{
    return LONG(LONGFROMMR(WinSendMsg(hwndCnr, CM_QUERYDETAILFIELDINFO, pfi, MPFROMSHORT(CMA_FIELDWIDTH))));
}

// Creates the nine columns in order, then takes out the ones the settings
// hide; their FIELDINFO stays allocated for a later show.
static VOID CreateColumns(HWND hwndCnr)
{
    for (ULONG i = 0; i < CCOLUMNS; i++) {
        aColumns[i].column = AddDetailColumn(hwndCnr, aColumnDefs[i].pszTitle, CFA_CENTER, aColumnDefs[i].flData,
                                             aColumnDefs[i].offStruct);
        aColumns[i].shown = aColumns[i].column != NULL;
        aColumns[i].showBit = aColumnDefs[i].showBit;
        aColumns[i].printBit = aColumnDefs[i].printBit;
    }
    for (ULONG i = 0; i < CCOLUMNS; i++) {
        if (!aColumns[i].shown || (winfo.flOptions & aColumns[i].showBit))
            continue;
        PFIELDINFO pfi = aColumns[i].column;
        WinSendMsg(hwndCnr, CM_REMOVEDETAILFIELDINFO, &pfi, MPFROM2SHORT(1, CMA_INVALIDATE));
        aColumns[i].shown = FALSE;
    }
}

// ---------------------------------------------------------------------------
// Creation, views and selection style

HWND CreateFileList(HWND hwndClient)
{
    // The container shows no window text; its text names it for screen
    // readers.
    ULONG flStyle = CCS_AUTOPOSITION | CCS_READONLY |
                    ((winfo.flOptions & WO_SINGLESEL) ? CCS_SINGLESEL : CCS_EXTENDSEL);
    HWND hwndCnr = WinCreateWindow(hwndClient, WC_CONTAINER, SZ_LISTNAME, flStyle, 0, 0, 0, 0, hwndClient, HWND_TOP,
                                   ID_LISTWND, NULL, NULL);
    if (!hwndCnr)
        return NULLHANDLE;
    PCNRSTATE pState = (PCNRSTATE)calloc(1, sizeof(CNRSTATE));
    if (!pState) {
        WinDestroyWindow(hwndCnr);
        return NULLHANDLE;
    }

    CNRINFO ci = {};
    ci.cb = sizeof(CNRINFO);
    ci.flWindowAttr = ViewAttrFromBits(winfo.flView);
    WinSendMsg(hwndCnr, CM_SETCNRINFO, &ci, MPFROMLONG(CMA_FLWINDOWATTR));
    // While the list sorts itself, every insertion is placed by the keys.
    SetListComparator(hwndCnr, (winfo.flOptions & WO_AUTOSORT) != 0);

    CreateColumns(hwndCnr);
    SetSplitColumn(hwndCnr, ColumnOrNull(ShownColumnAtOrLeftOf(ColumnOfSplitId(winfo.idSplitAfter))),
                   winfo.cxSplitBar);

    pState->flags = CNR_SUMMARYUPDATES;
    pState->cSelected = 0;
    WinSetWindowPtr(hwndCnr, QWL_USER, pState);
    pState->pfnOldProc = WinSubclassWindow(hwndCnr, FileListProc);
    return hwndCnr;
}

VOID SetListView(HWND hwndCnr, ULONG idCommand)
{
    for (const auto &view : aViews) {
        if (view.idCommand != idCommand)
            continue;
        winfo.flView = (winfo.flView & ~WV_VIEWBITS) | view.flViewBit;
        CNRINFO ci = {};
        ci.cb = sizeof(CNRINFO);
        ci.flWindowAttr = view.flWindowAttr;
        WinSendMsg(hwndCnr, CM_SETCNRINFO, &ci, MPFROMLONG(CMA_FLWINDOWATTR));
        return;
    }
}

VOID ToggleSingleSelection(HWND hwndCnr)
{
    winfo.flOptions ^= WO_SINGLESEL;
    BOOL fSingle = (winfo.flOptions & WO_SINGLESEL) ? TRUE : FALSE;
    SetMenuCheck(WinQueryWindow(hwndCnr, QW_PARENT), IDM_SINGLESEL, fSingle);
    WinSetWindowBits(hwndCnr, QWL_STYLE, fSingle ? CCS_SINGLESEL : CCS_EXTENDSEL, CCS_SINGLESEL | CCS_EXTENDSEL);
}
