// Byte-counted one-line editing over QLineEdit (see lineedit.h). Qt counts
// UTF-16 units; PM limits and offsets count UTF-8 bytes, converted here.
#include "win/lineedit.h"
#include "win/dialog.h"

#include <QLineEdit>
#include <QValidator>

#include <algorithm>

namespace pm::win {

namespace {

// QLineEdit holds at most this many UTF-16 units.
constexpr int kQtMaxLength = 32767;

int Utf8Length(char32_t c)
{
    // The steps are those of UTF-8: U+00E9 falls below 0x800 and takes 2 bytes, U+20AC falls below
    // 0x10000 and takes 3.
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// UTF-8 bytes of the UTF-16 units [from, to) of s; a surrogate pair counts
// its four bytes on the high half.
int Utf8Bytes(const QString &s, int from, int to)
{
    // Low halves add nothing, so adjacent ranges sum to the whole even when they meet inside a
    // pair.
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
    // With "aéb" (1, 2 and 1 bytes), offset 2 falls inside the é and gives position 1; offset 3
    // gives position 2. An offset past the end gives the length.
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

class ByteLimit : public QValidator {
public:
    ByteLimit(HWND hwnd, LineEditState *(*lookup)(HWND), QObject *parent)
        : QValidator(parent), hwnd_(hwnd), lookup_(lookup)
    {
    }

    // Shortens over-long input in place and accepts it, so an edit is trimmed to fit instead of
    // being refused whole. The state is looked up on each call, so a changed limit applies to the
    // next edit.
    State validate(QString &input, int &pos) const override
    {
        LineEditState *x = lookup_(hwnd_);
        if (!x)
            return Acceptable;
        int excess = Utf8Bytes(input, 0, int(input.size())) - int(x->limit);
        if (excess <= 0)
            return Acceptable;
        pos = std::clamp(pos, 0, int(input.size()));
        // Takes characters away backwards from the cursor, where newly inserted text ends, so the
        // text after it survives. With limit 5, é typed into "abcde" after "ab" gives 7 bytes and
        // cursor 3; the é alone goes, leaving "abcde" and cursor 2.
        int cut = pos;
        while (cut > 0 && excess > 0) {
            // A surrogate pair goes as one, since half of it would be invalid text.
            int n = (cut >= 2 && input[cut - 1].isLowSurrogate() && input[cut - 2].isHighSurrogate()) ? 2 : 1;
            excess -= Utf8Bytes(input, cut - n, cut);
            cut -= n;
        }
        input.remove(cut, pos - cut);
        pos = cut;
        // Everything before the cursor is gone and the rest is still too long, so the tail is cut
        // at a character boundary.
        if (excess > 0) {
            input.truncate(PositionOfByte(input, int(x->limit)));
            pos = std::min(pos, int(input.size()));
        }
        return Acceptable;
    }

private:
    HWND hwnd_;
    LineEditState *(*lookup_)(HWND);
};

} // namespace

void InstallByteLimit(QLineEdit *le, HWND hwnd, LineEditState *(*lookup)(HWND))
{
    // The line edit is the validator's parent and deletes it.
    le->setValidator(new ByteLimit(hwnd, lookup, le));
    le->setMaxLength(ENTRYFIELD_DEFAULT_LIMIT);
}

void SetLineLimit(QLineEdit *le, LineEditState &state, ULONG limit)
{
    state.limit = limit;
    // A UTF-16 unit never takes less than one byte, so this maximum never cuts text within a byte
    // limit up to 32767; the validator does the exact count.
    le->setMaxLength(int(std::min<ULONG>(std::max<ULONG>(limit, 1), kQtMaxLength)));
    QByteArray text = le->text().toUtf8();
    // setText moves the cursor and drops the undo history, so text that fits is left alone.
    if (ULONG(text.size()) > limit) {
        size_t keep = Utf8Prefix(std::string_view(text.constData(), size_t(text.size())), limit);
        le->setText(QString::fromUtf8(text.constData(), qsizetype(keep)));
    }
}

void SetLineText(QLineEdit *le, const LineEditState &state, std::string_view text)
{
    text = text.substr(0, Utf8Prefix(text, state.limit));
    le->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

void SetLineSelection(QLineEdit *le, USHORT first, USHORT last)
{
    QString s = le->text();
    int a = PositionOfByte(s, first), c = PositionOfByte(s, last);
    // When last lies before first, the negative length selects backwards and leaves the cursor at
    // last.
    if (a == c)
        le->setCursorPosition(c);
    else
        le->setSelection(a, c - a);
}

void QueryLineSelection(QLineEdit *le, USHORT &first, USHORT &last)
{
    QString s = le->text();
    int start = le->hasSelectedText() ? le->selectionStart() : le->cursorPosition();
    int end = le->hasSelectedText() ? le->selectionEnd() : start;
    // Without a selection both offsets are the cursor's. 32767 units of 3 bytes make 98301, more
    // than a USHORT holds, hence the cap.
    first = USHORT(std::min(Utf8Bytes(s, 0, start), 0xffff));
    last = USHORT(std::min(Utf8Bytes(s, 0, end), 0xffff));
}

// Returns false for a message it does not handle; result is then already TRUE and carries no
// answer.
bool AnswerEditMessage(QLineEdit *le, LineEditState &state, ULONG msg, MPARAM mp1, MRESULT &result)
{
    result = (MRESULT)TRUE;
    switch (msg) {
    case EM_QUERYCHANGED:
        result = (MRESULT)(uintptr_t)state.changed;
        // Asking clears the flag, so the next query reports only later changes.
        state.changed = false;
        return true;
    case EM_SETTEXTLIMIT:
        SetLineLimit(le, state, SHORT1FROMMP(mp1));
        return true;
    case EM_SETSEL:
        SetLineSelection(le, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        return true;
    case EM_QUERYSEL: {
        USHORT first, last;
        QueryLineSelection(le, first, last);
        result = MRFROM2SHORT(first, last);
        return true;
    }
    case EM_CUT:
        le->cut();
        return true;
    case EM_COPY:
        le->copy();
        return true;
    case EM_CLEAR:
        le->del();
        return true;
    case EM_PASTE:
        le->paste();
        return true;
    default:
        return false;
    }
}

} // namespace pm::win
