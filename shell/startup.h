// The program's start-up, message loop and shutdown. The process-wide state
// that start-up creates is declared in app/globals.h.
#pragma once

#include "os2.h"

// The program's life in three parts, so that a test can run them too.
// StartUp runs every start-up step; FALSE when the program is to end at
// once (the settings were removed, the data root could not be prepared,
// the user gave up choosing a profile, or memory ran out), with the process's exit code in *pulExitCode and no
// window left. RunMessageLoop returns at WM_QUIT. ShutDown saves the
// remembered lists, says so when settings could not be stored, releases
// what StartUp made and returns the process's exit code: 1 when settings
// were lost, else 0.
BOOL StartUp(int argc, char *argv[], PULONG pulExitCode);
VOID RunMessageLoop(VOID);
ULONG ShutDown(VOID);
