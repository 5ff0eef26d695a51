// WC_ENTRYFIELD over QLineEdit. Text is UTF-8: the text limit, the selection
// offsets and the lengths count bytes, converted to and from Qt's UTF-16
// positions here. The owner hears EN_CHANGE for every change of the text,
// by the user or the program, and EN_SETFOCUS/EN_KILLFOCUS as WM_CONTROL.
// Window-system thread only.
#include "win/controls.h"
#include "win/dialog.h"
#include "win/lineedit.h"

#include <QFocusEvent>
#include <QLineEdit>

#include <algorithm>
#include <cstring>

namespace pm::win {

namespace {

// ENTRYFDATA: cb, cchEditLimit, ichMinSel, ichMaxSel, all USHORT.
constexpr size_t kEntryFDataSize = 8;
// Per-window state, held by Window::extra. MakeEntryPeer creates it before it connects any signal,
// so the handlers can find it from the first text change on.
struct EntryExtra : WindowExtra {
    LineEditState edit;
};

// NULL for a NULL window as well as for one whose extra is missing or of another kind, so callers
// can pass Lookup's result straight in.
EntryExtra *ExtraOf(Window *w)
{
    return w ? dynamic_cast<EntryExtra *>(w->extra.get()) : nullptr;
}

QLineEdit *PeerOf(Window *w)
{
    return w ? qobject_cast<QLineEdit *>(w->peer.data()) : nullptr;
}

// Handed to InstallByteLimit, which gets the handle and this function instead of a pointer to the
// state.
LineEditState *EditStateOf(HWND hwnd)
{
    EntryExtra *x = ExtraOf(Lookup(hwnd));
    return x ? &x->edit : nullptr;
}

// True only between the end of WM_CREATE and the start of destruction, so the owner hears nothing
// while the field is being set up or torn down. A non-NULL x implies a non-NULL w.
bool MayNotify(HWND hwnd)
{
    Window *w = Lookup(hwnd);
    EntryExtra *x = ExtraOf(w);
    return x && x->edit.created && !w->destroying;
}

// Keeps the handle, not a Window pointer, and looks the window up anew at each event.
class EntryPeer : public QLineEdit {
public:
    EntryPeer(HWND hwnd, QWidget *parent) : QLineEdit(parent), hwnd_(hwnd) {}

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        QLineEdit::focusInEvent(event);
        if (MayNotify(hwnd_))
            NotifyOwner(Lookup(hwnd_), EN_SETFOCUS);
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        QLineEdit::focusOutEvent(event);
        // The line edit's own context menu takes the focus for a moment.
        if (event->reason() != Qt::PopupFocusReason && MayNotify(hwnd_))
            NotifyOwner(Lookup(hwnd_), EN_KILLFOCUS);
    }

private:
    HWND hwnd_;
};

// Runs at WM_CREATE and again on WMP_STYLECHANGED, so it must be repeatable. It leaves the
// geometry alone: AddMargin grows the window once, at creation.
void ApplyEntryStyle(Window *w)
{
    QLineEdit *le = PeerOf(w);
    if (!le)
        return;
    // With both bits set, ES_CENTER wins over ES_RIGHT; with neither, the text is left-aligned.
    Qt::Alignment h = (w->style & ES_CENTER) ? Qt::AlignHCenter : (w->style & ES_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    le->setAlignment(h | Qt::AlignVCenter);
    le->setReadOnly(w->style & ES_READONLY);
    le->setEchoMode((w->style & ES_UNREADABLE) ? QLineEdit::Password : QLineEdit::Normal);
    le->setFrame(w->style & ES_MARGIN);
    le->setFocusPolicy(Qt::StrongFocus);
}

// ES_MARGIN draws its border outside the text rectangle that the creator
// gave, as on PM: the window grows by the margin on every side, so that a
// field one character high still shows a whole line inside its frame.
void AddMargin(Window *w)
{
    QLineEdit *le = PeerOf(w);
    if (!le || !(w->style & ES_MARGIN))
        return;
    // Half the height that the frame adds to a line, rounded up and at least 1. A size hint of 24
    // over a font height of 17 gives (24 - 17 + 1) / 2 = 4: a 100 by 17 field becomes 108 by 25,
    // moved by -4 both ways so that the text rectangle stays put.
    int m = std::max(1, (le->sizeHint().height() - le->fontMetrics().height() + 1) / 2);
    w->x -= m;
    w->y -= m;
    ApplyGeometry(w);
    SetWindowSize(w, w->cx + 2 * m, w->cy + 2 * m, true);
}

// Needs eight bytes from the caller and a cb field of at least eight in the data itself. On FALSE
// the three results are left as they were.
bool ReadEntryData(const void *p, size_t cbAvailable, USHORT &limit, USHORT &first, USHORT &last)
{
    if (!p || cbAvailable < kEntryFDataSize)
        return false;
    const auto *bytes = static_cast<const BYTE *>(p);
    USHORT cb;
    // Copied bytewise because the program's buffer need not be aligned for USHORT.
    std::memcpy(&cb, bytes, 2);
    if (cb < kEntryFDataSize)
        return false;
    std::memcpy(&limit, bytes + 2, 2);
    std::memcpy(&first, bytes + 4, 2);
    std::memcpy(&last, bytes + 6, 2);
    return true;
}

QWidget *MakeEntryPeer(HWND hwnd, QWidget *parentWidget, const CREATESTRUCT &)
{
    Window *w = Lookup(hwnd);
    w->extra = std::make_unique<EntryExtra>();
    auto *le = new EntryPeer(hwnd, parentWidget);
    InstallByteLimit(le, hwnd, EditStateOf);
    // With le as its context object, the connection ends with the widget.
    QObject::connect(le, &QLineEdit::textChanged, le, [hwnd](const QString &text) {
        Window *w = Lookup(hwnd);
        EntryExtra *x = ExtraOf(w);
        if (!x)
            return;
        // Updated before the created test, so that w->text follows the field during WM_CREATE too.
        w->text = text.toUtf8().toStdString();
        if (!x->edit.created || w->destroying)
            return;
        // Set before the owner is told, so that code run by EN_CHANGE already finds the flag set.
        x->edit.changed = true;
        NotifyOwner(w, EN_CHANGE);
    });
    return le;
}

MRESULT EXPENTRY EntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window *w = Lookup(hwnd);
    if (!w)
        return nullptr;
    QLineEdit *le = PeerOf(w);
    EntryExtra *x = ExtraOf(w);
    if (!le || !x)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_CREATE: {
        ApplyEntryStyle(w);
        USHORT limit = 0, first = 0, last = 0;
        // mp1 is a bare pointer without a length, so the size is vouched for here and only the cb
        // field in the data is really tested.
        bool data = ReadEntryData(mp1, kEntryFDataSize, limit, first, last);
        // A limit of 0 keeps the limit the state already has.
        if (data && limit > 0)
            SetLineLimit(le, x->edit, limit);
        SetLineText(le, x->edit, w->text);
        // Comes after the text, since the offsets refer to characters that must already be there.
        if (data)
            SetLineSelection(le, first, last);
        AddMargin(w);
        // Set last: the text put in above would otherwise reach the owner as EN_CHANGE. FALSE lets
        // the creation go on.
        x->edit.created = true;
        return (MRESULT)FALSE;
    }
    case WM_SETWINDOWPARAMS: {
        auto *wp = static_cast<PWNDPARAMS>(mp1);
        if (!wp)
            return (MRESULT)FALSE;
        if (wp->fsStatus & WPM_CTLDATA) {
            USHORT limit = 0, first = 0, last = 0;
            // Bad control data ends the call before the text is touched.
            if (!ReadEntryData(wp->pCtlData, wp->cbCtlData, limit, first, last))
                return (MRESULT)FALSE;
            if (limit > 0)
                SetLineLimit(le, x->edit, limit);
            SetLineSelection(le, first, last);
        }
        // A NULL pszText empties the field.
        if (wp->fsStatus & WPM_TEXT)
            SetLineText(le, x->edit, wp->pszText ? std::string_view(wp->pszText) : std::string_view());
        return (MRESULT)TRUE;
    }
    case WM_QUERYWINDOWPARAMS: {
        auto *wp = static_cast<PWNDPARAMS>(mp1);
        if (!wp)
            return (MRESULT)FALSE;
        QByteArray text = le->text().toUtf8();
        AnswerTextQuery(*wp, std::string_view(text.constData(), size_t(text.size())));
        if (wp->fsStatus & WPM_CBCTLDATA)
            wp->cbCtlData = kEntryFDataSize;
        if ((wp->fsStatus & WPM_CTLDATA) && wp->pCtlData && wp->cbCtlData >= kEntryFDataSize) {
            // The field is a USHORT, so a larger limit is reported as 65535 and not cut to its low
            // 16 bits.
            USHORT fields[4] = {USHORT(kEntryFDataSize), USHORT(std::min<ULONG>(x->edit.limit, 0xffff)), 0, 0};
            QueryLineSelection(le, fields[2], fields[3]);
            auto *out = static_cast<BYTE *>(wp->pCtlData);
            for (size_t i = 0; i < 4; ++i)
                std::memcpy(out + 2 * i, &fields[i], 2);
        }
        return (MRESULT)TRUE;
    }
    case EM_QUERYREADONLY:
        return (MRESULT)(uintptr_t)le->isReadOnly();
    case EM_SETREADONLY: {
        bool old = le->isReadOnly();
        // The style bit changes along with the widget; otherwise the next ApplyEntryStyle would
        // bring the old state back. The reply is the state before the change.
        if (SHORT1FROMMP(mp1))
            w->style |= ES_READONLY;
        else
            w->style &= ~ES_READONLY;
        le->setReadOnly(SHORT1FROMMP(mp1));
        return (MRESULT)(uintptr_t)old;
    }
    case WMP_STYLECHANGED:
        ApplyEntryStyle(w);
        return nullptr;
    default: {
        MRESULT result;
        // result holds a value only when this returns true; other messages go to the default
        // procedure.
        if (AnswerEditMessage(le, x->edit, msg, mp1, result))
            return result;
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    }
}

} // namespace

void RegisterEntryFieldClass()
{
    // MakeEntryPeer is registered with the class as the maker of its Qt widget; the procedure then
    // finds that widget through PeerOf.
    WinSystem::Get().RegisterSystemClass(WC_ENTRYFIELD, EntryFieldProc, CS_PARENTCLIP | CS_SYNCPAINT, 0,
                                         MakeEntryPeer);
}

} // namespace pm::win
