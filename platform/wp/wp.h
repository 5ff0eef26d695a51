// The Workplace: files as objects of the desktop, and program objects. The
// icon of a file: the desktop icon theme's icon for its type, the icon of a
// matching application entry for a program (the generic program icon when
// it has none), the picture itself for a small image or icon file (.ico,
// .png, .svg, .xpm and the other formats Qt reads), a folder icon for a
// folder.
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

// ---------------------------------------------------------------------------
// Objects. A program object ("WPProgram") keeps what its setup string sets:
// EXENAME, PARAMETERS, STARTUPDIR, PROGTYPE (PM, WINDOWABLEVIO, FULLSCREEN,
// WINDOWEDVDM, VDM, ENHSEAMLESSCOMMON, ENHSEAMLESSVDM, ...) and OBJECTID;
// OPEN=DEFAULT starts its program as WinStartApp does. A setup string is
// "KEY=value;KEY=value"; "^;" stands for a semicolon and "^^" for a caret
// inside a value. Objects live while the process runs.

#define CO_FAILIFEXISTS 0
#define CO_REPLACEIFEXISTS 1
#define CO_UPDATEIFEXISTS 2

// Creates an object of class pszClassName in the folder pszLocation (a
// folder's drive path or an object id such as "<WP_NOWHERE>"). An object
// with the same OBJECTID is replaced, updated or kept as ulFlags says.
// NULLHANDLE for a class other than "WPProgram", a bad setup string or a
// location that is no folder.
HOBJECT WinCreateObject(PCSZ pszClassName, PCSZ pszTitle, PCSZ pszSetupString, PCSZ pszLocation, ULONG ulFlags);

// Applies a setup string to an object; OPEN=DEFAULT starts a program
// object's program. FALSE for an unknown handle, a bad setup string or a
// program that cannot be started.
BOOL WinSetObjectData(HOBJECT hObject, PCSZ pszSetupString);

// Removes an object; FALSE for an unknown handle.
BOOL WinDestroyObject(HOBJECT hObject);
