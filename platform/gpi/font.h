// Fonts of presentation spaces: face names matched to installed families,
// logical fonts realised at the resolution of a device, and their metrics.
// A realised font always carries a point size; what that is in pels
// depends on the resolution of the device it is measured or drawn on.
//
// Thread-safety: the functions are reentrant; Qt's font database is shared
// and locked by Qt.
#pragma once

#include "gpi/ps.h"

#include <QFont>
#include <QFontMetrics>

#include <string_view>

namespace pm::gpi {

struct FaceMatch {
    QFont font;           // family and style words of the face; no size
    bool matched = false; // an installed family or a classic face name
};

// The family a face name means: an installed family, a classic face name's
// family (Helv, Tms Rmn, Courier, System Proportional, ...), a family with
// style words ("DejaVu Sans Bold Italic") or the start of a family name cut
// to the face-name field; otherwise the desktop's general (or, for fixed
// pitch, fixed) font.
FaceMatch MatchFace(std::string_view face, bool fixedPitch = false);

// The default font of a device: its window's font, else the application's.
QFont DefaultFont(const Device *dev);

// The font selected in a space, sized for its device.
QFont CurrentFont(PresSpace &ps);
// Resolution of a space's device (the screen's when it has none).
int DpiX(const PresSpace &ps);
int DpiY(const PresSpace &ps);

// Metrics of a font drawn at a resolution.
QFontMetrics MetricsAt(const QFont &font, int dpiX, int dpiY);
QFontMetricsF MetricsFAt(const QFont &font, int dpiX, int dpiY);
// Ascender plus descender: the line height used everywhere text is placed.
inline int BaselineExtent(const QFontMetrics &fm)
{
    return fm.ascent() + fm.descent();
}

// FONTMETRICS of a font at a resolution.
FONTMETRICS FontMetricsOf(const QFont &font, int dpiX, int dpiY);

// Weight and width classes (1 to 9) of a Qt font, and back.
USHORT WeightClass(int qtWeight);
int QtWeight(USHORT weightClass);
USHORT WidthClass(int qtStretch);

// The default character cell of a device: average width by baseline extent.
SIZEL DefaultCharCell(Device &dev);

} // namespace pm::gpi
