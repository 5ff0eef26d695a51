// Windows: creation and destruction, relations, window words, position and
// size in PM coordinates, visibility, enabling, focus and text.
#include "win/frame.h"
#include "win/internal.h"
#include "win/peer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>

#include <algorithm>
#include <cstring>

namespace pm::win {

namespace {

// Dynamic property that leads from a Qt widget back to its window handle. AttachPeer sets it,
// WindowFromPeer reads it and DestroyWindowHere clears it.
const char *kHwndProperty = "pmhwnd";

// These two handles end every walk up the parent chain, and creation accepts them as parents
// without looking up a record.
bool IsSpecialParent(HWND h)
{
    return h == HWND_DESKTOP || h == HWND_OBJECT;
}

// The children vector is the z-order, with the topmost window at the front. The handle is erased
// before it is inserted, so a call for an existing child moves it and never leaves a duplicate.
// With children A, B, C, putting C behind A gives A, C, B.
void InsertChild(Window *parent, HWND hwnd, HWND hwndInsertBehind)
{
    auto &c = parent->children;
    c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
    if (hwndInsertBehind == HWND_BOTTOM) {
        c.push_back(hwnd);
        return;
    }
    // The search runs after the erase, so the iterator is still valid at the insert. A sibling
    // that isn't in the list, or the window itself, isn't found and the window goes to the top.
    auto it = std::find(c.begin(), c.end(), hwndInsertBehind);
    if (hwndInsertBehind == HWND_TOP || it == c.end())
        c.insert(c.begin(), hwnd);
    else
        c.insert(it + 1, hwnd);
}

// The order is kept twice, in the parent's list and in Qt's widget stacking. A window without a
// peer has only the first.
void ApplyZOrder(Window *w, HWND hwndInsertBehind)
{
    if (Window *parent = Lookup(w->parent))
        InsertChild(parent, w->hwnd, hwndInsertBehind);
    if (!w->peer)
        return;
    if (hwndInsertBehind == HWND_BOTTOM)
        w->peer->lower();
    else if (hwndInsertBehind == HWND_TOP)
        w->peer->raise();
    else if (Window *above = Lookup(hwndInsertBehind); above && above->peer)
        w->peer->stackUnder(above->peer);
}

// A window counts as visible only if it and each ancestor up to the desktop have WS_VISIBLE. A
// chain that ends at HWND_OBJECT, or breaks at an unknown handle, gives false.
bool AllVisible(HWND hwnd)
{
    for (Window *w = Lookup(hwnd); w; w = Lookup(w->parent)) {
        if (!(w->style & WS_VISIBLE))
            return false;
        if (IsSpecialParent(w->parent))
            return w->parent == HWND_DESKTOP;
    }
    return false;
}

// The style bit and the peer change before WM_SHOW goes out, so the window procedure already sees
// the new state.
void SetVisible(Window *w, bool show)
{
    ULONG old = w->style;
    if (show)
        w->style |= WS_VISIBLE;
    else
        w->style &= ~WS_VISIBLE;
    if (w->peer)
        w->peer->setVisible(show);
    // WM_SHOW reports a change only: showing a window whose bit is already set reaches the peer
    // but sends no message.
    if (old != w->style)
        CallProc(w, WM_SHOW, MPFROMSHORT(show), nullptr);
}

// Screen position of a window's origin in PM coordinates.
POINTL ScreenOrigin(HWND hwnd)
{
    POINTL p{0, 0};
    for (Window *w = Lookup(hwnd); w; w = Lookup(w->parent)) {
        // The user may have moved a top-level window since its record was last written, so its
        // position is read back from Qt first.
        if (w->parent == HWND_DESKTOP && w->peer && w->peer->isWindow()) {
            SyncTopLevelGeometry(w);
        }
        // Each position is relative to the parent's lower left corner, so the sum along the chain
        // is the screen position. A child at (10, 20) in a frame at (100, 200) yields (110, 220).
        p.x += w->x;
        p.y += w->y;
        if (IsSpecialParent(w->parent))
            break;
    }
    return p;
}

} // namespace

// PM counts y upwards from the bottom of the screen and Qt downwards from the top, so this height
// is needed to convert top-level positions. The fixed value stands in when Qt reports no primary
// screen.
int DesktopHeight()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 768;
}

// Height against which a window's y is flipped. It is 0 when the parent has no record.
int ParentHeight(const Window *w)
{
    if (w->parent == HWND_DESKTOP)
        return DesktopHeight();
    const Window *p = Lookup(w->parent);
    return p ? p->cy : 0;
}

// Null makes the new widget a top-level one in Qt, which is what children of the desktop need.
QWidget *ParentPeer(const Window *w)
{
    if (IsSpecialParent(w->parent))
        return nullptr;
    const Window *p = Lookup(w->parent);
    return p ? p->peer.data() : nullptr;
}

// Climbs to the ancestor whose parent is the desktop or the object root. Returns null if w is null
// or the chain breaks on the way.
Window *TopLevelOf(Window *w)
{
    while (w && !IsSpecialParent(w->parent))
        w = Lookup(w->parent);
    return w;
}

// Starts at the widget and climbs through its Qt parents, since focus can sit on an inner widget
// of a control that carries no handle itself.
HWND WindowFromPeer(const QWidget *widget)
{
    for (const QWidget *p = widget; p; p = p->parentWidget()) {
        QVariant v = p->property(kHwndProperty);
        // A handle whose record is gone is passed over and the climb goes on.
        if (v.isValid() && v.toUInt() != 0 && Lookup(HWND(v.toUInt())))
            return HWND(v.toUInt());
    }
    return NULLHANDLE;
}

// Links both ways: the record points to the widget and the widget carries the handle.
// ApplyGeometry does nothing until this has run.
void AttachPeer(Window *w, QWidget *peer)
{
    w->peer = peer;
    peer->setProperty(kHwndProperty, QVariant::fromValue(uint(w->hwnd)));
    InstallPeerEvents(peer);
}

// Pushes the record's PM rectangle to the Qt widget. The record is the source here;
// SyncTopLevelGeometry goes the other way.
void ApplyGeometry(Window *w)
{
    if (!w->peer)
        return;
    int ph = ParentHeight(w);
    // Qt wants the distance from the parent's top to the window's top edge. With a parent 400
    // high, y = 10 and cy = 30, the top is 400 - 10 - 30 = 360. Negative sizes are clamped for Qt
    // only; the record keeps them.
    QRect r(w->x, ph - w->y - w->cy, std::max<LONG>(w->cx, 0), std::max<LONG>(w->cy, 0));
    if (w->peer->isWindow()) {
        // A maximized, minimized or full-screen window keeps the geometry of that state; only the
        // record holds the requested rectangle.
        if (w->peer->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
            return;
        // The minimum size binds the user only: the program may go below it.
        QSize min = w->peer->minimumSize();
        // Qt would enlarge a smaller rectangle to the minimum size, so the minimum is lowered
        // first, in each direction only as far as needed.
        if (r.width() < min.width() || r.height() < min.height())
            w->peer->setMinimumSize(std::min(min.width(), r.width()), std::min(min.height(), r.height()));
    }
    FrameExtra *fx = w->peer->isWindow() ? FrameOf(w) : nullptr;
    if (!fx) {
        w->peer->setGeometry(r);
        return;
    }
    // The resize this causes comes from the program (see FrameWidget).
    HWND hwnd = w->hwnd;
    // A fixed size is both minimum and maximum in Qt. It has to take the new value before
    // setGeometry, which would otherwise be held to the old size.
    if (!IsSizeable(fx))
        w->peer->setFixedSize(r.size());
    fx->programSizing = true;
    w->peer->setGeometry(r);
    // Setting the geometry can run event handlers at once, and one of them may destroy the window.
    // The flag is therefore cleared through a fresh lookup by handle, not through the earlier
    // pointer.
    if (FrameExtra *still = FrameOf(Lookup(hwnd)))
        still->programSizing = false;
}

// Needed whenever the parent's height changes, even though the children's PM positions don't. A
// child with y = 10 and cy = 20 has its Qt top at 70 in a parent 100 high, but at 120 in one 150
// high.
void ApplyChildrenGeometry(Window *w)
{
    for (HWND h : w->children)
        if (Window *c = Lookup(h))
            ApplyGeometry(c);
}

// Copies what Qt reports into the record, undoing the flip of ApplyGeometry: on a desktop 1080
// high, a window with top 100 and height 300 gets y = 680. Child windows are left as they are, and
// no message is sent.
void SyncTopLevelGeometry(Window *w)
{
    if (!w->peer || !w->peer->isWindow())
        return;
    QRect g = w->peer->geometry();
    w->x = g.x();
    w->y = DesktopHeight() - g.y() - g.height();
    w->cx = g.width();
    w->cy = g.height();
}

// With applyToPeer false the window's own widget isn't touched, but the record, the children and
// WM_SIZE are still handled.
void SetWindowSize(Window *w, LONG cx, LONG cy, bool applyToPeer)
{
    LONG oldCx = w->cx, oldCy = w->cy;
    w->cx = cx;
    w->cy = cy;
    if (applyToPeer)
        ApplyGeometry(w);
    if (oldCx != cx || oldCy != cy) {
        // The children are placed against the new height before WM_SIZE, so a procedure that lays
        // them out itself has the last word. The message carries the old size first, then the new
        // one.
        ApplyChildrenGeometry(w);
        CallProc(w, WM_SIZE, MPFROM2SHORT(oldCx, oldCy), MPFROM2SHORT(cx, cy));
    }
}

void ApplyStyle(Window *w, ULONG oldStyle)
{
    // The exclusive or leaves just the bits that differ, so the peer and WM_ENABLE follow only
    // when WS_DISABLED really flipped.
    if ((oldStyle ^ w->style) & WS_DISABLED) {
        if (w->peer)
            w->peer->setEnabled(!(w->style & WS_DISABLED));
        CallProc(w, WM_ENABLE, MPFROMSHORT(!(w->style & WS_DISABLED)), nullptr);
    }
    if ((oldStyle ^ w->style) & WS_VISIBLE) {
        bool show = w->style & WS_VISIBLE;
        w->style = oldStyle;
        SetVisible(w, show);
    }
    if (oldStyle != w->style)
        CallProc(w, WMP_STYLECHANGED, MPFROMLONG(oldStyle), MPFROMLONG(w->style));
}

// Builds the record, registers it, links it to the parent, makes the peer and only then sends
// WM_CREATE, so the procedure can already use its own handle. Showing comes last. Returns
// NULLHANDLE for an unknown class or parent, a missing queue or a refused WM_CREATE.
HWND CreateWindowHere(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx, LONG cy,
                      HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData, PVOID pPresParams)
{
    WinSystem &sys = WinSystem::Get();
    const WindowClass *cls = sys.FindClass(pszClass ? pszClass : "");
    if (!cls)
        return NULLHANDLE;
    Window *parent = IsSpecialParent(hwndParent) ? nullptr : Lookup(hwndParent);
    if (!parent && !IsSpecialParent(hwndParent))
        return NULLHANDLE;
    // A child shares its parent's queue; a window under the desktop or object root takes the
    // calling thread's current one.
    MsgQueue *q = parent ? parent->queue : sys.CurrentQueue();
    if (!q)
        return NULLHANDLE;

    auto rec = std::make_unique<Window>();
    Window *w = rec.get();
    w->hwnd = sys.NewHandle();
    w->cls = cls;
    w->pfnwp = cls->pfnwp;
    w->parent = hwndParent;
    // An owner handle that names no window is dropped rather than stored.
    w->owner = Lookup(hwndOwner) ? hwndOwner : NULLHANDLE;
    w->id = id;
    // WS_VISIBLE is held back so the window stays hidden during WM_CREATE. SetVisible at the end
    // then sees the bit change and sends WM_SHOW.
    w->style = flStyle & ~WS_VISIBLE;
    w->words.assign(cls->cbWindowData, 0);
    w->text = pszName ? pszName : "";
    w->x = x;
    w->y = y;
    w->cx = cx;
    w->cy = cy;
    w->queue = q;
    {
        // The lock covers just the insertion. Moving the owning pointer into the map doesn't move
        // the record, so w remains valid.
        std::lock_guard lock(sys.mu);
        sys.windows[w->hwnd] = std::move(rec);
    }
    if (parent)
        InsertChild(parent, w->hwnd, hwndInsertBehind);

    // Initialised by position, so the values must follow the structure's field order, which runs
    // opposite to the parameters.
    CREATESTRUCT cs{pPresParams, pCtlData, id, hwndInsertBehind, hwndOwner, cy, cx, y, x, flStyle, pszName,
                    pszClass, hwndParent};
    // Object windows get no widget; the rest of the code has to allow for a null peer.
    if (hwndParent != HWND_OBJECT) {
        QWidget *pw = ParentPeer(w);
        QWidget *peer = cls->makePeer ? cls->makePeer(w->hwnd, pw, cs) : new PeerWidget(w->hwnd, pw);
        AttachPeer(w, peer);
        peer->hide();
        if (flStyle & WS_DISABLED)
            peer->setEnabled(false);
        // Must follow AttachPeer, since it works through the record's peer.
        ApplyGeometry(w);
    }
    ApplyPresParams(w, pPresParams);
    HWND hwnd = w->hwnd;
    // A nonzero answer to WM_CREATE refuses the window, which is then destroyed again, including
    // any children the procedure has made.
    if (CallProc(w, WM_CREATE, pCtlData, &cs)) {
        WinDestroyWindow(hwnd);
        return NULLHANDLE;
    }
    // The procedure may have destroyed its own window during WM_CREATE, so the record is looked up
    // again by the saved handle.
    w = Lookup(hwnd);
    if (!w)
        return NULLHANDLE;
    if (flStyle & WS_VISIBLE)
        SetVisible(w, true);
    return hwnd;
}

// Tears down a window and its descendants, and ends by deleting the record: the caller's pointer
// must not be used afterwards.
void DestroyWindowHere(Window *w)
{
    if (w->destroying)
        return;
    // Set before any message goes out, so a destroy call made from the WM_DESTROY handler returns
    // at once instead of recursing.
    w->destroying = true;
    HWND hwnd = w->hwnd;
    // As in PM, a window hears WM_DESTROY while its children still exist
    // (a dialog page frees what its controls' records hold), then they go.
    CallProc(w, WM_DESTROY, nullptr, nullptr);
    // Works on a copy because each destroyed child erases itself from the list. The lookup skips
    // children that went away in the meantime.
    std::vector<HWND> kids = w->children;
    for (HWND k : kids)
        if (Window *c = Lookup(k))
            DestroyWindowHere(c);
    if (w->queue) {
        auto &t = w->queue->timers;
        // Timers are held by the queue, not the window, so those of this handle have to be removed
        // here.
        t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer &tm) { return tm.hwnd == hwnd; }), t.end());
    }
    if (Window *parent = Lookup(w->parent)) {
        auto &c = parent->children;
        c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
    }
    // The widget outlives the record for a while. Clearing its property lets WindowFromPeer climb
    // past it until Qt deletes it.
    if (QWidget *peer = w->peer.data()) {
        // The peer may be inside one of its own event handlers: hide it now,
        // delete it once control is back in the loop.
        peer->setProperty(kHwndProperty, QVariant());
        peer->hide();
        peer->deleteLater();
    }
    // Declared outside the locked block, so the record leaves the map under the lock but is
    // destroyed after the lock is released.
    std::unique_ptr<Window> doomed;
    {
        WinSystem &sys = WinSystem::Get();
        std::lock_guard lock(sys.mu);
        auto it = sys.windows.find(hwnd);
        if (it != sys.windows.end()) {
            doomed = std::move(it->second);
            sys.windows.erase(it);
        }
    }
}

} // namespace pm::win

using namespace pm::win;

HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx, LONG cy,
                     HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData, PVOID pPresParams)
{
    WinSystem &sys = WinSystem::Get();
    // Windows with a peer live on the window-system thread; object windows
    // belong to the thread that makes them.
    if (hwndParent != HWND_OBJECT && !sys.OnGuiThread()) {
        // The call travels as an MRESULT, so the handle is cast through an integer on the way out
        // and back.
        return HWND(uintptr_t(RunOnGuiThread([&]() -> MRESULT {
            return (MRESULT)(uintptr_t)CreateWindowHere(hwndParent, pszClass, pszName, flStyle, x, y, cx, cy,
                                                        hwndOwner, hwndInsertBehind, id, pCtlData, pPresParams);
        })));
    }
    // For a real parent the creation runs through WithWindow on that parent; if it doesn't exist
    // the result is NULLHANDLE.
    if (hwndParent != HWND_OBJECT && !IsSpecialParent(hwndParent)) {
        return WithWindow<HWND>(hwndParent, NULLHANDLE, [&](Window *) {
            return CreateWindowHere(hwndParent, pszClass, pszName, flStyle, x, y, cx, cy, hwndOwner,
                                    hwndInsertBehind, id, pCtlData, pPresParams);
        });
    }
    return CreateWindowHere(hwndParent, pszClass, pszName, flStyle, x, y, cx, cy, hwndOwner, hwndInsertBehind, id,
                            pCtlData, pPresParams);
}

BOOL WinDestroyWindow(HWND hwnd)
{
    return WithWindow<BOOL>(hwnd, FALSE, [](Window *w) {
        DestroyWindowHere(w);
        return TRUE;
    });
}

BOOL WinIsWindow(HAB hab, HWND hwnd)
{
    return Lookup(hwnd) ? TRUE : FALSE;
}

HWND WinQueryWindow(HWND hwnd, LONG cmd)
{
    if (cmd == QW_PARENT) {
        // The parent changes only under the system lock: any thread reads
        // it there, without a round trip to the window's thread.
        WinSystem &sys = WinSystem::Get();
        std::lock_guard lock(sys.mu);
        Window *w = sys.Find(hwnd);
        return w ? w->parent : NULLHANDLE;
    }
    return WithWindow<HWND>(hwnd, NULLHANDLE, [&](Window *w) -> HWND {
        switch (cmd) {
        case QW_OWNER:
            return w->owner;
        case QW_FRAMEOWNER:
            return w->owner;
        case QW_TOP:
            return w->children.empty() ? NULLHANDLE : w->children.front();
        case QW_BOTTOM:
            return w->children.empty() ? NULLHANDLE : w->children.back();
        // Siblings are read from the parent's list, front to back. With A, B, C, the next of B is
        // C and the previous is A; past either end the answer is NULLHANDLE.
        case QW_NEXT:
        case QW_PREV: {
            Window *p = Lookup(w->parent);
            if (!p)
                return NULLHANDLE;
            auto &c = p->children;
            auto it = std::find(c.begin(), c.end(), w->hwnd);
            if (it == c.end())
                return NULLHANDLE;
            if (cmd == QW_NEXT)
                return it + 1 == c.end() ? NULLHANDLE : *(it + 1);
            return it == c.begin() ? NULLHANDLE : *(it - 1);
        }
        default:
            return NULLHANDLE;
        }
    });
}

// Searches direct children only, from the top down, so the topmost one wins if an id occurs twice.
HWND WinWindowFromID(HWND hwndParent, ULONG id)
{
    return WithWindow<HWND>(hwndParent, NULLHANDLE, [&](Window *w) -> HWND {
        for (HWND h : w->children)
            if (Window *c = Lookup(h); c && c->id == id)
                return h;
        return NULLHANDLE;
    });
}

BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw)
{
    return WithWindow<BOOL>(hwnd, FALSE, [&](Window *w) -> BOOL {
        // The new parent is checked before anything is unlinked, so a failed call leaves the
        // window where it was.
        Window *np = IsSpecialParent(hwndNewParent) ? nullptr : Lookup(hwndNewParent);
        if (!np && !IsSpecialParent(hwndNewParent))
            return FALSE;
        if (Window *op = Lookup(w->parent)) {
            auto &c = op->children;
            c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
        }
        {
            // WinQueryWindow reads the parent from other threads under this same lock.
            std::lock_guard lock(WinSystem::Get().mu);
            w->parent = hwndNewParent;
        }
        if (np)
            InsertChild(np, hwnd, HWND_TOP);
        if (w->peer) {
            // Qt hides a widget when its parent changes, so visibility is applied again from the
            // style bit. The geometry is recomputed in between, since the new parent's height may
            // differ.
            bool vis = w->style & WS_VISIBLE;
            w->peer->setParent(ParentPeer(w));
            ApplyGeometry(w);
            w->peer->setVisible(vis);
        }
        return TRUE;
    });
}

BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner)
{
    return WithWindow<BOOL>(hwnd, FALSE, [&](Window *w) {
        w->owner = hwndNewOwner;
        return TRUE;
    });
}

// True at any depth, but a window isn't its own child. The parent handle is compared before it is
// looked up, so HWND_DESKTOP works as an ancestor too.
BOOL WinIsChild(HWND hwnd, HWND hwndParent)
{
    for (Window *w = Lookup(hwnd); w; w = Lookup(w->parent))
        if (w->parent == hwndParent)
            return TRUE;
    return FALSE;
}

ULONG WinQueryWindowULong(HWND hwnd, LONG index)
{
    return WithWindow<ULONG>(hwnd, 0, [&](Window *w) -> ULONG {
        switch (index) {
        case QWL_STYLE:
            return w->style;
        case QWS_ID:
            return w->id;
        case QWL_HMQ:
            return w->queue ? w->queue->hmq : 0;
        default:
            // All four bytes must lie within the class's window words: with 8 bytes, index 4 is
            // accepted and 5 is not. The copy goes through memcpy because the index need not be
            // aligned.
            if (index < 0 || size_t(index) + 4 > w->words.size())
                return 0;
            ULONG v;
            std::memcpy(&v, w->words.data() + index, 4);
            return v;
        }
    });
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul)
{
    return WithWindow<BOOL>(hwnd, FALSE, [&](Window *w) -> BOOL {
        switch (index) {
        case QWL_STYLE: {
            // The old style is kept so that ApplyStyle can tell which bits changed and update the
            // peer accordingly.
            ULONG old = w->style;
            w->style = ul;
            ApplyStyle(w, old);
            return TRUE;
        }
        case QWS_ID:
            // Only the low 16 bits are kept: 0x12345 becomes 0x2345.
            w->id = ul & 0xffff;
            return TRUE;
        default:
            if (index < 0 || size_t(index) + 4 > w->words.size())
                return FALSE;
            std::memcpy(w->words.data() + index, &ul, 4);
            return TRUE;
        }
    });
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index)
{
    return WithWindow<USHORT>(hwnd, 0, [&](Window *w) -> USHORT {
        if (index == QWS_ID)
            return USHORT(w->id);
        // Reads the same bytes as the 4-byte calls, so it can pick out half of a value stored by
        // WinSetWindowULong.
        if (index < 0 || size_t(index) + 2 > w->words.size())
            return 0;
        USHORT v;
        std::memcpy(&v, w->words.data() + index, 2);
        return v;
    });
}

BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us)
{
    return WithWindow<BOOL>(hwnd, FALSE, [&](Window *w) -> BOOL {
        if (index == QWS_ID) {
            w->id = us;
            return TRUE;
        }
        if (index < 0 || size_t(index) + 2 > w->words.size())
            return FALSE;
        std::memcpy(w->words.data() + index, &us, 2);
        return TRUE;
    });
}

// Pointers are wider than the 4-byte words a class reserves, so a pointer
// stored at an index lives in its own slot beside the words; the index
// must still lie within the class's window words.
PVOID WinQueryWindowPtr(HWND hwnd, LONG index)
{
    return WithWindow<PVOID>(hwnd, nullptr, [&](Window *w) -> PVOID {
        if (index == QWP_PFNWP)
            return reinterpret_cast<PVOID>(w->pfnwp);
        // An index never set gives null. The slot is separate from the bytes, so
        // WinQueryWindowULong at the same index doesn't return the pointer.
        auto it = w->pointerWords.find(index);
        return it == w->pointerWords.end() ? nullptr : it->second;
    });
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p)
{
    return WithWindow<BOOL>(hwnd, FALSE, [&](Window *w) -> BOOL {
        if (index < 0 || size_t(index) + 4 > w->words.size())
            return FALSE;
        w->pointerWords[index] = p;
        return TRUE;
    });
}

BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask)
{
    ULONG v = WinQueryWindowULong(hwnd, index);
    // Bits outside the mask keep their value. With v = 0xF0, mask 0x3C and data 0x0C, the result
    // is 0xC0 | 0x0C = 0xCC.
    return WinSetWindowULong(hwnd, index, (v & ~flMask) | (flData & flMask));
}

// The flags are handled in a fixed order: restore, geometry, z-order, maximize or minimize, show
// or hide, activate. Several may be combined in one call.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl)
{
    return WithWindow<BOOL>(hwnd, FALSE, [&](Window *w) -> BOOL {
        bool top = w->parent == HWND_DESKTOP && w->peer && w->peer->isWindow();
        // Brings in any move or resize by the user first, so a call that only moves keeps the
        // current size and one that only sizes keeps the position.
        if (top && (fl & (SWP_MAXIMIZE | SWP_MINIMIZE | SWP_RESTORE)) == 0)
            SyncTopLevelGeometry(w);
        if (fl & SWP_MOVE) {
            w->x = x;
            w->y = y;
        }
        // Comes before the geometry, because ApplyGeometry leaves a maximized or minimized window
        // alone.
        if (top && (fl & SWP_RESTORE))
            w->peer->setWindowState(w->peer->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
        if (fl & SWP_SIZE)
            SetWindowSize(w, cx, cy, true);
        else if (fl & SWP_MOVE)
            ApplyGeometry(w);
        if (fl & SWP_ZORDER)
            ApplyZOrder(w, hwndInsertBehind);
        // Comes after the geometry for the same reason: once maximized, the requested rectangle
        // would no longer reach the peer.
        if (top && (fl & SWP_MAXIMIZE))
            w->peer->setWindowState((w->peer->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        if (top && (fl & SWP_MINIMIZE))
            w->peer->setWindowState(w->peer->windowState() | Qt::WindowMinimized);
        if (fl & SWP_SHOW)
            SetVisible(w, true);
        if (fl & SWP_HIDE)
            SetVisible(w, false);
        // Tested after the show and hide steps, so a window shown by this very call can be
        // activated, and a hidden one is not.
        if (top && (fl & SWP_ACTIVATE) && (w->style & WS_VISIBLE)) {
            w->peer->raise();
            w->peer->activateWindow();
        }
        return TRUE;
    });
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp)
{
    if (!pswp)
        return FALSE;
    return WithWindow<BOOL>(hwnd, FALSE, [&](Window *w) -> BOOL {
        SyncTopLevelGeometry(w);
        *pswp = SWP{};
        pswp->hwnd = hwnd;
        pswp->x = w->x;
        pswp->y = w->y;
        pswp->cx = w->cx;
        pswp->cy = w->cy;
        // Reports the window's own bit only; a window with a hidden ancestor isn't marked here,
        // whereas WinIsWindowVisible looks at the whole chain.
        if (!(w->style & WS_VISIBLE))
            pswp->fl |= SWP_HIDE;
        if (w->peer && w->peer->isWindow()) {
            if (w->peer->windowState() & Qt::WindowMaximized)
                pswp->fl |= SWP_MAXIMIZE;
            if (w->peer->windowState() & Qt::WindowMinimized)
                pswp->fl |= SWP_MINIMIZE;
        }
        return TRUE;
    });
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl)
{
    if (!prcl)
        return FALSE;
    return WithWindow<BOOL>(hwnd, FALSE, [&](Window *w) {
        SyncTopLevelGeometry(w);
        *prcl = RECTL{0, 0, w->cx, w->cy};
        return TRUE;
    });
}

BOOL WinShowWindow(HWND hwnd, BOOL fShow)
{
    return WithWindow<BOOL>(hwnd, FALSE, [&](Window *w) {
        SetVisible(w, fShow);
        return TRUE;
    });
}

BOOL WinIsWindowVisible(HWND hwnd)
{
    return WithWindow<BOOL>(hwnd, FALSE, [&](Window *) { return AllVisible(hwnd) ? TRUE : FALSE; });
}

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable)
{
    return WithWindow<BOOL>(hwnd, FALSE, [&](Window *w) {
        ULONG old = w->style;
        if (fEnable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
        // Enabling an already enabled window leaves the style equal to old, so no WM_ENABLE is
        // sent.
        ApplyStyle(w, old);
        return TRUE;
    });
}

BOOL WinIsWindowEnabled(HWND hwnd)
{
    return WithWindow<BOOL>(hwnd, FALSE, [&](Window *w) { return (w->style & WS_DISABLED) ? FALSE : TRUE; });
}

BOOL WinEnableWindowUpdate(HWND hwnd, BOOL fEnable)
{
    return WithWindow<BOOL>(hwnd, FALSE, [&](Window *w) {
        if (w->peer)
            w->peer->setUpdatesEnabled(fEnable);
        return TRUE;
    });
}

BOOL WinSetToolTip(HWND hwnd, PCSZ pszText)
{
    // Null or empty text removes the tip. Escaping runs before newlines become break tags, as the
    // tags would otherwise be escaped as well.
    QString text = pszText ? QString::fromUtf8(pszText) : QString();
    // Qt would take a text that looks like markup for markup: escaped, it
    // always shows as it was written.
    if (!text.isEmpty())
        text = QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped().replace('\n', "<br>"));
    return WithWindow<BOOL>(hwnd, FALSE, [&](Window *w) -> BOOL {
        if (!w->peer)
            return FALSE;
        w->peer->setToolTip(text);
        // Controls that make a tip of their own text leave this one alone.
        w->peer->setProperty(kExplicitToolTip, !text.isEmpty());
        return TRUE;
    });
}

BOOL WinSetFocus(HWND hwndDesktop, HWND hwndFocus)
{
    return WithWindow<BOOL>(hwndFocus, FALSE, [&](Window *w) -> BOOL {
        if (!w->peer)
            return FALSE;
        QWidget *target = w->peer;
        // A hidden top-level window isn't activated. Qt remembers the focus widget and gives it
        // the focus once its window becomes active.
        if (QWidget *top = target->window(); top && top->isVisible())
            top->activateWindow();
        target->setFocus(Qt::OtherFocusReason);
        return TRUE;
    });
}

HWND WinQueryFocus(HWND hwndDesktop)
{
    return HWND(uintptr_t(RunOnGuiThread([]() -> MRESULT {
        // The focused widget may lie inside a control, so the handle comes from the nearest widget
        // above it that has one; without any the result is NULLHANDLE.
        return (MRESULT)(uintptr_t)WindowFromPeer(QApplication::focusWidget());
    })));
}

HWND WinQueryActiveWindow(HWND hwndDesktop)
{
    return HWND(uintptr_t(RunOnGuiThread([]() -> MRESULT {
        return (MRESULT)(uintptr_t)WindowFromPeer(QApplication::activeWindow());
    })));
}

BOOL WinSetActiveWindow(HWND hwndDesktop, HWND hwnd)
{
    return WithWindow<BOOL>(hwnd, FALSE, [&](Window *w) -> BOOL {
        // Any descendant may be passed: it is the enclosing top-level window that is raised and
        // activated.
        Window *top = TopLevelOf(w);
        if (!top || !top->peer)
            return FALSE;
        top->peer->raise();
        top->peer->activateWindow();
        return TRUE;
    });
}

// The text travels in a message rather than straight into the record, so the window's procedure
// decides what to do with it. The parameters live on the stack, which is enough because the
// message is sent, not posted.
BOOL WinSetWindowText(HWND hwnd, PCSZ pszText)
{
    WNDPARAMS wp{};
    wp.fsStatus = WPM_TEXT;
    wp.pszText = const_cast<PSZ>(pszText ? pszText : "");
    wp.cchText = ULONG(std::strlen(wp.pszText));
    if (!Lookup(hwnd))
        return FALSE;
    return WinSendMsg(hwnd, WM_SETWINDOWPARAMS, &wp, nullptr) ? TRUE : FALSE;
}

LONG WinQueryWindowTextLength(HWND hwnd)
{
    if (!Lookup(hwnd))
        return 0;
    // Starts at zero, so a procedure that doesn't fill in the length yields 0.
    WNDPARAMS wp{};
    wp.fsStatus = WPM_CCHTEXT;
    WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, &wp, nullptr);
    return LONG(wp.cchText);
}

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR pchBuffer)
{
    if (!pchBuffer || cchBufferMax <= 0)
        return 0;
    // Leaves an empty string if the window doesn't exist or its procedure writes nothing.
    pchBuffer[0] = '\0';
    if (!Lookup(hwnd))
        return 0;
    WNDPARAMS wp{};
    wp.fsStatus = WPM_TEXT;
    wp.cchText = ULONG(cchBufferMax);
    wp.pszText = pchBuffer;
    WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, &wp, nullptr);
    // The buffer size includes the terminator, so a buffer of 8 returns at most 7 characters, even
    // if the procedure filled it completely.
    pchBuffer[cchBufferMax - 1] = '\0';
    return LONG(std::strlen(pchBuffer));
}

BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt)
{
    if (!prgptl || cwpt < 0)
        return FALSE;
    return BOOL(uintptr_t(RunOnGuiThread([&]() -> MRESULT {
        // Both handles are checked before any point changes, so a failed call leaves the array as
        // it was.
        if ((hwndFrom != HWND_DESKTOP && !Lookup(hwndFrom)) || (hwndTo != HWND_DESKTOP && !Lookup(hwndTo)))
            return (MRESULT)FALSE;
        POINTL from = hwndFrom == HWND_DESKTOP ? POINTL{0, 0} : ScreenOrigin(hwndFrom);
        POINTL to = hwndTo == HWND_DESKTOP ? POINTL{0, 0} : ScreenOrigin(hwndTo);
        for (LONG i = 0; i < cwpt; ++i) {
            // Goes through screen coordinates: with origins (110, 220) and (100, 200), the point
            // (5, 5) becomes (15, 25).
            prgptl[i].x += from.x - to.x;
            prgptl[i].y += from.y - to.y;
        }
        return (MRESULT)TRUE;
    })));
}

LONG WinQueryClassName(HWND hwnd, LONG cchMax, PCHAR pch)
{
    if (!pch || cchMax <= 0)
        return 0;
    return WithWindow<LONG>(hwnd, 0, [&](Window *w) {
        // One place is kept for the terminator, which copy doesn't write. With cchMax = 4, a
        // six-letter name is cut to three letters and 3 is returned.
        size_t n = std::min<size_t>(w->cls->name.size(), size_t(cchMax - 1));
        w->cls->name.copy(pch, n);
        pch[n] = '\0';
        return LONG(n);
    });
}
