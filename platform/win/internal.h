// Internals of the window system shared by its source files: the window and
// class records, the per-thread message queues and the one system object
// that owns them. Nothing here is visible to the application.
#pragma once

#include "win/win.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class QApplication;

namespace pm::win {

class MsgQueue;

// The Qt property that marks a tip set by WinSetToolTip, which a control
// that makes a tip of its own text leaves in place.
inline constexpr char kExplicitToolTip[] = "pmExplicitToolTip";

// Makes the Qt peer of a new window of a class; parentWidget is the peer of
// the PM parent (NULL for top-level windows).
using PeerFactory = std::function<QWidget *(HWND hwnd, QWidget *parentWidget, const CREATESTRUCT &cs)>;

struct Window;

// Answers a message sent from another thread on the sending thread, under
// the system lock, or returns false to have it sent on as usual. For
// messages that touch only state the class guards itself and that never
// reach the window's procedure chain (record allocation).
using CallerAnswer = bool (*)(Window *w, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT *result);

struct WindowClass {
    std::string name;
    PFNWP pfnwp = nullptr;
    ULONG flStyle = 0;
    ULONG cbWindowData = 0;
    PeerFactory makePeer; // empty: a plain painting peer (PeerWidget)
    CallerAnswer answerOnCaller = nullptr;
};

// Per-class private state of a window (menu items, scroll range, ...).
struct WindowExtra {
    virtual ~WindowExtra() = default;
};

// A part of a window that the window paints itself, as its program
// described it: where it lies (PM coordinates of the window), what it is
// and what it shows.
struct AccessiblePart {
    ULONG id = 0;
    RECTL rcl{};
    std::string what;
    std::string text;
};

// One window. Touched only on the thread that owns its queue, except for
// the fields read under the system lock (queue, parent) by other threads.
struct Window {
    HWND hwnd = NULLHANDLE;
    const WindowClass *cls = nullptr;
    PFNWP pfnwp = nullptr;
    HWND parent = NULLHANDLE;
    HWND owner = NULLHANDLE;
    std::vector<HWND> children; // z-order, topmost first
    ULONG id = 0;
    ULONG style = 0;
    std::vector<BYTE> words;
    std::string text;
    LONG x = 0, y = 0, cx = 0, cy = 0;
    MsgQueue *queue = nullptr;
    QPointer<QWidget> peer;
    bool destroying = false;
    bool isFrame = false;
    std::unique_ptr<WindowExtra> extra;
    std::map<LONG, PVOID> pointerWords; // WinSetWindowPtr slots
    std::vector<std::pair<ULONG, std::vector<BYTE>>> presParams;
    std::vector<AccessiblePart> accessibleParts; // by id; see WinSetAccessiblePart
};

// Sent to a window's procedure chain after QWL_STYLE changed (mp1: the old
// style, mp2: the new), so that a control can apply its style bits.
#define WMP_STYLECHANGED 0x0fe0

// Where a queue's thread sleeps: the lock over the queue's lists and the
// condition variable it waits on. Every message the thread sends holds a
// share of it, so that the answering thread can still signal it after the
// sender has seen its answer and freed the message, its queue or both.
struct QueueSignal {
    std::mutex mu;
    std::condition_variable cv;
};

// A message sent to a window of another thread, or a call carried to the
// window-system thread; the sender waits until done. The sender owns it and
// may free it as soon as done is set: the answering side touches nothing of
// it afterwards, and signals through its own share of reply.
struct SentMessage {
    HWND hwnd = NULLHANDLE;
    ULONG msg = 0;
    MPARAM mp1 = nullptr, mp2 = nullptr;
    std::function<MRESULT()> call; // set for carried calls instead of a message
    bool detached = false;         // nobody waits: the answering side frees it
    MRESULT result = nullptr;
    std::atomic<bool> done{false};
    MsgQueue *sender = nullptr;           // read on the sending thread only
    std::shared_ptr<QueueSignal> reply;   // the sender's signal
};

struct Timer {
    HWND hwnd;
    ULONG id;
    std::chrono::milliseconds period;
    std::chrono::steady_clock::time_point due;
    bool pending = false;
};

// A thread's message queue. Posted messages and incoming sent messages are
// guarded by mu; timers are touched only by the owning thread.
class MsgQueue {
public:
    MsgQueue(HMQ hmq, HAB hab, bool gui) : hmq(hmq), hab(hab), gui(gui), thread(std::this_thread::get_id()) {}

    const HMQ hmq;
    const HAB hab;
    const bool gui;
    const std::thread::id thread;

    void Post(const QMSG &qmsg);
    void Deliver(SentMessage *sm); // from another thread
    // Hands fn to this queue's thread without waiting; it runs in turn with
    // the messages sent here, so a later send from the same thread finds it
    // done.
    void DeliverCall(std::function<MRESULT()> fn);
    void Wake();
    // Runs every sent message waiting for this thread.
    void ProcessIncoming();
    // Hands the sender its result and wakes it; sm is not touched afterwards.
    static void Answer(SentMessage *sm, MRESULT result);
    // Waits until sm is done, answering messages sent to this thread.
    void WaitFor(SentMessage &sm);
    // Blocks until a posted message, a sent message, a timer or Qt work.
    void WaitForWork(std::chrono::steady_clock::time_point deadline);
    bool PopPosted(QMSG &qmsg, HWND hwndFilter, ULONG first, ULONG last, bool remove);
    bool PopTimer(QMSG &qmsg, HWND hwndFilter, bool remove);
    std::chrono::steady_clock::time_point NextTimerDue();
    // The window-system thread: has the pump wake it when the next timer
    // is due, in our loops and in Qt's own.
    void ArmWaker();
    // Dispatches the due timers when a Qt loop of its own (a Qt dialog's,
    // a drag's) runs above our innermost loop, as PM's modal loops do.
    void DispatchTimersInQtLoop();

    // Declared before mu and cv, which refer into it.
    const std::shared_ptr<QueueSignal> signal = std::make_shared<QueueSignal>();
    std::mutex &mu = signal->mu;
    std::condition_variable &cv = signal->cv;
    // Work waiting in posted or incoming, readable without the lock, and
    // when a message was last sent here: a thread that had traffic a moment
    // ago spins briefly before it sleeps (see Spin in queue.cpp).
    std::atomic<int> waiting{0};
    std::atomic<int64_t> lastSentNs{0};
    std::atomic<bool> spinning{false}; // the window-system thread polls in its own loop
    std::deque<QMSG> posted;
    std::deque<SentMessage *> incoming;
    std::vector<Timer> timers;
    int loopDepth = 0;
    // The Qt loop level at which our innermost loop runs Qt's events; -1
    // outside our loops.
    int ourLoopLevel = -1;

private:
    void Enqueue(SentMessage *sm);
};

// The window system's lock: recursive, and it knows whether the calling
// thread holds it, so that a thread about to wait for another can make sure
// it does not (the other thread may need the lock to answer). Held for a few
// instructions at a time by every thread that touches a window, so a thread
// that finds it taken spins briefly before it sleeps (an adaptive mutex):
// sleeping costs a system call on each side. One per process (the depth is
// the calling thread's).
class SystemMutex {
public:
    SystemMutex()
    {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
        pthread_mutex_init(&mu_, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~SystemMutex() { pthread_mutex_destroy(&mu_); }
    SystemMutex(const SystemMutex &) = delete;
    SystemMutex &operator=(const SystemMutex &) = delete;
    void lock()
    {
        if (depth_++ == 0)
            pthread_mutex_lock(&mu_);
    }
    void unlock()
    {
        if (--depth_ == 0)
            pthread_mutex_unlock(&mu_);
    }
    static bool HeldHere() { return depth_ > 0; }

private:
    pthread_mutex_t mu_;
    static thread_local int depth_;
};

// The process-wide state of the window system. Thread-safe through mu.
class WinSystem {
public:
    static WinSystem &Get();

    SystemMutex mu;
    std::unordered_map<HWND, std::unique_ptr<Window>> windows;
    std::map<std::string, std::unique_ptr<WindowClass>> classes;
    std::unordered_map<std::thread::id, std::unique_ptr<MsgQueue>> queues;
    std::thread::id guiThread;
    QApplication *app = nullptr; // kept for the life of the process
    HWND nextHwnd = 0x10000;
    HAB nextHab = 1;

    Window *Find(HWND hwnd);
    HWND NewHandle();
    MsgQueue *QueueOfThread(std::thread::id tid);
    // Whether q is a live queue (it may already be freed: never dereferenced).
    bool HasQueue(const MsgQueue *q);
    MsgQueue *CurrentQueue();
    bool OnGuiThread() const { return std::this_thread::get_id() == guiThread; }
    const WindowClass *FindClass(const std::string &name);
    void RegisterSystemClass(const std::string &name, PFNWP pfnwp, ULONG flStyle, ULONG cbWindowData,
                             PeerFactory makePeer, CallerAnswer answerOnCaller = nullptr);
};

// Runs fn on the window-system thread and returns its result; runs it in
// place when already there. Messages sent to this thread are answered
// while it waits.
MRESULT RunOnGuiThread(const std::function<MRESULT()> &fn);

// Calls fn with the window when hwnd is valid; on another thread than the
// window's, the call is carried to the owning thread. Returns fail for an
// invalid handle.
template <typename R, typename F> R WithWindow(HWND hwnd, R fail, F fn);

// Runs fn(w) on the window's thread: at once when called there, otherwise
// later, without waiting. False when the window is gone.
template <typename F> bool OnWindowThread(HWND hwnd, F fn);

// Hands sm to the target queue and waits for its answer, answering messages
// sent to this thread meanwhile.
void SendAndWait(MsgQueue *target, SentMessage &sm);

// The Window record of a handle on its own thread, or NULL.
Window *Lookup(HWND hwnd);

// Calls the window's procedure chain directly (same thread only).
MRESULT CallProc(Window *w, ULONG msg, MPARAM mp1, MPARAM mp2);

// Geometry between PM and Qt.
int ParentHeight(const Window *w);
void ApplyGeometry(Window *w);
void ApplyChildrenGeometry(Window *w);
QWidget *ParentPeer(const Window *w);
Window *TopLevelOf(Window *w);
HWND WindowFromPeer(const QWidget *widget);

// Marks a widget as the peer of a window, so that events reach it.
void AttachPeer(Window *w, QWidget *peer);
void InstallPeerEvents(QWidget *peer);

// Window creation and destruction on the owning thread.
HWND CreateWindowHere(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx,
                      LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData,
                      PVOID pPresParams);
void DestroyWindowHere(Window *w);

// Reads a top-level peer's geometry back into the record (the user may have
// moved or sized it).
void SyncTopLevelGeometry(Window *w);
// Sets the size, keeps the children's distance from the bottom edge and
// sends WM_SIZE when the size changed.
void SetWindowSize(Window *w, LONG cx, LONG cy, bool applyToPeer);
// Makes a change of QWL_STYLE take effect.
void ApplyStyle(Window *w, ULONG oldStyle);
// Stores a PRESPARAMS block and applies the parameters the peer shows.
void ApplyPresParams(Window *w, PVOID pPresParams);

// Notifications that the help manager and the menus install.
struct Hooks {
    // A WM_HELP that no window handled; TRUE when help was shown.
    std::function<bool(HWND hwndFrame, USHORT idItem)> help;
    // Accelerator translation for a key in a top-level window.
    std::function<bool(HWND hwndFrame, int qtKey, int qtModifiers, const QString &text)> accel;
};
Hooks &GetHooks();

// Runs this thread's message loop until done() holds. A WM_QUIT ends it
// early and is posted again, so that the outer loop still sees the quit;
// FALSE then. Modal dialogs, message boxes and the standard dialogs run
// their loops through here.
bool RunModalLoop(const std::function<bool()> &done);

// Whether the window-system thread has its queue (dialogs can run).
bool HaveWindowSystem();

// Procedure of a Qt standard dialog (file, font) that is the peer of a PM
// window: WM_COMMAND DID_OK accepts it, DID_CANCEL and WM_CLOSE reject it.
MRESULT EXPENTRY QtDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// SIGTERM and SIGINT post WM_QUIT to the window-system thread's queue, the
// way a desktop shutting down ends a program: its loop ends and it shuts
// down in order.
void InstallQuitOnSignals();

template <typename R, typename F> R WithWindow(HWND hwnd, R fail, F fn)
{
    // The system lock is never held while a procedure runs or a thread waits.
    WinSystem &sys = WinSystem::Get();
    MsgQueue *owner = nullptr;
    Window *w = nullptr;
    {
        std::lock_guard lock(sys.mu);
        w = sys.Find(hwnd);
        if (!w)
            return fail;
        owner = w->queue;
    }
    if (!owner || owner->thread == std::this_thread::get_id())
        return fn(w);
    R result = fail;
    SentMessage sm;
    sm.call = [&]() -> MRESULT {
        if (Window *target = Lookup(hwnd))
            result = fn(target);
        return nullptr;
    };
    SendAndWait(owner, sm);
    return result;
}

template <typename F> bool OnWindowThread(HWND hwnd, F fn)
{
    WinSystem &sys = WinSystem::Get();
    MsgQueue *owner = nullptr;
    Window *w = nullptr;
    {
        std::lock_guard lock(sys.mu);
        w = sys.Find(hwnd);
        if (!w)
            return false;
        owner = w->queue;
        if (owner && owner->thread != std::this_thread::get_id()) {
            // Delivered under the lock, as SendAndWait does, so that the
            // queue cannot go away in between.
            owner->DeliverCall([hwnd, fn]() -> MRESULT {
                if (Window *target = Lookup(hwnd))
                    fn(target);
                return nullptr;
            });
            return true;
        }
    }
    fn(w);
    return true;
}

} // namespace pm::win
