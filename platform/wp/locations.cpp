// The system objects: which program or folder of this machine stands for
// each object id, kept in the system user profile, and how each is opened.
#include "wp/locations.h"

#include "app/start.h"
#include "app/terminals.h"
#include "dos/drives.h"
#include "dos/dos.h"
#include "prf/prf.h"
#include "win/win.h"
#include "wp/desktop.h"
#include "wp/wp.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

namespace pm::wp {

namespace {

namespace fs = std::filesystem;

// stat follows symbolic links, so a link to a folder counts as a folder. A missing path or an
// empty string gives false.
bool IsFolder(const std::string &path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The working folder for programs started from here. An unset or relative HOME gives "/", so the
// result is an absolute path.
std::string HomeFolder()
{
    const char *home = std::getenv("HOME");
    return home && home[0] == '/' ? home : "/";
}

// Command lines, each tried in order: the first whose program is on PATH
// serves. Desktops differ in which they ship.
const std::vector<std::string> kSettingsPrograms = {
    "gnome-control-center", "systemsettings", "xfce4-settings-manager", "mate-control-center",
    "cinnamon-settings",    "lxqt-config",    "budgie-control-center",  "unity-control-center",
};
const std::vector<std::string> kFontViewers = {"gnome-font-viewer", "font-manager", "kfontview", "fontmatrix"};
// The words after the program name are its arguments. FirstOnPath looks up the program name alone,
// then keeps the whole line.
const std::vector<std::string> kColourSettings = {
    "gnome-control-center appearance", "systemsettings kcm_colors", "xfce4-appearance-settings",
    "mate-appearance-properties",      "cinnamon-settings themes",  "lxqt-config-appearance",
    "lxappearance",
};
const std::vector<std::string> kSchemeSettings = {
    "gnome-control-center appearance", "systemsettings kcm_lookandfeel", "xfce4-appearance-settings",
    "mate-appearance-properties",      "cinnamon-settings themes",       "lxqt-config-appearance",
    "lxappearance",
};

// The terminal table's own order becomes the order of preference in FirstOnPath.
std::vector<std::string> TerminalPrograms()
{
    std::vector<std::string> names;
    for (const auto &t : pm::app::kTerminalEmulators)
        names.emplace_back(t.name);
    return names;
}

// A program named with a folder must be executable there; a bare name is
// looked for on PATH. Empty when neither finds it.
std::string ResolveProgram(const std::string &name)
{
    if (name.find('/') == std::string::npos)
        return pm::app::FindProgram(name);
    return access(name.c_str(), X_OK) == 0 ? name : std::string();
}

// Returns a finished location text, arguments included. If systemsettings is the first program
// found among the colour settings, the result is "PROGRAM=systemsettings kcm_colors". Empty means
// that none was found.
std::string FirstOnPath(const std::vector<std::string> &commands)
{
    for (const std::string &command : commands) {
        auto words = pm::app::SplitParameters(command);
        if (!words.empty() && !ResolveProgram(words[0]).empty())
            return "PROGRAM=" + command;
    }
    return {};
}

// The visible application entries of a desktop menu category.
std::vector<std::pair<std::string, fs::path>> MenuEntries(const std::string &category)
{
    std::vector<std::pair<std::string, fs::path>> entries;
    ForEachDesktopEntry([&](const fs::path &file, const std::string &id) {
        auto keys = ReadDesktopEntry(file);
        // Indexing a missing key yields an empty string: an entry without Type is rejected, and
        // one without NoDisplay or Hidden passes.
        if (keys["Type"] != "Application" || keys["NoDisplay"] == "true" || keys["Hidden"] == "true")
            return;
        for (const std::string &c : ListValue(keys["Categories"]))
            if (c == category) {
                // Leaving the callback at the first match keeps an entry that names the category
                // twice from being listed twice. The walk over the other entries goes on.
                entries.emplace_back(id, file);
                return;
            }
    });
    return entries;
}

// A folder can be shown only through the opener, so without one the result is empty and
// RegisterLocations writes nothing.
std::string Folder(const std::string &linuxPath)
{
    return IsFolder(linuxPath) && !OpenerCommand().empty() ? "FOLDER=" + linuxPath : std::string();
}

std::string Menu(const std::string &category)
{
    return !MenuEntries(category).empty() && !OpenerCommand().empty() ? "MENU=" + category : std::string();
}

// ConfigDirs puts the user's own folder first, which is why the first item is taken. The folder
// need not exist: Folder checks that.
std::string AutostartFolder()
{
    auto dirs = ConfigDirs();
    return dirs.empty() ? std::string() : dirs[0] + "/autostart";
}

// An empty result, when the drive path has no Linux counterpart, fails the check in Folder and
// leaves the id unregistered.
std::string SystemFolder()
{
    auto linux = pm::dos::ToLinuxPath("C:\\OS2");
    return linux ? *linux : std::string();
}

// detect returns a location text such as "MENU=Game", or an empty string when this machine has
// nothing to serve the id.
struct SystemObject {
    const char *id;
    std::string (*detect)();
};

// The lambdas put detection off until RegisterLocations calls them, so nothing is looked up while
// the process loads. They capture nothing, as the plain function pointer requires.
const SystemObject kSystemObjects[] = {
    {"<WP_DRIVES>", [] { return Folder(pm::dos::RootFolder() + "/dosdevices"); }},
    {"<WP_OS2SYS>", [] { return Folder(SystemFolder()); }},
    {"<WP_START>", [] { return Folder(AutostartFolder()); }},
    {"<WP_CONFIG>", [] { return FirstOnPath(kSettingsPrograms); }},
    {"<WP_PROMPTS>", [] { return FirstOnPath(TerminalPrograms()); }},
    {"<WP_FNTPAL>", [] { return FirstOnPath(kFontViewers); }},
    {"<WP_CLRPAL>", [] { return FirstOnPath(kColourSettings); }},
    {"<WP_SCHPAL>", [] { return FirstOnPath(kSchemeSettings); }},
    {"<WP_GAMES>", [] { return Menu("Game"); }},
    {"<WP_TOOLS>", [] { return Menu("Office"); }},
};

// A value of the application, or with key NULL the list of its keys, as
// bytes.
std::optional<std::string> ProfileData(const char *key)
{
    // The first call asks for the size and the second fetches the bytes. cb then holds the count
    // delivered, to which the buffer is cut. An empty value is treated like a missing one.
    ULONG cb = 0;
    if (!PrfQueryProfileSize(HINI_USERPROFILE, WP_LOCATION_APP, key, &cb) || cb == 0)
        return std::nullopt;
    std::string value(cb, '\0');
    if (!PrfQueryProfileData(HINI_USERPROFILE, WP_LOCATION_APP, key, value.data(), &cb))
        return std::nullopt;
    value.resize(cb);
    return value;
}

std::optional<std::string> ProfileString(const char *key)
{
    auto value = ProfileData(key);
    // Profile data may carry its terminating zero, and the text ends at the first one. Without a
    // zero, find returns npos and substr takes the whole value.
    return value ? std::optional<std::string>(value->substr(0, value->find('\0'))) : std::nullopt;
}

// The key of the profile that matches id without regard to case.
std::optional<std::string> ProfileKey(std::string_view id)
{
    auto list = ProfileData(nullptr);
    if (!list)
        return std::nullopt;
    const std::string &names = *list;
    size_t cb = names.size();
    // The list is zero-terminated names closed by an empty name. With "AB\0CDE\0\0" start goes 0,
    // 3, 7 and stops there on the zero. The name is returned in its stored spelling, which the
    // later read of the value uses.
    for (size_t start = 0; start < cb && names[start];) {
        std::string name = names.substr(start, names.find('\0', start) - start);
        if (name.size() == id.size() &&
            std::equal(name.begin(), name.end(), id.begin(), [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
            }))
            return name;
        start += name.size() + 1;
    }
    return std::nullopt;
}

// Cuts at the first "=", so the value may contain more of them: "PROGRAM=foo --x=1" gives
// "PROGRAM" and "foo --x=1". Text without "=" gives two empty strings, which match no kind.
std::pair<std::string, std::string> SplitLocation(const std::string &location)
{
    size_t eq = location.find('=');
    if (eq == std::string::npos)
        return {};
    return {location.substr(0, eq), location.substr(eq + 1)};
}

bool StartCommand(const std::string &commandLine)
{
    auto words = pm::app::SplitParameters(commandLine);
    if (words.empty())
        return false;
    // The name is replaced by what ResolveProgram found, so a program gone since registration is
    // caught here as an empty string, before Spawn.
    words[0] = ResolveProgram(words[0]);
    return !words[0].empty() && pm::app::Spawn(words, HomeFolder()) > 0;
}

// The category's entries as links in <root>/menus/<category>, made afresh
// so that removed programs go and new ones come.
std::string GatherMenu(const std::string &category)
{
    fs::path folder = fs::path(pm::dos::RootFolder()) / "menus" / category;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Only links are removed, so other files in the folder stay. remove takes away the link
    // itself, not the entry it points to.
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->is_symlink(ec))
            fs::remove(it->path(), ec);
    // The link is named by the desktop-file id, which ForEachDesktopEntry reports once, so two
    // entries of a category cannot collide. A link that cannot be made does not stop the rest.
    for (const auto &[id, file] : MenuEntries(category))
        fs::create_symlink(file, folder / id, ec);
    return folder.string();
}

} // namespace

std::vector<std::string> OpenerCommand()
{
    std::vector<std::string> words;
    // An empty variable counts as unset. One that names a program that cannot be found means no
    // opener at all; xdg-open is not tried in its place.
    if (const char *opener = std::getenv("QUORVANE_OPENER"); opener && *opener)
        words = pm::app::SplitParameters(opener);
    else
        words = {"xdg-open"};
    if (words.empty())
        return {};
    words[0] = ResolveProgram(words[0]);
    return words[0].empty() ? std::vector<std::string>() : words;
}

namespace {

// How long the opener is given to say that it cannot open a file: the
// desktops' openers hand the file over and end well within this. One that
// runs on past it is the program that shows the file.
constexpr ULONG kOpenerVerdictMs = 3000;

// The opener's end as the reaper reports it, shared with the thread that
// waits for it; the semaphore is posted only while that thread still waits.
struct OpenerWatch {
    // Held by the reaper's callback while it stores and posts, and by the waiting thread while it
    // gives up and closes the semaphore.
    std::mutex mu;
    // NULLHANDLE when the semaphore could not be created; then nobody waits or posts.
    HEV hev = NULLHANDLE;
    // The raw status in the form of waitpid; without a value as long as the opener's end has not
    // been reported.
    std::optional<int> waitStatus;
    bool abandoned = false;
};

// A death by signal becomes 128 plus the signal number, as shells report it: signal 9 gives 137.
// On success *plExitStatus is left alone.
ULONG VerdictOf(int waitStatus, LONG *plExitStatus)
{
    if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0)
        return WPERR_NONE;
    *plExitStatus = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    return WPERR_OPENER_FAILED;
}

} // namespace

ULONG OpenWithDesktop(const std::string &linuxPath, LONG *plExitStatus)
{
    std::vector<std::string> argv = OpenerCommand();
    if (argv.empty())
        return WPERR_NO_OPENER;
    argv.push_back(linuxPath);
    std::string folder = IsFolder(linuxPath) ? linuxPath : fs::path(linuxPath).parent_path().string();
    // The callback holds its own reference, because a slow opener may end long after this function
    // has returned.
    auto watch = std::make_shared<OpenerWatch>();
    if (DosCreateEventSem(nullptr, &watch->hev, 0, FALSE) != NO_ERROR)
        watch->hev = NULLHANDLE;
    pid_t pid = pm::app::Spawn(argv, IsFolder(folder) ? folder : HomeFolder(), [watch](int waitStatus) {
        std::lock_guard lock(watch->mu);
        watch->waitStatus = waitStatus;
        if (!watch->abandoned && watch->hev)
            DosPostEventSem(watch->hev);
    });
    // An opener that ends before this line has already posted the semaphore, which stays posted,
    // so the wait returns at once.
    if (pid > 0 && watch->hev)
        WinWaitEventSem(watch->hev, kOpenerVerdictMs);
    // Marking and closing happen under one lock, so a late callback sees abandoned and does not
    // post to a closed handle. The lock is declared after watch and so is released before this
    // reference goes.
    std::lock_guard lock(watch->mu);
    watch->abandoned = true;
    if (watch->hev)
        DosCloseEventSem(watch->hev);
    // Tested after the clean-up, so that a failed start closes the semaphore too.
    if (pid <= 0)
        return WPERR_NO_OPENER;
    // An opener that exits with 3 after 200 ms gives WPERR_OPENER_FAILED and status 3. With no
    // status after the wait, it is taken to be showing the file, which counts as success.
    return watch->waitStatus ? VerdictOf(*watch->waitStatus, plExitStatus) : WPERR_NONE;
}

void RegisterLocations()
{
    static std::mutex mu;
    static std::string registeredRoot;
    // Held through the whole pass, so a second thread does not return until the profile has been
    // filled.
    std::lock_guard lock(mu);
    std::string root = pm::dos::RootFolder();
    if (root == registeredRoot)
        return;
    // Remembered before detection: an id that cannot be served now is not tried again for this
    // root, while a change of root starts a new pass.
    registeredRoot = root;
    for (const SystemObject &object : kSystemObjects) {
        if (ProfileKey(object.id))
            continue;
        std::string location = object.detect();
        if (!location.empty())
            PrfWriteProfileString(HINI_USERPROFILE, WP_LOCATION_APP, object.id, location.c_str());
    }
}

std::optional<std::string> QueryLocation(std::string_view id)
{
    RegisterLocations();
    auto key = ProfileKey(id);
    auto location = key ? ProfileString(key->c_str()) : std::nullopt;
    if (!location)
        return std::nullopt;
    // The stored text is checked anew at each query, since the program or folder may have gone
    // since it was written. An entry that no longer serves stays in the profile and is merely not
    // reported; an unknown kind is never served.
    auto [kind, value] = SplitLocation(*location);
    bool served = false;
    if (kind == "FOLDER")
        served = IsFolder(value) && !OpenerCommand().empty();
    else if (kind == "PROGRAM") {
        auto words = pm::app::SplitParameters(value);
        served = !words.empty() && !ResolveProgram(words[0]).empty();
    } else if (kind == "MENU")
        served = !MenuEntries(value).empty() && !OpenerCommand().empty();
    return served ? location : std::nullopt;
}

bool OpenLocation(const std::string &location)
{
    auto [kind, value] = SplitLocation(location);
    LONG lExitStatus = 0;
    if (kind == "FOLDER")
        return OpenWithDesktop(value, &lExitStatus) == WPERR_NONE;
    if (kind == "PROGRAM")
        return StartCommand(value);
    // The links are rebuilt right before the folder is shown, so it reflects the entries of this
    // moment.
    if (kind == "MENU")
        return OpenWithDesktop(GatherMenu(value), &lExitStatus) == WPERR_NONE;
    return false;
}

} // namespace pm::wp
