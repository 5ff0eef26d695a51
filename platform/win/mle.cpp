// WC_MLE over QPlainTextEdit (see mle.h). Offsets are bytes of the UTF-8
// text with LF line ends, converted to Qt's UTF-16 positions here.
// Window-system thread only.
#include "win/controls.h"
#include "win/dialog.h"
#include "win/mle.h"

#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <cstring>
#include <string>

namespace pm::win {

namespace {

// Runs the multi-line editor control: MleProc turns window messages into calls on a Qt text
// widget, and this struct holds the state Qt has no place for. MakeMlePeer creates both, and
// WM_CREATE then applies the style and first text. Edits by the user and by messages alike end in
// the document's contentsChange handler, which enforces the limit, refreshes the window's text and
// tells the owner. Offsets from messages index a fresh UTF-8 copy of the text and are converted
// before they reach a cursor.
struct MleExtra : WindowExtra {
    LONG limit = MLE_DEFAULT_LIMIT; // bytes; -1 for none
    ULONG format = MLFIE_CFTEXT;
    // Null until MLM_SETIMPORTEXPORT; imports and exports return 0 until then.
    BYTE *transfer = nullptr;
    ULONG cbTransfer = 0;
    bool changed = false;
    // Set at the end of WM_CREATE, so the first text neither sets the changed flag nor notifies
    // the owner.
    bool created = false;
    bool cutting = false; // the limit's own edit is under way
};

MleExtra *ExtraOf(Window *w)
{
    return w ? dynamic_cast<MleExtra *>(w->extra.get()) : nullptr;
}

QPlainTextEdit *PeerOf(Window *w)
{
    return w ? qobject_cast<QPlainTextEdit *>(w->peer.data()) : nullptr;
}

std::string TextOf(QPlainTextEdit *e)
{
    return e->toPlainText().toUtf8().toStdString();
}

// The Qt position of a byte offset of text, rounded down to a character.
int PositionOf(const std::string &text, LONG ipt)
{
    // Bytes and positions differ outside ASCII: in "éb", offset 2 is position 1, because é takes
    // two bytes but one UTF-16 unit. Offsets outside the text are clamped to its ends.
    size_t n = Utf8Prefix(text, size_t(std::clamp<LONG>(ipt, 0, LONG(text.size()))));
    return int(QString::fromUtf8(text.data(), qsizetype(n)).size());
}

bool MayNotify(Window *w, MleExtra *x)
{
    return x->created && !w->destroying;
}

// Cuts what was just added when the text passes the limit.
void KeepLimit(Window *w, MleExtra *x, QPlainTextEdit *e, int position, int added)
{
    if (x->limit < 0 || x->cutting)
        return;
    std::string text = TextOf(e);
    if (LONG(text.size()) <= x->limit)
        return;
    QString all = e->toPlainText();
    LONG excess = LONG(text.size()) - x->limit;
    // Clamped because the count Qt reports can include the closing paragraph end, which the plain
    // text doesn't have.
    int end = std::min<int>(position + added, int(all.size()));
    int cut = end;
    // Walks back from the end of the insertion until enough bytes are covered, never past its
    // start, so older text stays even if it is over the limit. With limit 10, adding "éé" to 8
    // bytes gives an excess of 2, and one é goes.
    while (cut > position && excess > 0) {
        excess -= LONG(all.mid(cut - 1, 1).toUtf8().size());
        --cut;
    }
    // Removing text raises contentsChange again from inside its own handler; the flag makes that
    // inner call return, so the owner hears of one change, not two.
    x->cutting = true;
    QTextCursor c(e->document());
    c.setPosition(cut);
    c.setPosition(end, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    x->cutting = false;
    (void)w;
}

// Text of the import buffer in the editor's form: CR LF, lone CR and lone
// LF all become one line feed under MLFIE_CFTEXT.
std::string FromFormat(const BYTE *pb, ULONG cb, ULONG format)
{
    std::string out;
    out.reserve(cb);
    for (ULONG i = 0; i < cb; ++i) {
        char c = char(pb[i]);
        if (format == MLFIE_CFTEXT && c == '\r') {
            out += '\n';
            // Skips the LF of a CR LF pair, looking ahead only within the buffer.
            if (i + 1 < cb && pb[i + 1] == '\n')
                ++i;
            continue;
        }
        out += c;
    }
    return out;
}

ULONG FormatLength(const std::string &text, LONG ipt, LONG count, ULONG format)
{
    LONG size = LONG(text.size());
    LONG from = std::clamp<LONG>(ipt, 0, size);
    // A negative count means up to the end of the text.
    LONG to = count < 0 ? size : std::min<LONG>(size, from + count);
    ULONG cb = ULONG(to - from);
    // Each line feed grows to CR LF: "a\nbc" is 4 bytes long but takes 5 in this format.
    if (format == MLFIE_CFTEXT)
        cb += ULONG(std::count(text.begin() + from, text.begin() + to, '\n'));
    return cb;
}

LONG Import(MleExtra *x, QPlainTextEdit *e, PIPT pipt, ULONG cb)
{
    if (!pipt || !x->transfer)
        return 0;
    std::string piece = FromFormat(x->transfer, std::min(cb, x->cbTransfer), x->format);
    std::string text = TextOf(e);
    LONG at = std::clamp<LONG>(*pipt, 0, LONG(text.size()));
    if (x->limit >= 0) {
        // Cuts the piece before inserting, so that the returned count and the advanced *pipt match
        // what really went in. With limit 4096 and 4090 bytes present, at most 6 bytes are taken,
        // ending on a whole character; a text already over its limit takes none.
        LONG room = std::max<LONG>(0, x->limit - LONG(text.size()));
        piece.resize(Utf8Prefix(piece, size_t(room)));
    }
    QTextCursor c(e->document());
    c.setPosition(PositionOf(text, at));
    c.insertText(QString::fromUtf8(piece.data(), qsizetype(piece.size())));
    *pipt = at + LONG(piece.size());
    // Counts bytes after line-end conversion, which can be fewer than the buffer bytes read.
    return LONG(piece.size());
}

LONG Export(MleExtra *x, QPlainTextEdit *e, PIPT pipt, PULONG pcb)
{
    if (!pipt || !pcb || !x->transfer)
        return 0;
    std::string text = TextOf(e);
    LONG at = std::clamp<LONG>(*pipt, 0, LONG(text.size()));
    ULONG room = std::min(*pcb, x->cbTransfer);
    ULONG written = 0;
    while (at < LONG(text.size())) {
        char c = text[size_t(at)];
        bool crlf = c == '\n' && x->format == MLFIE_CFTEXT;
        ULONG need = crlf ? 2 : 1;
        // Stops before a CR LF pair that doesn't fit whole. With room for 3 bytes, "ab\ncd" yields
        // "ab", and *pipt stays on the line feed for the next call. No terminating zero is
        // written.
        if (written + need > room)
            break;
        if (crlf)
            x->transfer[written++] = '\r';
        x->transfer[written++] = BYTE(c);
        ++at;
    }
    *pipt = at;
    *pcb -= written;
    return LONG(written);
}

class MlePeer : public QPlainTextEdit {
public:
    MlePeer(HWND hwnd, QWidget *parent) : QPlainTextEdit(parent), hwnd_(hwnd) {}

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        QPlainTextEdit::focusInEvent(event);
        Notify(MLN_SETFOCUS);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QPlainTextEdit::focusOutEvent(event);
        // Opening a popup such as the context menu takes the focus only for a while, so the owner
        // isn't told that it left.
        if (event->reason() != Qt::PopupFocusReason)
            Notify(MLN_KILLFOCUS);
    }

private:
    void Notify(USHORT code)
    {
        // Looks the window up by handle each time, since focus can still move when the window is
        // gone or going.
        Window *w = Lookup(hwnd_);
        if (MleExtra *x = ExtraOf(w); x && MayNotify(w, x))
            NotifyOwner(w, code);
    }
    HWND hwnd_;
};

void ApplyMleStyle(Window *w, QPlainTextEdit *e)
{
    e->setLineWrapMode((w->style & MLS_WORDWRAP) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    e->setVerticalScrollBarPolicy((w->style & MLS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    e->setHorizontalScrollBarPolicy((w->style & MLS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    e->setFrameShape((w->style & MLS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
    e->setReadOnly(w->style & MLS_READONLY);
    e->setTabChangesFocus(w->style & MLS_IGNORETAB);
}

QWidget *MakeMlePeer(HWND hwnd, QWidget *parentWidget, const CREATESTRUCT &)
{
    Window *w = Lookup(hwnd);
    w->extra = std::make_unique<MleExtra>();
    auto *e = new MlePeer(hwnd, parentWidget);
    // The editor is the connection's context object, so the handler is dropped with it and the
    // captured pointer can't outlive it.
    QObject::connect(e->document(), &QTextDocument::contentsChange, e, [hwnd, e](int position, int, int added) {
        Window *w = Lookup(hwnd);
        MleExtra *x = ExtraOf(w);
        if (!x || x->cutting)
            return;
        // Must come before the text is copied and the owner told, so both see the text as cut.
        KeepLimit(w, x, e, position, added);
        w->text = TextOf(e);
        if (!MayNotify(w, x))
            return;
        x->changed = true;
        NotifyOwner(w, MLN_CHANGE);
    });
    return e;
}

MRESULT SetLimit(MleExtra *x, QPlainTextEdit *e, LONG limit)
{
    // Any negative limit is stored as -1, the value MLM_QUERYTEXTLIMIT reports for none. Text
    // already too long is kept and only reported; the limit acts on later additions.
    x->limit = limit < 0 ? -1 : limit;
    return (MRESULT)(uintptr_t)(x->limit >= 0 && LONG(TextOf(e).size()) > x->limit);
}

MRESULT EXPENTRY MleProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window *w = Lookup(hwnd);
    MleExtra *x = ExtraOf(w);
    QPlainTextEdit *e = PeerOf(w);
    if (!x || !e)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_CREATE:
        ApplyMleStyle(w, e);
        // Passes through the contentsChange handler, so a first text above the default limit is
        // cut too. The QString is complete before that handler overwrites w->text.
        e->setPlainText(QString::fromUtf8(w->text.data(), qsizetype(w->text.size())));
        x->created = true;
        return (MRESULT)FALSE;
    case WM_SETWINDOWPARAMS: {
        auto *wp = static_cast<PWNDPARAMS>(mp1);
        if (!wp)
            return (MRESULT)FALSE;
        // A null text clears the editor. Like typing, this sets the changed flag and sends
        // MLN_CHANGE if the content changes.
        if (wp->fsStatus & WPM_TEXT)
            e->setPlainText(QString::fromUtf8(wp->pszText ? wp->pszText : ""));
        return (MRESULT)TRUE;
    }
    case WM_QUERYWINDOWPARAMS: {
        auto *wp = static_cast<PWNDPARAMS>(mp1);
        if (!wp)
            return (MRESULT)FALSE;
        AnswerTextQuery(*wp, TextOf(e));
        return (MRESULT)TRUE;
    }
    case MLM_SETTEXTLIMIT:
        return SetLimit(x, e, LONGFROMMP(mp1));
    case MLM_QUERYTEXTLIMIT:
        return MRFROMLONG(x->limit);
    case MLM_SETREADONLY: {
        bool old = e->isReadOnly();
        // The style bit follows the widget's state; otherwise the next WMP_STYLECHANGED would put
        // the old read-only setting back through ApplyMleStyle.
        w->style = mp1 ? (w->style | MLS_READONLY) : (w->style & ~MLS_READONLY);
        e->setReadOnly(mp1 != nullptr);
        return (MRESULT)(uintptr_t)old;
    }
    case MLM_QUERYREADONLY:
        return (MRESULT)(uintptr_t)e->isReadOnly();
    case MLM_QUERYCHANGED:
        return (MRESULT)(uintptr_t)x->changed;
    case MLM_SETCHANGED: {
        bool old = x->changed;
        x->changed = mp1 != nullptr;
        return (MRESULT)(uintptr_t)old;
    }
    case MLM_QUERYLINECOUNT:
        // An empty document still has one block, so the count is at least 1.
        return MRFROMLONG(e->document()->blockCount());
    case MLM_QUERYTEXTLENGTH:
        return MRFROMLONG(LONG(TextOf(e).size()));
    case MLM_QUERYFORMATTEXTLENGTH:
        return MRFROMLONG(LONG(FormatLength(TextOf(e), LONGFROMMP(mp1), LONGFROMMP(mp2), x->format)));
    case MLM_FORMAT:
        x->format = ULONG(uintptr_t(mp1));
        return (MRESULT)TRUE;
    case MLM_SETIMPORTEXPORT:
        // Only the pointer is kept, so the buffer must stay valid until another one is set or no
        // more transfers are made.
        x->transfer = static_cast<BYTE *>(mp1);
        x->cbTransfer = ULONG(uintptr_t(mp2));
        return (MRESULT)TRUE;
    case MLM_IMPORT:
        return MRFROMLONG(Import(x, e, static_cast<PIPT>(mp1), ULONG(uintptr_t(mp2))));
    case MLM_EXPORT:
        return MRFROMLONG(Export(x, e, static_cast<PIPT>(mp1), static_cast<PULONG>(mp2)));
    case MLM_INSERT:
        // Relies on KeepLimit to trim the insertion afterwards, where Import trims beforehand.
        e->insertPlainText(QString::fromUtf8(mp1 ? static_cast<const char *>(mp1) : ""));
        return (MRESULT)TRUE;
    case MLM_SETSEL: {
        std::string text = TextOf(e);
        QTextCursor c(e->document());
        c.setPosition(PositionOf(text, LONGFROMMP(mp1)));
        // KeepAnchor leaves the anchor at mp1, so an mp2 below it selects backwards with the
        // cursor at the front.
        c.setPosition(PositionOf(text, LONGFROMMP(mp2)), QTextCursor::KeepAnchor);
        e->setTextCursor(c);
        return (MRESULT)TRUE;
    }
    case WMP_STYLECHANGED:
        ApplyMleStyle(w, e);
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

void RegisterMleClass()
{
    WinSystem::Get().RegisterSystemClass(WC_MLE, MleProc, CS_PARENTCLIP | CS_SYNCPAINT, 0, MakeMlePeer);
}

} // namespace pm::win
