// The Find Files search at scale, over the benchmarks' tree of 100,000
// files in 5,051 directories (bench/platform/dos/benchtree.h), pattern
// C:\*.txt with subdirectories:
//  - the whole search into the list: the search thread walking the tree,
//    every record read and inserted by cross-thread container messages,
//    then the list drawn; the main thread meanwhile dispatches the
//    thread's posts and a 10 ms timer, and the longest gap between two
//    messages it processed is reported (max_gap_ms);
//  - in the same iteration, a plain walk on one thread reading each file's
//    size, time and annotation EAs with Linux calls: x_floor is the ratio;
// with the process's peak memory once the 100,000 records are in the list.
// Run with QT_QPA_PLATFORM=offscreen.
#include "os2.h"

#include "filelist/filerec.h"
#include "filelist/find.h"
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
HWND hwndReceiver; // stands in for the dialog the thread posts to
std::string treeRoot;
bool searchDone;

MRESULT EXPENTRY ReceiverProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_FINDDONE:
    case WM_FINDFAILED:
        searchDone = true;
        return 0;
    case WM_FINDDIR:
        free(mp1);
        return 0;
    case WM_FINDPROGRESS:
        return 0;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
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
    static std::vector<char> names(65536), value(65536);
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

// Runs one search to its end on a thread of its own, dispatching on this
// thread meanwhile; returns the longest gap between two dispatched messages.
double RunSearch()
{
    searchDone = false;
    WinStartTimer(habBench, hwndReceiver, kTimerId, 10);
    StartSearchThread(hwndReceiver, "C:\\*.txt", TRUE);
    double maxGap = 0;
    auto last = Clock::now();
    QMSG qmsg;
    while (!searchDone && WinGetMsg(habBench, &qmsg, NULLHANDLE, 0, 0)) {
        auto now = Clock::now();
        maxGap = std::max(maxGap, std::chrono::duration<double, std::milli>(now - last).count());
        WinDispatchMsg(habBench, &qmsg);
        last = Clock::now();
    }
    WinStopTimer(habBench, hwndReceiver, kTimerId);
    DosWaitEventSem(hevFindDone, SEM_INDEFINITE_WAIT);
    WinSendMsg(hwndList, CM_INVALIDATEDETAILFIELDINFO, 0, 0);
    WinSendMsg(hwndList, CM_ARRANGE, 0, 0);
    WinUpdateWindow(hwndList);
    Pump();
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
    WinRegisterClass(habBench, "FindReceiver", ReceiverProc, 0, 0);
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_NOBYTEALIGN;
    hwndBenchFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "TarnwickClient", "Quorvane", 0, NULLHANDLE,
                                        ID_MAINWND, &hwndClient);
    hwndReceiver = WinCreateWindow(HWND_OBJECT, "FindReceiver", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 1, NULL,
                                   NULL);
    winfo.flOptions = 0x01FE0232;
    winfo.flView = 0x0001FE08;
    winfo.idSplitAfter = SPLIT_DIRECTORY;
    winfo.cxSplitBar = 250;
    cyHScroll = WinQuerySysValue(HWND_DESKTOP, SV_CYHSCROLL);
    cyStatusLine = 20;
    DosCreateEventSem(NULL, &hevFindDone, 0, TRUE);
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
