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
// OPEN=DEFAULT starts its program as WinStartApp does.
//
// Every existing file or folder is an object too: OPEN=DEFAULT hands it, as
// one argument and without a shell, to the desktop's opener (the command
// line in $QUORVANE_OPENER, else xdg-open), and OPEN=SETTINGS shows the
// platform's properties notebook of it (name, folder, size, dates, owner,
// permissions, its Subject, Key phrases and Comments, its type and the
// application that opens that type).
//
// System objects are named by object ids ("<WP_DRIVES>", "<WP_OS2SYS>",
// "<WP_START>", "<WP_CONFIG>", "<WP_PROMPTS>", "<WP_FNTPAL>",
// "<WP_CLRPAL>", "<WP_SCHPAL>", "<WP_GAMES>", "<WP_TOOLS>"), which the
// system user profile maps, under "PM_Workplace:Location", to the folder or
// program of this machine that serves them: the root's drive folder, the
// root's C:\OS2, the desktop's autostart folder, its settings program, a
// terminal, a font viewer, its appearance settings, and the desktop menu's
// Games and Office entries. The ids this machine can serve are added to the
// profile the first time a root is asked for an id in a process; entries
// already there are kept. OPEN=DEFAULT opens a system object.
//
// A setup string is "KEY=value;KEY=value"; "^;" stands for a semicolon and
// "^^" for a caret inside a value. Objects live while the process runs.

#define CO_FAILIFEXISTS 0
#define CO_REPLACEIFEXISTS 1
#define CO_UPDATEIFEXISTS 2

// Creates an object of class pszClassName in the folder pszLocation (a
// folder's drive path or an object id such as "<WP_NOWHERE>"). An object
// with the same OBJECTID is replaced, updated or kept as ulFlags says.
// NULLHANDLE for a class other than "WPProgram", a bad setup string or a
// location that is no folder.
HOBJECT WinCreateObject(PCSZ pszClassName, PCSZ pszTitle, PCSZ pszSetupString, PCSZ pszLocation, ULONG ulFlags);

// The object of a file or folder (a drive path, relative ones against the
// current drive and directory) or of an object id ("<...>": a program
// object created with that OBJECTID, else a system object). One handle per
// file or id for the life of the process. NULLHANDLE when the file does not
// exist or no program on this machine serves the id.
HOBJECT WinQueryObject(PCSZ pszObjectID);

// Applies a setup string to an object; OPEN=DEFAULT opens it (starts a
// program object's program, opens a file or system object in the desktop)
// and OPEN=SETTINGS opens a file's properties notebook. A file or folder
// opened in the desktop waits, answering messages sent to this thread, for
// the opener's verdict: until it ends, or for a few seconds at most, after
// which an opener still running is taken to be showing the file (xdg-open
// without a desktop runs the program itself). FALSE for an unknown handle,
// a bad setup string, a file that is gone, a view the object lacks, no
// opener, or an opener that ends with a failure status; WinQueryObjectError
// then says which.
BOOL WinSetObjectData(HOBJECT hObject, PCSZ pszSetupString);

// Why the last WinSetObjectData of this thread returned FALSE (WPERR_NONE
// after a TRUE). For WPERR_OPENER_FAILED, *plExitStatus (when given) gets
// the opener's exit status (128 + the signal for one that was killed).
// This platform's own call.
#define WPERR_NONE 0
#define WPERR_NOT_OPENED 1    // unknown handle, bad setup, file gone, no such view
#define WPERR_NO_OPENER 2     // no opener installed, or it cannot be started
#define WPERR_OPENER_FAILED 3 // the opener ended with a failure status
ULONG WinQueryObjectError(PLONG plExitStatus);

// Forgets an object; FALSE for an unknown handle. A file's object only
// loses its handle: the file itself stays.
BOOL WinDestroyObject(HOBJECT hObject);
