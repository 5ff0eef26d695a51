// The files list at scale, over 100,000 real files of which one in ten
// carries the three annotation EAs:
//  - OpenFilesList of a files-list file naming them all: records read,
//    added and drawn;
//  - the same files read by a plain loop of stat, listxattr and getxattr,
//    the floor that opening a list is measured against;
//  - command 607 (sort by the default keys) on the 100,000 records;
// with the process's peak memory once the records are in the list.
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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 100000;
constexpr int kPerFolder = 1000;

HAB habBench;
HWND hwndBenchFrame;
fs::path root;
std::vector<std::string> linuxPaths;
std::string listFile = "C:\\FILES.TWK";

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

// The files, and a files-list file naming them all in drive form.
void MakeFiles()
{
    fs::path driveC = root / "drive_c";
    std::string list("Tarnwick\x01\x00\x01\x00", 12);
    list.append(16, '\0');
    for (int i = 0; i < kFiles; ++i) {
        char folder[16], name[32];
        snprintf(folder, sizeof folder, "D%03d", i / kPerFolder);
        snprintf(name, sizeof name, "FILE%06d.TXT", (i * 7919) % kFiles);
        fs::path dir = driveC / "BENCH" / folder;
        if (i % kPerFolder == 0)
            fs::create_directories(dir);
        std::string path = (dir / name).string();
        std::ofstream(path) << std::string(size_t(i % 500), 'x');
        if (i % 10 == 0) {
            PutEa(path, EA_SUBJECT, Ascii("Subject of file " + std::to_string(i)));
            PutEa(path, EA_COMMENTS, Mvmt("First line of the comments\r", "second line"));
            PutEa(path, EA_KEYPHRASES, Mvmt("benchmark\r", "files"));
        }
        linuxPaths.push_back(path);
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
    for (const std::string &path : linuxPaths) {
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

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The ratio to the floor is measured in the same iteration, so that a
// machine busy with other work slows both alike.
void OpenFilesList100k(benchmark::State &state)
{
    double secOpen = 0, secFloor = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RemoveFileRecords(TRUE);
        Pump();
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(StatAndXattrLoop());
        secFloor += Seconds(start);
        start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        OpenFilesList(listFile.c_str());
        WinUpdateWindow(hwndList);
        Pump();
        state.PauseTiming();
        secOpen += Seconds(start);
        state.ResumeTiming();
    }
    if (listFileCount != ULONG(kFiles))
        state.SkipWithError("not every file was added");
    state.counters["records"] = double(listFileCount);
    state.counters["peak_MB"] = PeakMegabytes();
    state.counters["x_floor"] = secFloor > 0 ? secOpen / secFloor : 0;
}
BENCHMARK(OpenFilesList100k)->Unit(benchmark::kMillisecond)->Iterations(1);

void StatAndXattrLoop100k(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(StatAndXattrLoop());
}
BENCHMARK(StatAndXattrLoop100k)->Unit(benchmark::kMillisecond)->Iterations(1);

// Command 607 with the default keys (name, directory, date, time); before
// each run the list is put in size order so that it has sorting to do.
void SortCommand100k(benchmark::State &state)
{
    if (listFileCount != ULONG(kFiles)) {
        OpenFilesList(listFile.c_str());
        Pump();
    }
    for (auto _ : state) {
        state.PauseTiming();
        QuickSortFileList(hwndList, IDM_SORTSIZE);
        Pump();
        state.ResumeTiming();
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_SORTFILES), MPFROM2SHORT(CMDSRC_MENU, 0));
    }
    state.counters["records"] = double(listFileCount);
}
BENCHMARK(SortCommand100k)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    const char *tmp = getenv("TMPDIR");
    root = fs::path(tmp && *tmp ? tmp : "/tmp") / ("quorvane-files-bench-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    setenv("QUORVANE_ROOT", root.c_str(), 1);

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
    WinSetWindowPos(hwndBenchFrame, HWND_TOP, 0, 0, 800, 600, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    Pump();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WinDestroyWindow(hwndBenchFrame);
    fs::remove_all(root);
    return 0;
}
