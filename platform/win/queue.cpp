// Anchor blocks, message queues, sent and posted messages, timers and the
// message loop. The window-system thread's loop drives Qt: waiting for a
// message means running Qt's event dispatcher until something arrives.
#include "win/internal.h"
#include "win/testhooks.h"
#include "dos/dos.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace pm::win {

namespace {

using Clock = std::chrono::steady_clock;

// Lives on the window-system thread: answers sent messages inside any Qt
// event loop (Qt's own modal loops included) and wakes the dispatcher for
// the next timer. Other threads nudge it through an eventfd rather than by
// posting a Qt event: nothing they allocate crosses to this thread, and the
// wake-up is a plain system call that every tool can see.
class GuiPump : public QObject {
public:
    GuiPump() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        waker.setSingleShot(true);
        waker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&waker, &QTimer::timeout, this, [] {
            if (MsgQueue *q = WinSystem::Get().CurrentQueue())
                q->DispatchTimersInQtLoop();
        });
        if (fd_ < 0)
            return;
        auto *notifier = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        QObject::connect(notifier, &QSocketNotifier::activated, [this] {
            uint64_t count = 0;
            ssize_t n = read(fd_, &count, sizeof count);
            (void)n;
            if (MsgQueue *q = WinSystem::Get().CurrentQueue())
                q->ProcessIncoming();
        });
    }
    ~GuiPump() override
    {
        if (fd_ >= 0)
            close(fd_);
    }

    // Callable from any thread.
    void Nudge()
    {
        uint64_t one = 1;
        ssize_t n = write(fd_, &one, sizeof one);
        (void)n;
    }

    QTimer waker;

private:
    int fd_;
};

// Made on the window-system thread when its queue is created, before any
// other thread can nudge it.
GuiPump *Pump()
{
    static GuiPump *pump = [] {
        auto *p = new GuiPump;
        p->setParent(QCoreApplication::instance());
        return p;
    }();
    return pump;
}

ULONG NowMs()
{
    return ULONG(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Waking a sleeping thread costs tens of microseconds on an idle machine,
// far more than a message round trip: a thread that saw a sent message
// within the last 2 ms polls for up to 50 us before it sleeps. It yields
// its processor every few microseconds meanwhile: when the thread it waits
// for shares that processor (a busy machine, or a single free core), a
// plain spin would keep it from running until the spin ends.
constexpr int64_t kRecentNs = 2'000'000;
constexpr int64_t kSpinNs = 50'000;

bool Spin(const MsgQueue &q, const std::function<bool()> &ready)
{
    int64_t start = NowNs();
    if (start - q.lastSentNs.load(std::memory_order_relaxed) > kRecentNs)
        return ready();
    for (unsigned n = 1;; ++n) {
        if (ready())
            return true;
        __builtin_ia32_pause();
        if (n % 64 == 0) {
            if (NowNs() - start >= kSpinNs)
                break;
            std::this_thread::yield();
        }
    }
    return ready();
}

bool Matches(const QMSG &m, HWND hwndFilter, ULONG first, ULONG last)
{
    if (hwndFilter && m.hwnd != hwndFilter)
        return false;
    if (first == 0 && last == 0)
        return true;
    if (first <= last)
        return m.msg >= first && m.msg <= last;
    return m.msg >= first || m.msg <= last;
}

} // namespace

void MsgQueue::Post(const QMSG &qmsg)
{
    {
        std::lock_guard lock(mu);
        posted.push_back(qmsg);
        waiting.fetch_add(1);
    }
    // The owning thread is awake when it posts to itself, and a
    // window-system thread polling in its own loop sees the counter (as in
    // Enqueue); otherwise the thread may be asleep.
    if (std::this_thread::get_id() != thread && !(gui && spinning.load()))
        Wake();
}

void MsgQueue::Deliver(SentMessage *sm)
{
    lastSentNs.store(NowNs(), std::memory_order_relaxed);
    if (sm->sender)
        sm->sender->lastSentNs.store(NowNs(), std::memory_order_relaxed);
    Enqueue(sm);
}

void MsgQueue::DeliverCall(std::function<MRESULT()> fn)
{
    auto *sm = new SentMessage;
    sm->call = std::move(fn);
    sm->detached = true;
    Enqueue(sm);
}

void MsgQueue::Enqueue(SentMessage *sm)
{
    {
        std::lock_guard lock(mu);
        incoming.push_back(sm);
        waiting.fetch_add(1);
    }
    cv.notify_all();
    // A window-system thread polling in its own loop sees the message; in
    // any other state (asleep, or inside one of Qt's own loops) the pump's
    // nudge reaches it. The counter rose before this test, and the thread clears
    // the flag before its last look at the counter, so one of them sees it.
    if (gui && !spinning.load())
        Pump()->Nudge();
}

void MsgQueue::Wake()
{
    cv.notify_all();
    if (gui) {
        if (auto *d = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread()))
            d->wakeUp();
    }
}

void MsgQueue::ProcessIncoming()
{
    // Most calls find nothing: answer them without the lock.
    if (waiting.load(std::memory_order_acquire) == 0)
        return;
    for (;;) {
        SentMessage *sm = nullptr;
        {
            std::lock_guard lock(mu);
            if (incoming.empty())
                return;
            sm = incoming.front();
            incoming.pop_front();
            waiting.fetch_sub(1, std::memory_order_relaxed);
        }
        MRESULT result = nullptr;
        if (sm->call) {
            result = sm->call();
        } else if (Window *w = Lookup(sm->hwnd)) {
            result = CallProc(w, sm->msg, sm->mp1, sm->mp2);
        }
        Answer(sm, result);
    }
}

void MsgQueue::Answer(SentMessage *sm, MRESULT result)
{
    if (sm->detached) {
        delete sm;
        return;
    }
    // The sender may free sm (and its queue) the moment done is set.
    std::shared_ptr<QueueSignal> reply = sm->reply;
    {
        std::lock_guard lock(reply->mu);
        sm->result = result;
        sm->done = true;
    }
    reply->cv.notify_all();
}

void MsgQueue::WaitFor(SentMessage &sm)
{
    for (;;) {
        ProcessIncoming();
        Spin(*this, [&] { return sm.done.load(std::memory_order_acquire) || waiting.load() > 0; });
        if (sm.done.load(std::memory_order_acquire))
            return;
        std::unique_lock lock(mu);
        if (sm.done)
            return;
        cv.wait(lock, [&] { return sm.done || !incoming.empty(); });
        if (sm.done)
            return;
    }
}

bool MsgQueue::PopPosted(QMSG &qmsg, HWND hwndFilter, ULONG first, ULONG last, bool remove)
{
    if (waiting.load(std::memory_order_acquire) == 0)
        return false;
    std::lock_guard lock(mu);
    auto it = std::find_if(posted.begin(), posted.end(),
                           [&](const QMSG &m) { return Matches(m, hwndFilter, first, last); });
    if (it == posted.end())
        return false;
    qmsg = *it;
    if (remove) {
        posted.erase(it);
        waiting.fetch_sub(1, std::memory_order_relaxed);
    }
    return true;
}

bool MsgQueue::PopTimer(QMSG &qmsg, HWND hwndFilter, bool remove)
{
    auto now = Clock::now();
    for (Timer &t : timers) {
        if (!t.pending && t.due <= now) {
            t.pending = true;
            // The next tick is a period after this one was due, never in the past.
            t.due = std::max(t.due + t.period, now);
        }
    }
    for (Timer &t : timers) {
        if (!t.pending || (hwndFilter && t.hwnd != hwndFilter))
            continue;
        qmsg = QMSG{t.hwnd, WM_TIMER, MPFROMSHORT(t.id), nullptr, NowMs(), {0, 0}, 0};
        if (remove)
            t.pending = false;
        return true;
    }
    return false;
}

Clock::time_point MsgQueue::NextTimerDue()
{
    auto next = Clock::time_point::max();
    for (const Timer &t : timers)
        next = std::min(next, t.due);
    return next;
}

void MsgQueue::ArmWaker()
{
    auto deadline = NextTimerDue();
    if (!gui || deadline == Clock::time_point::max())
        return;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    Pump()->waker.start(int(std::clamp<long long>(ms + 1, 0, 24LL * 3600 * 1000)));
}

void MsgQueue::DispatchTimersInQtLoop()
{
    if (ourLoopLevel < 0 || QThread::currentThread()->loopLevel() <= ourLoopLevel)
        return; // our own loop takes its timers
    QMSG qmsg{};
    while (PopTimer(qmsg, NULLHANDLE, true))
        WinDispatchMsg(hab, &qmsg);
    ArmWaker();
}

// Runs Qt's events at this Qt loop level; a Qt loop entered meanwhile is
// one of Qt's own.
static void ProcessQtEvents(MsgQueue *q, QEventLoop::ProcessEventsFlags flags)
{
    int saved = q->ourLoopLevel;
    q->ourLoopLevel = QThread::currentThread()->loopLevel();
    QCoreApplication::processEvents(flags);
    q->ourLoopLevel = saved;
}

void MsgQueue::WaitForWork(Clock::time_point deadline)
{
    if (gui) {
        ArmWaker();
        spinning.store(true);
        bool ready = Spin(*this, [&] { return waiting.load(std::memory_order_acquire) > 0; });
        spinning.store(false);
        if (ready || waiting.load() > 0)
            return;
        ProcessQtEvents(this, QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (loopDepth <= 1)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return;
    }
    if (Spin(*this, [&] { return waiting.load(std::memory_order_acquire) > 0; }))
        return;
    std::unique_lock lock(mu);
    auto ready = [&] { return !posted.empty() || !incoming.empty(); };
    if (deadline == Clock::time_point::max())
        cv.wait(lock, ready);
    else
        cv.wait_until(lock, deadline, ready);
}

namespace {

// This thread's queue: only this thread creates and destroys it, so the
// pointer needs no lock.
thread_local MsgQueue *tlsQueue = nullptr;

} // namespace

MsgQueue *WinSystem::CurrentQueue()
{
    return tlsQueue;
}

bool WinSystem::HasQueue(const MsgQueue *q)
{
    std::lock_guard lock(mu);
    return std::any_of(queues.begin(), queues.end(), [&](const auto &entry) { return entry.second.get() == q; });
}

MsgQueue *WinSystem::QueueOfThread(std::thread::id tid)
{
    std::lock_guard lock(mu);
    auto it = queues.find(tid);
    return it == queues.end() ? nullptr : it->second.get();
}

namespace {

int quitPipe[2] = {-1, -1};
// Set by the signal and taken by whoever posts its WM_QUIT first: the pipe's
// reader in the event loop, or a look for WM_QUIT that runs no events.
std::atomic<bool> quitSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnQuitSignal(int)
{
    quitSignalled.store(true);
    char byte = 1;
    ssize_t n = write(quitPipe[1], &byte, 1);
    (void)n;
}

// Posts the WM_QUIT of a signal not yet posted.
void TakeQuitSignal()
{
    if (!quitSignalled.exchange(false))
        return;
    WinSystem &sys = WinSystem::Get();
    if (MsgQueue *q = sys.QueueOfThread(sys.guiThread))
        q->Post(QMSG{NULLHANDLE, WM_QUIT, nullptr, nullptr, 0, {0, 0}, 0});
}

} // namespace

void InstallQuitOnSignals()
{
    if (quitPipe[0] >= 0 || pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, Pump());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char buf[16];
        while (read(quitPipe[0], buf, sizeof buf) > 0) {
        }
        TakeQuitSignal();
    });
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

thread_local int SystemMutex::depth_ = 0;

void SendAndWait(MsgQueue *target, SentMessage &sm)
{
    WinSystem &sys = WinSystem::Get();
    if (SystemMutex::HeldHere()) {
        // Waiting here would deadlock as soon as the target needs the lock.
        fprintf(stderr, "window system: a thread waits for another while holding the system lock\n");
        std::abort();
    }
    MsgQueue *self = sys.CurrentQueue();
    std::unique_ptr<MsgQueue> temp;
    if (!self) {
        // A thread without a queue can still wait; nothing can send to it.
        temp = std::make_unique<MsgQueue>(NULLHANDLE, NULLHANDLE, false);
        self = temp.get();
    }
    sm.sender = self;
    sm.reply = self->signal;
    {
        // Delivered under the system lock so that the queue cannot go away
        // in between; WinDestroyMsgQueue answers what is left with 0. The
        // target may already be gone: find it among the live queues before
        // touching it.
        std::lock_guard lock(sys.mu);
        if (!sys.HasQueue(target)) {
            sm.done = true;
            return;
        }
        target->Deliver(&sm);
    }
    self->WaitFor(sm);
}

bool RunModalLoop(const std::function<bool()> &done)
{
    MsgQueue *q = WinSystem::Get().CurrentQueue();
    if (!q)
        return false;
    while (!done()) {
        QMSG qmsg{};
        if (!WinGetMsg(q->hab, &qmsg, NULLHANDLE, 0, 0)) {
            if (qmsg.msg == WM_QUIT)
                WinPostMsg(NULLHANDLE, WM_QUIT, qmsg.mp1, qmsg.mp2);
            return false;
        }
        WinDispatchMsg(q->hab, &qmsg);
    }
    return true;
}

bool HaveWindowSystem()
{
    WinSystem &sys = WinSystem::Get();
    std::lock_guard lock(sys.mu);
    return sys.guiThread != std::thread::id() && sys.QueueOfThread(sys.guiThread);
}

MRESULT RunOnGuiThread(const std::function<MRESULT()> &fn)
{
    WinSystem &sys = WinSystem::Get();
    if (sys.OnGuiThread())
        return fn();
    MsgQueue *gui = sys.QueueOfThread(sys.guiThread);
    if (!gui)
        return nullptr;
    SentMessage sm;
    sm.call = fn;
    SendAndWait(gui, sm);
    return sm.result;
}

} // namespace pm::win

using namespace pm::win;

HMQ WinCreateMsgQueue(HAB hab, LONG cmsg)
{
    WinSystem &sys = WinSystem::Get();
    std::lock_guard lock(sys.mu);
    auto tid = std::this_thread::get_id();
    auto it = sys.queues.find(tid);
    if (it != sys.queues.end())
        return it->second->hmq;
    HMQ hmq = sys.NewHandle();
    auto q = std::make_unique<MsgQueue>(hmq, hab, tid == sys.guiThread);
    if (q->gui)
        Pump();
    tlsQueue = q.get();
    sys.queues[tid] = std::move(q);
    return hmq;
}

BOOL WinDestroyMsgQueue(HMQ hmq)
{
    WinSystem &sys = WinSystem::Get();
    MsgQueue *q = sys.CurrentQueue();
    if (!q || q->hmq != hmq)
        return FALSE;
    // Windows of this queue die with it, as on the real system.
    std::vector<HWND> owned;
    {
        std::lock_guard lock(sys.mu);
        for (auto &[h, w] : sys.windows)
            if (w->queue == q && (w->parent == HWND_DESKTOP || w->parent == HWND_OBJECT))
                owned.push_back(h);
    }
    for (HWND h : owned)
        WinDestroyWindow(h);
    std::unique_ptr<MsgQueue> doomed;
    {
        std::lock_guard lock(sys.mu);
        auto it = sys.queues.find(std::this_thread::get_id());
        doomed = std::move(it->second);
        sys.queues.erase(it);
        tlsQueue = nullptr;
    }
    // Senders still waiting on this queue get 0.
    std::deque<SentMessage *> left;
    {
        std::lock_guard lock(doomed->mu);
        left.swap(doomed->incoming);
        doomed->waiting.store(0);
    }
    for (SentMessage *sm : left)
        MsgQueue::Answer(sm, nullptr);
    return TRUE;
}

BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last)
{
    MsgQueue *q = WinSystem::Get().CurrentQueue();
    if (!q || !pqmsg)
        return FALSE;
    ++q->loopDepth;
    for (;;) {
        q->ProcessIncoming();
        if (q->PopPosted(*pqmsg, hwndFilter, first, last, true))
            break;
        if ((first == 0 && last == 0) || (WM_TIMER >= first && WM_TIMER <= last)) {
            if (q->PopTimer(*pqmsg, hwndFilter, true))
                break;
        }
        q->WaitForWork(q->NextTimerDue());
    }
    --q->loopDepth;
    return pqmsg->msg != WM_QUIT;
}

BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last, ULONG fl)
{
    MsgQueue *q = WinSystem::Get().CurrentQueue();
    if (!q || !pqmsg)
        return FALSE;
    q->ProcessIncoming();
    if (first == WM_QUIT && last == WM_QUIT) {
        // A look for a quit alone runs no events, so that a loop asking
        // between units of work is never entered again by input; a quit
        // signal that the event loop has not seen yet counts.
        if (q->gui)
            TakeQuitSignal();
    } else if (q->gui) {
        ProcessQtEvents(q, QEventLoop::AllEvents);
    }
    bool remove = (fl & PM_REMOVE) != 0;
    if (q->PopPosted(*pqmsg, hwndFilter, first, last, remove))
        return TRUE;
    if ((first == 0 && last == 0) || (WM_TIMER >= first && WM_TIMER <= last))
        return q->PopTimer(*pqmsg, hwndFilter, remove);
    return FALSE;
}

namespace {

// A command that an accelerator posted to a frame since disabled by a modal
// window (opened by a key typed earlier): keys typed ahead reach a disabled
// window no more than keys typed now.
bool AcceleratorForDisabled(const Window *w, const QMSG &q)
{
    bool command = q.msg == WM_COMMAND || q.msg == WM_SYSCOMMAND || q.msg == WM_HELP;
    return command && SHORT1FROMMP(q.mp2) == CMDSRC_ACCELERATOR && (w->style & WS_DISABLED);
}

} // namespace

MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg)
{
    if (!pqmsg || !pqmsg->hwnd)
        return nullptr;
    Window *w = Lookup(pqmsg->hwnd);
    if (!w || AcceleratorForDisabled(w, *pqmsg))
        return nullptr;
    return CallProc(w, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    WinSystem &sys = WinSystem::Get();
    Window *w = nullptr;
    MsgQueue *target = nullptr;
    {
        std::lock_guard lock(sys.mu);
        w = sys.Find(hwnd);
        if (!w)
            return nullptr;
        target = w->queue;
        MRESULT result = nullptr;
        if (target && target->thread != std::this_thread::get_id() && w->cls->answerOnCaller &&
            w->cls->answerOnCaller(w, msg, mp1, mp2, &result))
            return result;
    }
    if (!target || target->thread == std::this_thread::get_id())
        return CallProc(w, msg, mp1, mp2);
    SentMessage sm;
    sm.hwnd = hwnd;
    sm.msg = msg;
    sm.mp1 = mp1;
    sm.mp2 = mp2;
    SendAndWait(target, sm);
    return sm.result;
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    WinSystem &sys = WinSystem::Get();
    std::lock_guard lock(sys.mu);
    MsgQueue *target = nullptr;
    if (hwnd == NULLHANDLE) {
        target = sys.CurrentQueue();
    } else {
        Window *w = sys.Find(hwnd);
        if (!w)
            return FALSE;
        target = w->queue;
    }
    if (!target)
        return FALSE;
    target->Post(QMSG{hwnd, msg, mp1, mp2, 0, {0, 0}, 0});
    return TRUE;
}

BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    WinSystem &sys = WinSystem::Get();
    std::lock_guard lock(sys.mu);
    for (auto &[tid, q] : sys.queues) {
        if (q->hmq == hmq) {
            q->Post(QMSG{NULLHANDLE, msg, mp1, mp2, 0, {0, 0}, 0});
            return TRUE;
        }
    }
    return FALSE;
}

namespace {

// Where a timer call for hwnd runs. Timers belong to the window's thread: a
// call from another thread is carried there (Elsewhere); Here gives this
// thread's queue, which only this thread can free.
enum class TimerPlace { None, Here, Elsewhere };

TimerPlace PlaceTimer(HWND hwnd, MsgQueue **ppq)
{
    WinSystem &sys = WinSystem::Get();
    *ppq = sys.CurrentQueue();
    if (!hwnd)
        return *ppq ? TimerPlace::Here : TimerPlace::None;
    // The lock is released before the caller waits on another thread.
    std::lock_guard lock(sys.mu);
    Window *w = sys.Find(hwnd);
    if (!w || !w->queue)
        return TimerPlace::None;
    if (w->queue->thread != std::this_thread::get_id())
        return TimerPlace::Elsewhere;
    *ppq = w->queue;
    return TimerPlace::Here;
}

} // namespace

ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout)
{
    MsgQueue *q = nullptr;
    switch (PlaceTimer(hwnd, &q)) {
    case TimerPlace::None:
        return 0;
    case TimerPlace::Elsewhere:
        return WithWindow<ULONG>(hwnd, 0, [&](Window *) { return WinStartTimer(hab, hwnd, idTimer, dtTimeout); });
    case TimerPlace::Here:
        break;
    }
    if (!hwnd && idTimer == 0) {
        idTimer = 0x7fff;
        while (std::any_of(q->timers.begin(), q->timers.end(),
                           [&](const Timer &t) { return !t.hwnd && t.id == idTimer; }))
            --idTimer;
    }
    if (idTimer == 0)
        return 0;
    auto period = std::chrono::milliseconds(std::max<ULONG>(dtTimeout, 1));
    auto due = std::chrono::steady_clock::now() + period;
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const Timer &t) { return t.hwnd == hwnd && t.id == idTimer; });
    if (it != q->timers.end()) {
        it->period = period;
        it->due = due;
        it->pending = false;
    } else {
        q->timers.push_back(Timer{hwnd, idTimer, period, due, false});
    }
    // A timer started inside one of Qt's loops ticks there too.
    q->ArmWaker();
    q->Wake();
    return idTimer;
}

BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer)
{
    MsgQueue *q = nullptr;
    switch (PlaceTimer(hwnd, &q)) {
    case TimerPlace::None:
        return FALSE;
    case TimerPlace::Elsewhere:
        return WithWindow<BOOL>(hwnd, FALSE, [&](Window *) { return WinStopTimer(hab, hwnd, idTimer); });
    case TimerPlace::Here:
        break;
    }
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const Timer &t) { return t.hwnd == hwnd && t.id == idTimer; });
    if (it == q->timers.end())
        return FALSE;
    q->timers.erase(it);
    return TRUE;
}

namespace pm::test {

ULONG TimerPeriod(HWND hwnd, ULONG idTimer)
{
    MsgQueue *q = nullptr;
    switch (PlaceTimer(hwnd, &q)) {
    case TimerPlace::None:
        return 0;
    case TimerPlace::Elsewhere:
        return WithWindow<ULONG>(hwnd, 0, [&](Window *) { return TimerPeriod(hwnd, idTimer); });
    case TimerPlace::Here:
        break;
    }
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const Timer &t) { return t.hwnd == hwnd && t.id == idTimer; });
    return it == q->timers.end() ? 0 : ULONG(it->period.count());
}

} // namespace pm::test

HAB WinQueryAnchorBlock(HWND hwnd)
{
    WinSystem &sys = WinSystem::Get();
    std::lock_guard lock(sys.mu);
    Window *w = sys.Find(hwnd);
    return w && w->queue ? w->queue->hab : NULLHANDLE;
}

APIRET WinWaitEventSem(HEV hev, ULONG ulTimeout)
{
    // Slices short enough that a sender waits no longer than a slice.
    constexpr ULONG kSliceMs = 2;
    MsgQueue *q = WinSystem::Get().CurrentQueue();
    if (!q)
        return DosWaitEventSem(hev, ulTimeout);
    auto start = Clock::now();
    for (;;) {
        q->ProcessIncoming();
        ULONG slice = kSliceMs;
        if (ulTimeout != SEM_INDEFINITE_WAIT) {
            auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            if (spent >= ulTimeout)
                return DosWaitEventSem(hev, SEM_IMMEDIATE_RETURN);
            slice = std::min<ULONG>(kSliceMs, ULONG(ulTimeout - spent));
        }
        APIRET rc = DosWaitEventSem(hev, slice);
        if (rc != ERROR_TIMEOUT)
            return rc;
    }
}
