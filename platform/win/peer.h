// Qt peers of PM windows: the plain painting widget used by registered
// window classes, and the translation of Qt events into PM messages.
#pragma once

#include "win/internal.h"

#include <QWidget>

class QPainter;

namespace pm::win {

// The peer of a window of a registered class: every paint, mouse and key
// event becomes a PM message to the window's procedure chain.
class PeerWidget : public QWidget {
public:
    PeerWidget(HWND hwnd, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void SendMouse(ULONG msg, QMouseEvent *event);
    void SendKey(QKeyEvent *event, bool up);
    HWND hwnd_;
};

// The paint under way on this thread, which WinBeginPaint binds to.
struct PaintContext {
    HWND hwnd;
    QWidget *widget;
    QRect rect; // Qt coordinates
    QPainter *painter = nullptr;
};
PaintContext *CurrentPaint();

// Runs WM_ERASEBACKGROUND and WM_PAINT for a paint event of a peer whose
// drawing the application does (registered classes, frames).
void PaintWindow(HWND hwnd, QWidget *widget, const QRect &rect);

// The frame's Qt window title: its text, else its task-list title.
void UpdateWindowTitle(Window *w);

// Registers WC_FRAME and the controls; runs once the Qt application exists.
void RegisterControlClasses();

// PM key code and character of a Qt key event: the WM_CHAR parameters.
void TranslateKey(const QKeyEvent *event, bool up, MPARAM &mp1, MPARAM &mp2);

// Converts between PM points of a window and Qt points of its peer.
QPoint ToQt(const Window *w, LONG x, LONG y);
POINTL FromQt(const Window *w, const QPoint &pt);
QRect RectToQt(const Window *w, const RECTL &rcl);
RECTL RectFromQt(const Window *w, const QRect &r);

// Height of the desktop in pixels: top-level windows flip against it.
int DesktopHeight();

} // namespace pm::win
