// The standard file dialog: WinFileDlg over Qt's own (widget-based) file
// dialog, showing the emulated drives. Paths cross this interface in drive
// form ("C:\dir\name"); the dialog shows the Linux folders behind them, with
// the drive letters as places in its side bar.
//
// Threads: callable from any thread that may use the window system; the
// dialog always runs on the window-system thread while a caller on another
// thread waits.
#pragma once

#include "dos/dos.h"
#include "os2def.h"

// A list of names: (*papsz)[i] is the i-th. The array has no declared bound,
// so that indexing past the first entry is as valid as it is meant to be.
typedef PSZ APSZ[];
typedef APSZ *PAPSZ;

// fl: what kind of dialog to show.
#define FDS_CENTER 0x00000001L        // centred on the owner's window (else x, y)
#define FDS_CUSTOM 0x00000002L        // accepted; the dialog is always the standard one
#define FDS_FILTERUNION 0x00000004L
#define FDS_HELPBUTTON 0x00000008L
#define FDS_APPLYBUTTON 0x00000010L
#define FDS_PRELOAD_VOLINFO 0x00000020L
#define FDS_MODELESS 0x00000040L      // accepted; the dialog is always modal
#define FDS_INCLUDE_EAS 0x00000080L
#define FDS_OPEN_DIALOG 0x00000100L
#define FDS_SAVEAS_DIALOG 0x00000200L
#define FDS_MULTIPLESEL 0x00000400L
#define FDS_ENABLEFILELB 0x00000800L

// lSRC: why the dialog could not run.
#define FDS_SUCCESSFUL 0
#define FDS_ERR_INVALID_DIALOG 3      // no window system on this process
#define FDS_ERR_OUT_OF_MEMORY 7
#define FDS_ERR_INVALID_VERSION 10    // cbSize is neither 328 nor sizeof(FILEDLG)

// The FILEDLG of a 32-bit program is 328 bytes; programs put that in cbSize.
#define FILEDLG_CB_32BIT 328

typedef struct _FILEDLG {
    ULONG cbSize;              // FILEDLG_CB_32BIT or sizeof(FILEDLG)
    ULONG fl;                  // FDS_*
    ULONG ulUser;
    LONG lReturn;              // DID_OK or DID_CANCEL
    LONG lSRC;                 // FDS_SUCCESSFUL or FDS_ERR_*
    PSZ pszTitle;              // NULL: "Open" or "Save As"
    PSZ pszOKButton;           // NULL: the dialog's own button text
    PFNWP pfnDlgProc;          // NULL, or the dialog's procedure (see WinDefFileDlgProc)
    PSZ pszIType;              // ignored
    PAPSZ papszITypeList;      // ignored
    PSZ pszIDrive;             // ignored: every drive is in the side bar
    PAPSZ papszIDriveList;     // ignored
    HMODULE hMod;              // ignored
    CHAR szFullFile[CCHMAXPATH];
    PAPSZ papszFQFilename;     // with FDS_MULTIPLESEL: the chosen files
    ULONG ulFQFCount;          // how many files were chosen
    USHORT usDlgId;
    SHORT x;                   // position on the desktop without FDS_CENTER
    SHORT y;
    SHORT sEAType;             // ignored
} FILEDLG, *PFILEDLG;

// Shows the file dialog modally. szFullFile gives the folder and the mask to
// start with ("*.twk": the current directory of the current drive; "C:\OS2\*.exe";
// "C:\LISTS\" shows every file; "C:\LISTS\work.twk" pre-types the name). A
// folder that does not exist starts in the current directory instead.
// Without FDS_MULTIPLESEL a typed name that does not exist yet is accepted
// (the dialog serves for "save as" too) and an existing file is replaced
// without a question: the program asks if it wants to. With FDS_MULTIPLESEL
// only existing files can be chosen. A chosen file that lies on no drive is
// refused with a message and the dialog stays open.
// On OK: lReturn DID_OK, szFullFile the first chosen file in drive form,
// ulFQFCount the number chosen and, with FDS_MULTIPLESEL, papszFQFilename
// the list of all of them (free it with WinFreeFileDlgList); without, the
// list is NULL. On Cancel: lReturn DID_CANCEL, szFullFile unchanged, no list.
// Returns the dialog's window handle (no longer valid once it returns), or
// NULLHANDLE with lSRC set when the dialog could not run.
HWND WinFileDlg(HWND hwndParent, HWND hwndOwner, PFILEDLG pfild);

// The default procedure of the file dialog. A program's pfnDlgProc gets the
// dialog's messages first (WM_HELP when the user asks for help in it, with
// the FILEDLG at QWL_USER of the dialog window) and passes on what it does
// not handle to this one. Without a pfnDlgProc, help requests go up the
// owner chain to the help manager.
MRESULT EXPENTRY WinDefFileDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Frees a list that WinFileDlg returned in papszFQFilename; FALSE for NULL or
// a pointer that is not such a list (nothing is freed then).
BOOL WinFreeFileDlgList(PAPSZ papszFQFilename);
