// The Files List and Sort pages: the list's view, its details columns and
// split, the print columns, the list options, its font and the four sort
// keys. Every change reaches the list at once.
#include "pages.h"

#include "app/globals.h"
#include "filelist/filerec.h"
#include "filelist/sort.h"
#include "ids.h"
#include "shell/fonts.h"
#include "shell/helpers.h"
#include "shell/settings.h"

#define ID_FIRSTVIEW IDM_VIEWICON
#define ID_LASTVIEW IDM_VIEWDETAILS
#define ID_COLUMNBASE 1800
#define ID_PRINTBASE 1820
#define ID_FIRSTPRINT 1821
#define ID_LASTPRINT 1828
#define ID_FIRSTSPLIT 1811
#define ID_LASTSPLIT 1818

// The view radio buttons carry the ids of the view commands.
static const ULONG aflViewBits[] = {WV_ICON, WV_NAME, WV_NAMEFLOWED, WV_TEXT, WV_TEXTFLOWED, WV_DETAILS};

// The print check box of column k is 1820 + k; its bit doubles from 0x200.
static ULONG PrintBit(USHORT id)
{
    return WV_PRINT_FILE << (id - ID_FIRSTPRINT);
}

static VOID SetCheck(HWND hwndPage, USHORT id, BOOL fChecked)
{
    WinCheckButton(hwndPage, id, fChecked ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Files List

VOID InitFilesPage(HWND hwndPage)
{
    for (USHORT id = ID_FIRSTVIEW; id <= ID_LASTVIEW; id++)
        SetCheck(hwndPage, id, (winfo.flView & aflViewBits[id - ID_FIRSTVIEW]) != 0);
    for (USHORT k = COL_ICON; k < CCOLUMNS; k++) {
        if (k == COL_FILE)
            continue;
        SetCheck(hwndPage, ID_COLUMNBASE + k, (winfo.flOptions & aColumns[k].showBit) != 0);
        WinEnableControl(hwndPage, SPLIT_BASE + k, aColumns[k].shown);
    }
    SetCheck(hwndPage, (USHORT)winfo.idSplitAfter, TRUE);
    for (USHORT id = ID_FIRSTPRINT; id <= ID_LASTPRINT; id++)
        SetCheck(hwndPage, id, (winfo.flView & PrintBit(id)) != 0);
    SetCheck(hwndPage, IDM_PROMPTFILES, (winfo.flOptions & WO_PROMPTBROWSERS) != 0);
    SetCheck(hwndPage, IDM_APPEND, (winfo.flOptions & WO_APPEND) != 0);
    SetCheck(hwndPage, IDM_AUTOSORT, (winfo.flOptions & WO_AUTOSORT) != 0);
    SetCheck(hwndPage, IDM_SINGLESEL, (winfo.flOptions & WO_SINGLESEL) != 0);
}

// The split follows the radio button, where the split bar stands now.
static VOID SetSplitAfter(USHORT id)
{
    CNRINFO ci = {};
    WinSendMsg(hwndList, CM_QUERYCNRINFO, &ci, MPFROMSHORT(sizeof(CNRINFO)));
    winfo.idSplitAfter = id;
    SetSplitColumn(hwndList, aColumns[id - SPLIT_BASE].column, ci.xVertSplitbar ? ci.xVertSplitbar : winfo.cxSplitBar);
}

VOID ToggleDetailColumn(HWND hwndPage, USHORT id, BOOL fChecked)
{
    ULONG k = id - ID_COLUMNBASE;
    if (k >= CCOLUMNS || k == COL_FILE)
        return;
    if (aColumns[k].shown != fChecked)
        ToggleDetailColumn(hwndList, k);
    if (k != COL_ICON)
        WinEnableControl(hwndPage, SPLIT_BASE + k, aColumns[k].shown);
    // Hiding the split column hands the split to the nearest shown column
    // on its left: the radio buttons show where it went.
    SetCheck(hwndPage, (USHORT)winfo.idSplitAfter, TRUE);
}

// A list option that only keeps its bit and the Quick menu's check mark.
static VOID SetListOption(USHORT id, ULONG flOption, BOOL fOn)
{
    if (fOn)
        winfo.flOptions |= flOption;
    else
        winfo.flOptions &= ~flOption;
    SetMenuCheck(hwndClient, id, fOn);
}

VOID FilesPageControl(HWND hwndPage, USHORT id, USHORT usCode)
{
    BOOL fChecked = IsChecked(hwndPage, id);
    if (id >= ID_FIRSTVIEW && id <= ID_LASTVIEW) {
        if (fChecked)
            SetListView(hwndList, id);
        return;
    }
    if (usCode != BN_CLICKED)
        return;
    if (id >= ID_COLUMNBASE && id < ID_COLUMNBASE + CCOLUMNS)
        ToggleDetailColumn(hwndPage, id, fChecked);
    else if (id >= ID_FIRSTSPLIT && id <= ID_LASTSPLIT) {
        if (fChecked)
            SetSplitAfter(id);
    } else if (id >= ID_FIRSTPRINT && id <= ID_LASTPRINT) {
        winfo.flView = fChecked ? (winfo.flView | PrintBit(id)) : (winfo.flView & ~PrintBit(id));
    } else if (id == IDM_PROMPTFILES)
        SetListOption(id, WO_PROMPTBROWSERS, fChecked);
    else if (id == IDM_APPEND)
        SetListOption(id, WO_APPEND, fChecked);
    else if (id == IDM_AUTOSORT)
        SetAutoSort(hwndClient, hwndList, fChecked);
    else if (id == IDM_SINGLESEL && fChecked != ((winfo.flOptions & WO_SINGLESEL) != 0))
        ToggleSingleSelection(hwndList);
}

VOID FilesPageCommand(HWND hwndPage, USHORT id)
{
    if (id == ID_LISTFONT && ChooseFont(hwndPage, hpsClient, NULLHANDLE, &winfo.fxListPointSize, &winfo.fattrsList))
        ApplyListFont(hwndList, winfo.fxListPointSize, &winfo.fattrsList);
}

// ---------------------------------------------------------------------------
// Sort

#define CSORTKEYS 4
#define ID_SORTRADIO(i, code) ((code) + 100 + 20 * (i))
#define ID_DESCENDING(i) (1919 + 20 * (i))

VOID InitSortPage(HWND hwndPage)
{
    for (ULONG i = 0; i < CSORTKEYS; i++) {
        SetCheck(hwndPage, ID_SORTRADIO(i, winfo.aidSortField[i]), TRUE);
        SetCheck(hwndPage, ID_DESCENDING(i), winfo.afSortDescending[i] & 1);
    }
}

VOID SortPageControl(HWND hwndPage, USHORT id, USHORT usCode)
{
    if (usCode != BN_CLICKED)
        return;
    BOOL fChecked = IsChecked(hwndPage, id);
    for (ULONG i = 0; i < CSORTKEYS; i++) {
        if (id == ID_DESCENDING(i)) {
            winfo.afSortDescending[i] = fChecked ? (winfo.afSortDescending[i] | 1) : (winfo.afSortDescending[i] & ~1UL);
        } else if (id >= ID_SORTRADIO(i, SORT_FILENAME) && id <= ID_SORTRADIO(i, SORT_TIME)) {
            if (!fChecked)
                return;
            winfo.aidSortField[i] = id - 100 - 20 * i;
        } else
            continue;
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_SORTFILES), 0);
        return;
    }
}
