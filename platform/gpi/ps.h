// Presentation spaces: the drawing state behind an HPS (colours, mixes,
// current position, logical fonts, character box, path and clip path) and
// the surface it draws on: the painter of a paint it is bound to
// (WinBeginPaint), else its device's painter, else nothing.
//
// Coordinates: PM points have their origin at the bottom left of the
// surface. Pel (x, y) covers [x, x+1) by [y, y+1); with H the surface
// height it is Qt pel (x, H-1-y), and a text baseline at y is Qt's H-y.
//
// Thread-safety: a presentation space is used by one thread at a time; the
// handle table is locked.
#pragma once

#include "gpi/device.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <map>
#include <memory>
#include <optional>

namespace pm::win {
struct PaintContext;
}

namespace pm::gpi {

struct LogicalFont {
    FATTRS attrs{};
    QFont face;   // family and style; sized when realised
    bool matched = false;
    // The point size found for lMaxBaselineExt at a resolution, kept
    // because finding it measures the face at several sizes.
    int sizedDpi = 0;
    double sizedPoints = 0;
};

struct PresSpace {
    enum class Kind { Created, Cached, Paint, Screen };

    HPS hps = NULLHANDLE;
    Kind kind = Kind::Created;
    HDC hdc = NULLHANDLE;            // associated device context
    bool ownsDevice = false;         // a cached or screen space's own one
    SIZEL page{0, 0};

    // A paint this space is bound to: drawing goes to its painter.
    bool bound = false;
    QPainter *paintPainter = nullptr;
    int paintHeight = 0;

    LONG color = CLR_DEFAULT;
    LONG backColor = CLR_DEFAULT;
    LONG mix = FM_DEFAULT;
    LONG backMix = BM_DEFAULT;
    bool rgb = false;
    std::map<LONG, QRgb> colorTable;
    POINTL current{0, 0};

    std::map<LONG, LogicalFont> fonts;
    LONG charSet = LCID_DEFAULT;
    double charBoxCx = 0, charBoxCy = 0; // pels; 0 until set
    bool charBoxSet = false;

    bool inPath = false;
    QPainterPath building;               // PM coordinates
    std::optional<QPainterPath> path;    // ended, not yet used
    std::optional<QPainterPath> clip;    // PM coordinates

    // The device drawn on and measured against; NULL when there is none.
    Device *device() const;
};

// Adds a space to the table and returns its handle.
HPS AddPresSpace(std::unique_ptr<PresSpace> ps);
PresSpace *FindPresSpace(HPS hps);
// Removes a space, parting it from its device context.
bool DestroyPresSpace(HPS hps);
// A cached space on a device of its own (WinGetPS, WinBeginPaint).
HPS CreateCachedPresSpace(PresSpace::Kind kind, std::unique_ptr<Device> device);

// Logical fonts a space holds (for tests of their life cycle).
size_t LogicalFontCount(HPS hps);

// The Qt colour of a colour value of the space; a NULL space reads indexes.
QColor ResolveColor(const PresSpace *ps, LONG lColor, bool background = false);

// Drawing on a space's surface for one call: the painter's state is saved,
// the clip path and mix applied, and restored at the end. Empty (false) when
// drawing is discarded.
class Drawing {
public:
    explicit Drawing(PresSpace &ps, bool useMix = true);
    ~Drawing();
    Drawing(const Drawing &) = delete;
    Drawing &operator=(const Drawing &) = delete;

    explicit operator bool() const { return painter_ != nullptr; }
    QPainter &painter() { return *painter_; }
    int height() const { return height_; }
    // Qt pel of a PM pel.
    QPoint Pel(const POINTL &p) const { return QPoint(p.x, height_ - 1 - p.y); }
    // Qt baseline of a PM baseline.
    int Baseline(LONG y) const { return height_ - y; }
    // Qt rectangle of a PM rectangle with exclusive right and top.
    QRect Rect(const RECTL &r) const
    {
        return QRect(r.xLeft, height_ - r.yTop, r.xRight - r.xLeft, r.yTop - r.yBottom);
    }
    // Maps PM continuous coordinates to Qt's.
    QTransform Flip() const { return QTransform(1, 0, 0, -1, 0, height_); }

private:
    QPainter *painter_ = nullptr;
    int height_ = 0;
};

// Ends what paints bound to a paint context left open (win/paint.cpp): a
// paint whose window procedure forgot WinEndPaint must not leave a painter
// on the widget.
void EndUnfinishedPaints(pm::win::PaintContext *ctx);

} // namespace pm::gpi
