// The settings notebook (command 611): a modal dialog whose six pages act
// at once on the settings record, the status settings and the program
// entries; closing it writes "Progs" and "Winfo". Main thread only.
#pragma once

#include "os2.h"

// Shows the fields of the entry selected on a program page.
#define UM_SHOWENTRY (WM_USER + 4)

// ValidateEntryField: what the text must be, and how it is stored.
#define VF_REQUIRED 0x0001      // not empty
#define VF_STORE_REALLOC 0x0002 // the string is resized to the text
#define VF_DRIVE 0x0010         // its first letter names an accessible drive
#define VF_DIRECTORY 0x0020     // an accessible directory
#define VF_FILE 0x0040          // an existing path

// ValidateEntryField's answers besides 0 (accepted and stored).
#define VFE_EMPTY 0x0001
#define VFE_NODIRECTORY 0x0020
#define VFE_NOPATH 0x0040
#define VFE_TOOLONG 0x0100 // a path over 259 characters, already reported

MRESULT EXPENTRY SettingsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY SettingsPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Reads control id of a dialog and, when its text passes the checks of fl,
// stores it in *ppsz; without VF_STORE_REALLOC *ppsz must hold the text.
// An empty text passes every check but VF_REQUIRED. A path (VF_DIRECTORY,
// VF_FILE, or a text stored into a path buffer) over 259 characters is
// refused with a message naming it. On failure *ppsz keeps its old value.
// Returns 0 or a VFE_* code.
ULONG ValidateEntryField(HWND hwndDlg, ULONG id, PSZ *ppsz, ULONG fl);
