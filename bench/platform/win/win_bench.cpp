// Message traffic of the window system: a cross-thread WinSendMsg round trip
// and WinPostMsg followed by dispatch through the main thread's loop.
// Run with QT_QPA_PLATFORM=offscreen; report medians with
// --benchmark_repetitions=N --benchmark_report_aggregates_only=true.
#include "os2.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

constexpr ULONG UM_PING = WM_USER + 1;
constexpr ULONG UM_COUNT = WM_USER + 2;
constexpr ULONG UM_STOP = WM_USER + 3;

std::atomic<long> counted{0};

MRESULT EXPENTRY BenchProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case UM_PING:
        return MRFROMLONG(LONGFROMMP(mp1) + 1);
    case UM_COUNT:
        counted.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

HAB hab;
HWND hwndTarget;

// The main thread answers sends while a worker measures the round trips.
void CrossThreadSend(benchmark::State &state)
{
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        HAB h = WinInitialize(0);
        HMQ q = WinCreateMsgQueue(h, 0);
        for (auto _ : state) {
            MRESULT r = WinSendMsg(hwndTarget, UM_PING, MPFROMLONG(1), nullptr);
            benchmark::DoNotOptimize(r);
        }
        WinDestroyMsgQueue(q);
        finished = true;
        WinPostMsg(hwndTarget, UM_STOP, nullptr, nullptr);
    });
    QMSG qmsg;
    while (!finished && WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &qmsg);
    worker.join();
}
BENCHMARK(CrossThreadSend)->UseRealTime()->MinTime(1.0);

// Messages posted and dispatched per second on one thread.
void PostAndDispatch(benchmark::State &state)
{
    constexpr int batch = 1000;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i)
            WinPostMsg(hwndTarget, UM_COUNT, nullptr, nullptr);
        QMSG qmsg;
        for (int i = 0; i < batch && WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0); ++i)
            WinDispatchMsg(hab, &qmsg);
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(PostAndDispatch)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "Bench", BenchProc, 0, 0);
    hwndTarget = WinCreateWindow(HWND_OBJECT, "Bench", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
