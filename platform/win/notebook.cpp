// WC_NOTEBOOK: a Qt tab bar along one edge of the control and the page area
// beside it. Pages stay PM children of the notebook, placed in the page area
// with PM geometry, so that dialogs inside them lay out, paint and take keys
// as any child dialog does; the notebook only shows the selected one.
// Window-system thread only.
#include "win/controls.h"
#include "win/dialog.h"
#include "win/notebook.h"

#include <QApplication>
#include <QResizeEvent>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <cstring>

namespace pm::win {

namespace {

constexpr int kPageMargin = 4;

struct Page {
    ULONG id = 0;
    ULONG style = 0;
    HWND hwnd = NULLHANDLE;
    LONG cyOwn = 0; // the window's height when it became the page
    std::string tab;
};

struct NotebookExtra : WindowExtra {
    std::vector<Page> pages; // in tab order
    ULONG nextId = 1;
    ULONG shown = 0; // the page on view, 0 before the first
};

NotebookExtra *ExtraOf(Window *w)
{
    return w ? dynamic_cast<NotebookExtra *>(w->extra.get()) : nullptr;
}

// A tab bar whose tabs are at least the size the program asked for.
class BookTabs : public QTabBar {
public:
    using QTabBar::QTabBar;
    QSize minTab;

protected:
    QSize tabSizeHint(int index) const override
    {
        return QTabBar::tabSizeHint(index).expandedTo(minTab);
    }
};

void PageSelected(HWND hwnd, int index);
void LayoutBook(HWND hwnd);

// The page buttons turn to the previous and the next page. They sit in a
// strip of their own under the page, as on PM, whose notebooks are made
// that much taller than their pages: a page fills what is left.
QToolButton *NewPageButton(QWidget *parent, Qt::ArrowType arrow)
{
    auto *button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

class NotebookPeer : public QWidget {
    HWND hwnd_;

public:
    NotebookPeer(HWND hwnd, ULONG style, QWidget *parent)
        : QWidget(parent), hwnd_(hwnd), tabs(new BookTabs(this)), back(NewPageButton(this, Qt::LeftArrow)),
          forward(NewPageButton(this, Qt::RightArrow))
    {
        tabs->setShape((style & BKS_MAJORTABBOTTOM) ? QTabBar::RoundedSouth : QTabBar::RoundedNorth);
        tabs->setDrawBase(true);
        tabs->setExpanding(false);
        tabs->setFocusPolicy(Qt::StrongFocus);
        setFocusProxy(tabs);
        connect(tabs, &QTabBar::currentChanged, this, [this](int index) {
            EnablePageButtons();
            PageSelected(hwnd_, index);
        });
        connect(back, &QToolButton::clicked, this, [this] { tabs->setCurrentIndex(tabs->currentIndex() - 1); });
        connect(forward, &QToolButton::clicked, this, [this] { tabs->setCurrentIndex(tabs->currentIndex() + 1); });
    }

    bool AtBottom() const { return tabs->shape() == QTabBar::RoundedSouth; }

    // The height of the page buttons' strip; none without pages.
    int StripHeight() const { return tabs->count() ? back->sizeHint().height() : 0; }

    void EnablePageButtons()
    {
        back->setEnabled(tabs->currentIndex() > 0);
        forward->setEnabled(tabs->currentIndex() + 1 < tabs->count());
    }

    BookTabs *tabs;
    QToolButton *back;
    QToolButton *forward;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        LayoutBook(hwnd_);
    }
};

NotebookPeer *PeerOf(Window *w)
{
    return w ? dynamic_cast<NotebookPeer *>(w->peer.data()) : nullptr;
}

Page *FindPage(NotebookExtra *x, ULONG id)
{
    auto it = std::find_if(x->pages.begin(), x->pages.end(), [&](const Page &p) { return p.id == id; });
    return it == x->pages.end() ? nullptr : &*it;
}

int IndexOf(NotebookExtra *x, ULONG id)
{
    for (size_t i = 0; i < x->pages.size(); ++i)
        if (x->pages[i].id == id)
            return int(i);
    return -1;
}

// The page area in PM coordinates of the notebook.
RECTL PageArea(Window *w, NotebookPeer *peer)
{
    int cyTabs = peer->tabs->count() ? peer->tabs->sizeHint().height() : 0;
    RECTL rcl{kPageMargin, kPageMargin + peer->StripHeight(), w->cx - kPageMargin, w->cy - kPageMargin};
    if (peer->AtBottom())
        rcl.yBottom += cyTabs;
    else
        rcl.yTop -= cyTabs;
    if (rcl.xRight < rcl.xLeft)
        rcl.xRight = rcl.xLeft;
    if (rcl.yTop < rcl.yBottom)
        rcl.yTop = rcl.yBottom;
    return rcl;
}

// A page dialog's template was made to fill a PM notebook's page area,
// which the status line and the back pages make lower than ours. Stretched
// to our taller area, its controls would keep their distance from its
// bottom and leave an empty band above them: a page keeps its own height at
// the top of the area instead, and only a page taller than the area is cut
// down to it.
void PlacePage(Window *w, NotebookPeer *peer, const Page &page)
{
    if (!page.hwnd || !(page.style & BKA_AUTOPAGESIZE))
        return;
    RECTL rcl = PageArea(w, peer);
    LONG cy = rcl.yTop - rcl.yBottom;
    if (page.cyOwn > 0 && page.cyOwn < cy)
        cy = page.cyOwn;
    WinSetWindowPos(page.hwnd, NULLHANDLE, rcl.xLeft, rcl.yTop - cy, rcl.xRight - rcl.xLeft, cy, SWP_MOVE | SWP_SIZE);
}

void LayoutBook(HWND hwnd)
{
    Window *w = Lookup(hwnd);
    NotebookPeer *peer = PeerOf(w);
    NotebookExtra *x = ExtraOf(w);
    if (!peer || !x)
        return;
    int cyTabs = peer->tabs->sizeHint().height();
    int y = peer->AtBottom() ? peer->height() - cyTabs : 0;
    peer->tabs->setGeometry(0, y, peer->width(), cyTabs);
    int cyStrip = peer->StripHeight();
    int yStrip = (peer->AtBottom() ? y : peer->height()) - kPageMargin - cyStrip;
    int xButton = peer->width() - kPageMargin;
    for (QToolButton *button : {peer->forward, peer->back}) {
        xButton -= button->sizeHint().width();
        button->setGeometry(xButton, yStrip, button->sizeHint().width(), cyStrip);
        button->setVisible(cyStrip > 0);
    }
    peer->EnablePageButtons();
    for (const Page &page : x->pages)
        PlacePage(w, peer, page);
}

bool HoldsFocus(HWND hwndPage)
{
    Window *p = Lookup(hwndPage);
    QWidget *focus = QApplication::focusWidget();
    return p && p->peer && focus && p->peer->isAncestorOf(focus);
}

// Shows the page at index and hides the one shown before; the focus, when it
// was on the hidden page, goes to the tabs rather than wherever Qt puts it.
void ShowPage(Window *w, int index)
{
    NotebookExtra *x = ExtraOf(w);
    NotebookPeer *peer = PeerOf(w);
    if (!x || !peer || index < 0 || size_t(index) >= x->pages.size())
        return;
    const Page &next = x->pages[size_t(index)];
    if (Page *old = FindPage(x, x->shown); old && old->hwnd && old->hwnd != next.hwnd) {
        if (HoldsFocus(old->hwnd))
            peer->tabs->setFocus(Qt::OtherFocusReason);
        WinShowWindow(old->hwnd, FALSE);
    }
    if (next.hwnd) {
        PlacePage(w, peer, next);
        WinShowWindow(next.hwnd, TRUE);
    }
}

void PageSelected(HWND hwnd, int index)
{
    Window *w = Lookup(hwnd);
    NotebookExtra *x = ExtraOf(w);
    if (!x || w->destroying || index < 0 || size_t(index) >= x->pages.size())
        return;
    ULONG cur = x->shown;
    ShowPage(w, index);
    x->shown = x->pages[size_t(index)].id;
    if (cur == x->shown || !w->owner)
        return;
    PAGESELECTNOTIFY psn{hwnd, cur, x->shown};
    WinSendMsg(w->owner, WM_CONTROL, MPFROM2SHORT(w->id, BKN_PAGESELECTED), &psn);
}

ULONG InsertPage(Window *w, ULONG idNear, USHORT style, USHORT order)
{
    NotebookExtra *x = ExtraOf(w);
    NotebookPeer *peer = PeerOf(w);
    size_t at = x->pages.size();
    switch (order) {
    case BKA_FIRST:
        at = 0;
        break;
    case BKA_NEXT:
    case BKA_PREV: {
        int near = IndexOf(x, idNear);
        if (near < 0)
            return 0;
        at = size_t(near) + (order == BKA_NEXT ? 1 : 0);
        break;
    }
    default:
        break;
    }
    Page page;
    page.id = x->nextId++;
    page.style = style;
    x->pages.insert(x->pages.begin() + long(at), page);
    // The first tab becomes current as it is inserted, before it has a
    // window: the page shown is settled when the window arrives.
    QSignalBlocker block(peer->tabs);
    peer->tabs->insertTab(int(at), QString());
    if (!x->shown)
        x->shown = page.id;
    LayoutBook(w->hwnd);
    return page.id;
}

BOOL SetPageWindow(Window *w, ULONG id, HWND hwndPage)
{
    NotebookExtra *x = ExtraOf(w);
    Page *page = FindPage(x, id);
    if (!page)
        return FALSE;
    if (page->hwnd && page->hwnd != hwndPage && Lookup(page->hwnd))
        WinShowWindow(page->hwnd, FALSE);
    page->hwnd = hwndPage;
    page->cyOwn = 0;
    if (!hwndPage)
        return TRUE;
    SWP swp;
    if (WinQueryWindowPos(hwndPage, &swp))
        page->cyOwn = swp.cy;
    WinShowWindow(hwndPage, FALSE);
    WinSetParent(hwndPage, w->hwnd, FALSE);
    if (id == x->shown)
        ShowPage(w, IndexOf(x, id));
    return TRUE;
}

BOOL SetTabText(Window *w, ULONG id, PCSZ psz)
{
    NotebookExtra *x = ExtraOf(w);
    int index = IndexOf(x, id);
    if (index < 0)
        return FALSE;
    x->pages[size_t(index)].tab = psz ? psz : "";
    PeerOf(w)->tabs->setTabText(index, QtMnemonicText(x->pages[size_t(index)].tab));
    LayoutBook(w->hwnd);
    return TRUE;
}

BOOL DeletePages(Window *w, ULONG id, USHORT how)
{
    NotebookExtra *x = ExtraOf(w);
    NotebookPeer *peer = PeerOf(w);
    for (int i = int(x->pages.size()) - 1; i >= 0; --i) {
        Page page = x->pages[size_t(i)];
        if (how != BKA_ALL && page.id != id)
            continue;
        {
            QSignalBlocker block(peer->tabs);
            peer->tabs->removeTab(i);
        }
        x->pages.erase(x->pages.begin() + i);
        if (page.hwnd && Lookup(page.hwnd))
            WinDestroyWindow(page.hwnd);
        if (x->shown == page.id)
            x->shown = 0;
    }
    if (!x->shown && !x->pages.empty())
        PageSelected(w->hwnd, std::max(peer->tabs->currentIndex(), 0));
    LayoutBook(w->hwnd);
    return TRUE;
}

ULONG QueryPageId(NotebookExtra *x, ULONG id, USHORT order)
{
    if (x->pages.empty())
        return 0;
    int at = IndexOf(x, id);
    switch (order) {
    case BKA_FIRST:
        return x->pages.front().id;
    case BKA_LAST:
        return x->pages.back().id;
    case BKA_TOP:
        return x->shown;
    case BKA_NEXT:
        return at >= 0 && size_t(at + 1) < x->pages.size() ? x->pages[size_t(at + 1)].id : 0;
    case BKA_PREV:
        return at > 0 ? x->pages[size_t(at - 1)].id : 0;
    default:
        return 0;
    }
}

LONG QueryTabText(NotebookExtra *x, ULONG id, BOOKTEXT *pbt)
{
    Page *page = FindPage(x, id);
    if (!page || !pbt)
        return 0;
    if (pbt->pString && pbt->textLen > 0) {
        size_t n = Utf8Prefix(page->tab, pbt->textLen - 1);
        std::memcpy(pbt->pString, page->tab.data(), n);
        pbt->pString[n] = '\0';
    }
    return LONG(page->tab.size());
}

QWidget *MakeNotebookPeer(HWND hwnd, QWidget *parentWidget, const CREATESTRUCT &cs)
{
    Lookup(hwnd)->extra = std::make_unique<NotebookExtra>();
    return new NotebookPeer(hwnd, cs.flStyle, parentWidget);
}

MRESULT EXPENTRY NotebookProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window *w = Lookup(hwnd);
    NotebookPeer *peer = PeerOf(w);
    NotebookExtra *x = ExtraOf(w);
    if (!peer || !x)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case BKM_INSERTPAGE:
        return (MRESULT)(uintptr_t)InsertPage(w, LONGFROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
    case BKM_SETPAGEWINDOWHWND:
        return (MRESULT)(uintptr_t)SetPageWindow(w, LONGFROMMP(mp1), HWNDFROMMP(mp2));
    case BKM_QUERYPAGEWINDOWHWND: {
        Page *page = FindPage(x, LONGFROMMP(mp1));
        return (MRESULT)(uintptr_t)(page ? page->hwnd : NULLHANDLE);
    }
    case BKM_SETTABTEXT:
        return (MRESULT)(uintptr_t)SetTabText(w, LONGFROMMP(mp1), static_cast<PCSZ>(mp2));
    case BKM_QUERYTABTEXT:
        return (MRESULT)(uintptr_t)QueryTabText(x, LONGFROMMP(mp1), static_cast<BOOKTEXT *>(mp2));
    case BKM_SETDIMENSIONS:
        if (SHORT1FROMMP(mp2) != BKA_MAJORTAB)
            return (MRESULT)FALSE;
        peer->tabs->minTab = QSize(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        // Qt keeps the tab sizes it measured until the texts change.
        for (int i = 0; i < peer->tabs->count(); ++i)
            peer->tabs->setTabText(i, peer->tabs->tabText(i));
        LayoutBook(hwnd);
        return (MRESULT)TRUE;
    case BKM_TURNTOPAGE: {
        int index = IndexOf(x, LONGFROMMP(mp1));
        if (index < 0)
            return (MRESULT)FALSE;
        if (index == peer->tabs->currentIndex())
            PageSelected(hwnd, index);
        else
            peer->tabs->setCurrentIndex(index);
        return (MRESULT)TRUE;
    }
    case BKM_QUERYPAGEID:
        return (MRESULT)(uintptr_t)QueryPageId(x, LONGFROMMP(mp1), SHORT1FROMMP(mp2));
    case BKM_QUERYPAGECOUNT:
        return (MRESULT)(uintptr_t)x->pages.size();
    case BKM_DELETEPAGE:
        return (MRESULT)(uintptr_t)DeletePages(w, LONGFROMMP(mp1), SHORT1FROMMP(mp2));
    case WM_HELP:
        // Help on the tabs is help on the page they show.
        if (Page *page = FindPage(x, x->shown); page && page->hwnd)
            return WinSendMsg(page->hwnd, WM_HELP, mp1, mp2);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WMP_STYLECHANGED:
        peer->tabs->setFocusPolicy((w->style & WS_TABSTOP) ? Qt::StrongFocus : Qt::NoFocus);
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

HWND NotebookOfPage(Window *page)
{
    Window *parent = page ? Lookup(page->parent) : nullptr;
    return parent && IsClass(parent, WC_NOTEBOOK) ? parent->hwnd : NULLHANDLE;
}

HWND ShownNotebookPage(Window *book)
{
    NotebookExtra *x = ExtraOf(book);
    Page *page = x ? FindPage(x, x->shown) : nullptr;
    return page ? page->hwnd : NULLHANDLE;
}

void RegisterNotebookClass()
{
    WinSystem::Get().RegisterSystemClass(WC_NOTEBOOK, NotebookProc, CS_PARENTCLIP | CS_SYNCPAINT, 0,
                                         MakeNotebookPeer);
}

} // namespace pm::win
