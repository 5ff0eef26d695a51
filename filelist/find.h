// Finding files: the Find Files dialog, the search thread that walks a
// directory tree adding every file that matches a wildcard mask, and the
// messages the thread posts to the dialog. The thread runs only while the
// dialog is up; it reaches the list through container messages (which the
// main thread carries out) and the dialog through posted messages.
#pragma once

#include "os2.h"

// Posted by the search thread to the dialog.
#define WM_FINDDONE (WM_USER + 1)     // mp1 files found, mp2 bytes found
#define WM_FINDDIR (WM_USER + 2)      // mp1 a heap copy of the directory, freed by the dialog
#define WM_FINDFAILED (WM_USER + 3)   // the search stopped on an error (or was cancelled)
#define WM_FINDPROGRESS (WM_USER + 5) // mp1 files found so far, mp2 bytes so far

// TRUE when a pattern has the form drive, colon, backslash, ...
BOOL IsFindPattern(PCSZ pszPattern);

// Command 608: the Find Files dialog, modal to the main window.
VOID FindFiles(HWND hwndClient);
MRESULT EXPENTRY FindFilesDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The search thread: searches findWork (pattern) with searchSubdirs while
// fWorkerRunning holds, then posts WM_FINDDONE or WM_FINDFAILED to
// hwndWorkerDlg and posts hevWorkerDone.
VOID FindThread(PVOID pvArg);

// Adds the files of pszDir (a buffer of CCHMAXPATH + 1 bytes that it
// extends and cuts back) that match pszMask, and with searchSubdirs those
// of every subdirectory that is neither hidden nor named with a leading
// dot. FALSE when a directory cannot be entered (reported; the search
// ends). A path longer than a path can be is skipped; the first one of a
// search is reported.
BOOL SearchDirectory(PSZ pszDir, PCSZ pszMask, PULONG pcFiles, PULONG pcbFiles);
