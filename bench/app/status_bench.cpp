// The status area's refresh with all five panels shown: the CPU time of one
// timer tick (the refresh and the paints it causes), and the paints of an
// idle minute at a 1-second interval with the default date/time format,
// where only the clock's minute changes (the figure must be 1). The clock
// is simulated so that a minute takes no minute; the idle minute reads a
// disk whose space never changes (/proc), the tick the real drive C:.
// Run with QT_QPA_PLATFORM=offscreen; report medians with
// --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
#include "os2.h"

#include "ids.h"
#include "filelist/filerec.h"
#include "shell/client.h"
#include "shell/layout.h"
#include "shell/settings.h"
#include "app/globals.h"
#include "status/status.h"
#include "status/testhooks.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr ULONG kAllPanels = WO_SUMMARY | WO_DISKUSAGE | WO_DISKGRAPH | WO_MONITOR | WO_DATETIME;
constexpr ULONG kDiskC = 3, kDiskP = 16;

HAB habBench;
HWND hwndBenchFrame;
CHAR szMonitor[CCHPATHBUF] = "C:\\MONITOR.LOG";
CHAR szFormat[CCHPATHBUF] = "%A, %B %d %Y - %I:%M %p";
time_t now;

// A root of its own: drive C: for the monitored file, P: on /proc.
std::string MakeRoot()
{
    std::string root = (fs::temp_directory_path() / "quorvane-status-bench-XXXXXX").string();
    if (!mkdtemp(root.data()))
        return {};
    fs::create_directories(fs::path(root) / "drive_c" / "OS2");
    fs::create_directories(fs::path(root) / "dosdevices");
    fs::create_directory_symlink("../drive_c", fs::path(root) / "dosdevices" / "c:");
    fs::create_directory_symlink("/proc", fs::path(root) / "dosdevices" / "p:");
    std::ofstream(fs::path(root) / "drive_c" / "MONITOR.LOG") << std::string(12345, 'x');
    return root;
}

time_t MinuteStart()
{
    struct tm tm{};
    tm.tm_year = 126;
    tm.tm_mon = 5;
    tm.tm_mday = 15;
    tm.tm_hour = 10;
    tm.tm_min = 20;
    tm.tm_isdst = -1;
    return mktime(&tm);
}

void Tick()
{
    now += 1;
    WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(TID_REFRESH), nullptr);
    WinUpdateWindow(hwndClient);
}

void Settle()
{
    QMSG qmsg;
    while (WinPeekMsg(habBench, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE))
        WinDispatchMsg(habBench, &qmsg);
    WinSendMsg(hwndClient, WM_TIMER, nullptr, nullptr);
    WinUpdateWindow(hwndClient);
}

ULONG AllPaints()
{
    ULONG c = 0;
    for (ULONG fl : {WO_SUMMARY, WO_DISKUSAGE, WO_DISKGRAPH, WO_MONITOR, WO_DATETIME})
        c += status::test::PaintCount(fl);
    return c;
}

void StatusRefreshTick(benchmark::State &state)
{
    iMonitorDisk = kDiskC;
    now = MinuteStart();
    Settle();
    status::test::ResetCounts();
    for (auto _ : state)
        Tick();
    state.counters["disk_queries_per_tick"] =
        benchmark::Counter(double(status::test::DiskQueryCount()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(StatusRefreshTick)->Unit(benchmark::kMicrosecond);

void IdleMinutePaints(benchmark::State &state)
{
    iMonitorDisk = kDiskP;
    ULONG cPaints = 0, cClockPaints = 0;
    for (auto _ : state) {
        state.PauseTiming();
        now = MinuteStart();
        Settle();
        status::test::ResetCounts();
        state.ResumeTiming();
        for (int i = 0; i < 60; ++i)
            Tick();
        cPaints += AllPaints();
        cClockPaints += status::test::PaintCount(WO_DATETIME);
    }
    state.counters["paints_per_minute"] =
        benchmark::Counter(double(cPaints), benchmark::Counter::kAvgIterations);
    state.counters["clock_paints_per_minute"] =
        benchmark::Counter(double(cClockPaints), benchmark::Counter::kAvgIterations);
}
BENCHMARK(IdleMinutePaints)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    std::string root = MakeRoot();
    setenv("QUORVANE_ROOT", root.c_str(), 1);
    habBench = WinInitialize(0);
    WinCreateMsgQueue(habBench, 0);
    WinRegisterClass(habBench, "TarnwickClient", MainClientProc, CS_SIZEREDRAW, 4);
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_NOBYTEALIGN;
    hwndBenchFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "TarnwickClient", "Quorvane", 0, NULLHANDLE,
                                        ID_MAINWND, &hwndClient);
    winfo.flOptions = 0x01FE0000 | WO_APPEND | kAllPanels;
    winfo.flView = WV_DETAILS;
    winfo.idSplitAfter = SPLIT_DIRECTORY;
    winfo.cxSplitBar = 250;
    winfo.clrStatusBackground = CLR_PALEGRAY;
    winfo.clrStatusText = CLR_BLACK;
    winfo.fattrsList.lMaxBaselineExt = 16;
    cyHScroll = WinQuerySysValue(HWND_DESKTOP, SV_CYHSCROLL);
    cyStatusLine = 24;
    ctryInfo = COUNTRYINFO{};
    strcpy(ctryInfo.szThousandsSeparator, ",");
    szMonitorFile = szMonitor;
    szDateTimeFormat = szFormat;
    fClockSeconds = FormatShowsSeconds(szDateTimeFormat);
    status::test::UseClock([] { return now; });
    hwndList = CreateFileList(hwndClient);
    WinSetWindowPos(hwndBenchFrame, HWND_TOP, 0, 0, 800, 600, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    Settle();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WinDestroyWindow(hwndBenchFrame);
    szMonitorFile = szDateTimeFormat = nullptr;
    fs::remove_all(root);
    return 0;
}
