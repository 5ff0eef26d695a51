// The device-context table, the kinds of device and the Dev* calls.
#include "gpi/device.h"
#include "gpi/font.h"
#include "win/internal.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace pm::gpi {

namespace {

// The handles and the devices behind them. AddDevice puts a device in under a fresh handle,
// FindDevice lends a pointer that the table still owns, and TakeDevice moves the device out to the
// caller. windowDCs remembers which handle WinOpenWindowDC gave a window, so it must lose its
// entry whenever that device leaves; mu guards both maps and the counter.
struct Table {
    std::mutex mu;
    std::map<HDC, std::unique_ptr<Device>> devices;
    std::map<HWND, HDC> windowDCs;
    HDC next = 0x60000001;
};

Table &Devices()
{
    static Table table;
    return table;
}

QScreen *Screen()
{
    // The cast fails when there is no application object or only a QCoreApplication, so the
    // callers get null and use their fixed sizes and 96 dpi.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen()
                                                                         : nullptr;
}

// Dots per inch as pels per metre.
LONG PelsPerMetre(int dpi)
{
    // An inch is 254 tenths of a millimetre and a metre 10000: 96 dpi gives 3779.53, rounded to
    // 3780.
    return LONG(std::lround(dpi * 10000.0 / 254.0));
}

// An index without a case yields 0, so a caller may ask for a range that spans such indexes.
LONG Capability(Device &dev, LONG index)
{
    switch (index) {
    case CAPS_FAMILY:
        return dev.Type();
    case CAPS_WIDTH:
        return dev.Size().width();
    case CAPS_HEIGHT:
        return dev.Size().height();
    case CAPS_WIDTH_IN_CHARS:
    case CAPS_HEIGHT_IN_CHARS:
    case CAPS_CHAR_WIDTH:
    case CAPS_CHAR_HEIGHT: {
        SIZEL cell = DefaultCharCell(dev);
        if (index == CAPS_CHAR_WIDTH)
            return cell.cx;
        if (index == CAPS_CHAR_HEIGHT)
            return cell.cy;
        // Whole cells only: 1024 pels at 10 a cell are 102. A cell without extent gives 0 instead
        // of a division by zero.
        if (index == CAPS_WIDTH_IN_CHARS)
            return cell.cx > 0 ? dev.Size().width() / cell.cx : 0;
        return cell.cy > 0 ? dev.Size().height() / cell.cy : 0;
    }
    case CAPS_HORIZONTAL_RESOLUTION:
        return PelsPerMetre(dev.DpiX());
    case CAPS_VERTICAL_RESOLUTION:
        return PelsPerMetre(dev.DpiY());
    case CAPS_HORIZONTAL_FONT_RES:
        return dev.DpiX();
    case CAPS_VERTICAL_FONT_RES:
        return dev.DpiY();
    default:
        return 0;
    }
}

// A name in the open data that is not the display's names a printer.
bool NamesPrinter(LONG lCount, PDEVOPENDATA pdopData)
{
    // The name is element 1, so it may be read only when the caller counts at least two elements.
    if (!pdopData || lCount < 2 || !pdopData[1] || !*pdopData[1])
        return false;
    return std::strcmp(pdopData[1], "DISPLAY") != 0;
}

} // namespace

int ScreenDpiX()
{
    QScreen *s = Screen();
    return s ? int(std::lround(s->logicalDotsPerInchX())) : 96;
}

int ScreenDpiY()
{
    QScreen *s = Screen();
    return s ? int(std::lround(s->logicalDotsPerInchY())) : 96;
}

int Device::DpiX()
{
    return ScreenDpiX();
}

int Device::DpiY()
{
    return ScreenDpiY();
}

QSize ScreenDevice::Size()
{
    QScreen *s = Screen();
    return s ? s->geometry().size() : QSize(1024, 768);
}

QSize WindowDevice::Size()
{
    return pm::win::WithWindow<QSize>(hwnd_, QSize(0, 0), [](pm::win::Window *w) {
        return QSize(std::max<LONG>(w->cx, 0), std::max<LONG>(w->cy, 0));
    });
}

QSize MemoryDevice::Size()
{
    // An existing image fixes the size; before that the page size counts, then the screen's.
    // Painter relies on this order when it creates the image.
    if (!image_.isNull())
        return image_.size();
    if (page_.width() > 0 && page_.height() > 0)
        return page_;
    QScreen *s = Screen();
    return s ? s->geometry().size() : QSize(1024, 768);
}

// Has no effect once Painter has made the image.
void MemoryDevice::SetPageSize(QSize size)
{
    if (image_.isNull())
        page_ = size;
}

QPainter *MemoryDevice::Painter()
{
    if (image_.isNull()) {
        image_ = QImage(Size(), QImage::Format_ARGB32_Premultiplied);
        if (image_.isNull())
            return nullptr; // a page too large to hold: drawing is discarded
        image_.fill(Qt::white);
        image_.setDotsPerMeterX(PelsPerMetre(DpiX()));
        image_.setDotsPerMeterY(PelsPerMetre(DpiY()));
    }
    if (!painter_)
        painter_ = std::make_unique<QPainter>(&image_);
    return painter_.get();
}

QImage MemoryDevice::Snapshot()
{
    // The painter ends so that every pixel it drew is in the image; the next
    // drawing starts a new one.
    painter_.reset();
    // Nothing was drawn yet: Painter makes the white page, and the painter it opens on it is ended
    // again before the copy.
    if (image_.isNull()) {
        Painter();
        painter_.reset();
    }
    return image_.copy();
}

HDC AddDevice(std::unique_ptr<Device> device)
{
    Table &t = Devices();
    std::lock_guard lock(t.mu);
    HDC hdc = t.next++;
    t.devices[hdc] = std::move(device);
    return hdc;
}

Device *FindDevice(HDC hdc)
{
    Table &t = Devices();
    std::lock_guard lock(t.mu);
    auto it = t.devices.find(hdc);
    return it == t.devices.end() ? nullptr : it->second.get();
}

std::unique_ptr<Device> TakeDevice(HDC hdc)
{
    Table &t = Devices();
    std::lock_guard lock(t.mu);
    auto it = t.devices.find(hdc);
    if (it == t.devices.end())
        return nullptr;
    // Moved out before the erase, so the device outlives its entry and is destroyed by the caller,
    // after the lock is gone.
    std::unique_ptr<Device> dev = std::move(it->second);
    t.devices.erase(it);
    for (auto w = t.windowDCs.begin(); w != t.windowDCs.end(); ++w)
        if (w->second == hdc) {
            t.windowDCs.erase(w);
            break;
        }
    return dev;
}

} // namespace pm::gpi

using namespace pm::gpi;

// A second call for the same window returns the same handle.
HDC WinOpenWindowDC(HWND hwnd)
{
    if (!WinIsWindow(0, hwnd))
        return NULLHANDLE;
    Table &t = Devices();
    std::vector<std::pair<HWND, HDC>> known;
    {
        std::lock_guard lock(t.mu);
        if (auto it = t.windowDCs.find(hwnd); it != t.windowDCs.end())
            return it->second;
        // A copy, because TakeDevice erases from windowDCs during the sweep. The lock ends with
        // this block: FindDevice, TakeDevice and AddDevice each take mu themselves, and it is not
        // recursive.
        known.assign(t.windowDCs.begin(), t.windowDCs.end());
    }
    // Device contexts of windows destroyed meanwhile (and not associated
    // with a space any more) go now, so that the table does not grow with
    // every window a program ever made.
    for (auto [h, hdc] : known)
        if (!WinIsWindow(0, h))
            if (Device *dev = FindDevice(hdc); dev && !dev->associated)
                TakeDevice(hdc);
    HDC hdc = AddDevice(std::make_unique<WindowDevice>(hwnd));
    std::lock_guard lock(t.mu);
    t.windowDCs[hwnd] = hdc;
    return hdc;
}

HDC DevOpenDC(HAB, LONG lType, PCSZ, LONG lCount, PDEVOPENDATA pdopData, HDC)
{
    if (lType != OD_INFO && lType != OD_MEMORY && lType != OD_QUEUED)
        return DEV_ERROR;
    // OD_QUEUED goes to a printer whatever the name; OD_INFO does so only when one is named, and
    // with "DISPLAY" or no name describes the screen. A memory device cannot be a printer's.
    if (NamesPrinter(lCount, pdopData) || lType == OD_QUEUED) {
        if (lType == OD_MEMORY)
            return DEV_ERROR;
        std::unique_ptr<Device> printer = OpenPrinterDevice(lType, lCount, pdopData);
        return printer ? AddDevice(std::move(printer)) : DEV_ERROR;
    }
    if (lType == OD_MEMORY)
        return AddDevice(std::make_unique<MemoryDevice>());
    return AddDevice(std::make_unique<ScreenDevice>(OD_INFO));
}

HDC DevCloseDC(HDC hdc)
{
    Device *dev = FindDevice(hdc);
    // A device still associated with a space stays open.
    if (!dev || dev->associated)
        return DEV_ERROR;
    // The pointer TakeDevice returns is dropped at once, which destroys the device here.
    return TakeDevice(hdc) ? DEV_OK : DEV_ERROR;
}

BOOL DevQueryCaps(HDC hdc, LONG lStart, LONG lCount, PLONG alArray)
{
    Device *dev = FindDevice(hdc);
    // A count of 0 succeeds even with a null array.
    if (!dev || lStart < 0 || lCount < 0 || (lCount > 0 && !alArray))
        return FALSE;
    for (LONG i = 0; i < lCount; ++i)
        alArray[i] = Capability(*dev, lStart + i);
    return TRUE;
}
