// Files-list files and the recent lists: the file format, saving and
// opening, the most-recent-first lists and the Files menu commands.
#include "listfile.h"

#include "addfile.h"
#include "filerec.h"
#include "ids.h"
#include "sort.h"
#include "shell/helpers.h"
#include "shell/settings.h"
#include "app/globals.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define SZ_LISTMASK "*.twk"
// Room for an entry whose every character is a doubled "~".
#define CCHMENUTEXT (2 * CCHPATHBUF + 32)
// Files read before the list gets them in one insert.
#define CLISTBATCH 256

// ---------------------------------------------------------------------------
// The file format

static VOID StoreULong(BYTE *pb, ULONG ul)
{
    pb[0] = BYTE(ul);
    pb[1] = BYTE(ul >> 8);
    pb[2] = BYTE(ul >> 16);
    pb[3] = BYTE(ul >> 24);
}

ULONG ParseFilesList(const BYTE *pb, ULONG cb, PFNLISTPATH pfnPath, PVOID pArg, PULONG pcTooLong)
{
    ULONG cTooLong = 0;
    if (pcTooLong)
        *pcTooLong = 0;
    if (cb < CB_LISTFILE_MAGIC || memcmp(pb, LISTFILE_MAGIC, CB_LISTFILE_MAGIC) != 0)
        return LISTFILE_NOTALIST;
    // The version word is not looked at: every version lays out its paths
    // alike.
    ULONG off = CB_LISTFILE_HEADER + CB_LISTFILE_RESERVED;
    while (off < cb) {
        PCSZ pszPath = (PCSZ)(pb + off);
        const void *pvNul = memchr(pszPath, '\0', cb - off);
        if (!pvNul)
            return LISTFILE_DAMAGED;
        ULONG cch = ULONG((const BYTE *)pvNul - (pb + off));
        if (cch >= CCHMAXPATH) {
            cTooLong++;
            if (pcTooLong)
                *pcTooLong = cTooLong;
        } else if (cch > 0) {
            pfnPath(pszPath, pArg);
        }
        // Past the NUL lie the next record's reserved bytes or the end marker.
        if (cb - off - cch - 1 < CB_LISTFILE_RESERVED)
            break;
        off += cch + 1 + CB_LISTFILE_RESERVED;
    }
    return LISTFILE_READ;
}

PBYTE BuildFilesList(HWND hwndCnr, PULONG pcb)
{
    ULONG cb = CB_LISTFILE_HEADER + CB_LISTFILE_RESERVED;
    for (PFILEREC prec = NextRecord(hwndCnr, NULL); prec; prec = NextRecord(hwndCnr, prec))
        cb += CB_LISTFILE_RESERVED + ULONG(strlen(prec->pszDirectory) + strlen(prec->pszFileName) + 1);
    PBYTE pb = (PBYTE)calloc(1, cb);
    if (!pb)
        return NULL;
    memcpy(pb, LISTFILE_MAGIC, CB_LISTFILE_MAGIC);
    StoreULong(pb + CB_LISTFILE_MAGIC, VERREL_CURRENT);
    // The reserved words and the end marker stay zero from calloc.
    ULONG off = CB_LISTFILE_HEADER;
    for (PFILEREC prec = NextRecord(hwndCnr, NULL); prec; prec = NextRecord(hwndCnr, prec)) {
        off += CB_LISTFILE_RESERVED;
        size_t cchDir = strlen(prec->pszDirectory);
        size_t cchName = strlen(prec->pszFileName);
        memcpy(pb + off, prec->pszDirectory, cchDir);
        memcpy(pb + off + cchDir, prec->pszFileName, cchName + 1);
        off += ULONG(cchDir + cchName + 1);
    }
    *pcb = cb;
    return pb;
}

// ---------------------------------------------------------------------------
// Saving

static VOID ReportOpenFailure(VOID)
{
    MsgError(hwndClient, SZ_TITLE, "Could not open file.");
}

static VOID ReportWriteFailure(PCSZ pszName)
{
    CHAR szText[CCHMAXPATH + 96];
    snprintf(szText, sizeof szText, "Could not write file %s. The files list was not saved.", pszName);
    MsgError(hwndClient, SZ_TITLE, szText);
}

// A save writes under a hidden name beside the list that carries the saving
// process's id and a check value of the list's name:
// "<folder>.~twk<process id>.<check>.<n>.tmp". A save killed midway leaves
// its file behind; the next save of the same list removes those whose
// process has ended, never one of a process that still runs (it may be
// writing it) nor one of another list.
#define SZ_TEMPPREFIX ".~twk"

// The length of the folder part of a path, separator included.
static size_t FolderLength(PCSZ pszName)
{
    size_t cch = 0;
    for (size_t i = 0; pszName[i]; i++)
        if (pszName[i] == '\\' || pszName[i] == '/' || pszName[i] == ':')
            cch = i + 1;
    return cch;
}

// FNV-1a over the list's own name in upper case, as names are found
// without regard to case.
static ULONG CheckOfListName(PCSZ pszName)
{
    ULONG ulCheck = 2166136261u;
    for (PCSZ psz = pszName + FolderLength(pszName); *psz; psz++)
        ulCheck = (ulCheck ^ (UCHAR)toupper((UCHAR)*psz)) * 16777619u;
    return ulCheck;
}

static PID QueryProcessId(VOID)
{
    PPIB ppib = NULL;
    DosGetInfoBlocks(NULL, &ppib);
    return ppib ? ppib->pib_ulpid : 0;
}

// A hidden name beside pszName for the new file while it is written; FALSE
// when it would not fit a path.
static BOOL MakeTempName(PCSZ pszName, ULONG ulUnique, PSZ pszTemp)
{
    int cch = snprintf(pszTemp, CCHMAXPATH, "%.*s" SZ_TEMPPREFIX "%lu.%08lX.%lu.tmp", int(FolderLength(pszName)),
                       pszName, (unsigned long)QueryProcessId(), (unsigned long)CheckOfListName(pszName),
                       (unsigned long)ulUnique);
    return cch > 0 && cch < CCHMAXPATH;
}

// Whether a name found beside the list is the temporary file of a save of
// the same list by a process that has ended.
static BOOL IsStaleTempFile(PCSZ pszFound, ULONG ulCheck)
{
    unsigned long ulPid = 0, ulFoundCheck = 0, ulUnique = 0;
    int cchMatched = 0;
    if (sscanf(pszFound, SZ_TEMPPREFIX "%lu.%8lx.%lu.tmp%n", &ulPid, &ulFoundCheck, &ulUnique, &cchMatched) != 3 ||
        cchMatched == 0 || pszFound[cchMatched] != '\0')
        return FALSE;
    return ulFoundCheck == ulCheck && ulPid != QueryProcessId() &&
           DosVerifyPidTid(PID(ulPid), 1) == ERROR_INVALID_PROCID;
}

static VOID RemoveStaleTempFiles(PCSZ pszName)
{
    size_t cchFolder = FolderLength(pszName);
    CHAR szPath[CCHMAXPATH];
    if (cchFolder + sizeof SZ_TEMPPREFIX "*.tmp" > CCHMAXPATH)
        return;
    snprintf(szPath, sizeof szPath, "%.*s" SZ_TEMPPREFIX "*.tmp", int(cchFolder), pszName);
    ULONG ulCheck = CheckOfListName(pszName);
    HDIR hdir = HDIR_CREATE;
    FILEFINDBUF3 ffb;
    ULONG cFound = 1;
    APIRET rc = DosFindFirst(szPath, &hdir, FILE_HIDDEN | FILE_READONLY | FILE_ARCHIVED, &ffb, sizeof ffb, &cFound,
                             FIL_STANDARD);
    if (rc != NO_ERROR)
        return;
    while (rc == NO_ERROR) {
        if (IsStaleTempFile(ffb.achName, ulCheck) && cchFolder + strlen(ffb.achName) < CCHMAXPATH) {
            snprintf(szPath, sizeof szPath, "%.*s%s", int(cchFolder), pszName, ffb.achName);
            DosDelete(szPath);
        }
        cFound = 1;
        rc = DosFindNext(hdir, &ffb, sizeof ffb, &cFound);
    }
    DosFindClose(hdir);
}

// Creates a new temporary file beside pszName; its name in pszTemp.
static APIRET CreateTempFile(PCSZ pszName, PSZ pszTemp, PHFILE phf)
{
    static ULONG ulCounter;
    APIRET rc = ERROR_OPEN_FAILED;
    for (int iTry = 0; iTry < 16 && rc == ERROR_OPEN_FAILED; iTry++) {
        if (!MakeTempName(pszName, ++ulCounter, pszTemp))
            return ERROR_FILENAME_EXCED_RANGE;
        ULONG ulAction = 0;
        rc = DosOpen(pszTemp, phf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                     OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE, NULL);
    }
    return rc;
}

static BOOL WriteWhole(HFILE hf, const BYTE *pb, ULONG cb)
{
    while (cb > 0) {
        ULONG cbDone = 0;
        if (DosWrite(hf, pb, cb, &cbDone) != NO_ERROR || cbDone == 0)
            return FALSE;
        pb += cbDone;
        cb -= cbDone;
    }
    return TRUE;
}

// An old list's EAs (its annotations among them) and permissions carry over
// to the new one: the temporary file becomes a copy of the old file, which
// is then emptied and written. FALSE, with no handle open, when the old
// file exists and cannot be copied or replaced.
static BOOL TakeOverOldFile(PCSZ pszName, PCSZ pszTemp, PHFILE phf)
{
    FILESTATUS3 fs;
    if (DosQueryPathInfo(pszName, FIL_STANDARD, &fs, sizeof fs) != NO_ERROR)
        return TRUE;
    DosClose(*phf);
    *phf = NULLHANDLE;
    if (fs.attrFile & (FILE_READONLY | FILE_DIRECTORY))
        return FALSE;
    if (DosCopy(pszName, pszTemp, DCPY_EXISTING) != NO_ERROR)
        return FALSE;
    ULONG ulAction = 0;
    return DosOpen(pszTemp, phf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                   OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE, NULL) == NO_ERROR;
}

// The new file is written whole under a temporary name and then copied over
// the old one, which the copy replaces in one step: a failure at any point
// leaves the old file as it was.
BOOL SaveFilesList(PCSZ pszName)
{
    ULONG cb = 0;
    PBYTE pb = BuildFilesList(hwndList, &cb);
    if (!pb) {
        MsgError(hwndClient, SZ_TITLE, "Not enough memory to save the files list.");
        return FALSE;
    }
    CHAR szTemp[CCHMAXPATH];
    HFILE hf = NULLHANDLE;
    RemoveStaleTempFiles(pszName);
    if (CreateTempFile(pszName, szTemp, &hf) != NO_ERROR) {
        free(pb);
        ReportOpenFailure();
        return FALSE;
    }
    if (!TakeOverOldFile(pszName, szTemp, &hf)) {
        free(pb);
        DosDelete(szTemp);
        ReportWriteFailure(pszName);
        return FALSE;
    }
    BOOL fWritten = WriteWhole(hf, pb, cb);
    free(pb);
    if (DosClose(hf) != NO_ERROR)
        fWritten = FALSE;
    if (fWritten)
        fWritten = DosCopy(szTemp, pszName, DCPY_EXISTING) == NO_ERROR;
    DosDelete(szTemp);
    if (!fWritten) {
        ReportWriteFailure(pszName);
        return FALSE;
    }
    UpdateRecentMenu(pszName);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Opening

// An ending program adds no more: a list of many files would otherwise keep
// it from ending for as long as the reading takes. The records go to the
// list in batches of CLISTBATCH, in the order the list file names them.
static VOID AddListedFile(PCSZ pszPath, PVOID pArg)
{
    PRECORDBATCH pbatch = (PRECORDBATCH)pArg;
    if (QuitRequested())
        return;
    PFILEREC prec = ReadNewFileRecord(pszPath);
    if (prec)
        AddToBatch(pbatch, prec);
    if (pbatch->cRecords >= CLISTBATCH)
        InsertBatch(pbatch);
}

// The whole file in one malloc'ed block; NULL (reported) when it cannot be
// read.
static PBYTE ReadWholeFile(PCSZ pszName, PULONG pcb)
{
    HFILE hf = NULLHANDLE;
    ULONG ulAction = 0;
    if (DosOpen(pszName, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, NULL) != NO_ERROR) {
        ReportOpenFailure();
        return NULL;
    }
    FILESTATUS3 fs;
    PBYTE pb = NULL;
    ULONG cb = 0;
    BOOL fRead = DosQueryFileInfo(hf, FIL_STANDARD, &fs, sizeof fs) == NO_ERROR;
    if (fRead)
        pb = (PBYTE)malloc(fs.cbFile ? fs.cbFile : 1);
    while (pb && fRead && cb < fs.cbFile) {
        ULONG cbDone = 0;
        fRead = DosRead(hf, pb + cb, fs.cbFile - cb, &cbDone) == NO_ERROR;
        if (cbDone == 0)
            break; // the file became shorter: what was read is what there is
        cb += cbDone;
    }
    DosClose(hf);
    if (!pb || !fRead) {
        free(pb);
        ReportOpenFailure();
        return NULL;
    }
    *pcb = cb;
    return pb;
}

// One message for all the paths of a list that no path buffer can hold.
static VOID ReportTooLongPaths(PCSZ pszName, ULONG cTooLong)
{
    CHAR szText[CCHMAXPATH + 160];
    if (cTooLong == 1)
        snprintf(szText, sizeof szText,
                 "One file named in the files list %s has a path longer than 259 characters. It was skipped; "
                 "the other files were added.",
                 pszName);
    else
        snprintf(szText, sizeof szText,
                 "%lu files named in the files list %s have paths longer than 259 characters. They were skipped; "
                 "the other files were added.",
                 (unsigned long)cTooLong, pszName);
    MsgError(hwndClient, SZ_TITLE, szText);
}

BOOL OpenFilesList(PCSZ pszName)
{
    ULONG cb = 0;
    PBYTE pb = ReadWholeFile(pszName, &cb);
    if (!pb)
        return FALSE;
    ULONG cTooLong = 0;
    RECORDBATCH batch = {NULL, NULL, 0};
    BeginMissingFileReports();
    ULONG ulRead = ParseFilesList(pb, cb, AddListedFile, &batch, &cTooLong);
    InsertBatch(&batch);
    EndMissingFileReports();
    free(pb);
    if (ulRead == LISTFILE_NOTALIST) {
        MsgError(hwndClient, SZ_TITLE, "Not a Quorvane file.");
        return FALSE;
    }
    WinSendMsg(hwndList, CM_INVALIDATEDETAILFIELDINFO, 0, 0);
    WinSendMsg(hwndList, CM_ARRANGE, 0, 0);
    if (cTooLong > 0)
        ReportTooLongPaths(pszName, cTooLong);
    if (ulRead == LISTFILE_DAMAGED) {
        CHAR szText[CCHMAXPATH + 128];
        snprintf(szText, sizeof szText,
                 "The files list %s is damaged. Only the files named before the damaged part were added.", pszName);
        MsgError(hwndClient, SZ_TITLE, szText);
    }
    UpdateRecentMenu(pszName);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Most-recent-first lists

BOOL AddToHistory(PSZ apsz[], SHORT c, PCSZ pszName)
{
    if (c <= 0 || !pszName || !*pszName || strlen(pszName) >= CCHPATHBUF)
        return FALSE;
    // The name may be one of the entries that move.
    CHAR szName[CCHPATHBUF];
    strcpy(szName, pszName);
    BOOL fFound = FALSE;
    SHORT cKept = 0;
    for (SHORT i = 0; i < c; i++) {
        if (CompareText(apsz[i], szName) == 0) {
            fFound = TRUE;
            continue;
        }
        if (cKept != i)
            strcpy(apsz[cKept], apsz[i]);
        cKept++;
    }
    for (SHORT i = cKept; i < c; i++)
        apsz[i][0] = '\0';
    for (SHORT i = c - 1; i > 0; i--)
        strcpy(apsz[i], apsz[i - 1]);
    strcpy(apsz[0], szName);
    return fFound;
}

// A menu takes a "~" as its mnemonic marker; "~~" shows one "~", as a
// name such as C:\~notes\work.twk holds it.
static VOID EscapeTildes(PCSZ pszText, PSZ pszOut)
{
    for (; *pszText; pszText++) {
        if (*pszText == '~')
            *pszOut++ = '~';
        *pszOut++ = *pszText;
    }
    *pszOut = '\0';
}

VOID UpdateRecentMenu(PCSZ pszName)
{
    if (pszName)
        AddToHistory(apszHistory, CHISTORY, pszName);
    HWND hwndMenu = WinWindowFromID(WinQueryWindow(hwndClient, QW_PARENT), FID_MENU);
    for (USHORT i = 0; i < CHISTORY; i++) {
        CHAR szEntry[2 * CCHPATHBUF];
        CHAR szText[CCHMENUTEXT];
        EscapeTildes(apszHistory[i], szEntry);
        snprintf(szText, sizeof szText, "%d. %s \tAlt+%d", i + 1, szEntry, i + 1);
        WinSendMsg(hwndMenu, MM_SETITEMTEXT, MPFROMSHORT(IDM_HISTORY1 + i), MPFROMP(szText));
        WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(IDM_HISTORY1 + i, TRUE),
                   MPFROM2SHORT(MIA_DISABLED, apszHistory[i][0] ? 0 : MIA_DISABLED));
    }
}

// ---------------------------------------------------------------------------
// The commands

// Opening a list replaces the present one unless files are appended.
static VOID ClearUnlessAppending(VOID)
{
    if (winfo.flOptions & WO_APPEND)
        return;
    SetWaitPointer(TRUE);
    RemoveFileRecords(TRUE);
    SetWaitPointer(FALSE);
}

// The files-list dialog: open-style for both uses, so that a typed name is
// taken as it is, without an added extension or a question.
// The mask of files lists in the current list's folder; the mask alone
// (the dialog then opens where it was last used) without a current list.
static VOID MakeListMask(PSZ pszMask)
{
    size_t cchFolder = FolderLength(szListFile);
    if (cchFolder + sizeof SZ_LISTMASK > CCHMAXPATH)
        cchFolder = 0;
    memcpy(pszMask, szListFile, cchFolder);
    strcpy(pszMask + cchFolder, SZ_LISTMASK);
}

static BOOL AskListName(HWND hwndClient, PCSZ pszTitle, USHORT idHelp)
{
    fdlgShared.pszTitle = (PSZ)pszTitle;
    fdlgShared.fl = FDS_OPEN_DIALOG | FDS_CENTER;
    fdlgShared.ulUser = idHelp;
    MakeListMask(fdlgShared.szFullFile);
    return WinFileDlg(HWND_DESKTOP, hwndClient, &fdlgShared) && fdlgShared.lReturn == DID_OK;
}

VOID OpenListFromDialog(HWND hwndClient)
{
    if (!AskListName(hwndClient, "Open Files File", IDM_OPENLIST))
        return;
    ClearUnlessAppending();
    SetWaitPointer(TRUE);
    if (OpenFilesList(fdlgShared.szFullFile))
        strcpy(szListFile, fdlgShared.szFullFile);
    SetWaitPointer(FALSE);
}

VOID SaveCurrentList(HWND hwndClient)
{
    if (!szListFile[0]) {
        WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_SAVEAS), 0);
        return;
    }
    SetWaitPointer(TRUE);
    SaveFilesList(szListFile);
    SetWaitPointer(FALSE);
}

VOID SaveListAs(HWND hwndClient)
{
    if (!AskListName(hwndClient, "Save as", IDM_SAVEAS))
        return;
    SetWaitPointer(TRUE);
    if (SaveFilesList(fdlgShared.szFullFile))
        strcpy(szListFile, fdlgShared.szFullFile);
    SetWaitPointer(FALSE);
}

VOID OpenRecentList(HWND, ULONG iEntry)
{
    if (iEntry >= CHISTORY || !apszHistory[iEntry][0])
        return;
    ClearUnlessAppending();
    strcpy(szListFile, apszHistory[iEntry]);
    SetWaitPointer(TRUE);
    OpenFilesList(szListFile);
    SetWaitPointer(FALSE);
}
