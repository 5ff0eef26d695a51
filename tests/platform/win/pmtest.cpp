#include "pmtest.h"

namespace pmtest {

HAB StartWindowSystem()
{
    static HAB hab = [] {
        HAB h = WinInitialize(0);
        WinCreateMsgQueue(h, 0);
        return h;
    }();
    return hab;
}

bool RunUntil(const std::function<bool()> &done, std::chrono::milliseconds deadline)
{
    HAB hab = StartWindowSystem();
    auto end = std::chrono::steady_clock::now() + deadline;
    // A timer keeps the loop turning so that the deadline is noticed.
    ULONG timer = WinStartTimer(hab, NULLHANDLE, 0, 20);
    bool ok = done();
    while (!ok && std::chrono::steady_clock::now() < end) {
        QMSG qmsg;
        if (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
            WinDispatchMsg(hab, &qmsg);
        ok = done();
    }
    WinStopTimer(hab, NULLHANDLE, timer);
    return ok;
}

} // namespace pmtest
