// The window system: windows, message queues, frames, menus, accelerators,
// dialogs, the basic controls, message boxes and pointers. Windows are
// handles to platform objects whose Qt widget peers do the showing; all that
// a peer does reaches the application as PM messages through the window
// procedure chain. Coordinates are PM coordinates: origin at the bottom left
// of the parent, exclusive right and top edges.
//
// Threads: a thread that calls WinInitialize and WinCreateMsgQueue has a
// queue. Windows with a Qt peer belong to the thread that owns the Qt
// application (the first to call WinInitialize); calls that touch such a
// window from another thread are carried to that thread and wait for it.
#pragma once

#include "os2def.h"

// ---------------------------------------------------------------------------
// Special handles, window words, relations

#define HWND_DESKTOP ((HWND)1)
#define HWND_OBJECT ((HWND)2)
#define HWND_TOP ((HWND)3)
#define HWND_BOTTOM ((HWND)4)

#define QW_NEXT 0
#define QW_PREV 1
#define QW_TOP 2
#define QW_BOTTOM 3
#define QW_OWNER 4
#define QW_PARENT 5
#define QW_NEXTTOP 6
#define QW_PREVTOP 7
#define QW_FRAMEOWNER 8

#define QWL_USER 0
#define QWS_USER 0
#define QWS_ID (-1)
#define QWL_STYLE (-2)
#define QWP_PFNWP (-3)
#define QWL_HMQ (-4)

// ---------------------------------------------------------------------------
// Window and class styles

#define WS_VISIBLE 0x80000000L
#define WS_DISABLED 0x40000000L
#define WS_CLIPCHILDREN 0x20000000L
#define WS_CLIPSIBLINGS 0x10000000L
#define WS_PARENTCLIP 0x08000000L
#define WS_SAVEBITS 0x04000000L
#define WS_SYNCPAINT 0x02000000L
#define WS_MINIMIZED 0x01000000L
#define WS_MAXIMIZED 0x00800000L
#define WS_ANIMATE 0x00400000L
#define WS_GROUP 0x00010000L
#define WS_TABSTOP 0x00020000L
#define WS_MULTISELECT 0x00040000L

#define CS_MOVENOTIFY 0x00000001L
#define CS_SIZEREDRAW 0x00000004L
#define CS_HITTEST 0x00000008L
#define CS_PUBLIC 0x00000010L
#define CS_FRAME 0x00000020L
#define CS_CLIPCHILDREN 0x20000000L
#define CS_CLIPSIBLINGS 0x10000000L
#define CS_PARENTCLIP 0x08000000L
#define CS_SAVEBITS 0x04000000L
#define CS_SYNCPAINT 0x02000000L

// System window classes (names usable in resource scripts).
#define WC_FRAME "#1"
#define WC_COMBOBOX "#2"
#define WC_BUTTON "#3"
#define WC_MENU "#4"
#define WC_STATIC "#5"
#define WC_ENTRYFIELD "#6"
#define WC_LISTBOX "#7"
#define WC_SCROLLBAR "#8"
#define WC_TITLEBAR "#9"
#define WC_MLE "#10"
#define WC_SPINBUTTON "#32"
#define WC_CONTAINER "#37"
#define WC_SLIDER "#38"
#define WC_NOTEBOOK "#40"

// ---------------------------------------------------------------------------
// Messages

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_ENABLE 0x0004
#define WM_SHOW 0x0005
#define WM_MOVE 0x0006
#define WM_SIZE 0x0007
#define WM_SETWINDOWPARAMS 0x000a
#define WM_QUERYWINDOWPARAMS 0x000b
#define WM_ACTIVATE 0x000d
#define WM_SETFOCUS 0x000f
#define WM_COMMAND 0x0020
#define WM_SYSCOMMAND 0x0021
#define WM_HELP 0x0022
#define WM_PAINT 0x0023
#define WM_TIMER 0x0024
#define WM_CLOSE 0x0029
#define WM_QUIT 0x002a
#define WM_PRESPARAMCHANGED 0x002f
// Sent to every frame's client when the display went away (the X
// connection broke): the process ends right after, without WM_CLOSE or
// WM_QUIT, so the client stores now what it would store on a close.
#define WM_SAVEAPPLICATION 0x003e
#define WM_CONTROL 0x0030
#define WM_VSCROLL 0x0031
#define WM_HSCROLL 0x0032
#define WM_INITMENU 0x0033
#define WM_MENUSELECT 0x0034
#define WM_MENUEND 0x0035
#define WM_INITDLG 0x003b
#define WM_FORMATFRAME 0x0041
#define WM_SETICON 0x0047
#define WM_QUERYICON 0x0048
#define WM_QUERYTRACKINFO 0x004c
#define WM_ERASEBACKGROUND 0x004f
#define WM_MOUSEMOVE 0x0070
#define WM_BUTTON1DOWN 0x0071
#define WM_BUTTON1UP 0x0072
#define WM_BUTTON1DBLCLK 0x0073
#define WM_BUTTON2DOWN 0x0074
#define WM_BUTTON2UP 0x0075
#define WM_BUTTON2DBLCLK 0x0076
#define WM_BUTTON3DOWN 0x0077
#define WM_BUTTON3UP 0x0078
#define WM_BUTTON3DBLCLK 0x0079
#define WM_CHAR 0x007a
// WM_CONTEXTMENU: mp1 the pointer position (x, y); mp2 high word TRUE when
// the pointer asked for the menu, FALSE for the keyboard.
#define WM_CONTEXTMENU 0x0413
#define WM_USER 0x1000

// Sources of WM_COMMAND (high word of mp2 low word).
#define CMDSRC_OTHER 0
#define CMDSRC_PUSHBUTTON 1
#define CMDSRC_MENU 2
#define CMDSRC_ACCELERATOR 3
#define CMDSRC_FONTDLG 4
#define CMDSRC_FILEDLG 5

#define SC_SIZE 0x8000
#define SC_MOVE 0x8001
#define SC_MINIMIZE 0x8002
#define SC_MAXIMIZE 0x8003
#define SC_CLOSE 0x8004
#define SC_NEXT 0x8005
#define SC_APPMENU 0x8006
#define SC_SYSMENU 0x8007
#define SC_RESTORE 0x8008

#define DID_OK 1
#define DID_CANCEL 2
#define DID_ERROR 0xffff

// WM_CHAR flags (low word of mp1).
#define KC_CHAR 0x0001
#define KC_VIRTUALKEY 0x0002
#define KC_SCANCODE 0x0004
#define KC_SHIFT 0x0008
#define KC_CTRL 0x0010
#define KC_ALT 0x0020
#define KC_KEYUP 0x0040
#define KC_PREVDOWN 0x0080
#define KC_LONEKEY 0x0100

#define VK_BUTTON1 0x01
#define VK_BUTTON2 0x02
#define VK_BUTTON3 0x03
#define VK_BREAK 0x04
#define VK_BACKSPACE 0x05
#define VK_TAB 0x06
#define VK_BACKTAB 0x07
#define VK_NEWLINE 0x08
#define VK_SHIFT 0x09
#define VK_CTRL 0x0a
#define VK_ALT 0x0b
#define VK_ALTGRAF 0x0c
#define VK_PAUSE 0x0d
#define VK_CAPSLOCK 0x0e
#define VK_ESC 0x0f
#define VK_SPACE 0x10
#define VK_PAGEUP 0x11
#define VK_PAGEDOWN 0x12
#define VK_END 0x13
#define VK_HOME 0x14
#define VK_LEFT 0x15
#define VK_UP 0x16
#define VK_RIGHT 0x17
#define VK_DOWN 0x18
#define VK_PRINTSCRN 0x19
#define VK_INSERT 0x1a
#define VK_DELETE 0x1b
#define VK_SCRLLOCK 0x1c
#define VK_NUMLOCK 0x1d
#define VK_ENTER 0x1e
#define VK_SYSRQ 0x1f
#define VK_F1 0x20
#define VK_F2 0x21
#define VK_F3 0x22
#define VK_F4 0x23
#define VK_F5 0x24
#define VK_F6 0x25
#define VK_F7 0x26
#define VK_F8 0x27
#define VK_F9 0x28
#define VK_F10 0x29
#define VK_F11 0x2a
#define VK_F12 0x2b
#define VK_ENDDRAG 0x38
#define VK_MENU VK_F10

// ---------------------------------------------------------------------------
// Records

typedef struct _QMSG {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;
    POINTL ptl;
    ULONG reserved;
} QMSG, *PQMSG;

// Window position record; 36 bytes, the layout that settings store.
typedef struct _SWP {
    ULONG fl;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    HWND hwndInsertBehind;
    HWND hwnd;
    ULONG ulReserved1;
    ULONG ulReserved2;
} SWP, *PSWP;

#define SWP_SIZE 0x0001
#define SWP_MOVE 0x0002
#define SWP_ZORDER 0x0004
#define SWP_SHOW 0x0008
#define SWP_HIDE 0x0010
#define SWP_NOREDRAW 0x0020
#define SWP_NOADJUST 0x0040
#define SWP_ACTIVATE 0x0080
#define SWP_DEACTIVATE 0x0100
#define SWP_MINIMIZE 0x0400
#define SWP_MAXIMIZE 0x0800
#define SWP_RESTORE 0x1000

typedef struct _CREATESTRUCT {
    PVOID pPresParams;
    PVOID pCtlData;
    ULONG id;
    HWND hwndInsertBehind;
    HWND hwndOwner;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    ULONG flStyle;
    PCSZ pszText;
    PCSZ pszClass;
    HWND hwndParent;
} CREATESTRUCT, *PCREATESTRUCT;

typedef struct _WNDPARAMS {
    ULONG fsStatus;
    ULONG cchText;
    PSZ pszText;
    ULONG cbPresParams;
    PVOID pPresParams;
    ULONG cbCtlData;
    PVOID pCtlData;
} WNDPARAMS, *PWNDPARAMS;

#define WPM_TEXT 0x0001
#define WPM_CTLDATA 0x0002
#define WPM_PRESPARAMS 0x0004
#define WPM_CCHTEXT 0x0008
#define WPM_CBCTLDATA 0x0010
#define WPM_CBPRESPARAMS 0x0020

typedef struct _TRACKINFO {
    LONG cxBorder;
    LONG cyBorder;
    LONG cxGrid;
    LONG cyGrid;
    LONG cxKeyboard;
    LONG cyKeyboard;
    RECTL rclTrack;
    RECTL rclBoundary;
    POINTL ptlMinTrackSize;
    POINTL ptlMaxTrackSize;
    ULONG fs;
} TRACKINFO, *PTRACKINFO;

// ---------------------------------------------------------------------------
// Anchor blocks, queues, the message loop

// Starts the window system for this thread; the first caller becomes the
// thread that owns the Qt application and every window with a peer.
HAB WinInitialize(ULONG flOptions);
// Moves the window system's own command-line options (-style, -platform,
// -reverse and the like; none after "--") out of argc/argv for
// WinInitialize to apply, leaving the program's words in order.
VOID WinTakeSystemOptions(int *pargc, char **argv);
// Ends this thread's use of the window system.
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL WinDestroyMsgQueue(HMQ hmq);
// Waits for the next posted message (running Qt's events and answering sent
// messages meanwhile); FALSE when the message is WM_QUIT.
BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast);
// Looks for a posted message (running Qt's events first), removing it with
// PM_REMOVE. A look for WM_QUIT alone runs no events and also sees a SIGTERM
// or SIGINT that the event loop has not yet turned into WM_QUIT.
BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast, ULONG fl);
MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg);
// Calls the window's procedure; for a window of another thread the call is
// carried to that thread, which runs it while this one waits.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
// Waits up to ulTimeout ms (SEM_INDEFINITE_WAIT: for ever) for an event
// semaphore while answering the messages other threads send to this
// thread's windows, so that a worker sending to them can reach its end.
// Posted messages wait. What DosWaitEventSem returns.
APIRET WinWaitEventSem(HEV hev, ULONG ulTimeout);
HAB WinQueryAnchorBlock(HWND hwnd);

#define PM_REMOVE 0x0001
#define PM_NOREMOVE 0x0000

// Timers post WM_TIMER (mp1: the id) when the queue is otherwise idle; one
// pending tick per timer. Starting a running timer restarts its period.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);

// ---------------------------------------------------------------------------
// Classes and windows

BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp);
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
                     LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                     PVOID pCtlData, PVOID pPresParams);
// Destroys the window's children first, each receiving WM_DESTROY, then the
// window itself.
BOOL WinDestroyWindow(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);
HWND WinQueryWindow(HWND hwnd, LONG cmd);
HWND WinWindowFromID(HWND hwndParent, ULONG id);
BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw);
BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner);
BOOL WinIsChild(HWND hwnd, HWND hwndParent);

ULONG WinQueryWindowULong(HWND hwnd, LONG index);
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us);
PVOID WinQueryWindowPtr(HWND hwnd, LONG index);
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
// Sets bits of QWL_STYLE under a mask; style bits that a window class reads
// (visibility, enabling, control styles) take effect at once.
BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask);

BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp);
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl);
BOOL WinShowWindow(HWND hwnd, BOOL fShow);
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL WinIsWindowEnabled(HWND hwnd);
BOOL WinEnableWindowUpdate(HWND hwnd, BOOL fEnable);
// The text shown while the pointer rests on the window ("\n" breaks a
// line); NULL or "" removes it. This platform's own call.
BOOL WinSetToolTip(HWND hwnd, PCSZ pszText);
BOOL WinSetFocus(HWND hwndDesktop, HWND hwndFocus);
HWND WinQueryFocus(HWND hwndDesktop);
HWND WinQueryActiveWindow(HWND hwndDesktop);
BOOL WinSetActiveWindow(HWND hwndDesktop, HWND hwnd);
BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR pchBuffer);
LONG WinQueryWindowTextLength(HWND hwnd);

// This platform's own call: describes to screen readers a part of a window
// that the window paints itself (a status line, a gauge) as a static text
// child of the window: prcl places it (window coordinates), pszWhat says
// what it is and pszText what it shows now. Called again with the same id
// it changes the part (and tells screen readers when the text changed);
// a NULL prcl removes it. Only windows of registered classes show parts.
BOOL WinSetAccessiblePart(HWND hwnd, ULONG id, const RECTL *prcl, PCSZ pszWhat, PCSZ pszText);
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt);
LONG WinQueryClassName(HWND hwnd, LONG cchMax, PCHAR pch);

// ---------------------------------------------------------------------------
// Painting

#define TRUE_RECT_ALL ((PRECTL)0)

// Paints happen inside WM_PAINT only: the presentation space WinBeginPaint
// returns draws onto the window's peer for this one paint.
HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
BOOL WinEndPaint(HPS hps);
BOOL WinInvalidateRect(HWND hwnd, const RECTL *prcl, BOOL fIncludeChildren);
// Paints what is invalid in hwnd's top-level window now, before returning;
// nothing when nothing is invalid.
BOOL WinUpdateWindow(HWND hwnd);
BOOL WinFillRect(HPS hps, const RECTL *prcl, LONG lColor);
// A presentation space for queries (font metrics, text extents) outside a
// paint; drawing into it is not shown.
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);

BOOL WinSetRect(HAB hab, PRECTL prcl, LONG xLeft, LONG yBottom, LONG xRight, LONG yTop);
BOOL WinIntersectRect(HAB hab, PRECTL prclDst, const RECTL *prcl1, const RECTL *prcl2);
BOOL WinIsRectEmpty(HAB hab, const RECTL *prcl);
BOOL WinPtInRect(HAB hab, const RECTL *prcl, const POINTL *pptl);

// ---------------------------------------------------------------------------
// System values, pointers, alarms

#define SV_CXSIZEBORDER 4
#define SV_CYSIZEBORDER 5
#define SV_CXSCREEN 20
#define SV_CYSCREEN 21
#define SV_CXVSCROLL 22
#define SV_CYHSCROLL 23
#define SV_CXBORDER 26
#define SV_CYBORDER 27
#define SV_CXDLGFRAME 28
#define SV_CYDLGFRAME 29
#define SV_CYTITLEBAR 30
#define SV_CYMENU 35
#define SV_CXFULLSCREEN 36
#define SV_CYFULLSCREEN 37
#define SV_CXICON 38
#define SV_CYICON 39
#define SV_CXPOINTER 40
#define SV_CYPOINTER 41

// Sizes of this desktop: the screen's available area, Qt's style metrics.
LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);

#define SPTR_ARROW 1
#define SPTR_TEXT 2
#define SPTR_WAIT 3
#define SPTR_SIZE 4
#define SPTR_MOVE 5
#define SPTR_ICONINFORMATION 11
#define SPTR_ICONQUESTION 12
#define SPTR_ICONERROR 13
#define SPTR_ICONWARNING 14
#define SPTR_ILLEGAL 18
#define SPTR_FILE 19
#define SPTR_FOLDER 20
#define SPTR_MULTFILE 21
#define SPTR_PROGRAM 22

HPOINTER WinQuerySysPointer(HWND hwndDesktop, LONG iptr, BOOL fCopy);
// Sets the pointer shown over every window of the program.
BOOL WinSetPointer(HWND hwndDesktop, HPOINTER hptrNew);
HPOINTER WinQueryPointer(HWND hwndDesktop);
BOOL WinQueryPointerPos(HWND hwndDesktop, PPOINTL pptl);
// Loads an icon or pointer resource (RT_POINTER) of a module.
HPOINTER WinLoadPointer(HWND hwndDesktop, HMODULE hmod, ULONG idres);
BOOL WinDestroyPointer(HPOINTER hptr);

#define WA_WARNING 0
#define WA_NOTE 1
#define WA_ERROR 2
BOOL WinAlarm(HWND hwndDesktop, ULONG rgfType);

// ---------------------------------------------------------------------------
// Frames

#define FCF_TITLEBAR 0x00000001L
#define FCF_SYSMENU 0x00000002L
#define FCF_MENU 0x00000004L
#define FCF_SIZEBORDER 0x00000008L
#define FCF_MINBUTTON 0x00000010L
#define FCF_MAXBUTTON 0x00000020L
#define FCF_MINMAX 0x00000030L
#define FCF_VERTSCROLL 0x00000040L
#define FCF_HORZSCROLL 0x00000080L
#define FCF_DLGBORDER 0x00000100L
#define FCF_BORDER 0x00000200L
#define FCF_SHELLPOSITION 0x00000400L
#define FCF_TASKLIST 0x00000800L
#define FCF_NOBYTEALIGN 0x00001000L
#define FCF_NOMOVEWITHOWNER 0x00002000L
#define FCF_ICON 0x00004000L
#define FCF_ACCELTABLE 0x00008000L
#define FCF_SYSMODAL 0x00010000L
#define FCF_AUTOICON 0x40000000L
#define FCF_STANDARD 0x0000CC3FL

#define FS_ICON 0x00000001L
#define FS_ACCELTABLE 0x00000002L
#define FS_SHELLPOSITION 0x00000004L
#define FS_TASKLIST 0x00000008L
#define FS_NOBYTEALIGN 0x00000010L
#define FS_NOMOVEWITHOWNER 0x00000020L
#define FS_SYSMODAL 0x00000040L
#define FS_DLGBORDER 0x00000080L
#define FS_BORDER 0x00000100L
// A top-level dialog is centred on its owner unless its template position is
// on the screen (FS_SCREENALIGN) or relative to the pointer (FS_MOUSEALIGN).
#define FS_SCREENALIGN 0x00000200L
#define FS_MOUSEALIGN 0x00000400L
#define FS_SIZEBORDER 0x00000800L

#define FID_SYSMENU 0x8002
#define FID_TITLEBAR 0x8003
#define FID_MINMAX 0x8004
#define FID_MENU 0x8005
#define FID_VERTSCROLL 0x8006
#define FID_HORZSCROLL 0x8007
#define FID_CLIENT 0x8008

// Creates a top-level frame (a Qt window: title, sizing and min/max buttons
// come from the desktop's window manager), its menu bar, accelerators and
// icon from the module's resources, and the client window.
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass,
                        PCSZ pszTitle, ULONG flClientStyle, HMODULE hmod, ULONG idResources,
                        PHWND phwndClient);
// The default position and size for a new main window on this desktop.
BOOL WinQueryTaskSizePos(HAB hab, ULONG flags, PSWP pswp);

#define MAXNAMEL 60
typedef struct _SWCNTRL {
    HWND hwnd;
    HWND hwndIcon;
    HPROGRAM hprog;
    PID idProcess;
    ULONG idSession;
    ULONG uchVisibility;
    ULONG fbJump;
    CHAR szSwtitle[MAXNAMEL + 4];
    ULONG bProgType;
} SWCNTRL, *PSWCNTRL;

// The task-list entry is the frame's title as the desktop's task bar shows
// it while the frame text is empty.
HSWITCH WinQuerySwitchHandle(HWND hwnd, PID pid);
ULONG WinQuerySwitchEntry(HSWITCH hswitch, PSWCNTRL pswctl);
ULONG WinChangeSwitchEntry(HSWITCH hswitch, PSWCNTRL pswctl);

// ---------------------------------------------------------------------------
// Menus and accelerators

#define MIS_TEXT 0x0001
#define MIS_BITMAP 0x0002
#define MIS_SEPARATOR 0x0004
#define MIS_OWNERDRAW 0x0008
#define MIS_SUBMENU 0x0010
#define MIS_MULTMENU 0x0020
#define MIS_SYSCOMMAND 0x0040
#define MIS_HELP 0x0080
#define MIS_STATIC 0x0100
#define MIS_BUTTONSEPARATOR 0x0200
#define MIS_BREAK 0x0400
#define MIS_BREAKSEPARATOR 0x0800

#define MIA_NODISMISS 0x0020
#define MIA_FRAMED 0x1000
#define MIA_CHECKED 0x2000
#define MIA_DISABLED 0x4000
#define MIA_HILITED 0x8000

#define MIT_END (-1)
#define MIT_NONE (-1)
#define MIT_ERROR (-1)

#define MM_INSERTITEM 0x0180
#define MM_DELETEITEM 0x0181
#define MM_QUERYITEM 0x0182
#define MM_SETITEM 0x0183
#define MM_QUERYITEMCOUNT 0x0184
#define MM_REMOVEITEM 0x0188
#define MM_QUERYITEMTEXT 0x018b
#define MM_QUERYITEMTEXTLENGTH 0x018c
#define MM_SETITEMTEXT 0x018e
#define MM_ITEMPOSITIONFROMID 0x018f
#define MM_ITEMIDFROMPOSITION 0x0190
#define MM_QUERYITEMATTR 0x0191
#define MM_SETITEMATTR 0x0192
#define MM_ISITEMVALID 0x0193

typedef struct _MENUITEM {
    SHORT iPosition;
    USHORT afStyle;
    USHORT afAttribute;
    USHORT id;
    HWND hwndSubMenu;
    ULONG hItem;
} MENUITEM, *PMENUITEM;

#define PU_POSITIONONITEM 0x0001
#define PU_HCONSTRAIN 0x0002
#define PU_VCONSTRAIN 0x0004
#define PU_NONE 0x0000
#define PU_MOUSEBUTTON1DOWN 0x0008
#define PU_MOUSEBUTTON2DOWN 0x0010
#define PU_SELECTITEM 0x0020
#define PU_MOUSEBUTTON1 0x0040
#define PU_MOUSEBUTTON2 0x0080
#define PU_MOUSEBUTTON3 0x0100
#define PU_KEYBOARD 0x0200

// Loads a menu resource as a menu window owned by hwndFrame; its pull-downs
// and pop-ups are Qt menus.
HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu);
// Shows a menu as a pop-up at (x, y) of hwndParent; the choice is posted to
// hwndOwner as WM_COMMAND.
BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem, ULONG fs);

#define AF_CHAR 0x0001
#define AF_VIRTUALKEY 0x0002
#define AF_SCANCODE 0x0004
#define AF_SHIFT 0x0008
#define AF_CONTROL 0x0010
#define AF_ALT 0x0020
#define AF_LONEKEY 0x0040
#define AF_SYSCOMMAND 0x0100
#define AF_HELP 0x0200

typedef LHANDLE HACCEL;
HACCEL WinLoadAccelTable(HAB hab, HMODULE hmod, ULONG idAccelTable);
BOOL WinSetAccelTable(HAB hab, HACCEL haccel, HWND hwndFrame);
HACCEL WinQueryAccelTable(HAB hab, HWND hwndFrame);
BOOL WinDestroyAccelTable(HACCEL haccel);

// ---------------------------------------------------------------------------
// Dialogs

// Creates a dialog from a template in dialog units of its font; a top-level
// dialog is centred on its owner's window (FS_SCREENALIGN: template position
// on the screen, FS_MOUSEALIGN: relative to the pointer).
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
// Runs the dialog modally (its owner's window disabled) until WinDismissDlg.
ULONG WinProcessDlg(HWND hwndDlg);
// WinLoadDlg, WinProcessDlg and WinDestroyWindow; DID_ERROR when the dialog
// cannot be loaded. A dialog asked for on a worker thread runs on the
// window-system thread while the worker waits.
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);
// The dialog manager: any WM_COMMAND dismisses with its id, WM_CLOSE and
// Escape give DID_CANCEL, Enter clicks the default push button, Tab, the
// arrows and mnemonics move the focus; the rest is the frame's.
MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer);
LONG WinQueryDlgItemTextLength(HWND hwndDlg, ULONG idItem);
BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinEnableControl(HWND hwndDlg, ULONG id, BOOL fEnable);
BOOL WinIsControlEnabled(HWND hwndDlg, ULONG id);

// ---------------------------------------------------------------------------
// Controls: static, button, entry field, scroll bar

#define SS_TEXT 0x0001L
#define SS_GROUPBOX 0x0002L
#define SS_ICON 0x0003L
#define SS_BITMAP 0x0004L
#define SS_FGNDRECT 0x0005L
#define SS_HALFTONERECT 0x0006L
#define SS_BKGNDRECT 0x0007L
#define SS_FGNDFRAME 0x0008L
#define SS_HALFTONEFRAME 0x0009L
#define SS_BKGNDFRAME 0x000aL
#define SS_SYSICON 0x000bL
#define SS_AUTOSIZE 0x0040L
#define SM_SETHANDLE 0x0100
#define SM_QUERYHANDLE 0x0101

#define DT_LEFT 0x00000000L
#define DT_QUERYEXTENT 0x00000002L
#define DT_UNDERSCORE 0x00000010L
#define DT_STRIKEOUT 0x00000020L
#define DT_TEXTATTRS 0x00000040L
#define DT_EXTERNALLEADING 0x00000080L
#define DT_CENTER 0x00000100L
#define DT_RIGHT 0x00000200L
#define DT_TOP 0x00000000L
#define DT_VCENTER 0x00000400L
#define DT_BOTTOM 0x00000800L
#define DT_HALFTONE 0x00001000L
#define DT_MNEMONIC 0x00002000L
#define DT_WORDBREAK 0x00004000L
#define DT_ERASERECT 0x00008000L

#define BS_PUSHBUTTON 0L
#define BS_CHECKBOX 1L
#define BS_AUTOCHECKBOX 2L
#define BS_RADIOBUTTON 3L
#define BS_AUTORADIOBUTTON 4L
#define BS_3STATE 5L
#define BS_AUTO3STATE 6L
#define BS_USERBUTTON 7L
#define BS_PRIMARYSTYLES 0x000fL
#define BS_TEXT 0x0010L
#define BS_MINIICON 0x0020L
#define BS_BITMAP 0x0040L
#define BS_ICON 0x0080L
#define BS_HELP 0x0100L
#define BS_SYSCOMMAND 0x0200L
#define BS_DEFAULT 0x0400L
#define BS_NOPOINTERFOCUS 0x0800L
#define BS_NOBORDER 0x1000L
#define BS_NOCURSORSELECT 0x2000L
#define BS_AUTOSIZE 0x4000L

#define BM_CLICK 0x0120
#define BM_QUERYCHECKINDEX 0x0121
#define BM_QUERYHILITE 0x0122
#define BM_SETHILITE 0x0123
#define BM_QUERYCHECK 0x0124
// Checking an auto radio button unchecks the rest of its WS_GROUP group.
#define BM_SETCHECK 0x0125
#define BM_SETDEFAULT 0x0126

// BM_SETCHECK and BM_QUERYCHECK to a dialog item; functions rather than
// macros, so that a call whose result is not wanted compiles without noise.
inline ULONG WinCheckButton(HWND hwndDlg, ULONG id, USHORT usChkstate)
{
    return ULONG(uintptr_t(WinSendDlgItemMsg(hwndDlg, id, BM_SETCHECK, MPFROMSHORT(usChkstate), nullptr)));
}
inline ULONG WinQueryButtonCheckstate(HWND hwndDlg, ULONG id)
{
    return ULONG(uintptr_t(WinSendDlgItemMsg(hwndDlg, id, BM_QUERYCHECK, nullptr, nullptr)));
}

#define BN_CLICKED 1
#define BN_DBLCLICKED 2
#define BN_PAINT 3

#pragma pack(push, 2)
// Button control data; cb is 10.
typedef struct _BTNCDATA {
    USHORT cb;
    USHORT fsCheckState;
    USHORT fsHiliteState;
    LHANDLE hImage;
} BTNCDATA, *PBTNCDATA;
#pragma pack(pop)

#define ES_LEFT 0x00000000L
#define ES_CENTER 0x00000001L
#define ES_RIGHT 0x00000002L
#define ES_AUTOSCROLL 0x00000004L
#define ES_MARGIN 0x00000008L
#define ES_AUTOTAB 0x00000010L
#define ES_READONLY 0x00000020L
#define ES_COMMAND 0x00000040L
#define ES_UNREADABLE 0x00000080L
#define ES_AUTOSIZE 0x00000200L

#define EM_QUERYCHANGED 0x0140
#define EM_QUERYSEL 0x0141
#define EM_SETSEL 0x0142
#define EM_SETTEXTLIMIT 0x0143
#define EM_CUT 0x0144
#define EM_COPY 0x0145
#define EM_CLEAR 0x0146
#define EM_PASTE 0x0147
#define EM_QUERYREADONLY 0x014a
#define EM_SETREADONLY 0x014b

#define EN_SETFOCUS 0x0001
#define EN_KILLFOCUS 0x0002
#define EN_CHANGE 0x0004
#define EN_SCROLL 0x0008
#define EN_OVERFLOW 0x0020

// An entry field holds at most this many bytes unless EM_SETTEXTLIMIT says
// otherwise: enough for a full path.
#define ENTRYFIELD_DEFAULT_LIMIT 259

typedef struct _ENTRYFDATA {
    USHORT cb;
    USHORT cchEditLimit;
    USHORT ichMinSel;
    USHORT ichMaxSel;
} ENTRYFDATA, *PENTRYFDATA;

#define SBS_HORZ 0L
#define SBS_VERT 1L
#define SBS_THUMBSIZE 2L
#define SBS_AUTOTRACK 4L

#define SBM_SETSCROLLBAR 0x01a0
#define SBM_SETPOS 0x01a1
#define SBM_QUERYPOS 0x01a2
#define SBM_QUERYRANGE 0x01a3
#define SBM_SETTHUMBSIZE 0x01a6

#define SB_LINEUP 1
#define SB_LINEDOWN 2
#define SB_LINELEFT 1
#define SB_LINERIGHT 2
#define SB_PAGEUP 3
#define SB_PAGEDOWN 4
#define SB_PAGELEFT 3
#define SB_PAGERIGHT 4
#define SB_SLIDERTRACK 5
#define SB_SLIDERPOSITION 6
#define SB_ENDSCROLL 7

// ---------------------------------------------------------------------------
// Message boxes

#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_RETRYCANCEL 0x0002
#define MB_ABORTRETRYIGNORE 0x0003
#define MB_YESNO 0x0004
#define MB_YESNOCANCEL 0x0005
#define MB_CANCEL 0x0006
#define MB_ENTER 0x0007
#define MB_ENTERCANCEL 0x0008
#define MB_NOICON 0x0000
#define MB_CUANOTIFICATION 0x0000
#define MB_ICONQUESTION 0x0010
#define MB_ICONEXCLAMATION 0x0020
#define MB_CUAWARNING 0x0020
#define MB_ICONASTERISK 0x0030
#define MB_ICONHAND 0x0040
#define MB_CUACRITICAL 0x0040
#define MB_QUERY MB_ICONQUESTION
#define MB_WARNING MB_CUAWARNING
#define MB_INFORMATION MB_ICONASTERISK
#define MB_CRITICAL MB_CUACRITICAL
#define MB_ERROR MB_CRITICAL
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_HELP 0x2000
#define MB_MOVEABLE 0x4000

#define MBID_OK 1
#define MBID_CANCEL 2
#define MBID_ABORT 3
#define MBID_RETRY 4
#define MBID_IGNORE 5
#define MBID_YES 6
#define MBID_NO 7
#define MBID_HELP 8
#define MBID_ENTER 9
#define MBID_ERROR 0xffff

// Shows a modal message box; callable from any thread (a worker waits while
// the window-system thread shows it).
ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                    ULONG flStyle);

// ---------------------------------------------------------------------------
// Presentation parameters

#define PP_FOREGROUNDCOLOR 1L
#define PP_FOREGROUNDCOLORINDEX 2L
#define PP_BACKGROUNDCOLOR 3L
#define PP_BACKGROUNDCOLORINDEX 4L
#define PP_FONTNAMESIZE 15L
#define PP_USER 0x8000L

typedef struct _PARAM {
    ULONG id;
    ULONG cb;
    BYTE ab[1];
} PARAM, *PPARAM;

typedef struct _PRESPARAMS {
    ULONG cb;
    PARAM aparam[1];
} PRESPARAMS, *PPRESPARAMS;

#define QPF_NOINHERIT 0x0001
#define QPF_ID1COLORINDEX 0x0002
#define QPF_ID2COLORINDEX 0x0004

// PP_FONTNAMESIZE takes "points.face" ("10.Helv"); the face is matched to an
// installed font, classic face names to the desktop's sans, serif or
// monospace families.
BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam);
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf, ULONG fs);
BOOL WinRemovePresParam(HWND hwnd, ULONG id);
