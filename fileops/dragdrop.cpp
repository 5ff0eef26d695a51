// Drag and drop of the file list: the target side (files dropped on the
// list), the source side (the list's files dragged out) and the rendering a
// folder, printer or shredder target asks of the source.
#include "dragdrop.h"
#include "deletezero.h"

#include "filelist/addfile.h"
#include "filelist/filerec.h"
#include "shell/helpers.h"
#include "app/globals.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#define CCHNAMEBUF 261

PDRAGINFO pdinfoCurrent = NULL;

// The drag last discarded: a second DM_DISCARDOBJECT for it must not touch
// records the first one already freed.
static PDRAGINFO pdinfoDiscarded = NULL;

// Whether a target of this program (a folder that asks to render, a
// printer, the shredder) took the drag under way: what it does to the files
// is followed as it is done, so its end of the conversation leaves the
// records alone.
static BOOL fTargetHere = FALSE;

// The DRAGINFO of the list's own drag while DrgDrag runs: pdinfoCurrent is
// taken over by the drag-over of the list itself as the pointer crosses it.
static PDRAGINFO pdinfoListDrag = NULL;

static VOID SetProgressTitle(PCSZ pszAction, PCSZ pszPath)
{
    CHAR szTitle[CCHNAMEBUF + 64];
    if (pszAction)
        snprintf(szTitle, sizeof szTitle, "%s - %s %s", SZ_TITLE, pszAction, pszPath);
    else
        strcpy(szTitle, SZ_TITLE);
    WinSetWindowText(hwndFrame, szTitle);
}

// ---------------------------------------------------------------------------
// The list as a target

MRESULT DragOverList(PCNRDRAGINFO pcdi)
{
    USHORT usDrop = DOR_NEVERDROP;
    pdinfoCurrent = pcdi->pDragInfo;
    if (DrgAccessDraginfo(pdinfoCurrent)) {
        PDRAGITEM pditem = DrgQueryDragitemPtr(pdinfoCurrent, 0);
        if (pditem && pditem->hwndItem != hwndClient && DrgVerifyRMF(pditem, "DRM_OS2FILE", NULL))
            usDrop = DOR_DROP;
        DrgFreeDraginfo(pdinfoCurrent);
    }
    pdinfoCurrent = NULL;
    return MRFROM2SHORT(usDrop, DO_COPY);
}

// The dropped item's full path: the container name with a backslash after
// it and the source name, cut to a path's length.
static VOID QueryDroppedPath(PDRAGITEM pditem, PSZ pszPath)
{
    DrgQueryStrName(pditem->hstrContainerName, CCHMAXPATH, pszPath);
    size_t cch = strlen(pszPath);
    if (cch > 0 && pszPath[cch - 1] != '\\' && cch < CCHMAXPATH - 1) {
        pszPath[cch++] = '\\';
        pszPath[cch] = '\0';
    }
    DrgQueryStrName(pditem->hstrSourceName, ULONG(CCHMAXPATH - cch), pszPath + cch);
}

MRESULT DropOnList(PCNRDRAGINFO pcdi)
{
    SetWaitPointer(TRUE);
    pdinfoCurrent = pcdi->pDragInfo;
    if (DrgAccessDraginfo(pdinfoCurrent)) {
        CHAR szPath[CCHMAXPATH];
        ULONG cItems = DrgQueryDragitemCount(pdinfoCurrent);
        for (ULONG i = 0; i < cItems; i++) {
            PDRAGITEM pditem = DrgQueryDragitemPtr(pdinfoCurrent, i);
            QueryDroppedPath(pditem, szPath);
            AddFileToList(szPath, TRUE);
            DrgSendTransferMsg(pditem->hwndItem, DM_ENDCONVERSATION, MPFROMP((PVOID)pditem->ulItemID),
                               MPFROMLONG(DMFL_TARGETSUCCESSFUL));
        }
        DrgDeleteDraginfoStrHandles(pdinfoCurrent);
        DrgFreeDraginfo(pdinfoCurrent);
    }
    pdinfoCurrent = NULL;
    WinSendMsg(hwndList, CM_ARRANGE, 0, 0);
    WinSendMsg(hwndList, CM_INVALIDATEDETAILFIELDINFO, 0, 0);
    SetWaitPointer(FALSE);
    return 0;
}

// ---------------------------------------------------------------------------
// The list as a source

// One record's item: the folder and name of its file, offered for copy and
// move by source rendering, for the printer and for the shredder.
static VOID SetListDragitem(PDRAGINFO pdinfo, PFILEREC prec, ULONG iItem)
{
    DRAGITEM ditem;
    memset(&ditem, 0, sizeof ditem);
    ditem.hwndItem = hwndClient;
    ditem.ulItemID = (uintptr_t)prec;
    ditem.hstrType = DrgAddStrHandle("Unknown");
    ditem.hstrRMF = DrgAddStrHandle("(DRM_OS2FILE,DRM_DISCARD,DRM_PRINT)x(DRF_UNKNOWN)");
    ditem.hstrContainerName = DrgAddStrHandle(prec->pszDirectory);
    ditem.hstrSourceName = NULLHANDLE; // the target asks the source to render
    ditem.hstrTargetName = DrgAddStrHandle(prec->pszFileName);
    ditem.fsControl = DC_PREPARE;
    ditem.fsSupportedOps = DO_COPYABLE | DO_MOVEABLE;
    DrgSetDragitem(pdinfo, &ditem, sizeof ditem, iItem);
}

static VOID SetListDragimage(PDRAGIMAGE pdimg, PFILEREC prec, SHORT sOffset)
{
    CHAR szPath[CCHMAXPATH] = "";
    QueryRecordPath(prec, szPath);
    pdimg->cb = sizeof(DRAGIMAGE);
    pdimg->fl = DRG_ICON;
    pdimg->hImage = WinLoadFileIcon(szPath, FALSE);
    pdimg->cxOffset = sOffset;
    pdimg->cyOffset = sOffset;
}

MRESULT StartListDrag(PCNRDRAGINIT pcdi)
{
    if (!pcdi->pRecord)
        return 0;
    pdinfoDiscarded = NULL;
    fTargetHere = FALSE;
    PFILEREC precPointer = (PFILEREC)pcdi->pRecord;
    ULONG cItems = CountSelectedRecords(hwndList);
    BOOL fSelection = cItems > 0;
    if (!fSelection)
        cItems = 1;
    PDRAGIMAGE pdimg = (PDRAGIMAGE)calloc(cItems, sizeof(DRAGIMAGE));
    PDRAGINFO pdinfo = pdimg ? DrgAllocDraginfo(cItems) : NULL;
    if (!pdinfo) {
        free(pdimg);
        return 0;
    }
    pdinfo->usOperation = DO_DEFAULT;
    if (fSelection) {
        ULONG i = 0;
        for (PFILEREC prec = NextSelectedRecord(hwndList, NULL); prec && i < cItems;
             prec = NextSelectedRecord(hwndList, prec), i++) {
            SetListDragitem(pdinfo, prec, i);
            SetListDragimage(&pdimg[i], prec, SHORT(3 * i));
        }
    } else {
        SetListDragitem(pdinfo, precPointer, 0);
        SetListDragimage(&pdimg[0], precPointer, 3);
    }
    pdinfoCurrent = pdinfoListDrag = pdinfo;
    if (!DrgDrag(hwndClient, pdinfo, pdimg, cItems, VK_ENDDRAG, NULL)) {
        DrgDeleteDraginfoStrHandles(pdinfo);
        DrgFreeDraginfo(pdinfo);
    }
    pdinfoCurrent = pdinfoListDrag = NULL;
    free(pdimg);
    return 0;
}

// The item of the drag under way that names prec, or NULL: a record that a
// message names is only trusted while it is one of the dragged ones.
static PDRAGITEM FindDraggedItem(PFILEREC prec)
{
    if (!pdinfoListDrag || !prec)
        return NULL;
    ULONG cItems = DrgQueryDragitemCount(pdinfoListDrag);
    for (ULONG i = 0; i < cItems; i++) {
        PDRAGITEM pditem = DrgQueryDragitemPtr(pdinfoListDrag, i);
        if (pditem->hwndItem == hwndClient && pditem->ulItemID == (uintptr_t)prec)
            return pditem;
    }
    return NULL;
}

// A file manager moved the file itself and does not say where: the record,
// which would name a file that is no longer there, leaves the list.
MRESULT EndDraggedItem(PFILEREC prec, ULONG flResult)
{
    if (fTargetHere || !pdinfoListDrag || pdinfoListDrag->usOperation != DO_MOVE ||
        !(flResult & DMFL_TARGETSUCCESSFUL))
        return 0;
    PDRAGITEM pditem = FindDraggedItem(prec);
    if (!pditem)
        return 0;
    pditem->ulItemID = 0;
    RemoveOneRecord(hwndList, prec);
    WinSendMsg(hwndList, CM_ARRANGE, 0, 0);
    return 0;
}

// ---------------------------------------------------------------------------
// Rendering for the targets

static BOOL OnSameDrive(PCSZ pszSource, PCSZ pszTarget)
{
    return toupper((unsigned char)pszSource[0]) == toupper((unsigned char)pszTarget[0]);
}

// Copies the file for a move and deletes the source only once the copy is
// whole: data, EAs and times written, and the size the same.
static BOOL CopyThenDelete(PCSZ pszSource, PCSZ pszTarget)
{
    ULONG cbSource = QueryFileSize(pszSource);
    if (DosCopy(pszSource, pszTarget, DCPY_EXISTING) != NO_ERROR || !PathExists(pszTarget) ||
        QueryFileSize(pszTarget) != cbSource) {
        ReportFileError(HWND_DESKTOP, "Error copying %s.", pszSource);
        return FALSE;
    }
    if (DosDelete(pszSource) != NO_ERROR) {
        ReportFileError(HWND_DESKTOP, "Error deleting %s.", pszSource);
        return FALSE;
    }
    return TRUE;
}

// The record follows its file to the target's folder (and name).
static VOID MoveRecord(PFILEREC prec, PCSZ pszTarget)
{
    CHAR szDir[CCHNAMEBUF];
    strcpy(szDir, pszTarget);
    PSZ pszName = strrchr(szDir, '\\');
    if (!pszName)
        return;
    if (strcmp(pszName + 1, prec->pszFileName) != 0)
        ReplaceString(&prec->pszFileName, pszName + 1);
    pszName[1] = '\0';
    ReplaceString(&prec->pszDirectory, szDir);
    WinSendMsg(hwndList, CM_ARRANGE, 0, 0);
    WinSendMsg(hwndList, CM_INVALIDATEDETAILFIELDINFO, 0, 0);
}

// A move onto an existing file replaces it with a whole copy before the
// source goes, so that the file itself (under another name or drive) can
// never be deleted as the target.
static BOOL MoveFile(PFILEREC prec, PCSZ pszSource, PCSZ pszTarget)
{
    if (PathExists(pszTarget)) {
        if (!CopyThenDelete(pszSource, pszTarget))
            return FALSE;
    } else if (DosMove(pszSource, pszTarget) != NO_ERROR) {
        if (OnSameDrive(pszSource, pszTarget)) {
            ReportFileError(HWND_DESKTOP, "Error moving %s.", pszSource);
            return FALSE;
        }
        if (!CopyThenDelete(pszSource, pszTarget))
            return FALSE;
    }
    MoveRecord(prec, pszTarget);
    return TRUE;
}

static BOOL RenderFile(PDRAGTRANSFER pdxfer, PSZ pszSource, PSZ pszTarget)
{
    DrgQueryStrName(pdxfer->hstrRenderToName, CCHNAMEBUF - 1, pszTarget);
    PFILEREC prec = (PFILEREC)pdxfer->pditem->ulItemID;
    if (!QueryRecordPath(prec, pszSource))
        return FALSE;
    switch (pdxfer->usOperation) {
    case DO_COPY:
        SetProgressTitle("Copy", pszSource);
        if (DosCopy(pszSource, pszTarget, DCPY_EXISTING) != NO_ERROR) {
            ReportFileError(HWND_DESKTOP, "Error copying %s.", pszSource);
            return FALSE;
        }
        return TRUE;
    case DO_MOVE:
        SetProgressTitle("Move", pszSource);
        return MoveFile(prec, pszSource, pszTarget);
    default:
        MsgError(HWND_DESKTOP, SZ_TITLE, "Unsupported Operation !");
        return FALSE;
    }
}

MRESULT RenderDraggedFile(PDRAGTRANSFER pdxfer)
{
    fTargetHere = TRUE;
    SetWaitPointer(TRUE);
    PSZ pszSource = (PSZ)malloc(CCHNAMEBUF);
    PSZ pszTarget = (PSZ)malloc(CCHNAMEBUF);
    BOOL fOk = FALSE;
    if (!pszSource || !pszTarget)
        MsgError(HWND_DESKTOP, SZ_TITLE, "Couldn't allocate name buffer.");
    else
        fOk = RenderFile(pdxfer, pszSource, pszTarget);
    free(pszSource);
    free(pszTarget);
    WinPostMsg(pdxfer->hwndClient, DM_RENDERCOMPLETE, MPFROMP(pdxfer),
               MPFROMSHORT(fOk ? DMFL_RENDEROK : DMFL_RENDERFAIL));
    SetProgressTitle(NULL, NULL);
    SetWaitPointer(FALSE);
    return (MRESULT)FALSE;
}

MRESULT PrepareDraggedPrint(PDRAGITEM pditem)
{
    fTargetHere = TRUE;
    SetWaitPointer(TRUE);
    PFILEREC prec = (PFILEREC)pditem->ulItemID;
    pditem->hstrSourceName = DrgAddStrHandle(prec->pszFileName);
    SetWaitPointer(FALSE);
    return (MRESULT)DRR_TARGET;
}

// Deletes one dragged file and takes its record out of the list.
static VOID DiscardFile(PFILEREC prec)
{
    CHAR szPath[CCHMAXPATH] = "";
    QueryRecordPath(prec, szPath);
    SetProgressTitle("Delete", szPath);
    if (DosDelete(szPath) != NO_ERROR)
        ReportFileError(hwndClient, "Could not delete %s.", szPath);
    else
        RemoveOneRecord(hwndList, prec);
}

MRESULT DiscardDraggedFiles(PDRAGINFO pdinfo)
{
    fTargetHere = TRUE;
    if (pdinfo == pdinfoDiscarded)
        return (MRESULT)DRR_SOURCE;
    if (!MsgYesNo(HWND_DESKTOP, SZ_TITLE, "Delete selected files from your hard drive ?"))
        return (MRESULT)DRR_SOURCE;
    SetWaitPointer(TRUE);
    if (!DrgAccessDraginfo(pdinfo)) {
        MsgError(HWND_DESKTOP, SZ_TITLE, "Couldn't access drag info structure.");
        SetWaitPointer(FALSE);
        return (MRESULT)DRR_SOURCE;
    }
    pdinfoDiscarded = pdinfo;
    ULONG cItems = DrgQueryDragitemCount(pdinfo);
    for (ULONG i = 0; i < cItems; i++)
        DiscardFile((PFILEREC)DrgQueryDragitemPtr(pdinfo, i)->ulItemID);
    WinSendMsg(hwndList, CM_ARRANGE, 0, 0);
    DrgDeleteDraginfoStrHandles(pdinfo);
    DrgFreeDraginfo(pdinfo);
    pdinfoCurrent = NULL;
    SetProgressTitle(NULL, NULL);
    SetWaitPointer(FALSE);
    return (MRESULT)DRR_SOURCE;
}
