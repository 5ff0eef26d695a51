// Where owned top-level windows go. The windows the platform shows for an
// owner (dialogs from templates, the file, font and job-properties dialogs,
// the help window) are placed here, in Qt's screen coordinates: centred on
// their owner's window, or beside it, and wholly on the available area of
// the screen, the frame the window manager adds included. Window-system
// thread only.
#pragma once

#include "os2def.h"

#include <QMargins>
#include <QRect>

class QString;
class QWidget;

namespace pm::win {

// The frame the window manager puts around top-level windows, judged by a
// window that has been shown (none without a window manager).
QMargins FrameMargins(const QWidget *window);

// r moved, and made smaller where it must be, so that it lies with its
// frame on the available area of the screen it mostly lies on.
QRect OnScreen(QRect r, const QMargins &frame);

// The largest window that lies with its frame on the available area of the
// screen its owner's window is on (the primary screen without one).
QSize RoomOnScreen(const QWidget *ownerWindow);

// A window of this size centred on the owner's window (the screen without
// one), on the screen.
QRect CentredOn(const QWidget *ownerWindow, QSize size);

// A window of this size beside the owner's window, leaving it in view: to
// its right where the screen has room, else to its left, else centred on
// it; on the screen.
QRect BesideOf(const QWidget *ownerWindow, QSize size);

// The width a window needs for its title bar to show this title whole
// beside the window manager's icon and buttons. Title bars commonly use the
// application's font in bold; the window manager's own is not known.
int TitleBarWidth(const QString &title);

// A rectangle of the screen in the desktop's PM coordinates.
RECTL DesktopRect(const QRect &r);

} // namespace pm::win
