/*
 * Runs real threads and child processes through the Dos calls and checks the outcome by other
 * means such as pthread attributes, /proc and waitpid. The tests share state with their threads
 * through structs on the test's own stack, passed as the thread argument, so a test has to see its
 * thread finished before it returns. Events order the steps: a thread stores its results first and
 * posts afterwards.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "dos/dos.h"

namespace {

// True once the thread blocks in the kernel (the waiter's only place to
// block is the semaphore); gives up after a minute, which only a hang takes.
bool SleepsSoon(std::atomic<pid_t> &tid)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        // The id stays 0 until the waiter has stored it, and there is no task to look at before
        // that.
        if (tid != 0) {
            std::ifstream in("/proc/self/task/" + std::to_string(tid.load()) + "/stat");
            std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The command name stands in parentheses and may itself contain spaces or a
            // parenthesis, so the search runs from the end. In "12 (a b) S 1" the state letter is
            // two characters after the last one, and S means an interruptible sleep.
            size_t paren = stat.rfind(')');
            if (paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'S')
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

struct Worker {
    HEV done = 0;
    std::atomic<bool> ran{false};
    size_t stack = 0;
};

void WorkerThread(void *arg)
{
    auto *worker = static_cast<Worker *>(arg);
    pthread_attr_t attr;
    // Asks the running thread for its actual stack size, whatever size the starter requested.
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &worker->stack);
        pthread_attr_destroy(&attr);
    }
    // The pause gives the starter time to be blocked in its wait when the post comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Set before the post, because the starter reads it as soon as it wakes.
    worker->ran = true;
    DosPostEventSem(worker->done);
}

TEST(DosThreads, WorkerPostsTheEventTheStarterWaitsFor)
{
    Worker worker;
    ASSERT_EQ(DosCreateEventSem(nullptr, &worker.done, 0, FALSE), NO_ERROR);
    // An event created with FALSE starts out reset, so resetting it again is reported.
    ASSERT_EQ(DosResetEventSem(worker.done, nullptr), ERROR_ALREADY_RESET);
    // The 64 KB a search thread asks for is not enough below it here.
    int tid = _beginthread(WorkerThread, 65536, &worker);
    // Also catches the -1 that _beginthread returns on failure.
    ASSERT_GT(tid, 1);
    ASSERT_EQ(DosWaitEventSem(worker.done, SEM_INDEFINITE_WAIT), NO_ERROR);
    EXPECT_TRUE(worker.ran);
    // The bound is 1048576 bytes, sixteen times the 65536 requested.
    EXPECT_GE(worker.stack, size_t(1) << 20);
    EXPECT_EQ(DosCloseEventSem(worker.done), NO_ERROR);
    TID waited = TID(tid);
    EXPECT_EQ(DosWaitThread(&waited, DCWW_WAIT), NO_ERROR);
}

// A thread is waited for once: until it has ended DCWW_NOWAIT says it
// runs, DCWW_WAIT returns once it has wholly ended, and the id is unknown
// afterwards.
TEST(DosThreads, WaitThreadWaitsOnceForAThreadToEnd)
{
    struct Gate {
        HEV open = 0;
        std::atomic<bool> ended{false};
    } gate;
    ASSERT_EQ(DosCreateEventSem(nullptr, &gate.open, 0, FALSE), NO_ERROR);
    // Only a lambda without captures converts to a plain function pointer, so the gate travels
    // through arg.
    int id = _beginthread(
        [](void *arg) {
            auto *g = static_cast<Gate *>(arg);
            DosWaitEventSem(g->open, SEM_INDEFINITE_WAIT);
            g->ended = true;
        },
        0, &gate);
    ASSERT_GT(id, 1);
    TID tid = TID(id);
    // The thread cannot have ended yet, because nothing has opened the gate; the answer does not
    // depend on timing.
    EXPECT_EQ(DosWaitThread(&tid, DCWW_NOWAIT), ERROR_THREAD_NOT_TERMINATED);
    DosPostEventSem(gate.open);
    EXPECT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    EXPECT_TRUE(gate.ended);
    EXPECT_EQ(DosWaitThread(&tid, DCWW_WAIT), ERROR_INVALID_THREADID);
    TID none = 0;
    EXPECT_EQ(DosWaitThread(&none, DCWW_WAIT), ERROR_INVALID_THREADID);
    TID unknown = 999999;
    EXPECT_EQ(DosWaitThread(&unknown, DCWW_NOWAIT), ERROR_INVALID_THREADID);
    DosCloseEventSem(gate.open);
}

TEST(DosThreads, WaitEndsAfterItsTimeout)
{
    HEV hev = 0;
    ASSERT_EQ(DosCreateEventSem(nullptr, &hev, DC_SEM_SHARED, FALSE), NO_ERROR);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(DosWaitEventSem(hev, 50), ERROR_TIMEOUT);
    // Only the lower bound is checked, as a busy machine can lengthen a wait but must not shorten
    // it.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_EQ(DosWaitEventSem(hev, SEM_IMMEDIATE_RETURN), ERROR_TIMEOUT);
    ASSERT_EQ(DosPostEventSem(hev), NO_ERROR);
    // A timeout of 0 merely polls: it timed out while the event was reset and succeeds now that it
    // is posted.
    EXPECT_EQ(DosWaitEventSem(hev, 0), NO_ERROR);
    EXPECT_EQ(DosCloseEventSem(hev), NO_ERROR);
}

TEST(DosThreads, PostResetAndCloseReportTheirState)
{
    HEV hev = 0;
    // TRUE creates the event already posted, and that counts as the first post. The repeated post
    // is reported but still counted, which makes 2; the query leaves the count alone, and the
    // reset hands it back.
    ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, TRUE), NO_ERROR);
    EXPECT_EQ(DosPostEventSem(hev), ERROR_ALREADY_POSTED);
    ULONG count = 0;
    ASSERT_EQ(DosQueryEventSem(hev, &count), NO_ERROR);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(DosResetEventSem(hev, &count), NO_ERROR);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(DosResetEventSem(hev, &count), ERROR_ALREADY_RESET);

    // Closing while a thread waits is refused; the waiter is not harmed.
    std::atomic<pid_t> waiterTid{0};
    // Starts with a value other than NO_ERROR, so the check after the join proves that the wait
    // itself returned success.
    std::atomic<APIRET> waited{999};
    std::thread waiter([&] {
        waiterTid = pid_t(syscall(SYS_gettid));
        waited = DosWaitEventSem(hev, SEM_INDEFINITE_WAIT);
    });
    // Without this the close could arrive before the waiter blocks and succeed, and the waiter
    // would then use a closed handle.
    ASSERT_TRUE(SleepsSoon(waiterTid));
    EXPECT_EQ(DosCloseEventSem(hev), ERROR_SEM_BUSY);
    ASSERT_EQ(DosPostEventSem(hev), NO_ERROR);
    waiter.join();
    EXPECT_EQ(waited, NO_ERROR);
    EXPECT_EQ(DosCloseEventSem(hev), NO_ERROR);
    EXPECT_EQ(DosPostEventSem(hev), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosCreateEventSem("\\SEM32\\NAMED", &hev, 0, FALSE), ERROR_NOT_SUPPORTED);
}

struct Exiter {
    HEV started = 0;
    std::atomic<pid_t> tid{0};
    std::atomic<bool> ranOn{false};
};

void ExitingThread(void *arg)
{
    auto *exiter = static_cast<Exiter *>(arg);
    // Stored before the post, since the test builds its /proc path from it once the event wakes
    // it.
    exiter->tid = pid_t(syscall(SYS_gettid));
    DosPostEventSem(exiter->started);
    DosExit(EXIT_THREAD, 0);
    // Reached only if DosExit returns, which the test takes as failure.
    exiter->ranOn = true;
}

TEST(DosThreads, ExitEndsTheThreadOrTheProcess)
{
    Exiter exiter;
    ASSERT_EQ(DosCreateEventSem(nullptr, &exiter.started, 0, FALSE), NO_ERROR);
    TID tid = TID(_beginthread(ExitingThread, 0, &exiter));
    ASSERT_GT(tid, 1u);
    ASSERT_EQ(DosWaitEventSem(exiter.started, 60000), NO_ERROR);
    std::string task = "/proc/self/task/" + std::to_string(exiter.tid.load());
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The task's entry disappears when the kernel has removed the thread, which may be a little
    // after the post, so it is polled for up to a minute.
    while (access(task.c_str(), F_OK) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_NE(access(task.c_str(), F_OK), 0) << "the thread is still there";
    EXPECT_FALSE(exiter.ranOn);
    DosCloseEventSem(exiter.started);
    // A thread that DosExit ended has ended for a waiter too; once joined,
    // it is not left to a forked child, which could not join it.
    EXPECT_EQ(DosWaitThread(&tid, DCWW_NOWAIT), NO_ERROR);

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        DosExit(EXIT_PROCESS, 7);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Separates a normal exit from death by a signal, for which the exit status has no meaning.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

} // namespace

// The process block names this process, also in a forked child, and a
// process id is known to run until the process has ended and been reaped.
TEST(ProcessIds, InfoBlocksNameThisProcessAndEndedOnesAreInvalid)
{
    PPIB ppib = nullptr;
    // Starts as a non-null value, so finding null afterwards proves that the call wrote it.
    PTIB ptib = reinterpret_cast<PTIB>(1);
    ASSERT_EQ(DosGetInfoBlocks(&ptib, &ppib), NO_ERROR);
    ASSERT_NE(ppib, nullptr);
    EXPECT_EQ(ptib, nullptr);
    EXPECT_EQ(ppib->pib_ulpid, PID(getpid()));
    EXPECT_EQ(ppib->pib_ulppid, PID(getppid()));
    EXPECT_EQ(DosVerifyPidTid(ppib->pib_ulpid, 1), NO_ERROR);

    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    // The child sends the id it reads from its own process block through the pipe, and the parent
    // compares it with what fork returned. An id kept from before the fork would show up as the
    // parent's.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PPIB own = nullptr;
        DosGetInfoBlocks(nullptr, &own);
        PID pid = own->pib_ulpid;
        ssize_t n = write(pipefd[1], &pid, sizeof pid);
        // _exit skips the exit handlers and buffered output that the child inherited from the test
        // program.
        _exit(n == sizeof pid ? 0 : 1);
    }
    PID seen = 0;
    ASSERT_EQ(read(pipefd[0], &seen, sizeof seen), ssize_t(sizeof seen));
    close(pipefd[0]);
    close(pipefd[1]);
    EXPECT_EQ(seen, PID(child));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(DosVerifyPidTid(PID(child), 1), ULONG(ERROR_INVALID_PROCID));
    EXPECT_EQ(DosVerifyPidTid(0, 1), ULONG(ERROR_INVALID_PROCID));
}
