// The settings notebook: the dialog that holds it, the procedure that all
// six pages share, and the check of entry fields that several pages use.
#include "settingsdlg.h"

#include "pages.h"
#include "app/globals.h"
#include "launcher/progstore.h"
#include "ids.h"
#include "shell/helpers.h"
#include "shell/settings.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// ---------------------------------------------------------------------------
// The notebook dialog

typedef struct _PAGEDEF {
    ULONG idDlg;
    PCSZ pszTab;
} PAGEDEF;

static const PAGEDEF aPages[] = {
    {DLG_PAGEUTILITIES, " ~Utilities"}, {DLG_PAGEBROWSERS, " ~Browsers"}, {DLG_PAGEFILES, " ~Files List"},
    {DLG_PAGESORT, " ~Sort"},           {DLG_PAGESYSTEM, " S~ystem Area"}, {DLG_PAGEDATETIME, " ~Date/Time"},
};

// The tabs are as wide as this text in the dialog's font, and two lines high.
static VOID SizeTabs(HWND hwndDlg, HWND hwndBook)
{
    static const CHAR szWidest[] = "   Date / Time   ";
    HPS hps = WinGetPS(hwndDlg);
    FONTMETRICS fm = {};
    POINTL aptl[TXTBOX_COUNT] = {};
    GpiQueryFontMetrics(hps, sizeof(fm), &fm);
    GpiQueryTextBox(hps, (LONG)strlen(szWidest), szWidest, TXTBOX_COUNT, aptl);
    WinReleasePS(hps);
    LONG cx = aptl[TXTBOX_CONCAT].x - aptl[TXTBOX_BOTTOMLEFT].x;
    LONG cy = 2 * (fm.lMaxBaselineExt + fm.lExternalLeading);
    WinSendMsg(hwndBook, BKM_SETDIMENSIONS, MPFROM2SHORT(cx, cy), MPFROMSHORT(BKA_MAJORTAB));
}

static VOID InsertPages(HWND hwndDlg)
{
    SetWaitPointer(TRUE);
    HWND hwndBook = WinWindowFromID(hwndDlg, ID_NOTEBOOK);
    SizeTabs(hwndDlg, hwndBook);
    for (const PAGEDEF &page : aPages) {
        ULONG idPage = LONGFROMMR(WinSendMsg(hwndBook, BKM_INSERTPAGE, 0,
                                             MPFROM2SHORT(BKA_MAJOR | BKA_AUTOPAGESIZE, BKA_LAST)));
        HWND hwndPage = WinLoadDlg(hwndDlg, hwndDlg, SettingsPageProc, NULLHANDLE, page.idDlg, NULL);
        WinSendMsg(hwndBook, BKM_SETPAGEWINDOWHWND, MPFROMLONG(idPage), MPFROMHWND(hwndPage));
        WinSendMsg(hwndBook, BKM_SETTABTEXT, MPFROMLONG(idPage), (MPARAM)page.pszTab);
    }
    SetWaitPointer(FALSE);
}

// Set once the closing notebook has saved, so that the WM_COMMAND that the
// default processing of SC_CLOSE brings does not save (and complain) again.
static BOOL fSettingsSaved;

// Both records are written whole whenever the notebook closes.
static VOID SaveAllSettings(HWND hwnd)
{
    if (fSettingsSaved)
        return;
    fSettingsSaved = TRUE;
    BOOL fPrograms = SaveProgramList();
    BOOL fWindow = SaveWindow(hwndClient, hwndList, &winfo);
    if (!fPrograms && !fWindow)
        ReportSettingsNotWritten(hwnd, "the program list, the status settings and the window settings");
    else if (!fPrograms)
        ReportSettingsNotWritten(hwnd, "the program list and the status settings");
    else if (!fWindow)
        ReportSettingsNotWritten(hwnd, "the window settings");
}

// A program list that could not be read whole is never saved over, so the
// notebook's changes to it would be lost without a word. The user may have
// the damaged bytes copied aside, after which the list is saved again.
static VOID OfferToSaveDamagedList(VOID)
{
    if (!IsStoredListKept())
        return;
    CHAR szText[2 * CCHPATHBUF + 320];
    snprintf(szText, sizeof szText,
             "The program list in the settings file %s could not be read whole, so changes to the program list and "
             "the status settings are not saved.\n\nCopy the damaged list into a file beside the settings file, and "
             "save the list as this notebook shows it from now on?",
             szProfilePath);
    if (!MsgYesNo(hwndClient, SZ_TITLE, szText))
        return;
    CHAR szAside[CCHPATHBUF];
    if (SetAsideStoredList(szAside))
        snprintf(szText, sizeof szText,
                 "The damaged program list is kept in %s. Changes to the program list and the status settings are "
                 "saved from now on.",
                 szAside);
    else
        snprintf(szText, sizeof szText,
                 "The damaged program list could not be copied beside the settings file %s. It is left as it is, and "
                 "changes to the program list and the status settings are not saved.",
                 szProfilePath);
    MsgError(hwndClient, SZ_TITLE, szText);
}

MRESULT EXPENTRY SettingsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        fSettingsSaved = FALSE;
        OfferToSaveDamagedList();
        InsertPages(hwnd);
        return (MRESULT)FALSE;
    case WM_SYSCOMMAND:
        if (SHORT1FROMMP(mp1) == SC_CLOSE)
            SaveAllSettings(hwnd);
        break;
    case WM_COMMAND:
        // Escape: the notebook has no Cancel, so it closes as Close does.
        SaveAllSettings(hwnd);
        WinDismissDlg(hwnd, DID_CANCEL);
        return 0;
    default:
        break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// ---------------------------------------------------------------------------
// The shared page procedure

static BOOL IsProgramPage(USHORT idPage)
{
    return idPage == DLG_PAGEUTILITIES || idPage == DLG_PAGEBROWSERS;
}

static VOID InitPage(HWND hwnd, USHORT idPage)
{
    switch (idPage) {
    case DLG_PAGEFILES:
        InitFilesPage(hwnd);
        break;
    case DLG_PAGESORT:
        InitSortPage(hwnd);
        break;
    case DLG_PAGESYSTEM:
        InitSystemPage(hwnd);
        break;
    case DLG_PAGEDATETIME:
        InitDateTimePage(hwnd);
        break;
    default:
        InitProgramPage(hwnd, idPage);
        break;
    }
}

static MRESULT PageControl(HWND hwnd, USHORT idPage, USHORT id, USHORT usCode, MPARAM mp2)
{
    switch (idPage) {
    case DLG_PAGEFILES:
        FilesPageControl(hwnd, id, usCode);
        break;
    case DLG_PAGESORT:
        SortPageControl(hwnd, id, usCode);
        break;
    case DLG_PAGESYSTEM:
        SystemPageControl(hwnd, id, usCode);
        break;
    case DLG_PAGEDATETIME:
        DateTimePageControl(hwnd, id, usCode);
        break;
    default:
        return ProgramPageControl(hwnd, idPage, id, usCode, mp2);
    }
    return 0;
}

// Every command of every page ends with the program rows brought up to date.
static VOID PageCommand(HWND hwnd, USHORT idPage, USHORT id)
{
    if (idPage == DLG_PAGEFILES)
        FilesPageCommand(hwnd, id);
    else if (idPage == DLG_PAGESYSTEM)
        SystemPageCommand(hwnd, id);
    else if (IsProgramPage(idPage))
        ProgramPageCommand(hwnd, idPage, id);
    UpdateProgramRows(idPage);
}

MRESULT EXPENTRY SettingsPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    USHORT idPage = WinQueryWindowUShort(hwnd, QWS_ID);
    switch (msg) {
    case WM_INITDLG:
        InitPage(hwnd, idPage);
        return (MRESULT)TRUE;
    case WM_CONTROL:
        return PageControl(hwnd, idPage, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), mp2);
    case WM_COMMAND:
        // Escape on a page closes the notebook that holds it.
        if (SHORT1FROMMP(mp1) == DID_CANCEL)
            WinPostMsg(WinQueryWindow(hwnd, QW_OWNER), WM_COMMAND, mp1, mp2);
        PageCommand(hwnd, idPage, SHORT1FROMMP(mp1));
        return 0;
    case WM_HELP:
        WinSendMsg(hwndHelp, HM_DISPLAY_HELP, MPFROMSHORT(idPage), MPFROMSHORT(HM_RESOURCEID));
        return 0;
    case UM_SHOWENTRY:
        ShowSelectedEntry(hwnd, idPage);
        return 0;
    case WM_DESTROY:
        if (IsProgramPage(idPage))
            ReleaseProgramPage(hwnd, idPage);
        break;
    default:
        break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

BOOL IsChecked(HWND hwndPage, USHORT id)
{
    return WinQueryButtonCheckstate(hwndPage, id) ? TRUE : FALSE;
}

BOOL FieldChanged(HWND hwndPage, USHORT id)
{
    return WinSendDlgItemMsg(hwndPage, id, EM_QUERYCHANGED, 0, 0) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Entry fields

static ULONG CheckEntryText(PCSZ pszText, ULONG fl)
{
    if ((fl & VF_REQUIRED) && !*pszText)
        return VFE_EMPTY;
    if (!*pszText)
        return 0;
    if (fl & VF_DRIVE) {
        CHAR szRoot[4] = {pszText[0], ':', '\\', '\0'};
        return DirectoryExists(szRoot) ? 0 : VFE_NODIRECTORY;
    }
    if (fl & VF_DIRECTORY)
        return DirectoryExists(pszText) ? 0 : VFE_NODIRECTORY;
    if (fl & VF_FILE)
        return PathExists(pszText) ? 0 : VFE_NOPATH;
    return 0;
}

// A path that long is no path here; cutting it would name another one.
static BOOL IsPathTooLong(PCSZ pszText, ULONG fl)
{
    BOOL fPath = (fl & (VF_DIRECTORY | VF_FILE)) || !(fl & VF_STORE_REALLOC);
    if (!fPath || strlen(pszText) < CCHMAXPATH)
        return FALSE;
    size_t cbText = strlen(pszText) + 64;
    PSZ pszMessage = (PSZ)malloc(cbText);
    if (pszMessage) {
        snprintf(pszMessage, cbText, "This name is longer than 259 characters and is not taken:\n%s", pszText);
        MsgError(HWND_DESKTOP, SZ_TITLE, pszMessage);
        free(pszMessage);
    }
    return TRUE;
}

ULONG ValidateEntryField(HWND hwndDlg, ULONG id, PSZ *ppsz, ULONG fl)
{
    LONG cch = WinQueryDlgItemTextLength(hwndDlg, id);
    PSZ pszText = (PSZ)malloc((size_t)cch + 1);
    if (!pszText)
        return VFE_EMPTY;
    WinQueryDlgItemText(hwndDlg, id, cch + 1, pszText);
    ULONG ulError = IsPathTooLong(pszText, fl) ? VFE_TOOLONG : CheckEntryText(pszText, fl);
    if (!ulError) {
        if (fl & VF_STORE_REALLOC)
            ReplaceString(ppsz, pszText);
        else
            strcpy(*ppsz, pszText);
    }
    free(pszText);
    return ulError;
}
