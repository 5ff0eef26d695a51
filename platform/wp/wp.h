// The Workplace: files as objects of the desktop. For now, the icon of a
// file: the desktop icon theme's icon for its type, the icon of a matching
// application entry for a program, the picture itself for a small image or
// icon file, a folder icon for a folder.
//
// Threads: callable from any thread once the window system has started; the
// icons are made on the window-system thread.
#pragma once

#include "os2def.h"

// The icon of a file given in drive form. A file that does not exist gets
// the icon of its name's type. Files of one type share one icon handle
// (images share one per file, up to a few thousand, then their type's);
// fPrivate FALSE returns that shared handle, which stays valid for the life
// of the process; fPrivate TRUE returns a new handle of the same icon, which
// the caller frees with WinFreeFileIcon. NULLHANDLE for a NULL name or when
// the window system has not started.
HPOINTER WinLoadFileIcon(PCSZ pszFileName, BOOL fPrivate);

// Frees a private icon from WinLoadFileIcon. A shared handle is left alone
// (TRUE: there is nothing to free); FALSE for any other handle.
BOOL WinFreeFileIcon(HPOINTER hptr);
