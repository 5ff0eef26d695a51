// Delete files and zero size files: one dialog template, two procedures.
// The dialog is modal, so the selection cannot change between the list it
// shows and the files OK handles.
#include "deletezero.h"

#include "ids.h"
#include "filelist/filerec.h"
#include "shell/helpers.h"
#include "app/globals.h"

#include <stdio.h>

// Fills the dialog's list box with the full path of every selected record.
static VOID InitFilesDialog(HWND hwnd, PCSZ pszTitle)
{
    WinSetWindowText(hwnd, pszTitle);
    SetWaitPointer(TRUE);
    HWND hwndBox = WinWindowFromID(hwnd, ID_DELETELIST);
    CHAR szPath[CCHMAXPATH];
    for (PFILEREC prec = NextSelectedRecord(hwndList, NULL); prec; prec = NextSelectedRecord(hwndList, prec))
        if (QueryRecordPath(prec, szPath))
            WinSendMsg(hwndBox, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(szPath));
    SetWaitPointer(FALSE);
}

VOID ReportFileError(HWND hwndOwner, PCSZ pszFormat, PCSZ pszPath)
{
    CHAR szText[CCHMAXPATH + 128];
    snprintf(szText, sizeof szText, pszFormat, pszPath);
    MsgError(hwndOwner, SZ_TITLE, szText);
}

BOOL TruncateFile(PCSZ pszPath)
{
    HFILE hf = NULLHANDLE;
    ULONG ulAction = 0;
    if (DosOpen(pszPath, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_WRITEONLY, NULL) != NO_ERROR)
        return FALSE;
    BOOL fOk = DosSetFileSize(hf, 0) == NO_ERROR;
    DosClose(hf);
    return fOk;
}

// Every selected file truncated; the records keep their date and time,
// and the file count stays.
static VOID ZeroSelectedFiles(HWND hwnd)
{
    SetWaitPointer(TRUE);
    CHAR szPath[CCHMAXPATH];
    for (PFILEREC prec = NextSelectedRecord(hwndList, NULL); prec; prec = NextSelectedRecord(hwndList, prec)) {
        if (QueryRecordPath(prec, szPath) && TruncateFile(szPath)) {
            listTotalBytes -= prec->cbFile;
            prec->cbFile = 0;
            InvalidateSummary(hwndList, FALSE);
        } else {
            ReportFileError(hwnd, "Could not zero size %s.", szPath);
        }
    }
    WinSendMsg(hwndList, CM_INVALIDATEDETAILFIELDINFO, 0, 0);
    SetWaitPointer(FALSE);
    WinDismissDlg(hwnd, DID_OK);
}

// Every selected file deleted and its record removed; a file that stays
// keeps its record, still selected.
static VOID DeleteSelectedFiles(HWND hwnd)
{
    SetWaitPointer(TRUE);
    CHAR szPath[CCHMAXPATH];
    PFILEREC prec = NextSelectedRecord(hwndList, NULL);
    while (prec) {
        // The next record is found while the current one still stands.
        PFILEREC precNext = NextSelectedRecord(hwndList, prec);
        if (QueryRecordPath(prec, szPath) && DosDelete(szPath) == NO_ERROR)
            RemoveOneRecord(hwndList, prec);
        else
            ReportFileError(hwnd, "Could not delete %s.", szPath);
        prec = precNext;
    }
    WinSendMsg(hwndList, CM_ARRANGE, 0, 0);
    WinSendMsg(hwndList, CM_INVALIDATEDETAILFIELDINFO, 0, 0);
    SetWaitPointer(FALSE);
    WinDismissDlg(hwnd, DID_OK);
}

// OK runs the dialog's operation; Cancel and the close button change nothing.
static MRESULT FilesCommand(HWND hwnd, USHORT idCommand, VOID (*pfnOperation)(HWND))
{
    if (idCommand == DID_OK)
        pfnOperation(hwnd);
    else
        WinDismissDlg(hwnd, 0);
    return 0;
}

// The dialog has no panel of its own: its command's panel tells what OK does.
static MRESULT ShowCommandHelp(USHORT idCommand)
{
    WinSendMsg(hwndHelp, HM_DISPLAY_HELP, MPFROMSHORT(idCommand), MPFROMSHORT(HM_RESOURCEID));
    return 0;
}

MRESULT EXPENTRY DeleteFilesProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        InitFilesDialog(hwnd, "Delete Files");
        return (MRESULT)FALSE;
    case WM_COMMAND:
        return FilesCommand(hwnd, SHORT1FROMMP(mp1), DeleteSelectedFiles);
    case WM_HELP:
        return ShowCommandHelp(IDM_DELETEFILES);
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT EXPENTRY ZeroSizeFilesProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        InitFilesDialog(hwnd, "Zero Size Files");
        return (MRESULT)FALSE;
    case WM_COMMAND:
        return FilesCommand(hwnd, SHORT1FROMMP(mp1), ZeroSelectedFiles);
    case WM_HELP:
        return ShowCommandHelp(IDM_ZEROSIZE);
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
