// The Workplace actions: the selected files opened in their default view or
// their settings notebook, and the system folders of the OS/2 folders menu.
#pragma once

#include "os2.h"

// Opens the system object of an object id ("<WP_DRIVES>", ...); a message
// when this machine has nothing that serves it.
VOID OpenSystemObject(HWND hwndOwner, PCSZ pszObjectId);

// The object id of an OS/2 folders command (625 to 634); NULL for any other.
PCSZ SystemObjectOfCommand(USHORT idCommand);

// Opens each selected file's object: its settings for the WPS settings
// command, its default view for WPS open. A file the Workplace cannot find,
// or cannot open (no opener, or one that fails), gets a message naming it
// and the reason, and the others are still opened.
VOID OpenSelectedObjects(HWND hwndOwner, USHORT idCommand);
