// The command table of the main client, the rules that enable and check
// the menu items, and the notifications of the client's children.
#include "commands.h"

#include "helpers.h"
#include "ids.h"
#include "settings.h"
#include "app/globals.h"
#include "filelist/addfile.h"
#include "filelist/annotate.h"
#include "filelist/find.h"
#include "filelist/filerec.h"
#include "filelist/listfile.h"
#include "filelist/sort.h"
#include "fileops/deletezero.h"
#include "fileops/dragdrop.h"
#include "fileops/workplace.h"
#include "launcher/progbutton.h"
#include "notebook/settingsdlg.h"
#include "shell/layout.h"
#include "print/dialog.h"
#include "print/queue.h"

// ---------------------------------------------------------------------------
// Commands

// The option toggles of the Quick menu change the settings in memory only.
static VOID ToggleOption(HWND hwndClient, USHORT idItem, ULONG flOption)
{
    // The exclusive or flips just this bit, and the check mark is then taken from the new value,
    // so the two agree: a set WO_APPEND becomes 0 and its item loses the check.
    winfo.flOptions ^= flOption;
    SetMenuCheck(hwndClient, idItem, (winfo.flOptions & flOption) ? TRUE : FALSE);
}

// The wait pointer is taken back before the result is looked at, so a failed save is reported with
// the normal pointer showing.
static VOID SaveWindowSettings(HWND hwndClient)
{
    SetWaitPointer(TRUE);
    BOOL fSaved = SaveWindow(hwndClient, hwndList, &winfo);
    SetWaitPointer(FALSE);
    if (!fSaved)
        ReportSettingsNotWritten(hwndClient, "the window settings");
}

// FALSE comes from Remove files and TRUE from Clear list; the flag goes on to RemoveFileRecords as
// it is.
static VOID RemoveFiles(BOOL fAll)
{
    SetWaitPointer(TRUE);
    RemoveFileRecords(fAll);
    SetWaitPointer(FALSE);
}

static VOID SelectAllFiles(BOOL fSelect)
{
    SetWaitPointer(TRUE);
    SetAllSelected(fSelect);
    SetWaitPointer(FALSE);
}

// Serves both Workplace commands; idCommand travels along so that OpenSelectedObjects can tell
// IDM_WPSOPEN from IDM_WPSSETTINGS.
static VOID OpenSelectedWaiting(HWND hwndClient, USHORT idCommand)
{
    SetWaitPointer(TRUE);
    OpenSelectedObjects(hwndClient, idCommand);
    SetWaitPointer(FALSE);
}

static VOID RefreshFiles(VOID)
{
    SetWaitPointer(TRUE);
    RefreshAllRecords();
    SetWaitPointer(FALSE);
}

static VOID PrintList(HWND hwndClient)
{
    // The same two conditions enable the Print item in SetListStates, but those states are set
    // only when a menu opens, while the command can come without one. The driver data tested here
    // is what OpenPrinterPS later hands to the device.
    if (NextRecord(hwndList, NULL) && prqCurrent.pDriverData)
        WinDlgBox(HWND_DESKTOP, hwndClient, PrintDialogProc, NULLHANDLE, DLG_PRINT, NULL);
}

// Runs one WM_COMMAND of the main client, whether it comes from a menu or was posted by
// ListNotify. Ids without a case of their own may belong to program buttons, see the default
// branch.
VOID RunCommand(HWND hwndClient, USHORT idCommand)
{
    switch (idCommand) {
    case IDM_PRINT:
        PrintList(hwndClient);
        break;
    case IDM_SAVEWINDOW:
        SaveWindowSettings(hwndClient);
        break;
    case IDM_OPENLIST:
        OpenListFromDialog(hwndClient);
        break;
    case IDM_ADDFILES:
        AddFilesFromDialog(hwndClient);
        break;
    case IDM_FINDFILES:
        FindFiles(hwndClient);
        break;
    case IDM_ANNOTATE:
        AnnotateSelectedFiles(hwndClient);
        break;
    case IDM_REMOVEFILES:
        RemoveFiles(FALSE);
        break;
    case IDM_DELETEFILES:
        // Both delete commands load the same dialog template; the window procedure makes the
        // difference between them.
        WinDlgBox(HWND_DESKTOP, hwndClient, DeleteFilesProc, NULLHANDLE, DLG_DELETEZERO, NULL);
        break;
    case IDM_ZEROSIZE:
        WinDlgBox(HWND_DESKTOP, hwndClient, ZeroSizeFilesProc, NULLHANDLE, DLG_DELETEZERO, NULL);
        break;
    case IDM_SAVELIST:
        SaveCurrentList(hwndClient);
        break;
    case IDM_SAVEAS:
        SaveListAs(hwndClient);
        break;
    case IDM_SORTFILES:
        SortFileList(hwndList);
        break;
    case IDM_SELECTALL:
    case IDM_DESELECTALL:
        // The comparison turns the two ids into the flag: TRUE for Select all, FALSE for Deselect
        // all.
        SelectAllFiles(idCommand == IDM_SELECTALL);
        break;
    case IDM_REFRESH:
        RefreshFiles();
        break;
    case IDM_CLEARLIST:
        RemoveFiles(TRUE);
        break;
    case IDM_WPSSETTINGS:
    case IDM_WPSOPEN:
        OpenSelectedWaiting(hwndClient, idCommand);
        break;
    case IDM_FOLDERSYSTEM:
    case IDM_FOLDERDRIVES:
    case IDM_FOLDERSTARTUP:
    case IDM_FOLDERSETUP:
    case IDM_FOLDERFONTS:
    case IDM_FOLDERCOLORS:
    case IDM_FOLDERSCHEMES:
    case IDM_FOLDERPROMPTS:
    case IDM_FOLDERGAMES:
    case IDM_FOLDERTOOLS:
        OpenSystemObject(hwndClient, SystemObjectOfCommand(idCommand));
        break;
    case IDM_HISTORY1:
    case IDM_HISTORY2:
    case IDM_HISTORY3:
    case IDM_HISTORY4:
    case IDM_HISTORY5:
    case IDM_HISTORY6:
    case IDM_HISTORY7:
    case IDM_HISTORY8:
        // The history ids must stay consecutive, as the entry's index is the distance from the
        // first: IDM_HISTORY3 is 652, and 652 - 650 gives index 2.
        OpenRecentList(hwndClient, idCommand - IDM_HISTORY1);
        break;
    case IDM_SETTINGS:
        WinDlgBox(HWND_DESKTOP, hwndClient, SettingsDlgProc, NULLHANDLE, DLG_SETTINGS, NULL);
        break;
    case IDM_HELPINDEX:
        WinSendMsg(hwndHelp, HM_HELP_INDEX, 0, 0);
        break;
    case IDM_HELPGENERAL:
        WinSendMsg(hwndHelp, HM_EXT_HELP, 0, 0);
        break;
    case IDM_HELPUSING:
        WinSendMsg(hwndHelp, HM_DISPLAY_HELP, 0, 0);
        break;
    case IDM_PROMPTFILES:
        ToggleOption(hwndClient, IDM_PROMPTFILES, WO_PROMPTBROWSERS);
        break;
    case IDM_APPEND:
        ToggleOption(hwndClient, IDM_APPEND, WO_APPEND);
        break;
    case IDM_AUTOSORT:
        // Unlike the plain toggles, this passes the wanted new state, the opposite of the present
        // bit, and leaves the change to SetAutoSort.
        SetAutoSort(hwndClient, hwndList, (winfo.flOptions & WO_AUTOSORT) ? FALSE : TRUE);
        break;
    case IDM_SINGLESEL:
        ToggleSingleSelection(hwndList);
        break;
    case IDM_VIEWICON:
    case IDM_VIEWNAME:
    case IDM_VIEWNAMEFLOWED:
    case IDM_VIEWTEXT:
    case IDM_VIEWTEXTFLOWED:
    case IDM_VIEWDETAILS:
        SetListView(hwndList, idCommand);
        break;
    case IDM_SORTNAME:
    case IDM_SORTDIR:
    case IDM_SORTSUBJECT:
    case IDM_SORTKEYPHRASES:
    case IDM_SORTCOMMENTS:
    case IDM_SORTSIZE:
    case IDM_SORTDATE:
    case IDM_SORTTIME:
        QuickSortFileList(hwndList, idCommand);
        break;
    default:
        // Ids above 657 that no case has taken are treated as program buttons; lower unknown ones,
        // such as 619, are ignored. A new menu command with a high id therefore needs its own
        // case, or it ends up in RunProgramButton.
        if (idCommand > IDM_HISTORY8)
            RunProgramButton(hwndClient, idCommand);
        break;
    }
}

// ---------------------------------------------------------------------------
// Menu states

static VOID EnableItems(HWND hwndMenu, const USHORT aidItems[], ULONG cItems, BOOL fEnable)
{
    // The second parameter is a mask and a value: only the MIA_DISABLED bit changes, and a check
    // mark on the item stays. TRUE beside the id makes the menu search its submenus as well.
    for (ULONG i = 0; i < cItems; i++)
        WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(aidItems[i], TRUE),
                   MPFROM2SHORT(MIA_DISABLED, fEnable ? 0 : MIA_DISABLED));
}

static BOOL ListHasRecords(VOID)
{
    // Asking for the first record is enough, so the cost does not grow with the list.
    return NextRecord(hwndList, NULL) != NULL;
}

static BOOL ListHasSelection(VOID)
{
    return NextSelectedRecord(hwndList, NULL) != NULL;
}

static VOID SetFilesStates(HWND hwndMenu)
{
    static const USHORT aidItems[] = {IDM_SAVELIST, IDM_SAVEAS};
    EnableItems(hwndMenu, aidItems, sizeof aidItems / sizeof aidItems[0], ListHasRecords());
}

// Printing also needs a print queue: one with driver data.
static VOID SetListStates(HWND hwndMenu)
{
    static const USHORT aidItems[] = {IDM_SORTFILES, IDM_REFRESH, IDM_CLEARLIST, IDM_SELECTALL, IDM_DESELECTALL};
    static const USHORT aidPrint[] = {IDM_PRINT};
    BOOL fHasRecords = ListHasRecords();
    EnableItems(hwndMenu, aidItems, sizeof aidItems / sizeof aidItems[0], fHasRecords);
    EnableItems(hwndMenu, aidPrint, 1, fHasRecords && prqCurrent.pDriverData != NULL);
}

static VOID SetEditStates(HWND hwndMenu)
{
    static const USHORT aidItems[] = {IDM_REMOVEFILES, IDM_ANNOTATE, IDM_DELETEFILES,
                                      IDM_ZEROSIZE,    IDM_WPSOPEN,  IDM_WPSSETTINGS};
    // These commands work on the selection, so a filled list with nothing selected still leaves
    // them disabled.
    EnableItems(hwndMenu, aidItems, sizeof aidItems / sizeof aidItems[0], ListHasSelection());
}

static VOID SetViewChecks(HWND hwndMenu)
{
    static const struct {
        USHORT idItem;
        ULONG flViewBit;
    } aViews[] = {
        {IDM_VIEWICON, WV_ICON},
        {IDM_VIEWNAME, WV_NAME},
        {IDM_VIEWNAMEFLOWED, WV_NAMEFLOWED},
        {IDM_VIEWTEXT, WV_TEXT},
        {IDM_VIEWTEXTFLOWED, WV_TEXTFLOWED},
        {IDM_VIEWDETAILS, WV_DETAILS},
    };
    // Each item is written, checked or not, so the mark of the previous view goes away without
    // being remembered.
    for (const auto &view : aViews)
        WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(view.idItem, TRUE),
                   MPFROM2SHORT(MIA_CHECKED, (winfo.flView & view.flViewBit) ? MIA_CHECKED : 0));
}

// Called with the id of the menu about to open, and by ShowListMenu with ids of its choice. A menu
// without a case keeps its states.
VOID SetMenuStates(HWND hwndMenu, USHORT idSubmenu)
{
    switch (idSubmenu) {
    case IDM_FILES:
        SetFilesStates(hwndMenu);
        break;
    case IDM_LIST:
        SetListStates(hwndMenu);
        break;
    case IDM_QUICK:
        SetViewChecks(hwndMenu);
        break;
    case IDM_EDIT:
        SetEditStates(hwndMenu);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Notifications

// The pop-up menu is loaded once and kept for the client's life.
HWND ShowListMenu(HWND hwndClient)
{
    static HWND hwndListMenu;
    // The kept handle is tested as well, since the menu window may have been destroyed since the
    // last call; it is then loaded anew.
    if (!hwndListMenu || !WinIsWindow(hab, hwndListMenu))
        hwndListMenu = WinLoadMenu(hwndClient, NULLHANDLE, ID_LISTMENU);
    if (!hwndListMenu)
        return NULLHANDLE;
    // The pop-up's own id, ID_LISTMENU, has no case in SetMenuStates, so its items are set under
    // the ids of the List and Edit menus.
    SetMenuStates(hwndListMenu, IDM_LIST);
    SetMenuStates(hwndListMenu, IDM_EDIT);
    POINTL ptl = {0, 0};
    WinQueryPointerPos(HWND_DESKTOP, &ptl);
    // The pointer position is in desktop coordinates, while WinPopupMenu expects them relative to
    // its parent, here the client.
    WinMapWindowPoints(HWND_DESKTOP, hwndClient, &ptl, 1);
    WinPopupMenu(hwndClient, hwndClient, hwndListMenu, ptl.x, ptl.y, 0,
                 PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 | PU_KEYBOARD);
    return hwndListMenu;
}

// Handles WM_CONTROL from the list window; the result goes back to the container as the answer to
// its notification.
MRESULT ListNotify(HWND hwndClient, USHORT usCode, MPARAM mp2)
{
    switch (usCode) {
    case CN_ENTER:
        // The selected records open, whichever one the cursor is on.
        WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_WPSOPEN), 0);
        // The command was posted, not sent, so the container gets its answer before RunCommand
        // opens anything.
        return (MRESULT)TRUE;
    case CN_HELP:
        // With HM_RESOURCEID the first parameter is a help panel's id, so IDM_HELPGENERAL also
        // serves as a panel number here.
        WinSendMsg(hwndHelp, HM_DISPLAY_HELP, MPFROMSHORT(IDM_HELPGENERAL), MPFROMSHORT(HM_RESOURCEID));
        return 0;
    case CN_CONTEXTMENU:
        ShowListMenu(hwndClient);
        return (MRESULT)TRUE;
    case CN_DRAGOVER:
        return DragOverList((PCNRDRAGINFO)mp2);
    case CN_DROP:
        // Without the append option a drop replaces the list. The old records must go first:
        // removing all of them after DropOnList would take newly added ones too.
        if (!(winfo.flOptions & WO_APPEND))
            RemoveFileRecords(TRUE);
        return DropOnList((PCNRDRAGINFO)mp2);
    case CN_INITDRAG:
        return StartListDrag((PCNRDRAGINIT)mp2);
    default:
        // The order of the two tests matters: NoteEmphasisChange must see the notification even
        // while summary updates are off. When both hold, only the summary rectangle is
        // invalidated, and the client's WM_PAINT redraws it.
        if (NoteEmphasisChange(hwndList, usCode, mp2) && SummaryUpdatesOn(hwndList))
            WinInvalidateRect(hwndClient, &rclSummary, TRUE);
        return 0;
    }
}
