// The settings record and the profile keys of the private profile: the
// stored form of WINFO, its defaults, the version word and the two
// remembered string lists.
#include "settings.h"

#include "helpers.h"
#include "ids.h"
#include "app/globals.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

WINFO winfo;
ULONG ulVersion;

#define CB_SWP 36
#define CB_FATTRS 56

#define OPTIONS_DEFAULT                                                                                      \
    (WO_APPEND | WO_DATETIME | WO_DISKUSAGE | WO_SUMMARY | WO_COL_FILE | WO_COL_DIRECTORY | WO_COL_SUBJECT | \
     WO_COL_KEYPHRASES | WO_COL_COMMENTS | WO_COL_SIZE | WO_COL_DATE | WO_COL_TIME)
#define VIEW_DEFAULT                                                                                \
    (WV_DETAILS | WV_PRINT_FILE | WV_PRINT_DIRECTORY | WV_PRINT_SUBJECT | WV_PRINT_KEYPHRASES |     \
     WV_PRINT_COMMENTS | WV_PRINT_SIZE | WV_PRINT_DATE | WV_PRINT_TIME)

// The defaults as the stored records of other installations hold them.
static_assert(OPTIONS_DEFAULT == 0x01FE0232);
static_assert(VIEW_DEFAULT == 0x0001FE08);

// ---------------------------------------------------------------------------
// The stored form: every field at its offset, little-endian, whatever the
// structure looks like in memory.


static VOID PutSwp(BYTE *pb, ULONG ib, const SWP *pswp)
{
    const ULONG aul[9] = {pswp->fl, (ULONG)pswp->cy, (ULONG)pswp->cx, (ULONG)pswp->y, (ULONG)pswp->x,
                          pswp->hwndInsertBehind, pswp->hwnd, pswp->ulReserved1, pswp->ulReserved2};
    for (int i = 0; i < 9; i++)
        PutULong(pb, ib + 4 * i, aul[i]);
}

static VOID GetSwp(const BYTE *pb, ULONG ib, SWP *pswp)
{
    pswp->fl = GetULong(pb, ib);
    pswp->cy = (LONG)GetULong(pb, ib + 4);
    pswp->cx = (LONG)GetULong(pb, ib + 8);
    pswp->y = (LONG)GetULong(pb, ib + 12);
    pswp->x = (LONG)GetULong(pb, ib + 16);
    pswp->hwndInsertBehind = GetULong(pb, ib + 20);
    pswp->hwnd = GetULong(pb, ib + 24);
    pswp->ulReserved1 = GetULong(pb, ib + 28);
    pswp->ulReserved2 = GetULong(pb, ib + 32);
}

static VOID PutFattrs(BYTE *pb, ULONG ib, const FATTRS *pfat)
{
    PutUShort(pb, ib, pfat->usRecordLength);
    PutUShort(pb, ib + 2, pfat->fsSelection);
    PutULong(pb, ib + 4, (ULONG)pfat->lMatch);
    memcpy(pb + ib + 8, pfat->szFacename, FACESIZE);
    PutUShort(pb, ib + 40, pfat->idRegistry);
    PutUShort(pb, ib + 42, pfat->usCodePage);
    PutULong(pb, ib + 44, (ULONG)pfat->lMaxBaselineExt);
    PutULong(pb, ib + 48, (ULONG)pfat->lAveCharWidth);
    PutUShort(pb, ib + 52, pfat->fsType);
    PutUShort(pb, ib + 54, pfat->fsFontUse);
}

static VOID GetFattrs(const BYTE *pb, ULONG ib, FATTRS *pfat)
{
    pfat->usRecordLength = GetUShort(pb, ib);
    pfat->fsSelection = GetUShort(pb, ib + 2);
    pfat->lMatch = (LONG)GetULong(pb, ib + 4);
    memcpy(pfat->szFacename, pb + ib + 8, FACESIZE);
    // Everything that reads a face name relies on its NUL.
    pfat->szFacename[FACESIZE - 1] = '\0';
    pfat->idRegistry = GetUShort(pb, ib + 40);
    pfat->usCodePage = GetUShort(pb, ib + 42);
    pfat->lMaxBaselineExt = (LONG)GetULong(pb, ib + 44);
    pfat->lAveCharWidth = (LONG)GetULong(pb, ib + 48);
    pfat->fsType = GetUShort(pb, ib + 52);
    pfat->fsFontUse = GetUShort(pb, ib + 54);
}

VOID PackWinfo(const WINFO *pwinfo, BYTE *pb)
{
    PutSwp(pb, 0, &pwinfo->swpFrame);
    PutFattrs(pb, 36, &pwinfo->fattrsList);
    PutULong(pb, 92, (ULONG)pwinfo->fxListPointSize);
    PutFattrs(pb, 96, &pwinfo->fattrsStatus);
    PutULong(pb, 152, (ULONG)pwinfo->fxStatusPointSize);
    PutFattrs(pb, 156, &pwinfo->fattrsPrint);
    PutULong(pb, 212, (ULONG)pwinfo->fxPrintPointSize);
    PutFattrs(pb, 216, &pwinfo->fattrsSpare);
    PutULong(pb, 272, (ULONG)pwinfo->fxSparePointSize);
    PutULong(pb, 276, (ULONG)pwinfo->clrStatusBackground);
    PutULong(pb, 280, (ULONG)pwinfo->clrStatusText);
    PutULong(pb, 284, (ULONG)pwinfo->clrSpare1);
    PutULong(pb, 288, (ULONG)pwinfo->clrSpare2);
    PutULong(pb, 292, pwinfo->flOptions);
    PutULong(pb, 296, pwinfo->flView);
    PutULong(pb, 300, (ULONG)pwinfo->cxSplitBar);
    PutULong(pb, 304, pwinfo->idSplitAfter);
    for (int i = 0; i < 4; i++) {
        PutULong(pb, 308 + 4 * i, pwinfo->aidSortField[i]);
        PutULong(pb, 324 + 4 * i, pwinfo->afSortDescending[i]);
    }
}

VOID UnpackWinfo(const BYTE *pb, ULONG cb, PWINFO pwinfo)
{
    // A shorter record leaves the fields it lacks zero.
    BYTE ab[CB_WINFO] = {0};
    if (cb > 0) // an empty record may come without a buffer
        memcpy(ab, pb, cb < CB_WINFO ? cb : CB_WINFO);
    GetSwp(ab, 0, &pwinfo->swpFrame);
    GetFattrs(ab, 36, &pwinfo->fattrsList);
    pwinfo->fxListPointSize = (FIXED)GetULong(ab, 92);
    GetFattrs(ab, 96, &pwinfo->fattrsStatus);
    pwinfo->fxStatusPointSize = (FIXED)GetULong(ab, 152);
    GetFattrs(ab, 156, &pwinfo->fattrsPrint);
    pwinfo->fxPrintPointSize = (FIXED)GetULong(ab, 212);
    GetFattrs(ab, 216, &pwinfo->fattrsSpare);
    pwinfo->fxSparePointSize = (FIXED)GetULong(ab, 272);
    pwinfo->clrStatusBackground = (LONG)GetULong(ab, 276);
    pwinfo->clrStatusText = (LONG)GetULong(ab, 280);
    pwinfo->clrSpare1 = (LONG)GetULong(ab, 284);
    pwinfo->clrSpare2 = (LONG)GetULong(ab, 288);
    pwinfo->flOptions = GetULong(ab, 292);
    pwinfo->flView = GetULong(ab, 296);
    pwinfo->cxSplitBar = (LONG)GetULong(ab, 300);
    pwinfo->idSplitAfter = GetULong(ab, 304);
    for (int i = 0; i < 4; i++) {
        pwinfo->aidSortField[i] = GetULong(ab, 308 + 4 * i);
        pwinfo->afSortDescending[i] = GetULong(ab, 324 + 4 * i);
    }
}

// ---------------------------------------------------------------------------
// Loading and saving

BOOL QueryFontDefaults(HWND hwnd, FATTRS *pfattrs, PFIXED pfxPointSize)
{
    FONTMETRICS fm;
    HPS hps = WinGetPS(hwnd);
    if (!hps)
        return FALSE;
    BOOL fOk = GpiQueryFontMetrics(hps, sizeof fm, &fm);
    WinReleasePS(hps);
    if (!fOk)
        return FALSE;

    memset(pfattrs, 0, sizeof *pfattrs);
    pfattrs->usRecordLength = CB_FATTRS;
    pfattrs->fsSelection = fm.fsSelection;
    pfattrs->lMatch = 0;
    memcpy(pfattrs->szFacename, fm.szFacename, FACESIZE);
    pfattrs->szFacename[FACESIZE - 1] = '\0';
    pfattrs->idRegistry = fm.idRegistry;
    pfattrs->usCodePage = fm.usCodePage;
    pfattrs->lMaxBaselineExt = fm.lMaxBaselineExt;
    pfattrs->lAveCharWidth = fm.lAveCharWidth;
    pfattrs->fsType = fm.fsType;
    pfattrs->fsFontUse = 0;
    *pfxPointSize = (FIXED)((fm.sNominalPointSize / 10) << 16);
    return TRUE;
}

static VOID LoadVersion(VOID)
{
    // The word is stored as 4 binary bytes, which PrfQueryProfileInt does not
    // read as a number: so it reads 0 and the word is written at every start.
    ulVersion = (ULONG)PrfQueryProfileInt(hiniPrivate, PRF_APP, PRF_KEY_VERREL, 0);
    if (ulVersion)
        return;
    ulVersion = VERREL_CURRENT;
    BYTE ab[4];
    PutULong(ab, 0, ulVersion);
    PrfWriteProfileData(hiniPrivate, PRF_APP, PRF_KEY_VERREL, ab, sizeof ab);
}

static VOID SetDefaultSettings(HWND hwndClient, PWINFO pwinfo)
{
    WinQueryTaskSizePos(hab, 0, &pwinfo->swpFrame);
    // At the first start the list window is not there yet: its slot takes
    // the client's font, the system's default.
    QueryFontDefaults(hwndList ? hwndList : hwndClient, &pwinfo->fattrsList, &pwinfo->fxListPointSize);
    QueryFontDefaults(hwndClient, &pwinfo->fattrsStatus, &pwinfo->fxStatusPointSize);
    QueryFontDefaults(hwndClient, &pwinfo->fattrsPrint, &pwinfo->fxPrintPointSize);
    QueryFontDefaults(hwndClient, &pwinfo->fattrsSpare, &pwinfo->fxSparePointSize);
    pwinfo->clrStatusBackground = CLR_PALEGRAY;
    pwinfo->clrStatusText = CLR_BLACK;
    pwinfo->clrSpare1 = CLR_DARKGRAY;
    pwinfo->clrSpare2 = CLR_WHITE;
    pwinfo->flOptions = OPTIONS_DEFAULT;
    pwinfo->flView = VIEW_DEFAULT;
    pwinfo->cxSplitBar = pwinfo->swpFrame.cx / 3;
    pwinfo->idSplitAfter = SPLIT_DIRECTORY;
    pwinfo->aidSortField[0] = SORT_FILENAME;
    pwinfo->aidSortField[1] = SORT_DIRECTORY;
    pwinfo->aidSortField[2] = SORT_DATE;
    pwinfo->aidSortField[3] = SORT_TIME;
}

static VOID SetOptionChecks(HWND hwndClient, const WINFO *pwinfo)
{
    SetMenuCheck(hwndClient, IDM_PROMPTFILES, (pwinfo->flOptions & WO_PROMPTBROWSERS) != 0);
    SetMenuCheck(hwndClient, IDM_APPEND, (pwinfo->flOptions & WO_APPEND) != 0);
    SetMenuCheck(hwndClient, IDM_SINGLESEL, (pwinfo->flOptions & WO_SINGLESEL) != 0);
    SetMenuCheck(hwndClient, IDM_AUTOSORT, (pwinfo->flOptions & WO_AUTOSORT) != 0);
}

VOID LoadSettings(HWND hwndClient, PWINFO pwinfo)
{
    LoadVersion();
    memset(pwinfo, 0, sizeof *pwinfo);
    // Only a whole record is used. A longer one does not fit the buffer, so
    // the query fails; a shorter one would leave the fonts, views and
    // columns it lacks zero (a window with no columns and no status area):
    // both count as missing.
    BYTE ab[CB_WINFO];
    ULONG cb = sizeof ab;
    if (PrfQueryProfileData(hiniPrivate, PRF_APP, PRF_KEY_WINFO, ab, &cb) && cb == CB_WINFO)
        UnpackWinfo(ab, cb, pwinfo);
    else
        SetDefaultSettings(hwndClient, pwinfo);
    SetOptionChecks(hwndClient, pwinfo);
}

BOOL SaveWindow(HWND hwndClient, HWND hwndList, PWINFO pwinfo)
{
    WinQueryWindowPos(WinQueryWindow(hwndClient, QW_PARENT), &pwinfo->swpFrame);
    pwinfo->cxSplitBar = 0;
    if (hwndList) {
        CNRINFO cnrinfo;
        memset(&cnrinfo, 0, sizeof cnrinfo);
        WinSendMsg(hwndList, CM_QUERYCNRINFO, MPFROMP(&cnrinfo), MPFROMLONG(sizeof cnrinfo));
        pwinfo->cxSplitBar = cnrinfo.xVertSplitbar;
    }
    BYTE ab[CB_WINFO];
    PackWinfo(pwinfo, ab);
    return PrfWriteProfileData(hiniPrivate, PRF_APP, PRF_KEY_WINFO, ab, sizeof ab);
}

VOID ReportSettingsNotWritten(HWND hwndOwner, PCSZ pszLost)
{
    CHAR szText[CCHPATHBUF + 320];
    snprintf(szText, sizeof szText, "The settings file %s cannot be written: %s were not saved.", szProfilePath,
             pszLost);
    MsgError(hwndOwner, SZ_TITLE, szText);
}

// Reads a string list key into c path buffers; the buffers stay as they
// are when the key is missing. FALSE then.
static BOOL LoadStringList(PCSZ pszKey, PSZ apsz[], SHORT c)
{
    ULONG cb = 0;
    if (!PrfQueryProfileSize(hiniPrivate, PRF_APP, pszKey, &cb))
        return FALSE;
    PBYTE pb = (PBYTE)malloc(cb ? cb : 1);
    if (!pb)
        return FALSE;
    if (PrfQueryProfileData(hiniPrivate, PRF_APP, pszKey, pb, &cb))
        UnpackStringList(apsz, c, pb, cb);
    free(pb);
    return TRUE;
}

// Writes the list always, even when every entry is empty. FALSE when it
// could not be stored.
static BOOL SaveStringList(PCSZ pszKey, PSZ apsz[], SHORT c)
{
    ULONG cb = 0;
    PBYTE pb = PackStringList(apsz, c, &cb);
    if (!pb)
        return FALSE;
    BOOL fSaved = PrfWriteProfileData(hiniPrivate, PRF_APP, pszKey, pb, cb);
    free(pb);
    return fSaved;
}

VOID LoadHistory(VOID)
{
    LoadStringList(PRF_KEY_HIST, apszHistory, CHISTORY);
}

BOOL SaveHistory(VOID)
{
    return SaveStringList(PRF_KEY_HIST, apszHistory, CHISTORY);
}

VOID LoadFindList(VOID)
{
    LoadStringList(PRF_KEY_FIND, apszFind, CFIND);
}

BOOL SaveFindList(VOID)
{
    return SaveStringList(PRF_KEY_FIND, apszFind, CFIND);
}
