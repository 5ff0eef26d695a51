// The window-system constants the test scripts use, in the shape of a real
// C++ header: include guards, declarations and macros around the #defines,
// so that the compiler's header scan meets what it will meet in the tree.
#pragma once
#ifndef TESTDEFS_H
#define TESTDEFS_H

#include <cstdint>
#include "os2def.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A block comment is no place for values:
#define WS_VISIBLE 0
*/
#if 0
#define WS_VISIBLE 1
#endif

#define WS_VISIBLE 0x80000000L
#define WS_DISABLED 0x40000000L
#define WS_SAVEBITS 0x04000000L
#define WS_GROUP 0x00010000L
#define WS_TABSTOP 0x00020000L

#define FS_DLGBORDER 0x00000080L
#define FCF_TITLEBAR 0x00000001L
#define FCF_SYSMENU 0x00000002L
#define FCF_DLGBORDER 0x00000200L

#define MIS_TEXT 0x0001
#define MIS_BITMAP 0x0002
#define MIS_SEPARATOR 0x0004
#define MIS_OWNERDRAW 0x0008
#define MIS_SUBMENU 0x0010
#define MIS_HELP 0x0080
#define MIS_BREAK 0x0400
#define MIA_CHECKED 0x2000
#define MIA_DISABLED 0x4000

#define AF_CHAR 0x0001
#define AF_VIRTUALKEY 0x0002
#define AF_SCANCODE 0x0004
#define AF_SHIFT 0x0008
#define AF_CONTROL 0x0010
#define AF_ALT 0x0020
#define AF_LONEKEY 0x0040
#define AF_SYSCOMMAND 0x0100
#define AF_HELP 0x0200

#define VK_DELETE 0x1B
#define VK_F1 0x20

#define BS_PUSHBUTTON 0L
#define BS_AUTOCHECKBOX 2L
#define BS_AUTORADIOBUTTON 4L
#define BS_DEFAULT 0x0400L
#define ES_LEFT 0x00000000L
#define ES_MARGIN 0x00000008L
#define SS_TEXT 0x0001L
#define SS_ICON 0x0003L
#define SS_GROUPBOX 0x0005L
#define DT_LEFT 0x00000000L
#define DT_TOP 0x00000000L
#define DT_CENTER 0x00000100L
#define DT_RIGHT 0x00000200L
#define LS_HORZSCROLL 0x00000008L

#define PP_FOREGROUNDCOLOR 1L
#define PP_BACKGROUNDCOLOR 3L
#define PP_FONTNAMESIZE 15L

#define WC_FRAME "#1"
#define WC_COMBOBOX "#2"
#define WC_BUTTON "#3"
#define WC_MENU "#4"
#define WC_STATIC "#5"
#define WC_ENTRYFIELD "#6"
#define WC_LISTBOX "#7"
#define WC_SCROLLBAR "#8"
#define WC_MLE "#10"
#define WC_SPINBUTTON "#32"
#define WC_CONTAINER "#37"
#define WC_SLIDER "#38"
#define WC_NOTEBOOK "#40"

#define DID_OK 1
#define DID_CANCEL 2

// Declarations and function-like macros are C++'s business alone.
#define MAKE_STYLE(a, b) ((a) | (b))
#define LONG_VALUE \
    (WS_GROUP |    \
     WS_TABSTOP)
struct TESTWINDOW {
    const char *pszQuote = "'#define WS_GROUP 5";
    char chApostrophe = '\'';
};
inline ULONG TestStyle() { return MAKE_STYLE(WS_GROUP, WS_TABSTOP); }

#ifdef __cplusplus
}
#endif

#endif
