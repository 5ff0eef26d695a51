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

#define SZ_TITLE "Quorvane"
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

// The desktop form of a multi-line text: its entries without their CR,
// joined by pszSeparator; empty entries are left out of a tag list.
static ULONG DesktopText(PCSZ pszText, PCSZ pszSeparator, BOOL fSkipEmpty, PSZ pszOut, ULONG cbMax)
{
    ULONG cch = 0;
    ULONG cchSep = ULONG(strlen(pszSeparator));
    PCSZ psz = pszText;
    ULONG cb = 0;
    for (PCSZ pszEntry = NextLineEntry(&psz, &cb); pszEntry; pszEntry = NextLineEntry(&psz, &cb)) {
        if (cb > 0 && pszEntry[cb - 1] == '\r')
            cb--;
        if (fSkipEmpty && cb == 0)
            continue;
        ULONG cchAdd = (cch ? cchSep : 0) + cb;
        if (cch + cchAdd >= cbMax)
            return ULONG(-1);
        if (cch) {
            memcpy(pszOut + cch, pszSeparator, cchSep);
            cch += cchSep;
        }
        memcpy(pszOut + cch, pszEntry, cb);
        cch += cb;
    }
    pszOut[cch] = '\0';
    return cch;
}

// ---------------------------------------------------------------------------
// Writing through DosSetPathInfo

// Field positions of the EA list as DosSetPathInfo reads it from memory.
#define CB_LISTHEAD offsetof(FEA2LIST, list)
#define OFF_FEA_NAME offsetof(FEA2, szName)

// Sets one EA; cbValue 0 removes it.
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

// The desktop attribute that mirrors an annotation, with its text.
static APIRET WriteDesktopMirror(PCSZ pszPath, PCSZ pszEAName, PCSZ pszText)
{
    BOOL fComments = strcmp(pszEAName, EA_COMMENTS) == 0;
    if (!fComments && strcmp(pszEAName, EA_KEYPHRASES) != 0)
        return NO_ERROR;
    ULONG cbMax = ULONG(strlen(pszText)) + 1;
    PSZ psz = (PSZ)malloc(cbMax);
    if (!psz)
        return ERROR_NOT_ENOUGH_MEMORY;
    ULONG cch = fComments ? DesktopText(pszText, "\n", FALSE, psz, cbMax) : DesktopText(pszText, ",", TRUE, psz, cbMax);
    APIRET rc = cch > CB_EAVALUE_MAX ? ERROR_BUFFER_OVERFLOW
                                     : SetEaValue(pszPath, fComments ? EA_XDGCOMMENT : EA_XDGTAGS, (BYTE *)psz, cch);
    free(psz);
    return rc;
}

APIRET WriteAnnotation(PCSZ pszPath, PCSZ pszEAName, PCSZ pszText)
{
    BOOL fMultiValue = strcmp(pszEAName, EA_SUBJECT) != 0;
    ULONG cbMax = CB_EAVALUE_MAX;
    BYTE *pbValue = (BYTE *)malloc(cbMax);
    if (!pbValue)
        return ERROR_NOT_ENOUGH_MEMORY;
    ULONG cbValue = EncodeAnnotation(pszText, fMultiValue, pbValue, cbMax);
    APIRET rc = cbValue ? SetEaValue(pszPath, pszEAName, pbValue, cbValue) : ERROR_BUFFER_OVERFLOW;
    free(pbValue);
    if (rc == NO_ERROR)
        rc = WriteDesktopMirror(pszPath, pszEAName, pszText);
    return rc;
}

// ---------------------------------------------------------------------------
// The dialog

// What one dialog keeps in its window word.
typedef struct _ANNOTATEDLG {
    PFILEREC prec;
    CHAR szPath[CCHMAXPATH];
    APIRET rcFirst; // the first failed write of this OK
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
    WinSetDlgItemText(hwnd, ID_ANNOTPATH, pdlg->szPath);
    HWND hwndSubject = WinWindowFromID(hwnd, ID_ANNOTSUBJECT);
    WinSetWindowText(hwndSubject, prec->pszSubject);
    WinSendMsg(hwndSubject, EM_QUERYCHANGED, 0, 0); // the text put there is no change
    ImportText(WinWindowFromID(hwnd, ID_ANNOTCOMMENTS), prec->pszComments);
    ImportText(WinWindowFromID(hwnd, ID_ANNOTKEYPHRASES), prec->pszKeyPhrases);
    WinSendMsg(hwndSubject, EM_SETSEL, MPFROM2SHORT(0, WinQueryWindowTextLength(hwndSubject)), 0);
    WinSetFocus(HWND_DESKTOP, hwndSubject);
    return TRUE;
}

static VOID NoteWrite(PANNOTATEDLG pdlg, PCSZ pszEAName, PCSZ pszText)
{
    APIRET rc = WriteAnnotation(pdlg->szPath, pszEAName, pszText);
    if (rc != NO_ERROR && pdlg->rcFirst == NO_ERROR)
        pdlg->rcFirst = rc;
}

static VOID SaveSubject(HWND hwnd, PANNOTATEDLG pdlg)
{
    HWND hwndSubject = WinWindowFromID(hwnd, ID_ANNOTSUBJECT);
    if (!WinSendMsg(hwndSubject, EM_QUERYCHANGED, 0, 0))
        return;
    LONG cch = WinQueryWindowTextLength(hwndSubject);
    PSZ psz = (PSZ)realloc(pdlg->prec->pszSubject, ULONG(cch) + 1);
    if (!psz)
        return;
    pdlg->prec->pszSubject = psz;
    WinQueryWindowText(hwndSubject, cch + 1, psz);
    NoteWrite(pdlg, EA_SUBJECT, psz);
}

// The editor's text in CF_TEXT form (CR LF line ends) into *ppsz.
static VOID SaveLines(HWND hwnd, PANNOTATEDLG pdlg, ULONG idMle, PSZ *ppsz, PCSZ pszEAName)
{
    HWND hwndMle = WinWindowFromID(hwnd, idMle);
    if (!WinSendMsg(hwndMle, MLM_QUERYCHANGED, 0, 0))
        return;
    LONG cchText = LONGFROMMR(WinSendMsg(hwndMle, MLM_QUERYTEXTLENGTH, 0, 0));
    ULONG cb = ULONG(LONGFROMMR(WinSendMsg(hwndMle, MLM_QUERYFORMATTEXTLENGTH, MPFROMLONG(0), MPFROMLONG(cchText))));
    PSZ psz = (PSZ)realloc(*ppsz, cb + 1);
    if (!psz)
        return;
    *ppsz = psz;
    psz[cb] = '\0';
    WinSendMsg(hwndMle, MLM_SETIMPORTEXPORT, psz, MPFROMLONG(cb));
    IPT ipt = 0;
    ULONG cbCopy = cb;
    LONG cbDone = LONGFROMMR(WinSendMsg(hwndMle, MLM_EXPORT, &ipt, &cbCopy));
    psz[cbDone >= 0 && ULONG(cbDone) <= cb ? cbDone : 0] = '\0';
    NoteWrite(pdlg, pszEAName, psz);
}

static VOID ReportWriteFailure(HWND hwnd, PANNOTATEDLG pdlg)
{
    CHAR szText[CCHMAXPATH + 160];
    if (pdlg->rcFirst == ERROR_EAS_NOT_SUPPORTED)
        snprintf(szText, sizeof szText,
                 "The annotations of %s were not saved: its file system does not keep extended attributes.",
                 pdlg->szPath);
    else if (pdlg->rcFirst == ERROR_BUFFER_OVERFLOW)
        snprintf(szText, sizeof szText, "The annotations of %s were not all saved: a text is longer than 65,000 bytes.",
                 pdlg->szPath);
    else
        snprintf(szText, sizeof szText, "The annotations of %s could not be saved (error %lu).", pdlg->szPath,
                 (unsigned long)pdlg->rcFirst);
    MsgError(hwnd, SZ_TITLE, szText);
}

static VOID SaveAnnotations(HWND hwnd)
{
    PANNOTATEDLG pdlg = (PANNOTATEDLG)WinQueryWindowPtr(hwnd, QWL_USER);
    if (pdlg) {
        pdlg->rcFirst = NO_ERROR;
        SaveSubject(hwnd, pdlg);
        SaveLines(hwnd, pdlg, ID_ANNOTCOMMENTS, &pdlg->prec->pszComments, EA_COMMENTS);
        SaveLines(hwnd, pdlg, ID_ANNOTKEYPHRASES, &pdlg->prec->pszKeyPhrases, EA_KEYPHRASES);
        if (pdlg->rcFirst != NO_ERROR)
            ReportWriteFailure(hwnd, pdlg);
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
