// Adding files to the list, reading each file's information and
// annotations, refreshing the list, and the Add files command.
#include "addfile.h"

#include "filerec.h"
#include "ids.h"
#include "shell/helpers.h"
#include "shell/settings.h"
#include "app/globals.h"

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>


// ---------------------------------------------------------------------------
// Annotations

BOOL ReadAnnotations(PCSZ pszPath, PSZ *ppszSubject, PSZ *ppszComments, PSZ *ppszKeyPhrases)
{
    return DosQueryAnnotations(pszPath, ppszSubject, ppszComments, ppszKeyPhrases) == NO_ERROR;
}

// ---------------------------------------------------------------------------
// Records

// While a list is opened or refreshed, the files that cannot be got are
// asked about one by one until the user says No; those left out after that
// are counted and told once at the end.
static BOOL fInBatch = FALSE;
static BOOL fReportMissing = TRUE;
static ULONG cUnreported = 0;

VOID BeginMissingFileReports(VOID)
{
    fInBatch = TRUE;
    fReportMissing = TRUE;
    cUnreported = 0;
}

VOID EndMissingFileReports(VOID)
{
    fInBatch = FALSE;
    if (cUnreported == 0 || QuitRequested())
        return;
    CHAR szText[96];
    if (cUnreported == 1)
        strcpy(szText, "1 more file couldn't be got and was left out.");
    else
        snprintf(szText, sizeof szText, "%lu more files couldn't be got and were left out.",
                 (unsigned long)cUnreported);
    MsgError(HWND_DESKTOP, SZ_TITLE, szText);
}

static VOID ReportMissingFile(PCSZ pszPath)
{
    CHAR szText[CCHMAXPATH + 128];
    if (!fInBatch) {
        snprintf(szText, sizeof szText, "Couldn't get file %s.", pszPath);
        MsgError(HWND_DESKTOP, SZ_TITLE, szText);
        return;
    }
    if (!fReportMissing || QuitRequested()) {
        cUnreported++;
        return;
    }
    snprintf(szText, sizeof szText,
             "Couldn't get file %s.\n\nReport each further file that cannot be got? No leaves them out without a "
             "message.",
             pszPath);
    // No, Escape, closing the box and an ending program all stop the boxes.
    fReportMissing = MsgYesNo(HWND_DESKTOP, SZ_TITLE, szText);
}

// A record's file is gone: out of the totals it goes; the caller removes it.
static VOID UncountRecord(PFILEREC prec)
{
    listFileCount -= 1;
    listTotalBytes -= prec->cbFile;
    InvalidateSummary(hwndList, FALSE);
}

static VOID StoreFileStatus(PFILEREC prec, FDATE fdate, FTIME ftime, ULONG cbFile)
{
    prec->cbFile = cbFile;
    prec->fileDate.day = UCHAR(fdate.day);
    prec->fileDate.month = UCHAR(fdate.month);
    prec->fileDate.year = USHORT(fdate.year + 80);
    prec->fileTime.hours = UCHAR(ftime.hours);
    prec->fileTime.minutes = UCHAR(ftime.minutes);
    prec->fileTime.seconds = UCHAR(ftime.twosecs * 2);
    prec->fileTime.ucReserved = 0;
}

// The file's information with the size of its EA list, in one query as a
// rule. When that query fails, the plain information tells a file that is
// gone (FALSE) from EAs that cannot be read (*pfEas FALSE).
static BOOL QueryFileAndEaSize(PCSZ pszPath, PFILESTATUS4 pfs4, BOOL *pfEas)
{
    *pfEas = DosQueryPathInfo(pszPath, FIL_QUERYEASIZE, pfs4, sizeof *pfs4) == NO_ERROR;
    if (*pfEas)
        return TRUE;
    FILESTATUS3 fs3;
    if (DosQueryPathInfo(pszPath, FIL_STANDARD, &fs3, sizeof fs3) != NO_ERROR)
        return FALSE;
    pfs4->fdateLastWrite = fs3.fdateLastWrite;
    pfs4->ftimeLastWrite = fs3.ftimeLastWrite;
    pfs4->cbFile = fs3.cbFile;
    return TRUE;
}

BOOL ReadFileRecord(PFILEREC prec, BOOL fInList)
{
    CHAR szPath[CCHMAXPATH];
    FILESTATUS4 fs4;
    BOOL fEas = FALSE;
    BOOL fFits = QueryRecordPath(prec, szPath);
    if (!fFits || !QueryFileAndEaSize(szPath, &fs4, &fEas)) {
        if (!fFits) // named in the message cut short
            snprintf(szPath, sizeof szPath, "%s%s", prec->pszDirectory, prec->pszFileName);
        ReportMissingFile(szPath);
        if (fInList)
            UncountRecord(prec);
        return FALSE;
    }
    prec->hptrFileIcon = prec->recc.hptrIcon = WinLoadFileIcon(szPath, FALSE);
    ULONG cbOld = prec->cbFile;
    StoreFileStatus(prec, fs4.fdateLastWrite, fs4.ftimeLastWrite, fs4.cbFile);
    if (fInList) {
        listTotalBytes += prec->cbFile - cbOld;
        InvalidateSummary(hwndList, FALSE);
    }
    if (!fEas || !ReadAnnotations(szPath, &prec->pszSubject, &prec->pszComments, &prec->pszKeyPhrases))
        MsgError(HWND_DESKTOP, SZ_TITLE, "Could not get extended attributes.");
    return TRUE;
}

// The directory keeps its trailing separator; a path without one is a name
// in the current directory.
static PCSZ FileNameOf(PCSZ pszPath)
{
    PCSZ pszName = pszPath;
    for (PCSZ psz = pszPath; *psz; psz++)
        if (*psz == '\\' || *psz == '/')
            pszName = psz + 1;
    return pszName;
}

BOOL IsDriveName(PCSZ pszName)
{
    return pszName[0] && strcmp(pszName, ".") != 0 && strcmp(pszName, "..") != 0 && !strpbrk(pszName, "\\/");
}

PFILEREC ReadNewFileRecord(PCSZ pszPath)
{
    PCSZ pszName = FileNameOf(pszPath);
    size_t cchDir = size_t(pszName - pszPath);
    if (cchDir >= CCHMAXPATH || strlen(pszName) >= CCHMAXPATH) {
        ReportMissingFile(pszPath);
        return NULL;
    }
    CHAR szDir[CCHMAXPATH];
    memcpy(szDir, pszPath, cchDir);
    szDir[cchDir] = '\0';
    PFILEREC prec = NewFileRecord(hwndList, szDir, pszName);
    if (prec && !ReadFileRecord(prec, FALSE)) {
        FreeFileRecords(prec, 1);
        return NULL;
    }
    return prec;
}

VOID FreeFileRecords(PFILEREC precFirst, ULONG cRecords)
{
    PRECORDCORE precc = &precFirst->recc;
    for (ULONG i = 0; i < cRecords && precc; i++) {
        PRECORDCORE preccNext = precc->preccNextRecord;
        FreeRecordStrings((PFILEREC)precc);
        WinSendMsg(hwndList, CM_FREERECORD, &precc, MPFROMSHORT(1));
        precc = preccNext;
    }
}

VOID AddToBatch(PRECORDBATCH pbatch, PFILEREC prec)
{
    prec->recc.preccNextRecord = NULL;
    if (pbatch->cRecords == 0)
        pbatch->precFirst = prec;
    else
        pbatch->precLast->recc.preccNextRecord = &prec->recc;
    pbatch->precLast = prec;
    pbatch->cRecords += 1;
}

ULONG InsertBatch(PRECORDBATCH pbatch)
{
    ULONG cRecords = pbatch->cRecords;
    if (cRecords && !InsertFileRecords(hwndList, pbatch->precFirst, cRecords, FALSE)) {
        FreeFileRecords(pbatch->precFirst, cRecords);
        cRecords = 0;
    }
    pbatch->precFirst = pbatch->precLast = NULL;
    pbatch->cRecords = 0;
    return cRecords;
}

BOOL AddFileToList(PCSZ pszPath, BOOL fInvalidate)
{
    PFILEREC prec = ReadNewFileRecord(pszPath);
    if (!prec)
        return FALSE;
    if (!InsertFileRecord(hwndList, prec, fInvalidate)) {
        FreeFileRecords(prec, 1);
        return FALSE;
    }
    return TRUE;
}

VOID RefreshAllRecords(VOID)
{
    HWND hwndCnr = hwndList;
    BeginMissingFileReports();
    PFILEREC prec = NextRecord(hwndCnr, NULL);
    // An ending program stops at once; the records not read yet stay.
    while (prec && !QuitRequested()) {
        // The next record is found while the current one still stands.
        PFILEREC precNext = NextRecord(hwndCnr, prec);
        if (!ReadFileRecord(prec, TRUE)) {
            FreeRecordStrings(prec);
            PRECORDCORE precc = &prec->recc;
            WinSendMsg(hwndCnr, CM_REMOVERECORD, &precc, MPFROM2SHORT(1, CMA_FREE));
        }
        prec = precNext;
    }
    WinSendMsg(hwndCnr, CM_ARRANGE, 0, 0);
    WinSendMsg(hwndCnr, CM_INVALIDATEDETAILFIELDINFO, 0, 0);
    EndMissingFileReports();
}

// ---------------------------------------------------------------------------
// The Add files command

VOID AddFilesFromDialog(HWND hwndClient)
{
    fdlgShared.pszTitle = (PSZ) "Add File";
    fdlgShared.fl = FDS_MULTIPLESEL | FDS_OPEN_DIALOG | FDS_CENTER;
    fdlgShared.ulUser = IDM_ADDFILES;
    strcpy(fdlgShared.szFullFile, szAddPath);
    if (!WinFileDlg(HWND_DESKTOP, hwndClient, &fdlgShared) || fdlgShared.lReturn != DID_OK)
        return;
    SetWaitPointer(TRUE);
    if (!(winfo.flOptions & WO_APPEND))
        RemoveFileRecords(TRUE);
    if (fdlgShared.papszFQFilename) {
        for (ULONG i = 0; i < fdlgShared.ulFQFCount; i++) {
            PCSZ pszFile = (*fdlgShared.papszFQFilename)[i];
            AddFileToList(pszFile, TRUE);
            if (i + 1 == fdlgShared.ulFQFCount && strlen(pszFile) < CCHPATHBUF)
                strcpy(szAddPath, pszFile);
        }
    } else {
        AddFileToList(fdlgShared.szFullFile, TRUE);
        strcpy(szAddPath, fdlgShared.szFullFile);
    }
    WinSendMsg(hwndList, CM_INVALIDATEDETAILFIELDINFO, 0, 0);
    WinSendMsg(hwndList, CM_ARRANGE, 0, 0);
    WinFreeFileDlgList(fdlgShared.papszFQFilename);
    fdlgShared.papszFQFilename = NULL;
    SetWaitPointer(FALSE);
}
