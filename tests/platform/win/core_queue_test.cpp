// Queues, sends across threads, posting order, subclassing and timers.
#include "pmtest.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

namespace {

// Numbers from WM_USER up are left to applications, so these do not collide with PM's own
// messages.
constexpr ULONG UM_ADD = WM_USER + 1;
constexpr ULONG UM_CHAIN = WM_USER + 2;
constexpr ULONG UM_SEQ = WM_USER + 3;

// Filled by TestProc on the main thread, which owns the window, even when a worker posted the
// message or started the timer; hence no lock. SetUp empties this one, while the timer tests clear
// timerTicks themselves.
std::vector<ULONG> seen;
std::vector<std::chrono::steady_clock::time_point> timerTicks;
// The worker stores its window here before it sends UM_CHAIN, and TestProc reads it while that
// worker waits, so the write comes before the read.
HWND hwndWorkerObject = NULLHANDLE;

// Serves windows of two threads: it runs on the main thread for "QueueTest" windows and on the
// worker for the "QueueWorker" one.
MRESULT EXPENTRY TestProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    // Adding one makes the answer differ from the argument, so a result that merely echoes it, or
    // is zero, does not pass.
    case UM_ADD:
        return MRFROMLONG(LONGFROMMP(mp1) + 1);
    // With 4 the inner send gives 5 and the answer is 50. Here the main thread waits for the
    // worker while the worker waits for it; if a waiting sender served no incoming sends, neither
    // would go on.
    case UM_CHAIN:
        // Sent by a worker that waits: its own window must still answer.
        return MRFROMLONG(LONGFROMMR(WinSendMsg(hwndWorkerObject, UM_ADD, mp1, nullptr)) * 10);
    case UM_SEQ:
        seen.push_back(LONGFROMMP(mp1));
        return nullptr;
    case WM_TIMER:
        timerTicks.push_back(std::chrono::steady_clock::now());
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// The window belongs to the main thread, so sends and posts to it are handled only while that
// thread runs a loop.
class QueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hab = pmtest::StartWindowSystem();
        ASSERT_TRUE(WinRegisterClass(hab, "QueueTest", TestProc, 0, 4));
        // Created without WS_VISIBLE: messages and timers do not need it on screen.
        hwnd = WinCreateWindow(HWND_DESKTOP, "QueueTest", "", 0, 0, 0, 10, 10, NULLHANDLE, HWND_TOP, 1, nullptr,
                               nullptr);
        ASSERT_NE(hwnd, NULLHANDLE);
        seen.clear();
    }
    void TearDown() override { WinDestroyWindow(hwnd); }

    HAB hab = NULLHANDLE;
    HWND hwnd = NULLHANDLE;
};

TEST_F(QueueTest, CrossThreadSendReturnsTheProcedureResult)
{
    std::atomic<ULONG> result{0};
    std::atomic<bool> done{false};
    // A thread needs its own anchor block and message queue before it uses windows, and gives them
    // back in the reverse order.
    std::thread worker([&] {
        HAB h = WinInitialize(0);
        HMQ q = WinCreateMsgQueue(h, 0);
        // Blocks until the main thread has run TestProc, which happens in the RunUntil below.
        result = LONGFROMMR(WinSendMsg(hwnd, UM_ADD, MPFROMLONG(41), nullptr));
        WinDestroyMsgQueue(q);
        WinTerminate(h);
        done = true;
    });
    // The loop has to come before the join. Joined first, the main thread would never answer the
    // send and the worker would never end.
    EXPECT_TRUE(pmtest::RunUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(result.load(), 42u);
}

TEST_F(QueueTest, WaitingSenderAnswersMessagesSentToItsOwnWindows)
{
    std::atomic<ULONG> result{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        HAB h = WinInitialize(0);
        HMQ q = WinCreateMsgQueue(h, 0);
        WinRegisterClass(h, "QueueWorker", TestProc, 0, 0);
        // An object window is never shown and just takes messages. As the worker creates it,
        // UM_ADD sent to it has to run on the worker.
        hwndWorkerObject = WinCreateWindow(HWND_OBJECT, "QueueWorker", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 2,
                                           nullptr, nullptr);
        result = LONGFROMMR(WinSendMsg(hwnd, UM_CHAIN, MPFROMLONG(4), nullptr));
        WinDestroyWindow(hwndWorkerObject);
        WinDestroyMsgQueue(q);
        done = true;
    });
    EXPECT_TRUE(pmtest::RunUntil([&] { return done.load(); }));
    worker.join();
    // 4 + 1 from the worker's window, times 10 in the main thread's.
    EXPECT_EQ(result.load(), 50u);
}

TEST_F(QueueTest, SendDuringNestedLoopOfTheMainThreadIsAnswered)
{
    // The main thread sits in an inner loop (as a modal dialog does) while
    // workers send to its window.
    std::atomic<int> answered{0};
    std::vector<std::thread> workers;
    // Four workers with 50 sends each make the 200 answers waited for below.
    for (int i = 0; i < 4; ++i) {
        workers.emplace_back([&, i] {
            HAB h = WinInitialize(0);
            HMQ q = WinCreateMsgQueue(h, 0);
            // Each send has a number of its own: worker 3 sends 300 to 349 and expects 301 to 350.
            // An answer handed to the wrong sender is therefore not counted.
            for (int n = 0; n < 50; ++n)
                if (LONGFROMMR(WinSendMsg(hwnd, UM_ADD, MPFROMLONG(i * 100 + n), nullptr)) == ULONG(i * 100 + n + 1))
                    ++answered;
            WinDestroyMsgQueue(q);
        });
    }
    // The outer loop's condition itself runs a loop, so the sends are answered one level down.
    // When the inner one has seen 200 answers, its true result ends the outer one too.
    EXPECT_TRUE(pmtest::RunUntil([&] { return pmtest::RunUntil([&] { return answered.load() == 200; }); }));
    for (auto &t : workers)
        t.join();
    EXPECT_EQ(answered.load(), 200);
}

TEST_F(QueueTest, PostedMessagesKeepTheirOrderAcrossThreads)
{
    // No loop runs while these are posted, so all 500 are still queued when the worker adds its
    // own behind them.
    for (ULONG i = 0; i < 500; ++i)
        WinPostMsg(hwnd, UM_SEQ, MPFROMLONG(i), nullptr);
    std::thread worker([&] {
        for (ULONG i = 500; i < 1000; ++i)
            WinPostMsg(hwnd, UM_SEQ, MPFROMLONG(i), nullptr);
    });
    // Joining without a loop is fine here, since a post does not wait for the receiver as a send
    // does.
    worker.join();
    EXPECT_TRUE(pmtest::RunUntil([&] { return seen.size() == 1000; }));
    // The posted values count up from 0, so each must equal its position.
    for (ULONG i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], i);
}

// Who saw a message, 's' for the subclass and 'c' for the class procedure, and which message it
// was, in the order of the calls.
std::vector<std::pair<char, ULONG>> chain;
// Must be set before the subclassed window gets its next message, as RecordingSubclassProc calls
// through it unchecked.
PFNWP pfnOld = nullptr;

MRESULT EXPENTRY RecordingClassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    chain.emplace_back('c', msg);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY RecordingSubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    chain.emplace_back('s', msg);
    return pfnOld(hwnd, msg, mp1, mp2);
}

TEST_F(QueueTest, SubclassSeesEveryMessageBeforeTheClassProcedure)
{
    ASSERT_TRUE(WinRegisterClass(hab, "Recording", RecordingClassProc, 0, 0));
    HWND w = WinCreateWindow(hwnd, "Recording", "", WS_VISIBLE, 0, 0, 5, 5, hwnd, HWND_TOP, 3, nullptr, nullptr);
    pfnOld = WinSubclassWindow(w, RecordingSubclassProc);
    ASSERT_EQ(pfnOld, RecordingClassProc);
    // Messages from creation reached the class procedure alone and would upset the pairs.
    chain.clear();
    // The four calls cover a sent message, a posted one, and those the system sends by itself for
    // a change of size and of text.
    WinSendMsg(w, UM_SEQ, nullptr, nullptr);
    WinPostMsg(w, UM_ADD, nullptr, nullptr);
    WinSetWindowPos(w, HWND_TOP, 0, 0, 8, 8, SWP_SIZE);
    WinSetWindowText(w, "x");
    // Four messages at least, each recorded twice.
    EXPECT_TRUE(pmtest::RunUntil([&] { return chain.size() >= 8; }));
    ASSERT_EQ(chain.size() % 2, 0u);
    // Both procedures record before they pass a message on, so one that the default procedure
    // sends in turn starts after its parent's pair is complete, and the pairs stay side by side.
    for (size_t i = 0; i < chain.size(); i += 2) {
        EXPECT_EQ(chain[i].first, 's');
        EXPECT_EQ(chain[i + 1].first, 'c');
        EXPECT_EQ(chain[i].second, chain[i + 1].second);
    }
    WinDestroyWindow(w);
}

TEST_F(QueueTest, RestartedTimerFiresOnceAPeriodAfterTheRestart)
{
    using namespace std::chrono;
    constexpr auto period = milliseconds(300);
    timerTicks.clear();
    ASSERT_NE(WinStartTimer(hab, hwnd, 7, ULONG(period.count())), 0u);
    // Restarted halfway through its period. No loop runs meanwhile, so no
    // tick of the first start can come between, however long this thread
    // is kept from running: even one already due must not come.
    std::this_thread::sleep_for(period / 2);
    // Taken before the call, so the measured time cannot come out shorter than the real one. A
    // tick left from the first start would be due about 150 ms after this point and fail the check
    // against 300.
    auto restart = steady_clock::now();
    // The same window and id restart the running timer instead of adding a second one, and the id
    // comes back.
    ASSERT_EQ(WinStartTimer(hab, hwnd, 7, ULONG(period.count())), 7u);
    bool ok = pmtest::RunUntil([&] { return !timerTicks.empty(); });
    // Stopped before the assertions, so a failed one does not leave the timer running.
    WinStopTimer(hab, hwnd, 7);
    ASSERT_TRUE(ok);
    EXPECT_EQ(timerTicks.size(), 1u);
    EXPECT_GE(timerTicks.front() - restart, period);
}

// A loop of Qt's own entered from ours (a Qt dialog's, such as the warning a
// file dialog shows, or a drag's) still dispatches the timers, as PM's
// modal loops do: the status clock goes on while it is open. The loop ends
// once the timer has ticked three times; only a real hang reaches the limit.
TEST_F(QueueTest, TimersTickInsideQtsOwnLoops)
{
    timerTicks.clear();
    ASSERT_NE(WinStartTimer(hab, hwnd, 11, 20), 0u);
    bool ended = false;
    size_t ticksInLoop = 0;
    // Runs from inside RunUntil's loop, which puts the Qt loop below one of ours.
    QTimer::singleShot(0, [&] {
        QEventLoop loop;
        QTimer check;
        // TestProc only records ticks and knows nothing of the loop, so a Qt timer looks at the
        // count every 5 ms.
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (timerTicks.size() >= 3)
                loop.quit();
        });
        check.start(5);
        // Shorter than the 120 seconds RunUntil is given, so if no ticks come the inner loop ends
        // first and the count below reports the failure.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        // Copied before control returns to the outer loop, whose ticks must not count.
        ticksInLoop = timerTicks.size();
        ended = true;
    });
    EXPECT_TRUE(pmtest::RunUntil([&] { return ended; }, std::chrono::seconds(120)));
    WinStopTimer(hab, hwnd, 11);
    EXPECT_GE(ticksInLoop, 3u);
}

// Counted on the worker, reset and read on the main thread, hence atomic.
std::atomic<int> workerTicks{0};

MRESULT EXPENTRY WorkerTimerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg != WM_TIMER)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    // WM_TIMER carries the timer's id in the low half of mp1. The third tick stops the timer and
    // posts WM_QUIT to the worker's own queue, where WinGetMsg answers FALSE and ends the loop.
    if (++workerTicks == 3) {
        WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, SHORT1FROMMP(mp1));
        WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
    }
    return nullptr;
}

// A worker's timer ticks in the worker's own loop, and a timer the worker
// starts on a window of the main thread ticks in the main thread's loop.
TEST_F(QueueTest, TimersStartedFromAWorkerThreadTick)
{
    workerTicks = 0;
    timerTicks.clear();
    std::atomic<bool> done{false};
    std::atomic<ULONG> mainTimer{0};
    std::thread worker([&] {
        HAB h = WinInitialize(0);
        HMQ q = WinCreateMsgQueue(h, 0);
        WinRegisterClass(h, "QueueTimerWorker", WorkerTimerProc, 0, 0);
        HWND obj = WinCreateWindow(HWND_OBJECT, "QueueTimerWorker", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 3,
                                   nullptr, nullptr);
        // Called on the worker, but the window is the main thread's, so the ticks go to TestProc
        // there and not into the loop below.
        mainTimer = WinStartTimer(h, hwnd, 9, 20);
        // The loop is entered only with the timer running: without ticks no WM_QUIT would be
        // posted, and the worker would never end.
        if (WinStartTimer(h, obj, 5, 20)) {
            QMSG qmsg;
            while (WinGetMsg(h, &qmsg, NULLHANDLE, 0, 0))
                WinDispatchMsg(h, &qmsg);
        }
        WinDestroyWindow(obj);
        WinDestroyMsgQueue(q);
        WinTerminate(h);
        done = true;
    });
    // Both conditions are needed, as the worker may have its three ticks before the main thread
    // has handled two.
    EXPECT_TRUE(pmtest::RunUntil([&] { return done.load() && timerTicks.size() >= 2; }));
    worker.join();
    WinStopTimer(hab, hwnd, 9);
    EXPECT_EQ(mainTimer.load(), 9u);
    EXPECT_EQ(workerTicks.load(), 3);
    EXPECT_GE(timerTicks.size(), 2u);
}

// A look for WM_QUIT alone sees a SIGTERM at once, without running the
// events (a loop that asks between units of work is not entered again), and
// the signal gives one WM_QUIT only.
TEST_F(QueueTest, APeekForQuitSeesASignalWithoutRunningEvents)
{
    bool ran = false;
    // A probe: it fires as soon as events are processed, so ran staying false shows that the peeks
    // processed none.
    QTimer::singleShot(0, [&ran] { ran = true; });
    QMSG qmsg{};
    EXPECT_FALSE(WinPeekMsg(hab, &qmsg, NULLHANDLE, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    // raise() returns after the handler has run in this thread, so the next peek needs no wait.
    ASSERT_EQ(raise(SIGTERM), 0);
    // PM_NOREMOVE leaves the message in place, which is why the following peek still finds it and
    // takes it out.
    EXPECT_TRUE(WinPeekMsg(hab, &qmsg, NULLHANDLE, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    EXPECT_TRUE(WinPeekMsg(hab, &qmsg, NULLHANDLE, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(qmsg.msg, ULONG(WM_QUIT));
    EXPECT_FALSE(ran);
    pmtest::RunUntil([&ran] { return ran; });
    // Gives anything the signal left behind the chance to turn into another WM_QUIT before the
    // last peek.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(WinPeekMsg(hab, &qmsg, NULLHANDLE, WM_QUIT, WM_QUIT, PM_REMOVE)) << "a second WM_QUIT";
}

TEST(QueueHandles, InvalidHandlesFailQuietly)
{
    HAB hab = pmtest::StartWindowSystem();
    // A number that belongs to no window. The calls below must report failure by their return
    // value, not crash.
    const HWND bogus = 0x7ffffff0;
    EXPECT_EQ(WinSendMsg(bogus, WM_USER, nullptr, nullptr), nullptr);
    EXPECT_FALSE(WinPostMsg(bogus, WM_USER, nullptr, nullptr));
    EXPECT_FALSE(WinDestroyWindow(bogus));
    EXPECT_EQ(WinQueryWindow(bogus, QW_PARENT), NULLHANDLE);
    EXPECT_EQ(WinWindowFromID(bogus, 1), NULLHANDLE);
    EXPECT_FALSE(WinSetWindowPos(bogus, HWND_TOP, 0, 0, 1, 1, SWP_SIZE));
    SWP swp;
    EXPECT_FALSE(WinQueryWindowPos(bogus, &swp));
    EXPECT_FALSE(WinShowWindow(bogus, TRUE));
    EXPECT_FALSE(WinEnableWindow(bogus, TRUE));
    EXPECT_FALSE(WinSetWindowText(bogus, "x"));
    // Filled beforehand to show that a failed query still leaves an empty string, not the caller's
    // old bytes.
    char buf[8] = "abc";
    EXPECT_EQ(WinQueryWindowText(bogus, sizeof buf, buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(WinSubclassWindow(bogus, TestProc), nullptr);
    EXPECT_EQ(WinStartTimer(hab, bogus, 1, 10), 0u);
    EXPECT_FALSE(WinSetWindowULong(bogus, QWL_USER, 1));
    EXPECT_EQ(WinQueryWindowULong(bogus, QWL_STYLE), 0u);
    EXPECT_EQ(WinCreateWindow(bogus, WC_FRAME, "", 0, 0, 0, 1, 1, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr),
              NULLHANDLE);
    // Here the parent is valid and only the class is unknown.
    EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, "NoSuchClass", "", 0, 0, 0, 1, 1, NULLHANDLE, HWND_TOP, 1, nullptr,
                              nullptr),
              NULLHANDLE);
    EXPECT_EQ(WinBeginPaint(bogus, NULLHANDLE, nullptr), NULLHANDLE);
    // The same rule for a presentation space handle that WinBeginPaint never gave out.
    EXPECT_FALSE(WinEndPaint(0x12345));
    EXPECT_FALSE(WinFillRect(0x12345, nullptr, CLR_RED));
}

} // namespace
