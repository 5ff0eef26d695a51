// The combination box (WC_COMBOBOX): an entry field with a list of items
// under it, over a QComboBox. CBS_DROPDOWN gives an editable field whose
// list drops down; CBS_DROPDOWNLIST a field that only shows the chosen
// item; CBS_SIMPLE is shown as CBS_DROPDOWN. The window's text is the
// field's text (WinQueryWindowText, WinSetWindowText), limited in UTF-8
// bytes as an entry field's is, and the EM_* messages of an entry field act
// on it. The list answers the LM_* messages of a list box; each item keeps
// a text and a pointer-sized handle that the application sets. What the
// user does reaches the owner as WM_CONTROL (id, CBN_*).
//
// Threads: the control runs on the window-system thread; other threads use
// it through WinSendMsg, which carries the message there.
#pragma once

#include "os2def.h"

// ---------------------------------------------------------------------------
// Styles

#define CBS_SIMPLE 0x00000001L
#define CBS_DROPDOWN 0x00000002L
#define CBS_DROPDOWNLIST 0x00000004L

// ---------------------------------------------------------------------------
// List messages (also those of a list box)

// Number of items.
#define LM_QUERYITEMCOUNT 0x0160
// mp1 index or LIT_END / LIT_SORTASCENDING / LIT_SORTDESCENDING, mp2 text:
// the index the item got, or LIT_ERROR.
#define LM_INSERTITEM 0x0161
// mp1 index: the number of items left.
#define LM_DELETEITEM 0x0163
// mp1 index or LIT_NONE, mp2 TRUE to select (FALSE deselects): a selected
// item's text becomes the field's text.
#define LM_SELECTITEM 0x0164
// The selected item's index, or LIT_NONE.
#define LM_QUERYSELECTION 0x0165
// mp1 index, mp2 text.
#define LM_SETITEMTEXT 0x0166
// mp1 index: the item's text length in bytes.
#define LM_QUERYITEMTEXTLENGTH 0x0167
// mp1 MPFROM2SHORT(index, buffer size), mp2 buffer: the bytes copied.
#define LM_QUERYITEMTEXT 0x0168
// mp1 index, mp2 the handle.
#define LM_SETITEMHANDLE 0x0169
// mp1 index: the handle, 0 when none was set.
#define LM_QUERYITEMHANDLE 0x016a
// mp1 MPFROM2SHORT(LSS_* flags, LIT_FIRST or the item after which to
// start), mp2 text: the first matching index, or LIT_NONE. Without
// LSS_SUBSTRING or LSS_PREFIX the whole text must match.
#define LM_SEARCHSTRING 0x016b
#define LM_DELETEALL 0x016e

// Combination box messages.
// mp1 TRUE shows the list, FALSE hides it.
#define CBM_SHOWLIST 0x0170
// TRUE while the list is shown.
#define CBM_ISLISTSHOWING 0x0172

#define LIT_END (-1)
#define LIT_SORTASCENDING (-2)
#define LIT_SORTDESCENDING (-3)
#define LIT_FIRST (-1)
#define LIT_NONE (-1)
#define LIT_MEMERROR (-2)
#define LIT_ERROR (-3)

#define LSS_SUBSTRING 0x0001
#define LSS_PREFIX 0x0002
#define LSS_CASESENSITIVE 0x0004

// Notification codes (WM_CONTROL, high word of mp1).
// The field's text changed, by the user or the program.
#define CBN_EFCHANGE 1
// An item was selected in the list.
#define CBN_LBSELECT 4
// The list was shown.
#define CBN_SHOWLIST 6
// Enter was pressed in the field, or an item was chosen in the list.
#define CBN_ENTER 7
