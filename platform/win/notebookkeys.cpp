// Tab and Shift+Tab across a notebook. The pages are dialogs of their own,
// so the dialog manager alone would keep the focus circling inside a page
// and never reach the tabs, or stop at the tabs and never enter the page.
// Here Tab on the tabs enters the page on view, and leaving a page's first
// or last stop returns to the tabs. Window-system thread only.
#include "win/dialog.h"

#include <algorithm>

namespace pm::win {

namespace {

long PositionIn(const std::vector<Window *> &list, Window *c)
{
    auto it = std::find(list.begin(), list.end(), c);
    return it == list.end() ? -1 : long(it - list.begin());
}

// Whether stepping from one stop to the next wrapped around the page.
bool Wrapped(Window *page, Window *from, Window *to, bool forward)
{
    if (!from || !to)
        return to == nullptr;
    std::vector<Window *> list = DialogControls(page);
    long a = PositionIn(list, from), b = PositionIn(list, to);
    if (a < 0 || b < 0)
        return false;
    return forward ? b <= a : b >= a;
}

bool EnterPage(Window *book, bool forward)
{
    Window *page = Lookup(ShownNotebookPage(book));
    Window *target = page ? NextTabStop(page, nullptr, forward) : nullptr;
    if (!target)
        return false;
    Focus(target, forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace

bool MoveTabAcrossNotebook(Window *dlg, Window *from, bool forward)
{
    if (from && IsClass(from, WC_NOTEBOOK)) {
        // Backwards from the tabs leaves the notebook when the dialog has
        // another stop, else it ends in the page's last stop.
        if (!forward) {
            Window *before = NextTabStop(dlg, from, false);
            if (before && before != from)
                return false;
        }
        return EnterPage(from, forward);
    }
    Window *book = Lookup(NotebookOfPage(dlg));
    if (!book || !from)
        return false;
    if (!Wrapped(dlg, from, NextTabStop(dlg, from, forward), forward))
        return false;
    Focus(book, forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace pm::win
