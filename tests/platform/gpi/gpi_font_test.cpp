// Logical fonts: face names, the round trip from a window's metrics to
// FATTRS and back, character boxes of outline fonts, and the life cycle of
// logical font ids.
#include "gpi_fixture.h"

#include <QFontDatabase>
#include <QFontInfo>

using namespace gpitest;

namespace {

// A font slot filled from a window's current font, as the program fills it.
FATTRS AttrsFromMetrics(const FONTMETRICS &m)
{
    FATTRS fa{};
    fa.usRecordLength = sizeof(FATTRS);
    fa.fsSelection = m.fsSelection;
    fa.lMatch = 0;
    // Copies the whole field, terminator included, which needs both arrays to be FACESIZE long.
    std::memcpy(fa.szFacename, m.szFacename, FACESIZE);
    fa.idRegistry = m.idRegistry;
    fa.usCodePage = m.usCodePage;
    fa.lMaxBaselineExt = m.lMaxBaselineExt;
    fa.lAveCharWidth = m.lAveCharWidth;
    fa.fsType = m.fsType;
    // Not marked as an outline font, so CreateLogicalFont leaves the character box alone and the
    // baseline extent sets the size.
    fa.fsFontUse = 0;
    return fa;
}

// Logical font id in use is replaced: the default font is selected, the id
// deleted, the font created and selected.
bool CreateLogicalFont(HPS hps, FATTRS fa, LONG id)
{
    // Selecting the id doubles as the test whether it exists. The default must then be selected
    // first, since GpiDeleteSetId refuses the id that is selected.
    if (GpiSetCharSet(hps, id)) {
        GpiSetCharSet(hps, LCID_DEFAULT);
        GpiDeleteSetId(hps, id);
    }
    fa.lMatch = 0;
    bool ok = GpiCreateLogFont(hps, nullptr, id, &fa) != GPI_ERROR && GpiSetCharSet(hps, id);
    // An outline font takes its size from the character box, given in 16.16 fixed point: 13 pels
    // become 13 << 16 = 851968.
    if (ok && (fa.fsFontUse & FATTR_FONTUSE_OUTLINE)) {
        SIZEF box{fa.lAveCharWidth << 16, fa.lMaxBaselineExt << 16};
        ok = GpiSetCharBox(hps, &box);
    }
    if (!ok)
        GpiSetCharSet(hps, LCID_DEFAULT);
    return ok;
}

FONTMETRICS MetricsOf(HPS hps)
{
    FONTMETRICS m{};
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that returns one. On failure the caller gets zeroed metrics.
    EXPECT_TRUE(GpiQueryFontMetrics(hps, sizeof m, &m));
    return m;
}

struct RoundTrip {
    const char *presParam; // empty: the application font
    SHORT points;          // decipoints expected, 0: the application font's
    bool bold;
    bool fixed;
};

class GpiFontRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(GpiFontRoundTrip, WindowFontSurvivesFattrs)
{
    const RoundTrip &c = GetParam();
    HWND hwnd = MakeWindow(WinDefWindowProc, 200, 100);
    if (*c.presParam) {
        // The length counts the terminating zero as well.
        ASSERT_TRUE(WinSetPresParam(hwnd, PP_FONTNAMESIZE, ULONG(std::strlen(c.presParam) + 1),
                                    const_cast<char *>(c.presParam)));
    }
    HPS hps = WinGetPS(hwnd);
    FONTMETRICS before = MetricsOf(hps);
    WinReleasePS(hps);

    EXPECT_EQ(before.lMaxBaselineExt, before.lMaxAscender + before.lMaxDescender);
    EXPECT_EQ(before.usCodePage, 1208);
    EXPECT_EQ(before.idRegistry, 0);
    EXPECT_EQ(bool(before.fsSelection & FM_SEL_BOLD), c.bold);
    EXPECT_EQ(bool(before.fsType & FM_TYPE_FIXED), c.fixed);
    if (c.points) {
        EXPECT_EQ(before.sNominalPointSize, c.points);
    }

    // A second space is fetched, so the logical font is built from the saved metrics alone and not
    // from anything selected in the first one.
    hps = WinGetPS(hwnd);
    ASSERT_TRUE(CreateLogicalFont(hps, AttrsFromMetrics(before), 7));
    FONTMETRICS after = MetricsOf(hps);
    WinReleasePS(hps);

    // Compared up to the terminator, so bytes behind it in the fixed fields do not matter.
    EXPECT_EQ(Field(after.szFamilyname, FACESIZE), Field(before.szFamilyname, FACESIZE));
    EXPECT_EQ(Field(after.szFacename, FACESIZE), Field(before.szFacename, FACESIZE));
    EXPECT_EQ(after.sNominalPointSize, before.sNominalPointSize);
    EXPECT_EQ(after.lEmHeight, before.lEmHeight);
    EXPECT_EQ(after.lMaxBaselineExt, before.lMaxBaselineExt);
    EXPECT_EQ(after.lAveCharWidth, before.lAveCharWidth);
    EXPECT_EQ(after.fsSelection, before.fsSelection);
    EXPECT_EQ(after.fsType, before.fsType);
    WinDestroyWindow(hwnd);
}

// The points are tenths of a point, so "12." stands beside 120. The cases include fixed and
// proportional faces, a bold one and the window's untouched default.
INSTANTIATE_TEST_SUITE_P(Fonts, GpiFontRoundTrip,
                         ::testing::Values(RoundTrip{"", 0, false, false},
                                           RoundTrip{"12.DejaVu Sans Mono", 120, false, true},
                                           RoundTrip{"10.Helv.Bold", 100, true, false},
                                           RoundTrip{"9.Courier", 90, false, true},
                                           RoundTrip{"18.DejaVu Serif", 180, false, false}));

TEST(GpiFont, FaceNamesMatchInstalledFamilies)
{
    MemorySpace mem;
    HPS hps = mem.hps();
    // Creates font 9 for a face, reads its metrics and removes it again. Deselecting before
    // deleting keeps the id free for the next call; a leftover font 9 would make GpiCreateLogFont
    // fail.
    auto family = [&](const char *face, LONG *result, USHORT type = 0) {
        FATTRS fa = Attrs(face, 16, 0);
        fa.fsType = type;
        *result = GpiCreateLogFont(hps, nullptr, 9, &fa);
        GpiSetCharSet(hps, 9);
        FONTMETRICS m = MetricsOf(hps);
        GpiSetCharSet(hps, LCID_DEFAULT);
        GpiDeleteSetId(hps, 9);
        return m;
    };
    LONG r = 0;
    // QFontInfo names the family Qt really uses, which can differ from the one requested.
    QString sans = QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
    FONTMETRICS m = family("Helv", &r);
    EXPECT_EQ(r, FONT_MATCH);
    EXPECT_EQ(QString::fromUtf8(m.szFamilyname), sans);

    m = family("Courier", &r);
    EXPECT_EQ(r, FONT_MATCH);
    EXPECT_TRUE(m.fsType & FM_TYPE_FIXED);

    m = family("DejaVu Sans Bold", &r);
    EXPECT_EQ(r, FONT_MATCH);
    // The style word is taken off the family name but kept in the face name.
    EXPECT_EQ(Field(m.szFamilyname, FACESIZE), "DejaVu Sans");
    EXPECT_EQ(Field(m.szFacename, FACESIZE), "DejaVu Sans Bold");
    EXPECT_TRUE(m.fsSelection & FM_SEL_BOLD);

    m = family("No Such Face", &r);
    // An unknown face is no error: the call reports FONT_DEFAULT and the id can still be selected.
    EXPECT_EQ(r, FONT_DEFAULT);
    EXPECT_EQ(QString::fromUtf8(m.szFamilyname), sans);
    m = family("No Such Face", &r, FATTR_TYPE_FIXED);
    EXPECT_TRUE(m.fsType & FM_TYPE_FIXED) << "an unknown fixed-pitch face falls back to a fixed font";

    // The size of a face without an outline comes from its baseline extent.
    m = family("DejaVu Sans", &r);
    // 16 is the baseline extent that the helper above puts into each FATTRS.
    EXPECT_EQ(m.lMaxBaselineExt, 16);
}

TEST(GpiFont, CharBoxFromPointsSizesAnOutlineFont)
{
    HPS screen = WinGetScreenPS(HWND_DESKTOP);
    LONG res[2] = {0, 0};
    ASSERT_TRUE(DevQueryCaps(GpiQueryDevice(screen), CAPS_HORIZONTAL_FONT_RES, 2, res));
    WinReleasePS(screen);
    // The fixed numbers below hold only at this resolution, so the test stops here if it differs.
    ASSERT_EQ(res[1], 96) << "the offscreen desktop has 96 dots per inch";
    // Ten points as a character box at the device's font resolution.
    FIXED q = MAKEFIXED(10, 0) / 72;
    // In fixed point 655360 / 72 = 9102, times 96 is 873792, and the shift drops the fraction of
    // 13.33 to leave 13.
    LONG cy = SHORT((q * res[1]) >> 16), cx = SHORT((q * res[0]) >> 16);
    EXPECT_EQ(cx, 13);
    EXPECT_EQ(cy, 13);

    MemorySpace mem;
    HPS hps = mem.hps();
    ASSERT_TRUE(CreateLogicalFont(hps, Attrs("DejaVu Sans", cy, cx, FATTR_FONTUSE_OUTLINE), 7));
    FONTMETRICS m13 = MetricsOf(hps);
    EXPECT_EQ(m13.lEmHeight, 13);
    // 13 pels are 13 * 720 / 96 = 97.5 tenths of a point, rounded up to 98.
    EXPECT_EQ(m13.sNominalPointSize, 98) << "13 pels at 96 dpi";

    SIZEF big{MAKEFIXED(26, 0), MAKEFIXED(26, 0)};
    ASSERT_TRUE(GpiSetCharBox(hps, &big));
    FONTMETRICS m26 = MetricsOf(hps);
    EXPECT_EQ(m26.lEmHeight, 26);
    // Rounding in ascender and descender may cost up to two pels against an exact doubling.
    EXPECT_GE(m26.lMaxBaselineExt, 2 * m13.lMaxBaselineExt - 2);

    SIZEF wide{MAKEFIXED(26, 0), MAKEFIXED(13, 0)};
    ASSERT_TRUE(GpiSetCharBox(hps, &wide));
    FONTMETRICS mWide = MetricsOf(hps);
    EXPECT_EQ(mWide.lEmHeight, 13);
    // The em height follows the height of the box and the character width its width. A factor of
    // 1.7 instead of 2 leaves room for whole pels: 8 must grow to at least 14.
    EXPECT_GE(mWide.lAveCharWidth * 10, m13.lAveCharWidth * 17) << "a box twice as wide stretches the font";

    // A font sized by its baseline extent ignores the character box.
    ASSERT_TRUE(CreateLogicalFont(hps, Attrs("DejaVu Sans", 20, 0), 7));
    // The space still has the box of 26 by 13 from above, since no new one is set for this font,
    // yet the extent is the 20 asked for.
    EXPECT_EQ(MetricsOf(hps).lMaxBaselineExt, 20);
}

TEST(GpiFont, LogicalFontSevenIsReplacedWithoutLeaking)
{
    MemorySpace mem;
    HPS hps = mem.hps();
    FATTRS first = Attrs("DejaVu Sans", 15, 0);
    FATTRS second = Attrs("DejaVu Sans Mono", 22, 0);
    // From the second round on, the first creation replaces the font left by the round before, so
    // each pass replaces font 7 in both directions and the count has to stay at one.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(CreateLogicalFont(hps, first, 7));
        EXPECT_EQ(MetricsOf(hps).lMaxBaselineExt, 15);
        ASSERT_TRUE(CreateLogicalFont(hps, second, 7));
        FONTMETRICS m = MetricsOf(hps);
        EXPECT_EQ(Field(m.szFamilyname, FACESIZE), "DejaVu Sans Mono");
        EXPECT_EQ(m.lMaxBaselineExt, 22);
        EXPECT_EQ(GpiQueryCharSet(hps), 7);
        EXPECT_EQ(pm::gpi::LogicalFontCount(hps), 1u);
    }

    EXPECT_EQ(GpiCreateLogFont(hps, nullptr, 7, &first), GPI_ERROR) << "id in use";
    EXPECT_FALSE(GpiDeleteSetId(hps, 7)) << "the selected font stays";
    // The ids 0 and 255 are both refused for a new font.
    EXPECT_EQ(GpiCreateLogFont(hps, nullptr, 0, &first), GPI_ERROR);
    EXPECT_EQ(GpiCreateLogFont(hps, nullptr, 255, &first), GPI_ERROR);
    EXPECT_FALSE(GpiSetCharSet(hps, 8));
    // The failed selection of 8 must leave 7 selected.
    EXPECT_EQ(GpiQueryCharSet(hps), 7);
    // Gives LCID_ALL something to delete; it succeeds although the selected font 7 stays.
    EXPECT_NE(GpiCreateLogFont(hps, nullptr, 8, &first), GPI_ERROR);
    EXPECT_TRUE(GpiDeleteSetId(hps, LCID_ALL));
    EXPECT_EQ(pm::gpi::LogicalFontCount(hps), 1u) << "all but the selected one";
    // Deselecting makes the same delete of font 7 succeed that was refused above. Deleting it once
    // more fails, as the id is gone.
    EXPECT_TRUE(GpiSetCharSet(hps, LCID_DEFAULT));
    EXPECT_TRUE(GpiDeleteSetId(hps, 7));
    EXPECT_FALSE(GpiDeleteSetId(hps, 7));
    EXPECT_EQ(pm::gpi::LogicalFontCount(hps), 0u);
}

} // namespace
