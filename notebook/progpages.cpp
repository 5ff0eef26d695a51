// The Utilities and Browsers pages: the program entries of one kind as
// icons in a container, in the order of their buttons, and the fields of
// the selected entry beside them. Every change reaches the entry and its
// button at once; the program list is rebuilt from the two containers after
// every command.
#include "pages.h"

#include "settingsdlg.h"
#include "app/globals.h"
#include "ids.h"
#include "launcher/progbutton.h"
#include "launcher/progentry.h"
#include "shell/helpers.h"
#include "shell/layout.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#define ID_UTILITIESCNR 1011
#define ID_BROWSERSCNR 1001
#define ID_PASSALL 1009
#define ID_FIRSTSESSION ID_SESSDEFAULT
#define ID_LASTSESSION ID_SESSWINSEPARATE
#define CCH_FIELDTEXT 260

// One icon of a program page: the container's record and the entry shown.
typedef struct _PROGRECORD {
    MINIRECORDCORE mrc;
    PPROGENTRY pEntry;
} PROGRECORD, *PPROGRECORD;

#define CB_PROGRECORD_EXTRA ((ULONG)(sizeof(PROGRECORD) - sizeof(MINIRECORDCORE)))

// Both containers, while the notebook is open: relinking needs the two.
static HWND hwndUtilitiesCnr, hwndBrowsersCnr;

// What a field holds and what it must be. Fields that change the icon
// reload the record's and the button's.
typedef struct _PROGFIELD {
    USHORT idUtility; // 0: the Utilities page has no such field
    USHORT idBrowser;
    PSZ PROGENTRY::*ppsz;
    ULONG flCheck;
    PCSZ pszError;
    BOOL fIcon;
    ULONG cchLimit; // 0: the entry field's own limit
} PROGFIELD;

static const PROGFIELD aFields[] = {
    {1516, 1501, &PROGENTRY::pszTitle, 0, NULL, FALSE, CCH_FIELDTEXT},
    {1520, 1507, &PROGENTRY::pszExe, VF_REQUIRED | VF_FILE, "Executable does not exist.", TRUE, CCH_FIELDTEXT},
    {1517, 1502, &PROGENTRY::pszParams, 0, NULL, FALSE, CCH_FIELDTEXT},
    {1519, 1503, &PROGENTRY::pszWorkDir, VF_DIRECTORY, "Working directory does not exist.", FALSE, CCH_FIELDTEXT},
    {1518, 1506, &PROGENTRY::pszIconFile, VF_FILE, "Icon file does not exist.", TRUE, CCH_FIELDTEXT},
    {0, 1504, &PROGENTRY::pszOpenDir, VF_DIRECTORY, "Open directory does not exist.", FALSE, CCH_FIELDTEXT},
    {0, 1505, &PROGENTRY::pszFileMask, 0, NULL, FALSE, CCH_FIELDTEXT},
};

static USHORT FieldId(const PROGFIELD &field, USHORT idPage)
{
    return idPage == DLG_PAGEUTILITIES ? field.idUtility : field.idBrowser;
}

static HWND PageContainer(USHORT idPage)
{
    return idPage == DLG_PAGEUTILITIES ? hwndUtilitiesCnr : hwndBrowsersCnr;
}

static ULONG PageKind(USHORT idPage)
{
    return idPage == DLG_PAGEUTILITIES ? PE_UTILITY : PE_BROWSER;
}

// ---------------------------------------------------------------------------
// Records

static PPROGRECORD SelectedRecord(HWND hwndCnr)
{
    PVOID p = PVOIDFROMMR(WinSendMsg(hwndCnr, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST),
                                     MPFROMSHORT(CRA_SELECTED)));
    return (PPROGRECORD)p;
}

static PPROGRECORD QueryRecord(HWND hwndCnr, PPROGRECORD prec, USHORT usWhich)
{
    return (PPROGRECORD)PVOIDFROMMR(WinSendMsg(hwndCnr, CM_QUERYRECORD, prec, MPFROM2SHORT(usWhich, CMA_ITEMORDER)));
}

static VOID LoadRecordIcon(PPROGRECORD prec)
{
    prec->mrc.hptrIcon = WinLoadFileIcon(ButtonIconPath(prec->pEntry), FALSE);
}

static PPROGRECORD NewProgramRecord(HWND hwndCnr, PPROGENTRY pEntry)
{
    PPROGRECORD prec = (PPROGRECORD)PVOIDFROMMR(
        WinSendMsg(hwndCnr, CM_ALLOCRECORD, MPFROMLONG(CB_PROGRECORD_EXTRA), MPFROMSHORT(1)));
    if (!prec)
        return NULL;
    prec->pEntry = pEntry;
    prec->mrc.pszIcon = strdup(pEntry->pszExe);
    LoadRecordIcon(prec);
    return prec;
}

static BOOL InsertProgramRecord(HWND hwndCnr, PPROGRECORD prec, PPROGRECORD precAfter)
{
    RECORDINSERT ri = {};
    ri.cb = sizeof(RECORDINSERT);
    ri.pRecordOrder = precAfter ? (PRECORDCORE)precAfter : (PRECORDCORE)CMA_END;
    ri.pRecordParent = NULL;
    ri.fInvalidateRecord = TRUE;
    ri.zOrder = CMA_TOP;
    ri.cRecordsInsert = 1;
    return LONGFROMMR(WinSendMsg(hwndCnr, CM_INSERTRECORD, prec, &ri)) != 0;
}

static VOID FreeProgramRecord(HWND hwndCnr, PPROGRECORD prec)
{
    free(prec->mrc.pszIcon);
    prec->mrc.pszIcon = NULL;
    WinSendMsg(hwndCnr, CM_FREERECORD, &prec, MPFROMSHORT(1));
}

static VOID SelectRecord(HWND hwndCnr, PPROGRECORD prec)
{
    WinSendMsg(hwndCnr, CM_SETRECORDEMPHASIS, prec, MPFROM2SHORT(TRUE, CRA_SELECTED));
}

static VOID InvalidateProgramRecord(HWND hwndCnr, PPROGRECORD prec)
{
    WinSendMsg(hwndCnr, CM_INVALIDATERECORD, &prec, MPFROM2SHORT(1, CMA_ERASE));
}

// ---------------------------------------------------------------------------
// The page

VOID InitProgramPage(HWND hwndPage, USHORT idPage)
{
    HWND hwndCnr = WinWindowFromID(hwndPage, idPage == DLG_PAGEUTILITIES ? ID_UTILITIESCNR : ID_BROWSERSCNR);
    if (idPage == DLG_PAGEUTILITIES)
        hwndUtilitiesCnr = hwndCnr;
    else
        hwndBrowsersCnr = hwndCnr;
    for (const PROGFIELD &field : aFields)
        if (FieldId(field, idPage) && field.cchLimit)
            WinSendDlgItemMsg(hwndPage, FieldId(field, idPage), EM_SETTEXTLIMIT, MPFROMSHORT(field.cchLimit), 0);
    CNRINFO ci = {};
    WinSendMsg(hwndCnr, CM_QUERYCNRINFO, &ci, MPFROMSHORT(sizeof(CNRINFO)));
    ci.flWindowAttr = CV_NAME | CA_ORDEREDTARGETEMPH;
    WinSendMsg(hwndCnr, CM_SETCNRINFO, &ci, MPFROMLONG(CMA_FLWINDOWATTR));
    for (PPROGENTRY pEntry = NextProgramEntry(NULL); pEntry; pEntry = NextProgramEntry(pEntry)) {
        if (!(pEntry->flEntry & PageKind(idPage)))
            continue;
        if (PPROGRECORD prec = NewProgramRecord(hwndCnr, pEntry))
            InsertProgramRecord(hwndCnr, prec, NULL);
    }
    // The page opens on its first entry: fields that showed nothing would
    // take what is typed into them for no entry at all.
    if (PPROGRECORD precFirst = QueryRecord(hwndCnr, NULL, CMA_FIRST))
        SelectRecord(hwndCnr, precFirst);
    WinSendMsg(hwndPage, UM_SHOWENTRY, 0, 0);
}

VOID ReleaseProgramPage(HWND hwndPage, USHORT idPage)
{
    (void)hwndPage;
    HWND hwndCnr = PageContainer(idPage);
    PPROGRECORD prec = QueryRecord(hwndCnr, NULL, CMA_FIRST);
    while (prec) {
        free(prec->mrc.pszIcon);
        prec->mrc.pszIcon = NULL;
        prec = QueryRecord(hwndCnr, prec, CMA_NEXT);
    }
    if (idPage == DLG_PAGEUTILITIES)
        hwndUtilitiesCnr = NULLHANDLE;
    else
        hwndBrowsersCnr = NULLHANDLE;
}

// Sets the fields without counting that as the user's change, so that only
// what the user types is checked when a field loses the focus.
static VOID SetFieldText(HWND hwndPage, USHORT id, PCSZ psz)
{
    WinSetDlgItemText(hwndPage, id, psz ? psz : "");
    FieldChanged(hwndPage, id);
}

// With no entry (after the last one was removed) the fields are emptied.
VOID ShowSelectedEntry(HWND hwndPage, USHORT idPage)
{
    PPROGRECORD prec = SelectedRecord(PageContainer(idPage));
    PPROGENTRY pEntry = prec ? prec->pEntry : NULL;
    if (!pEntry)
        return;
    WinCheckButton(hwndPage, pEntry->idSession, 1);
    if (idPage == DLG_PAGEBROWSERS)
        WinCheckButton(hwndPage, ID_PASSALL, (pEntry->flEntry & PE_PASSALL) ? 1 : 0);
    for (const PROGFIELD &field : aFields)
        if (USHORT id = FieldId(field, idPage))
            SetFieldText(hwndPage, id, pEntry->*field.ppsz);
}

static VOID ClearFields(HWND hwndPage, USHORT idPage)
{
    for (const PROGFIELD &field : aFields)
        if (USHORT id = FieldId(field, idPage))
            SetFieldText(hwndPage, id, "");
    for (USHORT id = ID_FIRSTSESSION; id <= ID_LASTSESSION; id++)
        WinCheckButton(hwndPage, id, 0);
    if (idPage == DLG_PAGEBROWSERS)
        WinCheckButton(hwndPage, ID_PASSALL, 0);
}

// The record's icon and text and the button's icon follow the entry.
static VOID RefreshEntryIcon(HWND hwndCnr, PPROGRECORD prec, BOOL fText)
{
    PPROGENTRY pEntry = prec->pEntry;
    if (fText) {
        free(prec->mrc.pszIcon);
        prec->mrc.pszIcon = strdup(pEntry->pszExe);
    }
    LoadRecordIcon(prec);
    InvalidateProgramRecord(hwndCnr, prec);
    SetProgramEntry(pEntry, pEntry->pszTitle, pEntry->pszWorkDir, pEntry->pszOpenDir, pEntry->pszFileMask,
                    pEntry->pszParams, pEntry->pszIconFile, pEntry->idSession);
}

static VOID ChangeField(HWND hwndPage, USHORT idPage, const PROGFIELD &field)
{
    HWND hwndCnr = PageContainer(idPage);
    PPROGRECORD prec = SelectedRecord(hwndCnr);
    if (!prec)
        return;
    PPROGENTRY pEntry = prec->pEntry;
    ULONG ulError =
        ValidateEntryField(hwndPage, FieldId(field, idPage), &(pEntry->*field.ppsz), field.flCheck | VF_STORE_REALLOC);
    if (ulError) {
        if (ulError != VFE_TOOLONG)
            MsgError(HWND_DESKTOP, SZ_TITLE, field.pszError);
        return;
    }
    if (field.fIcon)
        RefreshEntryIcon(hwndCnr, prec, field.ppsz == &PROGENTRY::pszExe);
    else if (field.ppsz == &PROGENTRY::pszTitle)
        SetButtonTip(pEntry);
}

// ---------------------------------------------------------------------------
// Reordering by drag and drop

#define SZ_DRAGTYPE "QUORVANE"
#define SZ_DRAGRMF "<DRM_QUORVANE,DRF_PROG>"
#define SZ_DRAGMECH "DRM_QUORVANE"
#define SZ_DRAGFORMAT "DRF_PROG"

// The dragged record, when the drag is an entry of this page; NULL for
// anything else (the other page, another window, another program).
static PPROGRECORD DraggedEntry(HWND hwndPage, PDRAGINFO pdinfo)
{
    PDRAGITEM pditem = DrgQueryDragitemPtr(pdinfo, 0);
    if (!pditem || pditem->hwndItem != hwndPage || !DrgVerifyRMF(pditem, SZ_DRAGMECH, SZ_DRAGFORMAT))
        return NULL;
    return (PPROGRECORD)pditem->ulItemID;
}

// The drag runs inside DrgDrag; a drop on this page's container arrives as
// CN_DROP before it returns.
static VOID DragEntry(HWND hwndPage, HWND hwndCnr, PPROGRECORD prec)
{
    PDRAGINFO pdinfo = DrgAllocDraginfo(1);
    if (!pdinfo)
        return;
    DRAGITEM ditem = {};
    ditem.hwndItem = hwndPage;
    ditem.ulItemID = (uintptr_t)prec;
    ditem.hstrType = DrgAddStrHandle(SZ_DRAGTYPE);
    ditem.hstrRMF = DrgAddStrHandle(SZ_DRAGRMF);
    ditem.fsSupportedOps = DO_COPYABLE | DO_MOVEABLE;
    DrgSetDragitem(pdinfo, &ditem, sizeof(DRAGITEM), 0);
    DRAGIMAGE dimg = {};
    dimg.cb = sizeof(DRAGIMAGE);
    dimg.hImage = prec->mrc.hptrIcon;
    dimg.fl = DRG_ICON;
    SelectRecord(hwndCnr, prec);
    // A page that took the drop freed the drag information itself.
    if (!DrgDrag(hwndPage, pdinfo, &dimg, 1, VK_ENDDRAG, NULL)) {
        DrgDeleteDraginfoStrHandles(pdinfo);
        DrgFreeDraginfo(pdinfo);
    }
    SelectRecord(hwndCnr, prec);
}

static MRESULT AnswerEntryDrag(HWND hwndPage, PCNRDRAGINFO pcdi)
{
    BOOL fOwn = FALSE;
    if (DrgAccessDraginfo(pcdi->pDragInfo)) {
        fOwn = DraggedEntry(hwndPage, pcdi->pDragInfo) != NULL;
        DrgFreeDraginfo(pcdi->pDragInfo);
    }
    return fOwn ? MRFROM2SHORT(DOR_DROP, DO_MOVE) : MRFROM2SHORT(DOR_NEVERDROP, 0);
}

// The dragged entry goes after the record it was dropped on; dropped on
// itself or on empty space, nothing moves.
static VOID DropEntry(HWND hwndPage, USHORT idPage, PCNRDRAGINFO pcdi)
{
    if (!DrgAccessDraginfo(pcdi->pDragInfo))
        return;
    PPROGRECORD precDragged = DraggedEntry(hwndPage, pcdi->pDragInfo);
    PPROGRECORD precAfter = (PPROGRECORD)pcdi->pRecord;
    if (precDragged && precAfter && precAfter != precDragged) {
        HWND hwndCnr = PageContainer(idPage);
        WinSendMsg(hwndCnr, CM_REMOVERECORD, &precDragged, MPFROM2SHORT(1, CMA_INVALIDATE));
        InsertProgramRecord(hwndCnr, precDragged, precAfter);
        UpdateProgramRows(idPage);
    }
    DrgDeleteDraginfoStrHandles(pcdi->pDragInfo);
    DrgFreeDraginfo(pcdi->pDragInfo);
}

static MRESULT ContainerControl(HWND hwndPage, USHORT idPage, USHORT usCode, MPARAM mp2)
{
    switch (usCode) {
    case CN_INITDRAG:
        if (PPROGRECORD prec = (PPROGRECORD)((PCNRDRAGINIT)mp2)->pRecord)
            DragEntry(hwndPage, PageContainer(idPage), prec);
        return 0;
    case CN_DRAGAFTER:
    case CN_DRAGOVER:
        return AnswerEntryDrag(hwndPage, (PCNRDRAGINFO)mp2);
    case CN_DROP:
        DropEntry(hwndPage, idPage, (PCNRDRAGINFO)mp2);
        return 0;
    case CN_EMPHASIS:
        if (((PNOTIFYRECORDEMPHASIS)mp2)->fEmphasisMask & CRA_SELECTED)
            WinSendMsg(hwndPage, UM_SHOWENTRY, 0, 0);
        return 0;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Notifications

MRESULT ProgramPageControl(HWND hwndPage, USHORT idPage, USHORT id, USHORT usCode, MPARAM mp2)
{
    HWND hwndCnr = PageContainer(idPage);
    if (id == WinQueryWindowUShort(hwndCnr, QWS_ID))
        return ContainerControl(hwndPage, idPage, usCode, mp2);
    PPROGRECORD prec = SelectedRecord(hwndCnr);
    if (id >= ID_FIRSTSESSION && id <= ID_LASTSESSION) {
        if (prec && IsChecked(hwndPage, id)) {
            prec->pEntry->idSession = id;
            SetButtonTip(prec->pEntry);
        }
    } else if (id == ID_PASSALL && idPage == DLG_PAGEBROWSERS) {
        if (prec)
            prec->pEntry->flEntry = IsChecked(hwndPage, id) ? (prec->pEntry->flEntry | PE_PASSALL)
                                                            : (prec->pEntry->flEntry & ~PE_PASSALL);
    } else if (usCode == EN_KILLFOCUS) {
        for (const PROGFIELD &field : aFields)
            if (FieldId(field, idPage) == id && FieldChanged(hwndPage, id))
                ChangeField(hwndPage, idPage, field);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Add and Remove

static BOOL AskProgramFiles(HWND hwndPage, PSZ pszAddPath)
{
    fdlgShared.pszTitle = (PSZ) "Add Program";
    fdlgShared.fl = FDS_OPEN_DIALOG | FDS_MULTIPLESEL | FDS_CENTER;
    fdlgShared.ulUser = IDH_ADDPROGRAM;
    strcpy(fdlgShared.szFullFile, pszAddPath);
    return WinFileDlg(HWND_DESKTOP, hwndPage, &fdlgShared) && fdlgShared.lReturn == DID_OK;
}

// Each file becomes an entry after the one selected, and is selected in
// turn, so that several files keep the order they were chosen in.
static VOID AddPrograms(HWND hwndPage, USHORT idPage)
{
    PSZ pszAddPath = idPage == DLG_PAGEUTILITIES ? szAddUtilityPath : szAddBrowserPath;
    if (!AskProgramFiles(hwndPage, pszAddPath))
        return;
    HWND hwndCnr = PageContainer(idPage);
    ULONG cFiles = fdlgShared.papszFQFilename ? fdlgShared.ulFQFCount : 1;
    for (ULONG i = 0; i < cFiles; i++) {
        PCSZ pszFile = fdlgShared.papszFQFilename ? (*fdlgShared.papszFQFilename)[i] : fdlgShared.szFullFile;
        cProgIds++;
        PPROGENTRY pEntry = CreateProgramEntry(hwndClient, (USHORT)(IDB_PROGRAM + cProgIds), pszFile, PageKind(idPage));
        if (i + 1 == cFiles) {
            strncpy(pszAddPath, pszFile, CCHPATHBUF - 1);
            pszAddPath[CCHPATHBUF - 1] = '\0';
        }
        if (!pEntry)
            continue;
        pEntry->idSession = ID_SESSDEFAULT;
        PPROGRECORD prec = NewProgramRecord(hwndCnr, pEntry);
        if (!prec || !InsertProgramRecord(hwndCnr, prec, SelectedRecord(hwndCnr)))
            continue;
        SelectRecord(hwndCnr, prec);
    }
    WinFreeFileDlgList(fdlgShared.papszFQFilename);
    fdlgShared.papszFQFilename = NULL;
}

// The entry goes with its button; the record next to it (after, else
// before) is selected, so no field is left editing a removed entry.
static VOID RemoveProgram(HWND hwndPage, USHORT idPage)
{
    HWND hwndCnr = PageContainer(idPage);
    PPROGRECORD prec = SelectedRecord(hwndCnr);
    if (!prec)
        return;
    PPROGRECORD precNext = QueryRecord(hwndCnr, prec, CMA_NEXT);
    if (!precNext)
        precNext = QueryRecord(hwndCnr, prec, CMA_PREV);
    WinSendMsg(hwndCnr, CM_REMOVERECORD, &prec, MPFROM2SHORT(1, CMA_INVALIDATE));
    if (idPage == DLG_PAGEUTILITIES)
        cUtilities--;
    else
        cBrowsers--;
    PPROGENTRY pEntry = prec->pEntry;
    WinDestroyWindow(pEntry->hwndButton);
    FreeProgramRecord(hwndCnr, prec);
    RelinkProgramList(hwndUtilitiesCnr, hwndBrowsersCnr);
    FreeProgramEntry(pEntry);
    if (precNext)
        SelectRecord(hwndCnr, precNext);
    else
        ClearFields(hwndPage, idPage);
}

VOID ProgramPageCommand(HWND hwndPage, USHORT idPage, USHORT id)
{
    if (id == ID_ADDPROGRAM)
        AddPrograms(hwndPage, idPage);
    else if (id == ID_REMOVEPROGRAM)
        RemoveProgram(hwndPage, idPage);
}

// ---------------------------------------------------------------------------
// The program list and the rows

static VOID AppendRecords(HWND hwndCnr)
{
    for (PPROGRECORD prec = QueryRecord(hwndCnr, NULL, CMA_FIRST); prec; prec = QueryRecord(hwndCnr, prec, CMA_NEXT)) {
        progTail->pNext = prec->pEntry;
        prec->pEntry->pNext = NULL;
        progTail = prec->pEntry;
    }
}

VOID RelinkProgramList(HWND hwndUtilities, HWND hwndBrowsers)
{
    progHead.pNext = NULL;
    progTail = &progHead;
    AppendRecords(hwndUtilities);
    AppendRecords(hwndBrowsers);
}

VOID UpdateProgramRows(USHORT idPage)
{
    // Until both pages exist the containers do not hold the whole list.
    if (hwndUtilitiesCnr && hwndBrowsersCnr)
        RelinkProgramList(hwndUtilitiesCnr, hwndBrowsersCnr);
    WinInvalidateRect(hwndClient, idPage == DLG_PAGEUTILITIES ? &rclUtilities : &rclBrowsers, TRUE);
    LayoutClient(hwndClient);
}
