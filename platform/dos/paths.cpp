// Drive-form paths: parsing against the current drive and directory, and
// the lookup of names without regard to case.
#include "dos/paths.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <vector>

#include "dos/dos.h"
#include "dos/dossystem.h"
#include "dos/wildcard.h"

namespace pm::dos {

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The parts are views into s, so the text behind s must outlive the result. Empty parts are
// dropped: "A\\B" and "\A\B\" both give A and B, and an empty s gives no parts at all, which
// ResolveCase takes as the drive's root.
std::vector<std::string_view> SplitBackslash(std::string_view s)
{
    std::vector<std::string_view> parts;
    while (!s.empty()) {
        size_t sep = s.find('\\');
        std::string_view part = s.substr(0, sep);
        if (!part.empty())
            parts.push_back(part);
        if (sep == std::string_view::npos)
            break;
        s.remove_prefix(sep + 1);
    }
    return parts;
}

// The components of a path being placed: at most one per two bytes of the
// path and of its drive's current directory.
struct Components {
    // Trivial, so that the array costs nothing to set up.
    struct Part {
        // Borrowed from the text given to Append and not NUL-terminated, so that text must stay
        // alive until the parts have been copied out.
        const char *data;
        size_t size;
    };
    // Append does not check this bound. It holds because Locate refuses an overlong path first:
    // 259 bytes hold at most 130 components, which leaves the rest for the current directory.
    Part parts[2 * kMaxPath];
    size_t count = 0;
    size_t bytes = 0; // their lengths and the separators between them

    // Adds the components of s (either separator), resolving "." and ".."
    // (which stops at the drive's root, as on OS/2).
    void Append(std::string_view s)
    {
        size_t i = 0;
        while (i < s.size()) {
            while (i < s.size() && IsSeparator(s[i]))
                ++i;
            size_t start = i;
            while (i < s.size() && !IsSeparator(s[i]))
                ++i;
            std::string_view part = s.substr(start, i - start);
            if (part.empty() || part == ".")
                continue;
            if (part == "..") {
                if (count > 0) {
                    // The count drops first, so that parts[count] is the component being removed
                    // and count > 0 tells whether a separator stood before it. With A\BC, bytes is
                    // 4; one ".." takes off 2 + 1 and leaves 1, a second takes off 1 and leaves 0.
                    --count;
                    bytes -= parts[count].size + (count > 0 ? 1 : 0);
                }
                continue;
            }
            bytes += part.size() + (count > 0 ? 1 : 0);
            parts[count++] = {part.data(), part.size()};
        }
    }
};

// The name in folder that equals name without regard to case and, when
// needDirectory, is a directory (links followed); "" when there is none.
std::string FindNoCase(const std::string &folder, std::string_view name, bool needDirectory)
{
    // Names differing only in case can stand side by side on Linux; the first match in readdir
    // order wins, and that order is unspecified. A folder that cannot be opened gives "" just like
    // one without a match.
    DirStream dir(opendir(folder.c_str()));
    if (!dir)
        return {};
    while (struct dirent *entry = readdir(dir.get())) {
        std::string_view candidate(entry->d_name);
        if (candidate == "." || candidate == ".." || !EqualNoCase(candidate, name))
            continue;
        // A file "docs" must not hide a directory "DOCS" further on, so a match of the wrong kind
        // is skipped and the search continues.
        if (needDirectory) {
            struct stat st {};
            if (fstatat(dir.fd(), entry->d_name, &st, 0) != 0 || !S_ISDIR(st.st_mode))
                continue;
        }
        return std::string(candidate);
    }
    return {};
}

} // namespace

// Only the appended part has its backslashes turned, because a backslash in folder is an ordinary
// character of a Linux name. "/home/u" and "A\B" give "/home/u/A/B"; an empty rel gives folder
// unchanged, with no slash added.
std::string JoinLinux(std::string_view folder, std::string_view rel)
{
    std::string out(folder);
    if (rel.empty())
        return out;
    if (out.empty() || out.back() != '/')
        out += '/';
    size_t start = out.size();
    out.append(rel);
    for (size_t i = start; i < out.size(); ++i) {
        if (out[i] == '\\')
            out[i] = '/';
    }
    return out;
}

std::string Located::DriveForm() const
{
    std::string out{letter, ':', '\\'};
    out += rel;
    return out;
}

std::string Located::Linux() const
{
    return JoinLinux(*target, rel);
}

// Works on the text alone and does not check that the named file exists; ResolveCase does the
// looking up on disk.
Result<Located> Locate(std::string_view path)
{
    // A NUL would end the name early at the system calls, naming another
    // file than the one given.
    if (path.empty() || path.find('\0') != std::string_view::npos)
        return Fail(ERROR_INVALID_NAME);
    // The length is taken before "." and ".." are resolved, so a path that would shrink below the
    // limit is refused too. This also bounds the components that Append stores.
    if (path.size() > kMaxPath)
        return Fail(ERROR_FILENAME_EXCED_RANGE);
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]))
        return Fail(ERROR_BAD_NETPATH);

    // Stays 0 when the path names no drive. The letter in the result therefore comes from the
    // view, not from here.
    char letter = 0;
    std::string_view rest(path);
    if (path.size() >= 2 && path[1] == ':') {
        if (!isalpha((unsigned char)path[0]))
            return Fail(ERROR_INVALID_DRIVE);
        letter = char(toupper((unsigned char)path[0]));
        rest.remove_prefix(2);
    }
    auto view = DosSystem::Instance().Drives().Get(letter);
    if (!view)
        return Fail(ERROR_INVALID_DRIVE);

    Components components;
    // Without a leading separator the path continues from the drive's current directory, even
    // after a drive letter. With OS2\DLL current on C, "C:..\X" becomes OS2\X, "C:" becomes
    // OS2\DLL and "C:\X" becomes X.
    if (rest.empty() || !IsSeparator(rest[0]))
        components.Append(*view->curdir);
    components.Append(rest);
    // The 3 stands for the letter, colon and backslash that DriveForm puts in front, so rel may
    // hold at most 256 bytes.
    if (3 + components.bytes > kMaxPath)
        return Fail(ERROR_FILENAME_EXCED_RANGE);

    Located loc;
    loc.letter = view->letter;
    // Only target is moved out. The components still point into view->curdir, so view must stay
    // intact until rel is filled.
    loc.target = std::move(view->target);
    loc.rel.reserve(components.bytes);
    for (size_t i = 0; i < components.count; ++i) {
        if (i)
            loc.rel += '\\';
        loc.rel.append(components.parts[i].data, components.parts[i].size);
    }
    return loc;
}

// Walks down from the target folder, keeping in out the part already confirmed. With Docs on disk
// but no new.txt in it, docs\new.txt gives Docs\new.txt in rel and LeafMissing.
Resolved ResolveCase(const Located &loc)
{
    Resolved out;
    out.linux = *loc.target;
    auto parts = SplitBackslash(loc.rel);
    struct stat st {};
    if (parts.empty()) {
        out.presence = stat(out.linux.c_str(), &st) == 0 ? Presence::Found : Presence::PathMissing;
        return out;
    }

    // Adds the components from the failed one onwards as they were given, so that linux and rel
    // name the complete path even when the walk stops early.
    auto appendRest = [&](size_t from) {
        for (size_t k = from; k < parts.size(); ++k) {
            out.linux = JoinLinux(out.linux, parts[k]);
            if (!out.rel.empty())
                out.rel += '\\';
            out.rel.append(parts[k]);
        }
    };

    for (size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        std::string folder = out.linux;
        std::string candidate = JoinLinux(folder, parts[i]);
        std::string name(parts[i]);
        // A directory on the way is followed through links, as the system would do. The last
        // component is examined itself, so a dangling link there counts as found.
        int rc = last ? lstat(candidate.c_str(), &st) : stat(candidate.c_str(), &st);
        // Only a missing name leads to a scan of the folder; an exact match costs a single system
        // call.
        if (rc != 0 && errno == ENOENT) {
            name = FindNoCase(folder, parts[i], !last);
            if (name.empty()) {
                out.presence = last ? Presence::LeafMissing : Presence::PathMissing;
                // The folder itself may be what is missing (a drive whose
                // target is gone).
                if (last && stat(folder.c_str(), &st) != 0)
                    out.presence = Presence::PathMissing;
                appendRest(i);
                return out;
            }
            candidate = JoinLinux(folder, name);
            // FindNoCase returns just a name, so st must be filled again for the directory check
            // below.
            rc = last ? lstat(candidate.c_str(), &st) : stat(candidate.c_str(), &st);
        }
        if (rc != 0) {
            // Not ours to judge (no permission, a loop): the operation
            // itself will report it.
            out.presence = errno == ENOTDIR ? Presence::PathMissing : Presence::Found;
            appendRest(i);
            return out;
        }
        if (!last && !S_ISDIR(st.st_mode)) {
            out.presence = Presence::PathMissing;
            appendRest(i);
            return out;
        }
        out.linux = std::move(candidate);
        if (!out.rel.empty())
            out.rel += '\\';
        out.rel += name;
    }
    out.presence = Presence::Found;
    return out;
}

// PathMissing outranks err, because Linux reports ENOENT for a missing directory and a missing
// file alike while OS/2 has separate codes. Other errors, such as EACCES on creating a missing
// leaf, keep their own mapping.
APIRET ApiretAfterLookup(int err, Presence presence)
{
    if (presence == Presence::PathMissing)
        return ERROR_PATH_NOT_FOUND;
    if (presence == Presence::LeafMissing && err == ENOENT)
        return ERROR_FILE_NOT_FOUND;
    return ApiretFromErrno(err);
}

Result<std::string> LinuxPathFor(const Located &loc)
{
    std::string path = loc.Linux();
    struct stat st {};
    // An exact hit avoids the walk. Errors such as EACCES also return the path unchanged, so that
    // the caller's own operation meets and reports them.
    if (lstat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR))
        return path;
    Resolved resolved = ResolveCase(loc);
    if (resolved.presence == Presence::PathMissing)
        return Fail(ERROR_PATH_NOT_FOUND);
    // With LeafMissing this is the path to create: its directories in their on-disk case, the new
    // name as given.
    return std::move(resolved.linux);
}

APIRET ApiretFromErrno(int err)
{
    switch (err) {
    case 0:
        return NO_ERROR;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EBUSY:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOTSUP:
        return ERROR_NOT_SUPPORTED;
    default:
        return ERROR_GEN_FAILURE;
    }
}

Result<UniqueFd> OpenRegularFile(const std::string &path, int flags, struct stat *st)
{
    // O_NONBLOCK keeps open(2) from waiting for the other end of a FIFO.
    UniqueFd fd(open(path.c_str(), flags | O_NONBLOCK));
    // A non-blocking open for writing gives ENXIO on a FIFO without a reader, so it gets the same
    // code as the other files that are not regular.
    if (!fd)
        return Fail(errno == ENXIO ? ERROR_ACCESS_DENIED : ApiretFromErrno(errno));
    // The status is taken from the descriptor, not the path, so it describes the very file that
    // was opened even if the name has since been replaced.
    if (fstat(fd.get(), st) != 0)
        return Fail(ApiretFromErrno(errno));
    if (!S_ISREG(st->st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    // The flags are read first so that clearing O_NONBLOCK keeps the others, such as O_APPEND.
    int fl = fcntl(fd.get(), F_GETFL);
    if (fl < 0 || fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK) != 0)
        return Fail(ApiretFromErrno(errno));
    return fd;
}

} // namespace pm::dos
