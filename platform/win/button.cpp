// WC_BUTTON over Qt's buttons: push buttons (text, icon, default, help),
// check boxes and radio buttons. A click reaches the owner as on PM: a push
// button posts WM_COMMAND (WM_HELP with BS_HELP, WM_SYSCOMMAND with
// BS_SYSCOMMAND); a check box or radio button sends WM_CONTROL BN_CLICKED
// after an auto style has changed its own check state. The check state lives
// in the Qt widget; radio groups are the PM WS_GROUP groups, not Qt's
// auto-exclusive siblings, and an auto radio button checked by a click or by
// BM_SETCHECK unchecks the rest of its group. Window-system thread only.
#include "win/controls.h"
#include "win/dialog.h"
#include "win/icons.h"
#include "win/peer.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cstring>

namespace pm::win {

namespace {

// BTNCDATA as the program lays it out: cb, fsCheckState, fsHiliteState,
// hImage, packed to 2 bytes.
constexpr size_t kBtnCDataSize = 10;
constexpr size_t kCheckStateOffset = 2;
constexpr size_t kHiliteStateOffset = 4;
constexpr size_t kImageOffset = 6;

struct ButtonExtra : WindowExtra {
    LHANDLE hImage = NULLHANDLE;
    bool pointerClick = false; // the click under way came from the mouse
};

ButtonExtra *ExtraOf(Window *w)
{
    return w ? dynamic_cast<ButtonExtra *>(w->extra.get()) : nullptr;
}

ULONG Primary(const Window *w)
{
    return w->style & BS_PRIMARYSTYLES;
}

bool IsCheckKind(ULONG primary)
{
    return primary == BS_CHECKBOX || primary == BS_AUTOCHECKBOX || primary == BS_3STATE || primary == BS_AUTO3STATE;
}

bool IsRadioKind(ULONG primary)
{
    return primary == BS_RADIOBUTTON || primary == BS_AUTORADIOBUTTON;
}

bool HasImage(ULONG style)
{
    return style & (BS_ICON | BS_MINIICON | BS_BITMAP);
}

// PM check states: 0 unchecked, 1 checked, 2 indeterminate.
USHORT CheckStateOf(const QAbstractButton *b)
{
    if (auto *cb = qobject_cast<const QCheckBox *>(b)) {
        switch (cb->checkState()) {
        case Qt::Checked: return 1;
        case Qt::PartiallyChecked: return 2;
        default: return 0;
        }
    }
    return b->isChecked() ? 1 : 0;
}

void SetCheckState(QAbstractButton *b, USHORT state)
{
    if (auto *cb = qobject_cast<QCheckBox *>(b)) {
        if (state == 2)
            cb->setTristate(true);
        cb->setCheckState(state == 2 ? Qt::PartiallyChecked : state ? Qt::Checked : Qt::Unchecked);
        return;
    }
    b->setChecked(state != 0);
}

QAbstractButton *PeerOf(Window *w)
{
    return w ? qobject_cast<QAbstractButton *>(w->peer.data()) : nullptr;
}

// An auto radio button holds the one check of its WS_GROUP group, however
// it was checked.
void CheckAutoRadio(Window *w, QAbstractButton *b)
{
    b->setChecked(true);
    for (Window *s : GroupOf(w))
        if (s != w && IsRadioButton(s))
            if (QAbstractButton *other = PeerOf(s))
                other->setChecked(false);
}

// What a click does to the check state, before the owner hears of it.
void AdvanceCheck(HWND hwnd, QAbstractButton *b)
{
    Window *w = Lookup(hwnd);
    if (!w)
        return;
    switch (Primary(w)) {
    case BS_AUTOCHECKBOX:
        SetCheckState(b, CheckStateOf(b) == 1 ? 0 : 1);
        break;
    case BS_AUTO3STATE:
        SetCheckState(b, USHORT((CheckStateOf(b) + 1) % 3));
        break;
    case BS_AUTORADIOBUTTON:
        CheckAutoRadio(w, b);
        break;
    default:
        // Plain check boxes and radio buttons leave the state to the owner.
        break;
    }
}

template <class Base> class ButtonPeer : public Base {
public:
    ButtonPeer(HWND hwnd, QWidget *parent) : Base(parent), hwnd_(hwnd) {}

protected:
    void nextCheckState() override { AdvanceCheck(hwnd_, this); }

    // The right button does not press a button; its window (and whoever
    // subclassed it) hears of it as WM_BUTTON2DOWN and WM_BUTTON2UP.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::RightButton)
            SendRightButton(WM_BUTTON2DOWN, event);
        else
            Base::mousePressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::RightButton) {
            SendRightButton(WM_BUTTON2UP, event);
            return;
        }
        ButtonExtra *x = ExtraOf(Lookup(hwnd_));
        if (x)
            x->pointerClick = true;
        Base::mouseReleaseEvent(event);
        if ((x = ExtraOf(Lookup(hwnd_))) != nullptr)
            x->pointerClick = false;
    }

private:
    void SendRightButton(ULONG msg, QMouseEvent *event)
    {
        if (Window *w = Lookup(hwnd_)) {
            POINTL pt = FromQt(w, event->position().toPoint());
            WinSendMsg(hwnd_, msg, MPFROM2SHORT(pt.x, pt.y), MPFROM2SHORT(0, 0));
        }
    }

    HWND hwnd_;
};

void Clicked(HWND hwnd)
{
    Window *w = Lookup(hwnd);
    if (!w || w->destroying)
        return;
    ULONG primary = Primary(w);
    if (IsCheckKind(primary) || IsRadioKind(primary)) {
        NotifyOwner(w, BN_CLICKED);
        return;
    }
    if (!w->owner)
        return;
    ButtonExtra *x = ExtraOf(w);
    ULONG msg = (w->style & BS_HELP) ? WM_HELP : (w->style & BS_SYSCOMMAND) ? WM_SYSCOMMAND : WM_COMMAND;
    WinPostMsg(w->owner, msg, MPFROMSHORT(w->id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, x && x->pointerClick));
}

void ShowIconSize(Window *w)
{
    QAbstractButton *b = PeerOf(w);
    if (!b || !HasImage(w->style))
        return;
    LONG full = WinQuerySysValue(HWND_DESKTOP, SV_CXICON);
    if (w->style & BS_MINIICON)
        full /= 2;
    // The image keeps a few pixels of the button's face around it.
    LONG side = std::clamp<LONG>(std::min(w->cx, w->cy) - 6, 8, std::max<LONG>(full, 8));
    b->setIconSize(QSize(side, side));
}

void ShowContent(Window *w)
{
    QAbstractButton *b = PeerOf(w);
    ButtonExtra *x = ExtraOf(w);
    if (!b || !x)
        return;
    bool image = HasImage(w->style);
    b->setIcon(image ? IconFromHandle(x->hImage) : QIcon());
    ShowIconSize(w);
    // An image button shows its text only when BS_TEXT asks for both;
    // otherwise its text names it for screen readers and in its tool tip.
    bool textShown = !image || (w->style & BS_TEXT);
    b->setText(textShown ? QtMnemonicText(w->text) : QString());
    QString name = textShown ? QString() : TextWithoutMnemonic(w->text).trimmed();
    b->setAccessibleName(name);
    if (!b->property(kExplicitToolTip).toBool())
        b->setToolTip(name);
}

void ApplyButtonStyle(Window *w)
{
    QAbstractButton *b = PeerOf(w);
    if (!b)
        return;
    bool tab = w->style & WS_TABSTOP;
    if (w->style & BS_NOPOINTERFOCUS)
        b->setFocusPolicy(tab ? Qt::TabFocus : Qt::NoFocus);
    else
        b->setFocusPolicy(tab ? Qt::StrongFocus : Qt::ClickFocus);
    if (auto *pb = qobject_cast<QPushButton *>(b)) {
        pb->setDefault(w->style & BS_DEFAULT);
        pb->setFlat(w->style & BS_NOBORDER);
    }
    ShowContent(w);
}

// Reads BTNCDATA; cbAvailable bounds the bytes when the caller knows them.
bool ReadButtonData(const void *p, size_t cbAvailable, USHORT &checkState, LHANDLE &image)
{
    if (!p || cbAvailable < kBtnCDataSize)
        return false;
    const auto *bytes = static_cast<const BYTE *>(p);
    USHORT cb;
    std::memcpy(&cb, bytes, sizeof cb);
    if (cb < kBtnCDataSize)
        return false;
    std::memcpy(&checkState, bytes + kCheckStateOffset, sizeof checkState);
    std::memcpy(&image, bytes + kImageOffset, sizeof image);
    return true;
}

void WriteButtonData(void *p, const QAbstractButton *b, const ButtonExtra &x)
{
    auto *bytes = static_cast<BYTE *>(p);
    USHORT cb = kBtnCDataSize, check = CheckStateOf(b), hilite = b->isDown() ? 1 : 0;
    std::memcpy(bytes, &cb, sizeof cb);
    std::memcpy(bytes + kCheckStateOffset, &check, sizeof check);
    std::memcpy(bytes + kHiliteStateOffset, &hilite, sizeof hilite);
    std::memcpy(bytes + kImageOffset, &x.hImage, sizeof x.hImage);
}

QWidget *MakeButtonPeer(HWND hwnd, QWidget *parentWidget, const CREATESTRUCT &cs)
{
    Window *w = Lookup(hwnd);
    w->extra = std::make_unique<ButtonExtra>();
    ULONG primary = cs.flStyle & BS_PRIMARYSTYLES;
    QAbstractButton *b;
    if (IsCheckKind(primary)) {
        auto *check = new ButtonPeer<QCheckBox>(hwnd, parentWidget);
        check->setTristate(primary == BS_3STATE || primary == BS_AUTO3STATE);
        b = check;
    } else if (IsRadioKind(primary)) {
        auto *radio = new ButtonPeer<QRadioButton>(hwnd, parentWidget);
        radio->setAutoExclusive(false);
        b = radio;
    } else {
        auto *push = new ButtonPeer<QPushButton>(hwnd, parentWidget);
        // Enter on a focused push button is the dialog manager's business.
        push->setAutoDefault(false);
        b = push;
    }
    QObject::connect(b, &QAbstractButton::clicked, b, [hwnd] { Clicked(hwnd); });
    return b;
}

MRESULT EXPENTRY ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window *w = Lookup(hwnd);
    if (!w)
        return nullptr;
    QAbstractButton *b = PeerOf(w);
    ButtonExtra *x = ExtraOf(w);
    bool checkable = IsCheckKind(Primary(w)) || IsRadioKind(Primary(w));
    switch (msg) {
    case WM_CREATE: {
        USHORT check = 0;
        LHANDLE image = NULLHANDLE;
        // Creation data carries no size of its own: its cb field says it.
        if (mp1 && x && ReadButtonData(mp1, kBtnCDataSize, check, image)) {
            x->hImage = image;
            if (b && checkable)
                SetCheckState(b, check);
        }
        ApplyButtonStyle(w);
        return (MRESULT)FALSE;
    }
    case WM_SETWINDOWPARAMS: {
        auto *wp = static_cast<PWNDPARAMS>(mp1);
        if (!wp)
            return (MRESULT)FALSE;
        if (wp->fsStatus & WPM_TEXT)
            w->text = wp->pszText ? std::string(wp->pszText) : std::string();
        if ((wp->fsStatus & WPM_CTLDATA) && x) {
            USHORT check = 0;
            LHANDLE image = NULLHANDLE;
            if (!ReadButtonData(wp->pCtlData, wp->cbCtlData, check, image))
                return (MRESULT)FALSE;
            x->hImage = image;
        }
        ShowContent(w);
        return (MRESULT)TRUE;
    }
    case WM_QUERYWINDOWPARAMS: {
        auto *wp = static_cast<PWNDPARAMS>(mp1);
        if (!wp)
            return (MRESULT)FALSE;
        AnswerTextQuery(*wp, w->text);
        if (wp->fsStatus & WPM_CBCTLDATA)
            wp->cbCtlData = kBtnCDataSize;
        if ((wp->fsStatus & WPM_CTLDATA) && wp->pCtlData && wp->cbCtlData >= kBtnCDataSize && b && x)
            WriteButtonData(wp->pCtlData, b, *x);
        return (MRESULT)TRUE;
    }
    case BM_CLICK:
        if (b)
            b->click();
        return nullptr;
    case BM_QUERYCHECK:
        return MRFROMSHORT(b && checkable ? CheckStateOf(b) : 0);
    case BM_SETCHECK: {
        if (!b || !checkable)
            return MRFROMSHORT(0);
        USHORT old = CheckStateOf(b);
        USHORT state = std::min<USHORT>(SHORT1FROMMP(mp1), 2);
        if (state && Primary(w) == BS_AUTORADIOBUTTON)
            CheckAutoRadio(w, b);
        else
            SetCheckState(b, state);
        return MRFROMSHORT(old);
    }
    case BM_QUERYCHECKINDEX: {
        if (!IsRadioButton(w))
            return MRFROMSHORT(-1);
        SHORT index = 0;
        for (Window *s : GroupOf(w)) {
            if (!IsRadioButton(s))
                continue;
            if (QAbstractButton *sb = PeerOf(s); sb && sb->isChecked())
                return MRFROMSHORT(index);
            ++index;
        }
        return MRFROMSHORT(-1);
    }
    case BM_QUERYHILITE:
        return (MRESULT)(uintptr_t)(b && b->isDown());
    case BM_SETHILITE: {
        bool old = b && b->isDown();
        if (b)
            b->setDown(SHORT1FROMMP(mp1));
        return (MRESULT)(uintptr_t)old;
    }
    case BM_SETDEFAULT: {
        if (!IsPushButton(w))
            return (MRESULT)FALSE;
        ULONG old = w->style;
        if (SHORT1FROMMP(mp1))
            w->style |= BS_DEFAULT;
        else
            w->style &= ~BS_DEFAULT;
        if (old != w->style)
            ApplyButtonStyle(w);
        return (MRESULT)TRUE;
    }
    case WM_SIZE:
        ShowIconSize(w);
        return nullptr;
    case WMP_STYLECHANGED:
        ApplyButtonStyle(w);
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

void RegisterButtonClass()
{
    WinSystem::Get().RegisterSystemClass(WC_BUTTON, ButtonProc, CS_PARENTCLIP | CS_SYNCPAINT, 0, MakeButtonPeer);
}

} // namespace pm::win
