// Fonts: character boxes from point sizes, the list font as a presentation
// parameter, logical font 7, and the font dialog on one slot.
#include "shelltest.h"

#include "shell/fonts.h"

#include <cstring>

namespace {

// Checks the font functions against a bare frame window, without starting the program. SetUp
// creates the message queue and the frame and insists on a 96 dpi screen, since the expected
// character boxes are pixel counts at that resolution. The tests pass FATTRS slots made by Outline
// and then look at what the calls left in the slot, in the window's presentation parameters or in
// the presentation space. Dialog answers are queued before the call that opens the dialog, and
// TearDown checks that none is left over.
class ShellFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(hab, 0);
        // Drops answers left by an earlier test, so the count in TearDown concerns this test
        // alone.
        pm::test::ClearHandlers();
        ULONG fcf = FCF_TITLEBAR;
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, nullptr, "Fonts", 0, NULLHANDLE, 0, nullptr);
        ASSERT_NE(frame, NULLHANDLE);
        HPS hps = WinGetScreenPS(HWND_DESKTOP);
        LONG res[2] = {0, 0};
        // Reads two consecutive capabilities, the horizontal and then the vertical font
        // resolution.
        DevQueryCaps(GpiQueryDevice(hps), CAPS_HORIZONTAL_FONT_RES, 2, res);
        WinReleasePS(hps);
        // The offscreen platform's screen, which the expected boxes assume.
        ASSERT_EQ(res[0], 96);
        ASSERT_EQ(res[1], 96);
    }
    void TearDown() override
    {
        WinDestroyWindow(frame);
        EXPECT_EQ(pm::test::PendingDialogHandlers(), 0u);
    }

    // Height and width get the same value, and everything not set here stays zero, lMatch
    // included. The face name must fit szFacename with its terminator.
    static FATTRS Outline(const char *face, LONG cy)
    {
        FATTRS f{};
        f.usRecordLength = sizeof(FATTRS);
        strcpy(f.szFacename, face);
        f.lMaxBaselineExt = cy;
        f.lAveCharWidth = cy;
        f.fsFontUse = FATTR_FONTUSE_OUTLINE;
        return f;
    }

    HWND frame = NULLHANDLE;
};

TEST_F(ShellFontTest, CharBoxIsSquareInPointsOnTheScreen)
{
    struct Case {
        FIXED fx;
        LONG box;
    } cases[] = {{MAKEFIXED(10, 0), 13}, {MAKEFIXED(12, 0), 15}, {MAKEFIXED(72, 0), 96}, {MAKEFIXED(9, 0x8000), 12}};
    for (const Case &c : cases) {
        FATTRS f{};
        ASSERT_TRUE(SetCharBoxFromPoints(NULLHANDLE, c.fx, &f));
        EXPECT_EQ(f.lMaxBaselineExt, c.box) << (c.fx >> 16);
        EXPECT_EQ(f.lAveCharWidth, c.box) << (c.fx >> 16);
    }
}

TEST_F(ShellFontTest, TheListFontGoesToTheWindowAsPointsDotFace)
{
    FATTRS f = Outline("Helv", 13);
    ASSERT_TRUE(ApplyListFont(frame, MAKEFIXED(10, 0), &f));
    char text[64] = "";
    ULONG id = 0;
    // QPF_NOINHERIT makes sure the font is set on the frame itself and not taken over from an
    // owner.
    WinQueryPresParam(frame, PP_FONTNAMESIZE, 0, &id, sizeof text, text, QPF_NOINHERIT);
    EXPECT_STREQ(text, "10.Helv");

    // A slot that was never filled leaves the window's font alone.
    FATTRS none{};
    EXPECT_FALSE(ApplyListFont(frame, 0, &none));
    WinQueryPresParam(frame, PP_FONTNAMESIZE, 0, &id, sizeof text, text, QPF_NOINHERIT);
    EXPECT_STREQ(text, "10.Helv");
}

TEST_F(ShellFontTest, LogicalFontSevenIsRecreatedOnEveryChoice)
{
    HPS hps = WinGetPS(frame);
    FATTRS small = Outline("Helv", 13), large = Outline("Courier", 26);
    FONTMETRICS fmSmall, fmLarge;
    ASSERT_TRUE(CreateLogicalFont(frame, hps, &small, LCID_STATUSFONT));
    EXPECT_EQ(GpiQueryCharSet(hps), LCID_STATUSFONT);
    GpiQueryFontMetrics(hps, sizeof fmSmall, &fmSmall);
    // The same id is used again while the first font is still selected under it. The taller
    // metrics below prove that the id now stands for the new font.
    ASSERT_TRUE(CreateLogicalFont(frame, hps, &large, LCID_STATUSFONT));
    EXPECT_EQ(GpiQueryCharSet(hps), LCID_STATUSFONT);
    GpiQueryFontMetrics(hps, sizeof fmLarge, &fmLarge);
    EXPECT_GT(fmLarge.lMaxBaselineExt, fmSmall.lMaxBaselineExt);
    EXPECT_EQ(small.lMatch, 0);
    WinReleasePS(hps);
}

TEST_F(ShellFontTest, ACancelledFontDialogLeavesTheSlot)
{
    HPS hps = WinGetPS(frame);
    FATTRS f = Outline("Helv", 13), before = f;
    FIXED fx = MAKEFIXED(10, 0);
    // The handler only posts the cancel, so the dialog ends through its own message handling after
    // the handler has returned.
    pm::test::AnswerNextDialog(
        [](HWND dlg) { WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE)); });
    EXPECT_FALSE(ChooseFont(frame, hps, NULLHANDLE, &fx, &f));
    EXPECT_EQ(fx, MAKEFIXED(10, 0));
    // Compares the whole structure, so a change to any field of the slot would show.
    EXPECT_EQ(memcmp(&f, &before, sizeof f), 0);
    WinReleasePS(hps);
}

TEST_F(ShellFontTest, AnOutlineFontChosenGetsItsBoxFromTheScreen)
{
    HPS hps = WinGetPS(frame);
    // The box of 1 and the match number 5 are deliberately unlike the expected results, so 15 and
    // 0 below can only come from ChooseFont. The 15 is the same box that 12 points gives in the
    // table above.
    FATTRS f = Outline("Helv", 1);
    f.lMatch = 5;
    FIXED fx = MAKEFIXED(12, 0);
    pm::test::AnswerNextDialog(
        [](HWND dlg) { WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_OTHER, FALSE)); });
    ASSERT_TRUE(ChooseFont(frame, hps, NULLHANDLE, &fx, &f));
    EXPECT_EQ(fx, MAKEFIXED(12, 0));
    EXPECT_TRUE(f.fsFontUse & FATTR_FONTUSE_OUTLINE);
    EXPECT_EQ(f.lMaxBaselineExt, 15);
    EXPECT_EQ(f.lAveCharWidth, 15);
    EXPECT_EQ(f.lMatch, 0);
    WinReleasePS(hps);
}

} // namespace
