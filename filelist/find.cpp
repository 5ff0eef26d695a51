// The Find Files dialog and the search thread.
#include "find.h"

#include "addfile.h"
#include "filerec.h"
#include "ids.h"
#include "listfile.h"
#include "shell/helpers.h"
#include "shell/settings.h"
#include "app/globals.h"
#include "status/country.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define SZ_TITLE "Quorvane"
#define CCHDIRBUF (CCHMAXPATH + 1) // the walk's directory buffer: a path and a backslash
#define CB_FINDSTACK 65536
#define CANCEL_WAIT_MS 5000
// The pattern field takes more than a path, so that a longer pattern pasted
// into it is refused whole instead of being cut to another path.
#define CCHPATTERNFIELD (2 * CCHMAXPATH)

// Set when the search has reported a path too long to follow.
static BOOL fReportedLongPath;
// Set while the search is below the directory it started in.
static BOOL fBelowStart;
// Set from the start of a search thread until it has ended: a thread that a
// cancelled search stopped waiting for (one held in a system call, or by a
// message box) must end before another search may use the statics above.
static std::atomic<BOOL> fSearchThreadAlive;

BOOL IsFindPattern(PCSZ pszPattern)
{
    return pszPattern[0] && pszPattern[1] == ':' && pszPattern[2] == '\\';
}

// ---------------------------------------------------------------------------
// The search thread

static VOID PostToDialog(ULONG msg, MPARAM mp1, MPARAM mp2)
{
    WinPostMsg(hwndWorkerDlg.load(), msg, mp1, mp2);
}

// The dialog frees the copy once it has shown it.
static VOID PostDirectory(PCSZ pszDir)
{
    PSZ psz = strdup(pszDir);
    if (psz && !WinPostMsg(hwndWorkerDlg.load(), WM_FINDDIR, psz, 0))
        free(psz);
}

static VOID ReportLongPath(PCSZ pszDir, PCSZ pszName)
{
    if (fReportedLongPath)
        return;
    fReportedLongPath = TRUE;
    CHAR szText[2 * CCHMAXPATH + 160];
    snprintf(szText, sizeof szText,
             "%s\\%s is longer than %d characters; it and any other path that long are skipped.", pszDir, pszName,
             CCHMAXPATH - 1);
    MsgError(HWND_DESKTOP, SZ_TITLE, szText);
}

// findWork = the directory with one trailing backslash.
static VOID SetWorkDirectory(PCSZ pszDir)
{
    size_t cch = strlen(pszDir);
    memcpy(findWork, pszDir, cch + 1);
    if (cch == 0 || pszDir[cch - 1] != '\\')
        strcpy(findWork + cch, "\\");
}

// The matching files of the current directory, added to the list. TRUE
// when at least one was found.
static BOOL AddMatchingFiles(PCSZ pszMask, PULONG pcFiles, PULONG pcbFiles)
{
    HDIR hdir = HDIR_CREATE;
    FILEFINDBUF3 ffb;
    ULONG cFound = 1;
    BOOL fAny = FALSE;
    size_t cchDir = strlen(findWork);
    APIRET rc = DosFindFirst(pszMask, &hdir, 0, &ffb, sizeof ffb, &cFound, FIL_STANDARD);
    while (rc == NO_ERROR && cFound == 1 && fWorkerRunning.load()) {
        fAny = TRUE;
        if (cchDir + strlen(ffb.achName) >= CCHMAXPATH) {
            ReportLongPath(findWork, ffb.achName);
        } else {
            CHAR szPath[CCHMAXPATH];
            snprintf(szPath, sizeof szPath, "%s%s", findWork, ffb.achName);
            AddFileToList(szPath, FALSE);
            *pcFiles += 1;
            *pcbFiles += ffb.cbFile;
            PostToDialog(WM_FINDPROGRESS, MPFROMLONG(*pcFiles), MPFROMLONG(*pcbFiles));
        }
        rc = DosFindNext(hdir, &ffb, sizeof ffb, &cFound);
    }
    if (hdir != HDIR_CREATE)
        DosFindClose(hdir);
    return fAny;
}

// Searches each subdirectory of the current directory in turn; FALSE as
// soon as one cannot be entered.
static BOOL SearchSubdirectories(PSZ pszDir, PCSZ pszMask, BOOL fFoundHere, PULONG pcFiles, PULONG pcbFiles)
{
    HDIR hdir = HDIR_CREATE;
    FILEFINDBUF3 ffb;
    ULONG cFound = 1;
    BOOL fOk = TRUE;
    APIRET rc = DosFindFirst("*", &hdir, MUST_HAVE_DIRECTORY | FILE_DIRECTORY, &ffb, sizeof ffb, &cFound,
                             FIL_STANDARD);
    while (fOk && rc == NO_ERROR && cFound == 1 && fWorkerRunning.load()) {
        if (ffb.achName[0] != '.') {
            size_t cch = strlen(pszDir);
            BOOL fSlash = cch > 0 && pszDir[cch - 1] == '\\';
            if (cch + (fSlash ? 0 : 1) + strlen(ffb.achName) >= CCHMAXPATH) {
                ReportLongPath(pszDir, ffb.achName);
            } else {
                snprintf(pszDir + cch, CCHDIRBUF - cch, "%s%s", fSlash ? "" : "\\", ffb.achName);
                if (fFoundHere) {
                    WinPostMsg(hwndList, CM_INVALIDATEDETAILFIELDINFO, 0, 0);
                    WinPostMsg(hwndList, CM_ARRANGE, 0, 0);
                }
                BOOL fWasBelow = fBelowStart;
                fBelowStart = TRUE;
                fOk = SearchDirectory(pszDir, pszMask, pcFiles, pcbFiles);
                fBelowStart = fWasBelow;
                // Back to this directory's name (C:\SUB becomes C:); the
                // next subdirectory is entered by its full path.
                PSZ pszCut = strrchr(pszDir + 1, '\\');
                if (pszCut)
                    *pszCut = '\0';
            }
        }
        if (fOk)
            rc = DosFindNext(hdir, &ffb, sizeof ffb, &cFound);
    }
    if (hdir != HDIR_CREATE)
        DosFindClose(hdir);
    return fOk;
}

BOOL SearchDirectory(PSZ pszDir, PCSZ pszMask, PULONG pcFiles, PULONG pcbFiles)
{
    PostDirectory(pszDir);
    APIRET rc = DosSetCurrentDir(pszDir);
    // A subdirectory removed since it was listed is no longer part of the
    // tree: the walk goes on without it.
    if (fBelowStart && (rc == ERROR_PATH_NOT_FOUND || rc == ERROR_FILE_NOT_FOUND))
        return TRUE;
    if (rc != NO_ERROR) {
        CHAR szText[CCHMAXPATH + 32];
        snprintf(szText, sizeof szText, "Error accessing %s.", pszDir);
        MsgError(HWND_DESKTOP, SZ_TITLE, szText);
        return FALSE;
    }
    SetWorkDirectory(pszDir);
    BOOL fFound = AddMatchingFiles(pszMask, pcFiles, pcbFiles);
    if (!searchSubdirs)
        return TRUE;
    return SearchSubdirectories(pszDir, pszMask, fFound, pcFiles, pcbFiles);
}

// The directory and mask of the pattern in findWork: C:\*.TXT gives the
// root C:\ and *.TXT; C:\OS2\*.EXE gives C:\OS2 and *.EXE.
static VOID SplitPattern(PSZ pszDir, PSZ pszMask)
{
    strcpy(pszDir, findWork);
    PSZ pszLast = strrchr(pszDir, '\\');
    strcpy(pszMask, pszLast + 1);
    *pszLast = '\0';
    if (strlen(pszDir) == 2)
        strcpy(pszDir + 2, "\\");
}

VOID FindThread(PVOID pvArg)
{
    (void)pvArg;
    HAB habThread = WinInitialize(0);
    HMQ hmqThread = WinCreateMsgQueue(habThread, 0);
    PSZ pszDir = (PSZ)calloc(1, CCHDIRBUF);
    PSZ pszMask = (PSZ)calloc(1, CCHDIRBUF);
    ULONG cFiles = 0, cbFiles = 0;
    BOOL fOk = FALSE;
    if (pszDir && pszMask) {
        SplitPattern(pszDir, pszMask);
        // What was current before is current again afterwards.
        ULONG ulDisk = 0, ulMap = 0;
        DosQueryCurrentDisk(&ulDisk, &ulMap);
        ULONG ulSearchDisk = ULONG((pszDir[0] & ~0x20) - 'A' + 1);
        CHAR szOldDir[CCHMAXPATH] = "\\";
        ULONG cb = sizeof szOldDir - 1;
        if (DosQueryCurrentDir(ulSearchDisk, (PBYTE)szOldDir + 1, &cb) != NO_ERROR)
            szOldDir[1] = '\0';
        fReportedLongPath = FALSE;
        fBelowStart = FALSE;
        DosSetDefaultDisk(ulSearchDisk);
        fOk = SearchDirectory(pszDir, pszMask, &cFiles, &cbFiles);
        DosSetCurrentDir(szOldDir);
        DosSetDefaultDisk(ulDisk);
    }
    free(pszDir);
    free(pszMask);
    if (fWorkerRunning.load() && !fOk)
        PostToDialog(WM_FINDFAILED, 0, 0);
    else
        PostToDialog(WM_FINDDONE, MPFROMLONG(cFiles), MPFROMLONG(cbFiles));
    WinDestroyMsgQueue(hmqThread);
    WinTerminate(habThread);
    fWorkerRunning = FALSE;
    DosPostEventSem(hevWorkerDone);
    fSearchThreadAlive = FALSE;
}

// ---------------------------------------------------------------------------
// The dialog

static VOID RedrawList(VOID)
{
    WinSendMsg(hwndList, CM_INVALIDATEDETAILFIELDINFO, 0, 0);
    WinSendMsg(hwndList, CM_ARRANGE, 0, 0);
}

static VOID EnableClose(HWND hwnd, BOOL fEnable)
{
    HWND hwndSysMenu = WinWindowFromID(hwnd, FID_SYSMENU);
    WinSendMsg(hwndSysMenu, MM_SETITEMATTR, MPFROM2SHORT(SC_CLOSE, TRUE),
               MPFROM2SHORT(MIA_DISABLED, fEnable ? 0 : MIA_DISABLED));
}

// Which push button Enter presses.
static VOID SetDefaultButton(HWND hwnd, ULONG idDefault)
{
    ULONG idOther = idDefault == DID_OK ? DID_CANCEL : DID_OK;
    WinSendDlgItemMsg(hwnd, idOther, BM_SETDEFAULT, MPFROMSHORT(FALSE), 0);
    WinSendDlgItemMsg(hwnd, idDefault, BM_SETDEFAULT, MPFROMSHORT(TRUE), 0);
}

static BOOL InitFindDlg(HWND hwnd)
{
    fWorkerRunning = FALSE;
    hwndWorkerDlg = hwnd;
    WinCheckButton(hwnd, ID_FINDSUBDIRS, USHORT(searchSubdirs ? 1 : 0));
    WinSetDlgItemText(hwnd, ID_FINDDIR, " ");
    WinSetDlgItemText(hwnd, ID_FINDCOUNT, " ");
    HWND hwndPattern = WinWindowFromID(hwnd, ID_FINDPATTERN);
    WinSendMsg(hwndPattern, EM_SETTEXTLIMIT, MPFROMSHORT(CCHPATTERNFIELD), 0);
    if (apszFind[0][0])
        strcpy(findPattern, apszFind[0]);
    WinSetWindowText(hwndPattern, findPattern);
    for (ULONG i = 0; i < CFIND; i++)
        WinSendMsg(hwndPattern, LM_INSERTITEM, MPFROMSHORT(LIT_END), apszFind[i]);
    WinSendMsg(hwndPattern, EM_SETSEL, MPFROM2SHORT(0, WinQueryWindowTextLength(hwndPattern)), 0);
    WinSetFocus(HWND_DESKTOP, hwndPattern);
    return TRUE;
}

// The pattern goes to the top of the history and of the list.
static VOID RememberPattern(HWND hwnd)
{
    strcpy(findPattern, findWork);
    AddToHistory(apszFind, CFIND, findPattern);
    HWND hwndPattern = WinWindowFromID(hwnd, ID_FINDPATTERN);
    LONG i = LONGFROMMR(
        WinSendMsg(hwndPattern, LM_SEARCHSTRING, MPFROM2SHORT(LSS_CASESENSITIVE, LIT_FIRST), findPattern));
    if (i != LIT_NONE && i >= 0)
        WinSendMsg(hwndPattern, LM_DELETEITEM, MPFROMSHORT(i), 0);
    WinSendMsg(hwndPattern, LM_INSERTITEM, MPFROMSHORT(0), findPattern);
}

static VOID StartSearch(HWND hwnd)
{
    if (fSearchThreadAlive.load()) {
        MsgError(hwnd, SZ_TITLE, "The cancelled search has not ended yet. Try again in a moment.");
        return;
    }
    CHAR szPattern[CCHPATTERNFIELD + 1];
    WinQueryDlgItemText(hwnd, ID_FINDPATTERN, sizeof szPattern, szPattern);
    if (strlen(szPattern) >= CCHMAXPATH) {
        MsgError(hwnd, SZ_TITLE, "The pattern is longer than 259 characters.");
        return;
    }
    strcpy(findWork, szPattern);
    if (!IsFindPattern(findWork)) {
        MsgError(hwnd, SZ_TITLE, "Must be in the format: drive:\\[path\\]file mask.");
        return;
    }
    fSearchThreadAlive = TRUE;
    fWorkerRunning = TRUE;
    ULONG ulPosts;
    DosResetEventSem(hevWorkerDone, &ulPosts);
    WinEnableWindow(WinWindowFromID(hwnd, DID_OK), FALSE);
    EnableClose(hwnd, FALSE);
    RememberPattern(hwnd);
    searchSubdirs = WinQueryButtonCheckstate(hwnd, ID_FINDSUBDIRS) ? TRUE : FALSE;
    if (!(winfo.flOptions & WO_APPEND)) {
        RemoveFileRecords(TRUE);
        WinSetDlgItemText(hwnd, ID_FINDCOUNT, " ");
    }
    WinSetDlgItemText(hwnd, ID_FINDCOUNT, "0 files, 0 bytes.");
    WinSetDlgItemText(hwnd, ID_FINDDIR, " ");
    if (_beginthread(FindThread, CB_FINDSTACK, NULL) == -1) {
        fWorkerRunning = FALSE;
        fSearchThreadAlive = FALSE;
        MsgError(hwnd, SZ_TITLE, "The search could not be started.");
        WinPostMsg(hwnd, WM_FINDFAILED, 0, 0);
    }
}

// Cancel stops a running search and keeps the dialog; otherwise it closes.
static VOID CancelSearch(HWND hwnd)
{
    if (!fWorkerRunning.load()) {
        WinDismissDlg(hwnd, FALSE);
        return;
    }
    fWorkerRunning = FALSE;
    // The thread may be sending to the list: answer it while waiting.
    WinWaitEventSem(hevWorkerDone, CANCEL_WAIT_MS);
    RedrawList();
    WinPostMsg(hwnd, WM_FINDFAILED, 0, 0);
}

static VOID EndSearch(HWND hwnd)
{
    WinEnableWindow(WinWindowFromID(hwnd, DID_OK), TRUE);
    WinEnableWindow(WinWindowFromID(hwnd, DID_CANCEL), TRUE);
    EnableClose(hwnd, TRUE);
    SetDefaultButton(hwnd, DID_CANCEL);
    RedrawList();
    fWorkerRunning = FALSE;
}

static VOID ShowProgress(HWND hwnd, ULONG cFiles, ULONG cbFiles)
{
    CHAR szFiles[32], szBytes[32], szText[96];
    FormatNumber(&ctryInfo, szFiles, cFiles);
    FormatNumber(&ctryInfo, szBytes, cbFiles);
    snprintf(szText, sizeof szText, "%s files, %s bytes.", szFiles, szBytes);
    WinSetDlgItemText(hwnd, ID_FINDCOUNT, szText);
}

static VOID ShowDirectory(HWND hwnd, PSZ pszDir)
{
    WinSetDlgItemText(hwnd, ID_FINDDIR, pszDir);
    free(pszDir);
}

MRESULT EXPENTRY FindFilesDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        return (MRESULT)(uintptr_t)InitFindDlg(hwnd);
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == DID_OK)
            StartSearch(hwnd);
        else if (SHORT1FROMMP(mp1) == DID_CANCEL)
            CancelSearch(hwnd);
        return 0;
    case WM_CONTROL:
        if (SHORT1FROMMP(mp1) == ID_FINDPATTERN &&
            (SHORT2FROMMP(mp1) == CBN_EFCHANGE || SHORT2FROMMP(mp1) == CBN_ENTER))
            SetDefaultButton(hwnd, DID_OK);
        return 0;
    case WM_FINDDONE:
    case WM_FINDFAILED:
        EndSearch(hwnd);
        return 0;
    case WM_FINDDIR:
        ShowDirectory(hwnd, (PSZ)mp1);
        return 0;
    case WM_FINDPROGRESS:
        ShowProgress(hwnd, LONGFROMMP(mp1), LONGFROMMP(mp2));
        return 0;
    case WM_HELP:
        WinSendMsg(hwndHelp, HM_DISPLAY_HELP, MPFROMSHORT(DLG_FINDFILES), MPFROMSHORT(HM_RESOURCEID));
        return 0;
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

VOID FindFiles(HWND hwndClient)
{
    WinDlgBox(HWND_DESKTOP, hwndClient, FindFilesDlgProc, NULLHANDLE, DLG_FINDFILES, NULL);
    hwndWorkerDlg = NULLHANDLE;
}
