// The multi-line editor (WC_MLE) over a QPlainTextEdit. Its text is UTF-8
// with one line feed between lines; insertion points (IPT) and lengths
// count bytes of that text, so a line break counts one. Text passes in and
// out through a transfer buffer that the application owns
// (MLM_SETIMPORTEXPORT) in the format chosen by MLM_FORMAT: MLFIE_CFTEXT
// has CR LF line ends (a lone LF or CR is read as a line end too),
// MLFIE_NOTRANS and MLFIE_WINFMT pass line feeds as they are. Every change
// of the text, by the user or the program, sets the changed flag and sends
// MLN_CHANGE to the owner.
//
// Threads: the control runs on the window-system thread; other threads use
// it through WinSendMsg, which carries the message there.
#pragma once

#include "os2def.h"

typedef LONG IPT, *PIPT;

// ---------------------------------------------------------------------------
// Styles

#define MLS_WORDWRAP 0x00000001L
#define MLS_BORDER 0x00000002L
#define MLS_VSCROLL 0x00000004L
#define MLS_HSCROLL 0x00000008L
#define MLS_READONLY 0x00000010L
// Tab moves the focus as in other controls instead of inserting a tab.
#define MLS_IGNORETAB 0x00000020L

// The text limit of a new editor, in bytes.
#define MLE_DEFAULT_LIMIT 4096

// ---------------------------------------------------------------------------
// Messages

// mp1 the limit in bytes, -1 for none: 0, or 1 when the text is longer.
#define MLM_SETTEXTLIMIT 0x01b0
#define MLM_QUERYTEXTLIMIT 0x01b1
#define MLM_SETREADONLY 0x01b8
#define MLM_QUERYREADONLY 0x01b9
// Whether the text changed since the flag was last cleared (the flag stays).
#define MLM_QUERYCHANGED 0x01ba
// mp1 the new flag: the old one.
#define MLM_SETCHANGED 0x01bb
#define MLM_QUERYLINECOUNT 0x01bc
// The text length in bytes, a line break counting one.
#define MLM_QUERYTEXTLENGTH 0x01c0
// mp1 MLFIE_*: the format of later imports and exports.
#define MLM_FORMAT 0x01c1
// mp1 the buffer, mp2 its size in bytes.
#define MLM_SETIMPORTEXPORT 0x01c2
// mp1 PIPT where to insert (advanced past the text), mp2 the bytes of the
// buffer to take: the bytes inserted.
#define MLM_IMPORT 0x01c3
// mp1 PIPT where to start (advanced), mp2 PULONG the bytes wanted (less
// what was written): the bytes written to the buffer, in the format.
#define MLM_EXPORT 0x01c4
// mp1 ipt, mp2 count: the bytes that span takes in the format.
#define MLM_QUERYFORMATTEXTLENGTH 0x01c8
// mp1 PSZ: replaces the selection.
#define MLM_INSERT 0x01c9
// mp1 anchor, mp2 cursor.
#define MLM_SETSEL 0x01ca

#define MLFIE_CFTEXT 0
#define MLFIE_NOTRANS 1
#define MLFIE_WINFMT 2

// Notification codes (WM_CONTROL, high word of mp1).
#define MLN_CHANGE 7
#define MLN_SETFOCUS 8
#define MLN_KILLFOCUS 9
