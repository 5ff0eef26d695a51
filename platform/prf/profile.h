// Profiles inside the platform: the text format, the file that holds one
// profile, and the hook through which the print service answers the default
// queue. Used by the Prf* calls, by prfutil and by the tests.
//
// The text format, one line each:
//
//     ; a comment (also '#'); blank lines are ignored
//     ["Tarnwick"]                     an application
//     "INILoc" = "C:\\OS2"             a key whose value is text and one NUL
//     "VerRel" = hex 01 00 01 00       a key whose value is any bytes
//     "Empty" = hex                    a key whose value has no bytes
//
// Names and text are written between double quotes; within them \\, \",
// \n, \r, \t and \xHH stand for a byte, and every other byte is itself
// (printable ASCII or valid UTF-8). Blanks and tabs may surround the
// brackets, the names, the '=' and the hex bytes. Anything else - a key
// before the first application, a repeated application or key, an empty
// name, a stray character, a raw control byte, invalid UTF-8 or a last
// application or key line without its newline (a file cut short) - makes
// the whole file one that cannot be parsed.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <time.h>
#include <vector>

#include "dos/result.h"
#include "os2def.h"

namespace pm::prf {

struct ProfileKey {
    std::string name;
    std::string value;
};

struct ProfileApp {
    std::string name;
    std::vector<ProfileKey> keys;
};

// The applications of a profile in the order they were first written.
// Thread-safety: a plain value.
class ProfileData {
public:
    const std::vector<ProfileApp> &Apps() const { return apps_; }
    const ProfileApp *FindApp(std::string_view app) const;
    const std::string *Find(std::string_view app, std::string_view key) const;

    // Each returns true when the profile changed.
    bool Set(std::string_view app, std::string_view key, std::string_view value);
    bool RemoveKey(std::string_view app, std::string_view key);
    bool RemoveApp(std::string_view app);

    bool operator==(const ProfileData &other) const;

private:
    std::vector<ProfileApp> apps_;
};

struct ParseError {
    size_t line = 0; // 1-based
    std::string message;
};

struct ParseResult {
    std::optional<ProfileData> data;
    ParseError error; // when data is empty
};

ParseResult ParseProfile(std::string_view text);
std::string SerializeProfile(const ProfileData &data);

// How a value reads in the text format: "..." (text with its NUL) or hex.
std::string FormatValue(std::string_view value);
// A name or text between double quotes, with escapes.
std::string QuoteText(std::string_view text);

// One profile file, shared by every handle that opened the same path.
// Thread-safe: every member locks.
class ProfileFile {
public:
    explicit ProfileFile(std::string linuxPath);

    const std::string &Path() const { return path_; }

    // Reads the file; ERROR_INVALID_DATA with *problem set when it cannot
    // be parsed. A missing file is an empty profile.
    APIRET Load(std::string *problem);

    // Reads the file again if it changed on disk; ERROR_INVALID_DATA when
    // it no longer parses (what was read before is kept).
    APIRET Check(std::string *problem);

    // The current content, read again first when the file changed on disk.
    ProfileData Snapshot();
    std::optional<std::string> Find(std::string_view app, std::string_view key);

    // Sets a value, or removes the key (value null) or the whole application
    // (key null), and writes the file under the lock.
    APIRET Write(std::string_view app, const std::string_view *key, const std::string_view *value);

private:
    struct Stamp {
        bool exists = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        struct timespec mtime {};
        bool operator==(const Stamp &other) const;
    };

    Stamp CurrentStamp() const;
    APIRET ReadLocked(ProfileData *data, Stamp *stamp, std::string *problem) const;
    void RefreshLocked();
    APIRET StoreLocked(const ProfileData &data, Stamp *stamp);

    std::mutex mutex_;
    std::string path_;
    std::string folder_;
    std::string lockPath_;
    std::string tempPath_;
    ProfileData data_;
    Stamp stamp_;
    Stamp unreadable_; // a changed file that did not parse, not to be read again
};

// Opens (or finds the already open) profile at a Linux path. problem
// receives the reason when the file cannot be parsed.
Result<std::shared_ptr<ProfileFile>> OpenProfileFile(const std::string &linuxPath, std::string *problem = nullptr);

// The Linux paths of the system profiles under the current root.
std::string UserProfilePath();
std::string SystemProfilePath();

// The print service registers the answer to "PM_SPOOLER" "QUEUE" of the
// system profile ("<queue>;" as on OS/2); nothing registered, or an empty
// answer, leaves the question to what the file holds.
using DefaultQueueProvider = std::function<std::optional<std::string>()>;
void SetDefaultQueueProvider(DefaultQueueProvider provider);

} // namespace pm::prf
