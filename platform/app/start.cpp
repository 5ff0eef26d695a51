// WinStartApp: a PROGDETAILS turned into a posix_spawn of the right command
// in the right folder.
#include "app/app.h"
#include "app/start.h"
#include "dos/dos.h"
#include "dos/drives.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

extern char **environ;

namespace pm::app {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Owns the spawn attributes and file actions for one start.
class SpawnSetup {
public:
    SpawnSetup()
    {
        posix_spawnattr_init(&attr_);
        posix_spawn_file_actions_init(&actions_);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attr_);
    }
    SpawnSetup(const SpawnSetup &) = delete;
    SpawnSetup &operator=(const SpawnSetup &) = delete;

    // A session of its own, so that the program outlives ours and gets no
    // signal meant for it; no signal blocked or caught as here.
    bool Prepare(const std::string &cwd)
    {
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        return posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0 &&
               posix_spawnattr_setsigmask(&attr_, &none) == 0 && posix_spawnattr_setsigdefault(&attr_, &all) == 0 &&
               posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0) == 0 &&
               posix_spawn_file_actions_addchdir_np(&actions_, cwd.c_str()) == 0;
    }

    pid_t Start(const std::vector<std::string> &argv)
    {
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        pid_t pid = 0;
        // glibc reports a failed exec here and collects that child itself.
        if (posix_spawn(&pid, args[0], &actions_, &attr_, args.data(), environ) != 0)
            return 0;
        return pid;
    }

private:
    posix_spawnattr_t attr_;
    posix_spawn_file_actions_t actions_;
};

bool IsRunnableFile(const std::string &path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool IsReadableFile(const std::string &path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

bool IsFolder(const std::string &path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// DOS and Windows programs are files their helper reads, not Linux
// executables.
bool NeedsHelperToRun(ULONG progc)
{
    return progc == PROG_VDM || progc == PROG_WINDOWEDVDM || (progc >= PROG_31_STDSEAMLESSVDM && progc <= PROG_31_STD);
}

// The Linux path of the executable: a drive path translated, a bare name
// found on PATH.
std::string LinuxExecutable(std::string_view name)
{
    if (name.empty())
        return {};
    if (name.find_first_of(":\\/") == std::string_view::npos)
        return FindProgram(name);
    auto linux = pm::dos::ToLinuxPath(name);
    return linux ? *linux : std::string();
}

// The system's command window: a script that runs the user's shell in a
// terminal emulator, as started programs have no terminal of their own.
bool IsCommandWindow(const std::string &exe)
{
    ULONG ulBoot = 3;
    DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &ulBoot, sizeof ulBoot);
    std::string name = std::string(1, char('A' + ulBoot - 1)) + ":\\OS2\\CMD.EXE";
    return exe == LinuxExecutable(name);
}

// Why this thread's last start failed, for WinQueryStartFailure.
thread_local std::string startFailure;

std::string LinuxStartupDir(PCSZ pszDir)
{
    auto linux = pm::dos::ToLinuxPath(pszDir && *pszDir ? std::string_view(pszDir) : std::string_view("."));
    return linux ? *linux : std::string();
}

} // namespace

std::vector<std::string> SplitParameters(std::string_view params)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (size_t i = 0; i < params.size(); ++i) {
        char c = params[i];
        if (c == '"' && quoted && i + 1 < params.size() && params[i + 1] == '"') {
            word += c;
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (IsBlank(c) && !quoted) {
            if (any)
                words.push_back(std::move(word));
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any)
        words.push_back(std::move(word));
    return words;
}

pid_t Spawn(const std::vector<std::string> &argv, const std::string &cwd, OnExit onExit)
{
    if (argv.empty() || !IsFolder(cwd))
        return 0;
    SpawnSetup setup;
    if (!setup.Prepare(cwd))
        return 0;
    pid_t pid = setup.Start(argv);
    if (pid > 0)
        Reap(pid, std::move(onExit));
    return pid;
}

} // namespace pm::app

HAPP WinStartApp(HWND, PPROGDETAILS pDetails, PCSZ pszParams, PVOID, ULONG)
{
    pm::app::startFailure.clear();
    if (!pDetails || !pDetails->pszExecutable)
        return NULLHANDLE;
    ULONG progc = pDetails->progt.progc;
    std::string exe = pm::app::LinuxExecutable(pDetails->pszExecutable);
    if (exe.empty() || !(pm::app::NeedsHelperToRun(progc) ? pm::app::IsReadableFile(exe) : pm::app::IsRunnableFile(exe)))
        return NULLHANDLE;
    std::string cwd = pm::app::LinuxStartupDir(pDetails->pszStartupDir);
    if (cwd.empty())
        return NULLHANDLE;
    if (progc == PROG_DEFAULT && pm::app::IsCommandWindow(exe) && !pm::app::HaveTerminalEmulator()) {
        pm::app::startFailure = pm::app::MissingHelperText(progc);
        return NULLHANDLE;
    }
    PCSZ pszWords = pszParams ? pszParams : pDetails->pszParameters;
    auto argv = pm::app::SessionCommand(progc, exe, pm::app::SplitParameters(pszWords ? pszWords : ""));
    if (!argv) {
        pm::app::startFailure = pm::app::MissingHelperText(progc);
        return NULLHANDLE;
    }
    return HAPP(pm::app::Spawn(*argv, cwd));
}

ULONG WinQueryStartFailure(PSZ pszBuffer, ULONG cbBuffer)
{
    std::string text = std::move(pm::app::startFailure);
    pm::app::startFailure.clear();
    if (!pszBuffer || cbBuffer == 0 || text.empty())
        return 0;
    size_t n = std::min<size_t>(text.size(), cbBuffer - 1);
    std::memcpy(pszBuffer, text.data(), n);
    pszBuffer[n] = '\0';
    return ULONG(n);
}
