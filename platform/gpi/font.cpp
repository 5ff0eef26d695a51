// Face-name matching, logical fonts, character boxes and font metrics.
#include "gpi/font.h"
#include "win/internal.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace pm::gpi {

namespace {

constexpr USHORT kCodePageUtf8 = 1208;

// QApplication::font() is asked only when the running instance is a QApplication; with a plainer
// one, or none, a default QFont stands in.
QFont ApplicationFont()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) ? QApplication::font() : QFont();
}

// A one-pel image at a resolution: Qt measures fonts for a paint device's
// resolution, and an image's is whatever it is told.
const QImage &MeasuringImage(int dpiX, int dpiY)
{
    // Each thread keeps one image and rebuilds it when the resolution changes. A returned
    // reference therefore follows later calls, and should be used before another resolution is
    // asked for.
    thread_local QImage image;
    thread_local int x = 0, y = 0;
    if (image.isNull() || x != dpiX || y != dpiY) {
        image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        // Qt keeps image resolution in dots per metre: 96 per inch is 3779.5, rounded to 3780.
        image.setDotsPerMeterX(int(std::lround(dpiX * 10000.0 / 254.0)));
        image.setDotsPerMeterY(int(std::lround(dpiY * 10000.0 / 254.0)));
        x = dpiX;
        y = dpiY;
    }
    return image;
}

// Pels of the em at a resolution, for a font sized in points or pels.
double EmPels(const QFont &font, int dpiY)
{
    // A font sized in pels reports a point size that is not positive. 12 points at 96 dots per
    // inch is 16 pels; a font with neither size counts as 12 points.
    if (font.pointSizeF() > 0)
        return font.pointSizeF() * dpiY / 72.0;
    return font.pixelSize() > 0 ? font.pixelSize() : 12.0 * dpiY / 72.0;
}

// The same font sized in points for a resolution, so that it draws at the
// same pels on any device of that resolution.
QFont InPoints(QFont font, int dpiY)
{
    // A font of 16 pels at 96 dots per inch becomes 12 points; one already in points is left as it
    // is.
    if (font.pointSizeF() <= 0)
        font.setPointSizeF(EmPels(font, dpiY) * 72.0 / dpiY);
    return font;
}

// Copies text into a fixed field, NUL-terminated, never splitting a
// UTF-8 sequence.
void CopyField(char *dst, size_t cb, const QString &text)
{
    QByteArray bytes = text.toUtf8();
    // One byte is held back for the NUL, so cb must be at least 1.
    size_t n = std::min<size_t>(bytes.size(), cb - 1);
    // Backs up while the first byte left out is a continuation byte. With cb 4, "abé" starts at n
    // = 3, inside the last character, and ends at 2, leaving "ab".
    while (n > 0 && n < size_t(bytes.size()) && (uchar(bytes[qsizetype(n)]) & 0xc0) == 0x80)
        --n;
    std::memcpy(dst, bytes.constData(), n);
    // Clearing the whole tail both ends the string and leaves no stale bytes in the field.
    std::memset(dst + n, 0, cb - n);
}

enum class Classic { None, Sans, Serif, Mono };

// Expects a lower-case name. Some names must match whole and others only by their start, so "times
// new roman" counts as Serif.
Classic ClassicFace(const QString &lower)
{
    if (lower == "helv" || lower == "helvetica" || lower.startsWith("system proportional") || lower == "warpsans" ||
        lower == "workplace sans")
        return Classic::Sans;
    if (lower.startsWith("tms rmn") || lower.startsWith("times"))
        return Classic::Serif;
    if (lower.startsWith("courier") || lower.startsWith("system monospaced") || lower.startsWith("system vio"))
        return Classic::Mono;
    return Classic::None;
}

// Every character as wide as every other, as fixed-pitch fonts are even
// when they do not say so.
bool IsFixedPitch(const QFont &font, const QFontMetrics &fm)
{
    // Qt's own answer comes first; otherwise a wide letter, a narrow one and a full stop are
    // compared. A zero width proves nothing and is not taken as fixed pitch.
    if (QFontInfo(font).fixedPitch())
        return true;
    int w = fm.horizontalAdvance(QChar('W'));
    return w > 0 && fm.horizontalAdvance(QChar('i')) == w && fm.horizontalAdvance(QChar('.')) == w;
}

QString SystemFamily(bool fixed)
{
    return QFontDatabase::systemFont(fixed ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont).family();
}

// Doubles as a test: for None it returns false and leaves the font untouched, and MatchFace goes
// on to its next attempt.
bool SetClassic(QFont &font, Classic c)
{
    switch (c) {
    case Classic::Sans:
        font.setFamily(SystemFamily(false));
        font.setStyleHint(QFont::SansSerif);
        return true;
    case Classic::Serif:
        font.setFamily("serif");
        font.setStyleHint(QFont::Serif);
        return true;
    case Classic::Mono:
        font.setFamily(SystemFamily(true));
        font.setStyleHint(QFont::Monospace);
        return true;
    default:
        return false;
    }
}

// The family a cut face name starts, when exactly one word or more of it is
// cut off by the face-name field.
QString FamilyStartingWith(const QString &name)
{
    // A name that does not fill the field cannot have been cut by it, so short names are not
    // matched by their beginning.
    if (name.toUtf8().size() < FACESIZE - 1)
        return {};
    for (const QString &family : QFontDatabase::families())
        if (family.startsWith(name, Qt::CaseInsensitive))
            return family;
    return {};
}

// Finds the point size whose baseline extent is ext pels: among whole
// points (the sizes such fonts are made in) first, the one whose average
// width is nearest ave; otherwise the nearest whole pel size.
double PointsForExtent(QFont face, LONG ext, LONG ave, int dpiX, int dpiY)
{
    // Two searches: exact extents among whole point sizes, then the closest extent among whole pel
    // sizes. The second has no exactness test, so it finds a size whenever the first does not.
    const QImage &dev = MeasuringImage(dpiX, dpiY);
    auto measure = [&](double pt) {
        face.setPointSizeF(pt);
        return QFontMetrics(face, &dev);
    };
    // The extent per em is taken at a large size, where rounding to whole pels matters little. At
    // 72 dots per inch, an extent of 120 at 100 points gives 1.2, so ext 24 estimates 20 points
    // and sizes 18 to 23 are tried.
    double perEm = BaselineExtent(measure(100.0)) / (100.0 * dpiY / 72.0);
    // A font that measures as having no height cannot be scaled, and dividing by this would fail;
    // 10 points is used instead.
    if (perEm <= 0)
        return 10.0;
    double estimate = ext / perEm * 72.0 / dpiY;
    double best = 0;
    LONG bestWidthGap = 0;
    for (int pt = std::max(1, int(estimate) - 2); pt <= int(estimate) + 3; ++pt) {
        QFontMetrics fm = measure(pt);
        if (BaselineExtent(fm) != ext)
            continue;
        // Without a wanted width the gap is the distance from the estimate, in hundredths of a
        // point so that it survives the cast to an integer.
        LONG gap = ave > 0 ? std::abs(fm.averageCharWidth() - ave) : LONG(std::abs(pt - estimate) * 100);
        // Zero in best means nothing found yet, as sizes tried are at least 1. On a tie the
        // smaller size, tried first, is kept.
        if (best == 0 || gap < bestWidthGap) {
            best = pt;
            bestWidthGap = gap;
        }
    }
    if (best > 0)
        return best;
    double estimatePels = estimate * dpiY / 72.0;
    int bestGap = 0;
    // No whole point size has the exact extent, so whole pel sizes near the estimate are compared
    // by how far their extent misses ext.
    for (int px = std::max(1, int(estimatePels) - 3); px <= int(estimatePels) + 4; ++px) {
        double pt = px * 72.0 / dpiY;
        int gap = std::abs(BaselineExtent(measure(pt)) - int(ext));
        if (best == 0 || gap < bestGap) {
            best = pt;
            bestGap = gap;
        }
    }
    return best;
}

template <typename R, typename F> R WithSpace(HPS hps, R fail, F fn)
{
    PresSpace *ps = FindPresSpace(hps);
    return ps ? fn(*ps) : fail;
}

} // namespace

// Reports both a usable font and whether the name was really found; an unknown name still yields
// the system font.
FaceMatch MatchFace(std::string_view face, bool fixedPitch)
{
    QString name = QString::fromUtf8(face.data(), qsizetype(face.size())).trimmed();
    FaceMatch m;
    bool bold = false, italic = false;
    // Each round tries the name as an installed family, then as a classic face, then as a cut-off
    // name, and only then drops a style word from the end. "Helv Bold Italic", if not installed as
    // such, loses two words, matches as Helv and comes out bold and italic.
    while (!name.isEmpty()) {
        // Installed families come before the classic substitutes, so a real font of that name is
        // preferred.
        if (QFontDatabase::hasFamily(name)) {
            m.font.setFamily(name);
            m.matched = true;
            break;
        }
        if (SetClassic(m.font, ClassicFace(name.toLower()))) {
            m.matched = true;
            break;
        }
        if (QString family = FamilyStartingWith(name); !family.isEmpty()) {
            m.font.setFamily(family);
            m.matched = true;
            break;
        }
        qsizetype space = name.lastIndexOf(' ');
        // A single word is left and cannot be shortened further.
        if (space <= 0)
            break;
        QString word = name.mid(space + 1).toLower();
        if (word == "bold")
            bold = true;
        else if (word == "italic" || word == "oblique")
            italic = true;
        else if (word != "regular" && word != "book" && word != "normal" && word != "roman" && word != "medium")
            break;
        name.truncate(space);
    }
    if (!m.matched) {
        // Bold and italic words already removed from the name are still applied to this fallback
        // below.
        m.font.setFamily(SystemFamily(fixedPitch));
        if (fixedPitch)
            m.font.setStyleHint(QFont::Monospace);
    }
    if (bold)
        m.font.setBold(true);
    if (italic)
        m.font.setItalic(true);
    return m;
}

// Takes the window's own font when the device has a window with a peer, and the application's font
// otherwise, including for a null device.
QFont DefaultFont(const Device *dev)
{
    HWND hwnd = dev ? dev->Window() : NULLHANDLE;
    QFont app = ApplicationFont();
    if (!hwnd)
        return app;
    return pm::win::WithWindow<QFont>(hwnd, app, [&](pm::win::Window *w) {
        return w->peer ? w->peer->font() : app;
    });
}

int DpiX(const PresSpace &ps)
{
    // A space with no device is measured at the screen's resolution.
    Device *dev = ps.device();
    return dev ? dev->DpiX() : ScreenDpiX();
}

int DpiY(const PresSpace &ps)
{
    Device *dev = ps.device();
    return dev ? dev->DpiY() : ScreenDpiY();
}

// The font selected in a space, sized for its device.
static QFont SizedFont(PresSpace &ps)
{
    // Picks the size in one of three ways: outline fonts follow the character box, fonts with a
    // wanted baseline extent are searched for it, and others take the default font's size.
    int dpiX = DpiX(ps), dpiY = DpiY(ps);
    QFont base = InPoints(DefaultFont(ps.device()), dpiY);
    auto it = ps.fonts.find(ps.charSet);
    // The default set, or an id with no logical font, means the default font as it is.
    if (ps.charSet == LCID_DEFAULT || it == ps.fonts.end())
        return base;
    // Held by reference so that the size found below stays in the space's own entry.
    LogicalFont &lf = it->second;
    QFont font = lf.face;
    if (lf.attrs.fsFontUse & FATTR_FONTUSE_OUTLINE) {
        // With no character box set, the box is a square of the default font's em.
        double cy = ps.charBoxSet ? ps.charBoxCy : EmPels(base, dpiY);
        double cx = ps.charBoxSet ? ps.charBoxCx : cy;
        // Boxes beyond any page are not meant; they would only cost time.
        cy = std::clamp(cy, 1.0, 4096.0);
        cx = std::min(cx, 4096.0);
        font.setPointSizeF(cy * 72.0 / dpiY);
        // Width relative to height in percent, corrected for pels that are not square: a box 8
        // wide and 16 high at equal resolutions gives 50.
        int stretch = int(std::lround(100.0 * cx / cy * dpiY / dpiX));
        // A zero width asks for no stretching and leaves the font's natural proportions.
        if (cx > 0 && stretch != 100)
            font.setStretch(std::clamp(stretch, 1, 4000));
    } else if (lf.attrs.lMaxBaselineExt > 0) {
        // The search measures the font at many sizes, so its result is kept and repeated only when
        // the vertical resolution changes.
        if (lf.sizedDpi != dpiY) {
            // Limits the extent handed to the search, and with it the sizes measured.
            LONG ext = std::min<LONG>(lf.attrs.lMaxBaselineExt, 2000);
            lf.sizedPoints = PointsForExtent(lf.face, ext, lf.attrs.lAveCharWidth, dpiX, dpiY);
            lf.sizedDpi = dpiY;
        }
        font.setPointSizeF(lf.sizedPoints);
    } else {
        font.setPointSizeF(base.pointSizeF());
    }
    return font;
}

// A printer's text is shaped without ligatures (and so without kerning);
// scripts that cannot be written without shaping are still shaped.
static QFont ForDevice(QFont font, const Device *dev)
{
    if (dev && dev->PlainGlyphs())
        font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

// DrawString, GpiQueryTextBox, WinDrawText and GpiQueryFontMetrics all take their font from here,
// which keeps measured text and drawn text in step. A change of font made elsewhere would break
// that.
QFont CurrentFont(PresSpace &ps)
{
    return ForDevice(SizedFont(ps), ps.device());
}

QFontMetrics MetricsAt(const QFont &font, int dpiX, int dpiY)
{
    return QFontMetrics(font, &MeasuringImage(dpiX, dpiY));
}

QFontMetricsF MetricsFAt(const QFont &font, int dpiX, int dpiY)
{
    return QFontMetricsF(font, &MeasuringImage(dpiX, dpiY));
}

// Maps Qt's 100 to 900 scale to classes 1 to 9: 400 and 500 both give 5, and 700 gives 7. Class 4
// is not produced.
USHORT WeightClass(int w)
{
    if (w < 150)
        return 1;
    if (w < 250)
        return 2;
    if (w < 350)
        return 3;
    if (w < 550)
        return 5;
    if (w < 650)
        return 6;
    if (w < 750)
        return 7;
    if (w < 850)
        return 8;
    return 9;
}

int QtWeight(USHORT weightClass)
{
    // Indexed by class; entry 0, for no class given, is normal weight, as is anything past the
    // table. Class 4 becomes 350, which WeightClass would turn into 5.
    static const int weights[10] = {400, 100, 200, 300, 350, 400, 600, 700, 800, 900};
    return weightClass < 10 ? weights[weightClass] : 400;
}

USHORT WidthClass(int s)
{
    // A stretch of zero means none was asked for, which counts as normal width.
    if (s <= 0)
        return 5;
    static const int steps[8] = {56, 68, 81, 93, 106, 118, 137, 175};
    USHORT c = 1;
    // The class is one more than the number of thresholds reached, so the table must stay
    // ascending: 100 passes 56, 68, 81 and 93 and gives 5, and 175 or more gives 9.
    for (int step : steps)
        if (s >= step)
            ++c;
    return c;
}

FONTMETRICS FontMetricsOf(const QFont &font, int dpiX, int dpiY)
{
    QFontMetrics fm = MetricsAt(font, dpiX, dpiY);
    // Gives the family Qt actually resolved to, which may differ from the one asked for.
    QFontInfo info(font);
    FONTMETRICS m{};
    QString family = info.family();
    // The same test drives both the " Bold" in the face name and the selection flag, so the two
    // agree.
    bool bold = font.weight() >= QFont::DemiBold;
    QString face = family;
    if (bold)
        face += " Bold";
    if (font.italic())
        face += " Italic";
    CopyField(m.szFamilyname, FACESIZE, family);
    CopyField(m.szFacename, FACESIZE, face);
    m.idRegistry = 0;
    m.usCodePage = kCodePageUtf8;
    double em = EmPels(font, dpiY);
    m.lEmHeight = LONG(std::lround(em));
    m.lXHeight = fm.xHeight();
    m.lMaxAscender = fm.ascent();
    m.lMaxDescender = fm.descent();
    // Qt's rectangles have y downwards from the baseline, so the top of a letter is negative and
    // is turned round here.
    m.lLowerCaseAscent = std::max(0, -fm.boundingRect(QChar('d')).top());
    m.lLowerCaseDescent = std::max(0, fm.boundingRect(QChar('p')).bottom());
    m.lMaxBaselineExt = BaselineExtent(fm);
    // What the extent has beyond the em; a font whose extent is smaller than its em reports 0 and
    // not a negative leading.
    m.lInternalLeading = std::max<LONG>(0, m.lMaxBaselineExt - m.lEmHeight);
    m.lExternalLeading = std::max(0, fm.leading());
    m.lAveCharWidth = fm.averageCharWidth();
    m.lMaxCharInc = fm.maxWidth();
    m.lEmInc = fm.horizontalAdvance(QChar('M'));
    m.usWeightClass = WeightClass(font.weight());
    m.usWidthClass = WidthClass(font.stretch());
    m.sXDeviceRes = SHORT(dpiX);
    m.sYDeviceRes = SHORT(dpiY);
    m.sFirstChar = 32;
    m.sLastChar = 255;
    // Counted from the first character, 32, so the question mark is 31 and the break character,
    // the space, is 0.
    m.sDefaultChar = '?' - 32;
    m.sBreakChar = 0;
    // In tenths of a point: an em of 16 pels at 96 dots per inch is 12 points, giving 120. The
    // clamp keeps the value within a SHORT.
    m.sNominalPointSize = SHORT(std::clamp<long>(std::lround(em * 72.0 / dpiY * 10.0), 1, 32767));
    m.sMinimumPointSize = 10;
    m.sMaximumPointSize = 32767;
    m.fsType = IsFixedPitch(font, fm) ? FM_TYPE_FIXED : 0;
    m.fsDefn = FM_DEFN_OUTLINE;
    m.fsSelection = USHORT((font.italic() ? FM_SEL_ITALIC : 0) | (font.underline() ? FM_SEL_UNDERSCORE : 0) |
                           (font.strikeOut() ? FM_SEL_STRIKEOUT : 0) | (bold ? FM_SEL_BOLD : 0));
    // Sub- and superscripts are fixed fractions of the em, not read from the font: an em of 15
    // gives size 10, with offsets 2 down and 7 up.
    m.lSubscriptXSize = m.lSubscriptYSize = LONG(std::lround(em * 2 / 3));
    m.lSubscriptYOffset = LONG(std::lround(em * 0.15));
    m.lSuperscriptXSize = m.lSuperscriptYSize = m.lSubscriptXSize;
    m.lSuperscriptYOffset = LONG(std::lround(em * 0.45));
    m.lUnderscoreSize = fm.lineWidth();
    m.lUnderscorePosition = fm.underlinePos();
    m.lStrikeoutSize = fm.lineWidth();
    m.lStrikeoutPosition = fm.strikeOutPos();
    return m;
}

// Measures the device's default font, whatever font a space has selected. The cell is the average
// character width by the baseline extent.
SIZEL DefaultCharCell(Device &dev)
{
    QFont font = InPoints(DefaultFont(&dev), dev.DpiY());
    QFontMetrics fm = MetricsAt(font, dev.DpiX(), dev.DpiY());
    return SIZEL{fm.averageCharWidth(), BaselineExtent(fm)};
}

} // namespace pm::gpi

using namespace pm::gpi;

LONG GpiCreateLogFont(HPS hps, PVOID, LONG lLcid, const FATTRS *pfat)
{
    return WithSpace<LONG>(hps, GPI_ERROR, [&](PresSpace &ps) -> LONG {
        // An id already in use is refused, not replaced; GpiDeleteSetId has to free it first.
        if (!pfat || lLcid < 1 || lLcid > 254 || ps.fonts.count(lLcid))
            return GPI_ERROR;
        // The name may fill the field with no NUL, so the length is bounded by the field.
        std::string_view face(pfat->szFacename, strnlen(pfat->szFacename, FACESIZE));
        FaceMatch m = MatchFace(face, pfat->fsType & FATTR_TYPE_FIXED);
        LogicalFont lf;
        lf.attrs = *pfat;
        lf.face = m.font;
        lf.matched = m.matched;
        // The flags only add to the style taken from the face name: a name ending in Bold stays
        // bold without the flag.
        if (pfat->fsSelection & FATTR_SEL_ITALIC)
            lf.face.setItalic(true);
        if (pfat->fsSelection & FATTR_SEL_BOLD)
            lf.face.setBold(true);
        if (pfat->fsSelection & FATTR_SEL_UNDERSCORE)
            lf.face.setUnderline(true);
        if (pfat->fsSelection & FATTR_SEL_STRIKEOUT)
            lf.face.setStrikeOut(true);
        // No size is chosen yet, since it depends on the device and character box; SizedFont works
        // it out when the font is used.
        ps.fonts.emplace(lLcid, std::move(lf));
        // The font is created either way; the result only tells whether the face name was found.
        return m.matched ? FONT_MATCH : FONT_DEFAULT;
    });
}

BOOL GpiDeleteSetId(HPS hps, LONG lLcid)
{
    return WithSpace<BOOL>(hps, FALSE, [&](PresSpace &ps) -> BOOL {
        if (lLcid == LCID_ALL) {
            // The selected font survives, so that charSet does not name a deleted entry; the
            // single-id case below refuses for the same reason.
            std::erase_if(ps.fonts, [&](const auto &f) { return f.first != ps.charSet; });
            return TRUE;
        }
        if (lLcid == ps.charSet)
            return FALSE;
        return ps.fonts.erase(lLcid) ? TRUE : FALSE;
    });
}

BOOL GpiSetCharSet(HPS hps, LONG llcid)
{
    return WithSpace<BOOL>(hps, FALSE, [&](PresSpace &ps) -> BOOL {
        // An id must have been created first; LCID_DEFAULT needs no entry and goes back to the
        // default font.
        if (llcid != LCID_DEFAULT && !ps.fonts.count(llcid))
            return FALSE;
        ps.charSet = llcid;
        return TRUE;
    });
}

LONG GpiQueryCharSet(HPS hps)
{
    return WithSpace<LONG>(hps, LCID_ERROR, [](PresSpace &ps) { return ps.charSet; });
}

BOOL GpiSetCharBox(HPS hps, const SIZEF *psizfxBox)
{
    return WithSpace<BOOL>(hps, FALSE, [&](PresSpace &ps) -> BOOL {
        if (!psizfxBox)
            return FALSE;
        // The sizes are 16.16 fixed point, so 819200 means 12.5. Signs are dropped, and a negative
        // box gives the same text as a positive one.
        ps.charBoxCx = std::abs(psizfxBox->cx / 65536.0);
        ps.charBoxCy = std::abs(psizfxBox->cy / 65536.0);
        ps.charBoxSet = true;
        return TRUE;
    });
}

BOOL GpiQueryCharBox(HPS hps, PSIZEF psizfxSize)
{
    return WithSpace<BOOL>(hps, FALSE, [&](PresSpace &ps) -> BOOL {
        if (!psizfxSize)
            return FALSE;
        double cx = ps.charBoxCx, cy = ps.charBoxCy;
        // With no box set, reports the square SizedFont would use for an outline font, so setting
        // the reported box back leaves the size the same but for rounding.
        if (!ps.charBoxSet) {
            int dpiY = DpiY(ps);
            cx = cy = EmPels(InPoints(DefaultFont(ps.device()), dpiY), dpiY);
        }
        psizfxSize->cx = FIXED(std::lround(cx * 65536.0));
        psizfxSize->cy = FIXED(std::lround(cy * 65536.0));
        return TRUE;
    });
}

BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics)
{
    return WithSpace<BOOL>(hps, FALSE, [&](PresSpace &ps) -> BOOL {
        if (!pfmMetrics || lMetricsLength <= 0)
            return FALSE;
        FONTMETRICS m = FontMetricsOf(CurrentFont(ps), DpiX(ps), DpiY(ps));
        // Copies no more than the caller has room for: a shorter length gets the leading fields,
        // and bytes past the structure are left untouched.
        std::memcpy(pfmMetrics, &m, std::min<size_t>(size_t(lMetricsLength), sizeof m));
        return TRUE;
    });
}
