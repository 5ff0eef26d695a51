// Dialogs: templates from the compiled resources created in dialog units of
// the dialog font, the modal loop, the default dialog procedure with the
// keyboard interface (Enter, Escape, Tab, arrows within a group, mnemonics)
// and the dialog-item calls. A dialog is a WC_FRAME window whose procedure
// is the dialog procedure; its controls are its children, placed in its own
// coordinates, and are owned by it. The Win* calls may come from any thread:
// the work is carried to the window-system thread, where the rest runs.
#include "win/dialog.h"
#include "win/accessible.h"

#include "res/res.h"
#include "win/controls.h"
#include "win/frame.h"
#include "win/menu.h"
#include "win/peer.h"
#include "win/placement.h"
#include "win/testhooks.h"

#include <QDialog>
#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pm::win {

// ---------------------------------------------------------------------------
// Text

namespace {

// The mnemonic marker of a PM text: the first "~" that a character follows
// and that is not one of a doubled "~~", which stands for a "~" of its own.
// Returns the offset of the "~", or npos.
size_t MarkerOf(std::string_view text)
{
    for (size_t at = text.find('~'); at != std::string_view::npos && at + 1 < text.size();
         at = text.find('~', at + 2)) {
        if (text[at + 1] != '~')
            return at;
    }
    return std::string_view::npos;
}

// The text with its marker (at marker, or none for npos) turned into
// sMarker, every "~~" into one "~" and every "&" into sAmpersand.
QString ConvertMnemonicText(std::string_view text, std::string_view sMarker, std::string_view sAmpersand)
{
    size_t marker = MarkerOf(text);
    std::string out;
    out.reserve(text.size() + 4);
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == marker)
            out += sMarker;
        else if (text[i] == '~' && i + 1 < text.size() && text[i + 1] == '~')
            out += text[i++];
        else if (text[i] == '&')
            out += sAmpersand;
        else
            out += text[i];
    }
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

} // namespace

QString QtMnemonicText(std::string_view text)
{
    return ConvertMnemonicText(text, "&", "&&");
}

QString TextWithoutMnemonic(std::string_view text)
{
    return ConvertMnemonicText(text, "", "&");
}

char32_t MnemonicOf(std::string_view text)
{
    size_t marker = MarkerOf(text);
    if (marker == std::string_view::npos)
        return 0;
    std::string_view rest = text.substr(marker + 1);
    size_t len = 1;
    while (len < rest.size() && len < 4 && (uchar(rest[len]) & 0xc0) == 0x80)
        ++len;
    QList<uint> ucs = QString::fromUtf8(rest.data(), qsizetype(len)).toLower().toUcs4();
    return ucs.isEmpty() ? 0 : char32_t(ucs.front());
}

size_t Utf8Prefix(std::string_view text, size_t cb)
{
    if (text.size() <= cb)
        return text.size();
    size_t n = cb;
    while (n > 0 && (uchar(text[n]) & 0xc0) == 0x80)
        --n;
    return n;
}

LONG DialogCharWidth(const QFont &font)
{
    static const QString kLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    LONG cx = QFontMetrics(font).horizontalAdvance(kLetters);
    return std::max<LONG>((cx + LONG(kLetters.size()) / 2) / LONG(kLetters.size()), 1);
}

void AnswerTextQuery(WNDPARAMS &wp, std::string_view text)
{
    // The text first: WPM_CCHTEXT overwrites the buffer size it would use.
    if ((wp.fsStatus & WPM_TEXT) && wp.pszText && wp.cchText > 0) {
        size_t n = Utf8Prefix(text, wp.cchText - 1);
        std::memcpy(wp.pszText, text.data(), n);
        wp.pszText[n] = '\0';
    }
    if (wp.fsStatus & WPM_CCHTEXT)
        wp.cchText = ULONG(text.size());
    if (wp.fsStatus & WPM_CBCTLDATA)
        wp.cbCtlData = 0;
    if (wp.fsStatus & WPM_CBPRESPARAMS)
        wp.cbPresParams = 0;
}

// ---------------------------------------------------------------------------
// Windows of a dialog

bool IsClass(const Window *w, const char *wc)
{
    return w && w->cls && w->cls->name == wc;
}

bool IsDialog(const Window *w)
{
    FrameExtra *fx = FrameOf(const_cast<Window *>(w));
    return fx && fx->isDialog;
}

bool IsPushButton(const Window *w)
{
    ULONG primary = w ? w->style & BS_PRIMARYSTYLES : 0;
    return IsClass(w, WC_BUTTON) && (primary == BS_PUSHBUTTON || primary == BS_USERBUTTON);
}

bool IsRadioButton(const Window *w)
{
    ULONG primary = w ? w->style & BS_PRIMARYSTYLES : 0;
    return IsClass(w, WC_BUTTON) && (primary == BS_RADIOBUTTON || primary == BS_AUTORADIOBUTTON);
}

bool IsAutoRadioButton(const Window *w)
{
    return IsClass(w, WC_BUTTON) && (w->style & BS_PRIMARYSTYLES) == BS_AUTORADIOBUTTON;
}

Window *DialogOf(Window *w)
{
    for (Window *p = w ? Lookup(w->parent) : nullptr; p; p = Lookup(p->parent))
        if (IsDialog(p))
            return p;
    return nullptr;
}

namespace {

// Children that take part in dialog navigation: menus (the system menu) are
// the frame's, not the dialog's.
std::vector<Window *> NavigableChildren(Window *parent)
{
    std::vector<Window *> out;
    for (HWND h : parent->children)
        if (Window *c = Lookup(h); c && !IsClass(c, WC_MENU))
            out.push_back(c);
    return out;
}

void CollectControls(Window *parent, std::vector<Window *> &out)
{
    for (Window *c : NavigableChildren(parent)) {
        if (IsDialog(c))
            continue;
        out.push_back(c);
        CollectControls(c, out);
    }
}

} // namespace

std::vector<Window *> DialogControls(Window *dlg)
{
    std::vector<Window *> out;
    if (dlg)
        CollectControls(dlg, out);
    return out;
}

std::vector<Window *> GroupOf(Window *w)
{
    Window *parent = w ? Lookup(w->parent) : nullptr;
    if (!parent)
        return w ? std::vector<Window *>{w} : std::vector<Window *>{};
    std::vector<Window *> siblings = NavigableChildren(parent);
    auto it = std::find(siblings.begin(), siblings.end(), w);
    if (it == siblings.end())
        return {w};
    size_t i = size_t(it - siblings.begin());
    size_t first = i;
    while (first > 0 && !(siblings[first]->style & WS_GROUP))
        --first;
    size_t end = i + 1;
    while (end < siblings.size() && !(siblings[end]->style & WS_GROUP))
        ++end;
    return std::vector<Window *>(siblings.begin() + first, siblings.begin() + end);
}

MRESULT NotifyOwner(Window *w, USHORT usCode)
{
    if (!w || w->destroying || !w->owner)
        return nullptr;
    Window *owner = Lookup(w->owner);
    if (!owner || owner->destroying)
        return nullptr;
    return WinSendMsg(w->owner, WM_CONTROL, MPFROM2SHORT(w->id, usCode), MPFROMHWND(w->hwnd));
}

void MakeQtDialogFrame(QWidget *dialog)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint);
    KeepOfferedStates(dialog);
}

bool PassKeyToDialog(Window *control, const QKeyEvent *ke)
{
    Window *dlg = DialogOf(control);
    if (!dlg)
        return false;
    MPARAM mp1, mp2;
    TranslateKey(ke, false, mp1, mp2);
    return WinSendMsg(dlg->hwnd, WM_CHAR, mp1, mp2) != nullptr;
}

// ---------------------------------------------------------------------------
// Modal runs

OwnerLock::OwnerLock(HWND hwndOwner, HWND hwndModal)
{
    Window *top = TopLevelOf(Lookup(hwndOwner));
    if (!top || top->hwnd == hwndModal)
        return;
    top_ = top->hwnd;
    if (top->style & WS_DISABLED)
        return;
    top->style |= WS_DISABLED;
    disabled_ = true;
    CallProc(top, WM_ENABLE, MPFROMSHORT(FALSE), nullptr);
}

OwnerLock::~OwnerLock()
{
    if (!disabled_)
        return;
    if (Window *top = Lookup(top_)) {
        top->style &= ~WS_DISABLED;
        CallProc(top, WM_ENABLE, MPFROMSHORT(TRUE), nullptr);
    }
}

QWidget *OwnerLock::ModalParent() const
{
    Window *top = Lookup(top_);
    return top && top->peer ? top->peer->window() : nullptr;
}

ArrowPointer::ArrowPointer() : previous_(WinQueryPointer(HWND_DESKTOP))
{
    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
}

ArrowPointer::~ArrowPointer()
{
    WinSetPointer(HWND_DESKTOP, previous_);
}

namespace {

// ---------------------------------------------------------------------------
// The keyboard interface

bool ShownIn(const Window *c, const Window *dlg)
{
    for (const Window *p = c; p && p != dlg; p = Lookup(p->parent))
        if (!(p->style & WS_VISIBLE))
            return false;
    return true;
}

bool EnabledIn(const Window *c, const Window *dlg)
{
    for (const Window *p = c; p && p != dlg; p = Lookup(p->parent))
        if (p->style & WS_DISABLED)
            return false;
    return true;
}

bool Usable(const Window *c, const Window *dlg)
{
    return c->peer && ShownIn(c, dlg) && EnabledIn(c, dlg);
}

bool SameGroup(Window *a, Window *b)
{
    std::vector<Window *> ga = GroupOf(a), gb = GroupOf(b);
    return !ga.empty() && !gb.empty() && ga.front() == gb.front();
}

// The radio button of a group that Tab lands on: the checked one.
Window *CheckedInGroup(Window *radio, Window *dlg)
{
    for (Window *s : GroupOf(radio))
        if (IsRadioButton(s) && Usable(s, dlg) && WinSendMsg(s->hwnd, BM_QUERYCHECK, nullptr, nullptr))
            return s;
    return radio;
}

} // namespace

void Focus(Window *c, Qt::FocusReason reason)
{
    if (c && c->peer)
        c->peer->setFocus(reason);
}

// The control of the dialog that has the focus, or NULL when the focus is
// elsewhere (another window, or a dialog inside this one).
Window *FocusIn(Window *dlg)
{
    Window *f = Lookup(WindowFromPeer(QApplication::focusWidget()));
    return f && f != dlg && DialogOf(f) == dlg ? f : nullptr;
}

// The next WS_TABSTOP control after (or before) the focus; a radio group
// counts as one stop, entered at its checked button.
Window *NextTabStop(Window *dlg, Window *from, bool forward)
{
    std::vector<Window *> list = DialogControls(dlg);
    int n = int(list.size());
    if (n == 0)
        return nullptr;
    int cur = from ? int(std::find(list.begin(), list.end(), from) - list.begin()) : -1;
    if (cur >= n)
        cur = -1;
    for (int k = 1; k <= n; ++k) {
        int i = cur < 0 ? (forward ? k - 1 : n - k) : ((cur + (forward ? k : -k)) % n + n) % n;
        Window *c = list[size_t(i)];
        if (c == from || !(c->style & WS_TABSTOP) || !Usable(c, dlg))
            continue;
        if (from && IsRadioButton(from) && IsRadioButton(c) && SameGroup(c, from))
            continue;
        return IsRadioButton(c) ? CheckedInGroup(c, dlg) : c;
    }
    return nullptr;
}

namespace {

bool MoveTab(Window *dlg, bool forward)
{
    Window *from = FocusIn(dlg);
    if (MoveTabAcrossNotebook(dlg, from, forward))
        return true;
    Window *target = NextTabStop(dlg, from, forward);
    Focus(target, forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// Arrows move among the controls of the focused button's group; an auto
// radio button that the focus reaches is checked, as a click would.
bool MoveInGroup(Window *dlg, int step)
{
    Window *focus = FocusIn(dlg);
    if (!focus || !IsClass(focus, WC_BUTTON))
        return false;
    std::vector<Window *> members;
    for (Window *c : GroupOf(focus))
        if (c == focus || (Usable(c, dlg) && !IsClass(c, WC_STATIC) && !IsDialog(c)))
            members.push_back(c);
    int m = int(members.size());
    int at = int(std::find(members.begin(), members.end(), focus) - members.begin());
    Window *target = members[size_t(((at + step) % m + m) % m)];
    if (target == focus)
        return true;
    Focus(target, Qt::OtherFocusReason);
    if (IsAutoRadioButton(target))
        WinSendMsg(target->hwnd, BM_CLICK, nullptr, nullptr);
    return true;
}

// Enter clicks the focused push button, else the default push button.
bool PressDefault(Window *dlg)
{
    Window *focus = FocusIn(dlg);
    if (IsPushButton(focus) && Usable(focus, dlg)) {
        WinSendMsg(focus->hwnd, BM_CLICK, nullptr, nullptr);
        return true;
    }
    for (Window *c : DialogControls(dlg)) {
        if (IsPushButton(c) && (c->style & BS_DEFAULT) && Usable(c, dlg)) {
            WinSendMsg(c->hwnd, BM_CLICK, nullptr, nullptr);
            return true;
        }
    }
    return false;
}

bool HasMnemonic(const Window *c)
{
    if (IsClass(c, WC_BUTTON))
        return true;
    return IsClass(c, WC_STATIC) && (c->style & 0x000f) == SS_TEXT && (c->style & DT_MNEMONIC);
}

// A button's mnemonic clicks it (focusing a check box or radio button
// first); a static text's focuses the control after it.
bool Mnemonic(Window *dlg, char32_t ch)
{
    std::vector<Window *> list = DialogControls(dlg);
    for (size_t i = 0; i < list.size(); ++i) {
        Window *c = list[i];
        if (!HasMnemonic(c) || !Usable(c, dlg) || MnemonicOf(c->text) != ch)
            continue;
        if (IsClass(c, WC_BUTTON)) {
            if (!IsPushButton(c))
                Focus(c, Qt::ShortcutFocusReason);
            WinSendMsg(c->hwnd, BM_CLICK, nullptr, nullptr);
            return true;
        }
        for (size_t j = i + 1; j < list.size(); ++j) {
            if (!IsClass(list[j], WC_STATIC) && Usable(list[j], dlg)) {
                Focus(list[j], Qt::ShortcutFocusReason);
                break;
            }
        }
        return true;
    }
    return false;
}

char32_t LowerChar(USHORT ch)
{
    QList<uint> ucs = QString(QChar(ch)).toLower().toUcs4();
    return ucs.isEmpty() ? 0 : char32_t(ucs.front());
}

bool DialogKey(Window *dlg, MPARAM mp1, MPARAM mp2)
{
    USHORT fs = SHORT1FROMMP(mp1);
    if (fs & KC_KEYUP)
        return false;
    USHORT ch = SHORT1FROMMP(mp2), vk = SHORT2FROMMP(mp2);
    if (fs & KC_VIRTUALKEY) {
        switch (vk) {
        case VK_ESC:
            WinPostMsg(dlg->hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
            return true;
        case VK_NEWLINE:
        case VK_ENTER:
            return PressDefault(dlg);
        case VK_TAB:
            return MoveTab(dlg, !(fs & KC_SHIFT));
        case VK_BACKTAB:
            return MoveTab(dlg, false);
        case VK_UP:
        case VK_LEFT:
            return MoveInGroup(dlg, -1);
        case VK_DOWN:
        case VK_RIGHT:
            return MoveInGroup(dlg, +1);
        default:
            break;
        }
    }
    if ((fs & KC_CHAR) && ch && !(fs & KC_CTRL)) {
        // A mnemonic alone counts while the focus is on a button, where a
        // letter has no other use; elsewhere it takes Alt.
        if ((fs & KC_ALT) || IsClass(FocusIn(dlg), WC_BUTTON))
            return Mnemonic(dlg, LowerChar(ch));
    }
    return false;
}

// Keys reach a dialog's WM_CHAR two ways. Keys the focused control leaves
// unused travel up to the dialog's peer (a top-level dialog's peer does not
// turn them into WM_CHAR itself, a child dialog's PeerWidget does). Tab and,
// on buttons, the arrows go to the dialog before the control sees them, so
// that the focus moves as PM's dialog manager moves it.
class DialogKeys : public QObject {
public:
    bool eventFilter(QObject *obj, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *widget = qobject_cast<QWidget *>(obj);
        if (!widget)
            return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        if (widget->isWindow()) {
            Window *w = Lookup(WindowFromPeer(widget));
            if (!w || w->peer != widget || !IsDialog(w))
                return false;
            return SendChar(w, ke);
        }
        if (widget != QApplication::focusWidget() || (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        int key = ke->key();
        bool tab = key == Qt::Key_Tab || key == Qt::Key_Backtab;
        bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
        if (!tab && !arrow)
            return false;
        // A Qt window of its own (a message box) only borrows its parent's
        // handle: its keys are its own.
        Window *c = Lookup(WindowFromPeer(widget));
        if (!c || !c->peer || c->peer->window() != widget->window())
            return false;
        Window *dlg = IsDialog(c) ? c : DialogOf(c);
        if (!dlg || (arrow && !IsClass(c, WC_BUTTON)))
            return false;
        return SendChar(dlg, ke);
    }

private:
    static bool SendChar(Window *dlg, QKeyEvent *ke)
    {
        MPARAM mp1, mp2;
        TranslateKey(ke, false, mp1, mp2);
        if (!WinSendMsg(dlg->hwnd, WM_CHAR, mp1, mp2))
            return false;
        ke->accept();
        return true;
    }
};

void InstallDialogKeys()
{
    static DialogKeys *filter = [] {
        auto *f = new DialogKeys; // lives as long as the process
        QApplication::instance()->installEventFilter(f);
        return f;
    }();
    (void)filter;
}

// ---------------------------------------------------------------------------
// Loading templates

struct DialogUnits {
    LONG cxChar;
    LONG cyChar;
    LONG X(LONG du) const { return du * cxChar / 4; }
    LONG Y(LONG du) const { return du * cyChar / 8; }
};

// A PRESPARAMS block (cb, then id, cb and value of each parameter) built
// from a template's parameters.
std::vector<BYTE> PresParamBlock(const RESPRESPARAM *params, ULONG count)
{
    std::vector<BYTE> block;
    if (!params || count == 0)
        return block;
    auto put = [&block](ULONG v) {
        BYTE b[4];
        std::memcpy(b, &v, 4);
        block.insert(block.end(), b, b + 4);
    };
    put(0);
    for (ULONG i = 0; i < count; ++i) {
        put(params[i].id);
        put(params[i].ab ? params[i].cb : 0);
        if (params[i].ab)
            block.insert(block.end(), params[i].ab, params[i].ab + params[i].cb);
    }
    ULONG cb = ULONG(block.size() - 4);
    std::memcpy(block.data(), &cb, 4);
    return block;
}

// Template control data as a control may read it: controls take their size
// from the leading cb word, so the copy holds at least that many bytes.
std::vector<BYTE> ControlData(const RESDLGITEM &item)
{
    if (!item.pCtlData || item.cbCtlData == 0)
        return {};
    size_t size = item.cbCtlData;
    if (item.cbCtlData >= 2) {
        USHORT cb;
        std::memcpy(&cb, item.pCtlData, 2);
        size = std::max<size_t>(size, cb);
    }
    std::vector<BYTE> data(std::max<size_t>(size, 4), 0);
    std::memcpy(data.data(), item.pCtlData, item.cbCtlData);
    return data;
}

QFont TemplateFont(const RESDLGITEM &item, Window *parent)
{
    for (ULONG i = 0; i < item.cPresParams; ++i) {
        const RESPRESPARAM &pp = item.aPresParams[i];
        if (pp.id == PP_FONTNAMESIZE && pp.ab && pp.cb > 0) {
            std::string name(reinterpret_cast<const char *>(pp.ab), strnlen(reinterpret_cast<const char *>(pp.ab), pp.cb));
            return FontFromNameSize(name.c_str());
        }
    }
    return parent && parent->peer ? parent->peer->font() : QApplication::font();
}

QWidget *OwnerWindowOf(HWND hwndOwner)
{
    Window *top = TopLevelOf(Lookup(hwndOwner));
    return top && top->peer ? top->peer->window() : nullptr;
}

DialogUnits UnitsOf(const QFont &font)
{
    return DialogUnits{DialogCharWidth(font), std::max(QFontMetrics(font).height(), 1)};
}

// A top-level dialog larger than the screen's room is laid out in a smaller
// font, whose dialog units are smaller, until it fits; below a size that
// still reads it stays as large and is cut to the screen instead.
QFont FontThatFits(const RESDLGITEM &item, QFont font, HWND hwndOwner)
{
    constexpr double kSmallestPoints = 6;
    QSize room = RoomOnScreen(OwnerWindowOf(hwndOwner));
    if (font.pointSizeF() <= 0)
        font.setPointSizeF(QFontInfo(font).pointSizeF());
    for (;;) {
        DialogUnits du = UnitsOf(font);
        if ((du.X(item.cx) <= room.width() && du.Y(item.cy) <= room.height()) ||
            font.pointSizeF() - 0.5 < kSmallestPoints)
            return font;
        font.setPointSizeF(font.pointSizeF() - 0.5);
    }
}

// Where a top-level dialog goes: centred on its owner's window, or on the
// screen without one; FS_SCREENALIGN takes the template position on the
// screen and FS_MOUSEALIGN relative to the pointer. It stays on the screen,
// cut to it where it is larger still.
QRect PlaceTopLevel(const RESDLGITEM &item, const DialogUnits &du, HWND hwndOwner, LONG cx, LONG cy)
{
    QWidget *ownerWindow = OwnerWindowOf(hwndOwner);
    QRect r;
    if (item.flStyle & (FS_SCREENALIGN | FS_MOUSEALIGN)) {
        POINTL pt{du.X(item.x), du.Y(item.y)};
        if (item.flStyle & FS_MOUSEALIGN) {
            POINTL ptr;
            WinQueryPointerPos(HWND_DESKTOP, &ptr);
            pt.x += ptr.x;
            pt.y += ptr.y;
        }
        r = OnScreen(QRect(pt.x, DesktopHeight() - pt.y - cy, cx, cy), FrameMargins(ownerWindow));
    } else {
        r = CentredOn(ownerWindow, QSize(cx, cy));
    }
    return r;
}

ULONG FrameFlagsOf(const RESDLGITEM &item)
{
    ULONG fcf = item.flCreateFlags;
    if (item.flStyle & FS_DLGBORDER)
        fcf |= FCF_DLGBORDER;
    if (item.flStyle & FS_SIZEBORDER)
        fcf |= FCF_SIZEBORDER;
    if (item.flStyle & FS_BORDER)
        fcf |= FCF_BORDER;
    return fcf;
}

bool CreateItems(HWND hwndParent, HWND hwndDlg, const RESDLGITEM *items, ULONG count, const DialogUnits &du,
                 HMODULE hmod)
{
    for (ULONG i = 0; i < count; ++i) {
        const RESDLGITEM &item = items[i];
        std::vector<BYTE> pp = PresParamBlock(item.aPresParams, item.cPresParams);
        std::vector<BYTE> ctl = ControlData(item);
        // Created at the bottom of the z-order, one after the other, the
        // children keep the template order that tabbing and groups follow.
        HWND h = CreateWindowHere(hwndParent, item.pszClass, item.pszText, item.flStyle, du.X(item.x), du.Y(item.y),
                                  du.X(item.cx), du.Y(item.cy), hwndDlg, HWND_BOTTOM, item.id & 0xffff,
                                  ctl.empty() ? nullptr : ctl.data(), pp.empty() ? nullptr : pp.data());
        if (!h)
            return false;
        Window *c = Lookup(h);
        // An icon named by id comes from the dialog's own module.
        if (hmod && IsClass(c, WC_STATIC) && (item.flStyle & 0x000f) == SS_ICON && item.pszText &&
            item.pszText[0] == '#') {
            if (HPOINTER icon = WinLoadPointer(HWND_DESKTOP, hmod, ULONG(std::strtoul(item.pszText + 1, nullptr, 10))))
                WinSendMsg(h, SM_SETHANDLE, MPFROMLONG(icon), nullptr);
        }
        if (!CreateItems(h, hwndDlg, item.aChildren, item.cChildren, du, hmod))
            return false;
    }
    return true;
}

// A static text's mnemonic focuses the next control that is not a static.
void LinkMnemonics(Window *dlg)
{
    std::vector<Window *> list = DialogControls(dlg);
    for (size_t i = 0; i < list.size(); ++i) {
        Window *c = list[i];
        if (!IsClass(c, WC_STATIC) || !HasMnemonic(c) || !MnemonicOf(c->text))
            continue;
        for (size_t j = i + 1; j < list.size(); ++j) {
            if (!IsClass(list[j], WC_STATIC)) {
                SetStaticBuddy(c->hwnd, list[j]->hwnd);
                break;
            }
        }
    }
}

// A static text just before a control in the template labels it, as a
// screen reader expects of a label: the control takes its text as its
// name. Buttons and statics carry names of their own.
void LabelControls(Window *dlg)
{
    std::vector<Window *> list = DialogControls(dlg);
    for (size_t i = 0; i + 1 < list.size(); ++i) {
        Window *label = list[i], *c = list[i + 1];
        if (!IsClass(label, WC_STATIC) || (label->style & 0x000f) != SS_TEXT || IsClass(c, WC_STATIC) ||
            IsClass(c, WC_BUTTON))
            continue;
        QString name = TextWithoutMnemonic(label->text).trimmed();
        if (name.endsWith(u':'))
            name.chop(1);
        if (!name.isEmpty())
            NameForScreenReaders(c->peer, name);
    }
}

// A field's text line in its parent's PM coordinates: an entry field's
// margin lies evenly around it, and a combination box shows its field at
// the top of its rectangle. FALSE for controls that are no field.
bool FieldLine(Window *c, LONG &yBottom, LONG &yTop)
{
    yTop = c->y + c->cy;
    if (IsClass(c, WC_ENTRYFIELD) || IsClass(c, WC_SPINBUTTON))
        yBottom = c->y;
    else if (IsClass(c, WC_COMBOBOX))
        yBottom = yTop - ComboFieldHeight(c);
    else
        return false;
    return true;
}

// Twice the middle of a one-line static text's line as its alignment draws
// it (twice, so that an odd height does not move a text by rounding).
LONG TextLineMiddle2(const Window *label)
{
    LONG line = std::min<LONG>(label->cy, QFontMetrics(label->peer->font()).height());
    if (label->style & DT_VCENTER)
        return 2 * label->y + label->cy;
    if (label->style & DT_BOTTOM)
        return 2 * label->y + line;
    return 2 * (label->y + label->cy) - line;
}

// A template puts a static text on the same line of dialog units as the
// field it names, but a field's frame here is taller than a line of text
// and a combination box shows its field at the top of its rectangle: the
// text of a static that lies left of a field and overlaps its line is moved
// to the middle of that line.
void CentreLabelsOnFields(Window *dlg)
{
    std::vector<Window *> list = DialogControls(dlg);
    for (Window *label : list) {
        if (!IsClass(label, WC_STATIC) || (label->style & 0x000f) != SS_TEXT || (label->style & DT_WORDBREAK) ||
            !label->peer)
            continue;
        // Of the fields it overlaps (crowded fields' frames overlap each
        // other's lines), the one whose line is nearest to the text's.
        LONG text2 = TextLineMiddle2(label), middle2 = text2;
        bool found = false;
        for (Window *c : list) {
            LONG bottom, top;
            if (c->parent != label->parent || label->x + label->cx / 2 >= c->x || !FieldLine(c, bottom, top) ||
                label->y >= top || bottom >= label->y + label->cy)
                continue;
            if (!found || std::abs(bottom + top - text2) < std::abs(middle2 - text2))
                middle2 = bottom + top;
            found = true;
        }
        if (LONG dy = (middle2 - text2) / 2) {
            label->y += dy;
            ApplyGeometry(label);
        }
    }
}

HWND LoadDialog(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, const RESDLGITEM &item,
                PVOID pCreateParams, bool show)
{
    if (!item.pszClass || std::strcmp(item.pszClass, WC_FRAME) != 0)
        return NULLHANDLE;
    bool topLevel = hwndParent == HWND_DESKTOP;
    Window *parent = topLevel ? nullptr : Lookup(hwndParent);
    if (!topLevel && !parent)
        return NULLHANDLE;
    InstallDialogKeys();

    QFont templateFont = TemplateFont(item, parent);
    QFont font = topLevel ? FontThatFits(item, templateFont, hwndOwner) : templateFont;
    DialogUnits du = UnitsOf(font);
    ULONG fcf = FrameFlagsOf(item);
    LONG cx = du.X(item.cx), cy = du.Y(item.cy);
    // The desktop's window manager draws the title bar outside the window,
    // so the whole template height is room for the controls: a template
    // that counts its title inside keeps its top controls visible.
    POINTL pt{du.X(item.x), du.Y(item.y)};
    if (topLevel) {
        RECTL at = DesktopRect(PlaceTopLevel(item, du, hwndOwner, cx, cy));
        pt = POINTL{at.xLeft, at.yBottom};
        cx = at.xRight - at.xLeft;
        cy = at.yTop - at.yBottom;
    }

    std::vector<BYTE> pp = PresParamBlock(item.aPresParams, item.cPresParams);
    HWND hwndDlg = CreateWindowHere(hwndParent, WC_FRAME, item.pszText, item.flStyle & ~WS_VISIBLE, pt.x, pt.y, cx,
                                    cy, hwndOwner, HWND_TOP, item.id & 0xffff, &fcf,
                                    pp.empty() ? nullptr : pp.data());
    Window *w = Lookup(hwndDlg);
    FrameExtra *fx = FrameOf(w);
    if (!fx) {
        if (hwndDlg)
            WinDestroyWindow(hwndDlg);
        return NULLHANDLE;
    }
    fx->isDialog = true;
    fx->dismissed = false;
    fx->result = 0;
    // The controls and the pages loaded into them later take the smaller
    // font from the dialog.
    if (font != templateFont)
        w->peer->setFont(font);
    w->pfnwp = pfnDlgProc ? pfnDlgProc : WinDefDlgProc;
    UpdateWindowTitle(w);
    if (fcf & FCF_SYSMENU)
        CreateSystemMenu(hwndDlg);
    if (!CreateItems(hwndDlg, hwndDlg, item.aChildren, item.cChildren, du, hmod)) {
        WinDestroyWindow(hwndDlg);
        return NULLHANDLE;
    }
    LinkMnemonics(w);
    LabelControls(w);
    CentreLabelsOnFields(w);

    Window *first = NextTabStop(w, nullptr, true);
    HWND hwndFirst = first ? first->hwnd : NULLHANDLE;
    MRESULT focusSet = WinSendMsg(hwndDlg, WM_INITDLG, MPFROMHWND(hwndFirst), pCreateParams);
    if (!(w = Lookup(hwndDlg)))
        return NULLHANDLE;
    // A page inside another window takes the focus only when it shows.
    if (!focusSet && Lookup(hwndFirst) && (topLevel || WinIsWindowVisible(hwndDlg)))
        Focus(Lookup(hwndFirst), Qt::OtherFocusReason);
    fx = FrameOf(w);
    if (show && (item.flStyle & WS_VISIBLE) && !fx->dismissed)
        WinShowWindow(hwndDlg, TRUE);
    return hwndDlg;
}

// The modal loop: the dialog shows, its owner's window is disabled, and the
// thread's messages are dispatched until the dialog is dismissed.
ULONG ProcessDialogHere(HWND hwndDlg)
{
    Window *w = Lookup(hwndDlg);
    FrameExtra *fx = FrameOf(w);
    MsgQueue *q = WinSystem::Get().CurrentQueue();
    if (!fx || !fx->isDialog || !q)
        return DID_ERROR;
    if (fx->dismissed) {
        // Dismissed while it was being set up: it is not shown at all.
        fx->dismissed = false;
        return fx->result;
    }
    ULONG result = 0;
    QPointer<QWidget> ownerWindow;
    {
        OwnerLock lock(w->owner, hwndDlg);
        ownerWindow = lock.ModalParent();
        QWidget *peer = w->peer;
        bool topLevel = peer && peer->isWindow();
        if (topLevel) {
            // Qt takes a change of modality only while the window is hidden.
            if (peer->isVisible())
                peer->hide();
            peer->setWindowModality(ownerWindow ? Qt::WindowModal : Qt::ApplicationModal);
        }
        WinShowWindow(hwndDlg, TRUE);
        if (topLevel) {
            peer->raise();
            peer->activateWindow();
        }
        if (pm::test::DialogHandler handler = pm::test::TakeDialogHandler())
            handler(hwndDlg);
        // A quit ends the dialog as refused; the outer loop still sees it.
        RunModalLoop([&] {
            fx = FrameOf(Lookup(hwndDlg));
            if (!fx)
                return true; // destroyed under the loop
            if (!fx->dismissed)
                return false;
            result = fx->result;
            fx->dismissed = false;
            return true;
        });
        if ((w = Lookup(hwndDlg)) != nullptr) {
            if (w->style & WS_VISIBLE)
                WinShowWindow(hwndDlg, FALSE);
            if (w->peer && w->peer->isWindow())
                w->peer->setWindowModality(Qt::NonModal);
        }
    }
    if (ownerWindow && ownerWindow->isVisible())
        ownerWindow->activateWindow();
    return result;
}

} // namespace

MRESULT EXPENTRY QtDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window *w = Lookup(hwnd);
    auto *dlg = w ? qobject_cast<QDialog *>(w->peer.data()) : nullptr;
    switch (msg) {
    case WM_COMMAND:
        if (dlg && SHORT1FROMMP(mp1) == DID_OK)
            dlg->accept();
        else if (dlg && SHORT1FROMMP(mp1) == DID_CANCEL)
            dlg->reject();
        return nullptr;
    case WM_CLOSE:
        if (dlg)
            dlg->reject();
        return nullptr;
    case WM_HELP:
        // A standard dialog is a frame of its own: the help manager looks its
        // id up first, before the window that opened it.
        if (GetHooks().help)
            return (MRESULT)(uintptr_t)GetHooks().help(hwnd, SHORT1FROMMP(mp1));
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace pm::win

using namespace pm::win;

HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, PVOID pCreateParams)
{
    const RESDLGTEMPLATE *t = ResQueryDialog(hmod, idDlg);
    if (!t || !t->pDialog || !HaveWindowSystem())
        return NULLHANDLE;
    return HWND(uintptr_t(RunOnGuiThread([&]() -> MRESULT {
        return (MRESULT)(uintptr_t)LoadDialog(hwndParent, hwndOwner, pfnDlgProc, hmod, *t->pDialog, pCreateParams,
                                              true);
    })));
}

ULONG WinProcessDlg(HWND hwndDlg)
{
    if (!Lookup(hwndDlg) || !HaveWindowSystem())
        return DID_ERROR;
    return ULONG(uintptr_t(RunOnGuiThread([&]() -> MRESULT {
        return (MRESULT)(uintptr_t)ProcessDialogHere(hwndDlg);
    })));
}

ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, PVOID pCreateParams)
{
    const RESDLGTEMPLATE *t = ResQueryDialog(hmod, idDlg);
    if (!t || !t->pDialog || !HaveWindowSystem())
        return DID_ERROR;
    return ULONG(uintptr_t(RunOnGuiThread([&]() -> MRESULT {
        HWND hwndDlg = LoadDialog(hwndParent, hwndOwner, pfnDlgProc, hmod, *t->pDialog, pCreateParams, false);
        if (!hwndDlg)
            return (MRESULT)(uintptr_t)DID_ERROR;
        ULONG result = ProcessDialogHere(hwndDlg);
        WinDestroyWindow(hwndDlg);
        return (MRESULT)(uintptr_t)result;
    })));
}

BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult)
{
    return WithWindow<BOOL>(hwndDlg, FALSE, [&](Window *w) -> BOOL {
        FrameExtra *fx = FrameOf(w);
        if (!fx || !fx->isDialog)
            return FALSE;
        fx->result = usResult;
        fx->dismissed = true;
        WinShowWindow(hwndDlg, FALSE);
        // Wakes a modal loop that waits for a message.
        WinPostMsg(hwndDlg, WM_NULL, nullptr, nullptr);
        return TRUE;
    });
}

MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window *w = Lookup(hwndDlg);
    if (!w)
        return nullptr;
    switch (msg) {
    case WM_INITDLG:
        return (MRESULT)FALSE;
    case WM_COMMAND:
        WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1));
        return nullptr;
    case WM_CLOSE:
        WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return nullptr;
    case WM_SYSCOMMAND:
        if (SHORT1FROMMP(mp1) == SC_CLOSE)
            if (FrameExtra *fx = FrameOf(w); fx && fx->closeDisabled)
                return nullptr;
        break;
    case WM_CHAR:
        return (MRESULT)(uintptr_t)(IsDialog(w) && DialogKey(w, mp1, mp2));
    case WM_PAINT: {
        // A dialog inside another window paints its own background.
        RECTL rcl;
        HPS hps = WinBeginPaint(hwndDlg, NULLHANDLE, &rcl);
        WinFillRect(hps, &rcl, SYSCLR_DIALOGBACKGROUND);
        WinEndPaint(hps);
        return nullptr;
    }
    default:
        break;
    }
    const WindowClass *frame = WinSystem::Get().FindClass(WC_FRAME);
    return frame && frame->pfnwp ? frame->pfnwp(hwndDlg, msg, mp1, mp2) : WinDefWindowProc(hwndDlg, msg, mp1, mp2);
}

ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer)
{
    if (!pchBuffer || cchBufferMax <= 0)
        return 0;
    pchBuffer[0] = '\0';
    HWND item = WinWindowFromID(hwndDlg, idItem);
    return item ? ULONG(WinQueryWindowText(item, cchBufferMax, pchBuffer)) : 0;
}

LONG WinQueryDlgItemTextLength(HWND hwndDlg, ULONG idItem)
{
    HWND item = WinWindowFromID(hwndDlg, idItem);
    return item ? WinQueryWindowTextLength(item) : 0;
}

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText)
{
    HWND item = WinWindowFromID(hwndDlg, idItem);
    return item ? WinSetWindowText(item, pszText) : FALSE;
}

MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    HWND item = WinWindowFromID(hwndDlg, idItem);
    return item ? WinSendMsg(item, msg, mp1, mp2) : nullptr;
}

BOOL WinEnableControl(HWND hwndDlg, ULONG id, BOOL fEnable)
{
    HWND item = WinWindowFromID(hwndDlg, id);
    return item ? WinEnableWindow(item, fEnable) : FALSE;
}

BOOL WinIsControlEnabled(HWND hwndDlg, ULONG id)
{
    HWND item = WinWindowFromID(hwndDlg, id);
    return item ? WinIsWindowEnabled(item) : FALSE;
}
