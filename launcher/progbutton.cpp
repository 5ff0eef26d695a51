// The program buttons and what reaches the main client from them.
#include "progbutton.h"

#include "launch.h"
#include "app/globals.h"
#include "shell/settings.h"
#include "ids.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define TITLE_MS 2000

// The button class's own procedure, the same for every button.
static PFNWP pfnButtonProc;

static VOID FillButtonData(BTNCDATA *pbd, PCSZ pszPath, HPOINTER hptr)
{
    memset(pbd, 0, sizeof *pbd);
    pbd->cb = sizeof *pbd;
    pbd->hImage = hptr ? hptr : WinLoadFileIcon(pszPath, FALSE);
}

HWND CreateProgramButton(HWND hwndParent, USHORT id, PCSZ pszPath, HPOINTER hptr)
{
    BTNCDATA bd;
    FillButtonData(&bd, pszPath, hptr);
    return WinCreateWindow(hwndParent, WC_BUTTON, " ", WS_VISIBLE | BS_PUSHBUTTON | BS_ICON, 0, 0, 0, 0, hwndParent,
                           HWND_TOP, id, &bd, NULL);
}

BOOL SetButtonIcon(HWND hwndButton, PCSZ pszPath, HPOINTER hptr)
{
    BTNCDATA bd;
    FillButtonData(&bd, pszPath, hptr);
    WNDPARAMS wp;
    memset(&wp, 0, sizeof wp);
    wp.fsStatus = WPM_CTLDATA;
    wp.cbCtlData = sizeof bd;
    wp.pCtlData = &bd;
    WinSendMsg(hwndButton, WM_SETWINDOWPARAMS, MPFROMP(&wp), 0);
    return TRUE;
}

static PCSZ SessionName(USHORT idSession)
{
    switch (idSession) {
    case ID_SESSPM: return SZ_SESSPM;
    case ID_SESSWINDOW: return SZ_SESSWINDOW;
    case ID_SESSFULLSCREEN: return SZ_SESSFULLSCREEN;
    case ID_SESSDOSWINDOW: return SZ_SESSDOSWINDOW;
    case ID_SESSDOSFULL: return SZ_SESSDOSFULL;
    case ID_SESSWINCOMMON: return SZ_SESSWINCOMMON;
    case ID_SESSWINSEPARATE: return SZ_SESSWINSEPARATE;
    default: return SZ_SESSDEFAULT; // started as the program's default, as any other kind
    }
}

// The buttons look alike but for their icons: the button's text, which an
// icon button does not show, names its program for screen readers, and
// resting the pointer on it shows the title and the session kind.
VOID SetButtonTip(PPROGENTRY pEntry)
{
    PCSZ pszTitle = *pEntry->pszTitle ? pEntry->pszTitle : pEntry->pszExe;
    WinSetWindowText(pEntry->hwndButton, pszTitle);
    PCSZ pszSession = SessionName(pEntry->idSession);
    size_t cb = strlen(pszTitle) + strlen(pszSession) + 2;
    PSZ pszTip = (PSZ)malloc(cb);
    if (!pszTip)
        return;
    snprintf(pszTip, cb, "%s\n%s", pszTitle, pszSession);
    WinSetToolTip(pEntry->hwndButton, pszTip);
    free(pszTip);
}

VOID SubclassProgramButton(HWND hwndButton)
{
    PFNWP pfn = WinSubclassWindow(hwndButton, ProgramButtonProc);
    if (pfn)
        pfnButtonProc = pfn;
}

// The title stays in the frame until the timer's first tick; a second right
// click restarts the timer.
static VOID ShowEntryTitle(HWND hwndButton)
{
    PPROGENTRY pEntry = FindProgramEntry(WinQueryWindowUShort(hwndButton, QWS_ID));
    if (!pEntry)
        return;
    HWND hwndClient = WinQueryWindow(hwndButton, QW_PARENT);
    if (WinStartTimer(WinQueryAnchorBlock(hwndClient), hwndClient, TID_TITLE, TITLE_MS))
        WinSetWindowText(WinQueryWindow(hwndClient, QW_PARENT), pEntry->pszTitle);
}

MRESULT EXPENTRY ProgramButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_CONTEXTMENU)
        ShowEntryTitle(hwnd);
    return pfnButtonProc ? pfnButtonProc(hwnd, msg, mp1, mp2) : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

PPROGENTRY FindProgramEntry(USHORT idButton)
{
    for (PPROGENTRY pEntry = NextProgramEntry(NULL); pEntry; pEntry = NextProgramEntry(pEntry))
        if (pEntry->idButton == idButton)
            return pEntry;
    return NULL;
}

VOID RunProgramButton(HWND hwndClient, USHORT idButton)
{
    PPROGENTRY pEntry = FindProgramEntry(idButton);
    if (!pEntry)
        return;
    ULONG ulMode = LAUNCH_PLAIN;
    if (pEntry->flEntry & PE_BROWSER)
        ulMode = (winfo.flOptions & WO_PROMPTBROWSERS) ? LAUNCH_FILEDIALOG : LAUNCH_SELECTION;
    LaunchProgram(pEntry, ulMode);
}

MRESULT ProgramButtonNotify(HWND hwndClient, USHORT idChild, USHORT usCode)
{
    PPROGENTRY pEntry = usCode == 1 ? FindProgramEntry(idChild) : NULL;
    if (pEntry)
        WinMessageBox(HWND_DESKTOP, hwndClient, pEntry->pszExe, SZ_TITLE, 0, MB_OK | MB_WARNING);
    return 0;
}
