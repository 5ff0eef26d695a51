// The font dialog, answered through the test hooks as a person would: a font
// picked in the dialog and OK, or Cancel.
#include "gpi_fixture.h"

#include "win/internal.h"
#include "win/testhooks.h"

#include <QFontDialog>
#include <QFontInfo>

using namespace gpitest;

namespace {

// Queues an answer for the dialog, calls WinFontDlg, and compares the record afterwards with the
// font picked or with what went in. The queued lambda receives the dialog's window handle, and
// DialogOf leads from that handle to the Qt dialog behind it, giving null for an unknown handle or
// a peer of another class. DialogRecord supplies a filled FONTDLG, so each test changes just what
// it is about. The answer has to be queued before the call, since the call returns after the
// dialog has closed.
QFontDialog *DialogOf(HWND hwnd)
{
    pm::win::Window *w = pm::win::Lookup(hwnd);
    return w ? qobject_cast<QFontDialog *>(w->peer.data()) : nullptr;
}

// fd.pszFamilyname points into family of the same object, so a copied DialogRecord would still
// write to the original's buffer.
struct DialogRecord {
    FONTDLG fd{};
    char family[260] = "DejaVu Sans";
    HPS screen = NULLHANDLE;

    DialogRecord()
    {
        screen = WinGetScreenPS(HWND_DESKTOP);
        fd.cbSize = sizeof(FONTDLG);
        fd.hpsScreen = screen;
        fd.pszTitle = "Set Font";
        fd.pszPreview = "Font Sample";
        fd.clrFore = CLR_BLACK;
        fd.clrBack = CLR_WHITE;
        fd.pszFamilyname = family;
        fd.usFamilyBufLen = sizeof family;
        fd.fxPointSize = MAKEFIXED(10, 0);
        // FNTS_INITFROMFATTRS makes the dialog start from fAttrs. The family buffer names a
        // different face (Sans, not Serif), so a test can tell which of the two was used.
        fd.fl = FNTS_CENTER | FNTS_INITFROMFATTRS;
        fd.fAttrs = Attrs("DejaVu Serif", 15, 7, 0, FATTR_SEL_ITALIC);
    }
    ~DialogRecord() { WinReleasePS(screen); }
};

TEST(GpiFontDlg, ChosenFontComesBackAsAnOutlineFont)
{
    pmtest::StartWindowSystem();
    HWND owner = MakeWindow(WinDefWindowProc, 200, 100, "GpiFontDlgOwner");
    WinShowWindow(owner, TRUE);
    DialogRecord rec;
    QFont shown;
    std::string title;
    pm::test::AnswerNextDialog([&](HWND hwnd) {
        QFontDialog *dlg = DialogOf(hwnd);
        ASSERT_NE(dlg, nullptr);
        shown = dlg->currentFont();
        char text[64] = "";
        WinQueryWindowText(hwnd, sizeof text, text);
        title = text;
        QFont pick("DejaVu Sans Mono");
        pick.setPointSize(14);
        pick.setBold(true);
        dlg->setCurrentFont(pick);
        // Posted, not sent, so the lambda has returned before the dialog acts on the OK.
        WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    });
    EXPECT_EQ(WinFontDlg(HWND_DESKTOP, owner, &rec.fd), HWND(1));
    EXPECT_EQ(rec.fd.lReturn, DID_OK);
    EXPECT_EQ(title, "Set Font");
    EXPECT_EQ(QFontInfo(shown).family(), "DejaVu Serif") << "started from fAttrs";
    EXPECT_TRUE(shown.italic());
    EXPECT_DOUBLE_EQ(shown.pointSizeF(), 10.0);

    EXPECT_EQ(rec.fd.fxPointSize, MAKEFIXED(14, 0));
    EXPECT_STREQ(rec.family, "DejaVu Sans Mono");
    // Counted in tenths of a point: 14 points give 140.
    EXPECT_EQ(rec.fd.sNominalPointSize, 140);
    EXPECT_EQ(Field(rec.fd.fAttrs.szFacename, FACESIZE), "DejaVu Sans Mono Bold");
    EXPECT_EQ(rec.fd.fAttrs.usRecordLength, sizeof(FATTRS));
    EXPECT_TRUE(rec.fd.fAttrs.fsFontUse & FATTR_FONTUSE_OUTLINE);
    EXPECT_TRUE(rec.fd.fAttrs.fsSelection & FATTR_SEL_BOLD);
    EXPECT_TRUE(rec.fd.fAttrs.fsType & FATTR_TYPE_FIXED);
    EXPECT_EQ(rec.fd.fAttrs.lMatch, 0);
    EXPECT_GT(rec.fd.fAttrs.lMaxBaselineExt, 14);
    EXPECT_EQ(rec.fd.usWeight, 7);

    // The attributes name the same font again, sized by its character box.
    MemorySpace mem;
    ASSERT_NE(GpiCreateLogFont(mem.hps(), nullptr, 7, &rec.fd.fAttrs), GPI_ERROR);
    GpiSetCharSet(mem.hps(), 7);
    // An outline font takes its size from the character box, so the em height below is 18 and not
    // the 14 points picked.
    SIZEF box{MAKEFIXED(18, 0), MAKEFIXED(18, 0)};
    GpiSetCharBox(mem.hps(), &box);
    FONTMETRICS m{};
    GpiQueryFontMetrics(mem.hps(), sizeof m, &m);
    EXPECT_EQ(Field(m.szFacename, FACESIZE), "DejaVu Sans Mono Bold");
    EXPECT_EQ(m.lEmHeight, 18);
    WinDestroyWindow(owner);
}

TEST(GpiFontDlg, CancelAndCloseLeaveTheRecordAlone)
{
    pmtest::StartWindowSystem();
    for (ULONG how : {ULONG(WM_COMMAND), ULONG(WM_CLOSE)}) {
        DialogRecord rec;
        // The copy holds the pointers too, so the memcmp below also proves that they are
        // unchanged.
        FONTDLG before = rec.fd;
        pm::test::AnswerNextDialog([&](HWND hwnd) {
            if (QFontDialog *dlg = DialogOf(hwnd))
                dlg->setCurrentFont(QFont("DejaVu Sans Mono", 20));
            WinPostMsg(hwnd, how, how == WM_COMMAND ? MPFROMSHORT(DID_CANCEL) : nullptr, nullptr);
        });
        EXPECT_EQ(WinFontDlg(HWND_DESKTOP, NULLHANDLE, &rec.fd), NULLHANDLE);
        EXPECT_EQ(rec.fd.lReturn, DID_CANCEL);
        // lReturn is the one field a cancelled dialog may change; it is put back before the bytes
        // are compared.
        rec.fd.lReturn = before.lReturn;
        EXPECT_EQ(std::memcmp(&rec.fd, &before, sizeof before), 0);
        EXPECT_STREQ(rec.family, "DejaVu Sans");
    }

    DialogRecord bad;
    // A record whose cbSize is not accepted fails before a dialog appears.
    bad.fd.cbSize = 168;
    size_t pending = pm::test::PendingDialogHandlers();
    EXPECT_EQ(WinFontDlg(HWND_DESKTOP, NULLHANDLE, &bad.fd), NULLHANDLE);
    EXPECT_EQ(pm::test::PendingDialogHandlers(), pending) << "no dialog was shown";
    EXPECT_EQ(WinFontDlg(HWND_DESKTOP, NULLHANDLE, nullptr), NULLHANDLE);
}

} // namespace
