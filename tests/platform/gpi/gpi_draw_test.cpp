// Drawing on a memory device context, read back pel by pel in PM
// coordinates: lines, boxes, colours, character strings, text boxes, clip
// paths and WinDrawText.
#include "gpi_fixture.h"

#include <cmath>

using namespace gpitest;

namespace {

bool Same(const QColor &a, const QColor &b)
{
    // rgb() sets alpha to 255 and packs eight bits a channel, so only red, green and blue count.
    // The == of QColor would also compare alpha and the colour model.
    return a.rgb() == b.rgb();
}

const QColor kRed(255, 0, 0), kBlue(0, 0, 255), kGreen(0, 255, 0), kWhite(255, 255, 255), kBlack(0, 0, 0);

TEST(GpiDraw, LinesAndBoxesLandOnThePelsNamed)
{
    MemorySpace mem(60, 40);
    HPS hps = mem.hps();
    // A sunken panel frame: light left and top edges, dark right and bottom
    // (the last edge ends on the first corner).
    POINTL p0{5, 4}, p1{5, 35}, p2{54, 35}, p3{54, 4};
    // Blue goes first and red second, so red wins the corners both share: (5,4) and (54,35) end up
    // red, while (5,35) belongs to the blue lines alone and stays blue.
    GpiSetColor(hps, CLR_BLUE);
    GpiMove(hps, &p0);
    // The array holds only the points to draw to. The first line starts at the current position
    // set by GpiMove, so two points give two edges.
    POINTL leftTop[2] = {p1, p2};
    EXPECT_EQ(GpiPolyLine(hps, 2, leftTop), GPI_OK);
    GpiSetColor(hps, CLR_RED);
    GpiMove(hps, &p2);
    POINTL rightBottom[2] = {p3, p0};
    EXPECT_EQ(GpiPolyLine(hps, 2, rightBottom), GPI_OK);
    POINTL at;
    GpiQueryCurrentPosition(hps, &at);
    EXPECT_EQ(at.x, p0.x);
    EXPECT_EQ(at.y, p0.y);

    // Both corners belong to a box: 10 to 19 and 10 to 14 fill ten columns by five rows. The table
    // below checks (19,14) as green and its neighbours (20,14) and (19,15) as white.
    POINTL corner{10, 10}, far{19, 14};
    GpiSetColor(hps, CLR_GREEN);
    GpiMove(hps, &corner);
    EXPECT_EQ(GpiBox(hps, DRO_FILL, &far, 0, 0), GPI_OK);
    GpiQueryCurrentPosition(hps, &at);
    EXPECT_EQ(at.x, 10) << "a box leaves the current position";

    POINTL outlineFrom{30, 10}, outlineTo{40, 20};
    GpiMove(hps, &outlineFrom);
    GpiBox(hps, DRO_OUTLINE, &outlineTo, 0, 0);
    POINTL roundFrom{42, 8}, roundTo{52, 18};
    GpiMove(hps, &roundFrom);
    // The rounding of 8 by 8 cuts the corners off, so (42,8) and (52,18) stay white, while the
    // middles of the edges and the centre are green.
    GpiBox(hps, DRO_OUTLINEFILL, &roundTo, 8, 8);

    // One image serves all checks. That works because the three green boxes lie apart from each
    // other and inside the frame.
    QImage img = mem.Image();
    struct Pel {
        int x, y;
        QColor color;
    };
    const Pel expected[] = {
        {5, 4, kRed},     {5, 35, kBlue},   {54, 4, kRed},    {5, 20, kBlue},   {30, 35, kBlue},
        {54, 35, kRed},   {54, 20, kRed},   {30, 4, kRed},    {4, 20, kWhite},  {5, 36, kWhite},
        {55, 20, kWhite}, {30, 3, kWhite},  {10, 10, kGreen}, {19, 14, kGreen}, {9, 10, kWhite},
        {20, 14, kWhite}, {19, 15, kWhite}, {30, 10, kGreen}, {40, 20, kGreen}, {35, 15, kWhite},
        {41, 20, kWhite}, {35, 20, kGreen}, {42, 8, kWhite},  {52, 18, kWhite}, {47, 13, kGreen},
        {42, 13, kGreen}, {47, 18, kGreen},
    };
    for (const Pel &p : expected)
        EXPECT_TRUE(Same(PelAt(img, p.x, p.y), p.color)) << "pel " << p.x << "," << p.y;
}

TEST(GpiDraw, ColoursFollowTheColourTableAndMixes)
{
    MemorySpace mem(40, 10);
    HPS hps = mem.hps();
    // Paints a strip four pels wide over the full height of 10. Callers step x by 4, so strip 4
    // covers columns 4 to 7 and no strip touches the next; each is sampled in its second column.
    auto fill = [&](LONG x, LONG color) {
        GpiSetColor(hps, color);
        POINTL a{x, 0}, b{x + 3, 9};
        GpiMove(hps, &a);
        GpiBox(hps, DRO_FILL, &b, 0, 0);
    };
    fill(0, CLR_DEFAULT);
    // From here a colour number is itself the RGB value, so 0x123456 means red 0x12, green 0x34
    // and blue 0x56.
    EXPECT_TRUE(GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr));
    fill(4, 0x123456);
    LONG entries[2] = {0x00ff8000, 0x00008080};
    // Loads two entries from index 20 on, so 21 is the second, 0x008080. The reset also ends the
    // RGB mode and restores the standard entries, which is why CLR_RED works as an index again.
    EXPECT_TRUE(GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_CONSECRGB, 20, 2, entries));
    fill(8, 21);
    fill(12, CLR_RED);
    EXPECT_TRUE(GpiSetMix(hps, FM_LEAVEALONE));
    fill(16, CLR_BLUE);
    // A refused mix must not disturb the one in force, which the query after it confirms.
    EXPECT_FALSE(GpiSetMix(hps, 99));
    EXPECT_EQ(GpiQueryMix(hps), FM_LEAVEALONE);
    GpiSetMix(hps, FM_OVERPAINT);
    // A RECTL leaves out its right and top edges, unlike the corners of GpiBox: 20 to 24 fills
    // columns 20 to 23 only.
    RECTL rcl{20, 0, 24, 10};
    WinFillRect(hps, &rcl, CLR_YELLOW);

    QImage img = mem.Image();
    EXPECT_TRUE(Same(PelAt(img, 1, 5), kBlack));
    EXPECT_TRUE(Same(PelAt(img, 5, 5), QColor(0x12, 0x34, 0x56)));
    EXPECT_TRUE(Same(PelAt(img, 9, 5), QColor(0x00, 0x80, 0x80)));
    EXPECT_TRUE(Same(PelAt(img, 13, 5), kRed));
    EXPECT_TRUE(Same(PelAt(img, 17, 5), kWhite)) << "FM_LEAVEALONE draws nothing";
    EXPECT_TRUE(Same(PelAt(img, 20, 0), QColor(255, 255, 0)));
    EXPECT_TRUE(Same(PelAt(img, 24, 0), kWhite)) << "the right edge is outside";
}

TEST(GpiDraw, TextBoxMatchesTheDrawnText)
{
    MemorySpace mem(300, 60);
    HPS hps = mem.hps();
    const char *text = "Quorvane 123";
    LONG cch = LONG(std::strlen(text));
    POINTL box[TXTBOX_COUNT];
    ASSERT_TRUE(GpiQueryTextBox(hps, cch, text, TXTBOX_COUNT, box));
    FONTMETRICS m{};
    GpiQueryFontMetrics(hps, sizeof m, &m);
    // The concatenation point is where a following string would start, so its x is the advance
    // width of the text. It is saved because box is filled again for the "!" below.
    LONG width = box[TXTBOX_CONCAT].x;
    // The box is relative to the start of the string with the baseline at zero, hence the ascender
    // above it and the negative descender below.
    EXPECT_EQ(box[TXTBOX_TOPLEFT].y, m.lMaxAscender);
    EXPECT_EQ(box[TXTBOX_BOTTOMLEFT].y, -m.lMaxDescender);
    EXPECT_EQ(box[TXTBOX_BOTTOMRIGHT].x, width);
    EXPECT_EQ(box[TXTBOX_CONCAT].y, 0);
    // A loose lower bound against a width of nearly nothing: with an average width of 6 the 12
    // characters must come to more than 36.
    EXPECT_GT(width, cch * m.lAveCharWidth / 2);

    POINTL start{10, 20};
    EXPECT_EQ(GpiCharStringAt(hps, &start, cch, text), GPI_OK);
    POINTL at;
    GpiQueryCurrentPosition(hps, &at);
    EXPECT_EQ(at.x, start.x + width);
    EXPECT_EQ(at.y, start.y);

    // Measured before the "!" is drawn, so the ink belongs to the first string alone.
    RECTL ink = InkBox(mem.Image());
    GpiCharString(hps, 1, "!");
    GpiQueryTextBox(hps, 1, "!", TXTBOX_COUNT, box);
    GpiQueryCurrentPosition(hps, &at);
    EXPECT_EQ(at.x, start.x + width + box[TXTBOX_CONCAT].x) << "the next string follows on";
    EXPECT_GE(ink.xLeft, start.x - 1);
    EXPECT_LE(ink.xRight, start.x + width + 1);
    // The last glyph may end short of its advance width, but by no more than an average character.
    EXPECT_GE(ink.xRight, start.x + width - m.lAveCharWidth);
    EXPECT_GE(ink.yBottom, start.y - m.lMaxDescender);
    EXPECT_LE(ink.yTop, start.y + m.lMaxAscender);
    EXPECT_LE(ink.yBottom, start.y + 1) << "the text stands on its baseline";
}

TEST(GpiDraw, ClipPathConfinesTextToItsBox)
{
    MemorySpace mem(120, 60);
    HPS hps = mem.hps();
    // The corners belong to the clip area, so columns 20 to 59 and rows 10 to 29 stay open. As an
    // exclusive rectangle that is 60 and 30, the limits checked below.
    POINTL a{20, 10}, b{59, 29};
    ASSERT_TRUE(GpiBeginPath(hps, 1));
    // Inside the path bracket the move and the box describe the path; they are not drawn on the
    // device.
    GpiMove(hps, &a);
    GpiBox(hps, DRO_OUTLINE, &b, 0, 0);
    ASSERT_TRUE(GpiEndPath(hps));
    ASSERT_TRUE(GpiSetClipPath(hps, 1, SCP_AND));
    EXPECT_FALSE(GpiSetClipPath(hps, 1, SCP_AND)) << "the path is used up";

    const char *wide = "WWWWWWWWWWWWWW";
    // The text starts ten pels left of the clip box and is long enough to run past its right side,
    // so both sides have something to cut off.
    POINTL at{10, 15};
    GpiCharStringAt(hps, &at, LONG(std::strlen(wide)), wide);
    RECTL ink = InkBox(mem.Image());
    ASSERT_FALSE(IsEmpty(ink));
    EXPECT_GE(ink.xLeft, 20);
    EXPECT_LE(ink.xRight, 60);
    EXPECT_GE(ink.yBottom, 10);
    EXPECT_LE(ink.yTop, 30);
    EXPECT_EQ(ink.xRight, 60) << "the text runs on to the clip box's edge";

    EXPECT_TRUE(GpiSetClipPath(hps, 0, SCP_RESET));
    // This point lies outside the old clip box both across and upwards, so ink left of column 20
    // can appear only once the reset has lifted the clipping.
    POINTL below{0, 40};
    GpiCharStringAt(hps, &below, 1, "W");
    ink = InkBox(mem.Image());
    EXPECT_LT(ink.xLeft, 20);

    // Only path 1 is accepted. The refused begin opens no bracket, so the end after it fails too.
    EXPECT_FALSE(GpiBeginPath(hps, 2));
    EXPECT_FALSE(GpiEndPath(hps));
    EXPECT_TRUE(GpiBeginPath(hps, 1));
    // A second begin inside an open bracket is refused but leaves the first one open, as the
    // successful end shows.
    EXPECT_FALSE(GpiBeginPath(hps, 1));
    EXPECT_TRUE(GpiEndPath(hps));
}

struct Placement {
    ULONG flags;
    // Becomes the suffix of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char *name;
};

class GpiDrawTextPlacement : public ::testing::TestWithParam<Placement> {};

TEST_P(GpiDrawTextPlacement, LineLandsWhereTheFlagsSay)
{
    const Placement &c = GetParam();
    MemorySpace mem(200, 60);
    HPS hps = mem.hps();
    FONTMETRICS m{};
    GpiQueryFontMetrics(hps, sizeof m, &m);
    const char *text = "Files";
    POINTL box[TXTBOX_COUNT];
    GpiQueryTextBox(hps, 5, text, TXTBOX_COUNT, box);
    LONG width = box[TXTBOX_CONCAT].x;
    const RECTL rect{20, 5, 180, 55};

    // Works out the expected place from the metrics alone. Left is what remains when neither other
    // flag is set. For a text 30 pels wide in 20 to 180, right gives 150 and centred 20 + 130 / 2
    // = 85.
    LONG x = rect.xLeft;
    if (c.flags & DT_RIGHT)
        x = rect.xRight - width;
    else if (c.flags & DT_CENTER)
        x = rect.xLeft + (rect.xRight - rect.xLeft - width) / 2;
    // Top is likewise the remaining case. With a line height of 16 in 5 to 55, top gives 39,
    // centred 5 + 34 / 2 = 22 and bottom 5.
    LONG bottom = rect.yTop - m.lMaxBaselineExt;
    if (c.flags & DT_BOTTOM)
        bottom = rect.yBottom;
    else if (c.flags & DT_VCENTER)
        bottom = rect.yBottom + (rect.yTop - rect.yBottom - m.lMaxBaselineExt) / 2;

    // WinDrawText writes the extent into the rectangle it is given, so each call gets a copy and
    // rect stays as the reference. The query has to come before the real drawing, or the check for
    // an empty image would fail.
    RECTL extent = rect;
    EXPECT_EQ(WinDrawText(hps, -1, text, &extent, CLR_BLACK, CLR_WHITE, c.flags | DT_QUERYEXTENT), 5);
    EXPECT_EQ(extent.xLeft, x);
    EXPECT_EQ(extent.xRight, x + width);
    EXPECT_EQ(extent.yBottom, bottom);
    EXPECT_EQ(extent.yTop, bottom + m.lMaxBaselineExt);
    EXPECT_TRUE(IsEmpty(InkBox(mem.Image()))) << "a query draws nothing";

    RECTL drawn = rect;
    EXPECT_EQ(WinDrawText(hps, -1, text, &drawn, CLR_BLACK, CLR_WHITE, c.flags), 5);
    RECTL ink = InkBox(mem.Image());
    EXPECT_GE(ink.xLeft, extent.xLeft - 1);
    EXPECT_LE(ink.xRight, extent.xRight + 1);
    EXPECT_GE(ink.yBottom, extent.yBottom);
    EXPECT_LE(ink.yTop, extent.yTop);
    // Holds the ink close to the extent on both sides, so that text drawn in the wrong place
    // cannot pass merely by lying inside.
    EXPECT_LE(ink.xLeft - extent.xLeft, m.lAveCharWidth / 2);
    EXPECT_LE(extent.xRight - ink.xRight, m.lAveCharWidth);
}

// Three pairs cover each horizontal and each vertical placement once, not all nine combinations.
INSTANTIATE_TEST_SUITE_P(Flags, GpiDrawTextPlacement,
                         ::testing::Values(Placement{DT_LEFT | DT_TOP, "LeftTop"},
                                           Placement{DT_CENTER | DT_VCENTER, "Centred"},
                                           Placement{DT_RIGHT | DT_BOTTOM, "RightBottom"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(GpiDraw, WordBreakDrawsTheWholeWordsThatFit)
{
    MemorySpace mem(300, 40);
    HPS hps = mem.hps();
    POINTL box[TXTBOX_COUNT];
    GpiQueryTextBox(hps, 10, "alpha beta", TXTBOX_COUNT, box);
    LONG fits = box[TXTBOX_CONCAT].x;
    // Two pels more than "alpha beta" needs: both words fit for certain, and a further word does
    // not.
    RECTL rect{0, 0, fits + 2, 40};

    struct Case {
        const char *text;
        LONG cch;
        LONG used;
    };
    const Case cases[] = {
        {"alpha beta gamma", -1, 11}, // the blank at the break counts
        {"alpha beta", -1, 10},       // all of it
        {"alpha\r\nbeta gamma", -1, 6}, // up to and with the line end
        {"alpha beta gamma", 8, 8},   // the count limits the text
    };
    for (const Case &c : cases) {
        RECTL r = rect;
        EXPECT_EQ(WinDrawText(hps, c.cch, c.text, &r, CLR_BLACK, CLR_WHITE, DT_WORDBREAK | DT_QUERYEXTENT), c.used)
            << c.text;
    }
    RECTL narrow{0, 0, 3, 40};
    // The result tells a caller how far to advance in the text. A zero here would keep a loop over
    // the lines from ever ending.
    LONG used = WinDrawText(hps, -1, "abcdefgh", &narrow, CLR_BLACK, CLR_WHITE, DT_WORDBREAK | DT_QUERYEXTENT);
    EXPECT_GE(used, 1) << "a word wider than the line still moves on";
    EXPECT_LT(used, 8);

    RECTL r = rect;
    EXPECT_EQ(WinDrawText(hps, -1, "alpha beta gamma", &r, CLR_BLACK, CLR_WHITE, DT_WORDBREAK), 11);
    RECTL ink = InkBox(mem.Image());
    EXPECT_LE(ink.xRight, fits + 1) << "gamma is not drawn";
    // box still holds the measure of "alpha beta", so the ink must reach nine tenths of that
    // width. This proves that beta was drawn as well.
    EXPECT_GE(ink.xRight, fits - box[TXTBOX_CONCAT].x / 10);
}

TEST(GpiDraw, DrawTextErasesWithTheBackColourAndMarksMnemonics)
{
    MemorySpace mem(100, 30);
    HPS hps = mem.hps();
    RECTL rect{10, 5, 90, 25};
    WinDrawText(hps, -1, "~Mom", &rect, CLR_BLUE, CLR_RED, DT_ERASERECT | DT_MNEMONIC | DT_VCENTER);
    QImage img = mem.Image();
    // The last pel inside the exclusive edges 90 and 25; with (10,5) and the white (9,5) it pins
    // down the erased area.
    EXPECT_TRUE(Same(PelAt(img, 89, 24), kRed));
    EXPECT_TRUE(Same(PelAt(img, 10, 5), kRed));
    EXPECT_TRUE(Same(PelAt(img, 9, 5), kWhite));
    // Below the baseline only the mnemonic's underline, under the M.
    FONTMETRICS m{};
    GpiQueryFontMetrics(hps, sizeof m, &m);
    // Bottom of the centred line plus its descender. With a line height of 16 and a descender of 4
    // that is 5 + 2 + 4 = 11.
    LONG baseline = rect.yBottom + (20 - m.lMaxBaselineExt) / 2 + m.lMaxDescender;
    POINTL box[TXTBOX_COUNT];
    LONG x = rect.xLeft;
    GpiQueryTextBox(hps, 1, "M", TXTBOX_COUNT, box);
    // QImage counts rows from the top, so this cuts out the lowest rows, PM 0 to baseline - 1. The
    // bottom row stays the bottom row, and BoxOf still yields PM coordinates.
    QImage below = img.copy(0, img.height() - baseline, img.width(), baseline);
    // Low red is required as well as high blue, because the white surround has full blue too.
    RECTL under = BoxOf(below, [](const QColor &c) { return c.blue() > 200 && c.red() < 60; });
    ASSERT_FALSE(IsEmpty(under));
    EXPECT_GE(under.xLeft, x);
    EXPECT_LE(under.xRight, x + box[TXTBOX_CONCAT].x);

    // "~~" is a "~" of its own; the single "~" after it is the marker.
    RECTL doubled = rect, single = rect;
    WinDrawText(hps, -1, "~~a~b", &doubled, CLR_BLUE, CLR_RED, DT_MNEMONIC | DT_QUERYEXTENT);
    WinDrawText(hps, -1, "~ab", &single, CLR_BLUE, CLR_RED, DT_QUERYEXTENT);
    // With DT_MNEMONIC the first text shows as "~ab". Without the flag the "~" of the second is an
    // ordinary character, so both must be equally wide.
    EXPECT_EQ(doubled.xRight - doubled.xLeft, single.xRight - single.xLeft);
    EXPECT_GT(single.xRight - single.xLeft, 0);

    GpiSetColor(hps, CLR_GREEN);
    RECTL attrs{10, 5, 90, 25};
    WinDrawText(hps, -1, "Mm", &attrs, CLR_BLUE, CLR_RED, DT_TEXTATTRS | DT_VCENTER);
    // Taken anew, because the earlier image dates from before this text was drawn.
    img = mem.Image();
    RECTL green = BoxOf(img, [](const QColor &c) { return c.green() > 200 && c.red() < 60 && c.blue() < 60; });
    EXPECT_FALSE(IsEmpty(green)) << "DT_TEXTATTRS draws in the space's colour";
}

} // namespace
