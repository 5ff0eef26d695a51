// Inside the Workplace: the system objects by object id, and the desktop's
// opener. The system user profile's application "PM_Workplace:Location"
// maps each id to what serves it on this machine, as a text:
//   FOLDER=<Linux folder>    opened in the file manager through the opener
//   PROGRAM=<command line>   a program found on PATH, with its arguments
//   MENU=<category>          the desktop menu's entries of a category (Game,
//                            Office), gathered as links in a folder of the
//                            root that the file manager opens
// Thread-safe: plain functions over the profile and the file system.
#pragma once

#include "os2def.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#define WP_LOCATION_APP "PM_Workplace:Location"

namespace pm::wp {

// The opener of files and folders: $QUORVANE_OPENER (a command line; the
// file is added as one more argument), else xdg-open on PATH. Empty when
// there is none.
std::vector<std::string> OpenerCommand();

// Opens a file or folder (a Linux path) in the desktop's default
// application through the opener, without a shell, and waits for the
// opener's verdict as WinSetObjectData says: WPERR_NONE, WPERR_NO_OPENER
// when there is none or it cannot be started, WPERR_OPENER_FAILED (its exit
// status in *plExitStatus) when it ends with a failure.
ULONG OpenWithDesktop(const std::string &linuxPath, LONG *plExitStatus);

// Adds to the system user profile the ids this machine can serve and the
// profile lacks; entries already there, whoever wrote them, stay. Done once
// per root and process; later calls return at once.
void RegisterLocations();

// What the profile maps an id to, when that still serves: the folder or
// program exists, the menu category has entries. Ids compare without
// regard to case.
std::optional<std::string> QueryLocation(std::string_view id);

// Opens a location text from QueryLocation; false when it cannot be.
bool OpenLocation(const std::string &location);

} // namespace pm::wp
