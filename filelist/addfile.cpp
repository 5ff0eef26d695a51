// Adding files to the list, reading each file's information and
// annotations, refreshing the list, and the Add files command.
#include "addfile.h"

#include "annotate.h"
#include "filerec.h"
#include "shell/helpers.h"
#include "shell/settings.h"
#include "app/globals.h"

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>


// ---------------------------------------------------------------------------
// Annotation values

static USHORT ReadWord(const BYTE *pb)
{
    return USHORT(pb[0] | (pb[1] << 8));
}

// Each decoder writes the text to pszOut when it is given and returns its
// length, so that one pass sizes the string and a second fills it.

// EAT_ASCII: the type word is not examined; the text starts at byte 4 and
// its length word is believed only as far as the value's own bytes go.
static ULONG CopyAsciiText(const BYTE *pbValue, ULONG cbValue, PSZ pszOut)
{
    if (cbValue < 4)
        return 0;
    ULONG cbText = ReadWord(pbValue + 2);
    ULONG cb = cbText <= cbValue - 4 ? cbText : cbValue - 4;
    if (pszOut)
        memcpy(pszOut, pbValue + 4, cb);
    return cb;
}

// EAT_MVMT: the entry count at byte 4, entries from byte 6, joined by line
// feeds. Decoding stops at the first entry that is not EAT_ASCII, at the
// count, and where the value's bytes end; a cut entry gives what it has.
static ULONG JoinMvmtEntries(const BYTE *pbValue, ULONG cbValue, PSZ pszOut)
{
    if (cbValue < 6)
        return 0;
    ULONG cEntries = ReadWord(pbValue + 4);
    ULONG cch = 0;
    ULONG off = 6;
    for (ULONG i = 0; i < cEntries && cbValue - off >= 4 && ReadWord(pbValue + off) == EAT_ASCII; i++) {
        ULONG cbEntry = ReadWord(pbValue + off + 2);
        ULONG cbThere = cbValue - off - 4;
        ULONG cb = cbEntry <= cbThere ? cbEntry : cbThere;
        if (i > 0) {
            if (pszOut)
                pszOut[cch] = '\n';
            cch++;
        }
        if (pszOut)
            memcpy(pszOut + cch, pbValue + off + 4, cb);
        cch += cb;
        if (cb < cbEntry)
            break;
        off += 4 + cb;
    }
    return cch;
}

// A desktop comment: the value's bytes as they are.
static ULONG CopyDesktopText(const BYTE *pbValue, ULONG cbValue, PSZ pszOut)
{
    if (pszOut && cbValue > 0) // an empty value may come without a buffer
        memcpy(pszOut, pbValue, cbValue);
    return cbValue;
}

static BOOL IsBlank(BYTE b)
{
    return b == ' ' || b == '\t';
}

// Desktop tags: comma-separated, each trimmed of blanks, one per line;
// empty tags are left out.
static ULONG SplitDesktopTags(const BYTE *pbValue, ULONG cbValue, PSZ pszOut)
{
    ULONG cch = 0;
    ULONG off = 0;
    while (off < cbValue) {
        ULONG offEnd = off;
        while (offEnd < cbValue && pbValue[offEnd] != ',')
            offEnd++;
        ULONG offFirst = off, offLast = offEnd;
        while (offFirst < offLast && IsBlank(pbValue[offFirst]))
            offFirst++;
        while (offLast > offFirst && IsBlank(pbValue[offLast - 1]))
            offLast--;
        if (offLast > offFirst) {
            if (cch) {
                if (pszOut)
                    pszOut[cch] = '\n';
                cch++;
            }
            if (pszOut)
                memcpy(pszOut + cch, pbValue + offFirst, offLast - offFirst);
            cch += offLast - offFirst;
        }
        off = offEnd + 1;
    }
    return cch;
}

BOOL DecodeAnnotation(const BYTE *pbValue, ULONG cbValue, ULONG ulForm, PSZ *ppsz)
{
    static ULONG (*const apfnDecode[])(const BYTE *, ULONG, PSZ) = {CopyAsciiText, JoinMvmtEntries, CopyDesktopText,
                                                                  SplitDesktopTags};
    ULONG (*pfnDecode)(const BYTE *, ULONG, PSZ) = apfnDecode[ulForm <= ANN_TAGS ? ulForm : ANN_ASCII];
    ULONG cch = pfnDecode(pbValue, cbValue, NULL);
    PSZ psz = (PSZ)realloc(*ppsz, cch + 1);
    if (!psz)
        return FALSE;
    pfnDecode(pbValue, cbValue, psz);
    psz[cch] = '\0';
    *ppsz = psz;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Reading the annotations through the EA calls

// Field positions of the EA lists as the Dos calls lay them out in memory.
#define CB_LISTHEAD offsetof(FEA2LIST, list)
#define OFF_FEA_CBNAME offsetof(FEA2, cbName)
#define OFF_FEA_CBVALUE offsetof(FEA2, cbValue)
#define OFF_FEA_NAME offsetof(FEA2, szName)
#define OFF_GEA_CBNAME offsetof(GEA2, cbName)
#define OFF_GEA_NAME offsetof(GEA2, szName)

static ULONG ReadULong(const BYTE *pb)
{
    ULONG ul;
    memcpy(&ul, pb, sizeof ul);
    return ul;
}

static VOID WriteULong(BYTE *pb, ULONG ul)
{
    memcpy(pb, &ul, sizeof ul);
}

// The annotation EAs and the desktop attributes that stand in for two of
// them; names are exact and case-sensitive.
static const struct {
    PCSZ pszName;
    ULONG ulForm;
} aAnnotationEas[] = {{EA_SUBJECT, ANN_ASCII},       {EA_COMMENTS, ANN_MVMT}, {EA_KEYPHRASES, ANN_MVMT},
                      {EA_XDGCOMMENT, ANN_DESKTOP}, {EA_XDGTAGS, ANN_TAGS}};
#define CANNOTATIONEAS 5

// The index in aAnnotationEas of an EA name, or CANNOTATIONEAS.
static ULONG AnnotationIndex(PCSZ pszName, ULONG cbName)
{
    for (ULONG i = 0; i < CANNOTATIONEAS; i++)
        if (strlen(aAnnotationEas[i].pszName) == cbName && memcmp(aAnnotationEas[i].pszName, pszName, cbName) == 0)
            return i;
    return CANNOTATIONEAS;
}

// Reads one EA's value, cbValue bytes as listed, and decodes it.
static BOOL ReadAnnotationValue(PCSZ pszPath, PCSZ pszName, ULONG cbName, ULONG cbValue, ULONG ulForm, PSZ *ppsz)
{
    BYTE abGea[CB_LISTHEAD + OFF_GEA_NAME + 256];
    memset(abGea, 0, sizeof abGea);
    ULONG cbGea = CB_LISTHEAD + OFF_GEA_NAME + cbName + 1;
    WriteULong(abGea, cbGea);
    abGea[CB_LISTHEAD + OFF_GEA_CBNAME] = BYTE(cbName);
    memcpy(abGea + CB_LISTHEAD + OFF_GEA_NAME, pszName, cbName);

    ULONG cbFea = CB_LISTHEAD + OFF_FEA_NAME + cbName + 1 + cbValue;
    BYTE *pbFea = (BYTE *)calloc(1, cbFea);
    if (!pbFea)
        return FALSE;
    WriteULong(pbFea, cbFea);
    EAOP2 eaop = {(PGEA2LIST)abGea, (PFEA2LIST)pbFea, 0};
    BOOL fOk = DosQueryPathInfo(pszPath, FIL_QUERYEASFROMLIST, &eaop, sizeof eaop) == NO_ERROR;
    if (fOk) {
        // The value as returned, within the list's stated size and the buffer.
        ULONG cbList = ReadULong(pbFea);
        ULONG offValue = CB_LISTHEAD + OFF_FEA_NAME + pbFea[CB_LISTHEAD + OFF_FEA_CBNAME] + 1;
        ULONG cbEnd = cbList < cbFea ? cbList : cbFea;
        ULONG cbGot = ReadWord(pbFea + CB_LISTHEAD + OFF_FEA_CBVALUE);
        if (offValue > cbEnd)
            cbGot = 0;
        else if (cbGot > cbEnd - offValue)
            cbGot = cbEnd - offValue;
        fOk = DecodeAnnotation(pbFea + (offValue <= cbEnd ? offValue : cbEnd), cbGot, ulForm, ppsz);
    }
    free(pbFea);
    return fOk;
}

// Walks the names DosEnumAttribute returned, each entry checked to lie
// within the cbUsed bytes, and reads the annotations among them into
// appsz (in the order of aAnnotationEas); afFound tells which were there.
static BOOL ReadListedEas(PCSZ pszPath, const BYTE *pbList, ULONG cbUsed, ULONG cEntries, PSZ *appsz[],
                          BOOL afFound[])
{
    ULONG off = 0;
    for (ULONG i = 0; i < cEntries; i++) {
        if (off > cbUsed || cbUsed - off < OFF_FEA_NAME)
            return TRUE;
        ULONG cbName = pbList[off + OFF_FEA_CBNAME];
        ULONG cbValue = ReadWord(pbList + off + OFF_FEA_CBVALUE);
        if (cbUsed - off - OFF_FEA_NAME < cbName)
            return TRUE;
        PCSZ pszName = (PCSZ)(pbList + off + OFF_FEA_NAME);
        ULONG iEa = AnnotationIndex(pszName, cbName);
        if (iEa < CANNOTATIONEAS) {
            if (!ReadAnnotationValue(pszPath, pszName, cbName, cbValue, aAnnotationEas[iEa].ulForm, appsz[iEa]))
                return FALSE;
            afFound[iEa] = TRUE;
        }
        ULONG offNext = ReadULong(pbList + off);
        if (offNext == 0)
            return TRUE;
        off += offNext;
    }
    return TRUE;
}

// The annotations among the listed EAs; a desktop comment or tag list
// stands in for comments or key phrases that the file lacks, and is never
// taken over an annotation EA.
static BOOL ReadListedAnnotations(PCSZ pszPath, const BYTE *pbList, ULONG cbUsed, ULONG cEntries, PSZ *ppszSubject,
                                  PSZ *ppszComments, PSZ *ppszKeyPhrases)
{
    PSZ pszDesktopComment = NULL, pszDesktopTags = NULL;
    PSZ *appsz[CANNOTATIONEAS] = {ppszSubject, ppszComments, ppszKeyPhrases, &pszDesktopComment, &pszDesktopTags};
    BOOL afFound[CANNOTATIONEAS] = {FALSE, FALSE, FALSE, FALSE, FALSE};
    BOOL fOk = ReadListedEas(pszPath, pbList, cbUsed, cEntries, appsz, afFound);
    for (ULONG i = 1; i <= 2; i++) {
        PSZ *ppszDesktop = appsz[i + 2];
        if (!afFound[i] && afFound[i + 2]) {
            free(*appsz[i]);
            *appsz[i] = *ppszDesktop;
            *ppszDesktop = NULL;
        }
        free(*ppszDesktop);
    }
    return fOk;
}

// Reads the annotations among the EAs of a path whose EA list is cbList
// bytes long.
static BOOL ReadAnnotationList(PCSZ pszPath, ULONG cbList, PSZ *ppszSubject, PSZ *ppszComments,
                               PSZ *ppszKeyPhrases)
{
    // A list of no EAs is its head alone: most files, and nothing to read.
    if (cbList <= CB_LISTHEAD)
        return TRUE;
    BYTE *pbList = (BYTE *)malloc(cbList);
    if (!pbList)
        return FALSE;
    ULONG cEntries = (ULONG)-1;
    BOOL fOk = DosEnumAttribute(ENUMEA_REFTYPE_PATH, (PVOID)pszPath, 1, pbList, cbList, &cEntries,
                                ENUMEA_LEVEL_NO_VALUE) == NO_ERROR;
    if (fOk)
        fOk = ReadListedAnnotations(pszPath, pbList, cbList, cEntries, ppszSubject, ppszComments, ppszKeyPhrases);
    free(pbList);
    return fOk;
}

BOOL ReadAnnotations(PCSZ pszPath, PSZ *ppszSubject, PSZ *ppszComments, PSZ *ppszKeyPhrases)
{
    FILESTATUS4 fs4;
    if (DosQueryPathInfo(pszPath, FIL_QUERYEASIZE, &fs4, sizeof fs4) != NO_ERROR)
        return FALSE;
    return ReadAnnotationList(pszPath, fs4.cbList, ppszSubject, ppszComments, ppszKeyPhrases);
}

// ---------------------------------------------------------------------------
// Records

static VOID ReportMissingFile(PCSZ pszPath)
{
    CHAR szText[CCHMAXPATH + 64];
    snprintf(szText, sizeof szText, "Couldn't get file %s.", pszPath);
    MsgError(HWND_DESKTOP, SZ_TITLE, szText);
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
    if (!fEas ||
        !ReadAnnotationList(szPath, fs4.cbList, &prec->pszSubject, &prec->pszComments, &prec->pszKeyPhrases))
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

BOOL AddFileToList(PCSZ pszPath, BOOL fInvalidate)
{
    PCSZ pszName = FileNameOf(pszPath);
    size_t cchDir = size_t(pszName - pszPath);
    if (cchDir >= CCHMAXPATH || strlen(pszName) >= CCHMAXPATH) {
        ReportMissingFile(pszPath);
        return TRUE;
    }
    CHAR szDir[CCHMAXPATH];
    memcpy(szDir, pszPath, cchDir);
    szDir[cchDir] = '\0';
    PFILEREC prec = NewFileRecord(hwndList, szDir, pszName);
    if (!prec)
        return TRUE;
    if (!ReadFileRecord(prec, FALSE) || !InsertFileRecord(hwndList, prec, fInvalidate)) {
        FreeRecordStrings(prec);
        PRECORDCORE precc = &prec->recc;
        WinSendMsg(hwndList, CM_FREERECORD, &precc, MPFROMSHORT(1));
    }
    return TRUE;
}

VOID RefreshAllRecords(VOID)
{
    HWND hwndCnr = hwndList;
    PFILEREC prec = NextRecord(hwndCnr, NULL);
    while (prec) {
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
}

// ---------------------------------------------------------------------------
// The Add files command

VOID AddFilesFromDialog(HWND hwndClient)
{
    fdlgShared.pszTitle = (PSZ) "Add File";
    fdlgShared.fl = FDS_MULTIPLESEL | FDS_OPEN_DIALOG | FDS_CENTER;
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
