// The main window's hot paths: LayoutClient with 200 program entries in
// each row (both rows scrolling, every button moved on every call), and
// RemoveFileRecords(TRUE) on a list of 100,000 records that own their
// strings. Run with QT_QPA_PLATFORM=offscreen; report medians with
// --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
#include "os2.h"

#include "filelist/filerec.h"
#include "ids.h"
#include "launcher/progentry.h"
#include "shell/client.h"
#include "shell/layout.h"
#include "shell/settings.h"
#include "app/globals.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kEntriesPerRow = 200;
constexpr int kRecords = 100000;

HAB habBench;
HWND hwndBenchFrame;
// Owns the entries that the launcher's linked list reaches by raw pointer; growing the vector
// moves the pointers, not the entries, so those links stay good.
std::vector<std::unique_ptr<PROGENTRY>> entries;

// Peeking returns at once when nothing is queued, so this drains pending work without blocking.
void Pump()
{
    QMSG qmsg;
    while (WinPeekMsg(habBench, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE))
        WinDispatchMsg(habBench, &qmsg);
}

void AddEntry(ULONG flKind)
{
    auto entry = std::make_unique<PROGENTRY>();
    entry->flEntry = flKind;
    // Taken before the push below, so ids run on from IDB_PROGRAM: the first entry gets
    // IDB_PROGRAM + 0, the second + 1.
    entry->idButton = USHORT(IDB_PROGRAM + entries.size());
    BTNCDATA bd{10, 0, 0, NULLHANDLE};
    entry->hwndButton = WinCreateWindow(hwndClient, WC_BUTTON, " ", WS_VISIBLE | BS_PUSHBUTTON | BS_ICON, 0, 0, 0,
                                        0, hwndClient, HWND_TOP, entry->idButton, &bd, nullptr);
    entry->pPrev = progTail;
    // Written through with no null check, so progTail must already point at an entry, even for the
    // first one added here.
    progTail->pNext = entry.get();
    progTail = entry.get();
    ++(flKind & PE_UTILITY ? cUtilities : cBrowsers);
    entries.push_back(std::move(entry));
}

void Layout200PerRow(benchmark::State &state)
{
    // The library may call this function several times, for calibration and repetitions; the rows
    // are built once and reused.
    if (entries.empty()) {
        for (int i = 0; i < kEntriesPerRow; ++i) {
            AddEntry(PE_UTILITY);
            AddEntry(PE_BROWSER);
        }
    }
    iFirstUtility = 50;
    iFirstBrowser = 120;
    // An untimed first layout and pump, so work left over from creating the buttons stays out of
    // the measurement.
    LayoutClient(hwndClient);
    Pump();
    for (auto _ : state)
        benchmark::DoNotOptimize(LayoutClient(hwndClient));
    state.counters["buttons"] = double(cUtilities + cBrowsers);
}
BENCHMARK(Layout200PerRow)->Unit(benchmark::kMicrosecond);

void Fill(int c)
{
    for (int i = 0; i < c; ++i) {
        std::string name = "FILE" + std::to_string(i) + ".TXT";
        PFILEREC prec = NewFileRecord(hwndList, "C:\\WORK\\LISTS\\", name.c_str());
        prec->cbFile = ULONG(i) * 37u;
        // Days stop at 28, so every month has them: i = 27 gives day 28, month 4, year 117.
        prec->fileDate = CDATE{UCHAR(1 + i % 28), UCHAR(1 + i % 12), USHORT(90 + i % 30)};
        prec->fileTime = CTIME{UCHAR(i % 24), UCHAR(i % 60), UCHAR(i % 60), 0};
        // Selects 0, 7, 14 and so on, 14,286 of the 100,000 records, so that clearing also has a
        // selection count to bring down.
        if (i % 7 == 0)
            prec->recc.flRecordAttr |= CRA_SELECTED;
        InsertFileRecord(hwndList, prec, FALSE);
    }
    WinSendMsg(hwndList, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    Pump();
}

void ClearList100k(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Fill(kRecords);
        state.ResumeTiming();
        RemoveFileRecords(TRUE);
        // Messages the removal left queued are dispatched off the clock.
        state.PauseTiming();
        Pump();
        if (listFileCount != 0 || QuerySelectedCount(hwndList) != 0)
            state.SkipWithError("records left after clearing");
        state.ResumeTiming();
    }
}
// One pass per repetition, as each needs its own untimed fill of the list.
BENCHMARK(ClearList100k)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    habBench = WinInitialize(0);
    WinCreateMsgQueue(habBench, 0);
    WinRegisterClass(habBench, "TarnwickClient", MainClientProc, CS_SIZEREDRAW, 4);
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_NOBYTEALIGN;
    hwndBenchFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "TarnwickClient", "Quorvane", 0, NULLHANDLE,
                                        ID_MAINWND, &hwndClient);
    // Set before the frame is first sized and shown, so the messages this sends find them in
    // place.
    winfo.flOptions = 0x01FE0232;
    winfo.flView = WV_DETAILS;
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
    // Takes the child windows with it while the entries still exist; the vector is freed only
    // after main returns.
    WinDestroyWindow(hwndBenchFrame);
    return 0;
}
