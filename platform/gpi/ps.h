// Presentation spaces: the drawing state behind an HPS and the Qt painter it
// draws with. A paint's presentation space draws onto a window's peer; a
// query presentation space (WinGetPS) measures but shows nothing.
// Thread-safety: a presentation space is used by one thread at a time; the
// handle table is locked.
#pragma once

#include "os2def.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <memory>

namespace pm::gpi {

struct PresSpace {
    HPS hps = NULLHANDLE;
    HWND hwnd = NULLHANDLE;
    int height = 0;                 // of the surface, for the bottom-left origin
    QPainter *painter = nullptr;    // where drawing goes; NULL draws nothing
    std::unique_ptr<QPainter> own;  // the painter when this space made it
    std::unique_ptr<QImage> scratch; // surface of a query space
    QFont font;
    LONG lColor = CLR_DEFAULT;
    LONG lBackColor = CLR_DEFAULT;
    POINTL ptlCurrent{0, 0};
};

// Makes a presentation space; painter may be NULL. Returns its handle.
HPS CreatePresSpace(HWND hwnd, int height, std::unique_ptr<QPainter> painter, std::unique_ptr<QImage> scratch);
// A presentation space that measures text in font but draws nowhere.
HPS CreateQueryPresSpace(HWND hwnd, const QFont &font);
PresSpace *FindPresSpace(HPS hps);
bool DestroyPresSpace(HPS hps);

// The Qt colour of a colour index (CLR_*, SYSCLR_*), or of an RGB value
// when the index is not one of them.
QColor ColorFromIndex(LONG lColor, bool background = false);

// Converts a PM rectangle of the space into Qt's coordinates.
QRect ToQtRect(const PresSpace &ps, const RECTL &rcl);

} // namespace pm::gpi
