// Text drawing shared by the character-string calls and WinDrawText.
// Thread-safety: as the presentation space drawn with.
#pragma once

#include "gpi/ps.h"

#include <QFontMetrics>
#include <QString>

#include <cstddef>
#include <string_view>

namespace pm::gpi {

// The text of a counted UTF-8 string; empty for no characters.
QString TextOf(LONG cch, PCSZ pch);

// Draws text with its baseline starting at a point (or adds nothing to a
// path) and moves the current position to its end.
LONG DrawString(PresSpace &ps, const POINTL &at, LONG cch, PCSZ pch);

// How much of a line fits a width when breaking at blanks: the bytes shown
// and the bytes used, which include the blank at the break, or the line end
// that follows when the whole line fits. A first word wider than the width
// is cut between characters; at least one character is always used.
struct LineFit {
    size_t shown = 0;
    size_t used = 0;
};
LineFit FitLine(const QFontMetrics &fm, std::string_view line, bool lineEndFollows, int width);

} // namespace pm::gpi
