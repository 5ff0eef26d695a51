// WC_SLIDER over QSlider, or QProgressBar when it only shows a position.
// Window-system thread only.
#include "win/controls.h"
#include "win/dialog.h"
#include "win/slider.h"

#include <QProgressBar>
#include <QSlider>

#include <algorithm>
#include <cstring>

namespace pm::win {

namespace {

// Keeps a slider's scale and arm position in the window's extra data and treats the Qt widget as a
// view of them. The peer maker attaches that data and picks the widget, then WM_CREATE fills in
// the increment count. Messages change the stored position and push it out through Show; the
// user's moves come back through valueChanged, which stores the position and tells the owner.
struct SliderExtra : WindowExtra {
    int increments = 2;
    int position = 0; // in increments
};

SliderExtra *ExtraOf(Window *w)
{
    return w ? dynamic_cast<SliderExtra *>(w->extra.get()) : nullptr;
}

// Both bits are needed: SLS_READONLY alone still gets a QSlider, only disabled.
bool ShowsProgress(ULONG style)
{
    return (style & SLS_READONLY) && (style & SLS_RIBBONSTRIP);
}

// Puts the position on the peer without telling the owner: only the user's
// own moves are notifications.
void Show(Window *w, SliderExtra &x)
{
    if (auto *bar = qobject_cast<QProgressBar *>(w->peer.data())) {
        bar->setRange(0, x.increments - 1);
        bar->setValue(x.position);
    } else if (auto *slider = qobject_cast<QSlider *>(w->peer.data())) {
        // A narrower range can move the value by itself, so signals are blocked before setRange
        // too. Otherwise the valueChanged handler would overwrite x.position and send SLN_CHANGE
        // for a move the program made.
        QSignalBlocker quiet(slider);
        slider->setRange(0, x.increments - 1);
        slider->setValue(x.position);
    }
}

QWidget *MakeSliderPeer(HWND hwnd, QWidget *parentWidget, const CREATESTRUCT &cs)
{
    Window *w = Lookup(hwnd);
    w->extra = std::make_unique<SliderExtra>();
    Qt::Orientation orientation = (cs.flStyle & SLS_VERTICAL) ? Qt::Vertical : Qt::Horizontal;
    if (ShowsProgress(cs.flStyle)) {
        auto *bar = new QProgressBar(parentWidget);
        bar->setOrientation(orientation);
        bar->setTextVisible(false);
        bar->setInvertedAppearance(cs.flStyle & SLS_HOMERIGHT);
        return bar;
    }
    auto *slider = new QSlider(orientation, parentWidget);
    slider->setInvertedAppearance(cs.flStyle & SLS_HOMERIGHT);
    slider->setEnabled(!(cs.flStyle & SLS_READONLY));
    slider->setFocusPolicy((cs.flStyle & WS_TABSTOP) ? Qt::StrongFocus : Qt::NoFocus);
    // Captures the handle and looks the window up at each signal, so no Window pointer is kept.
    // The position is stored before the notification, so an owner that queries it while handling
    // SLN_CHANGE gets the new one.
    QObject::connect(slider, &QSlider::valueChanged, slider, [hwnd](int value) {
        Window *w = Lookup(hwnd);
        SliderExtra *x = ExtraOf(w);
        if (!x || w->destroying)
            return;
        x->position = value;
        NotifyOwner(w, SLN_CHANGE);
    });
    return slider;
}

MRESULT EXPENTRY SliderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window *w = Lookup(hwnd);
    SliderExtra *x = ExtraOf(w);
    if (!x || !w->peer)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_CREATE:
        if (mp1) {
            SLDCDATA data{};
            std::memcpy(&data, mp1, std::min<size_t>(sizeof data, 8));
            // A short structure or a count of 0 leaves the default of 2. Increments therefore stay
            // at least 1, which keeps the upper bound of the clamp in SLM_SETSLIDERINFO from
            // falling below 0.
            if (data.cbSize >= 6 && data.usScale1Increments >= 1)
                x->increments = data.usScale1Increments;
        }
        Show(w, *x);
        return (MRESULT)FALSE;
    case SLM_SETSLIDERINFO:
        if (SHORT1FROMMP(mp1) != SMA_SLIDERARMPOSITION)
            return (MRESULT)FALSE;
        // With 10 increments, a request for 12 is stored as 9 and one for -3 as 0.
        x->position = std::clamp(int(LONGFROMMP(mp2)), 0, x->increments - 1);
        Show(w, *x);
        return (MRESULT)TRUE;
    case SLM_QUERYSLIDERINFO:
        if (SHORT1FROMMP(mp1) != SMA_SLIDERARMPOSITION)
            return 0;
        return (MRESULT)(intptr_t)x->position;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

void RegisterSliderClass()
{
    WinSystem::Get().RegisterSystemClass(WC_SLIDER, SliderProc, CS_PARENTCLIP | CS_SYNCPAINT, 0, MakeSliderPeer);
}

} // namespace pm::win
