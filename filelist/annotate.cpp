// The Annotate File dialog and the writing of annotations.
#include "annotate.h"

#include "addfile.h"
#include "filerec.h"
#include "ids.h"
#include "shell/helpers.h"
#include "app/globals.h"

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define CB_EAVALUE_MAX 0xFFFF // an EA value's length is a 16-bit word


// ---------------------------------------------------------------------------
// Stored values

static VOID PutWord(BYTE *pb, ULONG us)
{
    pb[0] = BYTE(us & 0xFF);
    pb[1] = BYTE((us >> 8) & 0xFF);
}

// The next entry of a multi-line text from *ppsz: up to the next line feed
// (a carriage return before it stays in the entry); then the whole run of
// CR and LF after it is passed. Its length goes to *pcb; NULL when the text
// holds no further entry.
static PCSZ NextLineEntry(PCSZ *ppsz, ULONG *pcb)
{
    PCSZ pszStart = *ppsz;
    if (!*pszStart)
        return NULL;
    PCSZ pszEnd = strchr(pszStart, '\n');
    if (!pszEnd)
        pszEnd = pszStart + strlen(pszStart);
    *pcb = ULONG(pszEnd - pszStart);
    PCSZ psz = pszEnd;
    while (*psz == '\r' || *psz == '\n')
        psz++;
    *ppsz = psz;
    return pszStart;
}

static ULONG EncodeAscii(PCSZ pszText, BYTE *pbValue, ULONG cbMax)
{
    ULONG cb = ULONG(strlen(pszText));
    if (4 + cb > cbMax || 4 + cb > CB_EAVALUE_MAX)
        return 0;
    PutWord(pbValue, EAT_ASCII);
    PutWord(pbValue + 2, cb);
    memcpy(pbValue + 4, pszText, cb);
    return 4 + cb;
}

// An empty text is one empty entry; empty lines and a final line end give
// no entry.
static ULONG EncodeMvmt(PCSZ pszText, BYTE *pbValue, ULONG cbMax)
{
    if (cbMax < 6)
        return 0;
    ULONG off = 6;
    ULONG cEntries = 0;
    PCSZ psz = pszText;
    ULONG cb = 0;
    PCSZ pszEntry = *psz ? NextLineEntry(&psz, &cb) : pszText;
    for (; pszEntry; pszEntry = NextLineEntry(&psz, &cb)) {
        if (off + 4 + cb > cbMax || off + 4 + cb > CB_EAVALUE_MAX)
            return 0;
        PutWord(pbValue + off, EAT_ASCII);
        PutWord(pbValue + off + 2, cb);
        memcpy(pbValue + off + 4, pszEntry, cb);
        off += 4 + cb;
        cEntries++;
        if (!*pszText)
            break;
    }
    PutWord(pbValue, EAT_MVMT);
    PutWord(pbValue + 2, 0);
    PutWord(pbValue + 4, cEntries);
    return off;
}

ULONG EncodeAnnotation(PCSZ pszText, BOOL fMultiValue, BYTE *pbValue, ULONG cbMax)
{
    return fMultiValue ? EncodeMvmt(pszText, pbValue, cbMax) : EncodeAscii(pszText, pbValue, cbMax);
}

// ---------------------------------------------------------------------------
// Writing through DosSetPathInfo

// Field positions of the EA list as DosSetPathInfo reads it from memory.
#define CB_LISTHEAD offsetof(FEA2LIST, list)
#define OFF_FEA_NAME offsetof(FEA2, szName)

// Sets one EA to the value given.
static APIRET SetEaValue(PCSZ pszPath, PCSZ pszName, const BYTE *pbValue, ULONG cbValue)
{
    ULONG cbName = ULONG(strlen(pszName));
    ULONG cbList = CB_LISTHEAD + OFF_FEA_NAME + cbName + 1 + cbValue;
    BYTE *pbList = (BYTE *)calloc(1, cbList);
    if (!pbList)
        return ERROR_NOT_ENOUGH_MEMORY;
    PFEA2LIST pfea2l = (PFEA2LIST)pbList;
    pfea2l->cbList = cbList;
    PFEA2 pfea2 = &pfea2l->list[0];
    pfea2->oNextEntryOffset = 0;
    pfea2->fEA = 0;
    pfea2->cbName = BYTE(cbName);
    pfea2->cbValue = USHORT(cbValue);
    memcpy(pbList + CB_LISTHEAD + OFF_FEA_NAME, pszName, cbName + 1);
    if (cbValue)
        memcpy(pbList + CB_LISTHEAD + OFF_FEA_NAME + cbName + 1, pbValue, cbValue);
    EAOP2 eaop = {NULL, pfea2l, 0};
    APIRET rc = DosSetPathInfo(pszPath, FIL_QUERYEASIZE, &eaop, sizeof eaop, DSPI_WRTTHRU);
    free(pbList);
    return rc;
}

APIRET WriteAnnotation(PCSZ pszPath, PCSZ pszEAName, PCSZ pszText, APIRET *prcCopy)
{
    BOOL fMultiValue = strcmp(pszEAName, EA_SUBJECT) != 0;
    ULONG cbMax = CB_EAVALUE_MAX;
    BYTE *pbValue = (BYTE *)malloc(cbMax);
    APIRET rc = ERROR_NOT_ENOUGH_MEMORY;
    if (pbValue) {
        ULONG cbValue = EncodeAnnotation(pszText, fMultiValue, pbValue, cbMax);
        rc = cbValue ? SetEaValue(pszPath, pszEAName, pbValue, cbValue) : ERROR_BUFFER_OVERFLOW;
        free(pbValue);
    }
    // A copy for the desktop of an annotation that was not written would be
    // read as the annotation.
    APIRET rcCopy = rc == NO_ERROR ? DosSetDesktopCopy(pszPath, pszEAName, pszText) : NO_ERROR;
    if (prcCopy)
        *prcCopy = rcCopy;
    return rc;
}

// ---------------------------------------------------------------------------
// The dialog

// The annotations in the order the dialog shows them, which its messages
// keep; they are written in the order subject, comments, key phrases.
#define IANN_SUBJECT 0
#define IANN_KEYPHRASES 1
#define IANN_COMMENTS 2
#define CANNOTATIONS 3

static const struct {
    PCSZ pszEAName;
    PCSZ pszLabel;
    PCSZ pszCopy; // the desktop's copy, named as Linux names it
} aAnnotations[CANNOTATIONS] = {
    {EA_SUBJECT, "Subject", NULL},
    {EA_KEYPHRASES, "Key phrases", "user." EA_DESKTOPTAGS},
    {EA_COMMENTS, "Comments", "user." EA_DESKTOPCOMMENT},
};

// What became of one annotation on OK.
typedef struct _SAVERESULT {
    BOOL fTried;   // the annotation was changed and its write tried
    APIRET rc;     // of the EA
    APIRET rcCopy; // of the desktop's copy
} SAVERESULT;

// What one dialog keeps in its window word.
typedef struct _ANNOTATEDLG {
    PFILEREC prec;
    CHAR szPath[CCHMAXPATH];
    SAVERESULT aResult[CANNOTATIONS];
} ANNOTATEDLG, *PANNOTATEDLG;

static VOID ImportText(HWND hwndMle, PSZ pszText)
{
    WinSendMsg(hwndMle, MLM_FORMAT, MPFROMSHORT(MLFIE_CFTEXT), 0);
    WinSendMsg(hwndMle, MLM_SETTEXTLIMIT, MPFROMLONG(-1), 0);
    ULONG cb = ULONG(strlen(pszText));
    WinSendMsg(hwndMle, MLM_SETIMPORTEXPORT, pszText, MPFROMLONG(cb));
    IPT ipt = 0;
    WinSendMsg(hwndMle, MLM_IMPORT, &ipt, MPFROMLONG(cb));
    // Filling the editor is no change of the user's.
    WinSendMsg(hwndMle, MLM_SETCHANGED, MPFROMLONG(FALSE), 0);
}

// The path on the dialog's one line, whole: a control character in a name
// would end the line there, so it is written out as \n, \r, \t or \xNN.
static VOID ShowPath(HWND hwnd, PCSZ pszPath)
{
    CHAR szShown[4 * CCHMAXPATH];
    ULONG cch = 0;
    for (PCSZ psz = pszPath; *psz && cch + 5 <= sizeof szShown; psz++) {
        UCHAR uch = UCHAR(*psz);
        if (uch >= 0x20 && uch != 0x7F)
            szShown[cch++] = CHAR(uch);
        else if (uch == '\n' || uch == '\r' || uch == '\t')
            cch += ULONG(snprintf(szShown + cch, 3, "\\%c", uch == '\n' ? 'n' : uch == '\r' ? 'r' : 't'));
        else
            cch += ULONG(snprintf(szShown + cch, 5, "\\x%02X", uch));
    }
    szShown[cch] = '\0';
    WinSetDlgItemText(hwnd, ID_ANNOTPATH, szShown);
}

static BOOL InitAnnotateDlg(HWND hwnd, PFILEREC prec)
{
    PANNOTATEDLG pdlg = (PANNOTATEDLG)calloc(1, sizeof *pdlg);
    if (!pdlg) {
        WinDismissDlg(hwnd, 0);
        return FALSE;
    }
    pdlg->prec = prec;
    snprintf(pdlg->szPath, sizeof pdlg->szPath, "%s%s", prec->pszDirectory, prec->pszFileName);
    WinSetWindowPtr(hwnd, QWL_USER, pdlg);
    ShowPath(hwnd, pdlg->szPath);
    HWND hwndSubject = WinWindowFromID(hwnd, ID_ANNOTSUBJECT);
    WinSetWindowText(hwndSubject, prec->pszSubject);
    WinSendMsg(hwndSubject, EM_QUERYCHANGED, 0, 0); // the text put there is no change
    ImportText(WinWindowFromID(hwnd, ID_ANNOTCOMMENTS), prec->pszComments);
    ImportText(WinWindowFromID(hwnd, ID_ANNOTKEYPHRASES), prec->pszKeyPhrases);
    WinSendMsg(hwndSubject, EM_SETSEL, MPFROM2SHORT(0, WinQueryWindowTextLength(hwndSubject)), 0);
    WinSetFocus(HWND_DESKTOP, hwndSubject);
    return TRUE;
}

// Writes a text taken from the dialog and frees it; NULL when there was no
// memory for it.
static VOID SaveText(PANNOTATEDLG pdlg, ULONG iAnnotation, PSZ pszText)
{
    SAVERESULT *pResult = &pdlg->aResult[iAnnotation];
    pResult->fTried = TRUE;
    pResult->rc = pszText ? WriteAnnotation(pdlg->szPath, aAnnotations[iAnnotation].pszEAName, pszText,
                                            &pResult->rcCopy)
                          : ERROR_NOT_ENOUGH_MEMORY;
    free(pszText);
}

static VOID SaveSubject(HWND hwnd, PANNOTATEDLG pdlg)
{
    HWND hwndSubject = WinWindowFromID(hwnd, ID_ANNOTSUBJECT);
    if (!WinSendMsg(hwndSubject, EM_QUERYCHANGED, 0, 0))
        return;
    LONG cch = WinQueryWindowTextLength(hwndSubject);
    PSZ psz = (PSZ)malloc(ULONG(cch) + 1);
    if (psz)
        WinQueryWindowText(hwndSubject, cch + 1, psz);
    SaveText(pdlg, IANN_SUBJECT, psz);
}

// The editor's text in CF_TEXT form (CR LF line ends).
static VOID SaveLines(HWND hwnd, PANNOTATEDLG pdlg, ULONG idMle, ULONG iAnnotation)
{
    HWND hwndMle = WinWindowFromID(hwnd, idMle);
    if (!WinSendMsg(hwndMle, MLM_QUERYCHANGED, 0, 0))
        return;
    LONG cchText = LONGFROMMR(WinSendMsg(hwndMle, MLM_QUERYTEXTLENGTH, 0, 0));
    ULONG cb = ULONG(LONGFROMMR(WinSendMsg(hwndMle, MLM_QUERYFORMATTEXTLENGTH, MPFROMLONG(0), MPFROMLONG(cchText))));
    PSZ psz = (PSZ)malloc(cb + 1);
    if (psz) {
        WinSendMsg(hwndMle, MLM_SETIMPORTEXPORT, psz, MPFROMLONG(cb));
        IPT ipt = 0;
        ULONG cbCopy = cb;
        LONG cbDone = LONGFROMMR(WinSendMsg(hwndMle, MLM_EXPORT, &ipt, &cbCopy));
        psz[cbDone >= 0 && ULONG(cbDone) <= cb ? cbDone : 0] = '\0';
    }
    SaveText(pdlg, iAnnotation, psz);
}

static VOID DescribeError(APIRET rc, PSZ pszOut, ULONG cbOut)
{
    switch (rc) {
    case ERROR_EAS_NOT_SUPPORTED:
        snprintf(pszOut, cbOut, "its file system does not keep extended attributes");
        break;
    case ERROR_EAS_DIDNT_FIT:
        snprintf(pszOut, cbOut, "the file has no room left for extended attributes");
        break;
    case ERROR_BUFFER_OVERFLOW:
        snprintf(pszOut, cbOut, "the text is longer than an extended attribute holds (64 KB)");
        break;
    case ERROR_ACCESS_DENIED:
        snprintf(pszOut, cbOut, "access was denied");
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        snprintf(pszOut, cbOut, "the file is gone");
        break;
    default:
        snprintf(pszOut, cbOut, "error %lu", (unsigned long)rc);
        break;
    }
}

// Whether every write of this OK failed for want of extended attributes.
static BOOL FoundNoEas(PANNOTATEDLG pdlg)
{
    BOOL fAny = FALSE;
    for (ULONG i = 0; i < CANNOTATIONS; i++) {
        if (!pdlg->aResult[i].fTried)
            continue;
        if (pdlg->aResult[i].rc != ERROR_EAS_NOT_SUPPORTED)
            return FALSE;
        fAny = TRUE;
    }
    return fAny;
}

static BOOL SavedAll(PANNOTATEDLG pdlg)
{
    for (ULONG i = 0; i < CANNOTATIONS; i++)
        if (pdlg->aResult[i].rc != NO_ERROR || pdlg->aResult[i].rcCopy != NO_ERROR)
            return FALSE;
    return TRUE;
}

// One line of the report: what became of one annotation.
static VOID DescribeResult(ULONG iAnnotation, const SAVERESULT *pResult, PSZ pszOut, ULONG cbOut)
{
    CHAR szWhy[80];
    PCSZ pszLabel = aAnnotations[iAnnotation].pszLabel;
    if (pResult->rc != NO_ERROR) {
        DescribeError(pResult->rc, szWhy, sizeof szWhy);
        snprintf(pszOut, cbOut, "\n%s: not saved: %s.", pszLabel, szWhy);
    } else if (pResult->rcCopy != NO_ERROR) {
        DescribeError(pResult->rcCopy, szWhy, sizeof szWhy);
        snprintf(pszOut, cbOut, "\n%s: saved, but not their copy for the desktop (%s): %s.", pszLabel,
                 aAnnotations[iAnnotation].pszCopy, szWhy);
    } else {
        snprintf(pszOut, cbOut, "\n%s: saved.", pszLabel);
    }
}

// Names what was saved and what was not, unless all was.
static VOID ReportSaveResults(HWND hwnd, PANNOTATEDLG pdlg)
{
    if (SavedAll(pdlg))
        return;
    CHAR szText[CCHMAXPATH + 640];
    if (FoundNoEas(pdlg)) {
        snprintf(szText, sizeof szText,
                 "The annotations of %s were not saved: its file system does not keep extended attributes.",
                 pdlg->szPath);
    } else {
        int cch = snprintf(szText, sizeof szText, "Not all annotations of %s were saved.", pdlg->szPath);
        for (ULONG i = 0; i < CANNOTATIONS; i++)
            if (pdlg->aResult[i].fTried && cch >= 0 && ULONG(cch) < sizeof szText) {
                DescribeResult(i, &pdlg->aResult[i], szText + cch, ULONG(sizeof szText - ULONG(cch)));
                cch += int(strlen(szText + cch));
            }
    }
    MsgError(hwnd, SZ_TITLE, szText);
}

// OK: the changed annotations are written; the record then shows what the
// file holds, whatever of it was written.
static VOID SaveAnnotations(HWND hwnd)
{
    PANNOTATEDLG pdlg = (PANNOTATEDLG)WinQueryWindowPtr(hwnd, QWL_USER);
    if (pdlg) {
        memset(pdlg->aResult, 0, sizeof pdlg->aResult);
        SaveSubject(hwnd, pdlg);
        SaveLines(hwnd, pdlg, ID_ANNOTCOMMENTS, IANN_COMMENTS);
        SaveLines(hwnd, pdlg, ID_ANNOTKEYPHRASES, IANN_KEYPHRASES);
        PFILEREC prec = pdlg->prec;
        ReadAnnotations(pdlg->szPath, &prec->pszSubject, &prec->pszComments, &prec->pszKeyPhrases);
        ReportSaveResults(hwnd, pdlg);
    }
    WinDismissDlg(hwnd, 1);
}

MRESULT EXPENTRY AnnotateDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        return (MRESULT)(uintptr_t)InitAnnotateDlg(hwnd, (PFILEREC)mp2);
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == DID_OK)
            SaveAnnotations(hwnd);
        else if (SHORT1FROMMP(mp1) == DID_CANCEL)
            WinDismissDlg(hwnd, 0);
        return 0;
    case WM_HELP:
        WinSendMsg(hwndHelp, HM_DISPLAY_HELP, MPFROMSHORT(DLG_ANNOTATE), MPFROMSHORT(HM_RESOURCEID));
        return 0;
    case WM_DESTROY:
        free(WinQueryWindowPtr(hwnd, QWL_USER));
        WinSetWindowPtr(hwnd, QWL_USER, NULL);
        break;
    default:
        break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

VOID AnnotateSelectedFiles(HWND hwndOwner)
{
    for (PFILEREC prec = NextSelectedRecord(hwndList, NULL); prec; prec = NextSelectedRecord(hwndList, prec))
        WinDlgBox(HWND_DESKTOP, hwndOwner, AnnotateDlgProc, NULLHANDLE, DLG_ANNOTATE, prec);
    WinSendMsg(hwndList, CM_INVALIDATEDETAILFIELDINFO, 0, 0);
}
