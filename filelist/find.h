// Finding files: the Find Files dialog, the search thread that walks a
// directory tree adding every file that matches a wildcard mask, and the
// messages the thread posts to the dialog. The thread reaches the list
// through container messages (which the main thread carries out) and the
// dialog through posted messages; it works on a record of its own, so that
// nothing it uses is shared with the dialog or freed under it.
#pragma once

#include "os2.h"

#include <atomic>

// Posted by the search thread to the dialog that started it. Each search
// ends with exactly one WM_FINDDONE or WM_FINDFAILED, after everything
// else it posted.
#define WM_FINDDONE (WM_USER + 1)     // mp1 files found, mp2 bytes found
#define WM_FINDDIR (WM_USER + 2)      // mp1 a heap copy of the directory, freed by the dialog
#define WM_FINDFAILED (WM_USER + 3)   // the search stopped on an error; mp1 0 from the thread, or
                                      // the number of the cancelled search when the dialog posts it
#define WM_FINDPROGRESS (WM_USER + 5) // mp1 files added so far, mp2 their bytes

// The search's own running flag, done event and dialog; the print thread
// has others. Cancel clears the flag, which the thread reads before each
// file and directory; the thread clears it and posts the event when it
// ends. The event is reset while a search thread runs; start-up creates it
// posted.
extern std::atomic<BOOL> fFindRunning;
extern HEV hevFindDone;
extern std::atomic<HWND> hwndFindDlg; // the Find Files dialog while it is up

// TRUE when a pattern has the form drive, colon, backslash, ...
BOOL IsFindPattern(PCSZ pszPattern);

// The drive form of a pattern given as an absolute Linux path: its folder on
// the drive that holds it (DosQueryDriveFolder), then the mask as typed;
// /tmp/x/*.txt gives Z:\tmp\x\*.txt when z: stands for /. The errors of
// DosQueryDriveFolder, ERROR_INVALID_NAME for a mask holding a backslash,
// ERROR_FILENAME_EXCED_RANGE for a result over 259 bytes.
APIRET MapLinuxPattern(PCSZ pszLinux, PSZ pszPattern, ULONG cbPattern);

// Command 608: the Find Files dialog, modal to the main window.
VOID FindFiles(HWND hwndClient);
MRESULT EXPENTRY FindFilesDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Starts a search thread for pszPattern (drive, colon, backslash, ...; at
// most CCHMAXPATH - 1 bytes) that posts its messages to hwndDlg: every
// matching file of the folder, and with fSubdirs of every subfolder that is
// neither hidden nor named with a leading dot, is added to the list. Sets
// fFindRunning and resets hevFindDone. FALSE when the thread could not be
// started, or while an earlier search thread has not ended.
BOOL StartSearchThread(HWND hwndDlg, PCSZ pszPattern, BOOL fSubdirs);

// TRUE from the start of a search thread until it has ended.
BOOL SearchThreadAlive(VOID);

// Stops a running search and waits for its thread to end, answering what it
// sends to this thread meanwhile; at once when none runs. Shutdown calls it
// before it frees anything.
VOID StopSearchThread(VOID);
