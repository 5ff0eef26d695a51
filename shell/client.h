// The main client window's procedure (class "TarnwickClient").
#pragma once

#include "os2.h"

MRESULT EXPENTRY MainClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
