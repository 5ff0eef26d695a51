// Information presentation spaces and their device contexts.
#include "presspace.h"

HPS OpenInfoPS(HWND hwnd)
{
    HDC hdc = WinOpenWindowDC(hwnd);
    if (!hdc)
        return NULLHANDLE;
    SIZEL sizl = {0, 0};
    HPS hps = GpiCreatePS(WinQueryAnchorBlock(hwnd), hdc, &sizl, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    if (!hps)
        DevCloseDC(hdc);
    return hps;
}

VOID CloseInfoPS(HPS hps)
{
    if (!hps)
        return;
    HDC hdc = GpiQueryDevice(hps);
    GpiAssociate(hps, NULLHANDLE);
    GpiDestroyPS(hps);
    DevCloseDC(hdc);
}
