// The process-wide state of the program: handles, path buffers, counters and
// settings that every folder of the application reads. Start-up
// (shell/startup.cpp) defines and creates them and shutdown releases them;
// the status settings kept with the program entries are defined by the
// launcher (launcher/progentry.cpp), which loads and saves them. Main thread
// only, unless a comment says otherwise.
#pragma once

#include "os2.h"

#include <atomic>

#define CCHPATHBUF 260 // every kept file or directory name: 259 bytes and a NUL
#define CHISTORY 8
#define CFIND 12

#define TID_REFRESH 32766
#define TID_TITLE 32765

// The title of the main frame and of every message box.
#define SZ_TITLE "Quorvane"

extern HAB hab;
extern HMQ hmq;
extern HWND hwndFrame;
extern HWND hwndClient;
extern HWND hwndMenu;
extern HWND hwndList;
extern HWND hwndHelp;
extern HPS hpsClient;
extern HINI hiniPrivate;
extern CHAR szProfilePath[CCHPATHBUF]; // the private profile's drive-form path, for messages

extern PSZ szListFile;
extern PSZ szStartDir;         // no drive and no leading backslash
extern ULONG ulStartDisk;      // the drive (1 = A) szStartDir lies on
extern PSZ findPattern;
extern PSZ findWork;           // the Find Files dialog reads its pattern here
extern PSZ szAddUtilityPath;
extern PSZ szAddBrowserPath;
extern PSZ szAddPath;
extern PSZ apszHistory[CHISTORY];
extern PSZ apszFind[CFIND];

// The status settings, stored with the program entries.
extern PSZ szMonitorFile;      // may be empty: no file is watched
extern PSZ szDateTimeFormat;   // strftime format of the date/time panel
extern ULONG msRefresh;        // status refresh interval
extern ULONG iMonitorDisk;     // the disk shown: 1 = A, 2 = B, ...
extern BOOL fClockSeconds;     // the format shows seconds (FormatShowsSeconds)

extern LONG cyHScroll;        // height of a horizontal scroll bar
extern BOOL searchSubdirs;
// The print thread's; the search thread has its own (filelist/find.h).
extern HEV hevPrintDone;      // posted when the print thread ends
// TRUE while the print thread should go on: the Print dialog clears it to
// cancel, and shutdown to stop a job the program's end cuts short.
extern std::atomic<BOOL> fPrintRunning;
// The Print dialog the print thread posts its messages to.
extern std::atomic<HWND> hwndPrintDlg;
extern COUNTRYINFO ctryInfo;
extern PFNWP pfnOldFrameProc;
extern FILEDLG fdlgShared;     // the one record every file dialog of the program uses
