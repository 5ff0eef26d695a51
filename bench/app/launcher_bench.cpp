// The launcher's figures: LoadProgramList reading a "Progs" record of 200
// entries and making their buttons with their icons (40 distinct icon
// files among them), and a browser launched with 100 selected files, one
// start per file, timed until every start has returned. The programs are
// the tests' recorder. The settings notebook's figure: command 611 opening
// the notebook over 50 of those entries, timed from the command until the
// dialog's modal loop runs with all six pages filled. Run with QT_QPA_PLATFORM=offscreen; report medians
// with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
#include "os2.h"

#include "app/globals.h"
#include "filelist/addfile.h"
#include "filelist/filerec.h"
#include "ids.h"
#include "launcher/launch.h"
#include "launcher/progentry.h"
#include "launcher/progstore.h"
#include "shell/client.h"
#include "shell/helpers.h"
#include "shell/layout.h"
#include "shell/settings.h"
#include "win/testhooks.h"

#include <benchmark/benchmark.h>

#include <QColor>
#include <QImage>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Times three launcher operations in one process, against a throwaway drive C: and profile. main
// makes that root first, because its environment variables must be set before the platform calls,
// then fills by hand the globals the run needs. Two benchmarks write a program record to the
// profile and load it back through LoadProgramList; the third builds a single entry directly and
// launches it over files it has put in the list. Each ends by dropping the program list, so the
// next starts without entries.
constexpr int kEntries = 200;
constexpr int kNotebookEntries = 50;
constexpr int kIconFiles = 40;
constexpr int kFiles = 100;

HAB habBench;
HWND hwndBenchFrame;
fs::path rootDir, driveC, recordsDir;

void Pump()
{
    QMSG qmsg;
    while (WinPeekMsg(habBench, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE))
        WinDispatchMsg(habBench, &qmsg);
}

void PutString(std::vector<BYTE> &b, const std::string &s)
{
    // The closing zero is written for an empty string too, so a blank field still takes one byte
    // and the later fields keep their order.
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

// Appends the low cb bytes of v, lowest byte first: 1000 with cb 4 gives E8 03 00 00. With cb 2
// the upper half is dropped.
void PutLong(std::vector<BYTE> &b, ULONG v, int cb)
{
    for (int i = 0; i < cb; ++i)
        b.push_back(BYTE(v >> (8 * i)));
}

// Utilities and browsers alternate; every fifth entry has an icon file of
// its own picture, the others show the program's icon.
void StoreRecord(int cEntries)
{
    std::vector<BYTE> b(24, 0);
    PutString(b, "");
    PutString(b, "%H:%M:%S");
    PutLong(b, 1000, 4);
    PutLong(b, 3, 4);
    for (int i = 0; i < cEntries; ++i) {
        // For 200 entries i / 5 runs from 0 to 39, so entry 195 names I39.PNG and no file repeats;
        // with 50 entries only I0 to I9 are used.
        std::string icon = i % 5 == 0 ? "C:\\ICONS\\I" + std::to_string(i / 5 % kIconFiles) + ".PNG" : "";
        for (const std::string &s : {"Program " + std::to_string(i), std::string("C:\\BIN\\RECORD.EXE"),
                                     std::string("*"), std::string("-x"), std::string(""), std::string("C:\\"), icon})
            PutString(b, s);
        PutLong(b, i % 2 ? PE_BROWSER : PE_UTILITY, 4);
        PutLong(b, ID_SESSPM, 2);
        PutLong(b, 0, 4);
    }
    PrfWriteProfileData(hiniPrivate, PRF_APP, PRF_KEY_PROGS, b.data(), ULONG(b.size()));
}

void DropProgramList()
{
    // The buttons are destroyed while their entries still exist, as the handles are read from
    // them; only then is the list freed. An empty list skips the loop, as before the first load.
    for (PPROGENTRY p = NextProgramEntry(nullptr); p; p = NextProgramEntry(p))
        WinDestroyWindow(p->hwndButton);
    FreeProgramList();
    Pump();
}

void LoadProgramList200(benchmark::State &state)
{
    StoreRecord(kEntries);
    for (auto _ : state) {
        // Dropping the previous pass's 200 entries and dispatching the messages that follow is
        // left out of the time.
        state.PauseTiming();
        DropProgramList();
        state.ResumeTiming();
        LoadProgramList(hwndClient);
        state.PauseTiming();
        if (cUtilities + cBrowsers != kEntries)
            state.SkipWithError("not every entry was made");
        state.ResumeTiming();
    }
    DropProgramList();
}
BENCHMARK(LoadProgramList200)->Unit(benchmark::kMillisecond);

void OpenNotebook50(benchmark::State &state)
{
    StoreRecord(kNotebookEntries);
    LoadProgramList(hwndClient);
    if (cUtilities + cBrowsers != kNotebookEntries)
        state.SkipWithError("not every entry was made");
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::chrono::steady_clock::time_point opened;
        // The answer is set up before the command is sent, because WinSendMsg does not return
        // until the modal dialog has ended. The callback takes the time first and dismisses
        // second, so closing the notebook is not counted.
        pm::test::AnswerNextDialog([&](HWND hwndDlg) {
            opened = std::chrono::steady_clock::now();
            WinDismissDlg(hwndDlg, DID_CANCEL);
        });
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_SETTINGS), 0);
        state.SetIterationTime(std::chrono::duration<double>(opened - start).count());
        Pump();
    }
    DropProgramList();
}
BENCHMARK(OpenNotebook50)->UseManualTime()->Unit(benchmark::kMillisecond);

void RemoveRecords()
{
    std::error_code ec;
    // The error_code forms report a missing directory or a failed removal through ec instead of
    // throwing; a missing directory gives an empty loop.
    for (const auto &entry : fs::directory_iterator(recordsDir, ec))
        fs::remove(entry.path(), ec);
}

void Launch100PerFile(benchmark::State &state)
{
    fs::create_directories(driveC / "FILES");
    for (int i = 0; i < kFiles; ++i) {
        std::string name = "FILE" + std::to_string(i) + ".TXT";
        std::ofstream(driveC / "FILES" / name) << i;
        AddFileToList(("C:\\FILES\\" + name).c_str(), FALSE);
    }
    SetAllSelected(TRUE);
    PPROGENTRY pEntry = CreateProgramEntry(hwndClient, IDB_PROGRAM, "C:\\BIN\\RECORD.EXE", PE_BROWSER);
    SetProgramEntry(pEntry, "Recorder", "C:\\BIN", "C:\\", "*", "-f", "", ID_SESSPM);
    for (auto _ : state) {
        LaunchProgram(pEntry, LAUNCH_SELECTION);
        state.PauseTiming();
        // The files the recorder leaves are cleared outside the time, so they do not pile up from
        // pass to pass.
        RemoveRecords();
        state.ResumeTiming();
    }
    DropProgramList();
    RemoveFileRecords(TRUE);
    state.counters["starts"] = kFiles;
}
BENCHMARK(Launch100PerFile)->Unit(benchmark::kMillisecond);

void MakeRoot()
{
    // mkdtemp writes the final name over the X's, so the template must be a writable array.
    char tmpl[] = "/tmp/quorvane-bench-XXXXXX";
    rootDir = mkdtemp(tmpl);
    driveC = rootDir / "drive_c";
    recordsDir = rootDir / "records";
    setenv("QUORVANE_ROOT", rootDir.c_str(), 1);
    setenv("QUORVANE_RECORDER_DIR", recordsDir.c_str(), 1);
    fs::create_directories(recordsDir);
    ULONG disk = 0, drives = 0;
    DosQueryCurrentDisk(&disk, &drives);
    fs::create_directories(driveC / "BIN");
    fs::create_directories(driveC / "ICONS");
    fs::copy_file(QUORVANE_RECORDER, driveC / "BIN" / "RECORD.EXE");
    for (int i = 0; i < kIconFiles; ++i) {
        QImage image(32, 32, QImage::Format_ARGB32);
        // Hues step by 9 degrees, from 0 to 351 for 40 files, so each icon has its own colour and
        // stays below the limit of 360.
        image.fill(QColor::fromHsv(i * 9, 200, 200));
        image.save(QString::fromStdString((driveC / "ICONS" / ("I" + std::to_string(i) + ".PNG")).string()));
    }
}

} // namespace

int main(int argc, char **argv)
{
    MakeRoot();
    habBench = WinInitialize(0);
    WinCreateMsgQueue(habBench, 0);
    WinRegisterClass(habBench, "TarnwickClient", MainClientProc, CS_SIZEREDRAW, 4);
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_NOBYTEALIGN;
    hwndBenchFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "TarnwickClient", "Quorvane", 0, NULLHANDLE,
                                        ID_MAINWND, &hwndClient);
    winfo.flOptions = 0x01FE0232;
    winfo.flView = WV_DETAILS;
    cyHScroll = WinQuerySysValue(HWND_DESKTOP, SV_CYHSCROLL);
    cyStatusLine = 20;
    szMonitorFile = NewPathBuffer(NULL);
    szDateTimeFormat = NewPathBuffer(NULL);
    szStartDir = NewPathBuffer(NULL);
    findPattern = NewPathBuffer("C:\\");
    ulStartDisk = 3;
    hiniPrivate = PrfOpenProfile(habBench, "C:\\OS2\\Tarnwick.ini");
    hwndList = CreateFileList(hwndClient);
    WinSetWindowPos(hwndBenchFrame, HWND_TOP, 0, 0, 800, 600, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    // Messages from creating and showing the window are handled now, so they do not fall into the
    // first measurement.
    Pump();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrfCloseProfile(hiniPrivate);
    WinDestroyWindow(hwndBenchFrame);
    fs::remove_all(rootDir);
    return 0;
}
