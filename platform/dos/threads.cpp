// Threads (_beginthread) and event semaphores.
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "dos/dos.h"
#include "dos/dossystem.h"

namespace pm::dos {

// An OS/2 event semaphore: a post count and the threads waiting for a post.
// Thread-safe through its mutex.
class EventSem {
public:
    // Guards every field below. Only DosCreateEventSem sets posts without it, before the handle is
    // handed out.
    std::mutex mutex;
    std::condition_variable posted;
    ULONG posts = 0;
    // Counts posts ever made, so that a waiter woken by a post that was
    // reset at once still sees it.
    uint64_t generation = 0;
    // Threads blocked in DosWaitEventSem; DosCloseEventSem refuses to close while this is above
    // zero.
    int waiters = 0;
    // Set by DosCloseEventSem, for a thread that found the semaphore just
    // before it was closed and must not wait for it forever.
    bool closed = false;
};

namespace {

// The floor for a requested stack: a cbStack of 8192 still gets 1048576 bytes.
constexpr size_t kMinimumStack = 1 << 20;
constexpr ULONG kMaxPosts = 0xFFFF;

// Made on the heap by _beginthread and freed by the new thread in RunThread, since the starter may
// return before the thread has read it.
struct ThreadStart {
    void (*function)(void *);
    void *argument;
    TID tid;
};

// Tells the table that the thread ended, also when DosExit ends it by
// unwinding its stack.
struct EndNotice {
    TID tid;
    ~EndNotice() { DosSystem::Instance().Threads().Ended(tid); }
};

void *RunThread(void *raw)
{
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart *>(raw));
    // Built before the call so that its destructor runs however the function ends, by return or by
    // unwinding.
    EndNotice notice{start->tid};
    start->function(start->argument);
    return nullptr;
}

// Joins the threads that ended without anyone waiting for them, so that
// their stacks are given back: as more threads start, and as the process
// ends, so that none is left behind unjoined. A forked child has none of
// its parent's threads to join.
pid_t startedIn = 0;

void ReapEndedThreads()
{
    if (getpid() != startedIn)
        return;
    // TakeEnded has released the table's lock by now, so a join does not hold up other threads. A
    // thread is marked ended shortly before it really exits, so the join may still wait a moment.
    for (pthread_t thread : DosSystem::Instance().Threads().TakeEnded())
        pthread_join(thread, nullptr);
}

void ReapAtExit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        startedIn = getpid();
        std::atexit(ReapEndedThreads);
    });
}

} // namespace

TID ThreadTable::Reserve()
{
    std::lock_guard lock(mutex_);
    TID tid = next_++;
    // The entry exists before the thread does, so a thread that finishes before Started runs can
    // still be marked as ended.
    threads_[tid] = Entry{};
    return tid;
}

void ThreadTable::Started(TID tid, pthread_t thread)
{
    std::lock_guard lock(mutex_);
    // Take and TakeEnded pass over entries without a handle, so the reserved entry is still here
    // even if the thread has already ended.
    threads_[tid].thread = thread;
}

void ThreadTable::Forget(TID tid)
{
    std::lock_guard lock(mutex_);
    threads_.erase(tid);
}

void ThreadTable::Ended(TID tid)
{
    std::lock_guard lock(mutex_);
    auto it = threads_.find(tid);
    // The entry is already gone when a waiter took it with DCWW_WAIT before the thread ended.
    if (it != threads_.end())
        it->second.ended = true;
}

// Removes the thread from the table and so hands the caller the sole duty to join or detach it;
// two waiters can never get the same handle. On an empty result, running tells a live thread from
// an unknown one.
std::optional<pthread_t> ThreadTable::Take(TID tid, bool fOnlyEnded, bool *running)
{
    std::lock_guard lock(mutex_);
    *running = false;
    auto it = threads_.find(tid);
    if (it == threads_.end() || !it->second.thread)
        return std::nullopt;
    // The entry stays, so a later call can still wait for the thread.
    if (fOnlyEnded && !it->second.ended) {
        *running = true;
        return std::nullopt;
    }
    pthread_t thread = *it->second.thread;
    threads_.erase(it);
    return thread;
}

std::vector<pthread_t> ThreadTable::TakeEnded()
{
    std::lock_guard lock(mutex_);
    std::vector<pthread_t> ended;
    for (auto it = threads_.begin(); it != threads_.end();) {
        // An ended thread whose handle Started has not stored yet is left for a later call.
        if (it->second.ended && it->second.thread) {
            ended.push_back(*it->second.thread);
            it = threads_.erase(it);
        } else {
            ++it;
        }
    }
    return ended;
}

} // namespace pm::dos

using namespace pm::dos;

int _beginthread(void (*pfnStart)(void *), unsigned cbStack, void *pArg)
{
    if (!pfnStart)
        return -1;
    // Must come before the reaping, which does nothing unless startedIn holds this process's id.
    ReapAtExit();
    ReapEndedThreads();
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return -1;
    size_t page = size_t(sysconf(_SC_PAGESIZE));
    size_t stack = std::max<size_t>(cbStack, kMinimumStack);
    // Rounds up to whole pages, which some systems demand of a stack size: with 4096-byte pages,
    // 1050000 becomes 257 pages, or 1052672 bytes.
    stack = (stack + page - 1) / page * page;
    pthread_attr_setstacksize(&attr, stack);

    ThreadTable &table = DosSystem::Instance().Threads();
    TID tid = table.Reserve();
    auto start = std::make_unique<ThreadStart>(ThreadStart{pfnStart, pArg, tid});
    pthread_t thread;
    // Ownership stays here until creation has succeeded, so a failure frees the start block on
    // return.
    int rc = pthread_create(&thread, &attr, RunThread, start.get());
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        table.Forget(tid);
        return -1;
    }
    start.release(); // the thread owns it now
    table.Started(tid, thread);
    return int(tid);
}

APIRET DosWaitThread(PTID ptid, ULONG option)
{
    // A thread id of 0 is reported as such even when the option is wrong too.
    if (!ptid || *ptid == 0 || (option != DCWW_WAIT && option != DCWW_NOWAIT))
        return ptid && *ptid == 0 ? ERROR_INVALID_THREADID : ERROR_INVALID_PARAMETER;
    bool running = false;
    std::optional<pthread_t> thread =
        DosSystem::Instance().Threads().Take(*ptid, option == DCWW_NOWAIT, &running);
    if (running)
        return ERROR_THREAD_NOT_TERMINATED;
    if (!thread)
        return ERROR_INVALID_THREADID;
    if (pthread_equal(*thread, pthread_self())) {
        // Take has already removed the entry, so nobody else would join this thread; detached, it
        // gives back its stack when it ends.
        pthread_detach(*thread); // a thread cannot wait for itself
        return ERROR_INVALID_THREADID;
    }
    pthread_join(*thread, nullptr);
    return NO_ERROR;
}

APIRET DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG flAttr, BOOL32 fState)
{
    if (!phev || (flAttr & ~ULONG(DC_SEM_SHARED)))
        return ERROR_INVALID_PARAMETER;
    if (pszName && *pszName)
        return ERROR_NOT_SUPPORTED;
    auto sem = std::make_shared<EventSem>();
    // An initial post leaves generation at 0; waiters pass because posts is above zero.
    sem->posts = fState ? 1 : 0;
    auto handle = DosSystem::Instance().Sems().Add(std::move(sem));
    if (!handle)
        return ERROR_TOO_MANY_SEMAPHORES;
    *phev = *handle;
    return NO_ERROR;
}

APIRET DosCloseEventSem(HEV hev)
{
    bool found = false;
    auto removed = DosSystem::Instance().Sems().RemoveIf(
        hev,
        [](EventSem &sem) {
            // The waiter check and the closing happen under one lock, so a thread holding the
            // semaphore either counts as a waiter first or finds it closed.
            std::lock_guard lock(sem.mutex);
            if (sem.waiters > 0)
                return false;
            sem.closed = true;
            return true;
        },
        &found);
    if (!found)
        return ERROR_INVALID_HANDLE;
    return removed ? NO_ERROR : ERROR_SEM_BUSY;
}

APIRET DosResetEventSem(HEV hev, PULONG pulPostCt)
{
    auto sem = DosSystem::Instance().Sems().Get(hev);
    if (!sem)
        return ERROR_INVALID_HANDLE;
    std::lock_guard lock(sem->mutex);
    if (sem->closed)
        return ERROR_INVALID_HANDLE;
    // Leaves generation alone, so waiters already woken still return. After three posts the first
    // reset reports 3, and a second reports 0 with ERROR_ALREADY_RESET.
    ULONG count = std::exchange(sem->posts, 0);
    if (pulPostCt)
        *pulPostCt = count;
    return count == 0 ? ERROR_ALREADY_RESET : NO_ERROR;
}

APIRET DosPostEventSem(HEV hev)
{
    auto sem = DosSystem::Instance().Sems().Get(hev);
    if (!sem)
        return ERROR_INVALID_HANDLE;
    std::lock_guard lock(sem->mutex);
    if (sem->closed)
        return ERROR_INVALID_HANDLE;
    if (sem->posts >= kMaxPosts)
        return ERROR_TOO_MANY_POSTS;
    ++sem->posts;
    ++sem->generation;
    sem->posted.notify_all();
    // The post has been counted even when this reports ERROR_ALREADY_POSTED, as when posts goes
    // from 1 to 2.
    return sem->posts > 1 ? ERROR_ALREADY_POSTED : NO_ERROR;
}

APIRET DosWaitEventSem(HEV hev, ULONG ulTimeout)
{
    auto sem = DosSystem::Instance().Sems().Get(hev);
    if (!sem)
        return ERROR_INVALID_HANDLE;
    std::unique_lock lock(sem->mutex);
    if (sem->closed)
        return ERROR_INVALID_HANDLE;
    // If generation is 4 here, a post makes it 5; should a reset clear posts before this thread
    // gets the mutex back, 5 still differs from 4 and the wait succeeds.
    uint64_t start = sem->generation;
    auto ready = [&] { return sem->posts > 0 || sem->generation != start; };
    if (ready())
        return NO_ERROR;
    if (ulTimeout == SEM_IMMEDIATE_RETURN)
        return ERROR_TIMEOUT;
    // Counted before the wait lets go of the mutex, so a close cannot slip in between.
    ++sem->waiters;
    bool ok = true;
    if (ulTimeout == SEM_INDEFINITE_WAIT)
        sem->posted.wait(lock, ready);
    else
        ok = sem->posted.wait_for(lock, std::chrono::milliseconds(ulTimeout), ready);
    --sem->waiters;
    return ok ? NO_ERROR : ERROR_TIMEOUT;
}

APIRET DosQueryEventSem(HEV hev, PULONG pulPostCt)
{
    if (!pulPostCt)
        return ERROR_INVALID_PARAMETER;
    auto sem = DosSystem::Instance().Sems().Get(hev);
    if (!sem)
        return ERROR_INVALID_HANDLE;
    std::lock_guard lock(sem->mutex);
    *pulPostCt = sem->posts;
    return NO_ERROR;
}
