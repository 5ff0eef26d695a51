// WC_LISTBOX over QListWidget. Texts are UTF-8 and counted in bytes at the
// PM face. The owner hears LN_SELECT for every selection change and
// LN_ENTER for a double click or Enter, as WM_CONTROL; an Enter that the
// owner does not answer with TRUE goes on to the dialog. Window-system
// thread only.
#include "win/controls.h"
#include "win/dialog.h"
#include "win/listbox.h"

#include <QKeyEvent>
#include <QListWidget>

#include <algorithm>
#include <cstring>

namespace pm::win {

namespace {

// Puts a list box window class over a Qt list widget, which itself holds the items and the
// selection. Messages come in through the window procedure, which fetches the peer widget, reads
// the index from the low word of mp1 and hands the longer jobs to helper functions. Qt signals and
// the Enter key go the other way, looking the window up by its handle at that moment and telling
// its owner. A selection changed by message raises the same signal as the user's.
QListWidget *PeerOf(Window *w)
{
    return w ? qobject_cast<QListWidget *>(w->peer.data()) : nullptr;
}

QString FromUtf8(PCSZ psz)
{
    return QString::fromUtf8(psz ? psz : "");
}

class ListBoxPeer : public QListWidget {
public:
    ListBoxPeer(HWND hwnd, QWidget *parent) : QListWidget(parent), hwnd_(hwnd) {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Keypad Enter carries KeypadModifier, so that flag is masked out first. Enter with Shift,
        // Ctrl or Alt fails the test and goes to the base class.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            Window *w = Lookup(hwnd_);
            if (!NotifyOwner(w, LN_ENTER))
                PassKeyToDialog(w, event);
            return;
        }
        QListWidget::keyPressEvent(event);
    }

private:
    HWND hwnd_;
};

// Reads the style bits afresh, so it serves both creation and a later style change. LS_MULTIPLESEL
// wins when LS_EXTENDEDSEL is set too.
void ApplyListBoxStyle(Window *w)
{
    QListWidget *lb = PeerOf(w);
    if (!lb)
        return;
    lb->setSelectionMode((w->style & LS_MULTIPLESEL)  ? QAbstractItemView::MultiSelection
                         : (w->style & LS_EXTENDEDSEL) ? QAbstractItemView::ExtendedSelection
                                                       : QAbstractItemView::SingleSelection);
    // Without LS_HORZSCROLL a long text is cut at the right edge.
    lb->setHorizontalScrollBarPolicy((w->style & LS_HORZSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    lb->setTextElideMode(Qt::ElideNone);
    lb->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

QWidget *MakeListBoxPeer(HWND hwnd, QWidget *parentWidget, const CREATESTRUCT &)
{
    auto *lb = new ListBoxPeer(hwnd, parentWidget);
    lb->setUniformItemSizes(true);
    // The lambda keeps the handle, not the Window, and looks it up at each signal. The destroying
    // test keeps selection changes during teardown from reaching the owner.
    QObject::connect(lb, &QListWidget::itemSelectionChanged, lb, [hwnd] {
        Window *w = Lookup(hwnd);
        if (w && !w->destroying)
            NotifyOwner(w, LN_SELECT);
    });
    QObject::connect(lb, &QListWidget::itemDoubleClicked, lb, [hwnd](QListWidgetItem *) {
        Window *w = Lookup(hwnd);
        if (w && !w->destroying)
            NotifyOwner(w, LN_ENTER);
    });
    return lb;
}

// Sorted insertion walks past equal texts, so a duplicate lands after those already there:
// ascending "b" into a, b, c gets row 2. The scan expects the items to be in that order already.
// An index beyond the end appends.
MRESULT InsertItem(QListWidget *lb, LONG index, PCSZ psz)
{
    QString text = FromUtf8(psz);
    int row;
    if (index == LIT_SORTASCENDING || index == LIT_SORTDESCENDING) {
        row = 0;
        while (row < lb->count() &&
               (index == LIT_SORTASCENDING ? lb->item(row)->text() <= text : lb->item(row)->text() >= text))
            ++row;
    } else if (index == LIT_END || index > lb->count()) {
        row = lb->count();
    } else if (index < 0) {
        return (MRESULT)(intptr_t)LIT_ERROR;
    } else {
        row = int(index);
    }
    lb->insertItem(row, text);
    return (MRESULT)(intptr_t)row;
}

MRESULT QueryItemText(QListWidget *lb, LONG index, ULONG cb, PSZ buf)
{
    QListWidgetItem *item = index >= 0 ? lb->item(int(index)) : nullptr;
    if (!buf || cb == 0)
        return 0;
    buf[0] = '\0';
    if (!item)
        return 0;
    QByteArray text = item->text().toUtf8();
    // One byte is kept for the NUL. With cb 3 and the text "aé", which is 3 bytes, only 2 may be
    // used; é would be split, so just "a" is copied and 1 returned.
    size_t n = Utf8Prefix(std::string_view(text.constData(), size_t(text.size())), cb - 1);
    std::memcpy(buf, text.constData(), n);
    buf[n] = '\0';
    return (MRESULT)(uintptr_t)n;
}

MRESULT QuerySelection(QListWidget *lb, LONG after)
{
    // LIT_FIRST is -1 and starts at row 0; after 2 the search starts at row 3. Feeding each answer
    // back in walks through a multiple selection.
    for (int row = after < 0 ? 0 : int(after) + 1; row < lb->count(); ++row)
        if (lb->item(row)->isSelected())
            return (MRESULT)(intptr_t)row;
    return (MRESULT)(intptr_t)LIT_NONE;
}

MRESULT SelectItem(QListWidget *lb, LONG index, BOOL fSelect)
{
    if (index == LIT_NONE) {
        lb->clearSelection();
        return (MRESULT)TRUE;
    }
    QListWidgetItem *item = index >= 0 ? lb->item(int(index)) : nullptr;
    if (!item)
        return (MRESULT)FALSE;
    // In single selection the current item moves along, so the keyboard continues from the row the
    // program chose. setSelected then finds it selected already.
    if (fSelect && lb->selectionMode() == QAbstractItemView::SingleSelection)
        lb->setCurrentItem(item);
    item->setSelected(fSelect);
    return (MRESULT)TRUE;
}

MRESULT EXPENTRY ListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window *w = Lookup(hwnd);
    QListWidget *lb = PeerOf(w);
    if (!lb)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    // Without the SHORT cast 0xFFFF would be read as 65535 and not as -1.
    LONG index = SHORT(SHORT1FROMMP(mp1)); // indexes and LIT_* are SHORTs
    switch (msg) {
    case WM_CREATE:
        ApplyListBoxStyle(w);
        return (MRESULT)FALSE;
    case LM_INSERTITEM:
        return InsertItem(lb, index, static_cast<PCSZ>(mp2));
    case LM_DELETEITEM:
        // takeItem gives up ownership, so the item has to be deleted here.
        if (index >= 0 && index < lb->count())
            delete lb->takeItem(int(index));
        return (MRESULT)(intptr_t)lb->count();
    case LM_DELETEALL:
        lb->clear();
        return (MRESULT)TRUE;
    case LM_QUERYITEMCOUNT:
        return (MRESULT)(intptr_t)lb->count();
    case LM_SETITEMTEXT: {
        QListWidgetItem *item = index >= 0 ? lb->item(int(index)) : nullptr;
        if (!item)
            return (MRESULT)FALSE;
        item->setText(FromUtf8(static_cast<PCSZ>(mp2)));
        return (MRESULT)TRUE;
    }
    case LM_QUERYITEMTEXTLENGTH: {
        QListWidgetItem *item = index >= 0 ? lb->item(int(index)) : nullptr;
        return (MRESULT)(intptr_t)(item ? LONG(item->text().toUtf8().size()) : LIT_ERROR);
    }
    case LM_QUERYITEMTEXT:
        return QueryItemText(lb, SHORT(SHORT1FROMMP(mp1)), SHORT2FROMMP(mp1), static_cast<PSZ>(mp2));
    case LM_SELECTITEM:
        return SelectItem(lb, index, mp2 ? TRUE : FALSE);
    case LM_QUERYSELECTION:
        return QuerySelection(lb, LONG(SHORT(SHORT1FROMMP(mp1))));
    case LM_SETTOPINDEX:
        if (QListWidgetItem *item = lb->item(std::max(0, int(index))))
            lb->scrollToItem(item, QAbstractItemView::PositionAtTop);
        return (MRESULT)TRUE;
    case LM_QUERYTOPINDEX: {
        if (lb->count() == 0)
            return (MRESULT)(intptr_t)LIT_NONE;
        QListWidgetItem *top = lb->itemAt(2, 2);
        return (MRESULT)(intptr_t)(top ? lb->row(top) : 0);
    }
    case WMP_STYLECHANGED:
        ApplyListBoxStyle(w);
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

void RegisterListBoxClass()
{
    WinSystem::Get().RegisterSystemClass(WC_LISTBOX, ListBoxProc, CS_PARENTCLIP | CS_SYNCPAINT, 0, MakeListBoxPeer);
}

} // namespace pm::win
