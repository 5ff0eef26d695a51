// The root folder, its drive letters and the emulated current drive and
// directories.
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>

#include "dos/dos.h"
#include "dos/dossystem.h"
#include "dos/paths.h"
#include "dos/sysprogs.h"

namespace pm::dos {

namespace {

// How long the cached letters are trusted before RevalidateLocked looks at dosdevices/ again. A
// changed link may go unnoticed for this long, but a missing letter that is asked for by name is
// looked up at once.
constexpr int64_t kRecheckMs = 500;

// A clock read for every path: the coarse one costs least and is exact
// enough for a half-second interval.
int64_t CoarseMilliseconds()
{
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The text is never changed in place: a new directory puts a new string in the slot, so a View
// handed out earlier keeps the old one.
auto MakeText(std::string text)
{
    return std::make_shared<const std::string>(std::move(text));
}

// The result is always absolute: HOME counts only when it begins with '/', then the user's passwd
// entry under the same condition, then "/".
std::string HomeFolder()
{
    if (const char *home = getenv("HOME"); home && home[0] == '/')
        return home;
    struct passwd pw {};
    struct passwd *found = nullptr;
    std::vector<char> buffer(16384);
    // The strings of pw point into buffer, so pw_dir must be copied into the returned string
    // before the buffer goes.
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return found->pw_dir;
    return "/";
}

// "." and ".." resolved, no repeated or trailing slashes; relative paths
// are taken from the working directory.
std::string NormaliseLinux(std::string_view path)
{
    std::string base;
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        base = getcwd(cwd, sizeof cwd) ? cwd : "/";
        base += '/';
    }
    base.append(path);

    // The parts are views into base, which must not change from here on. "/a/./b//../c/" leaves
    // the parts a and c, giving "/a/c".
    std::vector<std::string_view> parts;
    std::string_view rest(base);
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        // Only the text counts: ".." drops the part before it even where that part is a symbolic
        // link, and at the top it does nothing.
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (auto part : parts) {
        out += '/';
        out.append(part);
    }
    return out.empty() ? "/" : out;
}

// QUORVANE_ROOT may be relative and is then taken from the working directory; XDG_DATA_HOME is
// passed over unless absolute.
std::string ComputeRoot()
{
    if (const char *root = getenv("QUORVANE_ROOT"); root && *root)
        return NormaliseLinux(root);
    if (const char *data = getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return NormaliseLinux(std::string(data) + "/quorvane");
    return NormaliseLinux(HomeFolder() + "/.local/share/quorvane");
}

// What a failed step of preparing the root did, and the system's reason.
std::string Problem(const std::string &what, int err)
{
    return what + ": " + strerror(err);
}

// mkdir -p with private folders: the root holds the user's settings. "" when
// the folders are there, else what stopped them.
std::string MakeFolders(const std::string &path)
{
    // The search starts at 1 to skip the leading slash. "/a/b" makes "/a" first, then "/a/b" when
    // no further slash is found, since substr up to npos is the whole path.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return Problem("the folder " + prefix + " cannot be made", errno);
        if (slash == std::string::npos)
            return "";
    }
}

std::string CreateEmptyFile(const std::string &path)
{
    // O_EXCL leaves an existing file and its contents alone; the EEXIST it then gives counts as
    // success.
    UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd && errno != EEXIST)
        return Problem("the file " + path + " cannot be made", errno);
    return "";
}

// rmdir removes only an empty folder, so the links go first. The names must match those
// EnsureLayout makes; links that were never made are simply passed over.
void RemoveLinkFolder(const std::string &folder)
{
    for (const char *name : {"c:", "h:", "z:"})
        unlink((folder + "/" + name).c_str());
    rmdir(folder.c_str());
}

// Gives a root without dosdevices/ the standard layout. The links are made
// in a private folder that is renamed into place, so that two processes
// starting at once never see a half-made dosdevices/. "" when the root has
// its layout, else what kept it from having one.
std::string EnsureLayout(const std::string &root)
{
    if (std::string problem = MakeFolders(root); !problem.empty())
        return problem;
    std::string dosdevices = root + "/dosdevices";
    struct stat st {};
    // An entry of this name, even a dangling link, marks the layout as done, so a user's own drive
    // links are not touched and the default files are not made again.
    if (lstat(dosdevices.c_str(), &st) == 0)
        return "";

    // The list is evaluated in full and in order, so the folder is tried before the files in it,
    // and the first problem is the one reported. This comes before dosdevices/ exists, so a
    // failure here is tried again at the next load.
    for (const std::string &problem :
         {MakeFolders(root + "/drive_c/OS2"), CreateEmptyFile(root + "/drive_c/OS2/OS2.INI"),
          CreateEmptyFile(root + "/drive_c/OS2/OS2SYS.INI")}) {
        if (!problem.empty())
            return problem;
    }

    // mkdtemp writes the final name into temp itself. The folder lies directly in the root, so the
    // rename stays within one folder and "../drive_c" means the same before and after it.
    std::string temp = root + "/.dosdevices.XXXXXX";
    if (!mkdtemp(temp.data()))
        return Problem("the folder " + root + " cannot be written", errno);
    bool made = symlink("../drive_c", (temp + "/c:").c_str()) == 0 &&
                symlink(HomeFolder().c_str(), (temp + "/h:").c_str()) == 0 &&
                symlink("/", (temp + "/z:").c_str()) == 0;
    // The && chain stops at the first symlink that fails, so errno holds its reason; it is saved
    // before other calls can change it.
    int err = errno;
    if (made && rename(temp.c_str(), dosdevices.c_str()) == 0)
        return "";
    // When the links were made, it was the rename that failed and errno is its reason. It must be
    // read before RemoveLinkFolder, whose calls overwrite errno.
    err = made ? errno : err;
    RemoveLinkFolder(temp);
    // Another process may have put its dosdevices/ there first.
    if (made && lstat(dosdevices.c_str(), &st) == 0)
        return "";
    return Problem("the drive links cannot be made in " + dosdevices, err);
}

// Gives "" for a path that cannot be resolved; callers take that to mean that it does not exist.
std::string RealPath(const std::string &path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

bool StampEqual(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

// ---------------------------------------------------------------------------
// DriveState

void DriveState::LoadLocked()
{
    // The order matters: the layout must be there before the links are read, and the working
    // directory can be placed only once the letters have their real targets. A problem is kept for
    // State() and does not stop the load, so whatever letters exist still work. As loaded_ is set
    // either way, preparation is not tried again until Reset.
    root_ = ComputeRoot();
    problem_ = {ROOT_READY, ""};
    if (std::string problem = EnsureLayout(root_); !problem.empty())
        problem_ = {ROOT_NODRIVES, std::move(problem)};
    else if (std::string problem = InstallSystemPrograms(root_ + "/drive_c/OS2"); !problem.empty())
        problem_ = {ROOT_NOSYSPROGRAMS, std::move(problem)};
    for (auto &letter : letters_)
        letter.reset();
    ReadLinksLocked();
    PlaceAtWorkingDirectoryLocked();
    loaded_ = true;
}

void DriveState::ReadLinksLocked()
{
    std::string folder = root_ + "/dosdevices";
    struct stat st {};
    // The stamp is taken before the folder is read. A link added during the reading then leaves a
    // newer stamp on the folder, and the next check reads again; taken afterwards, the stamp would
    // hide that change.
    if (stat(folder.c_str(), &st) == 0) {
        stampIno_ = st.st_ino;
        stampMtime_ = st.st_mtim;
        stampCtime_ = st.st_ctim;
    }
    checkedMs_ = CoarseMilliseconds();

    // Marks the letters found in this pass; those left unmarked at the end have lost their entry
    // and are cleared.
    std::array<bool, 26> seen{};
    DirStream dir(opendir(folder.c_str()));
    while (dir) {
        struct dirent *entry = readdir(dir.get());
        if (!entry)
            break;
        const char *name = entry->d_name;
        if (strlen(name) != 2 || name[1] != ':' || !isalpha((unsigned char)name[0]))
            continue;
        int index = toupper((unsigned char)name[0]) - 'A';
        // "c:" and "C:" both present: the lower-case link, the usual one, wins.
        if (seen[index] && isupper((unsigned char)name[0]))
            continue;
        std::string entryPath = folder + "/" + name;
        std::string target;
        if (lstat(entryPath.c_str(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode)) {
            char buffer[PATH_MAX];
            ssize_t n = readlink(entryPath.c_str(), buffer, sizeof buffer - 1);
            if (n <= 0)
                continue;
            // readlink adds no NUL, so the length has to come from n.
            std::string link(buffer, size_t(n));
            // A relative link starts from dosdevices/: with the root "/r", "../drive_c" becomes
            // "/r/dosdevices/../drive_c" and so "/r/drive_c".
            target = NormaliseLinux(link[0] == '/' ? link : folder + "/" + link);
        } else if (S_ISDIR(st.st_mode)) {
            // A real folder in dosdevices/ serves as a drive by itself, without a link.
            target = entryPath;
        } else {
            continue;
        }
        seen[index] = true;
        auto &slot = letters_[index];
        // The current directory outlives a new reading only while the target stays the same. A new
        // or redirected letter starts at its root, as the old directory need not exist there.
        Text curdir = slot && *slot->target == target ? slot->curdir : MakeText("");
        slot = Letter{MakeText(target), RealPath(target), std::move(curdir)};
    }
    for (int i = 0; i < 26; ++i) {
        if (!seen[i])
            letters_[i].reset();
    }
}

void DriveState::RevalidateLocked()
{
    int64_t now = CoarseMilliseconds();
    if (now - checkedMs_ < kRecheckMs)
        return;
    // Set before the check, so that there is at most one stat per interval whatever its outcome.
    checkedMs_ = now;
    struct stat st {};
    std::string folder = root_ + "/dosdevices";
    // A failed stat counts as a change: the reading that follows finds no folder and clears all
    // letters.
    bool same = stat(folder.c_str(), &st) == 0 && st.st_ino == stampIno_ &&
                StampEqual(st.st_mtim, stampMtime_) && StampEqual(st.st_ctim, stampCtime_);
    if (!same)
        ReadLinksLocked();
}

// A program started from a shell finds relative names where the shell was:
// the working directory becomes the current directory of the drive that
// holds it (drive C: at its root when none does).
void DriveState::PlaceAtWorkingDirectoryLocked()
{
    // Drive C: stands for each early return below: no working directory, no drive that holds it,
    // or a path that has no drive form.
    current_ = 2;
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer))
        return;
    // Both sides are compared as real paths, since a link on either one would defeat the
    // comparison by prefix.
    std::string cwd = RealPath(buffer);
    int best = -1;
    size_t bestLength = 0;
    for (int i = 0; i < 26; ++i) {
        const auto &letter = letters_[i];
        if (!letter || letter->real.empty())
            continue;
        const std::string &real = letter->real;
        // The character after the prefix must be a slash: "/home/u" holds "/home/u/src" but not
        // "/home/user".
        bool inside = real == "/" || cwd == real ||
                      (cwd.size() > real.size() && cwd.compare(0, real.size(), real) == 0 &&
                       cwd[real.size()] == '/');
        // The deepest target wins. In the standard layout a directory under the home folder is on
        // Z: as well as H:, and H: is taken for its longer target. Between equal targets the first
        // letter stays.
        if (inside && (best < 0 || real.size() > bestLength)) {
            best = i;
            bestLength = real.size();
        }
    }
    if (best < 0)
        return;
    // For H: at "/home/u", "/home/u/src" leaves "/src", and the slash is dropped next. For a
    // target of "/" the only slash is skipped here.
    std::string rel = cwd.substr(letters_[best]->real == "/" ? 1 : bestLength);
    if (!rel.empty() && rel[0] == '/')
        rel.erase(0, 1);
    // A backslash within a Linux name would read as a separator in drive form. The 3 stands for
    // the drive letter, colon and backslash in front.
    if (rel.find('\\') != std::string::npos || 3 + rel.size() > kMaxPath)
        return;
    for (char &c : rel) {
        if (c == '/')
            c = '\\';
    }
    current_ = best;
    letters_[best]->curdir = MakeText(rel);
}

std::optional<DriveState::View> DriveState::Get(char letter)
{
    std::lock_guard lock(mutex_);
    if (!loaded_)
        LoadLocked();
    RevalidateLocked();
    // A character that is no letter falls outside 0 to 25 and is refused below: '1' gives -16.
    int index = letter == 0 ? current_ : toupper((unsigned char)letter) - 'A';
    if (index < 0 || index >= 26)
        return std::nullopt;
    auto &slot = letters_[index];
    if (!slot && letter != 0) {
        // A letter added a moment ago is worth a look before refusing it.
        ReadLinksLocked();
    }
    if (!slot)
        return std::nullopt;
    // The view shares ownership of its strings, so it stays valid after the lock is released, even
    // if the letter is then changed or removed.
    return View{char('A' + index), slot->target, slot->curdir};
}

std::string DriveState::Root()
{
    std::lock_guard lock(mutex_);
    if (!loaded_)
        LoadLocked();
    return root_;
}

RootState DriveState::State()
{
    std::lock_guard lock(mutex_);
    if (!loaded_)
        LoadLocked();
    return problem_;
}

// Includes letters whose target does not exist, which ListReal leaves out.
std::vector<Drive> DriveState::List()
{
    std::lock_guard lock(mutex_);
    if (!loaded_)
        LoadLocked();
    RevalidateLocked();
    std::vector<Drive> drives;
    for (int i = 0; i < 26; ++i) {
        if (letters_[i])
            drives.push_back({char('A' + i), *letters_[i]->target});
    }
    return drives;
}

std::vector<Drive> DriveState::ListReal()
{
    std::lock_guard lock(mutex_);
    if (!loaded_)
        LoadLocked();
    RevalidateLocked();
    std::vector<Drive> drives;
    for (int i = 0; i < 26; ++i) {
        if (letters_[i] && !letters_[i]->real.empty())
            drives.push_back({char('A' + i), letters_[i]->real});
    }
    return drives;
}

// Counts from 1 for A:, so C: is 3. The number is given even when the drive's link has since gone.
ULONG DriveState::CurrentDisk()
{
    std::lock_guard lock(mutex_);
    if (!loaded_)
        LoadLocked();
    return ULONG(current_ + 1);
}

// Bit 0 is A:. The standard C:, H: and Z: set bits 2, 7 and 25, which gives 0x2000084.
ULONG DriveState::LogicalDrives()
{
    std::lock_guard lock(mutex_);
    if (!loaded_)
        LoadLocked();
    RevalidateLocked();
    ULONG map = 0;
    for (int i = 0; i < 26; ++i) {
        if (letters_[i])
            map |= 1u << i;
    }
    return map;
}

APIRET DriveState::SetCurrentDisk(ULONG disk)
{
    std::lock_guard lock(mutex_);
    if (!loaded_)
        LoadLocked();
    RevalidateLocked();
    if (disk < 1 || disk > 26)
        return ERROR_INVALID_DRIVE;
    // As in Get, a letter made since the last check is looked for before the number is refused.
    if (!letters_[disk - 1])
        ReadLinksLocked();
    if (!letters_[disk - 1])
        return ERROR_INVALID_DRIVE;
    current_ = int(disk - 1);
    return NO_ERROR;
}

// The letter must be 'A' to 'Z' in either case, as the index is not checked. If the drive has gone
// since the caller looked it up, nothing is stored.
void DriveState::SetCurrentDir(char letter, std::string rel)
{
    std::lock_guard lock(mutex_);
    auto &slot = letters_[toupper((unsigned char)letter) - 'A'];
    if (slot)
        slot->curdir = MakeText(std::move(rel));
}

// The next call that loads reads the environment and the links afresh; all current directories are
// forgotten.
void DriveState::Reset()
{
    std::lock_guard lock(mutex_);
    loaded_ = false;
    root_.clear();
    problem_ = {};
    for (auto &letter : letters_)
        letter.reset();
    current_ = 2;
}

// ---------------------------------------------------------------------------
// The system object

DosSystem &DosSystem::Instance()
{
    // Never destroyed: detached worker threads may still be inside a call
    // while the process runs its exit handlers.
    alignas(DosSystem) static unsigned char storage[sizeof(DosSystem)];
    // The static pointer is initialised once even when threads race to get here. As only a pointer
    // is static, no destructor is registered for the object.
    static DosSystem *instance = ::new (storage) DosSystem();
    return *instance;
}

// ---------------------------------------------------------------------------
// The internal interface of drives.h

std::string RootFolder()
{
    return DosSystem::Instance().Drives().Root();
}

std::vector<Drive> ListDrives()
{
    return DosSystem::Instance().Drives().List();
}

Result<std::string> FullDrivePath(std::string_view drivePath)
{
    auto loc = Locate(drivePath);
    if (!loc)
        return Fail(loc.error());
    return loc->DriveForm();
}

Result<std::string> ToLinuxPath(std::string_view drivePath)
{
    auto loc = Locate(drivePath);
    if (!loc)
        return Fail(loc.error());
    return LinuxPathFor(*loc);
}

// The drive form of a Linux path, whatever its length.
static Result<std::string> DriveFormOf(std::string_view linuxPath)
{
    if (linuxPath.empty() || linuxPath[0] != '/')
        return Fail(ERROR_PATH_NOT_FOUND);
    // No Linux name holds a NUL; cut there, the path would name another file.
    if (linuxPath.find('\0') != std::string_view::npos)
        return Fail(ERROR_INVALID_NAME);
    std::string path(linuxPath);
    // Links are resolved first, because ListReal gives real targets to compare with.
    std::string real = RealPath(path);
    if (real.empty()) {
        // A name still to be created: its folder must exist.
        std::string normal = NormaliseLinux(path);
        // "/tmp/new.txt" is split into "/tmp", which must exist, and "/new.txt", which is put back
        // after the folder's real path. A bare "/" has no name after its slash and is refused.
        size_t slash = normal.rfind('/');
        std::string folder = RealPath(slash == 0 ? "/" : normal.substr(0, slash));
        if (folder.empty() || slash + 1 >= normal.size())
            return Fail(ERROR_PATH_NOT_FOUND);
        // A folder of "/" is left out, as the name brings its own slash and "//new.txt" would
        // result.
        real = (folder == "/" ? "" : folder) + normal.substr(slash);
    }

    const Drive *best = nullptr;
    auto drives = DosSystem::Instance().Drives().ListReal();
    for (const auto &drive : drives) {
        const std::string &target = drive.target;
        bool inside = target == "/" || real == target ||
                      (real.size() > target.size() && real.compare(0, target.size(), target) == 0 &&
                       real[target.size()] == '/');
        // The deepest target wins, the same choice that PlaceAtWorkingDirectoryLocked makes, so a
        // path and the starting directory land on the same drive.
        if (inside && (!best || target.size() > best->target.size()))
            best = &drive;
    }
    if (!best)
        return Fail(ERROR_PATH_NOT_FOUND);
    std::string rel = best->target == "/" ? real.substr(1) : real.substr(best->target.size());
    if (!rel.empty() && rel[0] == '/')
        rel.erase(0, 1);
    if (rel.find('\\') != std::string::npos)
        return Fail(ERROR_INVALID_NAME);
    // A path equal to the target leaves rel empty and gives the drive's root, such as "H:\".
    std::string out{best->letter, ':', '\\'};
    for (char c : rel)
        out += c == '/' ? '\\' : c;
    return out;
}

Result<std::string> ToDrivePath(std::string_view linuxPath)
{
    auto out = DriveFormOf(linuxPath);
    if (out && out->size() > kMaxPath)
        return Fail(ERROR_FILENAME_EXCED_RANGE);
    return out;
}

std::string ArgumentInDriveForm(const char *arg)
{
    struct stat st;
    // Only an absolute path that exists is translated. Options and relative names pass unchanged,
    // and null becomes "".
    if (!arg || arg[0] != '/' || stat(arg, &st) != 0)
        return arg ? arg : "";
    // DriveFormOf rather than ToDrivePath, so that a path over kMaxPath is translated too. One
    // that has no drive form is passed on as it was.
    auto drive = DriveFormOf(arg);
    return drive ? *drive : std::string(arg);
}

namespace {

std::vector<std::pair<const char *, const char *>> &TranslatedArguments()
{
    static std::vector<std::pair<const char *, const char *>> translated;
    return translated;
}

} // namespace

// Only the pointers are kept, so both strings must live as long as the table does.
void RememberTranslatedArgument(const char *given, const char *translated)
{
    TranslatedArguments().emplace_back(given, translated);
}

// Compares text, not addresses, so a copy of a translated argument is recognised too. When two
// entries have the same translation, the first one recorded is returned.
const char *ArgumentAsGiven(const char *arg)
{
    for (const auto &[given, translated] : TranslatedArguments())
        if (std::strcmp(translated, arg) == 0)
            return given;
    return arg;
}

// Only the drive state is dropped; open files, searches, semaphores and memory blocks stay.
void ResetForTests()
{
    DosSystem::Instance().Drives().Reset();
}

} // namespace pm::dos

// ---------------------------------------------------------------------------
// The PM face

using namespace pm::dos;

APIRET DosQueryCurrentDisk(PULONG pulDisk, PULONG pulLogical)
{
    if (!pulDisk || !pulLogical)
        return ERROR_INVALID_PARAMETER;
    auto &drives = DosSystem::Instance().Drives();
    *pulDisk = drives.CurrentDisk();
    *pulLogical = drives.LogicalDrives();
    return NO_ERROR;
}

APIRET DosQueryRootState(PULONG pulState, PSZ pszText, ULONG cbText)
{
    // With cbText 0 the text may be null, and the state alone is returned.
    if (!pulState || (cbText && !pszText))
        return ERROR_INVALID_PARAMETER;
    RootState state = DosSystem::Instance().Drives().State();
    *pulState = state.state;
    if (cbText) {
        // Text that does not fit is cut without an error: a buffer of 10 takes 9 characters and
        // the NUL. The test for 0 above keeps cbText - 1 from wrapping round.
        size_t cb = std::min<size_t>(state.text.size(), cbText - 1);
        memcpy(pszText, state.text.data(), cb);
        pszText[cb] = '\0';
    }
    return NO_ERROR;
}

APIRET DosQueryDriveFolder(PCSZ pszLinuxFolder, PSZ pszDrivePath, ULONG cbDrivePath)
{
    if (!pszLinuxFolder || !pszDrivePath)
        return ERROR_INVALID_PARAMETER;
    struct stat st;
    if (stat(pszLinuxFolder, &st) != 0 || !S_ISDIR(st.st_mode))
        return ERROR_PATH_NOT_FOUND;
    auto drive = ToDrivePath(pszLinuxFolder);
    if (!drive)
        return drive.error();
    // Equal sizes fail too, as the NUL needs a byte: "H:\src" has 6 characters and needs 7.
    if (drive->size() >= cbDrivePath)
        return ERROR_BUFFER_OVERFLOW;
    memcpy(pszDrivePath, drive->c_str(), drive->size() + 1);
    return NO_ERROR;
}

APIRET DosSetDefaultDisk(ULONG ulDisk)
{
    return DosSystem::Instance().Drives().SetCurrentDisk(ulDisk);
}

APIRET DosQueryCurrentDir(ULONG ulDisk, PBYTE pBuf, PULONG pcbBuf)
{
    if (!pcbBuf)
        return ERROR_INVALID_PARAMETER;
    // Checked before the number is turned into a letter, as a large one would not fit in a char. 0
    // is the current drive, 1 is A:.
    if (ulDisk > 26)
        return ERROR_INVALID_DRIVE;
    auto view = DosSystem::Instance().Drives().Get(ulDisk == 0 ? 0 : char('A' + ulDisk - 1));
    if (!view)
        return ERROR_INVALID_DRIVE;
    const std::string &curdir = *view->curdir;
    ULONG needed = ULONG(curdir.size() + 1);
    // The size reported includes the NUL: 4 for "src", 1 at the root of a drive. A null buffer
    // thus serves to ask for the size; on success *pcbBuf is left as it was.
    if (!pBuf || *pcbBuf < needed) {
        *pcbBuf = needed;
        return ERROR_BUFFER_OVERFLOW;
    }
    memcpy(pBuf, curdir.c_str(), needed);
    return NO_ERROR;
}

APIRET DosSetCurrentDir(PCSZ pszDir)
{
    if (!pszDir)
        return ERROR_INVALID_PARAMETER;
    auto loc = Locate(pszDir);
    if (!loc)
        return loc.error();

    std::string linux = loc->Linux();
    std::string rel = loc->rel;
    struct stat st {};
    if (stat(linux.c_str(), &st) != 0) {
        // Only a missing name leads to the search by ResolveCase; other failures, such as a folder
        // that may not be entered, are reported as they are.
        if (errno != ENOENT && errno != ENOTDIR)
            return ApiretFromErrno(errno);
        Resolved resolved = ResolveCase(*loc);
        if (resolved.presence != Presence::Found || stat(resolved.linux.c_str(), &st) != 0)
            return ERROR_PATH_NOT_FOUND;
        // Path and rel are replaced together, so that the directory checked below is the one that
        // is stored.
        linux = std::move(resolved.linux);
        rel = std::move(resolved.rel);
    }
    if (!S_ISDIR(st.st_mode))
        return ERROR_PATH_NOT_FOUND;
    // Execute permission on a folder is the right to pass through it; AT_EACCESS tests the
    // effective user, as opening a file would.
    if (faccessat(AT_FDCWD, linux.c_str(), X_OK, AT_EACCESS) != 0)
        return ERROR_ACCESS_DENIED;
    // Changes the directory of the drive named in the path, while the current drive and the
    // process's own working directory stay as they are.
    DosSystem::Instance().Drives().SetCurrentDir(loc->letter, std::move(rel));
    return NO_ERROR;
}
