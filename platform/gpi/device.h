// Device contexts: what a presentation space draws on and measures against.
// A device has a size in pels, a resolution that fonts are sized for, and,
// when drawing is shown at all, a painter. A window's device has a painter
// only while a paint binds one (see win/paint.cpp); a memory device paints
// into an image; an information device only answers. A printer device (a
// PDF page) is one more subclass: the drawing code asks only for Painter(),
// Size() and the resolutions.
//
// Thread-safety: a device is used by one thread at a time (the one drawing
// with its presentation space); the handle table is locked.
#pragma once

#include "gpi/gpi.h"

#include <QImage>
#include <QPainter>
#include <QSize>

#include <memory>

namespace pm::gpi {

class Device {
public:
    explicit Device(LONG type) : type_(type) {}
    virtual ~Device() = default;
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    // The OD_* kind (OD_DIRECT for a window).
    LONG Type() const { return type_; }
    // The drawing surface in pels.
    virtual QSize Size() = 0;
    // Dots per inch that fonts are sized for.
    virtual int DpiX();
    virtual int DpiY();
    // The window whose font is the default font, or NULLHANDLE.
    virtual HWND Window() const { return NULLHANDLE; }
    // Where drawing goes outside a paint; NULL when it is discarded.
    virtual QPainter *Painter() { return nullptr; }
    // The page size of the presentation space associated with it.
    virtual void SetPageSize(QSize) {}
    // Text is drawn one glyph per character, never joined into ligatures,
    // so that what a document shows can be searched and copied as typed.
    virtual bool PlainGlyphs() const { return false; }

    HPS associated = NULLHANDLE;

private:
    LONG type_;
};

// The screen: queries only.
class ScreenDevice : public Device {
public:
    explicit ScreenDevice(LONG type = OD_INFO) : Device(type) {}
    QSize Size() override;
};

// A window: sized as the window, drawn on only during its paints.
class WindowDevice : public Device {
public:
    explicit WindowDevice(HWND hwnd) : Device(OD_DIRECT), hwnd_(hwnd) {}
    QSize Size() override;
    HWND Window() const override { return hwnd_; }

private:
    HWND hwnd_;
};

// An image in memory at the screen's resolution.
class MemoryDevice : public Device {
public:
    MemoryDevice() : Device(OD_MEMORY) {}
    QSize Size() override;
    QPainter *Painter() override;
    void SetPageSize(QSize size) override;
    // What has been drawn so far; drawing goes on afterwards.
    QImage Snapshot();

private:
    QSize page_;
    QImage image_;
    std::unique_ptr<QPainter> painter_;
};

// A printer device context on the queue the open data names (OD_QUEUED
// draws, OD_INFO only answers); NULL when the queue does not exist or its
// driver data is not the spooler's.
std::unique_ptr<Device> OpenPrinterDevice(LONG type, LONG lCount, PDEVOPENDATA pdopData);

// The screen's logical resolution: what the desktop sizes points with.
int ScreenDpiX();
int ScreenDpiY();

// Registers a device and returns its handle.
HDC AddDevice(std::unique_ptr<Device> device);
Device *FindDevice(HDC hdc);
// Removes a device; the caller has checked that nothing uses it.
std::unique_ptr<Device> TakeDevice(HDC hdc);

} // namespace pm::gpi
