// Painting: WinBeginPaint binds a presentation space (the window's own, or
// a cached one made for the paint) to the paint under way on the window's
// peer; invalidation is Qt's update. One painter serves every space bound to
// the same paint, since a widget takes one painter at a time.
#include "gpi/ps.h"
#include "win/internal.h"
#include "win/peer.h"

#include <QCoreApplication>
#include <QRegion>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

using namespace pm::win;
using pm::gpi::PresSpace;

namespace {

// Invalidations that other threads asked for, gathered per window on the
// window-system thread and handed to Qt once a frame.
constexpr int kFrameMs = 16;

struct DeferredUpdate {
    QRegion region;
    bool whole = false;
};

std::unordered_map<HWND, DeferredUpdate> deferredUpdates; // window-system thread only
bool deferredScheduled = false;

void FlushDeferredUpdates()
{
    deferredScheduled = false;
    std::unordered_map<HWND, DeferredUpdate> updates;
    updates.swap(deferredUpdates);
    for (auto &[hwnd, u] : updates) {
        Window *w = Lookup(hwnd);
        if (!w || !w->peer)
            continue;
        if (u.whole)
            w->peer->update();
        else
            w->peer->update(u.region);
    }
}

void DeferUpdate(HWND hwnd, const std::optional<QRect> &rect)
{
    DeferredUpdate &u = deferredUpdates[hwnd];
    if (!rect)
        u.whole = true;
    else if (!u.whole)
        u.region += *rect;
    if (!deferredScheduled) {
        deferredScheduled = true;
        QTimer::singleShot(kFrameMs, [] { FlushDeferredUpdates(); });
    }
}

struct Binding {
    HPS hps;
    PaintContext *ctx; // NULL: outside a paint
};

// The painter of each paint under way on this thread and the spaces bound
// to paints. Touched only by the thread that paints.
struct PaintState {
    std::vector<std::pair<PaintContext *, std::unique_ptr<QPainter>>> painters;
    std::vector<Binding> bindings;
};

PaintState &State()
{
    thread_local PaintState state;
    return state;
}

QPainter *PainterOf(PaintContext *ctx)
{
    PaintState &s = State();
    for (auto &[c, painter] : s.painters)
        if (c == ctx)
            return painter.get();
    auto painter = std::make_unique<QPainter>(ctx->widget);
    painter->setClipRect(ctx->rect);
    ctx->painter = painter.get();
    s.painters.emplace_back(ctx, std::move(painter));
    return ctx->painter;
}

// Ends the painter of a paint when no space is bound to it any more.
void ReleasePainter(PaintContext *ctx)
{
    PaintState &s = State();
    for (const Binding &b : s.bindings)
        if (b.ctx == ctx)
            return;
    for (auto it = s.painters.begin(); it != s.painters.end(); ++it)
        if (it->first == ctx) {
            it->second->end();
            s.painters.erase(it);
            ctx->painter = nullptr;
            return;
        }
}

void Unbind(HPS hps)
{
    if (PresSpace *ps = pm::gpi::FindPresSpace(hps)) {
        ps->bound = false;
        ps->paintPainter = nullptr;
        if (ps->kind == PresSpace::Kind::Paint)
            pm::gpi::DestroyPresSpace(hps);
    }
}

} // namespace

namespace pm::gpi {

void EndUnfinishedPaints(PaintContext *ctx)
{
    PaintState &s = State();
    std::vector<HPS> left;
    for (const Binding &b : s.bindings)
        if (b.ctx == ctx)
            left.push_back(b.hps);
    std::erase_if(s.bindings, [&](const Binding &b) { return b.ctx == ctx; });
    for (HPS hps : left)
        Unbind(hps);
    ReleasePainter(ctx);
}

} // namespace pm::gpi

// Outside a paint the space draws nothing and the rectangle is the window.
HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint)
{
    Window *w = Lookup(hwnd);
    if (!w)
        return NULLHANDLE;
    PresSpace *ps = nullptr;
    if (hps) {
        ps = pm::gpi::FindPresSpace(hps);
        if (!ps || ps->kind != PresSpace::Kind::Created || ps->bound)
            return NULLHANDLE;
    } else {
        hps = pm::gpi::CreateCachedPresSpace(PresSpace::Kind::Paint,
                                             std::make_unique<pm::gpi::WindowDevice>(hwnd));
        ps = pm::gpi::FindPresSpace(hps);
    }
    PaintContext *ctx = CurrentPaint();
    if (ctx && ctx->hwnd != hwnd)
        ctx = nullptr;
    QRect rect(0, 0, w->cx, w->cy);
    ps->bound = true;
    ps->paintHeight = w->cy;
    ps->paintPainter = nullptr;
    if (ctx) {
        ps->paintPainter = PainterOf(ctx);
        rect = ctx->rect;
    }
    State().bindings.push_back(Binding{hps, ctx});
    if (prclPaint)
        *prclPaint = RectFromQt(w, rect);
    return hps;
}

BOOL WinEndPaint(HPS hps)
{
    PaintState &s = State();
    auto it = std::find_if(s.bindings.rbegin(), s.bindings.rend(), [&](const Binding &b) { return b.hps == hps; });
    if (it == s.bindings.rend())
        return pm::gpi::FindPresSpace(hps) ? TRUE : FALSE;
    PaintContext *ctx = it->ctx;
    s.bindings.erase(std::next(it).base());
    Unbind(hps);
    if (ctx)
        ReleasePainter(ctx);
    return TRUE;
}

BOOL WinInvalidateRect(HWND hwnd, const RECTL *prcl, BOOL fIncludeChildren)
{
    if (hwnd == HWND_DESKTOP)
        return TRUE;
    // Nothing waits on an invalidation: from another thread it is handed to
    // the window's thread without a round trip, and painted with the next
    // frame (a worker may invalidate for every item it adds).
    std::optional<RECTL> rcl;
    if (prcl)
        rcl = *prcl;
    return OnWindowThread(hwnd, [rcl, caller = std::this_thread::get_id()](Window *w) {
        if (!w->peer)
            return;
        std::optional<QRect> rect;
        if (rcl)
            rect = RectToQt(w, *rcl);
        if (caller != std::this_thread::get_id())
            DeferUpdate(w->hwnd, rect);
        else if (rect)
            w->peer->update(*rect);
        else
            w->peer->update();
    }) ? TRUE : FALSE;
}

BOOL WinUpdateWindow(HWND hwnd)
{
    return WithWindow<BOOL>(hwnd, FALSE, [&](Window *w) -> BOOL {
        // Qt collects invalid regions in the top-level window and paints
        // them on its next update request: send that request now.
        if (w->peer)
            QCoreApplication::sendPostedEvents(w->peer->window(), QEvent::UpdateRequest);
        return TRUE;
    });
}

BOOL WinFillRect(HPS hps, const RECTL *prcl, LONG lColor)
{
    PresSpace *ps = pm::gpi::FindPresSpace(hps);
    if (!ps || !prcl)
        return FALSE;
    if (pm::gpi::Drawing d{*ps, false})
        d.painter().fillRect(d.Rect(*prcl), pm::gpi::ResolveColor(ps, lColor, true));
    return TRUE;
}

// HWND_DESKTOP and NULLHANDLE give a space of the screen with the
// application font.
HPS WinGetPS(HWND hwnd)
{
    if (hwnd == NULLHANDLE || hwnd == HWND_DESKTOP)
        return pm::gpi::CreateCachedPresSpace(PresSpace::Kind::Cached, std::make_unique<pm::gpi::ScreenDevice>());
    if (!WinIsWindow(0, hwnd))
        return NULLHANDLE;
    return pm::gpi::CreateCachedPresSpace(PresSpace::Kind::Cached, std::make_unique<pm::gpi::WindowDevice>(hwnd));
}

BOOL WinReleasePS(HPS hps)
{
    PresSpace *ps = pm::gpi::FindPresSpace(hps);
    if (!ps || (ps->kind != PresSpace::Kind::Cached && ps->kind != PresSpace::Kind::Screen))
        return FALSE;
    return pm::gpi::DestroyPresSpace(hps) ? TRUE : FALSE;
}

BOOL WinSetRect(HAB, PRECTL prcl, LONG xLeft, LONG yBottom, LONG xRight, LONG yTop)
{
    if (!prcl)
        return FALSE;
    *prcl = RECTL{xLeft, yBottom, xRight, yTop};
    return TRUE;
}

BOOL WinIsRectEmpty(HAB, const RECTL *prcl)
{
    return !prcl || prcl->xLeft >= prcl->xRight || prcl->yBottom >= prcl->yTop;
}

BOOL WinIntersectRect(HAB hab, PRECTL prclDst, const RECTL *a, const RECTL *b)
{
    if (!prclDst || !a || !b)
        return FALSE;
    RECTL r{std::max(a->xLeft, b->xLeft), std::max(a->yBottom, b->yBottom), std::min(a->xRight, b->xRight),
            std::min(a->yTop, b->yTop)};
    if (WinIsRectEmpty(hab, &r)) {
        *prclDst = RECTL{0, 0, 0, 0};
        return FALSE;
    }
    *prclDst = r;
    return TRUE;
}

BOOL WinPtInRect(HAB, const RECTL *prcl, const POINTL *pptl)
{
    return prcl && pptl && pptl->x >= prcl->xLeft && pptl->x < prcl->xRight && pptl->y >= prcl->yBottom &&
           pptl->y < prcl->yTop;
}
