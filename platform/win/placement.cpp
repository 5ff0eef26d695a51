// Placing owned top-level windows on the screen.
#include "win/placement.h"
#include "win/peer.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace pm::win {

namespace {

QScreen *ScreenOf(const QRect &r)
{
    QScreen *screen = QGuiApplication::screenAt(r.center());
    return screen ? screen : QGuiApplication::primaryScreen();
}

QRect AvailableArea(const QRect &r)
{
    QScreen *screen = ScreenOf(r);
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The owner's window with its frame, or the screen's area without one.
QRect Around(const QWidget *ownerWindow)
{
    if (ownerWindow && ownerWindow->isVisible())
        return ownerWindow->frameGeometry();
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

QMargins FrameMargins(const QWidget *window)
{
    if (!window || !window->isVisible())
        return QMargins();
    QRect inner = window->geometry(), outer = window->frameGeometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

QRect OnScreen(QRect r, const QMargins &frame)
{
    QRect avail = AvailableArea(r).marginsRemoved(frame);
    r.setSize(r.size().boundedTo(avail.size()));
    r.moveLeft(std::clamp(r.left(), avail.left(), avail.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), avail.top(), avail.bottom() + 1 - r.height()));
    return r;
}

QSize RoomOnScreen(const QWidget *ownerWindow)
{
    return AvailableArea(Around(ownerWindow)).marginsRemoved(FrameMargins(ownerWindow)).size();
}

QRect CentredOn(const QWidget *ownerWindow, QSize size)
{
    QRect r(QPoint(0, 0), size);
    r.moveCenter(Around(ownerWindow).center());
    return OnScreen(r, FrameMargins(ownerWindow));
}

QRect BesideOf(const QWidget *ownerWindow, QSize size)
{
    if (!ownerWindow || !ownerWindow->isVisible())
        return CentredOn(ownerWindow, size);
    QMargins frame = FrameMargins(ownerWindow);
    QRect owner = ownerWindow->frameGeometry();
    QRect r(QPoint(0, 0), size);
    r.moveCenter(owner.center());
    int cxOuter = size.width() + frame.left() + frame.right();
    int cyOuter = size.height() + frame.top() + frame.bottom();
    // Right of it, left of it, below it, above it; where none has room,
    // against the screen's edge where it covers the least of the owner.
    QRect right = r, left = r, below = r, above = r;
    right.moveLeft(owner.right() + 1 + frame.left());
    left.moveLeft(owner.left() - cxOuter + frame.left());
    below.moveTop(owner.bottom() + 1 + frame.top());
    above.moveTop(owner.top() - cyOuter + frame.top());
    QRect best;
    long covered = -1;
    for (const QRect &place : {right, left, below, above}) {
        QRect shown = OnScreen(place, frame);
        QRect overlap = shown.marginsAdded(frame).intersected(owner);
        long area = overlap.isEmpty() ? 0 : long(overlap.width()) * overlap.height();
        if (covered < 0 || area < covered) {
            best = shown;
            covered = area;
        }
    }
    return best;
}

int TitleBarWidth(const QString &title)
{
    QFont font = QGuiApplication::font();
    font.setBold(true);
    QFontMetrics fm(font);
    // A square a line high for the icon and each of three buttons, and as
    // much again for the title's margins and the frame.
    int square = fm.height() + fm.height() / 2;
    return fm.horizontalAdvance(title) + 6 * square;
}

RECTL DesktopRect(const QRect &r)
{
    LONG desktop = DesktopHeight();
    return RECTL{r.x(), desktop - (r.y() + r.height()), r.x() + r.width(), desktop - r.y()};
}

} // namespace pm::win
