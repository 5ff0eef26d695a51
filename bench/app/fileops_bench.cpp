// Deleting and zeroing 10,000 selected files through commands 603 and 620
// (the confirmation dialog answered with OK), each timed in the same
// iteration as rm and truncate over the same files, started once with
// every name (xargs), so that the ratio shows what the list, the dialog
// and the per-file platform calls cost over the bare system calls:
//  - x_rm: command 603 over rm;
//  - x_truncate: command 620 over truncate -s 0.
// Run with QT_QPA_PLATFORM=offscreen; report medians with
// --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
// The files go to a folder under $TMPDIR (or /tmp), removed at the end.
#include "os2.h"

#include "app/globals.h"
#include "filelist/addfile.h"
#include "filelist/filerec.h"
#include "ids.h"
#include "shell/client.h"
#include "shell/helpers.h"
#include "shell/layout.h"
#include "shell/settings.h"
#include "win/testhooks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 10000;

HAB habBench;
HWND hwndBenchFrame;
fs::path root;
fs::path nameList; // the Linux paths, NUL-separated, for xargs -0

void Pump()
{
    QMSG qmsg;
    while (WinPeekMsg(habBench, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE))
        WinDispatchMsg(habBench, &qmsg);
}

// Fresh files of 1 to 4,000 bytes; with fList they are also in the list,
// all selected.
void MakeFiles(bool fList)
{
    fs::path dir = root / "drive_c" / "BENCH";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream names(nameList, std::ios::binary);
    std::string data(4000, 'x');
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        snprintf(name, sizeof name, "FILE%05d.DAT", i);
        std::ofstream(dir / name, std::ios::binary) << data.substr(0, size_t(1 + i % 4000));
        names << (dir / name).string() << '\0';
        if (fList) {
            std::string drive = std::string("C:\\BENCH\\") + name;
            AddFileToList(drive.c_str(), FALSE);
        }
    }
    if (fList) {
        SetAllSelected(TRUE);
        Pump();
    }
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Command idCommand with its dialog answered OK, timed.
double RunCommand(USHORT idCommand)
{
    pm::test::AnswerNextDialog(
        [](HWND hwndDlg) { WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0)); });
    auto start = std::chrono::steady_clock::now();
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(idCommand), MPFROM2SHORT(CMDSRC_MENU, 0));
    Pump();
    return Seconds(start);
}

double RunTool(const char *tool)
{
    std::string command = "xargs -0 " + std::string(tool) + " -- < '" + nameList.string() + "'";
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        return -1;
    return Seconds(start);
}

void CompareWithTool(benchmark::State &state, USHORT idCommand, const char *tool, bool fFilesGo)
{
    double secCommand = 0, secTool = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RemoveFileRecords(TRUE);
        MakeFiles(true);
        state.ResumeTiming();
        secCommand += RunCommand(idCommand);
        state.PauseTiming();
        bool fDone = fFilesGo ? listFileCount == 0 : listTotalBytes == 0;
        MakeFiles(false);
        double sec = RunTool(tool);
        state.ResumeTiming();
        if (!fDone || sec < 0) {
            state.SkipWithError("the command or the tool did not handle every file");
            break;
        }
        secTool += sec;
    }
    state.counters["files"] = kFiles;
    state.counters[fFilesGo ? "x_rm" : "x_truncate"] = secTool > 0 ? secCommand / secTool : 0;
}

void DeleteFiles10k(benchmark::State &state)
{
    CompareWithTool(state, IDM_DELETEFILES, "rm -f", true);
}
BENCHMARK(DeleteFiles10k)->Unit(benchmark::kMillisecond)->Iterations(1);

void ZeroSizeFiles10k(benchmark::State &state)
{
    CompareWithTool(state, IDM_ZEROSIZE, "truncate -s 0", false);
}
BENCHMARK(ZeroSizeFiles10k)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    const char *tmp = getenv("TMPDIR");
    root = fs::path(tmp && *tmp ? tmp : "/tmp") / ("quorvane-fileops-bench-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    nameList = root / "names";
    setenv("QUORVANE_ROOT", root.c_str(), 1);

    ULONG ulDisk = 0, ulDrives = 0;
    DosQueryCurrentDisk(&ulDisk, &ulDrives); // lays out the root and its drives
    habBench = WinInitialize(0);
    WinCreateMsgQueue(habBench, 0);
    WinRegisterClass(habBench, "TarnwickClient", MainClientProc, CS_SIZEREDRAW, 4);
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_NOBYTEALIGN;
    hwndBenchFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "TarnwickClient", "Quorvane", 0, NULLHANDLE,
                                        ID_MAINWND, &hwndClient);
    hwndFrame = hwndBenchFrame;
    winfo.flOptions = 0x01FE0232;
    winfo.flView = 0x0001FE08;
    winfo.idSplitAfter = SPLIT_DIRECTORY;
    winfo.cxSplitBar = 250;
    cyHScroll = WinQuerySysValue(HWND_DESKTOP, SV_CYHSCROLL);
    cyStatusLine = 20;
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
