// Device contexts and presentation spaces: capabilities, association and
// the handling of handles that are not (or no longer) valid.
#include "gpi_fixture.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

using namespace gpitest;

namespace {

TEST(GpiDevice, ScreenResolutionsAreTheDesktopsLogicalDpi)
{
    // Started before Qt is asked for its screen, because primaryScreen() is null as long as no
    // application object exists.
    pmtest::StartWindowSystem();
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    HPS hps = WinGetScreenPS(HWND_DESKTOP);
    HDC hdc = GpiQueryDevice(hps);
    ASSERT_NE(hdc, NULLHANDLE);

    // Each query asks for two capabilities in a row, so index 0 takes the horizontal value and
    // index 1 the vertical one that follows it.
    LONG fontRes[2] = {0, 0}, res[2] = {0, 0}, size[2] = {0, 0};
    ASSERT_TRUE(DevQueryCaps(hdc, CAPS_HORIZONTAL_FONT_RES, 2, fontRes));
    ASSERT_TRUE(DevQueryCaps(hdc, CAPS_HORIZONTAL_RESOLUTION, 2, res));
    ASSERT_TRUE(DevQueryCaps(hdc, CAPS_WIDTH, 2, size));
    EXPECT_EQ(fontRes[0], std::lround(screen->logicalDotsPerInchX()));
    EXPECT_EQ(fontRes[1], std::lround(screen->logicalDotsPerInchY()));
    // Pels per metre: one inch of them is the font resolution.
    EXPECT_EQ(res[0] * 254 / 10000, fontRes[0]);
    // The division truncates, so pels per metre may not be rounded down: at 96 dpi a value of 3780
    // gives 960120 / 10000 = 96, while 3779 would give 95 and fail.
    EXPECT_EQ(res[1] * 254 / 10000, fontRes[1]);
    EXPECT_EQ(size[0], screen->geometry().width());
    EXPECT_EQ(size[1], screen->geometry().height());
    // Only the space is given back. The device context was queried from it and not opened here, so
    // the test does not close it.
    EXPECT_TRUE(WinReleasePS(hps));
}

TEST(GpiDevice, MemoryAndWindowDevicesHaveTheirOwnSizes)
{
    MemorySpace mem(120, 80);
    LONG size[2] = {0, 0};
    // The memory device was opened without any size; 120 by 80 reaches it through the page given
    // to GpiCreatePS.
    ASSERT_TRUE(DevQueryCaps(mem.hdc(), CAPS_WIDTH, 2, size));
    EXPECT_EQ(size[0], 120);
    EXPECT_EQ(size[1], 80);

    HWND hwnd = MakeWindow(WinDefWindowProc, 150, 70);
    HDC hdc = WinOpenWindowDC(hwnd);
    ASSERT_NE(hdc, NULLHANDLE);
    EXPECT_EQ(WinOpenWindowDC(hwnd), hdc) << "one device context per window";
    ASSERT_TRUE(DevQueryCaps(hdc, CAPS_WIDTH, 2, size));
    EXPECT_EQ(size[0], 150);
    EXPECT_EQ(size[1], 70);
    LONG cell[2] = {0, 0};
    ASSERT_TRUE(DevQueryCaps(hdc, CAPS_CHAR_WIDTH, 2, cell));
    EXPECT_GT(cell[0], 0);
    EXPECT_GT(cell[1], cell[0]);
    // No space was ever associated with this context, so it closes at once. The next check needs
    // that close: before it, opening again returned the same handle.
    EXPECT_EQ(DevCloseDC(hdc), DEV_OK);
    EXPECT_NE(WinOpenWindowDC(hwnd), hdc) << "a closed window DC is not handed out again";
    WinDestroyWindow(hwnd);
    EXPECT_EQ(WinOpenWindowDC(hwnd), NULLHANDLE);
}

// The program's information space: a micro space associated at creation
// with a window's device context, closed by parting and destroying it and
// then closing the device context.
TEST(GpiDevice, InformationSpaceOpensAndClosesInOrder)
{
    HAB hab = pmtest::StartWindowSystem();
    HWND hwnd = MakeWindow(WinDefWindowProc, 100, 50);
    HDC hdc = WinOpenWindowDC(hwnd);
    // A zero page is accepted here because the window gives the device its size; a MemorySpace has
    // to name its pels in the page.
    SIZEL page{0, 0};
    HPS hps = GpiCreatePS(hab, hdc, &page, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    ASSERT_NE(hps, NULLHANDLE);
    EXPECT_EQ(GpiQueryDevice(hps), hdc);
    EXPECT_EQ(GpiCreatePS(hab, hdc, &page, PU_PELS | GPIT_MICRO | GPIA_ASSOC), NULLHANDLE)
        << "a device context serves one space at a time";
    // The refused close must leave the context intact, since the steps below still part it from
    // the space and then close it with DEV_OK.
    EXPECT_EQ(DevCloseDC(hdc), DEV_ERROR) << "still associated";

    EXPECT_TRUE(GpiAssociate(hps, NULLHANDLE));
    // A valid space without a device answers NULLHANDLE. HDC_ERROR is kept for a handle that is no
    // space at all, as InvalidHandlesFailWithoutCrashing checks.
    EXPECT_EQ(GpiQueryDevice(hps), NULLHANDLE);
    EXPECT_TRUE(GpiDestroyPS(hps));
    EXPECT_EQ(DevCloseDC(hdc), DEV_OK);
    LONG caps[1];
    EXPECT_FALSE(DevQueryCaps(hdc, CAPS_WIDTH, 1, caps));
    WinDestroyWindow(hwnd);
}

TEST(GpiDevice, OpensScreenDevicesAndRefusesWhatItCannotDraw)
{
    HAB hab = pmtest::StartWindowSystem();
    DEVOPENSTRUC display{};
    display.pszDriverName = const_cast<PSZ>("DISPLAY");
    // The count 2 covers the first two members of DEVOPENSTRUC, the log address, null here, and
    // the driver name.
    HDC info = DevOpenDC(hab, OD_INFO, "*", 2, reinterpret_cast<PDEVOPENDATA>(&display), NULLHANDLE);
    EXPECT_NE(info, NULLHANDLE);
    LONG family = 0;
    EXPECT_TRUE(DevQueryCaps(info, CAPS_FAMILY, 1, &family));
    // The family reported is the type the context was opened with.
    EXPECT_EQ(family, OD_INFO);
    EXPECT_EQ(DevCloseDC(info), DEV_OK);

    DEVOPENSTRUC printer{};
    printer.pszLogAddress = const_cast<PSZ>("NO SUCH QUEUE");
    printer.pszDriverName = const_cast<PSZ>("PSCRIPT");
    // Two kinds of refusal: a complete description that names a printer driver, and a queued
    // device with no description. Both give DEV_ERROR and not NULLHANDLE, so a caller has to
    // compare with the right value.
    EXPECT_EQ(DevOpenDC(hab, OD_INFO, "*", 2, reinterpret_cast<PDEVOPENDATA>(&printer), NULLHANDLE), DEV_ERROR);
    EXPECT_EQ(DevOpenDC(hab, OD_QUEUED, "*", 0, nullptr, NULLHANDLE), DEV_ERROR);

    HDC mem = DevOpenDC(hab, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    SIZEL page{10, 10};
    EXPECT_EQ(GpiCreatePS(hab, mem, &page, PU_LOMETRIC | GPIA_ASSOC), NULLHANDLE) << "only pels are units";
    // Also shows that the refused GpiCreatePS left no association behind, because a context still
    // associated would answer DEV_ERROR.
    EXPECT_EQ(DevCloseDC(mem), DEV_OK);
}

TEST(GpiDevice, InvalidHandlesFailWithoutCrashing)
{
    pmtest::StartWindowSystem();
    for (ULONG bogus : {ULONG(NULLHANDLE), ULONG(0x1234), ULONG(0x50000000), ULONG(0xffffffff)}) {
        SCOPED_TRACE(bogus);
        // The other arguments are real objects wherever a call reads or fills one, so that a
        // failure comes from the handle and not from a null pointer.
        POINTL pt{1, 1}, box[TXTBOX_COUNT];
        RECTL rcl{0, 0, 10, 10};
        FATTRS fa = Attrs("Helv", 12, 6);
        FONTMETRICS fm;
        SIZEF sz{MAKEFIXED(10, 0), MAKEFIXED(10, 0)};
        LONG caps[2];
        EXPECT_FALSE(DevQueryCaps(bogus, CAPS_WIDTH, 2, caps));
        EXPECT_EQ(DevCloseDC(bogus), DEV_ERROR);
        EXPECT_FALSE(GpiDestroyPS(bogus));
        EXPECT_FALSE(GpiAssociate(bogus, NULLHANDLE));
        // The failure value differs from call to call: FALSE, GPI_ERROR, HDC_ERROR, CLR_ERROR,
        // LCID_ERROR, zero or NULLHANDLE. Each check therefore names its own.
        EXPECT_EQ(GpiQueryDevice(bogus), HDC_ERROR);
        EXPECT_FALSE(GpiSetColor(bogus, CLR_RED));
        EXPECT_EQ(GpiQueryColor(bogus), CLR_ERROR);
        EXPECT_FALSE(GpiMove(bogus, &pt));
        EXPECT_EQ(GpiLine(bogus, &pt), GPI_ERROR);
        EXPECT_EQ(GpiPolyLine(bogus, 1, &pt), GPI_ERROR);
        EXPECT_EQ(GpiBox(bogus, DRO_FILL, &pt, 0, 0), GPI_ERROR);
        EXPECT_EQ(GpiCharStringAt(bogus, &pt, 3, "abc"), GPI_ERROR);
        EXPECT_FALSE(GpiQueryTextBox(bogus, 3, "abc", TXTBOX_COUNT, box));
        EXPECT_FALSE(GpiBeginPath(bogus, 1));
        EXPECT_FALSE(GpiSetClipPath(bogus, 0, SCP_RESET));
        EXPECT_EQ(GpiCreateLogFont(bogus, nullptr, 7, &fa), GPI_ERROR);
        EXPECT_FALSE(GpiSetCharSet(bogus, 7));
        EXPECT_EQ(GpiQueryCharSet(bogus), LCID_ERROR);
        EXPECT_FALSE(GpiDeleteSetId(bogus, 7));
        EXPECT_FALSE(GpiSetCharBox(bogus, &sz));
        EXPECT_FALSE(GpiQueryFontMetrics(bogus, sizeof fm, &fm));
        EXPECT_EQ(WinDrawText(bogus, -1, "abc", &rcl, CLR_BLACK, CLR_WHITE, DT_LEFT), 0);
        EXPECT_FALSE(WinFillRect(bogus, &rcl, CLR_RED));
        EXPECT_FALSE(WinReleasePS(bogus));
        EXPECT_FALSE(WinEndPaint(bogus));
        // Here the bogus value stands in the place of a window handle, not of a space.
        EXPECT_EQ(WinBeginPaint(bogus, NULLHANDLE, &rcl), NULLHANDLE);
    }
    // Null pointers on a valid space.
    MemorySpace mem;
    EXPECT_FALSE(GpiMove(mem.hps(), nullptr));
    EXPECT_EQ(GpiBox(mem.hps(), DRO_FILL, nullptr, 0, 0), GPI_ERROR);
    EXPECT_EQ(GpiCreateLogFont(mem.hps(), nullptr, 7, nullptr), GPI_ERROR);
    EXPECT_FALSE(GpiQueryFontMetrics(mem.hps(), 0, nullptr));
    EXPECT_EQ(WinDrawText(mem.hps(), -1, nullptr, nullptr, 0, 0, 0), 0);
    EXPECT_FALSE(DevQueryCaps(mem.hdc(), CAPS_WIDTH, 2, nullptr));
}

} // namespace
