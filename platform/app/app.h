// Starting programs. A program is a Linux process started with posix_spawn,
// never through a shell: the parameter string is split at blanks (double
// quotes group words and are removed; inside them "" is one quote), and the executable, the start-up
// directory and every argument that is a drive path ("X:\...") are given to
// the program as Linux paths. The environment is inherited. Started
// programs run in a session of their own, are never waited for, and are
// reaped when they end, so none is left as a zombie.
//
// Session kinds: PROG_DEFAULT and PROG_PM start the program directly;
// PROG_WINDOWABLEVIO and PROG_FULLSCREEN inside the first terminal emulator
// found on PATH (x-terminal-emulator, then the usual ones); the DOS kinds
// through dosbox and the Windows kinds through wine. Where the helper is
// missing, the start fails as for a missing program.
//
// Threads: callable from any thread.
#pragma once

#include "os2def.h"
#include "win/win.h"

// progt.progc
#define PROG_DEFAULT 0
#define PROG_FULLSCREEN 1
#define PROG_WINDOWABLEVIO 2
#define PROG_PM 3
#define PROG_VDM 4
#define PROG_WINDOWEDVDM 7
#define PROG_31_STDSEAMLESSVDM 15
#define PROG_31_STDSEAMLESSCOMMON 16
#define PROG_31_ENHSEAMLESSVDM 17
#define PROG_31_ENHSEAMLESSCOMMON 18
#define PROG_31_ENH 19
#define PROG_31_STD 20

// progt.fbVisible
#define SHE_VISIBLE 0x00
#define SHE_INVISIBLE 0x01

typedef struct _PROGTYPE {
    ULONG progc;
    ULONG fbVisible;
} PROGTYPE, *PPROGTYPE;

typedef struct _PROGDETAILS {
    ULONG Length;         // not checked: the fields are read by name
    PROGTYPE progt;
    PSZ pszTitle;
    PSZ pszExecutable;    // drive form, or a bare name looked up on PATH
    PSZ pszParameters;    // used when WinStartApp is given no parameters
    PSZ pszStartupDir;    // drive form; NULL or empty: the current directory of the current drive
    PSZ pszIcon;
    PSZ pszEnvironment;   // ignored: the environment is inherited
    SWP swpInitial;       // ignored: the desktop places the program's windows
} PROGDETAILS, *PPROGDETAILS;

// Starts the program; its process id as the HAPP, or 0 when it cannot be
// started (missing, not executable, a directory, no helper for its session
// kind, a start-up directory that does not exist). The system's command
// window (OS2\CMD.EXE of the boot drive) in the default session needs a
// terminal emulator as a text session does: its input is no terminal.
// hwndNotify and fbOptions are ignored: nothing is heard of the program
// afterwards.
HAPP WinStartApp(HWND hwndNotify, PPROGDETAILS pDetails, PCSZ pszParams, PVOID Reserved, ULONG fbOptions);

// Why the last WinStartApp of this thread failed, when a helper that its
// session kind needs is missing: a sentence for the user naming the
// programs looked for on PATH. Reading it clears it. The length of the
// text copied (cut to fit, NUL included in cbBuffer), 0 when there is none:
// the program itself or its start-up directory could not be used.
ULONG WinQueryStartFailure(PSZ pszBuffer, ULONG cbBuffer);
