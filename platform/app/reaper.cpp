// The reaper: one thread that collects every started program when it ends,
// so that none stays a zombie and no status of a child that the process
// started some other way is taken. It waits on a pidfd per child (and an
// eventfd for new ones); a kernel without pidfds gets one waiting thread
// per child instead.
#include "app/start.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace pm::app {

namespace {

int PidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(syscall(SYS_pidfd_open, pid, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

void WaitBlocking(pid_t pid, OnExit onExit)
{
    std::thread([pid, onExit = std::move(onExit)] {
        int status = 0;
        pid_t done;
        while ((done = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (done == pid && onExit)
            onExit(status);
    }).detach();
}

// Thread-safe: new children are handed over under a lock; the thread alone
// owns the pidfds.
class Reaper {
public:
    static Reaper &Get()
    {
        static Reaper *reaper = new Reaper; // lives as long as the process and its thread
        return *reaper;
    }

    void Add(pid_t pid, OnExit onExit)
    {
        if (wake_ < 0) {
            WaitBlocking(pid, std::move(onExit));
            return;
        }
        {
            std::lock_guard lock(mu_);
            incoming_.push_back({pid, -1, std::move(onExit)});
        }
        uint64_t one = 1;
        while (write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }

private:
    struct Child {
        pid_t pid;
        int fd;
        OnExit onExit;
    };

    Reaper() : wake_(eventfd(0, EFD_CLOEXEC))
    {
        if (wake_ >= 0)
            std::thread([this] { Run(); }).detach();
    }

    void TakeIncoming(std::vector<Child> &children)
    {
        uint64_t count;
        while (read(wake_, &count, sizeof count) < 0 && errno == EINTR) {
        }
        std::vector<Child> added;
        {
            std::lock_guard lock(mu_);
            added.swap(incoming_);
        }
        for (Child &child : added) {
            child.fd = PidFd(child.pid);
            if (child.fd >= 0)
                children.push_back(std::move(child));
            else
                WaitBlocking(child.pid, std::move(child.onExit));
        }
    }

    void Run()
    {
        std::vector<Child> children;
        std::vector<pollfd> fds;
        for (;;) {
            fds.assign(1, pollfd{wake_, POLLIN, 0});
            for (const Child &c : children)
                fds.push_back(pollfd{c.fd, POLLIN, 0});
            if (poll(fds.data(), fds.size(), -1) < 0)
                continue;
            std::vector<Child> running;
            for (size_t i = 0; i < children.size(); ++i) {
                int status = 0;
                pid_t done = 0;
                if ((fds[i + 1].revents & (POLLIN | POLLHUP)) &&
                    (done = waitpid(children[i].pid, &status, WNOHANG)) != 0) {
                    close(children[i].fd);
                    if (done == children[i].pid && children[i].onExit)
                        children[i].onExit(status);
                    continue;
                }
                running.push_back(std::move(children[i]));
            }
            children.swap(running);
            if (fds[0].revents & POLLIN)
                TakeIncoming(children);
        }
    }

    int wake_;
    std::mutex mu_;
    std::vector<Child> incoming_;
};

} // namespace

void Reap(pid_t pid, OnExit onExit)
{
    Reaper::Get().Add(pid, std::move(onExit));
}

} // namespace pm::app
