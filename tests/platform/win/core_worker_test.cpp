// The calls the program's worker threads make on windows of the main thread,
// each made from a worker while the main thread runs its message loop: once
// from a thread with a message queue and once from a thread without one.
#include "pmtest.h"

#include "win/container.h"
#include "win/testhooks.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr ULONG UM_ADD = WM_USER + 1;
constexpr ULONG UM_NOTE = WM_USER + 2;
constexpr ULONG kTimerId = 7;

std::atomic<int> timerTicks{0};
std::atomic<int> paints{0};
std::atomic<LONG> lastNote{0};

MRESULT EXPENTRY WorkerTestProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case UM_ADD:
        return MRFROMLONG(LONGFROMMP(mp1) + 1);
    case UM_NOTE:
        lastNote = LONGFROMMP(mp1);
        return nullptr;
    case WM_TIMER:
        if (SHORT1FROMMP(mp1) == kTimerId)
            ++timerTicks;
        return nullptr;
    case WM_PAINT: {
        RECTL rcl;
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rcl);
        WinEndPaint(hps);
        ++paints;
        return nullptr;
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// GetParam(): whether the worker has a message queue of its own.
class WorkerCallTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        hab = pmtest::StartWindowSystem();
        ASSERT_TRUE(WinRegisterClass(hab, "WorkerCallTest", WorkerTestProc, CS_SIZEREDRAW, 4));
        ULONG fcf = FCF_TITLEBAR | FCF_SIZEBORDER;
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "WorkerCallTest", "Worker calls", 0, NULLHANDLE, 0,
                                   &client);
        ASSERT_NE(frame, NULLHANDLE);
        WinSetWindowPos(frame, HWND_TOP, 20, 20, 300, 200, SWP_SIZE | SWP_MOVE | SWP_SHOW);
        timerTicks = 0;
        paints = 0;
        lastNote = 0;
        pm::test::ClearMessageBoxLog();
    }
    void TearDown() override
    {
        WinDestroyWindow(frame);
        pmtest::Settle();
    }

    // Runs fn on a new thread, with a queue when the parameter says so; done
    // is set when it ends.
    std::thread StartWorker(const std::function<void()> &fn, std::atomic<bool> &done)
    {
        return std::thread([&fn, &done, withQueue = GetParam()] {
            HAB habWorker = NULLHANDLE;
            HMQ hmqWorker = NULLHANDLE;
            if (withQueue) {
                habWorker = WinInitialize(0);
                hmqWorker = WinCreateMsgQueue(habWorker, 0);
            }
            fn();
            if (hmqWorker) {
                WinDestroyMsgQueue(hmqWorker);
                WinTerminate(habWorker);
            }
            done = true;
        });
    }

    // Runs fn on a worker while this thread runs its message loop; TRUE
    // when it ended in time.
    bool OnWorker(const std::function<void()> &fn)
    {
        std::atomic<bool> done{false};
        std::thread worker = StartWorker(fn, done);
        bool ended = pmtest::RunUntil([&] { return done.load(); });
        worker.join();
        return ended;
    }

    struct BusyRun {
        bool timedOut;
    };
    // Runs fn on a new thread while this thread dispatches nothing, as when
    // it is busy; a worker that waits for an answer from it never ends, and
    // is taken for one after pmtest::kHang.
    BusyRun OnWorkerWhileMainIsBusy(const std::function<void()> &fn)
    {
        std::atomic<bool> done{false};
        std::thread worker = StartWorker(fn, done);
        auto deadline = std::chrono::steady_clock::now() + pmtest::kHang;
        while (!done.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        bool timedOut = !done.load();
        if (timedOut) // let a worker stuck waiting for an answer finish
            pmtest::RunUntil([&] { return done.load(); });
        worker.join();
        return {timedOut};
    }

    HAB hab = NULLHANDLE;
    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
};

TEST_P(WorkerCallTest, SentMessagesAreAnsweredAndPostedOnesArrive)
{
    LONG sum = 0;
    BOOL posted = FALSE;
    ASSERT_TRUE(OnWorker([&] {
        for (LONG i = 0; i < 100; ++i)
            sum += LONGFROMMR(WinSendMsg(client, UM_ADD, MPFROMLONG(i), nullptr));
        posted = WinPostMsg(client, UM_NOTE, MPFROMLONG(1234), nullptr);
    }));
    EXPECT_EQ(sum, 5050);
    EXPECT_TRUE(posted);
    EXPECT_TRUE(pmtest::RunUntil([] { return lastNote.load() == 1234; }));
}

TEST_P(WorkerCallTest, TimerOfAMainThreadWindowStartsAndStops)
{
    ULONG idStarted = 0;
    ASSERT_TRUE(OnWorker([&] { idStarted = WinStartTimer(hab, client, kTimerId, 10); }));
    EXPECT_EQ(idStarted, kTimerId);
    EXPECT_TRUE(pmtest::RunUntil([] { return timerTicks.load() >= 2; }));

    BOOL stopped = FALSE;
    ASSERT_TRUE(OnWorker([&] { stopped = WinStopTimer(hab, client, kTimerId); }));
    EXPECT_TRUE(stopped);
    int ticksAtStop = timerTicks.load();
    // A timer of eight periods started now ticks after any tick the
    // stopped one would still give.
    EXPECT_TRUE(pmtest::Settle(std::chrono::milliseconds(80)));
    EXPECT_EQ(timerTicks.load(), ticksAtStop);
}

TEST_P(WorkerCallTest, MessageBoxIsShownByTheMainThreadWhileTheWorkerWaits)
{
    pm::test::AnswerNextMessageBox([](const pm::test::MessageBoxRecord &) { return ULONG(MBID_YES); });
    ULONG answer = 0;
    ASSERT_TRUE(OnWorker([&] {
        answer = WinMessageBox(HWND_DESKTOP, frame, "Searching was cancelled.", "Find", 0,
                               MB_YESNO | MB_ICONQUESTION);
    }));
    EXPECT_EQ(answer, ULONG(MBID_YES));
    auto log = pm::test::MessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "Searching was cancelled.");
}

TEST_P(WorkerCallTest, WindowTextWordsAndInvalidation)
{
    WinSetWindowULong(client, 0, 0xC0FFEEu);
    ULONG word = 0;
    BOOL textSet = FALSE, invalidated = FALSE;
    int paintsBefore = paints.load();
    ASSERT_TRUE(OnWorker([&] {
        word = WinQueryWindowULong(client, 0);
        textSet = WinSetWindowText(frame, "Searching C:\\DATA");
        invalidated = WinInvalidateRect(client, nullptr, FALSE);
    }));
    EXPECT_EQ(word, 0xC0FFEEu);
    EXPECT_TRUE(textSet);
    EXPECT_TRUE(invalidated);
    CHAR szTitle[64] = "";
    WinQueryWindowText(frame, sizeof szTitle, szTitle);
    EXPECT_STREQ(szTitle, "Searching C:\\DATA");
    EXPECT_TRUE(pmtest::RunUntil([&] { return paints.load() > paintsBefore; }));
}

TEST_P(WorkerCallTest, ContainerRecordsAreAllocatedInsertedCountedAndRemoved)
{
    RECTL rcl;
    WinQueryWindowRect(client, &rcl);
    HWND cnr = WinCreateWindow(client, WC_CONTAINER, nullptr, CCS_EXTENDSEL | WS_VISIBLE, 0, 0, rcl.xRight,
                               rcl.yTop, client, HWND_TOP, 100, nullptr, nullptr);
    ASSERT_NE(cnr, NULLHANDLE);
    static CHAR szName[] = "FOUND.TXT";
    ULONG cInserted = 0, cAfterRemove = 99;
    ASSERT_TRUE(OnWorker([&] {
        for (int i = 0; i < 20; ++i) {
            auto *r = static_cast<PRECORDCORE>(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(0), MPFROMSHORT(1)));
            if (!r)
                return;
            r->pszIcon = r->pszText = r->pszName = szName;
            RECORDINSERT ri{sizeof(RECORDINSERT), (PRECORDCORE)CMA_END, nullptr, FALSE, CMA_TOP, 1};
            WinSendMsg(cnr, CM_INSERTRECORD, r, &ri);
        }
        CNRINFO ci{};
        WinSendMsg(cnr, CM_QUERYCNRINFO, &ci, MPFROMLONG(sizeof ci));
        cInserted = ci.cRecords;
        WinSendMsg(cnr, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE | CMA_INVALIDATE));
        WinSendMsg(cnr, CM_QUERYCNRINFO, &ci, MPFROMLONG(sizeof ci));
        cAfterRemove = ci.cRecords;
    }));
    EXPECT_EQ(cInserted, 20u);
    EXPECT_EQ(cAfterRemove, 0u);
    WinDestroyWindow(cnr);
}

// A subclass of the container that notes on which thread records reach it.
PFNWP pfnCnrProc;
std::atomic<int> allocsSeen{0}, insertsSeen{0};
std::thread::id insertThread;

MRESULT EXPENTRY CountingCnrProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == CM_ALLOCRECORD)
        ++allocsSeen;
    if (msg == CM_INSERTRECORD) {
        ++insertsSeen;
        insertThread = std::this_thread::get_id();
    }
    return pfnCnrProc(hwnd, msg, mp1, mp2);
}

// Allocation, invalidation and the parent's handle take a worker no round
// trip: they are done while the main thread answers nothing. Inserting still reaches the
// subclass on the main thread.
TEST_P(WorkerCallTest, AllocationInvalidationAndParentNeedNoAnswerFromTheMainThread)
{
    RECTL rcl;
    WinQueryWindowRect(client, &rcl);
    HWND cnr = WinCreateWindow(client, WC_CONTAINER, nullptr, CCS_EXTENDSEL | WS_VISIBLE, 0, 0, rcl.xRight,
                               rcl.yTop, client, HWND_TOP, 100, nullptr, nullptr);
    ASSERT_NE(cnr, NULLHANDLE);
    pfnCnrProc = WinSubclassWindow(cnr, CountingCnrProc);
    allocsSeen = insertsSeen = 0;
    // The paints of the window shown are done before the count is taken.
    pmtest::Settle(std::chrono::milliseconds(20));
    int paintsBefore = paints.load();

    static CHAR szName[] = "FOUND.TXT";
    std::vector<PRECORDCORE> recs;
    BOOL invalidated = FALSE, invalidatedGone = TRUE;
    HWND hwndParent = NULLHANDLE;
    ASSERT_FALSE(OnWorkerWhileMainIsBusy([&] {
        hwndParent = WinQueryWindow(cnr, QW_PARENT);
        for (int i = 0; i < 50; ++i) {
            auto *r = static_cast<PRECORDCORE>(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(16), MPFROMSHORT(1)));
            if (r)
                recs.push_back(r);
        }
        RECTL rclPart = {0, 0, 10, 10};
        invalidated = WinInvalidateRect(client, &rclPart, FALSE);
        invalidatedGone = WinInvalidateRect(HWND(0xDEAD0), nullptr, FALSE);
    }).timedOut);
    ASSERT_EQ(recs.size(), 50u);
    EXPECT_EQ(hwndParent, client);
    EXPECT_EQ(allocsSeen.load(), 0);
    EXPECT_TRUE(invalidated);
    EXPECT_FALSE(invalidatedGone);
    EXPECT_TRUE(pmtest::RunUntil([&] { return paints.load() > paintsBefore; }));

    ULONG cRecords = 0;
    ASSERT_TRUE(OnWorker([&] {
        for (size_t i = 0; i < recs.size(); ++i) {
            if (i % 2) // every other one is inserted; the rest go with the container
                continue;
            recs[i]->pszIcon = recs[i]->pszText = recs[i]->pszName = szName;
            RECORDINSERT ri{sizeof(RECORDINSERT), (PRECORDCORE)CMA_END, nullptr, FALSE, CMA_TOP, 1};
            cRecords = LONGFROMMR(WinSendMsg(cnr, CM_INSERTRECORD, recs[i], &ri));
        }
    }));
    EXPECT_EQ(cRecords, 25u);
    EXPECT_EQ(insertsSeen.load(), 25);
    EXPECT_EQ(insertThread, std::this_thread::get_id());
    WinDestroyWindow(cnr);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutQueue, WorkerCallTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "WorkerWithQueue" : "WorkerWithoutQueue";
                         });

// Senders that end (and free their queues) right after their answer while
// the main thread is still signalling them: the reply must outlive both.
TEST(WorkerLifetime, SendersEndingRightAfterTheirAnswerAreSafe)
{
    HAB hab = pmtest::StartWindowSystem();
    ASSERT_TRUE(WinRegisterClass(hab, "WorkerLifetime", WorkerTestProc, 0, 4));
    HWND hwnd = WinCreateWindow(HWND_OBJECT, "WorkerLifetime", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 1, nullptr,
                                nullptr);
    ASSERT_NE(hwnd, NULLHANDLE);
    std::atomic<int> answered{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 40; ++i) {
        workers.emplace_back([&, i] {
            HAB h = NULLHANDLE;
            HMQ q = NULLHANDLE;
            if (i % 2) {
                h = WinInitialize(0);
                q = WinCreateMsgQueue(h, 0);
            }
            if (LONGFROMMR(WinSendMsg(hwnd, UM_ADD, MPFROMLONG(i), nullptr)) == ULONG(i + 1))
                ++answered;
            if (q)
                WinDestroyMsgQueue(q);
        });
    }
    EXPECT_TRUE(pmtest::RunUntil([&] { return answered.load() == 40; }));
    for (auto &t : workers)
        t.join();
    WinDestroyWindow(hwnd);
}

} // namespace
