// Frame windows: the top-level Qt window behind WC_FRAME, the frame's own
// state (accelerators, task-list title, dialog result) and its formatting.
#pragma once

#include "win/internal.h"

#include <QWidget>

namespace pm::win {

struct FrameExtra : WindowExtra {
    ULONG flCreateFlags = 0;
    HACCEL haccel = NULLHANDLE;
    bool hasSwitchEntry = false;
    std::string switchTitle;
    bool closeDisabled = false; // SC_CLOSE disabled in the system menu
    bool programSizing = false; // the program is placing the window: a size below the limit stands
    // Dialogs.
    bool isDialog = false;
    bool dismissed = false;
    ULONG result = 0;
};

// The frame state of a WC_FRAME window, or NULL.
FrameExtra *FrameOf(Window *w);

// TRUE when the user may size the frame (FCF_SIZEBORDER); other frames keep
// the size the program gives them.
bool IsSizeable(const FrameExtra *fx);

// Places the menu bar and the client inside the frame.
void FormatFrame(Window *frame);

// Asks the frame's procedure chain for its tracking limits and makes the
// minimum the smallest size the user can drag the window to. With keepSize
// a present size below the limit (one the program set) stands; without it
// the window grows to the limit, as a window manager would make it. A frame
// that is not sizeable is held at its size instead.
void ApplyTrackLimits(Window *frame, bool keepSize);

// The top-level peer of frames.
class FrameWidget : public QWidget {
public:
    FrameWidget(HWND hwnd, QWidget *ownerWindow, Qt::WindowFlags flags);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    HWND hwnd_;
};

void RegisterFrameClass();
// Lets a top-level window take only the window states its Qt flags offer a
// button for (with Qt::CustomizeWindowHint; without it a window has all): a minimise or maximise that the window manager forces on it
// anyway is undone at once. Some window managers (openbox) give every
// dialog both buttons whatever its hints say, and minimising a modal dialog
// there hides its whole program.
void KeepOfferedStates(QWidget *window);
// Closes a frame, as its close button does, when another X client destroys
// its window; sends WM_SAVEAPPLICATION to every frame's client when the X
// connection breaks, before Qt ends the process. Called once, on the
// window-system thread, when Qt starts.
void WatchLostWindows();
// TRUE once the X connection broke: nothing may ask Qt to talk to the
// display any more (Xlib would end the process at once).
bool DisplayLost();

} // namespace pm::win
