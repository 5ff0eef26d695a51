// The main client window: the hub every command and notification reaches.
#include "client.h"

MRESULT EXPENTRY MainClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_ERASEBACKGROUND:
        return (MRESULT)TRUE;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
