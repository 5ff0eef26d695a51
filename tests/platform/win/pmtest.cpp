#include "pmtest.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <memory>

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

bool RunUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    HAB hab = StartWindowSystem();
    auto end = std::chrono::steady_clock::now() + limit;
    // A timer keeps the loop turning so that the limit is noticed.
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

bool Settle(std::chrono::milliseconds after)
{
    using std::chrono::milliseconds;
    HAB hab = StartWindowSystem();
    auto end = std::chrono::steady_clock::now() + after + kHang;
    for (int round = 0; round < 3; ++round) {
        milliseconds period = round == 0 ? std::max(after, milliseconds(1)) : milliseconds(1);
        // Timers of either kind tick in the order they fall due, and a
        // message loop hands out posted messages and events before
        // timers: a marker started now ticks after all of them.
        auto qtTicked = std::make_shared<bool>(false);
        QTimer::singleShot(period, Qt::PreciseTimer, QCoreApplication::instance(), [qtTicked] { *qtTicked = true; });
        ULONG marker = WinStartTimer(hab, NULLHANDLE, 0, ULONG(period.count()));
        bool pmTicked = false;
        while (!(pmTicked && *qtTicked) && std::chrono::steady_clock::now() < end) {
            QMSG qmsg;
            if (!WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
                continue;
            if (qmsg.msg == WM_TIMER && !qmsg.hwnd && SHORT1FROMMP(qmsg.mp1) == marker)
                pmTicked = true;
            else
                WinDispatchMsg(hab, &qmsg);
        }
        WinStopTimer(hab, NULLHANDLE, marker);
        if (!(pmTicked && *qtTicked))
            return false;
    }
    return true;
}

} // namespace pmtest
