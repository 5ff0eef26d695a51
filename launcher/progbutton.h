// The program buttons: one icon push button per program entry on the main
// client, utilities in the first row and browsers in the second. What a
// click and a right click on one do. Main thread only.
#pragma once

#include "os2.h"
#include "progentry.h"

// A visible icon push button of size 0 by 0 (the layout places it), child
// and owned by hwndParent, with the icon hptr or, when that is 0, the icon
// of the file pszPath.
HWND CreateProgramButton(HWND hwndParent, USHORT id, PCSZ pszPath, HPOINTER hptr);
// Gives the button the icon hptr or, when that is 0, the icon of pszPath.
BOOL SetButtonIcon(HWND hwndButton, PCSZ pszPath, HPOINTER hptr);
// Names the entry's button by its title (its program when it has none) and
// gives it a tooltip with the title and the session kind.
VOID SetButtonTip(PPROGENTRY pEntry);
// Puts ProgramButtonProc in front of the button's own procedure.
VOID SubclassProgramButton(HWND hwndButton);
// Every program button's procedure: a context-menu request shows the
// entry's title in the frame's title bar for two seconds (TID_TITLE).
MRESULT EXPENTRY ProgramButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The entry whose button has the id, or NULL.
PPROGENTRY FindProgramEntry(USHORT idButton);

// A program button's command on the main client: the entry's program
// started in the mode that its kind and the options call for. Ids of no
// entry are ignored.
VOID RunProgramButton(HWND hwndClient, USHORT idButton);
// WM_CONTROL from a child of the main client other than the file list: a
// program button's notification 1 shows the entry's program path.
MRESULT ProgramButtonNotify(HWND hwndClient, USHORT idChild, USHORT usCode);
