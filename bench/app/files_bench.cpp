// The files list at scale, over 100,000 real files of which one in ten
// carries the three annotation EAs:
//  - OpenFilesList of a files-list file naming them all: records read,
//    added and drawn, as a ratio to a plain loop of stat, listxattr and
//    getxattr over the same files (x_floor), the floor that opening a list
//    is measured against;
//  - command 607 (sort by the default keys) and turning auto sort on, which
//    sorts the same way, as a ratio to std::sort of the same paths
//    (x_anchor);
//  - SaveFilesList of the whole list;
// with the process's peak memory once the records are in the list, and
// the main thread's longest gap between two messages it dispatched while
// each ran (max_gap_ms; a 10 ms timer keeps messages coming), which is how
// long the window could not answer input.
// QUORVANE_BENCH_MILLION=1 runs the same over 1,000,000 files instead
// (OpenFilesList1M, SortCommand1M, AutoSortOn1M, SaveFilesList1M); making
// the files takes minutes and some 4 GB of disk.
// The list is shown in details view in the main window, as a user sees it.
// Run with QT_QPA_PLATFORM=offscreen (or under xvfb-run with
// QT_QPA_PLATFORM=xcb); report medians with
// --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
// The files go to a folder under $TMPDIR (or /tmp), removed at the end.
#include "os2.h"

#include "filelist/addfile.h"
#include "filelist/filerec.h"
#include "filelist/listfile.h"
#include "filelist/sort.h"
#include "ids.h"
#include "shell/client.h"
#include "shell/helpers.h"
#include "shell/layout.h"
#include "shell/settings.h"
#include "app/globals.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

constexpr int kPerFolder = 1000;
constexpr ULONG kTimerId = 1;
constexpr ULONG UM_RUNWORK = WM_USER + 1;

int cFiles = 100000; // 1,000,000 with QUORVANE_BENCH_MILLION
HAB habBench;
HWND hwndBenchFrame;
HWND hwndTicker; // runs the work measured and owns the timer that keeps messages coming
fs::path root;
std::string listFile = "C:\\FILES.TWK";
std::string savedFile = "C:\\SAVED.TWK";

void Pump()
{
    QMSG qmsg;
    while (WinPeekMsg(habBench, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE))
        WinDispatchMsg(habBench, &qmsg);
}

void PutEa(const std::string &path, const char *name, const std::vector<uint8_t> &value)
{
    std::string xattr = std::string("user.") + name;
    setxattr(path.c_str(), xattr.c_str(), value.data(), value.size(), 0);
}

std::vector<uint8_t> Ascii(const std::string &text)
{
    std::vector<uint8_t> v = {0xFD, 0xFF, uint8_t(text.size()), uint8_t(text.size() >> 8)};
    v.insert(v.end(), text.begin(), text.end());
    return v;
}

std::vector<uint8_t> Mvmt(const std::string &a, const std::string &b)
{
    std::vector<uint8_t> v = {0xDF, 0xFF, 0, 0, 2, 0};
    for (const std::string *t : {&a, &b}) {
        v.insert(v.end(), {0xFD, 0xFF, uint8_t(t->size()), uint8_t(t->size() >> 8)});
        v.insert(v.end(), t->begin(), t->end());
    }
    return v;
}

// Folder and name of file i; names are spread over the folders so that
// neither order sorts the list.
void NameFile(int i, char (&folder)[16], char (&name)[32])
{
    snprintf(folder, sizeof folder, "D%03d", i / kPerFolder);
    snprintf(name, sizeof name, "FILE%06d.TXT", int((i * 7919LL) % cFiles));
}

std::string LinuxPath(int i)
{
    char folder[16], name[32];
    NameFile(i, folder, name);
    return (root / "drive_c" / "BENCH" / folder / name).string();
}

// The files, and a files-list file naming them all in drive form.
void MakeFiles()
{
    fs::path driveC = root / "drive_c";
    std::string list("Tarnwick\x01\x00\x01\x00", 12);
    list.append(16, '\0');
    for (int i = 0; i < cFiles; ++i) {
        char folder[16], name[32];
        NameFile(i, folder, name);
        if (i % kPerFolder == 0)
            fs::create_directories(driveC / "BENCH" / folder);
        std::string path = LinuxPath(i);
        std::ofstream(path) << std::string(size_t(i % 500), 'x');
        if (i % 10 == 0) {
            PutEa(path, EA_SUBJECT, Ascii("Subject of file " + std::to_string(i)));
            PutEa(path, EA_COMMENTS, Mvmt("First line of the comments\r", "second line"));
            PutEa(path, EA_KEYPHRASES, Mvmt("benchmark\r", "files"));
        }
        list.append(4, '\0');
        list += std::string("C:\\BENCH\\") + folder + "\\" + name;
        list.push_back('\0');
    }
    list.append(4, '\0');
    std::ofstream(driveC / "FILES.TWK", std::ios::binary) << list;
}

double PeakMegabytes()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_maxrss) / 1024.0;
}

// What any reader of these files must do at least: one stat and one list of
// the EAs per file, and one read per EA.
size_t StatAndXattrLoop()
{
    static std::vector<char> names(4096), value(4096); // as much as these files need
    size_t cbTotal = 0;
    for (int i = 0; i < cFiles; ++i) {
        std::string path = LinuxPath(i);
        struct stat st {};
        stat(path.c_str(), &st);
        cbTotal += size_t(st.st_size);
        ssize_t cb = listxattr(path.c_str(), names.data(), names.size());
        for (ssize_t off = 0; off < cb;) {
            const char *name = names.data() + off;
            ssize_t cbValue = getxattr(path.c_str(), name, value.data(), value.size());
            if (cbValue > 0)
                cbTotal += size_t(cbValue);
            off += ssize_t(strlen(name)) + 1;
        }
    }
    return cbTotal;
}

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

MRESULT EXPENTRY TickerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == UM_RUNWORK) {
        (*static_cast<std::function<void()> *>(mp1))();
        *static_cast<bool *>(mp2) = true;
        return 0;
    }
    return msg == WM_TIMER ? 0 : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Runs work from a posted message, as a command runs, and dispatches this
// thread's messages until it is done and the list is drawn; returns the
// longest time in milliseconds between two messages taken from the queue,
// the work's own dispatch included: input waits that long for an answer.
double RunAnswering(std::function<void()> work)
{
    bool fDone = false;
    WinStartTimer(habBench, hwndTicker, kTimerId, 10);
    WinPostMsg(hwndTicker, UM_RUNWORK, &work, &fDone);
    double maxGap = 0;
    auto last = Clock::now();
    QMSG qmsg;
    while (!fDone && WinGetMsg(habBench, &qmsg, NULLHANDLE, 0, 0)) {
        auto now = Clock::now();
        maxGap = std::max(maxGap, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        WinDispatchMsg(habBench, &qmsg);
    }
    maxGap = std::max(maxGap, std::chrono::duration<double, std::milli>(Clock::now() - last).count());
    WinStopTimer(habBench, hwndTicker, kTimerId);
    WinUpdateWindow(hwndList);
    Pump();
    return maxGap;
}

void OpenFullList()
{
    if (listFileCount != ULONG(cFiles)) {
        RemoveFileRecords(TRUE);
        OpenFilesList(listFile.c_str());
        Pump();
    }
}

// The ratio to the floor is measured in the same iteration, so that a
// machine busy with other work slows both alike.
void OpenFilesListBench(benchmark::State &state)
{
    double secOpen = 0, secFloor = 0, maxGap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RemoveFileRecords(TRUE);
        Pump();
        auto start = Clock::now();
        benchmark::DoNotOptimize(StatAndXattrLoop());
        secFloor += Seconds(start);
        start = Clock::now();
        state.ResumeTiming();
        maxGap = std::max(maxGap, RunAnswering([] { OpenFilesList(listFile.c_str()); }));
        state.PauseTiming();
        secOpen += Seconds(start);
        state.ResumeTiming();
    }
    if (listFileCount != ULONG(cFiles))
        state.SkipWithError("not every file was added");
    state.counters["records"] = double(listFileCount);
    state.counters["peak_MB"] = PeakMegabytes();
    state.counters["x_floor"] = secFloor > 0 ? secOpen / secFloor : 0;
    state.counters["max_gap_ms"] = maxGap;
}

void StatAndXattrLoopBench(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(StatAndXattrLoop());
}

// The raw anchor of the sorts: std::sort of the records' paths, as
// strings, from the order the sort starts in.
double SecondsOfAnchorSort()
{
    std::vector<std::string> paths;
    paths.reserve(size_t(cFiles));
    for (PFILEREC p = NextRecord(hwndList, nullptr); p; p = NextRecord(hwndList, p))
        paths.push_back(std::string(p->pszFileName) + p->pszDirectory);
    auto start = Clock::now();
    std::sort(paths.begin(), paths.end());
    benchmark::DoNotOptimize(paths.data());
    return Seconds(start);
}

// A sort of the whole list by the default keys (name, directory, date,
// time); before each run the list is put in size order so that it has
// sorting to do.
void RunSortBench(benchmark::State &state, const std::function<void()> &sort, const std::function<void()> &undo)
{
    OpenFullList();
    double secSort = 0, secAnchor = 0, maxGap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        undo();
        QuickSortFileList(hwndList, IDM_SORTSIZE);
        Pump();
        secAnchor += SecondsOfAnchorSort();
        auto start = Clock::now();
        state.ResumeTiming();
        maxGap = std::max(maxGap, RunAnswering(sort));
        state.PauseTiming();
        secSort += Seconds(start);
        state.ResumeTiming();
    }
    undo();
    state.counters["records"] = double(listFileCount);
    state.counters["x_anchor"] = secAnchor > 0 ? secSort / secAnchor : 0;
    state.counters["max_gap_ms"] = maxGap;
}

void Command(USHORT id)
{
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, 0));
}

void SortCommandBench(benchmark::State &state)
{
    RunSortBench(state, [] { Command(IDM_SORTFILES); }, [] {});
}

// Auto sort turned on sorts the list at once; it is turned off again
// between the runs, untimed.
void AutoSortOnBench(benchmark::State &state)
{
    auto off = [] {
        if (winfo.flOptions & WO_AUTOSORT)
            Command(IDM_AUTOSORT);
    };
    RunSortBench(state, [] { Command(IDM_AUTOSORT); }, off);
}

void SaveFilesListBench(benchmark::State &state)
{
    OpenFullList();
    double maxGap = 0;
    for (auto _ : state)
        maxGap = std::max(maxGap, RunAnswering([] { SaveFilesList(savedFile.c_str()); }));
    state.counters["records"] = double(listFileCount);
    state.counters["max_gap_ms"] = maxGap;
    state.counters["peak_MB"] = PeakMegabytes();
}

void RegisterBenchmarks()
{
    std::string size = cFiles >= 1000000 ? "1M" : "100k";
    auto add = [&](const char *name, void (*fn)(benchmark::State &)) {
        benchmark::RegisterBenchmark((name + size).c_str(), fn)->Unit(benchmark::kMillisecond)->Iterations(1);
    };
    add("OpenFilesList", OpenFilesListBench);
    add("StatAndXattrLoop", StatAndXattrLoopBench);
    add("SortCommand", SortCommandBench);
    add("AutoSortOn", AutoSortOnBench);
    add("SaveFilesList", SaveFilesListBench);
}

} // namespace

int main(int argc, char **argv)
{
    const char *tmp = getenv("TMPDIR");
    root = fs::path(tmp && *tmp ? tmp : "/tmp") / ("quorvane-files-bench-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    setenv("QUORVANE_ROOT", root.c_str(), 1);
    if (const char *million = getenv("QUORVANE_BENCH_MILLION"); million && *million && strcmp(million, "0") != 0)
        cFiles = 1000000;

    ULONG ulDisk = 0, ulDrives = 0;
    DosQueryCurrentDisk(&ulDisk, &ulDrives); // lays out the root and its drives
    habBench = WinInitialize(0);
    WinCreateMsgQueue(habBench, 0);
    MakeFiles();
    WinRegisterClass(habBench, "TarnwickClient", MainClientProc, CS_SIZEREDRAW, 4);
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_NOBYTEALIGN;
    hwndBenchFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "TarnwickClient", "Quorvane", 0, NULLHANDLE,
                                        ID_MAINWND, &hwndClient);
    winfo.flOptions = 0x01FE0232;
    winfo.flView = 0x0001FE08;
    winfo.idSplitAfter = SPLIT_DIRECTORY;
    winfo.cxSplitBar = 250;
    const ULONG keys[4] = {SORT_FILENAME, SORT_DIRECTORY, SORT_DATE, SORT_TIME};
    memcpy(winfo.aidSortField, keys, sizeof keys);
    cyHScroll = WinQuerySysValue(HWND_DESKTOP, SV_CYHSCROLL);
    cyStatusLine = 20;
    szListFile = NewPathBuffer(NULL);
    NewEmptyBuffers(apszHistory, CHISTORY, CCHPATHBUF);
    hwndList = CreateFileList(hwndClient);
    WinRegisterClass(habBench, "BenchTicker", TickerProc, 0, 0);
    hwndTicker = WinCreateWindow(HWND_OBJECT, "BenchTicker", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, NULL, NULL);
    WinSetWindowPos(hwndBenchFrame, HWND_TOP, 0, 0, 800, 600, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    Pump();

    benchmark::Initialize(&argc, argv);
    RegisterBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WinDestroyWindow(hwndTicker);
    WinDestroyWindow(hwndBenchFrame);
    fs::remove_all(root);
    return 0;
}
