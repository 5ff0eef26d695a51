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

#define CCHDIRBUF (CCHMAXPATH + 1) // the walk's directory buffer: a path and a backslash
#define CB_FINDSTACK 65536
#define CANCEL_WAIT_MS 5000
// Found records go to the list in batches: one container message for many
// records, handed over at least once a frame so that the list and the
// count keep moving.
#define CMAXBATCH 512
#define MS_BATCH 16
// The pattern field takes more than a path, so that a longer pattern pasted
// into it is refused whole instead of being cut to another path.
#define CCHPATTERNFIELD (2 * CCHMAXPATH)

std::atomic<BOOL> fFindRunning;
HEV hevFindDone;
std::atomic<HWND> hwndFindDlg;

// The search thread last started, until it has been waited for.
static TID tidFind;

// One search, owned by its thread from its start to its end: what it was
// asked, the paths it builds and what it found.
typedef struct _SEARCH {
    HWND hwndDlg;                // where its messages go
    BOOL fSubdirs;
    CHAR szPattern[CCHMAXPATH];
    CHAR szDir[CCHDIRBUF];       // the directory searched, extended and cut back
    CHAR szMask[CCHDIRBUF];
    CHAR szWork[CCHDIRBUF];      // szDir with one trailing backslash, where found names go
    ULONG cFiles;                // files added and their bytes
    ULONG cbFiles;
    RECORDBATCH batch;           // found and read, not handed to the list yet
    ULONG cbBatch;               // their sizes as the search found them
    ULONG msBatch;               // when the first of them was found
    BOOL fBelowStart;            // below the directory the search started in
    BOOL fReportedLongPath;
    BOOL fReportedOddName;
    CHAR szSkipped[CCHMAXPATH];  // the first folder that could not be searched
    ULONG cSkipped;
} SEARCH, *PSEARCH;

static VOID FlushFoundFiles(PSEARCH ps);

BOOL IsFindPattern(PCSZ pszPattern)
{
    return pszPattern[0] && pszPattern[1] == ':' && pszPattern[2] == '\\';
}

APIRET MapLinuxPattern(PCSZ pszLinux, PSZ pszPattern, ULONG cbPattern)
{
    PCSZ pszSlash = strrchr(pszLinux, '/');
    if (pszLinux[0] != '/' || !pszSlash)
        return ERROR_PATH_NOT_FOUND;
    PCSZ pszMask = pszSlash + 1;
    // A backslash in the mask would move the folder the search starts in.
    if (strchr(pszMask, '\\'))
        return ERROR_INVALID_NAME;
    // The folder is mapped, never the mask: a mask is not a name to resolve.
    CHAR szFolder[CCHPATTERNFIELD + 1];
    size_t cchFolder = pszSlash == pszLinux ? 1 : size_t(pszSlash - pszLinux);
    if (cchFolder >= sizeof szFolder)
        return ERROR_FILENAME_EXCED_RANGE;
    memcpy(szFolder, pszLinux, cchFolder);
    szFolder[cchFolder] = '\0';
    CHAR szDrive[CCHMAXPATH];
    APIRET rc = DosQueryDriveFolder(szFolder, szDrive, sizeof szDrive);
    if (rc != NO_ERROR)
        return rc == ERROR_BUFFER_OVERFLOW ? ERROR_FILENAME_EXCED_RANGE : rc;
    // Only a drive's root ends in a backslash.
    size_t cchDrive = strlen(szDrive);
    PCSZ pszSep = szDrive[cchDrive - 1] == '\\' ? "" : "\\";
    if (cchDrive + strlen(pszSep) + strlen(pszMask) >= CCHMAXPATH)
        return ERROR_FILENAME_EXCED_RANGE;
    if ((ULONG)snprintf(pszPattern, cbPattern, "%s%s%s", szDrive, pszSep, pszMask) >= cbPattern)
        return ERROR_BUFFER_OVERFLOW;
    return NO_ERROR;
}

// ---------------------------------------------------------------------------
// The search thread

// The dialog frees the copy once it has shown it.
static VOID PostDirectory(PSEARCH ps)
{
    PSZ psz = strdup(ps->szDir);
    if (psz && !WinPostMsg(ps->hwndDlg, WM_FINDDIR, psz, 0))
        free(psz);
}

static VOID ReportLongPath(PSEARCH ps, PCSZ pszDir, PCSZ pszName)
{
    if (ps->fReportedLongPath)
        return;
    ps->fReportedLongPath = TRUE;
    FlushFoundFiles(ps); // what was found before the box is in the list while it shows
    CHAR szText[2 * CCHMAXPATH + 160];
    snprintf(szText, sizeof szText,
             "%s\\%s is longer than %d characters; it and any other path that long are skipped.", pszDir, pszName,
             CCHMAXPATH - 1);
    MsgError(HWND_DESKTOP, SZ_TITLE, szText);
}

// A name that no drive path can hold would name another file there, or
// none: it is left out, and the first one of a search is named.
static BOOL TakeDriveName(PSEARCH ps, PCSZ pszDir, PCSZ pszName)
{
    if (IsDriveName(pszName))
        return TRUE;
    if (!ps->fReportedOddName) {
        ps->fReportedOddName = TRUE;
        FlushFoundFiles(ps);
        CHAR szText[2 * CCHMAXPATH + 160];
        snprintf(szText, sizeof szText,
                 "The name \"%s\" in %s holds a backslash, which a drive path cannot hold; it and any other such "
                 "name are skipped.",
                 pszName, pszDir);
        MsgError(HWND_DESKTOP, SZ_TITLE, szText);
    }
    return FALSE;
}

// A folder the search could not enter or list: the walk goes on without
// it, and the first one is named when the search ends.
static VOID NoteSkippedFolder(PSEARCH ps, PCSZ pszDir)
{
    if (ps->cSkipped++ == 0)
        snprintf(ps->szSkipped, sizeof ps->szSkipped, "%s", pszDir);
}

static VOID ReportSkippedFolders(PSEARCH ps)
{
    CHAR szText[CCHMAXPATH + 160];
    ULONG cMore = ps->cSkipped - 1;
    if (cMore == 0)
        snprintf(szText, sizeof szText, "Error accessing %s.\nThe folder could not be searched and was skipped.",
                 ps->szSkipped);
    else
        snprintf(szText, sizeof szText,
                 "Error accessing %s.\nIt and %lu more folder%s could not be searched and were skipped.",
                 ps->szSkipped, (unsigned long)cMore, cMore == 1 ? "" : "s");
    MsgError(HWND_DESKTOP, SZ_TITLE, szText);
}

// The search's work path = the directory with one trailing backslash.
static VOID SetWorkDirectory(PSEARCH ps)
{
    size_t cch = strlen(ps->szDir);
    memcpy(ps->szWork, ps->szDir, cch + 1);
    if (cch == 0 || ps->szDir[cch - 1] != '\\')
        strcpy(ps->szWork + cch, "\\");
}

static ULONG QueryMilliseconds(VOID)
{
    ULONG ms = 0;
    DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &ms, sizeof ms);
    return ms;
}

// Hands the records found so far to the list in one insert, then tells the
// dialog the new count. Records the list refuses are freed uncounted.
static VOID FlushFoundFiles(PSEARCH ps)
{
    if (ps->batch.cRecords == 0)
        return;
    if (ULONG cInserted = InsertBatch(&ps->batch)) {
        ps->cFiles += cInserted;
        ps->cbFiles += ps->cbBatch;
        WinPostMsg(ps->hwndDlg, WM_FINDPROGRESS, MPFROMLONG(ps->cFiles), MPFROMLONG(ps->cbFiles));
    }
    ps->cbBatch = 0;
}

// A batch is handed over when it is full or a frame old; the first file
// found goes at once, so that the list and the count show the search has
// found something as soon as it has.
static VOID FlushFoundFilesWhenDue(PSEARCH ps)
{
    if (ps->batch.cRecords == 0)
        return;
    if (ps->cFiles == 0 || ps->batch.cRecords >= CMAXBATCH || QueryMilliseconds() - ps->msBatch >= MS_BATCH)
        FlushFoundFiles(ps);
}

static VOID AddFoundFile(PSEARCH ps, const FILEFINDBUF3 *pffb)
{
    if (!TakeDriveName(ps, ps->szDir, pffb->achName))
        return;
    size_t cchWork = strlen(ps->szWork), cchName = strlen(pffb->achName);
    if (cchWork + cchName >= CCHMAXPATH) {
        ReportLongPath(ps, ps->szDir, pffb->achName);
        return;
    }
    CHAR szPath[CCHMAXPATH];
    memcpy(szPath, ps->szWork, cchWork);
    memcpy(szPath + cchWork, pffb->achName, cchName + 1);
    PFILEREC prec = ReadNewFileRecord(szPath);
    if (!prec)
        return;
    if (ps->batch.cRecords == 0)
        ps->msBatch = QueryMilliseconds();
    AddToBatch(&ps->batch, prec);
    ps->cbBatch += pffb->cbFile;
    FlushFoundFilesWhenDue(ps);
}

// A folder listing that failed for another reason than an empty result or
// the folder's going away: the folder cannot be read.
static BOOL IsUnreadable(APIRET rc)
{
    return rc != NO_ERROR && rc != ERROR_NO_MORE_FILES && rc != ERROR_PATH_NOT_FOUND &&
           rc != ERROR_FILE_NOT_FOUND && rc != ERROR_FILENAME_EXCED_RANGE;
}

// Adds the matching files of the current directory to the list. FALSE when
// the directory cannot be listed; *pfAny tells whether a file was found.
static BOOL AddMatchingFiles(PSEARCH ps, PBOOL pfAny)
{
    HDIR hdir = HDIR_CREATE;
    FILEFINDBUF3 ffb;
    ULONG cFound = 1;
    *pfAny = FALSE;
    APIRET rc = DosFindFirst(ps->szMask, &hdir, 0, &ffb, sizeof ffb, &cFound, FIL_STANDARD);
    if (IsUnreadable(rc))
        return FALSE;
    while (rc == NO_ERROR && cFound == 1 && fFindRunning.load()) {
        *pfAny = TRUE;
        AddFoundFile(ps, &ffb);
        rc = DosFindNext(hdir, &ffb, sizeof ffb, &cFound);
    }
    if (hdir != HDIR_CREATE)
        DosFindClose(hdir);
    return TRUE;
}

static BOOL SearchDirectory(PSEARCH ps);

// Searches the subdirectory pszName of the directory in ps->szDir, then
// cuts ps->szDir back to that directory (C:\SUB becomes C:, the next
// subdirectory being entered by its full path). FALSE when the search ends.
static BOOL SearchSubdirectory(PSEARCH ps, PCSZ pszName, BOOL fFoundHere)
{
    size_t cch = strlen(ps->szDir);
    BOOL fSlash = cch > 0 && ps->szDir[cch - 1] == '\\';
    if (!TakeDriveName(ps, ps->szDir, pszName))
        return TRUE;
    if (cch + (fSlash ? 0 : 1) + strlen(pszName) >= CCHMAXPATH) {
        ReportLongPath(ps, ps->szDir, pszName);
        return TRUE;
    }
    snprintf(ps->szDir + cch, CCHDIRBUF - cch, "%s%s", fSlash ? "" : "\\", pszName);
    if (fFoundHere) {
        WinPostMsg(hwndList, CM_INVALIDATEDETAILFIELDINFO, 0, 0);
        WinPostMsg(hwndList, CM_ARRANGE, 0, 0);
    }
    BOOL fWasBelow = ps->fBelowStart;
    ps->fBelowStart = TRUE;
    BOOL fOk = SearchDirectory(ps);
    ps->fBelowStart = fWasBelow;
    PSZ pszCut = strrchr(ps->szDir + 1, '\\');
    if (pszCut)
        *pszCut = '\0';
    return fOk;
}

// Searches each subdirectory of the current directory in turn.
static BOOL SearchSubdirectories(PSEARCH ps, BOOL fFoundHere)
{
    HDIR hdir = HDIR_CREATE;
    FILEFINDBUF3 ffb;
    ULONG cFound = 1;
    BOOL fOk = TRUE;
    APIRET rc = DosFindFirst("*", &hdir, MUST_HAVE_DIRECTORY | FILE_DIRECTORY, &ffb, sizeof ffb, &cFound,
                             FIL_STANDARD);
    while (fOk && rc == NO_ERROR && cFound == 1 && fFindRunning.load()) {
        if (ffb.achName[0] != '.')
            fOk = SearchSubdirectory(ps, ffb.achName, fFoundHere);
        if (fOk)
            rc = DosFindNext(hdir, &ffb, sizeof ffb, &cFound);
    }
    if (hdir != HDIR_CREATE)
        DosFindClose(hdir);
    return fOk;
}

// Searches the directory in ps->szDir. FALSE only when the directory the
// search started in cannot be entered (reported; the search ends): a
// subdirectory that cannot be entered or listed is noted and skipped, and
// one removed since it was listed is no longer part of the tree.
static BOOL SearchDirectory(PSEARCH ps)
{
    FlushFoundFilesWhenDue(ps);
    PostDirectory(ps);
    APIRET rc = DosSetCurrentDir(ps->szDir);
    if (rc != NO_ERROR && !ps->fBelowStart) {
        CHAR szText[CCHMAXPATH + 32];
        snprintf(szText, sizeof szText, "Error accessing %s.", ps->szDir);
        MsgError(HWND_DESKTOP, SZ_TITLE, szText);
        return FALSE;
    }
    if (rc != NO_ERROR) {
        if (rc != ERROR_PATH_NOT_FOUND && rc != ERROR_FILE_NOT_FOUND)
            NoteSkippedFolder(ps, ps->szDir);
        return TRUE;
    }
    SetWorkDirectory(ps);
    BOOL fFound = FALSE;
    if (!AddMatchingFiles(ps, &fFound)) {
        NoteSkippedFolder(ps, ps->szDir);
        return TRUE;
    }
    if (!ps->fSubdirs)
        return TRUE;
    return SearchSubdirectories(ps, fFound);
}

// The directory and mask of the pattern: C:\*.TXT gives the root C:\ and
// *.TXT; C:\OS2\*.EXE gives C:\OS2 and *.EXE.
static VOID SplitPattern(PSEARCH ps)
{
    strcpy(ps->szDir, ps->szPattern);
    PSZ pszLast = strrchr(ps->szDir, '\\');
    strcpy(ps->szMask, pszLast + 1);
    *pszLast = '\0';
    if (strlen(ps->szDir) == 2)
        strcpy(ps->szDir + 2, "\\");
}

// Walks the tree with the search drive current; what was current before is
// current again afterwards.
static BOOL WalkTree(PSEARCH ps)
{
    SplitPattern(ps);
    ULONG ulDisk = 0, ulMap = 0;
    DosQueryCurrentDisk(&ulDisk, &ulMap);
    ULONG ulSearchDisk = ULONG((ps->szDir[0] & ~0x20) - 'A' + 1);
    CHAR szOldDir[CCHMAXPATH] = "\\";
    ULONG cb = sizeof szOldDir - 1;
    if (DosQueryCurrentDir(ulSearchDisk, (PBYTE)szOldDir + 1, &cb) != NO_ERROR)
        szOldDir[1] = '\0';
    DosSetDefaultDisk(ulSearchDisk);
    BOOL fOk = SearchDirectory(ps);
    DosSetCurrentDir(szOldDir);
    DosSetDefaultDisk(ulDisk);
    return fOk;
}

static VOID FindThread(PVOID pvSearch)
{
    PSEARCH ps = (PSEARCH)pvSearch;
    HAB habThread = WinInitialize(0);
    HMQ hmqThread = WinCreateMsgQueue(habThread, 0);
    BOOL fOk = WalkTree(ps);
    // Every file found stays in the list, a cancelled search's too.
    FlushFoundFiles(ps);
    BOOL fCancelled = !fFindRunning.load();
    if (!fCancelled && ps->cSkipped > 0)
        ReportSkippedFolders(ps);
    if (!fCancelled && !fOk)
        WinPostMsg(ps->hwndDlg, WM_FINDFAILED, 0, 0);
    else
        WinPostMsg(ps->hwndDlg, WM_FINDDONE, MPFROMLONG(ps->cFiles), MPFROMLONG(ps->cbFiles));
    // From here on the thread needs no other thread: it releases what it
    // had and ends. Whoever waits for the event may free what the search
    // used, so posting it is the last thing the thread does.
    free(ps);
    WinDestroyMsgQueue(hmqThread);
    WinTerminate(habThread);
    fFindRunning = FALSE;
    DosPostEventSem(hevFindDone);
}

// Waits until the search thread has wholly ended, answering what it sends
// meanwhile; at once when none was started or it was waited for already.
static VOID AwaitSearchThread(VOID)
{
    WinWaitEventSem(hevFindDone, SEM_INDEFINITE_WAIT);
    if (tidFind)
        DosWaitThread(&tidFind, DCWW_WAIT);
    tidFind = 0;
}

BOOL StartSearchThread(HWND hwndDlg, PCSZ pszPattern, BOOL fSubdirs)
{
    if (SearchThreadAlive() || strlen(pszPattern) >= CCHMAXPATH)
        return FALSE;
    AwaitSearchThread();
    PSEARCH ps = (PSEARCH)calloc(1, sizeof(SEARCH));
    if (!ps)
        return FALSE;
    ps->hwndDlg = hwndDlg;
    ps->fSubdirs = fSubdirs;
    strcpy(ps->szPattern, pszPattern);
    fFindRunning = TRUE;
    ULONG ulPosts;
    DosResetEventSem(hevFindDone, &ulPosts);
    int tid = _beginthread(FindThread, CB_FINDSTACK, ps);
    if (tid == -1) {
        free(ps);
        fFindRunning = FALSE;
        DosPostEventSem(hevFindDone);
        return FALSE;
    }
    tidFind = TID(tid);
    return TRUE;
}

// One thread walks at a time (the walk moves the process's current
// directory): the event is reset while one runs.
BOOL SearchThreadAlive(VOID)
{
    ULONG cPosts = 0;
    return DosQueryEventSem(hevFindDone, &cPosts) == NO_ERROR && cPosts == 0;
}

VOID StopSearchThread(VOID)
{
    if (SearchThreadAlive())
        fFindRunning = FALSE;
    AwaitSearchThread();
}

// ---------------------------------------------------------------------------
// The dialog

// The searches this dialog started, and the closing messages (WM_FINDDONE
// or WM_FINDFAILED from a thread) it has read. A thread posts everything
// before its closing message, so a message belongs to the newest search
// exactly when every earlier one has closed: what a cancelled search posts
// late never reaches the search started after it.
static ULONG cSearchesStarted;
static ULONG cSearchesClosed;
// Whether a dialog has read the closing message of the last search thread
// started; a thread closed so has nothing left but to end.
static BOOL fLastThreadClosed = TRUE;
// The newest search was cancelled, or has ended and says so in the
// directory line, where what its thread posted late must not overwrite it.
static BOOL fSearchCancelled;
static BOOL fSearchEnded = TRUE;

#define SZ_FINDFINISHED "Search finished."
#define SZ_FINDCANCELLED "Search cancelled."
#define SZ_FINDFAILED "Search stopped by an error."

static BOOL FromNewestSearch(VOID)
{
    return cSearchesClosed + 1 == cSearchesStarted;
}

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
    fFindRunning = FALSE;
    hwndFindDlg = hwnd;
    cSearchesStarted = cSearchesClosed = 0;
    WinCheckButton(hwnd, ID_FINDSUBDIRS, USHORT(searchSubdirs ? 1 : 0));
    WinSetDlgItemText(hwnd, ID_FINDDIR, " ");
    WinSetDlgItemText(hwnd, ID_FINDCOUNT, " ");
    HWND hwndPattern = WinWindowFromID(hwnd, ID_FINDPATTERN);
    WinSendMsg(hwndPattern, EM_SETTEXTLIMIT, MPFROMSHORT(CCHPATTERNFIELD), 0);
    if (apszFind[0][0])
        strcpy(findPattern, apszFind[0]);
    WinSetWindowText(hwndPattern, findPattern);
    // Empty history slots are not patterns: the list shows the real ones.
    for (ULONG i = 0; i < CFIND; i++)
        if (apszFind[i][0])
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

// The directory line says how the search ended; the count keeps its value.
static VOID EndSearch(HWND hwnd, PCSZ pszEnd)
{
    fSearchEnded = TRUE;
    WinSetDlgItemText(hwnd, ID_FINDDIR, pszEnd);
    WinEnableWindow(WinWindowFromID(hwnd, DID_OK), TRUE);
    WinEnableWindow(WinWindowFromID(hwnd, DID_CANCEL), TRUE);
    EnableClose(hwnd, TRUE);
    SetDefaultButton(hwnd, DID_CANCEL);
    RedrawList();
    fFindRunning = FALSE;
}

// A pattern typed as a Linux path is searched on the drive that holds its
// folder, and the field shows it in that drive form. FALSE when it was
// refused (and said why).
static BOOL ReadLinuxPattern(HWND hwnd, PSZ pszPattern)
{
    if (pszPattern[0] != '/')
        return TRUE;
    CHAR szDrive[CCHMAXPATH];
    APIRET rc = MapLinuxPattern(pszPattern, szDrive, sizeof szDrive);
    if (rc == NO_ERROR) {
        strcpy(pszPattern, szDrive);
        WinSetDlgItemText(hwnd, ID_FINDPATTERN, pszPattern);
        return TRUE;
    }
    CHAR szText[CCHPATTERNFIELD + 200];
    if (rc == ERROR_FILENAME_EXCED_RANGE)
        snprintf(szText, sizeof szText, "The pattern is longer than 259 characters in drive form.");
    else if (rc == ERROR_INVALID_NAME)
        snprintf(szText, sizeof szText, "%s holds a backslash, which a drive path cannot hold.", pszPattern);
    else
        snprintf(szText, sizeof szText,
                 "The folder of %s does not exist or lies on no drive letter.\nA pattern is a drive path "
                 "(C:\\DOCS\\*.TXT) or a Linux path of a folder on a drive (/home/me/*.txt).",
                 pszPattern);
    MsgError(hwnd, SZ_TITLE, szText);
    return FALSE;
}

static VOID StartSearch(HWND hwnd)
{
    if (SearchThreadAlive() && fLastThreadClosed)
        WinWaitEventSem(hevFindDone, SEM_INDEFINITE_WAIT);
    if (SearchThreadAlive()) {
        MsgError(hwnd, SZ_TITLE, "The cancelled search has not ended yet. Try again in a moment.");
        return;
    }
    CHAR szPattern[CCHPATTERNFIELD + 1];
    WinQueryDlgItemText(hwnd, ID_FINDPATTERN, sizeof szPattern, szPattern);
    if (strlen(szPattern) >= CCHMAXPATH) {
        MsgError(hwnd, SZ_TITLE, "The pattern is longer than 259 characters.");
        return;
    }
    if (!ReadLinuxPattern(hwnd, szPattern))
        return;
    strcpy(findWork, szPattern);
    if (!IsFindPattern(findWork)) {
        MsgError(hwnd, SZ_TITLE, "Must be in the format: drive:\\[path\\]file mask.");
        return;
    }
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
    if (!StartSearchThread(hwnd, findWork, searchSubdirs)) {
        MsgError(hwnd, SZ_TITLE, "The search could not be started.");
        EndSearch(hwnd, " ");
        return;
    }
    fSearchCancelled = FALSE;
    fSearchEnded = FALSE;
    cSearchesStarted++;
    fLastThreadClosed = FALSE;
}

// Cancel stops a running search and keeps the dialog; otherwise it closes.
static VOID CancelSearch(HWND hwnd)
{
    if (!fFindRunning.load()) {
        WinDismissDlg(hwnd, FALSE);
        return;
    }
    fFindRunning = FALSE;
    fSearchCancelled = TRUE;
    // The thread may be sending to the list: answer it while waiting.
    WinWaitEventSem(hevFindDone, CANCEL_WAIT_MS);
    RedrawList();
    WinPostMsg(hwnd, WM_FINDFAILED, MPFROMLONG(cSearchesStarted), 0);
}

// A search thread's closing message.
static VOID CloseSearch(HWND hwnd, BOOL fFailed)
{
    BOOL fNewest = FromNewestSearch();
    cSearchesClosed++;
    if (!fNewest)
        return;
    fLastThreadClosed = TRUE;
    EndSearch(hwnd, fSearchCancelled ? SZ_FINDCANCELLED : fFailed ? SZ_FINDFAILED : SZ_FINDFINISHED);
}

// WM_FINDFAILED: from a thread, or from Cancel for the search it stopped.
static VOID FailSearch(HWND hwnd, ULONG iCancelled)
{
    if (iCancelled == 0)
        CloseSearch(hwnd, TRUE);
    else if (iCancelled == cSearchesStarted)
        EndSearch(hwnd, SZ_FINDCANCELLED);
}

static VOID ShowProgress(HWND hwnd, ULONG cFiles, ULONG cbFiles)
{
    if (!FromNewestSearch())
        return;
    CHAR szFiles[32], szBytes[32], szText[96];
    FormatNumber(&ctryInfo, szFiles, cFiles);
    FormatNumber(&ctryInfo, szBytes, cbFiles);
    snprintf(szText, sizeof szText, "%s files, %s bytes.", szFiles, szBytes);
    WinSetDlgItemText(hwnd, ID_FINDCOUNT, szText);
}

static VOID ShowDirectory(HWND hwnd, PSZ pszDir)
{
    if (FromNewestSearch() && !fSearchEnded)
        WinSetDlgItemText(hwnd, ID_FINDDIR, pszDir);
    free(pszDir);
}

// Directory copies the search thread posted that the dialog will not show:
// a search cut short by the program's end leaves some in the queue. Posts
// after the dialog is gone fail, and the thread frees their copies.
static VOID FreePendingDirectories(HWND hwnd)
{
    QMSG qmsg;
    while (WinPeekMsg(hab, &qmsg, hwnd, WM_FINDDIR, WM_FINDDIR, PM_REMOVE))
        free(qmsg.mp1);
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
        CloseSearch(hwnd, FALSE);
        return 0;
    case WM_FINDFAILED:
        FailSearch(hwnd, LONGFROMMP(mp1));
        return 0;
    case WM_FINDDIR:
        ShowDirectory(hwnd, (PSZ)mp1);
        return 0;
    case WM_FINDPROGRESS:
        ShowProgress(hwnd, LONGFROMMP(mp1), LONGFROMMP(mp2));
        return 0;
    case WM_DESTROY:
        FreePendingDirectories(hwnd);
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    default:
        // WM_HELP among them: the help manager shows the pattern field's own
        // panel from the dialog's help subtable, the dialog's for the rest.
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

VOID FindFiles(HWND hwndClient)
{
    WinDlgBox(HWND_DESKTOP, hwndClient, FindFilesDlgProc, NULLHANDLE, DLG_FINDFILES, NULL);
    hwndFindDlg = NULLHANDLE;
    // A search thread that has closed is waited for as the dialog goes; one
    // that outlived a cancel is waited for by the next search or shutdown.
    if (fLastThreadClosed || !SearchThreadAlive())
        AwaitSearchThread();
}
