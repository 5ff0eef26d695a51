// Paths in drive form and their Linux locations: the parsing against the
// emulated current drive and directory, and the lookup that finds names
// without regard to case. Thread-safe: plain functions over the drive state.
#pragma once

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>

#include "dos/posix.h"
#include "dos/result.h"
#include "os2def.h"

namespace pm::dos {

// Longest path in drive form, without its NUL.
inline constexpr size_t kMaxPath = 259;

// A path placed on an emulated drive, lexically normalised ("." and ".."
// resolved, separators single).
struct Located {
    char letter = 'C';  // 'A' ... 'Z'
    std::string rel;    // components joined by '\', no leading or trailing one; "" is the root
    std::shared_ptr<const std::string> target; // the drive's target folder

    std::string DriveForm() const; // "X:\rel"
    std::string Linux() const;     // target + "/" + rel with '/' separators
};

// Places a drive-form path. Errors: ERROR_INVALID_NAME (empty, or holding
// a NUL),
// ERROR_FILENAME_EXCED_RANGE, ERROR_BAD_NETPATH, ERROR_INVALID_DRIVE.
Result<Located> Locate(std::string_view path);

enum class Presence {
    Found,       // every component exists
    LeafMissing, // the directories exist, the last component does not
    PathMissing, // a directory on the way is missing or is not a directory
};

struct Resolved {
    std::string linux; // existing components in their on-disk case, the rest as given
    std::string rel;   // the same relative to the drive, in drive form
    Presence presence = Presence::Found;
};

// Looks the components up one by one, each exactly first and then without
// regard to ASCII case. The last component is not followed if it is a link.
Resolved ResolveCase(const Located &loc);

// The OS/2 code for an operation that failed with err after the lookup
// ended in presence.
APIRET ApiretAfterLookup(int err, Presence presence);

// Runs op(linuxPath) -> errno (0 for success) on the path as given and, when
// that fails with ENOENT or ENOTDIR, once more on the path looked up without
// regard to case. *used (when given) receives the Linux path that was used
// last. Returns the OS/2 code.
template <class Op>
APIRET OnPath(const Located &loc, Op &&op, std::string *used = nullptr)
{
    std::string path = loc.Linux();
    int err = op(path);
    if (err == ENOENT || err == ENOTDIR) {
        Resolved resolved = ResolveCase(loc);
        if (resolved.linux != path)
            err = op(resolved.linux);
        if (used)
            *used = std::move(resolved.linux);
        return err == 0 ? 0 : ApiretAfterLookup(err, resolved.presence);
    }
    if (used)
        *used = std::move(path);
    return err == 0 ? 0 : ApiretFromErrno(err);
}

// The Linux path to use for a path given in drive form, found as OnPath
// would find it: ERROR_PATH_NOT_FOUND when a directory on the way is
// missing; a missing last component is kept as given.
Result<std::string> LinuxPathFor(const Located &loc);

// Joins a folder and a relative drive-form path into a Linux path.
std::string JoinLinux(std::string_view folder, std::string_view rel);

} // namespace pm::dos
