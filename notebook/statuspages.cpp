// The System Area and Date/Time pages: which status panels show, the
// monitored disk and file, the refresh rate, the status font and the clock's
// format. Each change refreshes the status area at once.
#include "pages.h"

#include "settingsdlg.h"
#include "app/globals.h"
#include "ids.h"
#include "shell/fonts.h"
#include "shell/helpers.h"
#include "shell/layout.h"
#include "shell/settings.h"
#include "status/status.h"

#include <ctype.h>
#include <stdlib.h>

#define ID_DATETIME 1012
#define ID_DISKUSAGE 1013
#define ID_DISKGRAPH 1014
#define ID_MONITOR 1015
#define ID_MONITORFILE 1016
#define ID_REFRESH 1021
#define ID_FORMAT 1022
#define ID_MONITORDISK 1023
#define ID_SUMMARY 1026

#define SEC_REFRESHMIN 1
#define SEC_REFRESHMAX 60

// The monitored file and the format live in path buffers: their fields hold
// no more than a buffer does.
#define CCH_PATHTEXT (CCHPATHBUF - 1)

typedef struct _PANELCHECK {
    USHORT id;
    ULONG flOption;
} PANELCHECK;

static const PANELCHECK aPanels[] = {
    {ID_SUMMARY, WO_SUMMARY}, {ID_DISKUSAGE, WO_DISKUSAGE}, {ID_DISKGRAPH, WO_DISKGRAPH},
    {ID_MONITOR, WO_MONITOR}, {ID_DATETIME, WO_DATETIME},
};

// Every panel is computed anew and the client laid out for what shows.
static VOID RefreshStatusArea(VOID)
{
    WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(0), 0);
    LayoutClient(hwndClient);
}

static VOID RestartRefreshTimer(VOID)
{
    WinStopTimer(hab, hwndClient, TID_REFRESH);
    WinStartTimer(hab, hwndClient, TID_REFRESH, msRefresh);
}

// Set while the page fills its spin button, whose value passes through the
// lower limit on the way: no value it takes then is the user's choice.
static BOOL fFillingRefresh;

// The spin button holds whole seconds from 1 to 60. The interval becomes
// what it shows (rounded down, or brought within the limits), and the timer
// keeps to that from now on.
static VOID ShowRefreshRate(HWND hwndPage)
{
    ULONG msStored = msRefresh;
    fFillingRefresh = TRUE;
    WinSendDlgItemMsg(hwndPage, ID_REFRESH, SPBM_SETLIMITS, MPFROMLONG(SEC_REFRESHMAX), MPFROMLONG(SEC_REFRESHMIN));
    WinSendDlgItemMsg(hwndPage, ID_REFRESH, SPBM_SETCURRENTVALUE, MPFROMLONG(msStored / 1000), 0);
    fFillingRefresh = FALSE;
    LONG lSeconds = SEC_REFRESHMIN;
    WinSendDlgItemMsg(hwndPage, ID_REFRESH, SPBM_QUERYVALUE, &lSeconds, MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
    msRefresh = (ULONG)lSeconds * 1000;
    if (msRefresh != msStored)
        RestartRefreshTimer();
}

// ---------------------------------------------------------------------------
// System Area

VOID InitSystemPage(HWND hwndPage)
{
    for (const PANELCHECK &panel : aPanels)
        WinCheckButton(hwndPage, panel.id, (winfo.flOptions & panel.flOption) ? 1 : 0);
    CHAR szDisk[2] = {(CHAR)('A' + iMonitorDisk - 1), '\0'};
    WinSendDlgItemMsg(hwndPage, ID_MONITORDISK, EM_SETTEXTLIMIT, MPFROMSHORT(1), 0);
    WinSetDlgItemText(hwndPage, ID_MONITORDISK, szDisk);
    // One byte more than a path, so that a longer name is refused, not cut.
    WinSendDlgItemMsg(hwndPage, ID_MONITORFILE, EM_SETTEXTLIMIT, MPFROMSHORT(CCHPATHBUF), 0);
    WinSetDlgItemText(hwndPage, ID_MONITORFILE, szMonitorFile);
    FieldChanged(hwndPage, ID_MONITORDISK);
    FieldChanged(hwndPage, ID_MONITORFILE);
    ShowRefreshRate(hwndPage);
}

// An empty field leaves the disk as it was; anything but a drive letter of
// an accessible drive is refused.
static VOID ChangeMonitorDisk(HWND hwndPage)
{
    PSZ pszDisk = NULL;
    ULONG ulError = ValidateEntryField(hwndPage, ID_MONITORDISK, &pszDisk, VF_DRIVE | VF_STORE_REALLOC);
    CHAR ch = pszDisk ? (CHAR)toupper((unsigned char)pszDisk[0]) : '\0';
    free(pszDisk);
    if (ulError || (ch && (ch < 'A' || ch > 'Z'))) {
        MsgError(HWND_DESKTOP, SZ_TITLE, "Monitor disk does not exist.");
        return;
    }
    if (ch)
        iMonitorDisk = (ULONG)(ch - 'A' + 1);
    WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(0), 0);
}

static VOID ChangeMonitorFile(HWND hwndPage)
{
    ULONG ulError = ValidateEntryField(hwndPage, ID_MONITORFILE, &szMonitorFile, VF_FILE);
    if (ulError) {
        if (ulError != VFE_TOOLONG)
            MsgError(HWND_DESKTOP, SZ_TITLE, "Monitor file does not exist.");
        return;
    }
    RefreshStatusArea();
}

static VOID ChangeRefreshRate(HWND hwndPage)
{
    if (fFillingRefresh)
        return;
    LONG lSeconds = (LONG)(msRefresh / 1000);
    WinSendDlgItemMsg(hwndPage, ID_REFRESH, SPBM_QUERYVALUE, &lSeconds, MPFROM2SHORT(0, SPBQ_UPDATEIFVALID));
    if (lSeconds < SEC_REFRESHMIN)
        return;
    msRefresh = (ULONG)lSeconds * 1000;
    RestartRefreshTimer();
}

VOID SystemPageControl(HWND hwndPage, USHORT id, USHORT usCode)
{
    for (const PANELCHECK &panel : aPanels) {
        if (panel.id != id)
            continue;
        if (IsChecked(hwndPage, id))
            winfo.flOptions |= panel.flOption;
        else
            winfo.flOptions &= ~panel.flOption;
        RefreshStatusArea();
        return;
    }
    if (id == ID_MONITORDISK && usCode == EN_KILLFOCUS && FieldChanged(hwndPage, id))
        ChangeMonitorDisk(hwndPage);
    else if (id == ID_MONITORFILE && usCode == EN_KILLFOCUS && FieldChanged(hwndPage, id))
        ChangeMonitorFile(hwndPage);
    else if (id == ID_REFRESH && (usCode == SPBN_ENDSPIN || usCode == SPBN_CHANGE))
        ChangeRefreshRate(hwndPage);
}

VOID SystemPageCommand(HWND hwndPage, USHORT id)
{
    if (id == ID_STATUSFONT &&
        ChooseFont(hwndPage, hpsClient, NULLHANDLE, &winfo.fxStatusPointSize, &winfo.fattrsStatus))
        ApplyStatusFont(hwndClient);
}

// ---------------------------------------------------------------------------
// Date/Time

VOID InitDateTimePage(HWND hwndPage)
{
    WinSendDlgItemMsg(hwndPage, ID_FORMAT, EM_SETTEXTLIMIT, MPFROMSHORT(CCH_PATHTEXT), 0);
    WinSetDlgItemText(hwndPage, ID_FORMAT, szDateTimeFormat);
    FieldChanged(hwndPage, ID_FORMAT);
}

// A format without seconds repaints the clock once a minute; the minute
// last shown is forgotten so that the next refresh shows the new format.
VOID DateTimePageControl(HWND hwndPage, USHORT id, USHORT usCode)
{
    if (id != ID_FORMAT || usCode != EN_KILLFOCUS || !FieldChanged(hwndPage, id))
        return;
    ValidateEntryField(hwndPage, ID_FORMAT, &szDateTimeFormat, 0);
    fClockSeconds = FormatShowsSeconds(szDateTimeFormat);
    if (!fClockSeconds)
        lLastMinute = 99;
    RefreshStatusArea();
}
