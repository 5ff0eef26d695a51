// Information presentation spaces: a micro presentation space in pels on a
// device context, for font metrics and, for the main client, the status
// painting.
#pragma once

#include "os2.h"

// A presentation space on an information device context of the queue's
// printer, or with no queue on a new device context of hwnd's window;
// NULLHANDLE when either cannot be made.
HPS OpenInfoPS(HWND hwnd, const PRQINFO3 *pprq);
// Destroys a presentation space of OpenInfoPS with its device context.
VOID CloseInfoPS(HPS hps);
