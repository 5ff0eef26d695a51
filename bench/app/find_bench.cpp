// The Find Files search at scale as a user waits for it, over the
// benchmarks' tree of 100,000 files in 5,051 directories
// (bench/platform/dos/benchtree.h), pattern C:\*.txt with subdirectories:
// the real Find Files dialog up (its count moving), OK pressed, the search
// thread walking the tree and handing every record to the main window's
// visible details list, until the dialog has the search's end and the
// list is drawn. The main thread meanwhile dispatches the thread's posts,
// the dialog's and the views' work and a 10 ms timer; the longest gap
// between two messages it processed is reported (max_gap_ms).
// In the same iteration, a plain walk on one thread reading each file's
// size, time and annotation EAs with Linux calls: x_floor is the ratio.
// With the process's peak memory once the 100,000 records are in the list.
// Run with QT_QPA_PLATFORM=offscreen (painting to an offscreen surface), or
// under xvfb-run with QT_QPA_PLATFORM=xcb; report medians with
// --benchmark_repetitions=5.
#include "os2.h"

#include "filelist/filerec.h"
#include "filelist/find.h"
#include "filelist/listfile.h"
#include "ids.h"
#include "shell/client.h"
#include "shell/helpers.h"
#include "shell/layout.h"
#include "shell/settings.h"
#include "app/globals.h"

#include "../platform/dos/benchtree.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr ULONG kTimerId = 1;
HAB habBench;
HWND hwndBenchFrame;
HWND hwndTicker; // owns the timer that keeps the main thread's gaps measured
std::string treeRoot;

MRESULT EXPENTRY TickerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return msg == WM_TIMER ? 0 : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void Pump()
{
    QMSG qmsg;
    while (WinPeekMsg(habBench, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE))
        WinDispatchMsg(habBench, &qmsg);
}

double PeakMegabytes()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_maxrss) / 1024.0;
}

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The floor: what any search reading the same must do, on one thread.
size_t PlainWalk(const std::string &dir)
{
    static std::vector<char> names(4096), value(4096); // as much as these files need
    size_t cb = 0;
    DIR *d = opendir(dir.c_str());
    if (!d)
        return 0;
    std::vector<std::string> subdirs;
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::string path = dir + "/" + e->d_name;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            subdirs.push_back(path);
            continue;
        }
        if (fnmatch("*.txt", e->d_name, FNM_CASEFOLD) != 0)
            continue;
        cb += size_t(st.st_size) + size_t(st.st_mtime & 1);
        ssize_t cbNames = listxattr(path.c_str(), names.data(), names.size());
        for (ssize_t off = 0; off < cbNames; off += ssize_t(strlen(names.data() + off)) + 1) {
            const char *name = names.data() + off;
            if (!strcmp(name, "user..SUBJECT") || !strcmp(name, "user..COMMENTS") ||
                !strcmp(name, "user..KEYPHRASES")) {
                ssize_t cbValue = getxattr(path.c_str(), name, value.data(), value.size());
                cb += cbValue > 0 ? size_t(cbValue) : 0;
            }
        }
    }
    closedir(d);
    for (const std::string &sub : subdirs)
        cb += PlainWalk(sub);
    return cb;
}

// The search has ended when its thread is gone and the dialog has taken
// its closing message (OK is enabled again).
bool SearchEnded(HWND hwndDlg)
{
    return !SearchThreadAlive() && WinIsWindowEnabled(WinWindowFromID(hwndDlg, DID_OK));
}

// Runs one search from the Find Files dialog to its end, dispatching on
// this thread meanwhile, and draws the list; returns the longest gap
// between two dispatched messages.
double RunSearch()
{
    HWND hwndDlg = WinLoadDlg(HWND_DESKTOP, hwndClient, FindFilesDlgProc, NULLHANDLE, DLG_FINDFILES, NULL);
    WinSetDlgItemText(hwndDlg, ID_FINDPATTERN, "C:\\*.txt");
    WinCheckButton(hwndDlg, ID_FINDSUBDIRS, 1);
    WinShowWindow(hwndDlg, TRUE);
    WinStartTimer(habBench, hwndTicker, kTimerId, 10);
    WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
    double maxGap = 0;
    auto last = Clock::now();
    QMSG qmsg;
    bool fStarted = false;
    while (WinGetMsg(habBench, &qmsg, NULLHANDLE, 0, 0)) {
        auto now = Clock::now();
        maxGap = std::max(maxGap, std::chrono::duration<double, std::milli>(now - last).count());
        WinDispatchMsg(habBench, &qmsg);
        last = Clock::now();
        fStarted = fStarted || SearchThreadAlive();
        if (fStarted && SearchEnded(hwndDlg))
            break;
    }
    WinStopTimer(habBench, hwndTicker, kTimerId);
    WinUpdateWindow(hwndList);
    Pump();
    WinDestroyWindow(hwndDlg);
    StopSearchThread();
    return maxGap;
}

void FindTree100k(benchmark::State &state)
{
    double secSearch = 0, secFloor = 0, maxGap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RemoveFileRecords(TRUE);
        Pump();
        auto start = Clock::now();
        benchmark::DoNotOptimize(PlainWalk(treeRoot));
        secFloor += Seconds(start);
        start = Clock::now();
        state.ResumeTiming();
        maxGap = std::max(maxGap, RunSearch());
        state.PauseTiming();
        secSearch += Seconds(start);
        state.ResumeTiming();
    }
    ULONG cExpected = ULONG(benchtree::kTop * benchtree::kSub * benchtree::kFiles);
    if (listFileCount != cExpected)
        state.SkipWithError("the search did not add every file");
    state.counters["records"] = double(listFileCount);
    state.counters["x_floor"] = secFloor > 0 ? secSearch / secFloor : 0;
    state.counters["floor_ms"] = secFloor * 1000.0 / double(state.iterations());
    state.counters["max_gap_ms"] = maxGap;
    state.counters["peak_MB"] = PeakMegabytes();
    state.counters["list_visible"] = WinIsWindowVisible(hwndList) ? 1 : 0;
}
BENCHMARK(FindTree100k)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    treeRoot = benchtree::Root();
    benchtree::Build(treeRoot);
    fs::path root = fs::temp_directory_path() / ("quorvane-find-bench-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "dosdevices");
    fs::create_symlink(treeRoot, root / "dosdevices" / "c:");
    setenv("QUORVANE_ROOT", root.c_str(), 1);

    ULONG ulDisk = 0, ulDrives = 0;
    DosQueryCurrentDisk(&ulDisk, &ulDrives);
    habBench = WinInitialize(0);
    WinCreateMsgQueue(habBench, 0);
    WinRegisterClass(habBench, "TarnwickClient", MainClientProc, CS_SIZEREDRAW, 4);
    WinRegisterClass(habBench, "FindTicker", TickerProc, 0, 0);
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_NOBYTEALIGN;
    hwndBenchFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "TarnwickClient", "Quorvane", 0, NULLHANDLE,
                                        ID_MAINWND, &hwndClient);
    hwndTicker = WinCreateWindow(HWND_OBJECT, "FindTicker", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 1, NULL,
                                   NULL);
    winfo.flOptions = 0x01FE0232;
    winfo.flView = 0x0001FE08;
    winfo.idSplitAfter = SPLIT_DIRECTORY;
    winfo.cxSplitBar = 250;
    cyHScroll = WinQuerySysValue(HWND_DESKTOP, SV_CYHSCROLL);
    cyStatusLine = 20;
    DosCreateEventSem(NULL, &hevFindDone, 0, TRUE);
    findPattern = NewPathBuffer("C:\\");
    findWork = NewPathBuffer(NULL);
    NewEmptyBuffers(apszFind, CFIND, CCHPATHBUF);
    COUNTRYCODE cc = {0, 0};
    ULONG cbCountry = 0;
    DosQueryCtryInfo(sizeof ctryInfo, &cc, &ctryInfo, &cbCountry);
    hwndList = CreateFileList(hwndClient);
    WinSetWindowPos(hwndBenchFrame, HWND_TOP, 0, 0, 800, 600, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    Pump();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WinDestroyWindow(hwndBenchFrame);
    fs::remove_all(root);
    return 0;
}
