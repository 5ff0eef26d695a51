// The emulated drives, for the platform's other services (the window
// system's file dialog, the Workplace, program starting, profiles): the root
// folder, the drive letters and the translation of paths between drive form
// (X:\dir\name) and Linux form.
//
// The root is $QUORVANE_ROOT, else $XDG_DATA_HOME/quorvane, else
// ~/.local/share/quorvane, read when the drives are first used. A root
// without dosdevices/ is given the standard layout: dosdevices/c: ->
// ../drive_c, h: -> the home folder, z: -> /, and drive_c/OS2/ with empty
// OS2.INI and OS2SYS.INI. Every root's drive_c/OS2/ that exists gets the
// system programs it lacks (dos/sysprogs.h). An existing dosdevices/ is used
// as it is; changes
// to its links are seen within half a second.
//
// Thread-safe: every function may be called from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "dos/result.h"
#include "os2def.h"

namespace pm::dos {

// The root folder, an absolute Linux path without a trailing slash.
std::string RootFolder();

// The root as it was prepared: state is ROOT_READY or the ROOT_* problem
// of dos.h, text says what failed and why.
struct RootState {
    ULONG state = ROOT_READY;
    std::string text;
};

struct Drive {
    char letter;        // 'A' ... 'Z'
    std::string target; // absolute Linux path of the folder the letter stands for
};

// The drive letters of dosdevices/ in alphabetical order.
std::vector<Drive> ListDrives();

// The fully qualified drive form ("X:\dir\name") of a path that may be
// relative to the current drive and directory, with "." and ".." resolved.
// Errors: ERROR_FILENAME_EXCED_RANGE (input or result over 259 bytes),
// ERROR_BAD_NETPATH (UNC), ERROR_INVALID_DRIVE, ERROR_INVALID_NAME (empty,
// or holding a NUL).
Result<std::string> FullDrivePath(std::string_view drivePath);

// The Linux path of a drive-form path. Existing components are found without
// regard to case and come back as they are on disk; a missing last component
// is kept as given (so that it can be created). A missing directory on the
// way gives ERROR_PATH_NOT_FOUND; otherwise the errors of FullDrivePath.
Result<std::string> ToLinuxPath(std::string_view drivePath);

// The drive form of an absolute Linux path whose folder exists (the last
// name may be one still to be created): the drive whose target, symbolic
// links resolved, is the longest prefix of the path's real location.
// ERROR_PATH_NOT_FOUND when no drive holds it or its folder does not exist,
// ERROR_INVALID_NAME when a name holds a backslash or a NUL,
// ERROR_FILENAME_EXCED_RANGE when the drive form would exceed 259 bytes.
Result<std::string> ToDrivePath(std::string_view linuxPath);

// A command-line argument as the program sees it: an absolute Linux path of
// an existing file or folder in drive form (by ToDrivePath's rule), any
// other argument as it is. A drive form over 259 bytes comes back whole,
// for the program to refuse, never as the Linux path that it would take
// for a path on its current drive.
std::string ArgumentInDriveForm(const char *arg);
// Notes that start-up replaced the argument given by its drive form
// translated; both live as long as the process.
void RememberTranslatedArgument(const char *given, const char *translated);
// The argument as the command line gave it, for one start-up put in drive
// form (the window system's options take their values as given); else arg.
const char *ArgumentAsGiven(const char *arg);

// For tests only: forgets the root, the drives and the current drive and
// directories, so that the next call reads $QUORVANE_ROOT again. Open file
// and search handles stay valid.
void ResetForTests();

} // namespace pm::dos
