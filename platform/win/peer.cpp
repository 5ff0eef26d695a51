// Qt peers: painting, mouse and key events of registered-class windows as PM
// messages, and the events every peer passes on (context menu, F1 help).
#include "win/peer.h"
#include "win/accessible.h"
#include "gpi/ps.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace pm::win {

namespace {

// Null outside a paint. PaintWindow points it at a context on its own stack and puts the previous
// value back at the end, so a paint nested in another unwinds in order. A pointer taken from here
// must not outlive that call.
thread_local PaintContext *tlsPaint = nullptr;

// Passes the events of every peer that PM windows answer whatever their
// class: the context-menu request and the help key.
class PeerEvents : public QObject {
public:
    bool eventFilter(QObject *obj, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(obj);
        if (!widget)
            return false;
        switch (event->type()) {
        case QEvent::ContextMenu: {
            HWND hwnd = WindowFromPeer(widget);
            Window *w = Lookup(hwnd);
            // A widget that leads to a window without being its peer is left to Qt, so only the
            // peer itself raises the request.
            if (!w || w->peer != widget)
                return false;
            auto *ce = static_cast<QContextMenuEvent *>(event);
            POINTL pt = FromQt(w, ce->pos());
            bool keyboard = ce->reason() == QContextMenuEvent::Keyboard;
            // The high short of mp2 is 1 for a mouse request and 0 for the keyboard. Any nonzero
            // reply counts as answered.
            bool answered =
                WinSendMsg(hwnd, WM_CONTEXTMENU, MPFROM2SHORT(pt.x, pt.y), MPFROM2SHORT(0, !keyboard)) != nullptr;
            // Unanswered, a text field shows its own cut, copy and paste menu;
            // nothing else lets the event travel on, as the request has gone
            // up the owner chain already.
            bool textField = widget->inherits("QLineEdit") || widget->inherits("QTextEdit") ||
                             widget->inherits("QPlainTextEdit");
            return answered || !textField;
        }
        case QEvent::KeyPress: {
            auto *ke = static_cast<QKeyEvent *>(event);
            if (ke->key() != Qt::Key_F1 || ke->modifiers() != Qt::NoModifier)
                return false;
            // A pull-down answers F1 itself, with the highlighted item's id
            // (menu.cpp); the menu window's own id would name the pull-down.
            if (widget->inherits("QMenu"))
                return false;
            HWND hwnd = WindowFromPeer(widget);
            Window *w = Lookup(hwnd);
            if (!w || w->peer != widget)
                return false;
            // The filter runs before the peer's own key handler, and the event is consumed
            // whatever the reply, so plain F1 never arrives as WM_CHAR through SendKey.
            WinSendMsg(hwnd, WM_HELP, MPFROMSHORT(w->id), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
            return true;
        }
        default:
            return false;
        }
    }
};

USHORT KeyFlags(Qt::KeyboardModifiers mods)
{
    USHORT fs = 0;
    if (mods & Qt::ShiftModifier)
        fs |= KC_SHIFT;
    if (mods & Qt::ControlModifier)
        fs |= KC_CTRL;
    if (mods & Qt::AltModifier)
        fs |= KC_ALT;
    return fs;
}

// Returns 0 for a key without a virtual code, which TranslateKey takes as the cue to leave
// KC_VIRTUALKEY off.
USHORT VirtualKey(int key)
{
    switch (key) {
    case Qt::Key_Backspace: return VK_BACKSPACE;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Backtab: return VK_BACKTAB;
    case Qt::Key_Return: return VK_NEWLINE;
    case Qt::Key_Enter: return VK_ENTER;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CTRL;
    case Qt::Key_Alt: return VK_ALT;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPSLOCK;
    case Qt::Key_Escape: return VK_ESC;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PAGEUP;
    case Qt::Key_PageDown: return VK_PAGEDOWN;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_PRINTSCRN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_ScrollLock: return VK_SCRLLOCK;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    default:
        // Needs both sets of function key codes to run without gaps: F3 gives VK_F1 + 2.
        if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
            return USHORT(VK_F1 + (key - Qt::Key_F1));
        return 0;
    }
}

} // namespace

PaintContext *CurrentPaint()
{
    return tlsPaint;
}

// One filter without state serves all peers. Qt requires a filter to live in the same thread as
// the object it watches, so call this on the thread that made the first peer.
void InstallPeerEvents(QWidget *peer)
{
    static PeerEvents *filter = new PeerEvents; // lives as long as the process
    peer->installEventFilter(filter);
}

void TranslateKey(const QKeyEvent *event, bool up, MPARAM &mp1, MPARAM &mp2)
{
    USHORT fs = KeyFlags(event->modifiers());
    if (up)
        fs |= KC_KEYUP;
    if (event->isAutoRepeat())
        fs |= KC_PREVDOWN;
    USHORT vk = VirtualKey(event->key());
    USHORT ch = 0;
    QByteArray text = event->text().toUtf8();
    // Control characters and DEL set no KC_CHAR: Ctrl+A yields 0x01 and Tab 0x09, leaving the
    // virtual key or scan code to identify them. Space passes and carries both a character and
    // VK_SPACE. The cast keeps bytes from 0x80 up from comparing as negative where char is signed.
    if (!text.isEmpty() && uchar(text[0]) >= 0x20 && text[0] != 0x7f) {
        ch = uchar(text[0]);
        fs |= KC_CHAR;
    }
    if (vk)
        fs |= KC_VIRTUALKEY;
    fs |= KC_SCANCODE;
    UCHAR scan = UCHAR(event->nativeScanCode());
    // Flags fill the low 16 bits, the repeat count, fixed at 1, the next 8, and the scan code the
    // top 8, hence its cut to one byte.
    mp1 = MPFROMLONG(ULONG(fs) | (ULONG(1) << 16) | (ULONG(scan) << 24));
    mp2 = MPFROM2SHORT(ch, vk);
}

// PM counts y upwards from the bottom row, Qt downwards from the top. With a height of 100, y 0
// becomes 99 and y 99 becomes 0; FromQt is the exact inverse.
QPoint ToQt(const Window *w, LONG x, LONG y)
{
    return QPoint(x, w->cy - 1 - y);
}

POINTL FromQt(const Window *w, const QPoint &pt)
{
    return POINTL{pt.x(), w->cy - 1 - pt.y()};
}

// The right and top edges are exclusive, so no 1 is subtracted as for points. With a height of
// 100, left 10, bottom 20, right 30, top 50 becomes x 10, y 50, width 20, height 30.
QRect RectToQt(const Window *w, const RECTL &rcl)
{
    return QRect(rcl.xLeft, w->cy - rcl.yTop, rcl.xRight - rcl.xLeft, rcl.yTop - rcl.yBottom);
}

RECTL RectFromQt(const Window *w, const QRect &r)
{
    // Adds the height itself because QRect::bottom() is one less than y plus height.
    return RECTL{r.x(), w->cy - (r.y() + r.height()), r.x() + r.width(), w->cy - r.y()};
}

void PaintWindow(HWND hwnd, QWidget *widget, const QRect &rect)
{
    Window *w = Lookup(hwnd);
    if (!w)
        return;
    PaintContext ctx{hwnd, widget, rect};
    PaintContext *outer = tlsPaint;
    tlsPaint = &ctx;
    // A frame's client is asked whether the system should erase the
    // exposed area; TRUE fills it with the window colour.
    if (Window *parent = Lookup(w->parent); parent && parent->isFrame && w->id == FID_CLIENT) {
        // Works only after tlsPaint is set, since WinBeginPaint finds the paint through it. The
        // matching WinEndPaint ends the painter, so WM_PAINT starts with a fresh one.
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        RECTL rcl = RectFromQt(w, rect);
        if (CallProc(w, WM_ERASEBACKGROUND, MPFROMLONG(hps), &rcl))
            WinFillRect(hps, &rcl, SYSCLR_WINDOW);
        WinEndPaint(hps);
    }
    CallProc(w, WM_PAINT, nullptr, nullptr);
    // Must run while ctx still exists: it unbinds spaces the procedure left open and ends their
    // painter, which would otherwise stay active on the widget and be listed under a dead context.
    pm::gpi::EndUnfinishedPaints(&ctx);
    tlsPaint = outer;
}

PeerWidget::PeerWidget(HWND hwnd, QWidget *parent) : QWidget(parent), hwnd_(hwnd)
{
    InstallAccessibleParts();
    // Qt no longer clears the background before a paint, so whatever the window procedure leaves
    // undrawn is not erased for it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(false);
}

void PeerWidget::paintEvent(QPaintEvent *event)
{
    PaintWindow(hwnd_, this, event->rect());
}

// While a button is held Qt keeps sending moves from outside the widget, so coordinates can be
// negative: Qt y 120 in a window 100 high gives -21.
void PeerWidget::SendMouse(ULONG msg, QMouseEvent *event)
{
    Window *w = Lookup(hwnd_);
    if (!w)
        return;
    POINTL pt = FromQt(w, event->position().toPoint());
    WinSendMsg(hwnd_, msg, MPFROM2SHORT(pt.x, pt.y), MPFROM2SHORT(0, KeyFlags(event->modifiers())));
}

// Relies on the messages of the left, right and middle buttons lying three apart for each kind of
// event. Other buttons give 0, and the callers then send nothing.
static ULONG ButtonMessage(Qt::MouseButton button, ULONG base)
{
    switch (button) {
    case Qt::LeftButton: return base;
    case Qt::RightButton: return base + 3;
    case Qt::MiddleButton: return base + 6;
    default: return 0;
    }
}

void PeerWidget::mousePressEvent(QMouseEvent *event)
{
    if (ULONG msg = ButtonMessage(event->button(), WM_BUTTON1DOWN))
        SendMouse(msg, event);
}

void PeerWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (ULONG msg = ButtonMessage(event->button(), WM_BUTTON1UP))
        SendMouse(msg, event);
}

// Qt delivers this in place of the second press, so the procedure sees down, up, double-click, up.
void PeerWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (ULONG msg = ButtonMessage(event->button(), WM_BUTTON1DBLCLK))
        SendMouse(msg, event);
}

void PeerWidget::mouseMoveEvent(QMouseEvent *event)
{
    SendMouse(WM_MOUSEMOVE, event);
}

void PeerWidget::SendKey(QKeyEvent *event, bool up)
{
    MPARAM mp1, mp2;
    TranslateKey(event, up, mp1, mp2);
    // Qt hands a key event over as accepted; a zero reply must reject it so that it travels on to
    // the parent widget.
    if (!WinSendMsg(hwnd_, WM_CHAR, mp1, mp2))
        event->ignore();
}

void PeerWidget::keyPressEvent(QKeyEvent *event)
{
    SendKey(event, false);
}

void PeerWidget::keyReleaseEvent(QKeyEvent *event)
{
    SendKey(event, true);
}

} // namespace pm::win
