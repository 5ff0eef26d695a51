// The Print dialog (1630): title, queue, font and job properties; OK starts
// the print thread and the dialog shows its progress until it ends.
#pragma once

#include "os2.h"

MRESULT EXPENTRY PrintDialogProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
