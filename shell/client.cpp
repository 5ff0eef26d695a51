// The main client window: the hub every command and notification reaches.
#include "client.h"

#include "commands.h"
#include "ids.h"
#include "launcher/progbutton.h"
#include "launcher/progstore.h"
#include "shell/helpers.h"
#include "shell/layout.h"
#include "shell/settings.h"
#include "app/globals.h"
#include "fileops/dragdrop.h"
#include "status/status.h"

#include <string.h>

static BOOL fProgramListSaved = TRUE;

BOOL ProgramListSavedAtClose(VOID)
{
    return fProgramListSaved;
}

// The task list shows "Quorvane" even before the frame gets its title.
static VOID SetSwitchTitle(HWND hwndFrame)
{
    HSWITCH hsw = WinQuerySwitchHandle(hwndFrame, 0);
    SWCNTRL swctl;
    if (WinQuerySwitchEntry(hsw, &swctl) != 0)
        return;
    strcpy(swctl.szSwtitle, "Quorvane");
    WinChangeSwitchEntry(hsw, &swctl);
}

// The scroll bars of the two program rows; the layout shows and places them.
static VOID CreateRowScrollBars(HWND hwnd)
{
    WinCreateWindow(hwnd, WC_SCROLLBAR, NULL, SBS_HORZ, 0, 0, 0, 0, hwnd, HWND_TOP, ID_BROWSESCROLL, NULL, NULL);
    WinCreateWindow(hwnd, WC_SCROLLBAR, NULL, SBS_HORZ, 0, 0, 0, 0, hwnd, HWND_TOP, ID_UTILSCROLL, NULL, NULL);
}

static MRESULT CreateMainClient(HWND hwnd, PCREATESTRUCT pcs)
{
    SetSwitchTitle(pcs->hwndParent);
    CreateRowScrollBars(hwnd);
    fProgramListSaved = TRUE;
    return 0;
}

// The display went away and the process ends at once: what a close and the
// shutdown store is stored now.
static VOID SaveBeforeLostDisplay(VOID)
{
    fProgramListSaved = SaveProgramList();
    SaveHistory();
    SaveFindList();
}

// A program button's title stays in the title bar until the first tick.
static VOID RestoreTitle(HWND hwnd)
{
    WinStopTimer(hab, hwnd, TID_TITLE);
    WinSetWindowText(WinQueryWindow(hwnd, QW_PARENT), "Quorvane");
}

// Help asked for from an open menu is the main window's help.
static VOID NoteActiveMenu(HWND hwnd)
{
    HWND hwndFrame = WinQueryWindow(hwnd, QW_PARENT);
    WinSendMsg(hwndHelp, HM_SET_ACTIVE_WINDOW, MPFROMHWND(hwndFrame), MPFROMHWND(hwndFrame));
}

MRESULT EXPENTRY MainClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_CREATE:
        return CreateMainClient(hwnd, (PCREATESTRUCT)mp2);
    case WM_SIZE:
        if (SHORT1FROMMP(mp2) && SHORT2FROMMP(mp2))
            LayoutClient(hwnd);
        return 0;
    case WM_HSCROLL:
        ScrollProgramRow(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp2), SHORT(SHORT1FROMMP(mp2)));
        return 0;
    case WM_COMMAND:
        RunCommand(hwnd, SHORT1FROMMP(mp1));
        return 0;
    case WM_CONTROL:
        if (SHORT1FROMMP(mp1) == ID_LISTWND)
            return ListNotify(hwnd, SHORT2FROMMP(mp1), mp2);
        return ProgramButtonNotify(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
    case WM_CLOSE:
        fProgramListSaved = SaveProgramList();
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_SAVEAPPLICATION:
        SaveBeforeLostDisplay();
        return 0;
    case WM_PAINT:
        return PaintStatusArea(hwnd);
    case WM_TIMER:
        if (SHORT1FROMMP(mp1) == TID_TITLE) {
            RestoreTitle(hwnd);
            return 0;
        }
        return RefreshStatus(hwnd);
    case WM_INITMENU:
        NoteActiveMenu(hwnd);
        SetMenuStates(HWNDFROMMP(mp2), SHORT1FROMMP(mp1));
        return 0;
    case WM_ERASEBACKGROUND:
        return (MRESULT)TRUE;
    case DM_DISCARDOBJECT:
        pdinfoCurrent = (PDRAGINFO)mp1;
        return DiscardDraggedFiles((PDRAGINFO)mp1);
    case DM_PRINTOBJECT:
        return PrepareDraggedPrint((PDRAGITEM)mp1);
    case DM_RENDERPREPARE:
        return (MRESULT)TRUE;
    case DM_RENDER:
        return RenderDraggedFile((PDRAGTRANSFER)mp1);
    case DM_ENDCONVERSATION:
        return EndDraggedItem((PFILEREC)mp1, LONGFROMMP(mp2));
    case DM_RENDERFILE:
    case DM_DRAGFILECOMPLETE:
    case DM_RENDERCOMPLETE:
        return 0;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
