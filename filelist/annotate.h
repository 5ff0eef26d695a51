// Annotating files: the Annotate File dialog shown for each selected file,
// and the writing of an annotation to the file's extended attributes in
// the stored format that addfile.h describes. Each annotation written is
// also mirrored where Linux desktops look for it: the comments as the EA
// "xdg.comment" (the xattr user.xdg.comment, lines joined by line feeds)
// and the key phrases as "xdg.tags" (comma-separated). Main thread only.
#pragma once

#include "os2.h"

#include "filerec.h"

#define EA_XDGCOMMENT "xdg.comment"
#define EA_XDGTAGS "xdg.tags"

// Command 613: one Annotate File dialog per selected record, in selection
// order, whatever each one returns; then the details view is redrawn.
VOID AnnotateSelectedFiles(HWND hwndOwner);

// Writes pszText as the annotation EA pszEAName of pszPath (EAT_ASCII for
// ".SUBJECT", EAT_MVMT split at line ends otherwise) and its desktop
// mirror. NO_ERROR, or the error of the first write that failed
// (ERROR_EAS_NOT_SUPPORTED on a file system without user EAs,
// ERROR_BUFFER_OVERFLOW for a text that an EA value cannot hold).
APIRET WriteAnnotation(PCSZ pszPath, PCSZ pszEAName, PCSZ pszText);

// The stored value of an annotation text: fMultiValue selects EAT_MVMT.
// Fills pbValue (cbMax bytes of room) and returns the value's length, or 0
// when it does not fit.
ULONG EncodeAnnotation(PCSZ pszText, BOOL fMultiValue, BYTE *pbValue, ULONG cbMax);

// The Annotate File dialog (1610); its creation parameter is the FILEREC.
MRESULT EXPENTRY AnnotateDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
