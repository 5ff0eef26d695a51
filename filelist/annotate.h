// Annotating files: the Annotate File dialog shown for each selected file,
// and the writing of an annotation to the file's extended attributes in
// the stored format that dos.h describes, with its copy for Linux desktops
// (DosSetDesktopCopy). Main thread only.
#pragma once

#include "os2.h"

#include "filerec.h"

// Command 613: one Annotate File dialog per selected record, in selection
// order, whatever each one returns; then the details view is redrawn.
VOID AnnotateSelectedFiles(HWND hwndOwner);

// Writes pszText as the annotation EA pszEAName of pszPath (EAT_ASCII for
// EA_SUBJECT, EAT_MVMT split at line ends otherwise) and then, when that
// was written, its desktop copy. Returns the EA's result: NO_ERROR,
// ERROR_EAS_NOT_SUPPORTED on a file system without user EAs,
// ERROR_BUFFER_OVERFLOW for a text that an EA value cannot hold, or the
// write's error; *prcCopy (when given) gets the copy's.
APIRET WriteAnnotation(PCSZ pszPath, PCSZ pszEAName, PCSZ pszText, APIRET *prcCopy);

// The stored value of an annotation text: fMultiValue selects EAT_MVMT.
// Fills pbValue (cbMax bytes of room) and returns the value's length, or 0
// when it does not fit.
ULONG EncodeAnnotation(PCSZ pszText, BOOL fMultiValue, BYTE *pbValue, ULONG cbMax);

// The Annotate File dialog (1610); its creation parameter is the FILEREC.
MRESULT EXPENTRY AnnotateDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
