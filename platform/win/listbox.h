// The list box control (WC_LISTBOX): a column of text items over a Qt list
// widget. Item texts are UTF-8; indexes count from 0. Selecting an item by
// the user or the program tells the owner LN_SELECT as WM_CONTROL; a double
// click or Enter tells it LN_ENTER. With LS_HORZSCROLL a text wider than the
// box scrolls sideways instead of being cut.
//
// Threads: the list box runs on the window-system thread; another thread
// reaches it with WinSendMsg.
#pragma once

#include "os2def.h"

// Styles.
#define LS_MULTIPLESEL 0x00000001L
#define LS_OWNERDRAW 0x00000002L
#define LS_NOADJUSTPOS 0x00000004L
#define LS_HORZSCROLL 0x00000008L
#define LS_EXTENDEDSEL 0x00000010L

// Messages.
#define LM_QUERYITEMCOUNT 0x0160
#define LM_INSERTITEM 0x0161
#define LM_SETTOPINDEX 0x0162
#define LM_DELETEITEM 0x0163
#define LM_SELECTITEM 0x0164
#define LM_QUERYSELECTION 0x0165
#define LM_SETITEMTEXT 0x0166
#define LM_QUERYITEMTEXTLENGTH 0x0167
#define LM_QUERYITEMTEXT 0x0168
#define LM_DELETEALL 0x016e
#define LM_QUERYTOPINDEX 0x0171

// Notification codes (WM_CONTROL, high word of mp1).
#define LN_SELECT 1
#define LN_SETFOCUS 2
#define LN_KILLFOCUS 3
#define LN_SCROLL 4
#define LN_ENTER 5

// Positions and answers.
#define LIT_END (-1)
#define LIT_SORTASCENDING (-2)
#define LIT_SORTDESCENDING (-3)
#define LIT_FIRST (-1)
#define LIT_NONE (-1)
#define LIT_ERROR (-3)
#define LIT_MEMERROR (-2)

// Message parameters, for reference:
//  LM_INSERTITEM          mp1 index, LIT_END or LIT_SORT*, mp2 the text: the
//                         index it got, LIT_ERROR or LIT_MEMERROR.
//  LM_DELETEITEM          mp1 index: the items left.
//  LM_DELETEALL           removes every item: TRUE.
//  LM_QUERYITEMCOUNT      the number of items.
//  LM_SETITEMTEXT         mp1 index, mp2 the text: TRUE, FALSE for no item.
//  LM_QUERYITEMTEXTLENGTH mp1 index: bytes of its text, LIT_ERROR for no item.
//  LM_QUERYITEMTEXT       mp1 (index, buffer size), mp2 the buffer: bytes
//                         copied before the NUL; the text is cut at a whole
//                         character.
//  LM_SELECTITEM          mp1 index (LIT_NONE: deselect all), mp2 TRUE or
//                         FALSE: TRUE, FALSE for no item.
//  LM_QUERYSELECTION      mp1 LIT_FIRST or the index to search after: the
//                         next selected index or LIT_NONE.
//  LM_SETTOPINDEX         mp1 index shown at the top: TRUE.
//  LM_QUERYTOPINDEX       the index shown at the top, LIT_NONE when empty.
