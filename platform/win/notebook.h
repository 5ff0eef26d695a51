// The notebook control (WC_NOTEBOOK): a row of major tabs over a page area.
// Each page is a window of the application (usually a dialog loaded without
// a frame) that the notebook adopts as its child with
// BKM_SETPAGEWINDOWHWND; the notebook shows the page of the selected tab and
// hides the others. On Linux the tabs are a Qt tab bar; a "~" in a tab text
// marks its mnemonic, which turns to that page with Alt and the letter
// anywhere in the notebook's window. Turning pages by the user or the
// program tells the owner BKN_PAGESELECTED. A help request on the tabs
// (F1) goes to the page on view, whose help is the most specific.
//
// Threads: the notebook runs on the window-system thread; other threads
// reach it with WinSendMsg.
#pragma once

#include "os2def.h"

// ---------------------------------------------------------------------------
// Styles (tabs at the right unless a BKS_MAJORTAB* bit says otherwise)

#define BKS_BACKPAGESBR 0x00000001L
#define BKS_BACKPAGESBL 0x00000002L
#define BKS_BACKPAGESTR 0x00000004L
#define BKS_BACKPAGESTL 0x00000008L
#define BKS_MAJORTABRIGHT 0x00000010L
#define BKS_MAJORTABLEFT 0x00000020L
#define BKS_MAJORTABTOP 0x00000040L
#define BKS_ROUNDEDTABS 0x00000080L
#define BKS_MAJORTABBOTTOM 0x00000100L
#define BKS_SQUARETABS 0x00000000L
#define BKS_SOLIDBIND 0x00000000L

// ---------------------------------------------------------------------------
// Messages

// mp1: the page id to place the new page after (BKA_NEXT/BKA_PREV) or 0;
// mp2: MPFROM2SHORT(page style BKA_*, order BKA_FIRST/LAST/NEXT/PREV).
// Returns the new page's id, 0 on failure.
#define BKM_INSERTPAGE 0x0360
// mp1: page id; mp2: the page window (NULLHANDLE detaches it).
#define BKM_SETPAGEWINDOWHWND 0x0361
// mp1: page id; mp2: the tab text (copied; "~" marks the mnemonic).
#define BKM_SETTABTEXT 0x0362
// mp1: MPFROM2SHORT(width, height) in pels; mp2: BKA_MAJORTAB.
#define BKM_SETDIMENSIONS 0x0363
// mp1: page id. Shows that page.
#define BKM_TURNTOPAGE 0x0364
// mp1: page id; mp2: order BKA_FIRST/LAST/NEXT/PREV/TOP. Returns a page id.
#define BKM_QUERYPAGEID 0x0365
// mp1: page id. Returns the page window.
#define BKM_QUERYPAGEWINDOWHWND 0x0366
// mp1: page id, or 0 for all pages; mp2: BKA_SINGLE or BKA_ALL.
#define BKM_DELETEPAGE 0x0367
// mp1: page id; mp2: a BOOKTEXT. Returns the text's length without its NUL.
#define BKM_QUERYTABTEXT 0x0368
// mp1: page id, or 0 for all pages. Returns the number of pages.
#define BKM_QUERYPAGECOUNT 0x0369

// Notification codes (WM_CONTROL, high word of mp1).
#define BKN_PAGESELECTED 130
#define BKN_NEWPAGESIZE 131
#define BKN_PAGEDELETED 133

// ---------------------------------------------------------------------------
// Page styles, orders and dimension kinds

#define BKA_MAJOR 0x0040
#define BKA_MINOR 0x0080
#define BKA_AUTOPAGESIZE 0x0100
#define BKA_STATUSTEXTON 0x0001

#define BKA_FIRST 0x0004
#define BKA_LAST 0x0002
#define BKA_NEXT 0x0008
#define BKA_PREV 0x0010
#define BKA_TOP 0x0020

#define BKA_SINGLE 0x0001
#define BKA_ALL 0x0002

#define BKA_MAJORTAB 0x0001
#define BKA_MINORTAB 0x0002
#define BKA_PAGEBUTTON 0x0100

// ---------------------------------------------------------------------------
// Structures

// mp2 of BKN_PAGESELECTED: the notebook, the page shown before (0 for none)
// and the page shown now.
typedef struct _PAGESELECTNOTIFY {
    HWND hwndBook;
    ULONG ulPageIdCur;
    ULONG ulPageIdNew;
} PAGESELECTNOTIFY, *PPAGESELECTNOTIFY;

// mp2 of BKM_QUERYTABTEXT: a buffer and its size in bytes.
typedef struct _BOOKTEXT {
    PSZ pString;
    ULONG textLen;
} BOOKTEXT, *PBOOKTEXT;
