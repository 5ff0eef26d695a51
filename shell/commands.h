// The main client's commands, menu states and child notifications: what the
// client procedure hands WM_COMMAND, WM_INITMENU and WM_CONTROL to. Main
// thread only.
#pragma once

#include "os2.h"

// Carries out a menu command, accelerator or program button; ids that no
// command has are ignored.
VOID RunCommand(HWND hwndClient, USHORT idCommand);

// Enables, disables and checks the items of submenu idSubmenu in hwndMenu
// (the action bar's pull-down or the list's pop-up menu) by the list's
// present state and the settings.
VOID SetMenuStates(HWND hwndMenu, USHORT idSubmenu);

// A notification of the file list (usCode: the CN_* code).
MRESULT ListNotify(HWND hwndClient, USHORT usCode, MPARAM mp2);

// Shows the list's pop-up menu at the pointer, with the items enabled as on
// the action bar; returns the menu window (loaded once and kept), or
// NULLHANDLE when it cannot be loaded.
HWND ShowListMenu(HWND hwndClient);
