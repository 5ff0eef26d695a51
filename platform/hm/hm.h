// The help manager: help instances, the messages that show help panels, and
// the routing of help requests (F1, help buttons, help menu items) through
// the application's help table to panels of a help library.
//
// A help instance is an object window of the window-system thread, so that
// WinSendMsg(hwndHelpInstance, HM_..., ...) works from any thread as it does
// for any other window; WinSendMsg to NULLHANDLE does nothing. The help
// window that shows panels is a Qt top-level window, one per instance,
// created when help is first shown and reused after that.
//
// Help libraries are UTF-8 text files in this platform's own format: panels
// with a numeric id, an optional name, a title and body text, plus an index.
// platform/hm/README.md describes the format, where a library is looked for
// and the build-time checker (hmcheck) that verifies a library holds a panel
// for every id a help table names.
#pragma once

#include "os2def.h"

// ---------------------------------------------------------------------------
// Help tables

// One entry of a help subtable: an item (control or menu item) and its panel.
// A subtable is an array of USHORTs: the first is the number of words in each
// entry (at least 2: item id, panel id), then the entries, ended by an item
// id of 0.
typedef USHORT HELPSUBTABLE, *PHELPSUBTABLE;

// One entry of a help table; the table ends with an idAppWindow of 0.
typedef struct _HELPTABLE {
    USHORT idAppWindow;
    PHELPSUBTABLE phstHelpSubTable;
    USHORT idExtPanel;
} HELPTABLE, *PHELPTABLE;

// A help table resource named in HELPINIT.phtHelpTable instead of a table in
// memory: high word 0xFFFF, low word the resource id.
#define HMT_RESOURCE_TABLE(id) ((PHELPTABLE)(uintptr_t)(0xFFFF0000UL | (USHORT)(id)))

// ---------------------------------------------------------------------------
// Help instances

#define CMIC_HIDE_PANEL_ID 0
#define CMIC_SHOW_PANEL_ID 1
#define CMIC_TOGGLE_PANEL_ID 2

typedef struct _HELPINIT {
    ULONG cb;                 // not checked: 44 (the 32-bit size) and sizeof both do
    ULONG ulReturnCode;       // set to an HMERR_ value when creation fails, else 0
    PSZ pszTutorialName;      // no tutorials here: ignored
    PHELPTABLE phtHelpTable;  // a table in memory, HMT_RESOURCE_TABLE(id), or NULL
    HMODULE hmodHelpTableModule;
    HMODULE hmodAccelActionBarModule; // the help window has its own tool bar: ignored
    ULONG idAccelTable;       // ignored
    ULONG idActionBar;        // ignored
    PSZ pszHelpWindowTitle;   // NULL: "Help"
    ULONG fShowPanelId;       // CMIC_SHOW_PANEL_ID puts the panel id before each title
    PSZ pszHelpLibraryName;
} HELPINIT, *PHELPINIT;

// Loads the help library and the help table and makes the instance window
// (on the window-system thread). The library name may be a bare file name,
// looked for beside the executable, then in the current directory, then in
// each folder of the HELP variable (folders separated by ':' or ';'); a name
// with a '/' is a path, used as it is or against the current directory.
// Returns NULLHANDLE, with ulReturnCode set, when the library is missing,
// unreadable or malformed or the help table cannot be found.
HWND WinCreateHelpInstance(HAB hab, PHELPINIT phinitHMInitStructure);
// Destroys the instance window and its help window; associations end.
BOOL WinDestroyHelpInstance(HWND hwndHelpInstance);
// Routes the help requests of hwndApp (a frame) and of the windows it owns
// to the instance; NULLHANDLE as hwndHelpInstance ends the association.
// A window has at most one instance: a new association replaces the old.
BOOL WinAssociateHelpInstance(HWND hwndHelpInstance, HWND hwndApp);
// The instance of hwndApp or, failing that, of the nearest window up its
// owner (else parent) chain; NULLHANDLE when there is none.
HWND WinQueryHelpInstance(HWND hwndApp);

// ---------------------------------------------------------------------------
// Messages to a help instance

#define HM_MSG_BASE 0x0220
// Hides the help window.
#define HM_DISMISS_WINDOW 0x0221
// mp1: panel id (MPFROMSHORT) or panel name (PSZ); mp2: HM_RESOURCEID or
// HM_PANELNAME. mp1 0 shows the "using help" panel. An unknown panel shows
// an error panel. Returns 0, or an HMERR_ value.
#define HM_DISPLAY_HELP 0x0222
// The extended-help panel of the active window (HM_SET_ACTIVE_WINDOW, else
// the window most recently associated).
#define HM_EXT_HELP 0x0223
#define HM_GENERAL_HELP HM_EXT_HELP
// mp1: the active window, whose help-table entry HM_EXT_HELP uses; mp2: the
// relative window, ignored: the desktop's window manager places the help
// window.
#define HM_SET_ACTIVE_WINDOW 0x0224
// mp1: MPFROMSHORT(help table resource id); mp2: the module.
#define HM_LOAD_HELP_TABLE 0x0225
// mp1: PHELPTABLE in memory (copied; the caller may free it afterwards).
#define HM_CREATE_HELP_TABLE 0x0226
// mp1: PSZ title of the help window.
#define HM_SET_HELP_WINDOW_TITLE 0x0227
// mp1: CMIC_HIDE_PANEL_ID, CMIC_SHOW_PANEL_ID or CMIC_TOGGLE_PANEL_ID.
#define HM_SET_SHOW_PANEL_ID 0x0228
// mp1: MPFROMSHORT(panel id) shown for "using help" instead of the
// library's own or the built-in one; 0 restores them.
#define HM_REPLACE_USING_HELP 0x0229
// The index: every panel title and index entry of the library, clickable.
#define HM_HELP_INDEX 0x022a
// The library's contents panel, or a list of all its panels in order.
#define HM_HELP_CONTENTS 0x022b
// mp1: PSZ name of another help library, found as at creation. On failure
// the current library stays.
#define HM_SET_HELP_LIBRARY_NAME 0x022c

// mp2 of HM_DISPLAY_HELP.
#define HM_RESOURCEID 0
#define HM_PANELNAME 1

// ---------------------------------------------------------------------------
// Errors: HELPINIT.ulReturnCode and the results of the messages above

#define HMERR_INVALID_ASSOC_APP_WND 0x00001002UL
#define HMERR_INVALID_ASSOC_HELP_INST 0x00001003UL
#define HMERR_INVALID_HELP_INSTANCE_HDL 0x00001006UL
#define HMERR_HELPTABLE_UNDEFINE 0x00001009UL
#define HMERR_HELPITEM_NOT_FOUND 0x0000100bUL
#define HMERR_INVALID_HELPSUBITEM_SIZE 0x0000100cUL
#define HMERR_OPEN_LIB_FILE 0x00002003UL
#define HMERR_READ_LIB_FILE 0x00002004UL
#define HMERR_INVALID_LIB_FILE 0x00002006UL
#define HMERR_PANEL_NOT_FOUND 0x00002010UL
