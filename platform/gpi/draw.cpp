// Lines, boxes, the path and clip path, and character strings.
#include "gpi/font.h"
#include "gpi/text.h"

#include <algorithm>
#include <cstring>

namespace pm::gpi {

namespace {

// Each entry point passes its own error value as fail, returned untouched when the handle names no
// space; otherwise the result is whatever fn returns.
template <typename R, typename F> R WithSpace(HPS hps, R fail, F fn)
{
    PresSpace *ps = FindPresSpace(hps);
    return ps ? fn(*ps) : fail;
}

QPen LinePen(const PresSpace &ps)
{
    QPen pen(ResolveColor(&ps, ps.color));
    pen.setWidth(0); // cosmetic: one pel whatever the transform
    // The square cap makes a line cover its end pel, which a flat cap would leave out.
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

// Pel centres in PM coordinates, for figures made of lines.
QPointF Centre(const POINTL &p)
{
    // Only the half-pel shift happens here: (3, 4) gives (3.5, 4.5). The y axis is not flipped, so
    // paths stay in PM coordinates.
    return QPointF(p.x + 0.5, p.y + 0.5);
}

// Inside a path the line is recorded and nothing is painted; outside one it is painted if the
// space has somewhere to draw.
void LineTo(PresSpace &ps, const POINTL &to)
{
    if (ps.inPath) {
        // The first figure needs a starting point. If GpiMove was called inside the path, it has
        // already added one and this is skipped.
        if (ps.building.elementCount() == 0)
            ps.building.moveTo(Centre(ps.current));
        ps.building.lineTo(Centre(to));
    } else if (Drawing d{ps}) {
        d.painter().setPen(LinePen(ps));
        QPoint a = d.Pel(ps.current), b = d.Pel(to);
        // A line whose ends fall on the same pel is drawn as a point, so that it still marks that
        // pel.
        if (a == b)
            d.painter().drawPoint(a);
        else
            d.painter().drawLine(a, b);
    }
    // The position moves even when nothing could be painted, so later lines and position queries
    // do not depend on there being a painter.
    ps.current = to;
}

} // namespace

// The count is in bytes of UTF-8, not characters. A null pointer or a count of zero or less gives
// an empty string.
QString TextOf(LONG cch, PCSZ pch)
{
    if (!pch || cch <= 0)
        return {};
    return QString::fromUtf8(pch, cch);
}

// While a path is being built the glyphs are neither painted nor added to it; only the current
// position advances.
LONG DrawString(PresSpace &ps, const POINTL &at, LONG cch, PCSZ pch)
{
    // A null pointer is accepted with a count of zero: the text is then empty and the call only
    // moves the position to at.
    if (cch < 0 || (cch > 0 && !pch))
        return GPI_ERROR;
    QString text = TextOf(cch, pch);
    QFont font = CurrentFont(ps);
    // Measuring uses the device's resolution and not a painter, so the advance is the same whether
    // or not the text can be shown.
    QFontMetrics fm = MetricsAt(font, DpiX(ps), DpiY(ps));
    int width = fm.horizontalAdvance(text);
    if (!ps.inPath) {
        if (Drawing d{ps}) {
            QPainter &p = d.painter();
            p.setFont(font);
            int base = d.Baseline(at.y);
            // The background covers the text's full advance and baseline extent, and has to be
            // filled before the text or it would cover it.
            if (ps.backMix == BM_OVERPAINT)
                p.fillRect(QRect(at.x, base - fm.ascent(), width, BaselineExtent(fm)),
                           ResolveColor(&ps, ps.backColor, true));
            p.setPen(ResolveColor(&ps, ps.color));
            p.drawText(QPoint(at.x, base), text);
        }
    }
    // GpiCharString passes ps.current itself as at, so ps.current must not be written before this
    // last use of at.
    ps.current = POINTL{at.x + width, at.y};
    return GPI_OK;
}

} // namespace pm::gpi

using namespace pm::gpi;

BOOL GpiMove(HPS hps, const POINTL *pptlPoint)
{
    return WithSpace<BOOL>(hps, FALSE, [&](PresSpace &ps) -> BOOL {
        if (!pptlPoint)
            return FALSE;
        // Inside a path a move also starts a new figure; without it the next line would run on
        // from the last recorded point.
        if (ps.inPath)
            ps.building.moveTo(Centre(*pptlPoint));
        ps.current = *pptlPoint;
        return TRUE;
    });
}

LONG GpiLine(HPS hps, const POINTL *pptlEndPoint)
{
    return WithSpace<LONG>(hps, GPI_ERROR, [&](PresSpace &ps) -> LONG {
        if (!pptlEndPoint)
            return GPI_ERROR;
        LineTo(ps, *pptlEndPoint);
        return GPI_OK;
    });
}

// LineTo leaves the current position at each end point, so the lines join up. The first starts at
// the old current position: three points give three lines, and a count of zero gives none.
LONG GpiPolyLine(HPS hps, LONG lCount, const POINTL *aptlPoints)
{
    return WithSpace<LONG>(hps, GPI_ERROR, [&](PresSpace &ps) -> LONG {
        if (lCount < 0 || (lCount > 0 && !aptlPoints))
            return GPI_ERROR;
        for (LONG i = 0; i < lCount; ++i)
            LineTo(ps, aptlPoints[i]);
        return GPI_OK;
    });
}

// The box spans the current position and the given point, and the current position is left where
// it was.
LONG GpiBox(HPS hps, LONG lControl, const POINTL *pptlPoint, LONG lHRound, LONG lVRound)
{
    return WithSpace<LONG>(hps, GPI_ERROR, [&](PresSpace &ps) -> LONG {
        if (!pptlPoint || lControl < DRO_FILL || lControl > DRO_OUTLINEFILL || lHRound < 0 || lVRound < 0)
            return GPI_ERROR;
        const POINTL &a = ps.current, &b = *pptlPoint;
        // The two corners may come in any order; sorting them gives a positive width and height.
        LONG left = std::min(a.x, b.x), right = std::max(a.x, b.x);
        LONG bottom = std::min(a.y, b.y), top = std::max(a.y, b.y);
        // Both corners belong to the box.
        QRectF area(left, bottom, right - left + 1, top - bottom + 1);
        // The rounding values are full axis lengths, so they are halved into radii. Corners are
        // rounded only when both are above zero.
        double rx = lHRound / 2.0, ry = lVRound / 2.0;
        // In a path the area is recorded in PM coordinates, and lControl has no effect beyond the
        // range check above.
        if (ps.inPath) {
            if (rx > 0 && ry > 0)
                ps.building.addRoundedRect(area, rx, ry);
            else
                ps.building.addRect(area);
            return GPI_OK;
        }
        Drawing d{ps};
        if (!d)
            return GPI_OK;
        QPainter &p = d.painter();
        QColor color = ResolveColor(&ps, ps.color);
        // Rows count down from the top here. With a height of 100, top 29 becomes row 70 and
        // bottom 10 becomes row 89, both inside the rectangle, which is thus 20 rows high.
        QRect pels(QPoint(left, d.height() - 1 - top), QPoint(right, d.height() - 1 - bottom));
        bool round = rx > 0 && ry > 0;
        if (lControl & DRO_FILL) {
            if (round) {
                // Without a pen the fill keeps to the box; an outline is a separate step.
                p.setPen(Qt::NoPen);
                p.setBrush(color);
                p.drawRoundedRect(QRectF(pels.x(), pels.y(), pels.width(), pels.height()), rx, ry);
            } else {
                p.fillRect(pels, color);
            }
        }
        // The outline comes after the fill so that it stays visible on top, and its empty brush
        // leaves the filled inside alone.
        if (lControl & DRO_OUTLINE) {
            p.setPen(LinePen(ps));
            p.setBrush(Qt::NoBrush);
            // An outlined rectangle of width w covers w+1 pels.
            QRect outline(pels.topLeft(), QSize(pels.width() - 1, pels.height() - 1));
            if (round)
                p.drawRoundedRect(outline, rx, ry);
            else
                p.drawRect(outline);
        }
        return GPI_OK;
    });
}

BOOL GpiQueryCurrentPosition(HPS hps, PPOINTL pptlPoint)
{
    return WithSpace<BOOL>(hps, FALSE, [&](PresSpace &ps) -> BOOL {
        if (!pptlPoint)
            return FALSE;
        *pptlPoint = ps.current;
        return TRUE;
    });
}

LONG GpiCharStringAt(HPS hps, const POINTL *pptlPoint, LONG lCount, PCSZ pchString)
{
    return WithSpace<LONG>(hps, GPI_ERROR, [&](PresSpace &ps) -> LONG {
        if (!pptlPoint)
            return GPI_ERROR;
        return DrawString(ps, *pptlPoint, lCount, pchString);
    });
}

LONG GpiCharString(HPS hps, LONG lCount, PCSZ pchString)
{
    return WithSpace<LONG>(hps, GPI_ERROR, [&](PresSpace &ps) -> LONG {
        return DrawString(ps, ps.current, lCount, pchString);
    });
}

// The points are relative to the start of the text on its baseline, with y upwards, so the descent
// is negative. The last one lies where DrawString would leave the current position.
BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCSZ pchString, LONG lCount2, PPOINTL aptlPoints)
{
    return WithSpace<BOOL>(hps, FALSE, [&](PresSpace &ps) -> BOOL {
        if (lCount1 < 0 || (lCount1 > 0 && !pchString) || lCount2 < 0 || (lCount2 > 0 && !aptlPoints))
            return FALSE;
        QFontMetrics fm = MetricsAt(CurrentFont(ps), DpiX(ps), DpiY(ps));
        LONG width = fm.horizontalAdvance(TextOf(lCount1, pchString));
        const POINTL box[TXTBOX_COUNT] = {
            {0, fm.ascent()}, {0, -fm.descent()}, {width, fm.ascent()}, {width, -fm.descent()}, {width, 0},
        };
        // A caller asking for fewer points gets the first ones; entries past the box's own count
        // are not written.
        for (LONG i = 0; i < std::min<LONG>(lCount2, TXTBOX_COUNT); ++i)
            aptlPoints[i] = box[i];
        return TRUE;
    });
}

// Path 1 is the one identifier accepted, and paths do not nest. A finished path from before stays
// in ps.path until GpiEndPath replaces it.
BOOL GpiBeginPath(HPS hps, LONG lPath)
{
    return WithSpace<BOOL>(hps, FALSE, [&](PresSpace &ps) -> BOOL {
        if (lPath != 1 || ps.inPath)
            return FALSE;
        ps.inPath = true;
        ps.building = QPainterPath();
        return TRUE;
    });
}

BOOL GpiEndPath(HPS hps)
{
    return WithSpace<BOOL>(hps, FALSE, [&](PresSpace &ps) -> BOOL {
        if (!ps.inPath)
            return FALSE;
        ps.inPath = false;
        // Closes the figure still open by joining its last point to its first.
        ps.building.closeSubpath();
        ps.path = std::move(ps.building);
        // The moved-from path is put back to a known empty state.
        ps.building = QPainterPath();
        return TRUE;
    });
}

BOOL GpiSetClipPath(HPS hps, LONG lPath, LONG lOptions)
{
    return WithSpace<BOOL>(hps, FALSE, [&](PresSpace &ps) -> BOOL {
        if (lPath == 0) {
            ps.clip.reset();
            return TRUE;
        }
        // The path must be finished and not yet used. Setting it as the clip consumes it, so a
        // second call needs a new path first.
        if (lPath != 1 || !ps.path || ps.inPath)
            return FALSE;
        QPainterPath path = std::move(*ps.path);
        ps.path.reset();
        // The fill rule decides what counts as inside, so it has to be set before the path is
        // subtracted or intersected below.
        path.setFillRule((lOptions & SCP_WINDING) ? Qt::WindingFill : Qt::OddEvenFill);
        if (lOptions & SCP_EXCL) {
            // Everything the space could draw on, less the path.
            QPainterPath all;
            all.addRect(QRectF(-1e6, -1e6, 2e6, 2e6));
            path = all.subtracted(path);
        }
        // SCP_AND narrows the clip already set; with no clip yet, or without the flag, the path
        // becomes the whole clip.
        if ((lOptions & SCP_AND) && ps.clip)
            ps.clip = ps.clip->intersected(path);
        else
            ps.clip = path;
        return TRUE;
    });
}
