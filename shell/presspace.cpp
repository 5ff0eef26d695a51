// Information presentation spaces and their device contexts.
#include "presspace.h"

#include "print/queue.h"

#include <cstdlib>
#include <cstring>

// An information device context of the queue's printer: the driver name
// without its device part.
static HDC OpenQueueInfoDC(HAB habDC, const PRQINFO3 *pprq)
{
    PSZ pszDriver = CopyDriverName(pprq);
    if (!pszDriver)
        return NULLHANDLE;
    DEVOPENSTRUC dop;
    memset(&dop, 0, sizeof dop);
    dop.pszLogAddress = pprq->pszName;
    dop.pszDriverName = pszDriver;
    dop.pdriv = pprq->pDriverData;
    // The count 3 tells the device how many leading fields of dop are filled: address, driver name
    // and driver data.
    HDC hdc = DevOpenDC(habDC, OD_INFO, "*", 3, (PDEVOPENDATA)&dop, NULLHANDLE);
    free(pszDriver);
    return hdc;
}

HPS OpenInfoPS(HWND hwnd, const PRQINFO3 *pprq)
{
    HAB habPS = WinQueryAnchorBlock(hwnd);
    // A queue without driver data counts as no queue, so its metrics are then the window's.
    HDC hdc = pprq && pprq->pDriverData ? OpenQueueInfoDC(habPS, pprq) : WinOpenWindowDC(hwnd);
    if (!hdc)
        return NULLHANDLE;
    SIZEL sizl = {0, 0};
    HPS hps = GpiCreatePS(habPS, hdc, &sizl, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    if (!hps)
        DevCloseDC(hdc);
    return hps;
}

VOID CloseInfoPS(HPS hps)
{
    // ReleaseAll may come here before start-up has made hpsClient.
    if (!hps)
        return;
    // Read the device context first: once the association is cut, the presentation space can no
    // longer name it for DevCloseDC.
    HDC hdc = GpiQueryDevice(hps);
    GpiAssociate(hps, NULLHANDLE);
    GpiDestroyPS(hps);
    DevCloseDC(hdc);
}
