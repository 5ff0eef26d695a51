// Process-wide handles, path buffers and counters created at start-up and
// kept for the whole run.
#pragma once

#include "os2.h"

#include <atomic>

#define CCHPATHBUF 260 // every kept file or directory name: 259 bytes and a NUL
#define CHISTORY 8
#define CFIND 12

#define TID_REFRESH 32766
#define TID_TITLE 32765

extern HAB hab;
extern HMQ hmq;
extern HWND hwndFrame;
extern HWND hwndClient;
extern HWND hwndMenu;
extern HWND hwndList;
extern HWND hwndHelp;
extern HPS hpsClient;
extern HINI hiniPrivate;

extern PSZ szListFile;
extern PSZ szStartDir;
extern PSZ findPattern;
extern PSZ findWork;
extern PSZ szMonitorFile;
extern PSZ szDateTimeFormat;
extern PSZ szAddUtilityPath;
extern PSZ szAddBrowserPath;
extern PSZ szAddPath;
extern PSZ apszHistory[CHISTORY];
extern PSZ apszFind[CFIND];

extern ULONG msRefresh;
extern ULONG iMonitorDisk;     // the disk the status area shows, 1 = A:
extern LONG cyHScroll;        // height of a horizontal scroll bar
extern BOOL searchSubdirs;
extern HEV hevWorkerDone;     // posted when the search or print thread ends
// TRUE while the search or print thread should go on: its dialog clears it
// to cancel, the thread clears it when it ends.
extern std::atomic<BOOL> fWorkerRunning;
// The dialog the running worker posts its messages to.
extern std::atomic<HWND> hwndWorkerDlg;
extern COUNTRYINFO ctryInfo;
extern PFNWP pfnOldFrameProc;
extern FILEDLG fdlgShared;     // the one record every file dialog of the program uses

// The program's life in three parts, so that a test can run them too.
// StartUp runs every start-up step; FALSE when the program is to end at
// once (the settings were removed, the user gave up choosing a profile, or
// memory ran out), with the process's exit code in *pulExitCode and no
// window left. RunMessageLoop returns at WM_QUIT. ShutDown saves the
// remembered lists and releases what StartUp made.
BOOL StartUp(int argc, char *argv[], PULONG pulExitCode);
VOID RunMessageLoop(VOID);
VOID ShutDown(VOID);
