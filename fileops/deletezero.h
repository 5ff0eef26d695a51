// Deleting the selected files of the list from the disk, and truncating
// them to no bytes, after a dialog that lists them. Main thread only.
#pragma once

#include "os2.h"

// Dialog 1640 for command 603: OK deletes the listed files and removes
// their records; a file that cannot be deleted is reported and stays
// selected in the list.
MRESULT EXPENTRY DeleteFilesProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Dialog 1640 for command 620: OK truncates the listed files to 0 bytes;
// their records stay, with the size 0 and the old date and time.
MRESULT EXPENTRY ZeroSizeFilesProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// TRUE when the file now has size 0; a file that cannot be opened for
// writing (read-only, in use, missing) is left as it was.
BOOL TruncateFile(PCSZ pszPath);


// A warning box titled "Quorvane" naming a file: pszFormat holds one %s.
VOID ReportFileError(HWND hwndOwner, PCSZ pszFormat, PCSZ pszPath);
