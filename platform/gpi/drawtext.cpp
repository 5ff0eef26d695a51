// WinDrawText: one line of text placed in a rectangle.
#include "gpi/font.h"
#include "gpi/text.h"
#include "win/win.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pm::gpi {

namespace {

// The prefix is measured as one string and n counts bytes, so callers must cut only where a UTF-8
// character ends.
int Advance(const QFontMetrics &fm, std::string_view text, size_t n)
{
    return fm.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(n)));
}

// Byte offsets where UTF-8 characters end, up to the whole text.
std::vector<size_t> CharacterEnds(std::string_view text)
{
    std::vector<size_t> ends;
    // An offset counts when the byte there is not a continuation byte. For "aé", three bytes long,
    // the ends are 1 and 3; offset 2 falls inside the second character.
    for (size_t i = 1; i <= text.size(); ++i)
        if (i == text.size() || (uchar(text[i]) & 0xc0) != 0x80)
            ends.push_back(i);
    return ends;
}

// The largest candidate whose prefix fits, by bisection (an advance never
// shrinks as the prefix grows); npos when none does.
size_t LargestFitting(const QFontMetrics &fm, std::string_view text, const std::vector<size_t> &candidates,
                      int width)
{
    size_t lo = 0, hi = candidates.size();
    // Candidates before lo fit and those from hi on do not. With advances 10, 20, 30 and width 25,
    // lo goes to 2, then hi to 2, and the second candidate is returned.
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (Advance(fm, text, candidates[mid]) <= width)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo == 0 ? std::string_view::npos : candidates[lo - 1];
}

} // namespace

// Tries the whole line, then the last blank that fits, then a cut between characters. The result
// gives the bytes to draw and the bytes consumed, which differ by a swallowed blank or line end.
LineFit FitLine(const QFontMetrics &fm, std::string_view line, bool lineEndFollows, int width)
{
    if (Advance(fm, line, line.size()) <= width)
        return LineFit{line.size(), line.size() + (lineEndFollows ? 1 : 0)};
    std::vector<size_t> blanks;
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == ' ')
            blanks.push_back(i);
    // The blank at the break is consumed but not shown: "one two" broken at offset 3 shows 3 bytes
    // and uses 4.
    if (size_t at = LargestFitting(fm, line, blanks, width); at != std::string_view::npos)
        return LineFit{at, at + 1};
    std::vector<size_t> ends = CharacterEnds(line);
    size_t n = LargestFitting(fm, line, ends, width);
    // When not even one character fits, the first is taken anyway, so a caller that steps through
    // the text by the used count still moves on.
    if (n == std::string_view::npos)
        n = ends.empty() ? 0 : ends.front();
    return LineFit{n, n};
}

} // namespace pm::gpi

using namespace pm::gpi;

// Returns the number of bytes consumed, from which a caller can go on with the next line; 0 also
// stands for a bad argument.
LONG WinDrawText(HPS hps, LONG cchText, PCSZ lpchText, PRECTL prcl, LONG clrFore, LONG clrBack, ULONG flCmd)
{
    PresSpace *ps = FindPresSpace(hps);
    if (!ps || !prcl || (!lpchText && cchText != 0))
        return 0;
    // A negative count means NUL-terminated text. The check above lets a null pointer through only
    // with a count of zero, so strlen does not see one.
    std::string_view text(lpchText ? lpchText : "", cchText < 0 ? std::strlen(lpchText) : size_t(cchText));

    QFont font = CurrentFont(*ps);
    if (flCmd & DT_UNDERSCORE)
        font.setUnderline(true);
    if (flCmd & DT_STRIKEOUT)
        font.setStrikeOut(true);
    QFontMetrics fm = MetricsAt(font, DpiX(*ps), DpiY(*ps));

    // With no line end, find_first_of gives npos, and the minimum turns that into the text's
    // length.
    size_t lineEnd = std::min(text.find_first_of("\r\n"), text.size());
    std::string_view line = text.substr(0, lineEnd);
    LineFit fit{line.size(), line.size()};
    if (flCmd & DT_WORDBREAK)
        fit = FitLine(fm, line, lineEnd < text.size(), prcl->xRight - prcl->xLeft);

    QString shown = QString::fromUtf8(line.data(), qsizetype(fit.shown));
    // The first single "~" that a character follows marks the mnemonic;
    // "~~" is a "~" of its own, as in menus and dialogs.
    qsizetype mnemonic = -1;
    // "~Save" becomes "Save" with mnemonic 0, and "A~~B" becomes "A~B" with none. The index refers
    // to the stripped string. Later single markers and one at the very end stay visible. The byte
    // counts in fit still refer to the original text.
    if (flCmd & DT_MNEMONIC) {
        QString marked;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (shown[i] == u'~' && i + 1 < shown.size()) {
                if (shown[i + 1] == u'~') {
                    // Steps over the first of the pair; the loop's own increment steps over the
                    // second.
                    marked += shown[i++];
                    continue;
                }
                if (mnemonic < 0) {
                    mnemonic = marked.size();
                    continue;
                }
            }
            marked += shown[i];
        }
        shown = marked;
    }

    // Measured after the markers are gone, so alignment goes by what is really drawn.
    int width = fm.horizontalAdvance(shown);
    int lineHeight = BaselineExtent(fm) + ((flCmd & DT_EXTERNALLEADING) ? std::max(0, fm.leading()) : 0);
    LONG x = prcl->xLeft;
    // If both flags are set, right alignment wins over centring; below, bottom wins over vertical
    // centring, and top is the default.
    if (flCmd & DT_RIGHT)
        x = prcl->xRight - width;
    else if (flCmd & DT_CENTER)
        x = prcl->xLeft + (prcl->xRight - prcl->xLeft - width) / 2;
    // PM's y grows upwards, so the baseline lies a descent above the bottom of the line. With line
    // height 16 and descent 4, a top of 100 gives 88, and centring between 0 and 40 gives 12 + 4 =
    // 16.
    LONG y; // baseline
    if (flCmd & DT_BOTTOM)
        y = prcl->yBottom + fm.descent();
    else if (flCmd & DT_VCENTER)
        y = prcl->yBottom + (prcl->yTop - prcl->yBottom - lineHeight) / 2 + fm.descent();
    else
        y = prcl->yTop - (lineHeight - fm.descent());

    // A query replaces the caller's rectangle with the text's own box and draws nothing; external
    // leading moves the box but is not part of it.
    if (flCmd & DT_QUERYEXTENT) {
        *prcl = RECTL{x, y - fm.descent(), x + width, y + fm.ascent()};
        return LONG(fit.used);
    }

    LONG fore = (flCmd & DT_TEXTATTRS) ? ps->color : clrFore;
    LONG back = (flCmd & DT_TEXTATTRS) ? ps->backColor : clrBack;
    if (Drawing d{*ps, false}) {
        QPainter &p = d.painter();
        QRect box = d.Rect(*prcl);
        if (flCmd & DT_ERASERECT)
            p.fillRect(box, ResolveColor(ps, back, true));
        // Intersecting keeps a clip already set on the painter in force; replacing it would let
        // text out of that area.
        p.setClipRect(box, Qt::IntersectClip);
        QColor color = ResolveColor(ps, fore);
        if (flCmd & DT_HALFTONE)
            color.setAlpha(128);
        p.setPen(color);
        p.setFont(font);
        int base = d.Baseline(y);
        p.drawText(QPoint(x, base), shown);
        if (mnemonic >= 0) {
            int from = x + fm.horizontalAdvance(shown.left(mnemonic));
            // The end pel is included, hence the minus one: a character 8 wide starting at 20 is
            // underlined from 20 to 27.
            int to = from + fm.horizontalAdvance(shown.mid(mnemonic, 1)) - 1;
            // At least one pel below the baseline, even for a font that reports its underline on
            // or above it.
            int under = base + std::max(1, fm.underlinePos());
            p.drawLine(from, under, to, under);
        }
    }
    return LONG(fit.used);
}
