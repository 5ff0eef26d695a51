// Painting a window: WinBeginPaint with the window's own micro space draws
// with that space's logical font and colours at PM coordinates, read back
// from a grab of the window's peer.
#include "gpi_fixture.h"

#include "win/internal.h"

#include <QWidget>

using namespace gpitest;

namespace {

// Each test makes a window, causes a paint by grabbing its peer or by WinUpdateWindow, and checks
// the pels or the update rectangle that result. A window procedure takes no arguments from a test,
// so file-level variables carry the state: g_hps goes in, while g_update, g_cached and g_paints
// come out. g_hps must hold a space before the window that uses it is shown, because its procedure
// hands the value to WinBeginPaint.
HPS g_hps = NULLHANDLE;
// Holds the rectangle of the latest paint by either procedure that fills it. The right and top
// edges are exclusive: a whole 200 by 100 window gives 0, 0, 200, 100.
RECTL g_update{};
// Kept after the procedure returns so that a test can try to end the same paint again.
HPS g_cached = NULLHANDLE;

MRESULT PaintWithOwnSpace(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg != WM_PAINT)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    HPS hps = WinBeginPaint(hwnd, g_hps, &g_update);
    EXPECT_EQ(hps, g_hps);
    WinFillRect(hps, &g_update, CLR_WHITE);
    GpiSetColor(hps, CLR_RED);
    // The corners of a filled box are inclusive: pel 9,9 is red, and 10,0 keeps the white of the
    // fill before it.
    POINTL origin{0, 0}, corner{9, 9};
    GpiMove(hps, &origin);
    GpiBox(hps, DRO_FILL, &corner, 0, 0);
    GpiSetColor(hps, CLR_BLUE);
    POINTL baseline{20, 10};
    GpiCharStringAt(hps, &baseline, 1, "H");
    WinEndPaint(hps);
    return nullptr;
}

// Forgets WinEndPaint: the paint must still end cleanly.
MRESULT PaintAndForget(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg != WM_PAINT)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    RECTL rcl;
    g_cached = WinBeginPaint(hwnd, NULLHANDLE, &rcl);
    WinFillRect(g_cached, &rcl, CLR_GREEN);
    return nullptr;
}

// Showing a window adds to this as well, so a test sets it back to 0 before it counts.
int g_paints = 0;

MRESULT CountPaints(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg != WM_PAINT)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &g_update);
    WinFillRect(hps, &g_update, CLR_WHITE);
    WinEndPaint(hps);
    ++g_paints;
    return nullptr;
}

// Grabbing renders the peer at once and so runs the window's WM_PAINT code before returning. An
// unknown handle or a window without a peer gives a null image.
QImage Grab(HWND hwnd)
{
    pm::win::Window *w = pm::win::Lookup(hwnd);
    return w && w->peer ? w->peer->grab().toImage() : QImage();
}

TEST(GpiPaint, OwnSpaceDrawsWithItsFontAndColoursInPmCoordinates)
{
    HAB hab = pmtest::StartWindowSystem();
    HWND hwnd = MakeWindow(PaintWithOwnSpace, 200, 100, "GpiPaintOwn");
    HDC hdc = WinOpenWindowDC(hwnd);
    SIZEL page{0, 0};
    // GPIA_ASSOC ties the space to the window's device context from the start, which is what lets
    // the paint draw through it.
    g_hps = GpiCreatePS(hab, hdc, &page, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    ASSERT_NE(g_hps, NULLHANDLE);
    FATTRS fa = Attrs("DejaVu Sans", 40, 40, FATTR_FONTUSE_OUTLINE);
    ASSERT_NE(GpiCreateLogFont(g_hps, nullptr, 7, &fa), GPI_ERROR);
    ASSERT_TRUE(GpiSetCharSet(g_hps, 7));
    SIZEF box{MAKEFIXED(40, 0), MAKEFIXED(40, 0)};
    ASSERT_TRUE(GpiSetCharBox(g_hps, &box));
    WinShowWindow(hwnd, TRUE);

    QImage img = Grab(hwnd);
    ASSERT_EQ(img.height(), 100);
    EXPECT_EQ(g_update.xLeft, 0);
    EXPECT_EQ(g_update.yBottom, 0);
    EXPECT_EQ(g_update.xRight, 200);
    EXPECT_EQ(g_update.yTop, 100);

    EXPECT_EQ(PelAt(img, 0, 0).rgb(), qRgb(255, 0, 0)) << "the box is at the bottom left";
    EXPECT_EQ(PelAt(img, 9, 9).rgb(), qRgb(255, 0, 0));
    EXPECT_EQ(PelAt(img, 10, 0).rgb(), qRgb(255, 255, 255));
    EXPECT_EQ(PelAt(img, 0, 10).rgb(), qRgb(255, 255, 255));

    // The bounds allow for softened glyph edges. White fails on its red part and the red box on
    // its blue part, so the letter alone is measured.
    RECTL blue = BoxOf(img, [](const QColor &c) { return c.blue() > 150 && c.red() < 100; });
    ASSERT_FALSE(IsEmpty(blue));
    EXPECT_EQ(blue.yBottom, 10) << "the H stands on its baseline";
    EXPECT_GE(blue.xLeft, 20);
    EXPECT_GE(blue.yTop - blue.yBottom, 26) << "drawn in logical font 7 (a 40-pel em), not the default font";

    // A paint of part of the window names that part, in PM coordinates.
    pm::win::Lookup(hwnd)->peer->grab(QRect(0, 90, 10, 10));
    // Qt counts rows from the top, PM from the bottom: rows 90 to 99 of 100 become yBottom = 100 -
    // 100 = 0 and yTop = 100 - 90 = 10.
    EXPECT_EQ(g_update.xLeft, 0);
    EXPECT_EQ(g_update.yBottom, 0);
    EXPECT_EQ(g_update.xRight, 10);
    EXPECT_EQ(g_update.yTop, 10);

    // Outside a paint the space draws nothing but still answers.
    POINTL pt{50, 50};
    EXPECT_EQ(GpiCharStringAt(g_hps, &pt, 1, "x"), GPI_OK);
    LONG width = 0;
    EXPECT_TRUE(DevQueryCaps(hdc, CAPS_WIDTH, 1, &width));
    EXPECT_EQ(width, 200);

    // The space is detached and destroyed before its device context is closed, and the window goes
    // last.
    EXPECT_TRUE(GpiAssociate(g_hps, NULLHANDLE));
    EXPECT_TRUE(GpiDestroyPS(g_hps));
    EXPECT_EQ(DevCloseDC(hdc), DEV_OK);
    g_hps = NULLHANDLE;
    WinDestroyWindow(hwnd);
}

TEST(GpiPaint, UpdateWindowPaintsWhatIsInvalidAtOnceAndNothingElse)
{
    HWND hwnd = MakeWindow(CountPaints, 100, 80, "GpiPaintUpdate");
    WinShowWindow(hwnd, TRUE);
    // The paint from showing the window must be over first, or it would be counted with those
    // below.
    ASSERT_TRUE(pmtest::RunUntil([] { return g_paints > 0; }));
    g_paints = 0;
    WinUpdateWindow(hwnd);
    EXPECT_EQ(g_paints, 0) << "nothing invalid, nothing painted";
    RECTL rcl = {10, 20, 30, 40};
    WinInvalidateRect(hwnd, &rcl, FALSE);
    EXPECT_EQ(g_paints, 0) << "invalidating alone does not paint";
    WinUpdateWindow(hwnd);
    EXPECT_EQ(g_paints, 1);
    EXPECT_EQ(g_update.xLeft, 10);
    EXPECT_EQ(g_update.yBottom, 20);
    EXPECT_EQ(g_update.xRight, 30);
    EXPECT_EQ(g_update.yTop, 40);
    WinDestroyWindow(hwnd);
}

TEST(GpiPaint, ForgottenEndPaintEndsWithThePaint)
{
    pmtest::StartWindowSystem();
    HWND hwnd = MakeWindow(PaintAndForget, 60, 40, "GpiPaintForget");
    WinShowWindow(hwnd, TRUE);
    // The second round shows that a paint left open does not block the next one.
    for (int i = 0; i < 2; ++i) {
        QImage img = Grab(hwnd);
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(PelAt(img, 0, 0).rgb(), qRgb(0, 255, 0));
        EXPECT_EQ(PelAt(img, 59, 39).rgb(), qRgb(0, 255, 0));
        EXPECT_FALSE(WinEndPaint(g_cached)) << "the paint's space went with the paint";
    }
    WinDestroyWindow(hwnd);
}

TEST(GpiPaint, CachedSpacesTakeTheWindowsFontAndAreReleasedTheirOwnWay)
{
    HAB hab = pmtest::StartWindowSystem();
    HWND hwnd = MakeWindow(WinDefWindowProc, 60, 40, "GpiPaintCached");
    const char *font = "20.DejaVu Sans";
    // The length includes the terminating null.
    WinSetPresParam(hwnd, PP_FONTNAMESIZE, ULONG(std::strlen(font) + 1), const_cast<char *>(font));
    HPS hps = WinGetPS(hwnd);
    FONTMETRICS m{};
    ASSERT_TRUE(GpiQueryFontMetrics(hps, sizeof m, &m));
    // In tenths of a point: the 20 of the presentation parameter becomes 200.
    EXPECT_EQ(m.sNominalPointSize, 200);
    EXPECT_EQ(Field(m.szFamilyname, FACESIZE), "DejaVu Sans");
    EXPECT_FALSE(GpiDestroyPS(hps)) << "a cached space is released, not destroyed";
    EXPECT_TRUE(WinReleasePS(hps));
    // The first release ended the handle, so a second one is refused.
    EXPECT_FALSE(WinReleasePS(hps));

    MemorySpace mem;
    EXPECT_FALSE(WinReleasePS(mem.hps())) << "a created space is destroyed, not released";
    EXPECT_EQ(WinGetPS(0x7777), NULLHANDLE);
    HPS desktop = WinGetPS(HWND_DESKTOP);
    EXPECT_NE(desktop, NULLHANDLE);
    EXPECT_TRUE(WinReleasePS(desktop));

    // WinBeginPaint outside a paint: the whole window, nothing shown.
    RECTL rcl;
    HPS paint = WinBeginPaint(hwnd, NULLHANDLE, &rcl);
    ASSERT_NE(paint, NULLHANDLE);
    EXPECT_EQ(rcl.xRight, 60);
    EXPECT_EQ(rcl.yTop, 40);
    EXPECT_TRUE(WinFillRect(paint, &rcl, CLR_RED));
    EXPECT_TRUE(WinEndPaint(paint));
    (void)hab;
    WinDestroyWindow(hwnd);
}

} // namespace
