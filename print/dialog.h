// The Print dialog (1630): title, queue, font and job properties; OK starts
// the print thread and the dialog shows its progress until it ends.
#pragma once

#include "os2.h"

MRESULT EXPENTRY PrintDialogProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
// Stops the print job that runs, if any, and waits until its thread has
// ended, answering what it sends meanwhile; the job is discarded. For the
// program's end, before anything the thread reads is freed.
VOID StopPrinting(VOID);
