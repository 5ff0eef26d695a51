// WC_SCROLLBAR over QScrollBar with PM's division of labour: a line or page
// command only tells the owner (WM_HSCROLL or WM_VSCROLL), and the owner
// moves the slider with SBM_SETPOS or SBM_SETSCROLLBAR; a drag moves the
// slider itself and reports SB_SLIDERTRACK, then SB_SLIDERPOSITION where it
// was let go. Every user action ends with SB_ENDSCROLL. Window-system thread
// only.
#include "win/controls.h"
#include "win/dialog.h"

#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cstring>

namespace pm::win {

namespace {

// SBCDATA: cb, sHilite, posFirst, posLast, posThumb, cVisible, cTotal.
constexpr size_t kSbcDataSize = 14;
constexpr int kWheelStep = 120;

struct ScrollExtra : WindowExtra {
    SHORT visible = 0;
    SHORT total = 0;
    bool thumbSet = false;
};

ScrollExtra *ExtraOf(Window *w)
{
    return w ? dynamic_cast<ScrollExtra *>(w->extra.get()) : nullptr;
}

void Report(HWND hwnd, USHORT cmd, int pos)
{
    Window *w = Lookup(hwnd);
    if (!w || w->destroying || !w->owner)
        return;
    ULONG msg = (w->style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    WinSendMsg(w->owner, msg, MPFROMSHORT(w->id), MPFROM2SHORT(SHORT(pos), cmd));
}

class ScrollPeer : public QScrollBar {
public:
    ScrollPeer(HWND hwnd, Qt::Orientation orientation, QWidget *parent)
        : QScrollBar(orientation, parent), hwnd_(hwnd)
    {
        connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { Act(action); });
        connect(this, &QAbstractSlider::sliderReleased, this, [this] {
            Report(hwnd_, SB_SLIDERPOSITION, sliderPosition());
            Report(hwnd_, SB_ENDSCROLL, value());
        });
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QScrollBar::mouseReleaseEvent(event);
        EndScroll();
    }

    void keyReleaseEvent(QKeyEvent *event) override
    {
        QScrollBar::keyReleaseEvent(event);
        EndScroll();
    }

    void wheelEvent(QWheelEvent *event) override
    {
        QPoint delta = event->angleDelta();
        int d = (orientation() == Qt::Horizontal && delta.x() != 0) ? -delta.x() : delta.y();
        wheel_ += d;
        bool any = false;
        while (wheel_ >= kWheelStep || wheel_ <= -kWheelStep) {
            bool up = wheel_ > 0;
            wheel_ += up ? -kWheelStep : kWheelStep;
            Report(hwnd_, up ? SB_LINEUP : SB_LINEDOWN, value());
            any = true;
        }
        if (any)
            Report(hwnd_, SB_ENDSCROLL, value());
        event->accept();
    }

private:
    void Act(int action)
    {
        USHORT cmd;
        switch (action) {
        case SliderSingleStepSub: cmd = SB_LINEUP; break;
        case SliderSingleStepAdd: cmd = SB_LINEDOWN; break;
        case SliderPageStepSub: cmd = SB_PAGEUP; break;
        case SliderPageStepAdd: cmd = SB_PAGEDOWN; break;
        case SliderMove:
            Report(hwnd_, SB_SLIDERTRACK, sliderPosition());
            return;
        default:
            setSliderPosition(value());
            return;
        }
        // Undo Qt's own step before the owner hears of it: the owner may set
        // the position in its answer, and that must stand.
        setSliderPosition(value());
        pendingEnd_ = true;
        Report(hwnd_, cmd, value());
    }

    void EndScroll()
    {
        if (!pendingEnd_)
            return;
        pendingEnd_ = false;
        Report(hwnd_, SB_ENDSCROLL, value());
    }

    HWND hwnd_;
    bool pendingEnd_ = false;
    int wheel_ = 0;
};

QScrollBar *PeerOf(Window *w)
{
    return w ? qobject_cast<QScrollBar *>(w->peer.data()) : nullptr;
}

// The thumb shows visible of total: Qt sizes it as pageStep of
// (range + pageStep), so pageStep = visible * range / (total - visible).
void ShowThumb(QScrollBar *sb, const ScrollExtra &x)
{
    if (!x.thumbSet)
        return;
    long long range = (long long)sb->maximum() - sb->minimum();
    long long page;
    if (x.total <= 0 || x.visible >= x.total)
        page = std::max(range, 1LL) * 1000;
    else
        page = std::max(1LL, (long long)std::max<SHORT>(x.visible, 0) * range / (x.total - x.visible));
    sb->setPageStep(int(std::min<long long>(page, INT_MAX / 2)));
}

void SetRange(QScrollBar *sb, const ScrollExtra &x, SHORT first, SHORT last, SHORT pos)
{
    sb->setRange(std::min(first, last), std::max(first, last));
    sb->setValue(pos);
    ShowThumb(sb, x);
}

QWidget *MakeScrollPeer(HWND hwnd, QWidget *parentWidget, const CREATESTRUCT &cs)
{
    Window *w = Lookup(hwnd);
    w->extra = std::make_unique<ScrollExtra>();
    auto *sb = new ScrollPeer(hwnd, (cs.flStyle & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parentWidget);
    sb->setRange(0, 0);
    sb->setSingleStep(1);
    sb->setFocusPolicy((cs.flStyle & WS_TABSTOP) ? Qt::StrongFocus : Qt::NoFocus);
    return sb;
}

MRESULT EXPENTRY ScrollBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window *w = Lookup(hwnd);
    QScrollBar *sb = PeerOf(w);
    ScrollExtra *x = ExtraOf(w);
    if (!sb || !x)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_CREATE: {
        // Creation data carries no size of its own: its cb field says it.
        if (!mp1)
            return (MRESULT)FALSE;
        const auto *bytes = static_cast<const BYTE *>(mp1);
        USHORT cb;
        std::memcpy(&cb, bytes, 2);
        if (cb < kSbcDataSize)
            return (MRESULT)FALSE;
        SHORT first, last, pos;
        std::memcpy(&first, bytes + 4, 2);
        std::memcpy(&last, bytes + 6, 2);
        std::memcpy(&pos, bytes + 8, 2);
        std::memcpy(&x->visible, bytes + 10, 2);
        std::memcpy(&x->total, bytes + 12, 2);
        x->thumbSet = x->total > 0;
        SetRange(sb, *x, first, last, pos);
        return (MRESULT)FALSE;
    }
    case SBM_SETSCROLLBAR:
        SetRange(sb, *x, SHORT(SHORT1FROMMP(mp2)), SHORT(SHORT2FROMMP(mp2)), SHORT(SHORT1FROMMP(mp1)));
        return (MRESULT)TRUE;
    case SBM_SETPOS:
        sb->setValue(SHORT(SHORT1FROMMP(mp1)));
        return (MRESULT)TRUE;
    case SBM_QUERYPOS:
        return MRFROMSHORT(sb->value());
    case SBM_QUERYRANGE:
        return MRFROM2SHORT(sb->minimum(), sb->maximum());
    case SBM_SETTHUMBSIZE:
        x->visible = SHORT(SHORT1FROMMP(mp1));
        x->total = SHORT(SHORT2FROMMP(mp1));
        x->thumbSet = true;
        ShowThumb(sb, *x);
        return (MRESULT)TRUE;
    case WMP_STYLECHANGED:
        sb->setFocusPolicy((w->style & WS_TABSTOP) ? Qt::StrongFocus : Qt::NoFocus);
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

void RegisterScrollBarClass()
{
    WinSystem::Get().RegisterSystemClass(WC_SCROLLBAR, ScrollBarProc, CS_PARENTCLIP | CS_SYNCPAINT, 0,
                                         MakeScrollPeer);
}

} // namespace pm::win
