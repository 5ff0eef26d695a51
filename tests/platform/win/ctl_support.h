// Helpers of the control and dialog tests: an owner window that records the
// notifications it gets, access to a window's Qt peer, and keys typed as a
// person types them (to the focused widget, through Qt's shortcut handling).
#pragma once

#include "pmtest.h"

#include "win/internal.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

namespace ctltest {

struct Message {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
};

// Messages of the kinds that controls and dialogs report, as one procedure
// chain saw them.
class Journal {
public:
    void Note(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
    {
        switch (msg) {
        case WM_COMMAND:
        case WM_SYSCOMMAND:
        case WM_CONTROL:
        case WM_HELP:
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_CONTEXTMENU:
            entries.push_back({hwnd, msg, mp1, mp2});
            break;
        default:
            break;
        }
    }
    std::vector<Message> Of(ULONG msg) const
    {
        std::vector<Message> out;
        for (const Message &m : entries)
            if (m.msg == msg)
                out.push_back(m);
        return out;
    }
    // WM_CONTROL notification codes that a control sent, in order.
    std::vector<USHORT> Codes(USHORT id) const
    {
        std::vector<USHORT> out;
        for (const Message &m : entries)
            if (m.msg == WM_CONTROL && SHORT1FROMMP(m.mp1) == id)
                out.push_back(SHORT2FROMMP(m.mp1));
        return out;
    }
    void Clear() { entries.clear(); }

    std::vector<Message> entries;
};

inline QWidget *Peer(HWND hwnd)
{
    pm::win::Window *w = pm::win::Lookup(hwnd);
    return w ? w->peer.data() : nullptr;
}

// Shows a top-level window and waits until Qt has made it the active one.
inline bool ShowActive(HWND hwnd)
{
    WinShowWindow(hwnd, TRUE);
    QWidget *window = Peer(hwnd)->window();
    window->activateWindow();
    return pmtest::RunUntil([&] { return QApplication::activeWindow() == window; });
}

// Types a key into the focused widget, or the active window when nothing
// has the focus.
inline void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key(key), mods);
}

inline HWND Focus()
{
    return WinQueryFocus(HWND_DESKTOP);
}

// Runs fn inside whatever loop is running once the window is active, as a
// modal dialog's test handler needs: the handler itself runs before Qt has
// shown and activated the dialog.
inline void WhenActive(HWND hwnd, std::function<void()> fn)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, hwnd, fn = std::move(fn)] {
        QWidget *peer = Peer(hwnd);
        if (peer && QApplication::activeWindow() != peer->window())
            return;
        timer->stop();
        timer->deleteLater();
        if (peer)
            fn();
    });
    timer->start(10);
}

// Ends a modal dialog that a broken test would leave open for ever, with a
// result that no test expects.
constexpr ULONG kAbandoned = 0xBAD;
inline void Watchdog(HWND hwndDlg)
{
    QTimer::singleShot(pmtest::kHang, Peer(hwndDlg), [hwndDlg] { WinDismissDlg(hwndDlg, kAbandoned); });
}

inline Journal &OwnerJournal()
{
    static Journal journal;
    return journal;
}

inline MRESULT EXPENTRY OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    OwnerJournal().Note(hwnd, msg, mp1, mp2);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A top-level window that owns the controls under test and records what
// they report.
class ControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hab = pmtest::StartWindowSystem();
        ASSERT_TRUE(WinRegisterClass(hab, "CtlOwner", OwnerProc, 0, 8));
        owner = WinCreateWindow(HWND_DESKTOP, "CtlOwner", "owner", 0, 100, 100, 400, 300, NULLHANDLE, HWND_TOP, 1,
                                nullptr, nullptr);
        ASSERT_NE(owner, NULLHANDLE);
        WinShowWindow(owner, TRUE);
        OwnerJournal().Clear();
    }
    void TearDown() override { WinDestroyWindow(owner); }

    // Controls are created one below the other, as a dialog creates them,
    // so that their WS_GROUP groups follow the creation order.
    HWND Create(PCSZ cls, PCSZ text, ULONG style, LONG x, LONG y, LONG cx, LONG cy, ULONG id,
                PVOID ctlData = nullptr)
    {
        return WinCreateWindow(owner, cls, text, style | WS_VISIBLE, x, y, cx, cy, owner, HWND_BOTTOM, id, ctlData,
                               nullptr);
    }

    HAB hab = NULLHANDLE;
    HWND owner = NULLHANDLE;
};

// A main window (frame and client) that dialogs and message boxes are owned
// by; the client records what reaches it.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hab = pmtest::StartWindowSystem();
        ASSERT_TRUE(WinRegisterClass(hab, "MainClient", OwnerProc, 0, 8));
        ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER;
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "MainClient", "Main", 0, NULLHANDLE, 0, &client);
        ASSERT_NE(frame, NULLHANDLE);
        WinSetWindowPos(frame, HWND_TOP, 50, 50, 600, 450, SWP_SIZE | SWP_MOVE | SWP_SHOW);
        OwnerJournal().Clear();
    }
    void TearDown() override { WinDestroyWindow(frame); }

    HAB hab = NULLHANDLE;
    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
};

} // namespace ctltest
