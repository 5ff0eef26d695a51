// The presentation-space table, association with device contexts, colours
// and mixes, and the per-call drawing scope.
#include "gpi/ps.h"

#include <QApplication>
#include <QPalette>

#include <mutex>

namespace pm::gpi {

namespace {

// Keeps presentation spaces in one process-wide table keyed by handle, and lets calls reach them
// through FindPresSpace. Association is recorded on both sides, the space's hdc and the device's
// associated field, so Associate and Disassociate change the two together. The Gpi setters only
// store colour, mix and table values; colour values get their meaning in ResolveColor, and the
// foreground mix takes effect when a Drawing is constructed. A Drawing picks the painter of a
// bound paint or else the device's, and hands the painter back as it was when it goes out of
// scope.
struct Table {
    // Guards the map and the counter only; the contents of a space are used without it.
    std::mutex mu;
    std::map<HPS, std::unique_ptr<PresSpace>> spaces;
    // Counts up by one for each space added, so destroying a space does not bring its handle back
    // into use.
    HPS next = 0x50000001;
};

// The function-local static is built on the first call, and C++ makes that initialisation happen
// once even when several threads arrive together.
Table &Spaces()
{
    static Table table;
    return table;
}

// The sixteen colours of the default index table.
const QRgb kIndexColors[16] = {
    qRgb(255, 255, 255), qRgb(0, 0, 255),   qRgb(255, 0, 0),   qRgb(255, 0, 255),
    qRgb(0, 255, 0),     qRgb(0, 255, 255), qRgb(255, 255, 0), qRgb(0, 0, 0),
    qRgb(128, 128, 128), qRgb(0, 0, 128),   qRgb(128, 0, 0),   qRgb(128, 0, 128),
    qRgb(0, 128, 0),     qRgb(0, 128, 128), qRgb(128, 128, 0), qRgb(204, 204, 204),
};

// When the application object is absent or is not a QApplication, the cast gives null and a
// default-built palette stands in.
QPalette DesktopPalette()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) ? QApplication::palette() : QPalette();
}

// A device serves one space at a time: an unknown device, or one already marked with a space, is
// refused before either side changes. The space must already be in the table, because its handle
// is what the device records.
bool Associate(PresSpace &ps, HDC hdc)
{
    Device *dev = FindDevice(hdc);
    if (!dev || dev->associated)
        return false;
    dev->associated = ps.hps;
    dev->SetPageSize(QSize(ps.page.cx, ps.page.cy));
    ps.hdc = hdc;
    return true;
}

// The device's mark is cleared only if it still names this space, so another space's association
// survives. The space's own side is cleared even when the device can no longer be found.
void Disassociate(PresSpace &ps)
{
    if (Device *dev = FindDevice(ps.hdc); dev && dev->associated == ps.hps)
        dev->associated = NULLHANDLE;
    ps.hdc = NULLHANDLE;
}

bool ValidMix(LONG mix)
{
    return mix == FM_DEFAULT || mix == FM_OVERPAINT || mix == FM_LEAVEALONE || mix == FM_XOR || mix == FM_INVERT;
}

// The table lock is released when FindPresSpace returns, so fn runs without it and may itself look
// up handles. An unknown handle gives the caller's fail value.
template <typename R, typename F> R WithSpace(HPS hps, R fail, F fn)
{
    PresSpace *ps = FindPresSpace(hps);
    return ps ? fn(*ps) : fail;
}

} // namespace

// Looked up by handle on each call, so no device pointer is kept in the space.
Device *PresSpace::device() const
{
    return hdc ? FindDevice(hdc) : nullptr;
}

HPS AddPresSpace(std::unique_ptr<PresSpace> ps)
{
    Table &t = Spaces();
    std::lock_guard lock(t.mu);
    HPS hps = t.next++;
    ps->hps = hps;
    t.spaces[hps] = std::move(ps);
    return hps;
}

// The map holds each space by unique_ptr, so the pointer stays good while other spaces come and
// go, until this one is destroyed.
PresSpace *FindPresSpace(HPS hps)
{
    Table &t = Spaces();
    std::lock_guard lock(t.mu);
    auto it = t.spaces.find(hps);
    return it == t.spaces.end() ? nullptr : it->second.get();
}

bool DestroyPresSpace(HPS hps)
{
    // Declared outside the locked block so that the space is destroyed after the lock is released.
    std::unique_ptr<PresSpace> doomed;
    Table &t = Spaces();
    {
        std::lock_guard lock(t.mu);
        auto it = t.spaces.find(hps);
        if (it == t.spaces.end())
            return false;
        doomed = std::move(it->second);
        t.spaces.erase(it);
    }
    // Copied first because Disassociate sets the field to NULLHANDLE, and TakeDevice still needs
    // the handle.
    HDC hdc = doomed->hdc;
    Disassociate(*doomed);
    if (doomed->ownsDevice)
        TakeDevice(hdc);
    return true;
}

HPS CreateCachedPresSpace(PresSpace::Kind kind, std::unique_ptr<Device> device)
{
    auto ps = std::make_unique<PresSpace>();
    ps->kind = kind;
    ps->ownsDevice = true;
    // Moving the unique_ptr into the table does not move the space, so this pointer remains usable
    // for the association below.
    PresSpace *raw = ps.get();
    HPS hps = AddPresSpace(std::move(ps));
    Associate(*raw, AddDevice(std::move(device)));
    return hps;
}

size_t LogicalFontCount(HPS hps)
{
    PresSpace *ps = FindPresSpace(hps);
    return ps ? ps->fonts.size() : 0;
}

// Fixed colour values are matched first, in both modes. After them RGB mode takes a non-negative
// value as 0xRRGGBB; otherwise the space's own table wins over the sixteen defaults. So 1 is blue
// (0, 0, 255) by default, but nearly black (0, 0, 1) in RGB mode.
QColor ResolveColor(const PresSpace *ps, LONG lColor, bool background)
{
    switch (lColor) {
    case CLR_DEFAULT:
        return background ? QColor(255, 255, 255) : QColor(0, 0, 0);
    case CLR_WHITE:
    case CLR_TRUE:
        return QColor(255, 255, 255);
    case CLR_BLACK:
    case CLR_FALSE:
        return QColor(0, 0, 0);
    case SYSCLR_WINDOW:
        return DesktopPalette().color(QPalette::Base);
    case SYSCLR_WINDOWTEXT:
        return DesktopPalette().color(QPalette::Text);
    case SYSCLR_DIALOGBACKGROUND:
        return DesktopPalette().color(QPalette::Window);
    case SYSCLR_BUTTONMIDDLE:
        return DesktopPalette().color(QPalette::Button);
    case SYSCLR_BUTTONLIGHT:
        return DesktopPalette().color(QPalette::Light);
    case SYSCLR_BUTTONDARK:
        return DesktopPalette().color(QPalette::Dark);
    default:
        break;
    }
    if (ps && ps->rgb && lColor >= 0)
        return QColor::fromRgb(QRgb(ULONG(lColor) & 0xffffff));
    if (ps)
        if (auto it = ps->colorTable.find(lColor); it != ps->colorTable.end())
            return QColor::fromRgb(it->second);
    if (lColor >= 0 && lColor < 16)
        return QColor::fromRgb(kIndexColors[lColor]);
    // An index beyond the table: taken as an RGB value, as a program that
    // mixes the two modes means.
    return QColor::fromRgb(QRgb(ULONG(lColor) & 0xffffff));
}

// Needs a height as well as a painter, since every PM to Qt conversion uses it. A bound paint
// takes precedence over the device.
Drawing::Drawing(PresSpace &ps, bool useMix)
{
    QPainter *p = nullptr;
    if (ps.bound) {
        p = ps.paintPainter;
        height_ = ps.paintHeight;
    } else if (Device *dev = ps.device()) {
        p = dev->Painter();
        if (p)
            height_ = dev->Size().height();
    }
    // Leaving painter_ null makes the object test false and keeps the destructor from restoring a
    // state that was never saved.
    if (!p || (useMix && ps.mix == FM_LEAVEALONE))
        return;
    painter_ = p;
    painter_->save();
    painter_->setRenderHint(QPainter::Antialiasing, false);
    // The clip path is in PM coordinates, so it is flipped with the height set above; intersecting
    // keeps a clip the painter already has.
    if (ps.clip)
        painter_->setClipPath(Flip().map(*ps.clip), Qt::IntersectClip);
    if (useMix && ps.mix == FM_XOR)
        painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    else if (useMix && ps.mix == FM_INVERT)
        painter_->setCompositionMode(QPainter::RasterOp_NotDestination);
}

Drawing::~Drawing()
{
    if (painter_)
        painter_->restore();
}

} // namespace pm::gpi

using namespace pm::gpi;

HPS GpiCreatePS(HAB, HDC hdc, PSIZEL psizlSize, ULONG flOptions)
{
    // Isolates the unit bits; only zero or pels are accepted.
    ULONG units = flOptions & 0x00fcL;
    if (units != 0 && units != PU_PELS)
        return NULLHANDLE;
    auto ps = std::make_unique<PresSpace>();
    if (psizlSize && psizlSize->cx > 0 && psizlSize->cy > 0)
        ps->page = *psizlSize;
    PresSpace *raw = ps.get();
    // Added before associating because the device records the handle; a failed association takes
    // the space out again.
    HPS hps = AddPresSpace(std::move(ps));
    if ((flOptions & GPIA_ASSOC) && !Associate(*raw, hdc)) {
        DestroyPresSpace(hps);
        return NULLHANDLE;
    }
    return hps;
}

// Refuses cached, paint and screen spaces, and a space still bound to a paint.
BOOL GpiDestroyPS(HPS hps)
{
    PresSpace *ps = FindPresSpace(hps);
    if (!ps || ps->kind != PresSpace::Kind::Created || ps->bound)
        return FALSE;
    return DestroyPresSpace(hps) ? TRUE : FALSE;
}

// A null hdc parts the space from its device, and naming the present device again succeeds without
// change. Moving to another device needs a parting call first.
BOOL GpiAssociate(HPS hps, HDC hdc)
{
    return WithSpace<BOOL>(hps, FALSE, [&](PresSpace &ps) -> BOOL {
        if (ps.kind != PresSpace::Kind::Created)
            return FALSE;
        if (!hdc) {
            Disassociate(ps);
            return TRUE;
        }
        if (ps.hdc == hdc)
            return TRUE;
        if (ps.hdc)
            return FALSE;
        return Associate(ps, hdc) ? TRUE : FALSE;
    });
}

// NULLHANDLE means the space has no device, HDC_ERROR that there is no such space.
HDC GpiQueryDevice(HPS hps)
{
    PresSpace *ps = FindPresSpace(hps);
    return ps ? ps->hdc : HDC_ERROR;
}

HPS WinGetScreenPS(HWND)
{
    return CreateCachedPresSpace(PresSpace::Kind::Screen, std::make_unique<ScreenDevice>(OD_INFO));
}

// The value is stored unchecked and unresolved.
BOOL GpiSetColor(HPS hps, LONG lColor)
{
    return WithSpace<BOOL>(hps, FALSE, [&](PresSpace &ps) {
        ps.color = lColor;
        return TRUE;
    });
}

LONG GpiQueryColor(HPS hps)
{
    return WithSpace<LONG>(hps, CLR_ERROR, [](PresSpace &ps) { return ps.color; });
}

BOOL GpiSetBackColor(HPS hps, LONG lColor)
{
    return WithSpace<BOOL>(hps, FALSE, [&](PresSpace &ps) {
        ps.backColor = lColor;
        return TRUE;
    });
}

LONG GpiQueryBackColor(HPS hps)
{
    return WithSpace<LONG>(hps, CLR_ERROR, [](PresSpace &ps) { return ps.backColor; });
}

BOOL GpiSetMix(HPS hps, LONG lMixMode)
{
    return WithSpace<BOOL>(hps, FALSE, [&](PresSpace &ps) -> BOOL {
        if (!ValidMix(lMixMode))
            return FALSE;
        ps.mix = lMixMode;
        return TRUE;
    });
}

LONG GpiQueryMix(HPS hps)
{
    return WithSpace<LONG>(hps, FM_ERROR, [](PresSpace &ps) { return ps.mix; });
}

BOOL GpiSetBackMix(HPS hps, LONG lMixMode)
{
    return WithSpace<BOOL>(hps, FALSE, [&](PresSpace &ps) -> BOOL {
        if (lMixMode != BM_DEFAULT && lMixMode != BM_OVERPAINT && lMixMode != BM_LEAVEALONE)
            return FALSE;
        ps.backMix = lMixMode;
        return TRUE;
    });
}

LONG GpiQueryBackMix(HPS hps)
{
    return WithSpace<LONG>(hps, BM_ERROR, [](PresSpace &ps) { return ps.backMix; });
}

// The argument checks come before the reset, so a refused call leaves the old table and mode in
// place.
BOOL GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart, LONG lCount, PLONG alTable)
{
    return WithSpace<BOOL>(hps, FALSE, [&](PresSpace &ps) -> BOOL {
        if (lCount < 0 || (lCount > 0 && !alTable))
            return FALSE;
        if (lFormat == LCOLF_INDRGB && lCount % 2 != 0)
            return FALSE;
        if (lFormat < LCOLF_DEFAULT || lFormat > LCOLF_RGB)
            return FALSE;
        if (flOptions & LCOL_RESET) {
            ps.rgb = false;
            ps.colorTable.clear();
        }
        switch (lFormat) {
        case LCOLF_RGB:
            // The index table is kept but not consulted for non-negative values while this mode is
            // on.
            ps.rgb = true;
            break;
        case LCOLF_CONSECRGB:
            ps.rgb = false;
            // With lStart 16 and two values, indexes 16 and 17 are set. The top byte of each value
            // is dropped and replaced by full alpha.
            for (LONG i = 0; i < lCount; ++i)
                ps.colorTable[lStart + i] = QRgb(ULONG(alTable[i]) & 0xffffff) | 0xff000000u;
            break;
        case LCOLF_INDRGB:
            ps.rgb = false;
            // Entries come in pairs of index and colour: {20, 0xff0000} makes index 20 red.
            for (LONG i = 0; i + 1 < lCount; i += 2)
                ps.colorTable[alTable[i]] = QRgb(ULONG(alTable[i + 1]) & 0xffffff) | 0xff000000u;
            break;
        default:
            break;
        }
        return TRUE;
    });
}
