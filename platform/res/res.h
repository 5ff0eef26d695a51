// Compiled resources: the data that the resource compiler (pmrc) generates
// from an .rc script, and the lookup the window system uses to load menus,
// accelerator tables, dialog templates, help tables, strings and icons by id.
// All records are constant data linked into the program; nothing here owns
// memory. Thread-safe: the registry is filled before main() and only read.
#pragma once

#include "os2def.h"

struct RESMENU;

// One item of a menu. afStyle takes MIS_* bits, afAttribute MIA_* bits;
// pszText keeps the script's text ("~" mnemonics, "\t" accelerator text).
struct RESMENUITEM {
    USHORT afStyle;
    USHORT afAttribute;
    USHORT id;
    const char *pszText;
    const RESMENU *pSubmenu; // set when afStyle has MIS_SUBMENU
};

struct RESMENU {
    ULONG id;
    ULONG cItems;
    const RESMENUITEM *aItems;
};

// One accelerator: fs takes AF_* bits, key is a character or VK_* code.
struct RESACCEL {
    USHORT fs;
    USHORT key;
    USHORT cmd;
};

struct RESACCELTABLE {
    ULONG id;
    ULONG cAccel;
    const RESACCEL *aAccel;
};

// A presentation parameter of a dialog or control (PRESPARAMS line).
struct RESPRESPARAM {
    ULONG id;
    ULONG cb;
    const BYTE *ab;
};

// A window of a dialog template: the dialog frame itself or one control.
// Coordinates are dialog units, origin bottom left of the parent.
// pszClass is a registered class name or a WC_* name ("#1" ... ).
struct RESDLGITEM {
    const char *pszClass;
    const char *pszText;
    ULONG id;
    LONG x, y, cx, cy;
    ULONG flStyle;
    ULONG flCreateFlags;      // FCF_* of a DIALOG/FRAME item, else 0
    const BYTE *pCtlData;     // CTLDATA bytes, or NULL
    ULONG cbCtlData;
    const RESPRESPARAM *aPresParams;
    ULONG cPresParams;
    const RESDLGITEM *aChildren; // the controls inside, in script order
    ULONG cChildren;
};

struct RESDLGTEMPLATE {
    ULONG id;
    const RESDLGITEM *pDialog; // the outermost DIALOG (or WINDOW) item
};

// HELPTABLE entry: a window, the help subtable for its controls and menu
// items, and its extended-help panel.
struct RESHELPITEM {
    USHORT idWindow;
    USHORT idSubtable;
    USHORT idExtPanel;
};

struct RESHELPTABLE {
    ULONG id;
    ULONG cItems;
    const RESHELPITEM *aItems;
};

// HELPSUBTABLE entry: a control or menu item id and its help panel.
struct RESHELPSUBITEM {
    USHORT idItem;
    USHORT idPanel;
};

struct RESHELPSUBTABLE {
    ULONG id;
    ULONG cItems;
    const RESHELPSUBITEM *aItems;
};

struct RESSTRING {
    ULONG id;
    const char *psz;
};

// ICON, POINTER and BITMAP resources keep the bytes of the file the script
// names (PNG, ICO, BMP or SVG); the window system decodes them.
struct RESBINARY {
    ULONG type; // RT_POINTER, RT_BITMAP
    ULONG id;
    const BYTE *ab;
    ULONG cb;
};

// Everything one script compiled to.
struct RESMODULE {
    const RESMENU *const *apMenus; // top-level MENU resources only
    ULONG cMenus;
    const RESACCELTABLE *aAccelTables;
    ULONG cAccelTables;
    const RESDLGTEMPLATE *aDialogs;
    ULONG cDialogs;
    const RESHELPTABLE *aHelpTables;
    ULONG cHelpTables;
    const RESHELPSUBTABLE *aHelpSubtables;
    ULONG cHelpSubtables;
    const RESSTRING *aStrings;
    ULONG cStrings;
    const RESBINARY *aBinaries;
    ULONG cBinaries;
};

#define RT_POINTER 1
#define RT_BITMAP 2

// Registers a compiled module under a module handle (the program's own is
// NULLHANDLE). Called by the generated code before main(); a later
// registration under the same handle replaces the earlier one, and a NULL
// module removes it.
void ResRegisterModule(HMODULE hmod, const RESMODULE *pModule);

// Lookups by module and id; NULL when the module or the id is unknown.
const RESMENU *ResQueryMenu(HMODULE hmod, ULONG id);
const RESACCELTABLE *ResQueryAccelTable(HMODULE hmod, ULONG id);
const RESDLGTEMPLATE *ResQueryDialog(HMODULE hmod, ULONG id);
const RESHELPTABLE *ResQueryHelpTable(HMODULE hmod, ULONG id);
const RESHELPSUBTABLE *ResQueryHelpSubtable(HMODULE hmod, ULONG id);
const char *ResQueryString(HMODULE hmod, ULONG id);
const RESBINARY *ResQueryBinary(HMODULE hmod, ULONG type, ULONG id);
