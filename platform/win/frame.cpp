// WC_FRAME: top-level windows with their menu bar, client, icon, task-list
// entry and tracking limits; WinCreateStdWindow.
#include "win/frame.h"
#include "drg/drgsystem.h"

#include "res/res.h"
#include "win/icons.h"
#include "win/menu.h"
#include "win/peer.h"

#include <QAbstractNativeEventFilter>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>
#include <xcb/xcb.h>

namespace pm::win {

FrameExtra *FrameOf(Window *w)
{
    return w && w->isFrame ? static_cast<FrameExtra *>(w->extra.get()) : nullptr;
}

bool IsSizeable(const FrameExtra *fx)
{
    return fx && (fx->flCreateFlags & FCF_SIZEBORDER);
}

void UpdateWindowTitle(Window *w)
{
    if (!w->peer)
        return;
    FrameExtra *fx = FrameOf(w);
    std::string title = w->text;
    if (title.empty() && fx)
        title = fx->switchTitle;
    w->peer->setWindowTitle(QString::fromUtf8(title.c_str()));
}

void FormatFrame(Window *frame)
{
    LONG top = frame->cy;
    if (Window *menu = Lookup(WinWindowFromID(frame->hwnd, FID_MENU))) {
        LONG h = menu->peer ? menu->peer->sizeHint().height() : 0;
        if (auto *bar = qobject_cast<QMenuBar *>(menu->peer.data()))
            h = std::max(h, bar->heightForWidth(frame->cx));
        h = std::max<LONG>(h, 0);
        menu->x = 0;
        menu->y = top - h;
        SetWindowSize(menu, frame->cx, h, true);
        ApplyGeometry(menu);
        top -= h;
    }
    if (Window *client = Lookup(WinWindowFromID(frame->hwnd, FID_CLIENT))) {
        client->x = 0;
        client->y = 0;
        ApplyGeometry(client);
        SetWindowSize(client, frame->cx, std::max<LONG>(top, 0), true);
    }
}

void ApplyTrackLimits(Window *frame, bool keepSize)
{
    if (!frame->peer)
        return;
    if (!IsSizeable(FrameOf(frame))) {
        frame->peer->setFixedSize(std::max<LONG>(frame->cx, 1), std::max<LONG>(frame->cy, 1));
        return;
    }
    TRACKINFO ti{};
    CallProc(frame, WM_QUERYTRACKINFO, MPFROMSHORT(0), &ti);
    LONG cx = std::max<LONG>(ti.ptlMinTrackSize.x, 0);
    LONG cy = std::max<LONG>(ti.ptlMinTrackSize.y, 0);
    if (keepSize) {
        // The limit binds the user; a smaller size set by the program stands.
        cx = std::min<LONG>(cx, std::max<LONG>(frame->cx, 1));
        cy = std::min<LONG>(cy, std::max<LONG>(frame->cy, 1));
    }
    if (frame->peer->minimumSize() != QSize(cx, cy))
        frame->peer->setMinimumSize(cx, cy);
}

FrameWidget::FrameWidget(HWND hwnd, QWidget *ownerWindow, Qt::WindowFlags flags)
    : QWidget(ownerWindow, flags), hwnd_(hwnd)
{
    // Drags over the frame go to the PM window under the pointer.
    pm::drg::WatchDrops(this);
    KeepOfferedStates(this);
}

void FrameWidget::resizeEvent(QResizeEvent *event)
{
    Window *w = Lookup(hwnd_);
    if (!w)
        return;
    QRect g = geometry();
    w->x = g.x();
    w->y = DesktopHeight() - g.y() - g.height();
    if (w->cx != g.width() || w->cy != g.height()) {
        SetWindowSize(w, g.width(), g.height(), false);
        // A size from outside (the user, the window manager) is held to
        // the limit; one the program sets stands.
        FrameExtra *fx = FrameOf(w);
        ApplyTrackLimits(w, fx && fx->programSizing);
    }
}

void FrameWidget::moveEvent(QMoveEvent *)
{
    if (Window *w = Lookup(hwnd_))
        SyncTopLevelGeometry(w);
}

namespace {

// Watches one top-level window for states its flags give no button for.
// Lives as the window's child, so it goes with it.
class StateKeeper : public QObject {
public:
    explicit StateKeeper(QWidget *window) : QObject(window), window_(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Undone later: the state is still being applied while Qt reports it.
        if (watched == window_ && event->type() == QEvent::WindowStateChange && Refused())
            QMetaObject::invokeMethod(this, [this] { Undo(); }, Qt::QueuedConnection);
        return false;
    }

private:
    Qt::WindowStates Refused() const
    {
        Qt::WindowStates refused;
        Qt::WindowFlags flags = window_->windowFlags();
        // Without CustomizeWindowHint the window has every button.
        if (!(flags & Qt::CustomizeWindowHint))
            return refused;
        if (!(flags & Qt::WindowMinimizeButtonHint))
            refused |= Qt::WindowMinimized;
        if (!(flags & Qt::WindowMaximizeButtonHint))
            refused |= Qt::WindowMaximized;
        return window_->windowState() & refused;
    }

    void Undo()
    {
        Qt::WindowStates refused = Refused();
        if (!refused)
            return;
        window_->setWindowState(window_->windowState() & ~refused);
        if (refused & Qt::WindowMinimized) {
            window_->raise();
            window_->activateWindow();
        }
    }

    QWidget *window_;
};

} // namespace

void KeepOfferedStates(QWidget *window)
{
    new StateKeeper(window);
}

namespace {

// The program decides: the close button is SC_CLOSE of the system menu.
void RequestClose(HWND hwndFrame)
{
    Window *w = Lookup(hwndFrame);
    FrameExtra *fx = FrameOf(w);
    if (!w || (fx && fx->closeDisabled))
        return;
    WinPostMsg(hwndFrame, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, TRUE));
}

// The frame whose top-level X window is xid, if any.
HWND FrameOfNativeWindow(WId xid)
{
    WinSystem &sys = WinSystem::Get();
    std::lock_guard lock(sys.mu);
    for (const auto &[hwnd, w] : sys.windows) {
        if (w->isFrame && w->peer && w->peer->internalWinId() == xid)
            return hwnd;
    }
    return NULLHANDLE;
}

// Another X client may destroy a frame's window (a script, a tool that
// kills windows): the program would go on with nothing on the screen. Such
// a frame is closed as by its close button, so the program ends the way it
// ends on a close. The platform's own destroying of a frame comes after the
// window record is gone and finds no frame here.
class ForeignDestroyFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY)
            return false;
        auto *destroy = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
        if (HWND hwndFrame = FrameOfNativeWindow(destroy->window))
            RequestClose(hwndFrame);
        return false;
    }
};

QtMessageHandler previousMessageHandler = nullptr;
std::atomic<bool> displayLost{false};

bool DisplayConnectionBroken()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 && x11->connection() && xcb_connection_has_error(x11->connection());
}

// Every frame's client is asked to store now what a close stores.
void SaveApplications()
{
    std::vector<HWND> frames;
    {
        WinSystem &sys = WinSystem::Get();
        std::lock_guard lock(sys.mu);
        for (const auto &[hwnd, w] : sys.windows) {
            if (w->isFrame)
                frames.push_back(hwnd);
        }
    }
    for (HWND hwndFrame : frames) {
        if (HWND hwndClient = WinWindowFromID(hwndFrame, FID_CLIENT))
            WinSendMsg(hwndClient, WM_SAVEAPPLICATION, nullptr, nullptr);
    }
}

// Qt ends the process at once when its X connection breaks (another client
// had the server kill it: xkill, xdotool windowkill). Its warning, through
// the message handler, is the last the program hears before that: the
// clients store their settings then.
void NoteQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (previousMessageHandler)
        previousMessageHandler(type, context, text);
    if (type == QtWarningMsg && WinSystem::Get().OnGuiThread() && !displayLost && DisplayConnectionBroken()) {
        displayLost = true;
        SaveApplications();
    }
}

} // namespace

bool DisplayLost()
{
    return displayLost;
}

void WatchLostWindows()
{
    static ForeignDestroyFilter filter;
    QCoreApplication::instance()->installNativeEventFilter(&filter);
    previousMessageHandler = qInstallMessageHandler(NoteQtMessage);
}

void FrameWidget::closeEvent(QCloseEvent *event)
{
    event->ignore();
    RequestClose(hwnd_);
}

namespace {

// The Motif window-manager hints, which X window managers read for the
// buttons and functions of a window's frame.
enum : uint32_t {
    kMwmHintsFunctions = 1,
    kMwmHintsDecorations = 2,
    kMwmFuncResize = 2,
    kMwmFuncMove = 4,
    kMwmFuncMinimize = 8,
    kMwmFuncMaximize = 16,
    kMwmFuncClose = 32,
    kMwmDecorBorder = 2,
    kMwmDecorResizeH = 4,
    kMwmDecorTitle = 8,
    kMwmDecorMenu = 16,
    kMwmDecorMinimize = 32,
    kMwmDecorMaximize = 64,
};

// Qt writes these hints from its window flags, but for a title bar without
// buttons it leaves the decorations out, and window managers then give the
// window every button. The frame flags say exactly what the frame has.
void SetMotifHints(QWidget *window, ULONG fcf)
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c || DisplayLost())
        return;
    static constexpr char kName[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
    if (!atom)
        return;
    uint32_t functions = kMwmFuncMove, decorations = 0;
    if (fcf & (FCF_TITLEBAR | FCF_DLGBORDER | FCF_SIZEBORDER | FCF_BORDER))
        decorations |= kMwmDecorBorder;
    const struct {
        ULONG fcf;
        uint32_t functions, decorations;
    } kParts[] = {
        {FCF_TITLEBAR, 0, kMwmDecorTitle},
        {FCF_SYSMENU, kMwmFuncClose, kMwmDecorMenu},
        {FCF_MINBUTTON, kMwmFuncMinimize, kMwmDecorMinimize},
        {FCF_MAXBUTTON, kMwmFuncMaximize, kMwmDecorMaximize},
        {FCF_SIZEBORDER, kMwmFuncResize, kMwmDecorResizeH},
    };
    for (const auto &part : kParts) {
        if (fcf & part.fcf) {
            functions |= part.functions;
            decorations |= part.decorations;
        }
    }
    uint32_t hints[5] = {kMwmHintsFunctions | kMwmHintsDecorations, functions, decorations, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), atom->atom, atom->atom, 32, 5,
                        hints);
    std::free(atom);
}

} // namespace

void FrameWidget::showEvent(QShowEvent *)
{
    // Before the window is mapped, where the window manager reads the hints.
    if (FrameExtra *fx = FrameOf(Lookup(hwnd_)))
        SetMotifHints(this, fx->flCreateFlags);
    if (Window *w = Lookup(hwnd_))
        ApplyTrackLimits(w, true);
}

void FrameWidget::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.fillRect(event->rect(), palette().color(QPalette::Window));
}

void FrameWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
}

namespace {

MRESULT EXPENTRY FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window *w = Lookup(hwnd);
    if (!w)
        return nullptr;
    switch (msg) {
    case WM_SIZE:
        FormatFrame(w);
        return nullptr;
    case WM_COMMAND:
    case WM_INITMENU:
    case WM_MENUSELECT:
    case WM_MENUEND:
    case WM_CONTROL: {
        // The frame's menu and controls report to it; the client acts.
        HWND client = WinWindowFromID(hwnd, FID_CLIENT);
        return client ? WinSendMsg(client, msg, mp1, mp2) : nullptr;
    }
    case WM_SYSCOMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case SC_CLOSE: {
            HWND client = WinWindowFromID(hwnd, FID_CLIENT);
            WinPostMsg(client ? client : hwnd, WM_CLOSE, nullptr, nullptr);
            return nullptr;
        }
        case SC_MINIMIZE:
            WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, 0, 0, SWP_MINIMIZE);
            return nullptr;
        case SC_MAXIMIZE:
            WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, 0, 0, SWP_MAXIMIZE);
            return nullptr;
        case SC_RESTORE:
            WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, 0, 0, SWP_RESTORE);
            return nullptr;
        default:
            return nullptr;
        }
    case WM_QUERYTRACKINFO: {
        auto *ti = static_cast<PTRACKINFO>(mp2);
        if (!ti)
            return (MRESULT)FALSE;
        LONG bx = WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER);
        LONG by = WinQuerySysValue(HWND_DESKTOP, SV_CYSIZEBORDER);
        ti->cxBorder = bx;
        ti->cyBorder = by;
        ti->cxGrid = ti->cyGrid = 1;
        ti->cxKeyboard = ti->cyKeyboard = 8;
        ti->rclTrack = RECTL{w->x, w->y, w->x + w->cx, w->y + w->cy};
        ti->rclBoundary = RECTL{0, 0, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
                                WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN)};
        ti->ptlMinTrackSize = POINTL{2 * bx + 100, 2 * by + WinQuerySysValue(HWND_DESKTOP, SV_CYMENU)};
        ti->ptlMaxTrackSize = POINTL{ti->rclBoundary.xRight, ti->rclBoundary.yTop};
        return (MRESULT)TRUE;
    }
    case WM_SETICON:
        if (w->peer)
            w->peer->setWindowIcon(IconFromHandle(LONGFROMMP(mp1)));
        return (MRESULT)TRUE;
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        WinEndPaint(hps);
        return nullptr;
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

Qt::WindowFlags QtFlags(ULONG fcf)
{
    Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint;
    if (fcf & FCF_DLGBORDER)
        f = Qt::Dialog | Qt::CustomizeWindowHint;
    if (fcf & FCF_TITLEBAR)
        f |= Qt::WindowTitleHint;
    if (fcf & FCF_SYSMENU)
        f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (fcf & FCF_MINBUTTON)
        f |= Qt::WindowMinimizeButtonHint;
    if (fcf & FCF_MAXBUTTON)
        f |= Qt::WindowMaximizeButtonHint;
    return f;
}

// Frame style bits that mirror frame-creation flags.
constexpr struct {
    ULONG fcf;
    ULONG fs;
} kFrameStyles[] = {
    {FCF_DLGBORDER, FS_DLGBORDER},
    {FCF_SIZEBORDER, FS_SIZEBORDER},
    {FCF_BORDER, FS_BORDER},
    {FCF_TASKLIST, FS_TASKLIST},
};

ULONG StyleFromFcf(ULONG fcf)
{
    ULONG fs = 0;
    for (const auto &m : kFrameStyles)
        if (fcf & m.fcf)
            fs |= m.fs;
    return fs;
}

ULONG FcfFromStyle(ULONG style)
{
    ULONG fcf = 0;
    for (const auto &m : kFrameStyles)
        if (style & m.fs)
            fcf |= m.fcf;
    return fcf;
}

QWidget *MakeFramePeer(HWND hwnd, QWidget *parentWidget, const CREATESTRUCT &cs)
{
    // Frame-creation flags travel as control data (a ULONG of FCF_ bits);
    // without them the frame style decides.
    ULONG fcf = cs.pCtlData ? *static_cast<const ULONG *>(cs.pCtlData) : FcfFromStyle(cs.flStyle);
    Window *w = Lookup(hwnd);
    auto fx = std::make_unique<FrameExtra>();
    fx->flCreateFlags = fcf;
    fx->hasSwitchEntry = fcf & FCF_TASKLIST;
    w->isFrame = true;
    w->extra = std::move(fx);
    if (parentWidget)
        return new PeerWidget(hwnd, parentWidget);
    // An owned frame stays above its owner's window.
    QWidget *ownerWindow = nullptr;
    if (Window *owner = Lookup(cs.hwndOwner); owner && owner->peer)
        ownerWindow = owner->peer->window();
    auto *frame = new FrameWidget(hwnd, ownerWindow, QtFlags(fcf));
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    return frame;
}

} // namespace

void RegisterFrameClass()
{
    WinSystem::Get().RegisterSystemClass(WC_FRAME, FrameProc, CS_FRAME, 32, MakeFramePeer);
}

} // namespace pm::win

using namespace pm::win;

HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass, PCSZ pszTitle,
                        ULONG flClientStyle, HMODULE hmod, ULONG idResources, PHWND phwndClient)
{
    if (!WinSystem::Get().OnGuiThread()) {
        return HWND(uintptr_t(RunOnGuiThread([&]() -> MRESULT {
            return (MRESULT)(uintptr_t)WinCreateStdWindow(hwndParent, flStyle, pflCreateFlags, pszClientClass,
                                                          pszTitle, flClientStyle, hmod, idResources, phwndClient);
        })));
    }
    ULONG fcf = pflCreateFlags ? *pflCreateFlags : 0;
    if (phwndClient)
        *phwndClient = NULLHANDLE;
    HWND frame = CreateWindowHere(hwndParent, WC_FRAME, pszTitle, (flStyle & ~WS_VISIBLE) | StyleFromFcf(fcf), 0, 0, 0,
                                  0, NULLHANDLE, HWND_TOP, idResources, &fcf, nullptr);
    if (!frame)
        return NULLHANDLE;
    Window *w = Lookup(frame);
    UpdateWindowTitle(w);
    if (fcf & FCF_SYSMENU)
        CreateSystemMenu(frame);
    if (fcf & FCF_MENU) {
        if (!WinLoadMenu(frame, hmod, idResources)) {
            WinDestroyWindow(frame);
            return NULLHANDLE;
        }
    }
    if (fcf & FCF_ACCELTABLE)
        WinSetAccelTable(WinQueryAnchorBlock(frame), WinLoadAccelTable(0, hmod, idResources), frame);
    if (fcf & FCF_ICON) {
        if (HPOINTER icon = WinLoadPointer(HWND_DESKTOP, hmod, idResources))
            WinSendMsg(frame, WM_SETICON, MPFROMLONG(icon), nullptr);
    }
    if (pszClientClass && *pszClientClass) {
        HWND client = CreateWindowHere(frame, pszClientClass, nullptr, flClientStyle | WS_VISIBLE, 0, 0, 0, 0, frame,
                                       HWND_TOP, FID_CLIENT, nullptr, nullptr);
        if (!client) {
            WinDestroyWindow(frame);
            return NULLHANDLE;
        }
        if (phwndClient)
            *phwndClient = client;
    }
    if ((w = Lookup(frame)) != nullptr)
        FormatFrame(w);
    if (flStyle & WS_VISIBLE)
        WinShowWindow(frame, TRUE);
    return frame;
}

HSWITCH WinQuerySwitchHandle(HWND hwnd, PID pid)
{
    return HSWITCH(uintptr_t(RunOnGuiThread([&]() -> MRESULT {
        WinSystem &sys = WinSystem::Get();
        if (hwnd) {
            FrameExtra *fx = FrameOf(Lookup(hwnd));
            return (MRESULT)(uintptr_t)(fx && fx->hasSwitchEntry ? hwnd : NULLHANDLE);
        }
        std::lock_guard lock(sys.mu);
        for (auto &[h, w] : sys.windows)
            if (FrameExtra *fx = FrameOf(w.get()); fx && fx->hasSwitchEntry)
                return (MRESULT)(uintptr_t)h;
        return nullptr;
    })));
}

ULONG WinQuerySwitchEntry(HSWITCH hswitch, PSWCNTRL pswctl)
{
    if (!pswctl)
        return 1;
    return WithWindow<ULONG>(hswitch, 1, [&](Window *w) -> ULONG {
        FrameExtra *fx = FrameOf(w);
        if (!fx || !fx->hasSwitchEntry)
            return 1;
        *pswctl = SWCNTRL{};
        pswctl->hwnd = w->hwnd;
        pswctl->idProcess = PID(getpid());
        pswctl->uchVisibility = 1;
        std::strncpy(pswctl->szSwtitle, fx->switchTitle.c_str(), MAXNAMEL);
        return 0;
    });
}

ULONG WinChangeSwitchEntry(HSWITCH hswitch, PSWCNTRL pswctl)
{
    if (!pswctl)
        return 1;
    return WithWindow<ULONG>(hswitch, 1, [&](Window *w) -> ULONG {
        FrameExtra *fx = FrameOf(w);
        if (!fx || !fx->hasSwitchEntry)
            return 1;
        fx->switchTitle.assign(pswctl->szSwtitle, strnlen(pswctl->szSwtitle, MAXNAMEL + 4));
        UpdateWindowTitle(w);
        return 0;
    });
}
