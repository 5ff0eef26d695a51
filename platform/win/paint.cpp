// Painting: WinBeginPaint binds a presentation space to the paint under way
// on the window's peer; invalidation is Qt's update.
#include "gpi/ps.h"
#include "win/internal.h"
#include "win/peer.h"

#include <QApplication>

#include <algorithm>

using namespace pm::win;
using pm::gpi::PresSpace;

HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint)
{
    Window *w = Lookup(hwnd);
    if (!w)
        return NULLHANDLE;
    PaintContext *ctx = CurrentPaint();
    std::unique_ptr<QPainter> painter;
    QRect rect(0, 0, w->cx, w->cy);
    if (ctx && ctx->hwnd == hwnd && !ctx->painter) {
        painter = std::make_unique<QPainter>(ctx->widget);
        painter->setClipRect(ctx->rect);
        rect = ctx->rect;
        ctx->painter = painter.get();
    }
    if (prclPaint)
        *prclPaint = RectFromQt(w, rect);
    QFont font = w->peer ? w->peer->font() : QApplication::font();
    HPS result = pm::gpi::CreatePresSpace(hwnd, w->cy, std::move(painter), nullptr);
    pm::gpi::FindPresSpace(result)->font = font;
    return result;
}

BOOL WinEndPaint(HPS hps)
{
    PresSpace *ps = pm::gpi::FindPresSpace(hps);
    if (!ps)
        return FALSE;
    if (PaintContext *ctx = CurrentPaint(); ctx && ctx->painter == ps->painter)
        ctx->painter = nullptr;
    return pm::gpi::DestroyPresSpace(hps) ? TRUE : FALSE;
}

BOOL WinInvalidateRect(HWND hwnd, const RECTL *prcl, BOOL fIncludeChildren)
{
    if (hwnd == HWND_DESKTOP)
        return TRUE;
    return WithWindow<BOOL>(hwnd, FALSE, [&](Window *w) -> BOOL {
        if (!w->peer)
            return TRUE;
        if (prcl)
            w->peer->update(RectToQt(w, *prcl));
        else
            w->peer->update();
        return TRUE;
    });
}

BOOL WinUpdateWindow(HWND hwnd)
{
    return WithWindow<BOOL>(hwnd, FALSE, [&](Window *w) -> BOOL {
        if (w->peer)
            w->peer->repaint();
        return TRUE;
    });
}

BOOL WinFillRect(HPS hps, const RECTL *prcl, LONG lColor)
{
    PresSpace *ps = pm::gpi::FindPresSpace(hps);
    if (!ps || !prcl)
        return FALSE;
    if (ps->painter)
        ps->painter->fillRect(pm::gpi::ToQtRect(*ps, *prcl), pm::gpi::ColorFromIndex(lColor, true));
    return TRUE;
}

HPS WinGetPS(HWND hwnd)
{
    Window *w = Lookup(hwnd);
    QFont font = w && w->peer ? w->peer->font() : QApplication::font();
    return pm::gpi::CreateQueryPresSpace(hwnd, font);
}

BOOL WinReleasePS(HPS hps)
{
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
