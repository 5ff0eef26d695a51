// Launching a program entry: utilities with their parameters, browsers with
// the selected files or files chosen in their "Use Files" dialog, the
// parameter prompt, and the start itself. Main thread only.
#pragma once

#include "os2.h"
#include "progentry.h"

// Modes of LaunchProgram; any other value acts as LAUNCH_PLAIN.
#define LAUNCH_SELECTION 1  // a browser with the selected files; none selected: as LAUNCH_FILEDIALOG
#define LAUNCH_PLAIN 2      // once, with the parameters alone
#define LAUNCH_FILEDIALOG 3 // a browser with the files chosen in its file dialog

// The program object of the last seamless Windows start, or NULLHANDLE.
extern HOBJECT hobjSeamless;

// Starts the entry's program in the mode; every start that fails is
// reported and the launch goes on. FALSE only when the user cancelled the
// parameter prompt.
BOOL LaunchProgram(PPROGENTRY pEntry, ULONG ulMode);

// Starts one program: the HAPP of WinStartApp, or 1 for a seamless Windows
// program started through a program object; 0 when it could not start.
ULONG StartProgram(PPROGDETAILS pDetails, PCSZ pszParams);

// The entry's parameters with the first bracketed part replaced by what the
// user types in the "Specify Paramaters" dialog, and one blank appended; a
// new string the caller frees, or NULL when the user cancelled (or memory
// ran out).
PSZ ExpandParameters(PPROGENTRY pEntry);

// Dialog 1650, "Specify Paramaters". Its creation parameter is a
// PARAMPROMPT; on OK the dialog leaves the typed text in pszTyped (a new
// string the caller frees) and is dismissed with TRUE.
typedef struct _PARAMPROMPT {
    PPROGENTRY pEntry;
    PCSZ pszPrompt;
    PSZ pszTyped;
} PARAMPROMPT, *PPARAMPROMPT;

MRESULT EXPENTRY ParamsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
