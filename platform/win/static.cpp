// WC_STATIC: text, group boxes, icons, bitmaps and filled or framed
// rectangles, all drawn by Qt. The window keeps the PM text with its "~"
// so that the dialog manager finds the mnemonic; the label shows it as Qt
// would once a buddy control is known. Window-system thread only, as every
// window with a peer.
#include "res/res.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/icons.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include <algorithm>
#include <cstdlib>

namespace pm::win {

namespace {

constexpr ULONG kKindMask = 0x000f;

struct StaticExtra : WindowExtra {
    HPOINTER hptr = NULLHANDLE;
    HWND buddy = NULLHANDLE;
    QPixmap bitmap; // SS_BITMAP from a resource
};

StaticExtra *ExtraOf(Window *w)
{
    return w ? dynamic_cast<StaticExtra *>(w->extra.get()) : nullptr;
}

ULONG KindOf(const Window *w)
{
    return w->style & kKindMask;
}

bool IsImage(ULONG kind)
{
    return kind == SS_ICON || kind == SS_SYSICON || kind == SS_BITMAP;
}

bool IsRect(ULONG kind)
{
    return kind >= SS_FGNDRECT && kind <= SS_BKGNDFRAME;
}

// The filled and framed rectangles, in the colours of the owner's palette.
class RectPeer : public QWidget {
public:
    RectPeer(HWND hwnd, QWidget *parent) : QWidget(parent), hwnd_(hwnd) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        Window *w = Lookup(hwnd_);
        if (!w)
            return;
        ULONG kind = KindOf(w);
        QColor c;
        switch (kind) {
        case SS_FGNDRECT:
        case SS_FGNDFRAME: c = palette().color(QPalette::WindowText); break;
        case SS_HALFTONERECT:
        case SS_HALFTONEFRAME: c = palette().color(QPalette::Mid); break;
        default: c = palette().color(QPalette::Window); break;
        }
        QPainter p(this);
        if (kind == SS_FGNDRECT || kind == SS_HALFTONERECT || kind == SS_BKGNDRECT) {
            p.fillRect(rect(), c);
        } else {
            p.setPen(c);
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }

private:
    HWND hwnd_;
};

// A group box as PM draws one: an etched frame whose top edge runs through
// the middle of the title, so that the controls a template places right
// under the title sit inside the frame. (The styles put the title above the
// frame, which moves the frame down over them.)
class GroupBoxPeer : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent *) override
    {
        constexpr int kIndent = 6, kGap = 2;
        QPainter p(this);
        QFontMetrics fm(font());
        QRect frame = rect().adjusted(0, fm.height() / 2, -2, -2);
        p.setPen(palette().color(QPalette::Light));
        p.drawRect(frame.translated(1, 1));
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(frame);
        if (title().isEmpty())
            return;
        QRect text(kIndent, 0, fm.size(Qt::TextShowMnemonic, title()).width() + 2 * kGap, fm.height());
        p.fillRect(text, palette().brush(backgroundRole()));
        style()->drawItemText(&p, text.adjusted(kGap, 0, -kGap, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                              palette(), isEnabled(), title(), QPalette::WindowText);
    }
};

QString EscapeAmpersands(QString s)
{
    return s.replace('&', "&&");
}

Qt::Alignment AlignmentOf(ULONG style)
{
    Qt::Alignment a = (style & DT_CENTER) ? Qt::AlignHCenter : (style & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    a |= (style & DT_VCENTER) ? Qt::AlignVCenter : (style & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    return a;
}

void ShowImage(Window *w)
{
    auto *label = qobject_cast<QLabel *>(w->peer.data());
    StaticExtra *x = ExtraOf(w);
    if (!label || !x)
        return;
    int side = std::max<LONG>(std::min(w->cx, w->cy), 1);
    if (KindOf(w) == SS_BITMAP && !x->bitmap.isNull()) {
        label->setPixmap(x->bitmap);
        return;
    }
    label->setPixmap(IconFromHandle(x->hptr).pixmap(side, side));
}

void ShowContent(Window *w)
{
    if (!w->peer)
        return;
    ULONG kind = KindOf(w);
    if (auto *box = qobject_cast<QGroupBox *>(w->peer.data())) {
        box->setTitle(EscapeAmpersands((w->style & DT_MNEMONIC) ? TextWithoutMnemonic(w->text)
                                                                 : QString::fromUtf8(w->text.c_str())));
        return;
    }
    auto *label = qobject_cast<QLabel *>(w->peer.data());
    if (!label)
        return;
    if (IsImage(kind)) {
        ShowImage(w);
        return;
    }
    label->setAlignment(AlignmentOf(w->style));
    label->setWordWrap(w->style & DT_WORDBREAK);
    StaticExtra *x = ExtraOf(w);
    Window *buddy = x ? Lookup(x->buddy) : nullptr;
    if ((w->style & DT_MNEMONIC) && buddy && buddy->peer) {
        // A label shows its mnemonic only while it has a buddy to focus.
        label->setText(QtMnemonicText(w->text));
        label->setBuddy(buddy->peer);
    } else {
        label->setBuddy(nullptr);
        label->setText((w->style & DT_MNEMONIC) ? TextWithoutMnemonic(w->text) : QString::fromUtf8(w->text.c_str()));
    }
}

// The image a new icon or bitmap static names in its text ("#id").
void LoadImage(Window *w)
{
    StaticExtra *x = ExtraOf(w);
    if (!x || w->text.size() < 2 || w->text[0] != '#')
        return;
    ULONG id = ULONG(std::strtoul(w->text.c_str() + 1, nullptr, 10));
    switch (KindOf(w)) {
    case SS_ICON:
        x->hptr = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, id);
        break;
    case SS_SYSICON:
        x->hptr = WinQuerySysPointer(HWND_DESKTOP, LONG(id), FALSE);
        break;
    case SS_BITMAP:
        if (const RESBINARY *bin = ResQueryBinary(NULLHANDLE, RT_BITMAP, id))
            x->bitmap.loadFromData(bin->ab, bin->cb);
        break;
    default:
        break;
    }
}

QWidget *MakeStaticPeer(HWND hwnd, QWidget *parentWidget, const CREATESTRUCT &cs)
{
    Window *w = Lookup(hwnd);
    w->extra = std::make_unique<StaticExtra>();
    ULONG kind = cs.flStyle & kKindMask;
    QWidget *peer;
    if (kind == SS_GROUPBOX) {
        peer = new GroupBoxPeer(parentWidget);
    } else if (IsRect(kind)) {
        peer = new RectPeer(hwnd, parentWidget);
    } else {
        auto *label = new QLabel(parentWidget);
        label->setTextFormat(Qt::PlainText);
        if (IsImage(kind))
            label->setAlignment(Qt::AlignCenter);
        peer = label;
    }
    peer->setFocusPolicy(Qt::NoFocus);
    return peer;
}

MRESULT EXPENTRY StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window *w = Lookup(hwnd);
    if (!w)
        return nullptr;
    StaticExtra *x = ExtraOf(w);
    switch (msg) {
    case WM_CREATE: {
        ULONG kind = KindOf(w);
        if (IsImage(kind)) {
            LoadImage(w);
            // An icon takes the system icon size when the template gives none.
            if ((kind == SS_ICON || kind == SS_SYSICON) && (w->cx <= 0 || w->cy <= 0))
                SetWindowSize(w, WinQuerySysValue(HWND_DESKTOP, SV_CXICON),
                              WinQuerySysValue(HWND_DESKTOP, SV_CYICON), true);
        }
        ShowContent(w);
        if (kind == SS_TEXT && (w->style & SS_AUTOSIZE) && w->peer) {
            QSize hint = w->peer->sizeHint();
            SetWindowSize(w, hint.width(), hint.height(), true);
        }
        return (MRESULT)FALSE;
    }
    case WM_SETWINDOWPARAMS: {
        auto *wp = static_cast<PWNDPARAMS>(mp1);
        if (!wp)
            return (MRESULT)FALSE;
        if (wp->fsStatus & WPM_TEXT) {
            w->text = wp->pszText ? std::string(wp->pszText) : std::string();
            ShowContent(w);
        }
        return (MRESULT)TRUE;
    }
    case WM_QUERYWINDOWPARAMS: {
        auto *wp = static_cast<PWNDPARAMS>(mp1);
        if (!wp)
            return (MRESULT)FALSE;
        AnswerTextQuery(*wp, w->text);
        return (MRESULT)TRUE;
    }
    case SM_SETHANDLE:
        if (!x)
            return (MRESULT)FALSE;
        x->hptr = LONGFROMMP(mp1);
        x->bitmap = QPixmap();
        ShowImage(w);
        return (MRESULT)TRUE;
    case SM_QUERYHANDLE:
        return MRFROMLONG(x ? x->hptr : NULLHANDLE);
    case WM_SIZE:
        if (IsImage(KindOf(w)))
            ShowImage(w);
        return nullptr;
    case WMP_STYLECHANGED:
        ShowContent(w);
        if (w->peer)
            w->peer->update();
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

void SetStaticBuddy(HWND hwndStatic, HWND hwndTarget)
{
    Window *w = Lookup(hwndStatic);
    StaticExtra *x = ExtraOf(w);
    if (!x)
        return;
    x->buddy = hwndTarget;
    ShowContent(w);
}

void RegisterStaticClass()
{
    WinSystem::Get().RegisterSystemClass(WC_STATIC, StaticProc, CS_PARENTCLIP | CS_SYNCPAINT, 0, MakeStaticPeer);
}

} // namespace pm::win
