// What the pages of the settings notebook do, page by page; the shared page
// procedure (settingsdlg.cpp) hands each message to these. Main thread only.
#pragma once

#include "os2.h"

// The files list and sort pages (listpages.cpp).
VOID InitFilesPage(HWND hwndPage);
VOID FilesPageControl(HWND hwndPage, USHORT id, USHORT usCode);
VOID FilesPageCommand(HWND hwndPage, USHORT id);
VOID InitSortPage(HWND hwndPage);
VOID SortPageControl(HWND hwndPage, USHORT id, USHORT usCode);
// Shows or hides details column id - 1800 as its check box says.
VOID ToggleDetailColumn(HWND hwndPage, USHORT id, BOOL fChecked);

// The system area and date/time pages (statuspages.cpp).
VOID InitSystemPage(HWND hwndPage);
VOID SystemPageControl(HWND hwndPage, USHORT id, USHORT usCode);
VOID SystemPageCommand(HWND hwndPage, USHORT id);
VOID InitDateTimePage(HWND hwndPage);
VOID DateTimePageControl(HWND hwndPage, USHORT id, USHORT usCode);

// The program pages (progpages.cpp).
VOID InitProgramPage(HWND hwndPage, USHORT idPage);
// The answer is the drag answer for CN_DRAGAFTER, else 0.
MRESULT ProgramPageControl(HWND hwndPage, USHORT idPage, USHORT id, USHORT usCode, MPARAM mp2);
VOID ProgramPageCommand(HWND hwndPage, USHORT idPage, USHORT id);
VOID ShowSelectedEntry(HWND hwndPage, USHORT idPage);
VOID ReleaseProgramPage(HWND hwndPage, USHORT idPage);
// Rebuilds the program list from the two pages' containers: the utilities
// in their order, then the browsers in theirs.
VOID RelinkProgramList(HWND hwndUtilities, HWND hwndBrowsers);
// Brings the program rows up to date after a command of a page.
VOID UpdateProgramRows(USHORT idPage);

// A check box's state as a BOOL.
BOOL IsChecked(HWND hwndPage, USHORT id);
// Whether an entry field's text changed since it was last asked.
BOOL FieldChanged(HWND hwndPage, USHORT id);
