// WC_ENTRYFIELD over QLineEdit. Text is UTF-8: the text limit, the selection
// offsets and the lengths count bytes, converted to and from Qt's UTF-16
// positions here. The owner hears EN_CHANGE for every change of the text,
// by the user or the program, and EN_SETFOCUS/EN_KILLFOCUS as WM_CONTROL.
// Window-system thread only.
#include "win/controls.h"
#include "win/dialog.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QValidator>

#include <algorithm>
#include <cstring>

namespace pm::win {

namespace {

// ENTRYFDATA: cb, cchEditLimit, ichMinSel, ichMaxSel, all USHORT.
constexpr size_t kEntryFDataSize = 8;
// QLineEdit holds at most this many UTF-16 units.
constexpr int kQtMaxLength = 32767;

struct EntryExtra : WindowExtra {
    ULONG limit = ENTRYFIELD_DEFAULT_LIMIT;
    bool changed = false;
    bool created = false; // the text given at creation is no change
};

EntryExtra *ExtraOf(Window *w)
{
    return w ? dynamic_cast<EntryExtra *>(w->extra.get()) : nullptr;
}

QLineEdit *PeerOf(Window *w)
{
    return w ? qobject_cast<QLineEdit *>(w->peer.data()) : nullptr;
}

int Utf8Length(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// UTF-8 bytes of the UTF-16 units [from, to) of s; a surrogate pair counts
// its four bytes on the high half.
int Utf8Bytes(const QString &s, int from, int to)
{
    int n = 0;
    for (int i = from; i < to; ++i) {
        QChar c = s[i];
        if (c.isHighSurrogate())
            n += 4;
        else if (!c.isLowSurrogate())
            n += Utf8Length(c.unicode());
    }
    return n;
}

// The UTF-16 position of a byte offset, rounded down to a whole character.
int PositionOfByte(const QString &s, int byteOffset)
{
    int bytes = 0;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i].isLowSurrogate())
            continue;
        int len = s[i].isHighSurrogate() ? 4 : Utf8Length(s[i].unicode());
        if (bytes + len > byteOffset)
            return i;
        bytes += len;
    }
    return int(s.size());
}

// Keeps the text within the byte limit: what was just typed or pasted (the
// text before the cursor) is cut first, so a paste is shortened rather than
// refused.
class ByteLimit : public QValidator {
public:
    ByteLimit(HWND hwnd, QObject *parent) : QValidator(parent), hwnd_(hwnd) {}

    State validate(QString &input, int &pos) const override
    {
        EntryExtra *x = ExtraOf(Lookup(hwnd_));
        if (!x)
            return Acceptable;
        int excess = Utf8Bytes(input, 0, int(input.size())) - int(x->limit);
        if (excess <= 0)
            return Acceptable;
        pos = std::clamp(pos, 0, int(input.size()));
        int cut = pos;
        while (cut > 0 && excess > 0) {
            int n = (cut >= 2 && input[cut - 1].isLowSurrogate() && input[cut - 2].isHighSurrogate()) ? 2 : 1;
            excess -= Utf8Bytes(input, cut - n, cut);
            cut -= n;
        }
        input.remove(cut, pos - cut);
        pos = cut;
        if (excess > 0) {
            input.truncate(PositionOfByte(input, int(x->limit)));
            pos = std::min(pos, int(input.size()));
        }
        return Acceptable;
    }

private:
    HWND hwnd_;
};

bool MayNotify(HWND hwnd)
{
    Window *w = Lookup(hwnd);
    EntryExtra *x = ExtraOf(w);
    return x && x->created && !w->destroying;
}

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

void SetLimit(Window *w, ULONG limit)
{
    EntryExtra *x = ExtraOf(w);
    QLineEdit *le = PeerOf(w);
    if (!x || !le)
        return;
    x->limit = limit;
    le->setMaxLength(int(std::min<ULONG>(std::max<ULONG>(limit, 1), kQtMaxLength)));
    QByteArray text = le->text().toUtf8();
    if (ULONG(text.size()) > limit) {
        size_t keep = Utf8Prefix(std::string_view(text.constData(), size_t(text.size())), limit);
        le->setText(QString::fromUtf8(text.constData(), qsizetype(keep)));
    }
}

void SetText(Window *w, std::string_view text)
{
    QLineEdit *le = PeerOf(w);
    EntryExtra *x = ExtraOf(w);
    if (!le || !x)
        return;
    text = text.substr(0, Utf8Prefix(text, x->limit));
    le->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

// EM_SETSEL and ENTRYFDATA give the anchor first and the cursor last.
void SetSelection(QLineEdit *le, USHORT first, USHORT last)
{
    QString s = le->text();
    int a = PositionOfByte(s, first), c = PositionOfByte(s, last);
    if (a == c)
        le->setCursorPosition(c);
    else
        le->setSelection(a, c - a);
}

void QuerySelection(QLineEdit *le, USHORT &first, USHORT &last)
{
    QString s = le->text();
    int start = le->hasSelectedText() ? le->selectionStart() : le->cursorPosition();
    int end = le->hasSelectedText() ? le->selectionEnd() : start;
    first = USHORT(std::min(Utf8Bytes(s, 0, start), 0xffff));
    last = USHORT(std::min(Utf8Bytes(s, 0, end), 0xffff));
}

void ApplyEntryStyle(Window *w)
{
    QLineEdit *le = PeerOf(w);
    if (!le)
        return;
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
    int m = std::max(1, (le->sizeHint().height() - le->fontMetrics().height() + 1) / 2);
    w->x -= m;
    w->y -= m;
    ApplyGeometry(w);
    SetWindowSize(w, w->cx + 2 * m, w->cy + 2 * m, true);
}

bool ReadEntryData(const void *p, size_t cbAvailable, USHORT &limit, USHORT &first, USHORT &last)
{
    if (!p || cbAvailable < kEntryFDataSize)
        return false;
    const auto *bytes = static_cast<const BYTE *>(p);
    USHORT cb;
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
    le->setValidator(new ByteLimit(hwnd, le));
    le->setMaxLength(ENTRYFIELD_DEFAULT_LIMIT);
    QObject::connect(le, &QLineEdit::textChanged, le, [hwnd](const QString &text) {
        Window *w = Lookup(hwnd);
        EntryExtra *x = ExtraOf(w);
        if (!x)
            return;
        w->text = text.toUtf8().toStdString();
        if (!x->created || w->destroying)
            return;
        x->changed = true;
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
        bool data = ReadEntryData(mp1, kEntryFDataSize, limit, first, last);
        if (data && limit > 0)
            SetLimit(w, limit);
        SetText(w, w->text);
        if (data)
            SetSelection(le, first, last);
        AddMargin(w);
        x->created = true;
        return (MRESULT)FALSE;
    }
    case WM_SETWINDOWPARAMS: {
        auto *wp = static_cast<PWNDPARAMS>(mp1);
        if (!wp)
            return (MRESULT)FALSE;
        if (wp->fsStatus & WPM_CTLDATA) {
            USHORT limit = 0, first = 0, last = 0;
            if (!ReadEntryData(wp->pCtlData, wp->cbCtlData, limit, first, last))
                return (MRESULT)FALSE;
            if (limit > 0)
                SetLimit(w, limit);
            SetSelection(le, first, last);
        }
        if (wp->fsStatus & WPM_TEXT)
            SetText(w, wp->pszText ? std::string_view(wp->pszText) : std::string_view());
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
            USHORT fields[4] = {USHORT(kEntryFDataSize), USHORT(std::min<ULONG>(x->limit, 0xffff)), 0, 0};
            QuerySelection(le, fields[2], fields[3]);
            auto *out = static_cast<BYTE *>(wp->pCtlData);
            for (size_t i = 0; i < 4; ++i)
                std::memcpy(out + 2 * i, &fields[i], 2);
        }
        return (MRESULT)TRUE;
    }
    case EM_QUERYCHANGED: {
        bool changed = x->changed;
        x->changed = false;
        return (MRESULT)(uintptr_t)changed;
    }
    case EM_SETTEXTLIMIT:
        SetLimit(w, SHORT1FROMMP(mp1));
        return (MRESULT)TRUE;
    case EM_SETSEL:
        SetSelection(le, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        return (MRESULT)TRUE;
    case EM_QUERYSEL: {
        USHORT first, last;
        QuerySelection(le, first, last);
        return MRFROM2SHORT(first, last);
    }
    case EM_QUERYREADONLY:
        return (MRESULT)(uintptr_t)le->isReadOnly();
    case EM_SETREADONLY: {
        bool old = le->isReadOnly();
        if (SHORT1FROMMP(mp1))
            w->style |= ES_READONLY;
        else
            w->style &= ~ES_READONLY;
        le->setReadOnly(SHORT1FROMMP(mp1));
        return (MRESULT)(uintptr_t)old;
    }
    case EM_CUT:
        le->cut();
        return (MRESULT)TRUE;
    case EM_COPY:
        le->copy();
        return (MRESULT)TRUE;
    case EM_CLEAR:
        le->del();
        return (MRESULT)TRUE;
    case EM_PASTE:
        le->paste();
        return (MRESULT)TRUE;
    case WMP_STYLECHANGED:
        ApplyEntryStyle(w);
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

void RegisterEntryFieldClass()
{
    WinSystem::Get().RegisterSystemClass(WC_ENTRYFIELD, EntryFieldProc, CS_PARENTCLIP | CS_SYNCPAINT, 0,
                                         MakeEntryPeer);
}

} // namespace pm::win
