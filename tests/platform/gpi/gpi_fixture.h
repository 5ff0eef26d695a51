// Shared set-up of the graphics tests: a memory device context with its
// presentation space, whose drawing is read back as an image, a plain
// window class, and pel helpers that speak PM coordinates (origin at the
// bottom left).
#pragma once

#include "platform/win/pmtest.h"

#include "os2.h"
#include "gpi/device.h"
#include "gpi/ps.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstring>
#include <string>

namespace gpitest {

// A memory device context and a micro presentation space of cx by cy pels.
class MemorySpace {
public:
    explicit MemorySpace(LONG cx = 200, LONG cy = 100)
    {
        HAB hab = pmtest::StartWindowSystem();
        hdc_ = DevOpenDC(hab, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
        SIZEL page{cx, cy};
        hps_ = GpiCreatePS(hab, hdc_, &page, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    }
    ~MemorySpace()
    {
        GpiAssociate(hps_, NULLHANDLE);
        GpiDestroyPS(hps_);
        DevCloseDC(hdc_);
    }
    MemorySpace(const MemorySpace &) = delete;
    MemorySpace &operator=(const MemorySpace &) = delete;

    HPS hps() const { return hps_; }
    HDC hdc() const { return hdc_; }
    QImage Image() const
    {
        auto *dev = static_cast<pm::gpi::MemoryDevice *>(pm::gpi::FindDevice(hdc_));
        return dev ? dev->Snapshot() : QImage();
    }

private:
    HDC hdc_ = NULLHANDLE;
    HPS hps_ = NULLHANDLE;
};

// The colour of PM pel (x, y) of an image.
inline QColor PelAt(const QImage &img, int x, int y)
{
    return QColor(img.pixel(x, img.height() - 1 - y));
}

// The PM rectangle (exclusive right and top) holding every pel that
// matches; all zero when none does.
template <typename Match> RECTL BoxOf(const QImage &img, Match match)
{
    RECTL r{0, 0, 0, 0};
    bool any = false;
    for (int qy = 0; qy < img.height(); ++qy)
        for (int x = 0; x < img.width(); ++x) {
            if (!match(QColor(img.pixel(x, qy))))
                continue;
            LONG y = img.height() - 1 - qy;
            if (!any) {
                r = RECTL{x, y, x + 1, y + 1};
                any = true;
            }
            r.xLeft = std::min<LONG>(r.xLeft, x);
            r.xRight = std::max<LONG>(r.xRight, x + 1);
            r.yBottom = std::min<LONG>(r.yBottom, y);
            r.yTop = std::max<LONG>(r.yTop, y + 1);
        }
    return r;
}

// Every pel that is not white.
inline RECTL InkBox(const QImage &img)
{
    return BoxOf(img, [](const QColor &c) { return c.rgb() != qRgb(255, 255, 255); });
}

inline bool IsEmpty(const RECTL &r)
{
    return r.xRight <= r.xLeft || r.yTop <= r.yBottom;
}

// FATTRS for a face at a character box, as a program fills them.
inline FATTRS Attrs(const char *face, LONG baselineExt, LONG aveWidth, USHORT fontUse = 0, USHORT selection = 0)
{
    FATTRS fa{};
    fa.usRecordLength = sizeof(FATTRS);
    fa.fsSelection = selection;
    std::strncpy(fa.szFacename, face, FACESIZE - 1);
    fa.usCodePage = 1208;
    fa.lMaxBaselineExt = baselineExt;
    fa.lAveCharWidth = aveWidth;
    fa.fsFontUse = fontUse;
    return fa;
}

// A top-level window of a plain class, cx by cy pels, with a procedure.
inline HWND MakeWindow(PFNWP proc, LONG cx, LONG cy, const char *cls = "GpiTestWindow")
{
    HAB hab = pmtest::StartWindowSystem();
    WinRegisterClass(hab, cls, proc, 0, 0);
    return WinCreateWindow(HWND_DESKTOP, cls, "", 0, 100, 100, cx, cy, NULLHANDLE, HWND_TOP, 1, nullptr,
                           nullptr);
}

inline std::string Field(const char *text, size_t cb)
{
    return std::string(text, strnlen(text, cb));
}

} // namespace gpitest
