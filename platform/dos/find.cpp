// Directory search: DosFindFirst, DosFindNext, DosFindClose.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

#include "dos/dos.h"
#include "dos/dossystem.h"
#include "dos/fileinfo.h"
#include "dos/find.h"
#include "dos/paths.h"
#include "dos/wildcard.h"

namespace pm::dos {

// Runs directory searches over Linux folders and packs the hits into the caller's buffer as a
// chain of variable-length records. DosFindFirst opens the folder, stores the search settings and
// fills the first buffer; DosFindNext continues from the same stream position under the search's
// mutex. Both go through Fill, which takes entries from NextMatch or the one left over from the
// last buffer. The handle table owns a search between calls, while a weak per-thread reference
// lets StatInOpenSearch reuse its open folder.
struct FoundEntry {
    std::string name;
    FILESTATUS3 status;
};

// One search: the open directory read lazily, entry by entry. Thread-safe
// through its mutex (a handle may be passed between threads).
struct FindState {
    std::mutex mutex;
    DirStream dir;
    char letter = 0;    // the folder searched, in drive form
    std::string rel;
    std::string mask;
    ULONG attributes = 0;
    bool driveRoot = false;
    std::optional<FoundEntry> pending; // an entry that did not fit the last buffer
};

namespace {

// The search this thread started or advanced last.
thread_local std::weak_ptr<FindState> lastSearch;

constexpr size_t kNameOffset = offsetof(FILEFINDBUF3, achName);
// Attributes that exclude an entry unless the caller asked for them; read-only and archived never
// exclude one.
constexpr ULONG kMayHave = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;

// Rounds up to a multiple of 4, so 37 becomes 40 and 40 stays 40.
size_t AlignUp(size_t n)
{
    return (n + 3) & ~size_t(3);
}

// Advances the stream to the next entry that passes mask and attributes, cheapest tests first.
// Entries passed over are gone for this search, so the caller must keep a result it cannot use
// yet.
bool NextMatch(FindState &state, FoundEntry *out)
{
    const ULONG wanted = state.attributes;
    // The second byte names attributes an entry must have, each eight bits above its plain bit:
    // 0x1000 shifts down to 0x10.
    const ULONG mustHave = (wanted >> 8) & (FILE_READONLY | kMayHave | FILE_ARCHIVED);
    const int fd = state.dir.fd();
    while (struct dirent *entry = readdir(state.dir.get())) {
        std::string_view name(entry->d_name);
        bool dots = name == "." || name == "..";
        if ((dots && state.driveRoot) || !MatchWildcard(state.mask, name))
            continue;
        bool hidden = !dots && name[0] == '.';
        if (hidden && !(wanted & FILE_HIDDEN))
            continue;
        // The entry type spares a stat for entries the attributes exclude.
        if (entry->d_type == DT_DIR && !(wanted & FILE_DIRECTORY))
            continue;
        if (entry->d_type == DT_REG && (mustHave & FILE_DIRECTORY))
            continue;

        struct stat st {};
        if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone since it was listed
        // A link to a file is reported with the file's size and times. If its target cannot be
        // read, the link's own data stands.
        if (S_ISLNK(st.st_mode)) {
            struct stat target {};
            if (fstatat(fd, entry->d_name, &target, 0) == 0) {
                // A tree walk must never follow a link into a directory.
                if (S_ISDIR(target.st_mode))
                    continue;
                st = target;
            }
        }
        ULONG attributes = AttributesFor(name, st);
        if ((attributes & kMayHave) & ~wanted)
            continue;
        if ((attributes & mustHave) != mustHave)
            continue;
        out->name.assign(name);
        out->status = ToStatus3(st, attributes);
        return true;
    }
    return false;
}

// Writes kNameOffset bytes of header, the name and a terminating zero, which is exactly the size
// Fill has checked. The link field starts as 0, marking the last record until Fill patches it.
void StoreEntry(BYTE *p, const FoundEntry &entry)
{
    FILEFINDBUF3 head {};
    head.fdateCreation = entry.status.fdateCreation;
    head.ftimeCreation = entry.status.ftimeCreation;
    head.fdateLastAccess = entry.status.fdateLastAccess;
    head.ftimeLastAccess = entry.status.ftimeLastAccess;
    head.fdateLastWrite = entry.status.fdateLastWrite;
    head.ftimeLastWrite = entry.status.ftimeLastWrite;
    head.cbFile = entry.status.cbFile;
    head.cbFileAlloc = entry.status.cbFileAlloc;
    head.attrFile = entry.status.attrFile;
    head.cchName = UCHAR(entry.name.size());
    memcpy(p, &head, kNameOffset);
    memcpy(p + kNameOffset, entry.name.data(), entry.name.size());
    p[kNameOffset + entry.name.size()] = 0;
}

// Fills the caller's buffer with up to wanted entries, linked by
// oNextEntryOffset. ERROR_BUFFER_OVERFLOW when not even one fits.
APIRET Fill(FindState &state, BYTE *buffer, ULONG cbBuffer, ULONG wanted, ULONG *count)
{
    ULONG written = 0;
    size_t pos = 0;
    size_t previous = 0;
    FoundEntry entry;
    while (written < wanted) {
        // The leftover entry goes first, since the stream has already moved past it.
        if (state.pending) {
            entry = std::move(*state.pending);
            state.pending.reset();
        } else if (!NextMatch(state, &entry)) {
            break;
        }
        size_t start = AlignUp(pos);
        size_t size = kNameOffset + entry.name.size() + 1;
        // Keeping the entry lets a DosFindNext with a larger buffer return it after an overflow,
        // so no name is skipped.
        if (start + size > cbBuffer) {
            state.pending = std::move(entry);
            if (written == 0)
                return ERROR_BUFFER_OVERFLOW;
            break;
        }
        StoreEntry(buffer + start, entry);
        if (written > 0) {
            // The link is relative to the previous record: records at 0 and 40 store 40 in the
            // first.
            ULONG offset = ULONG(start - previous);
            memcpy(buffer + previous + offsetof(FILEFINDBUF3, oNextEntryOffset), &offset, sizeof offset);
        }
        previous = start;
        pos = start + size;
        ++written;
    }
    *count = written;
    return written ? NO_ERROR : ERROR_NO_MORE_FILES;
}

// The folder part and the mask of the pattern a search is given.
void SplitSpec(std::string_view spec, std::string *folder, std::string *mask)
{
    // The separator stays with the folder, so "C:\*.TXT" gives "C:\" and "*.TXT", while "C:*.TXT"
    // gives "C:" and "*.TXT".
    size_t sep = spec.find_last_of("\\/");
    if (sep != std::string_view::npos) {
        *folder = spec.substr(0, sep + 1);
        *mask = spec.substr(sep + 1);
    } else if (spec.size() >= 2 && spec[1] == ':') {
        *folder = spec.substr(0, 2);
        *mask = spec.substr(2);
    } else {
        folder->clear();
        *mask = spec;
    }
}

} // namespace

// The folder must match exactly, letter case included. For A\B.TXT the folder is "A" and the leaf
// "B.TXT"; a file in the root has an empty folder, as a root search does.
bool StatInOpenSearch(const Located &loc, struct stat *st)
{
    auto state = lastSearch.lock();
    // The weak reference does not keep a closed search alive; once locked, it holds the folder
    // open until this call returns.
    if (!state || state->letter != loc.letter)
        return false;
    size_t sep = loc.rel.rfind('\\');
    std::string_view folder = sep == std::string::npos ? std::string_view() : std::string_view(loc.rel).substr(0, sep);
    if (folder != state->rel || loc.rel.empty())
        return false;
    std::string leaf = loc.rel.substr(sep == std::string::npos ? 0 : sep + 1);
    std::lock_guard lock(state->mutex);
    return fstatat(state->dir.fd(), leaf.c_str(), st, 0) == 0;
}

} // namespace pm::dos

using namespace pm::dos;

// Starts a search and returns its first entries. The handle is stored only after Fill succeeds, so
// any earlier failure, a too small buffer included, discards the new search and leaves *phdir
// unchanged.
APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                    PULONG pcFileNames, ULONG ulInfoLevel)
{
    if (!pszFileSpec || !phdir || !pfindbuf || !pcFileNames || *pcFileNames == 0)
        return ERROR_INVALID_PARAMETER;
    if (ulInfoLevel != FIL_STANDARD)
        return ERROR_INVALID_LEVEL;
    std::string_view spec(pszFileSpec);
    if (spec.size() > kMaxPath)
        return ERROR_FILENAME_EXCED_RANGE;

    auto &finds = DosSystem::Instance().Finds();
    HDIR hdir = *phdir;
    if (hdir != HDIR_CREATE && hdir != HDIR_SYSTEM && !finds.Get(hdir))
        return ERROR_INVALID_HANDLE;
    // Reusing a handle ends the search it had, whatever comes of this one.
    if (hdir != HDIR_CREATE)
        finds.Remove(hdir);

    std::string folder, mask;
    SplitSpec(spec, &folder, &mask);
    auto loc = Locate(folder.empty() ? std::string_view(".") : std::string_view(folder));
    if (!loc)
        return loc.error();

    auto state = std::make_shared<FindState>();
    APIRET rc = OnPath(*loc, [&](const std::string &path) {
        state->dir = DirStream(opendir(path.c_str()));
        return state->dir ? 0 : errno;
    });
    // What is missing here is the folder, not a file matching the mask.
    if (rc == ERROR_FILE_NOT_FOUND)
        rc = ERROR_PATH_NOT_FOUND;
    if (rc != NO_ERROR)
        return rc;
    state->mask = std::move(mask);
    state->attributes = flAttribute;
    state->driveRoot = loc->rel.empty();
    state->letter = loc->letter;
    state->rel = loc->rel;
    lastSearch = state;

    ULONG count = 0;
    // No lock is needed: the search is not in the table yet, so no other thread can reach it.
    rc = Fill(*state, static_cast<BYTE *>(pfindbuf), cbBuf, *pcFileNames, &count);
    *pcFileNames = count;
    if (rc != NO_ERROR)
        return rc;

    if (hdir == HDIR_CREATE) {
        auto handle = finds.Add(std::move(state));
        if (!handle)
            return ERROR_NO_MORE_SEARCH_HANDLES;
        *phdir = *handle;
    } else {
        finds.Put(hdir, std::move(state));
    }
    return NO_ERROR;
}

APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbBuf, PULONG pcFileNames)
{
    if (!pfindbuf || !pcFileNames || *pcFileNames == 0)
        return ERROR_INVALID_PARAMETER;
    auto state = DosSystem::Instance().Finds().Get(hDir);
    if (!state)
        return ERROR_INVALID_HANDLE;
    lastSearch = state;
    // Two threads sharing the handle must not advance the stream or the pending entry at once.
    // Declared after state, the lock is released before a search closed meanwhile can be
    // destroyed.
    std::lock_guard lock(state->mutex);
    ULONG count = 0;
    APIRET rc = Fill(*state, static_cast<BYTE *>(pfindbuf), cbBuf, *pcFileNames, &count);
    *pcFileNames = count;
    return rc;
}

// Drops the table's reference; the folder closes once calls still using the search have finished.
APIRET DosFindClose(HDIR hDir)
{
    return DosSystem::Instance().Finds().Remove(hDir) ? NO_ERROR : ERROR_INVALID_HANDLE;
}
