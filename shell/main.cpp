// Quorvane's entry point: the message queue, the main window and the
// message loop.
#include "os2.h"

#include "client.h"
#include "ids.h"

int main(int argc, char **argv)
{
    HAB hab = WinInitialize(0);
    if (!hab)
        return 1;
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "TarnwickClient", MainClientProc, CS_SIZEREDRAW, 4);

    ULONG flFrame = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON |
                    FCF_TASKLIST | FCF_NOBYTEALIGN | FCF_ICON | FCF_ACCELTABLE;
    HWND hwndClient = NULLHANDLE;
    HWND hwndFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &flFrame, "TarnwickClient", "", 0, NULLHANDLE, ID_MAINWND,
                                        &hwndClient);
    WinSetWindowText(hwndFrame, "Quorvane");
    SWP swp;
    WinQueryTaskSizePos(hab, 0, &swp);
    WinSetWindowPos(hwndFrame, HWND_TOP, swp.x, swp.y, swp.cx, swp.cy, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);

    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &qmsg);

    WinDestroyWindow(hwndFrame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
