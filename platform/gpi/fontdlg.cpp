// WinFontDlg: the desktop's font dialog (QFontDialog) as a PM window of its
// own, run in a modal loop of ours so that posted and sent messages keep
// flowing while it is open. Its window answers WM_COMMAND with DID_OK or
// DID_CANCEL and WM_CLOSE, which is also how the test hooks answer it. It is
// always shown by the window-system thread; a worker that asks waits.
#include "gpi/font.h"
#include "win/dialog.h"
#include "win/peer.h"
#include "win/placement.h"
#include "win/testhooks.h"

#include <QFontDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <cmath>
#include <cstring>

namespace pm::gpi {

namespace {

using namespace pm::win;

// Lets the user pick a font from the settings in a FONTDLG and writes the choice back into the
// same structure. WinFontDlg checks the structure and hands over to RunFontDialog on the
// window-system thread, which creates the window, turns the caller's fields into a starting font
// and list filters, and loops until the dialog finishes. StoreChoice runs after an OK; a cancel
// changes nothing but lReturn. The class must be registered before the window is created, because
// its factory makes the Qt dialog that the later steps work on.
constexpr const char *kFontDialogClass = "PM_FONTDIALOG";

// Null when the window is not found or its peer is not a QFontDialog; RunFontDialog takes that as
// a failed creation.
QFontDialog *DialogOf(HWND hwnd)
{
    Window *w = Lookup(hwnd);
    return w ? qobject_cast<QFontDialog *>(w->peer.data()) : nullptr;
}

QWidget *MakeFontDialog(HWND, QWidget *, const CREATESTRUCT &cs)
{
    // The dialog's Qt parent is its owner's window: it is centred on it and
    // goes away with it.
    Window *owner = TopLevelOf(Lookup(cs.hwndOwner));
    QWidget *parent = owner && owner->peer ? owner->peer->window() : nullptr;
    auto *dlg = new QFontDialog(parent);
    MakeQtDialogFrame(dlg);
    dlg->setOption(QFontDialog::DontUseNativeDialog);
    return dlg;
}

void EnsureClass()
{
    WinSystem &sys = WinSystem::Get();
    if (!sys.FindClass(kFontDialogClass))
        sys.RegisterSystemClass(kFontDialogClass, QtDialogProc, 0, 0, MakeFontDialog);
}

// The attributes win over the family name, but only when the flag asks for them and they name a
// face; with neither, the default font is the start.
QFont InitialFont(const FONTDLG &fd)
{
    QFont font;
    if ((fd.fl & FNTS_INITFROMFATTRS) && fd.fAttrs.szFacename[0]) {
        // A face name may fill the field with no terminator, so its length is capped at FACESIZE.
        font = MatchFace(std::string_view(fd.fAttrs.szFacename, strnlen(fd.fAttrs.szFacename, FACESIZE)),
                         fd.fAttrs.fsType & FATTR_TYPE_FIXED)
                   .font;
        if (fd.fAttrs.fsSelection & FATTR_SEL_BOLD)
            font.setBold(true);
        if (fd.fAttrs.fsSelection & FATTR_SEL_ITALIC)
            font.setItalic(true);
        if (fd.fAttrs.fsSelection & FATTR_SEL_UNDERSCORE)
            font.setUnderline(true);
        if (fd.fAttrs.fsSelection & FATTR_SEL_STRIKEOUT)
            font.setStrikeOut(true);
    } else if (fd.pszFamilyname && fd.pszFamilyname[0]) {
        font = MatchFace(fd.pszFamilyname).font;
        if (fd.usWeight)
            font.setWeight(QFont::Weight(QtWeight(fd.usWeight)));
        if (fd.flStyle & FATTR_SEL_ITALIC)
            font.setItalic(true);
        // Comes after usWeight on purpose: setBold replaces the weight set above.
        if (fd.flStyle & FATTR_SEL_BOLD)
            font.setBold(true);
    } else {
        font = DefaultFont(nullptr);
    }
    // MatchFace gives no size, so one is set here. fxPointSize is 16.16 fixed point (786432 is 12
    // points) and sNominalPointSize counts tenths (120 is 12 points). A default font sized in pels
    // reports -1 points, hence the 10.
    if (fd.fxPointSize > 0)
        font.setPointSizeF(fd.fxPointSize / 65536.0);
    else if (fd.sNominalPointSize > 0)
        font.setPointSizeF(fd.sNominalPointSize / 10.0);
    else
        font.setPointSizeF(DefaultFont(nullptr).pointSizeF() > 0 ? DefaultFont(nullptr).pointSizeF() : 10.0);
    return font;
}

QFontDialog::FontDialogOptions OptionsOf(ULONG fl)
{
    // setOptions replaces the whole set, so the non-native flag from MakeFontDialog must be
    // repeated here or it would be lost.
    QFontDialog::FontDialogOptions options = QFontDialog::DontUseNativeDialog;
    if (fl & FNTS_FIXEDWIDTHONLY)
        options |= QFontDialog::MonospacedFonts;
    if (fl & FNTS_PROPORTIONALONLY)
        options |= QFontDialog::ProportionalFonts;
    if (fl & FNTS_BITMAPONLY)
        options |= QFontDialog::NonScalableFonts;
    if (fl & FNTS_VECTORONLY)
        options |= QFontDialog::ScalableFonts;
    return options;
}

// Fills the results of a chosen font, measured on the screen space's device.
void StoreChoice(FONTDLG &fd, QFont font)
{
    // A font sized in pels has no point size; 16 pels at 96 dots per inch become 12 points.
    if (font.pointSizeF() <= 0)
        font.setPointSizeF(font.pixelSize() * 72.0 / ScreenDpiY());
    PresSpace *screen = FindPresSpace(fd.hpsScreen);
    int dpiX = screen ? DpiX(*screen) : ScreenDpiX();
    int dpiY = screen ? DpiY(*screen) : ScreenDpiY();
    FONTMETRICS m = FontMetricsOf(font, dpiX, dpiY);

    FATTRS fa{};
    fa.usRecordLength = sizeof(FATTRS);
    fa.fsSelection = m.fsSelection;
    fa.lMatch = 0;
    std::memcpy(fa.szFacename, m.szFacename, FACESIZE);
    fa.idRegistry = m.idRegistry;
    fa.usCodePage = m.usCodePage;
    fa.lMaxBaselineExt = m.lMaxBaselineExt;
    fa.lAveCharWidth = m.lAveCharWidth;
    fa.fsType = m.fsType;
    // Marks the size as coming from the character box, so GpiCreateLogFont does not match by
    // lMaxBaselineExt.
    fa.fsFontUse = FATTR_FONTUSE_OUTLINE;
    fd.fAttrs = fa;

    fd.fxPointSize = FIXED(std::lround(font.pointSizeF() * 65536.0));
    fd.flType = m.fsType;
    // The FM_SEL and FATTR_SEL bits have the same values, so the selection is copied unconverted.
    fd.flStyle = m.fsSelection;
    fd.sNominalPointSize = m.sNominalPointSize;
    fd.usWeight = m.usWeightClass;
    fd.usWidth = m.usWidthClass;
    fd.lEmHeight = m.lEmHeight;
    fd.lXHeight = m.lXHeight;
    fd.lExternalLeading = m.lExternalLeading;
    if (fd.pszFamilyname && fd.usFamilyBufLen > 0) {
        QByteArray family = QFontInfo(font).family().toUtf8();
        size_t n = std::min<size_t>(family.size(), fd.usFamilyBufLen - 1);
        // Steps back while the first byte cut off is a UTF-8 continuation byte, so no character is
        // split. With the bytes 41 62 C3 89 and a buffer of 4, n goes from 3 to 2 and "Ab" is
        // stored.
        while (n > 0 && n < size_t(family.size()) && (uchar(family[qsizetype(n)]) & 0xc0) == 0x80)
            --n;
        std::memcpy(fd.pszFamilyname, family.constData(), n);
        fd.pszFamilyname[n] = '\0';
    }
}

ULONG RunFontDialog(HWND hwndOwner, FONTDLG &fd)
{
    EnsureClass();
    ArrowPointer arrow;
    PCSZ title = fd.pszTitle && *fd.pszTitle ? fd.pszTitle : "Font";
    HWND hwnd = WinCreateWindow(HWND_DESKTOP, kFontDialogClass, title, 0, 0, 0, 0, 0, hwndOwner, HWND_TOP,
                                fd.usDlgId, nullptr, nullptr);
    // A QPointer, because the dialog can be deleted with its owner's window while the loop runs.
    QPointer<QFontDialog> dlg = DialogOf(hwnd);
    if (!dlg) {
        WinDestroyWindow(hwnd);
        return DID_ERROR;
    }
    ULONG result = DID_CANCEL;
    bool done = false;
    {
        OwnerLock lock(hwndOwner, hwnd);
        dlg->setOptions(OptionsOf(fd.fl));
        dlg->setCurrentFont(InitialFont(fd));
        dlg->setWindowTitle(QString::fromUtf8(title));
        dlg->setWindowModality(lock.ModalParent() ? Qt::WindowModal : Qt::ApplicationModal);
        RECTL at = DesktopRect(CentredOn(lock.ModalParent(), dlg->sizeHint().expandedTo(dlg->minimumSizeHint())));
        WinSetWindowPos(hwnd, HWND_TOP, at.xLeft, at.yBottom, at.xRight - at.xLeft, at.yTop - at.yBottom,
                        SWP_MOVE | SWP_SIZE);
        QObject::connect(dlg, &QDialog::finished, dlg, [&done, &result](int code) {
            done = true;
            result = code == QDialog::Accepted ? DID_OK : DID_CANCEL;
            // Wakes the loop below, which waits for a message.
            WinPostMsg(NULLHANDLE, WM_NULL, nullptr, nullptr);
        });
        WinShowWindow(hwnd, TRUE);
        dlg->raise();
        dlg->activateWindow();
        // The handler may answer before the loop starts; done is then already set and the loop's
        // condition holds at once.
        if (pm::test::DialogHandler handler = pm::test::TakeDialogHandler())
            handler(hwnd);
        // A quit ends the dialog as cancelled; the outer loop still sees it.
        RunModalLoop([&] { return done || !dlg; });
        if (done && result == DID_OK && dlg)
            StoreChoice(fd, dlg->selectedFont());
        if (!done)
            result = DID_CANCEL;
    }
    WinDestroyWindow(hwnd);
    return result;
}

} // namespace

} // namespace pm::gpi

HWND WinFontDlg(HWND, HWND hwndOwner, PFONTDLG pfd)
{
    // With another cbSize the place of lReturn cannot be relied on, so it is left unwritten.
    if (!pfd || pfd->cbSize != sizeof(FONTDLG))
        return NULLHANDLE;
    if (!pm::win::HaveWindowSystem()) {
        pfd->lReturn = DID_ERROR;
        return NULLHANDLE;
    }
    ULONG result = ULONG(uintptr_t(pm::win::RunOnGuiThread(
        [&]() -> MRESULT { return (MRESULT)(uintptr_t)pm::gpi::RunFontDialog(hwndOwner, *pfd); })));
    pfd->lReturn = LONG(result);
    // The 1 is a success flag, not a window to be used or destroyed.
    return result == DID_OK ? HWND(1) : NULLHANDLE;
}
