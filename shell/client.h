// The main client window's procedure (class "TarnwickClient").
#pragma once

#include "os2.h"

MRESULT EXPENTRY MainClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// FALSE when closing the main window could not store the program list.
BOOL ProgramListSavedAtClose(VOID);
