// WC_COMBOBOX over QComboBox (see combobox.h). A PM combination box's
// rectangle includes room for its list; the Qt combo box keeps its own
// height at the top of that rectangle inside a holder widget whose mask is
// the combo box, so that controls under the list's room stay clickable.
// Window-system thread only.
#include "win/combobox.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/lineedit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <string>

namespace pm::win {

namespace {

struct ComboExtra : WindowExtra {
    LineEditState edit;
    int quiet = 0; // list changes in progress: no notifications
};

class ComboBox : public QComboBox {
public:
    ComboBox(HWND hwnd, QWidget *parent) : QComboBox(parent), hwnd_(hwnd) {}

    void showPopup() override
    {
        listShown_ = true;
        QComboBox::showPopup();
        if (Window *w = Lookup(hwnd_); w && !w->destroying)
            NotifyOwner(w, CBN_SHOWLIST);
    }

    void hidePopup() override
    {
        QComboBox::hidePopup();
        // The choice that closed the list is reported after this returns.
        QTimer::singleShot(0, this, [this] { listShown_ = isVisible() && view()->isVisible(); });
    }

    // Whether activated() comes from the list: QComboBox also reports a
    // field whose text names an item when Enter is pressed or the focus
    // leaves, and that is the dialog's Enter, not a choice.
    bool ChoosingFromList() const { return listShown_; }

private:
    HWND hwnd_;
    bool listShown_ = false;
};

// The combo box keeps its own height, at the top of the PM rectangle.
int BoxHeight(const QComboBox *box, int cyRect)
{
    return std::min(cyRect, box->sizeHint().height());
}

class ComboHolder : public QWidget {
public:
    ComboHolder(HWND hwnd, QWidget *parent) : QWidget(parent), box(new ComboBox(hwnd, this))
    {
        setFocusProxy(box);
        setFocusPolicy(Qt::StrongFocus);
    }

    ComboBox *box;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        box->setGeometry(0, 0, width(), BoxHeight(box, height()));
        setMask(QRegion(box->geometry()));
    }
};

ComboExtra *ExtraOf(Window *w)
{
    return w ? dynamic_cast<ComboExtra *>(w->extra.get()) : nullptr;
}

LineEditState *EditStateOf(HWND hwnd)
{
    ComboExtra *x = ExtraOf(Lookup(hwnd));
    return x ? &x->edit : nullptr;
}

QComboBox *BoxOf(Window *w)
{
    auto *holder = w ? dynamic_cast<ComboHolder *>(w->peer.data()) : nullptr;
    return holder ? holder->box : nullptr;
}

QString FromUtf8(const char *psz)
{
    return psz ? QString::fromUtf8(psz) : QString();
}

std::string Utf8(const QString &s)
{
    return s.toUtf8().toStdString();
}

bool MayNotify(Window *w, ComboExtra *x)
{
    return x->edit.created && x->quiet == 0 && !w->destroying;
}

// Changes the list while keeping the field's text and, unless told
// otherwise, the selection: QComboBox makes the first item of an empty list
// current and moves the selection off a removed item, both of which would
// replace the text the user typed.
template <typename F> void ChangeList(ComboExtra *x, QComboBox *box, F change)
{
    ++x->quiet;
    QString text = box->currentText();
    int current = box->currentIndex();
    change();
    if (current < 0 && box->currentIndex() >= 0)
        box->setCurrentIndex(-1);
    if (box->isEditable() && box->currentText() != text)
        box->setEditText(text);
    --x->quiet;
}

bool SortsBefore(const QString &a, const QString &b, bool descending)
{
    int c = std::strcmp(a.toUtf8().constData(), b.toUtf8().constData());
    return descending ? c > 0 : c < 0;
}

LONG InsertItem(ComboExtra *x, QComboBox *box, SHORT at, const char *psz)
{
    QString text = FromUtf8(psz);
    int index;
    if (at == LIT_SORTASCENDING || at == LIT_SORTDESCENDING) {
        index = 0;
        while (index < box->count() && !SortsBefore(text, box->itemText(index), at == LIT_SORTDESCENDING))
            ++index;
    } else if (at == LIT_END || at > box->count()) {
        index = box->count();
    } else if (at < 0) {
        return LIT_ERROR;
    } else {
        index = at;
    }
    ChangeList(x, box, [&] { box->insertItem(index, text); });
    return index;
}

LONG DeleteItem(ComboExtra *x, QComboBox *box, SHORT index)
{
    if (index < 0 || index >= box->count())
        return box->count();
    bool wasCurrent = box->currentIndex() == index;
    ChangeList(x, box, [&] {
        box->removeItem(index);
        if (wasCurrent)
            box->setCurrentIndex(-1);
    });
    return box->count();
}

bool Matches(const QString &item, const QString &text, USHORT flags)
{
    Qt::CaseSensitivity cs = (flags & LSS_CASESENSITIVE) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (flags & LSS_SUBSTRING)
        return item.contains(text, cs);
    if (flags & LSS_PREFIX)
        return item.startsWith(text, cs);
    return item.compare(text, cs) == 0;
}

// Searches from the item after `after` (or the first item) round to it.
LONG SearchString(QComboBox *box, USHORT flags, SHORT after, const char *psz)
{
    QString text = FromUtf8(psz);
    int n = box->count();
    int start = (after == LIT_FIRST || after < 0 || after >= n) ? 0 : after + 1;
    for (int i = 0; i < n; ++i) {
        int index = (start + i) % n;
        if (Matches(box->itemText(index), text, flags))
            return index;
    }
    return LIT_NONE;
}

bool SelectItem(QComboBox *box, SHORT index, bool select)
{
    if (!select) {
        if (index == LIT_NONE || index == box->currentIndex()) {
            QString text = box->currentText();
            box->setCurrentIndex(-1);
            if (box->isEditable())
                box->setEditText(text);
        }
        return true;
    }
    if (index < 0 || index >= box->count())
        return false;
    box->setCurrentIndex(index);
    return true;
}

LONG QueryItemText(QComboBox *box, SHORT index, USHORT cb, char *buffer)
{
    if (index < 0 || index >= box->count() || !buffer || cb == 0)
        return 0;
    std::string text = Utf8(box->itemText(index));
    size_t n = Utf8Prefix(text, cb - 1u);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return LONG(n);
}

void SetFieldText(Window *w, ComboExtra *x, QComboBox *box, const char *psz)
{
    if (box->isEditable()) {
        SetLineText(box->lineEdit(), x->edit, psz ? psz : "");
        return;
    }
    box->setCurrentIndex(box->findText(FromUtf8(psz), Qt::MatchExactly | Qt::MatchCaseSensitive));
    w->text = Utf8(box->currentText());
}

// The field's text is kept in the window record (the text of WinQueryWindowText
// on other threads) and reported as CBN_EFCHANGE.
void NoteTextChange(HWND hwnd, const QString &text)
{
    Window *w = Lookup(hwnd);
    ComboExtra *x = ExtraOf(w);
    if (!x)
        return;
    w->text = Utf8(text);
    if (!x->edit.created || w->destroying)
        return;
    x->edit.changed = true;
    if (x->quiet == 0)
        NotifyOwner(w, CBN_EFCHANGE);
}

void ConnectSignals(HWND hwnd, ComboBox *box)
{
    // A drop-down list's field changes with the selection: the field's
    // change is reported first, as an editable field reports it.
    if (box->isEditable())
        QObject::connect(box, &QComboBox::currentTextChanged, box, [hwnd](const QString &text) {
            NoteTextChange(hwnd, text);
        });
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [hwnd, box](int index) {
        Window *w = Lookup(hwnd);
        ComboExtra *x = ExtraOf(w);
        if (x && !box->isEditable())
            NoteTextChange(hwnd, box->currentText());
        if (x && index >= 0 && MayNotify(w, x))
            NotifyOwner(w, CBN_LBSELECT);
    });
    QObject::connect(box, &QComboBox::activated, box, [hwnd, box](int) {
        Window *w = Lookup(hwnd);
        ComboExtra *x = ExtraOf(w);
        if (x && MayNotify(w, x) && box->ChoosingFromList())
            NotifyOwner(w, CBN_ENTER);
    });
}

void MakeEditable(HWND hwnd, QComboBox *box)
{
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    QLineEdit *le = box->lineEdit();
    // Enter in the field is the dialog's: it presses the default button.
    InstallByteLimit(le, hwnd, EditStateOf);
}

QWidget *MakeComboPeer(HWND hwnd, QWidget *parentWidget, const CREATESTRUCT &cs)
{
    Window *w = Lookup(hwnd);
    w->extra = std::make_unique<ComboExtra>();
    auto *holder = new ComboHolder(hwnd, parentWidget);
    if (!(cs.flStyle & CBS_DROPDOWNLIST))
        MakeEditable(hwnd, holder->box);
    ConnectSignals(hwnd, holder->box);
    return holder;
}

MRESULT AnswerListMessage(Window *w, ComboExtra *x, QComboBox *box, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    SHORT index = SHORT(SHORT1FROMMP(mp1));
    switch (msg) {
    case LM_QUERYITEMCOUNT:
        return (MRESULT)(intptr_t)box->count();
    case LM_INSERTITEM:
        return (MRESULT)(intptr_t)InsertItem(x, box, index, static_cast<const char *>(mp2));
    case LM_DELETEITEM:
        return (MRESULT)(intptr_t)DeleteItem(x, box, index);
    case LM_DELETEALL:
        ChangeList(x, box, [&] { box->clear(); });
        return (MRESULT)TRUE;
    case LM_SELECTITEM:
        return (MRESULT)(uintptr_t)SelectItem(box, index, mp2 != nullptr);
    case LM_QUERYSELECTION:
        return (MRESULT)(intptr_t)(box->currentIndex() >= 0 ? box->currentIndex() : LIT_NONE);
    case LM_SETITEMTEXT:
        if (index < 0 || index >= box->count())
            return (MRESULT)FALSE;
        ChangeList(x, box, [&] { box->setItemText(index, FromUtf8(static_cast<const char *>(mp2))); });
        return (MRESULT)TRUE;
    case LM_QUERYITEMTEXTLENGTH:
        if (index < 0 || index >= box->count())
            return (MRESULT)(intptr_t)LIT_ERROR;
        return (MRESULT)(intptr_t)box->itemText(index).toUtf8().size();
    case LM_QUERYITEMTEXT:
        return (MRESULT)(intptr_t)QueryItemText(box, index, SHORT2FROMMP(mp1), static_cast<char *>(mp2));
    case LM_SETITEMHANDLE:
        if (index < 0 || index >= box->count())
            return (MRESULT)FALSE;
        box->setItemData(index, QVariant::fromValue(quintptr(mp2)));
        return (MRESULT)TRUE;
    case LM_QUERYITEMHANDLE:
        if (index < 0 || index >= box->count())
            return nullptr;
        return (MRESULT)box->itemData(index).value<quintptr>();
    case LM_SEARCHSTRING:
        return (MRESULT)(intptr_t)SearchString(box, SHORT1FROMMP(mp1), SHORT(SHORT2FROMMP(mp1)),
                                               static_cast<const char *>(mp2));
    default:
        return WinDefWindowProc(w->hwnd, msg, mp1, mp2);
    }
}

MRESULT EXPENTRY ComboBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window *w = Lookup(hwnd);
    ComboExtra *x = ExtraOf(w);
    QComboBox *box = BoxOf(w);
    if (!x || !box)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_CREATE:
        SetFieldText(w, x, box, w->text.c_str());
        x->edit.created = true;
        return (MRESULT)FALSE;
    case WM_SETWINDOWPARAMS: {
        auto *wp = static_cast<PWNDPARAMS>(mp1);
        if (!wp)
            return (MRESULT)FALSE;
        if (wp->fsStatus & WPM_TEXT)
            SetFieldText(w, x, box, wp->pszText);
        return (MRESULT)TRUE;
    }
    case WM_QUERYWINDOWPARAMS: {
        auto *wp = static_cast<PWNDPARAMS>(mp1);
        if (!wp)
            return (MRESULT)FALSE;
        std::string text = Utf8(box->currentText());
        AnswerTextQuery(*wp, text);
        return (MRESULT)TRUE;
    }
    case CBM_SHOWLIST:
        if (mp1)
            box->showPopup();
        else
            box->hidePopup();
        return (MRESULT)TRUE;
    case CBM_ISLISTSHOWING:
        return (MRESULT)(uintptr_t)(box->view() && box->view()->isVisible());
    case EM_QUERYCHANGED:
        if (!box->isEditable()) {
            bool changed = x->edit.changed;
            x->edit.changed = false;
            return (MRESULT)(uintptr_t)changed;
        }
        [[fallthrough]];
    default: {
        MRESULT result;
        if (box->isEditable() && AnswerEditMessage(box->lineEdit(), x->edit, msg, mp1, result))
            return result;
        return AnswerListMessage(w, x, box, msg, mp1, mp2);
    }
    }
}

} // namespace

LONG ComboFieldHeight(Window *w)
{
    QComboBox *box = BoxOf(w);
    return box ? BoxHeight(box, w->cy) : w->cy;
}

void RegisterComboBoxClass()
{
    WinSystem::Get().RegisterSystemClass(WC_COMBOBOX, ComboBoxProc, CS_PARENTCLIP | CS_SYNCPAINT, 0, MakeComboPeer);
}

} // namespace pm::win
