// WC_MENU: action bars (QMenuBar), pull-downs and pop-ups (QMenu) built from
// menu resources; the system menu of frames; accelerator tables.
#include "res/res.h"
#include "win/dialog.h"
#include "win/frame.h"
#include "win/internal.h"
#include "win/menu.h"
#include "win/peer.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace pm::win {

namespace {

// Runs menus as windows whose items live twice: as records in the window's extra data, which
// answer the messages, and as Qt actions made from them. Resources are turned into windows depth
// first, and their items enter through MM_INSERTITEM. A chosen action leads back to its record by
// handle and id, and the command is posted to the window found by climbing the owner links.
// Accelerator tables sit in a locked map apart from the menus; an application-wide key filter
// matches them and posts to the frame.
struct MenuItemRec {
    USHORT id = 0;
    USHORT afStyle = 0;
    USHORT afAttribute = 0;
    std::string text;
    HWND hwndSubMenu = NULLHANDLE;
    ULONG hItem = 0;
    // Stays null when no action could be built. For a submenu item it is the submenu's own
    // menuAction and belongs to that QMenu, not to this item.
    QAction *action = nullptr;
};

struct MenuExtra : WindowExtra {
    std::vector<MenuItemRec> items;
    bool isBar = false;
};

MenuExtra *MenuOf(Window *w)
{
    return w ? dynamic_cast<MenuExtra *>(w->extra.get()) : nullptr;
}

QString QtMenuText(const std::string &text)
{
    return QtMnemonicText(text);
}

// The window that receives the menu's commands: the owner of the outermost
// menu (a frame for an action bar, the pop-up's owner for a pop-up).
HWND CommandTarget(Window *menu)
{
    Window *w = menu;
    // For a pull-down of an action bar the first round finds the bar as owner and climbs; the
    // second finds the frame, which is no menu, and returns it. The answer may be NULLHANDLE.
    while (w) {
        Window *owner = Lookup(w->owner);
        if (!owner || !MenuOf(owner))
            return w->owner;
        w = owner;
    }
    return NULLHANDLE;
}

void UpdateAction(MenuItemRec &item)
{
    if (!item.action)
        return;
    item.action->setEnabled(!(item.afAttribute & MIA_DISABLED));
    bool checked = item.afAttribute & MIA_CHECKED;
    // Qt ignores setChecked(true) on an action that is not checkable, so this comes first. Once
    // checkable an action stays so, even when the check mark is taken away.
    item.action->setCheckable(checked || item.action->isCheckable());
    item.action->setChecked(checked);
}

// Gets only handle and id from the triggered signal, so a menu or item that has gone meanwhile is
// simply not found.
void Choose(HWND hwndMenu, USHORT id)
{
    Window *menu = Lookup(hwndMenu);
    MenuExtra *mx = MenuOf(menu);
    if (!mx)
        return;
    auto it = std::find_if(mx->items.begin(), mx->items.end(), [&](const MenuItemRec &i) { return i.id == id; });
    if (it == mx->items.end() || (it->afAttribute & MIA_DISABLED))
        return;
    HWND target = CommandTarget(menu);
    if (!target)
        return;
    ULONG msg = WM_COMMAND;
    if (it->afStyle & MIS_SYSCOMMAND)
        msg = WM_SYSCOMMAND;
    else if (it->afStyle & MIS_HELP)
        msg = WM_HELP;
    // Posted, so the owner acts on it after Qt has left its menu code.
    WinPostMsg(target, msg, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
}

// Makes the Qt action of an item (not for submenu items of an action bar,
// which become menus of their own).
void BuildAction(Window *menu, MenuItemRec &item, int position)
{
    MenuExtra *mx = MenuOf(menu);
    QWidget *peer = menu->peer;
    if (!peer)
        return;
    // The item must already be in the vector, as the search starts just behind it. From position
    // 1, with no action at 2, the action of item 3 is taken. With none found, before stays null
    // and insertAction appends.
    QAction *before = nullptr;
    for (size_t i = size_t(position) + 1; i < mx->items.size() && !before; ++i)
        before = mx->items[i].action;
    QAction *action = nullptr;
    if (item.afStyle & MIS_SEPARATOR) {
        action = new QAction(peer);
        action->setSeparator(true);
    } else if (item.afStyle & MIS_SUBMENU) {
        Window *sub = Lookup(item.hwndSubMenu);
        auto *qsub = sub ? qobject_cast<QMenu *>(sub->peer.data()) : nullptr;
        if (!qsub)
            return;
        qsub->setTitle(QtMenuText(item.text));
        action = qsub->menuAction();
    } else {
        action = new QAction(QtMenuText(item.text), peer);
        // Copies are captured since item refers into a vector whose elements move when others are
        // inserted or removed.
        HWND hwndMenu = menu->hwnd;
        USHORT id = item.id;
        QObject::connect(action, &QAction::triggered, [hwndMenu, id] { Choose(hwndMenu, id); });
    }
    peer->insertAction(before, action);
    item.action = action;
    UpdateAction(item);
}

HWND NewMenuWindow(HWND hwndParent, HWND hwndOwner, ULONG id, bool bar)
{
    ULONG style = bar ? WS_VISIBLE : 0;
    HWND h = CreateWindowHere(hwndParent, WC_MENU, nullptr, style, 0, 0, 0, 0, hwndOwner, HWND_TOP, id,
                              bar ? reinterpret_cast<PVOID>(1) : nullptr, nullptr);
    return h;
}

// Each submenu is built complete, with this menu as its owner, before the item that holds it is
// inserted, because BuildAction needs the submenu's widget.
HWND BuildMenu(const RESMENU &res, HWND hwndParent, HWND hwndOwner, ULONG id, bool bar)
{
    HWND hwnd = NewMenuWindow(hwndParent, hwndOwner, id, bar);
    if (!hwnd)
        return NULLHANDLE;
    for (ULONG i = 0; i < res.cItems; ++i) {
        const RESMENUITEM &ri = res.aItems[i];
        MENUITEM mi{};
        mi.iPosition = SHORT(MIT_END);
        mi.afStyle = ri.afStyle;
        mi.afAttribute = ri.afAttribute;
        mi.id = ri.id;
        if ((ri.afStyle & MIS_SUBMENU) && ri.pSubmenu)
            mi.hwndSubMenu = BuildMenu(*ri.pSubmenu, HWND_DESKTOP, hwnd, ri.id, false);
        Window *w = Lookup(hwnd);
        CallProc(w, MM_INSERTITEM, &mi, const_cast<char *>(ri.pszText ? ri.pszText : ""));
    }
    return hwnd;
}

// Searches a menu (and its submenus when asked) for an item.
bool FindItem(HWND hwndMenu, USHORT id, bool deep, HWND &owner, size_t &index)
{
    MenuExtra *mx = MenuOf(Lookup(hwndMenu));
    if (!mx)
        return false;
    // This menu's own items are searched before its submenus, so they win over a same id further
    // down. On a hit, index counts in owner, which may be a submenu; on a miss both are left
    // untouched.
    for (size_t i = 0; i < mx->items.size(); ++i) {
        if (mx->items[i].id == id) {
            owner = hwndMenu;
            index = i;
            return true;
        }
    }
    if (!deep)
        return false;
    for (auto &item : mx->items)
        if (item.hwndSubMenu && FindItem(item.hwndSubMenu, id, true, owner, index))
            return true;
    return false;
}

// The pointer goes into the item vector and holds only until the next insertion or removal.
MenuItemRec *ItemAt(HWND hwndMenu, size_t index)
{
    MenuExtra *mx = MenuOf(Lookup(hwndMenu));
    return mx && index < mx->items.size() ? &mx->items[index] : nullptr;
}

// Sent and not posted, so the receiver can enable, check or rename items before the pull-down
// appears or, for an accelerator, before CommandDisabled reads the attribute.
void SendInitMenu(Window *menu)
{
    HWND target = CommandTarget(menu);
    if (target)
        WinSendMsg(target, WM_INITMENU, MPFROMSHORT(menu->id), MPFROMHWND(menu->hwnd));
}

QObject *MenuHelpFilter();

QWidget *MakeMenuPeer(HWND hwnd, QWidget *parentWidget, const CREATESTRUCT &cs)
{
    Window *w = Lookup(hwnd);
    auto mx = std::make_unique<MenuExtra>();
    mx->isBar = cs.pCtlData != nullptr && parentWidget != nullptr;
    bool bar = mx->isBar;
    w->extra = std::move(mx);
    if (bar) {
        auto *menubar = new QMenuBar(parentWidget);
        menubar->setNativeMenuBar(false);
        return menubar;
    }
    auto *menu = new QMenu(parentWidget);
    menu->installEventFilter(MenuHelpFilter());
    QObject::connect(menu, &QMenu::aboutToShow, [hwnd] {
        if (Window *m = Lookup(hwnd))
            SendInitMenu(m);
    });
    QObject::connect(menu, &QMenu::aboutToHide, [hwnd] {
        if (Window *m = Lookup(hwnd))
            if (HWND target = CommandTarget(m))
                WinPostMsg(target, WM_MENUEND, MPFROMSHORT(m->id), MPFROMHWND(hwnd));
    });
    return menu;
}

// F1 over a highlighted item asks the menu's owner for that item's help;
// with no item highlighted, for the pull-down's own.
class MenuHelp : public QObject {
public:
    bool eventFilter(QObject *obj, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_F1)
            return false;
        auto *qmenu = qobject_cast<QMenu *>(obj);
        Window *menu = Lookup(WindowFromPeer(qmenu));
        MenuExtra *mx = MenuOf(menu);
        HWND target = menu ? CommandTarget(menu) : NULLHANDLE;
        if (!mx || !target)
            return false;
        USHORT id = USHORT(menu->id);
        if (QAction *active = qmenu->activeAction())
            for (const MenuItemRec &item : mx->items)
                if (item.action == active)
                    id = item.id;
        WinPostMsg(target, WM_HELP, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        return true;
    }
};

QObject *MenuHelpFilter()
{
    static MenuHelp *filter = new MenuHelp; // lives as long as the process
    return filter;
}

MRESULT InsertItem(Window *w, const MENUITEM *mi, PCSZ text)
{
    MenuExtra *mx = MenuOf(w);
    if (!mi)
        return MRFROMSHORT(MIT_ERROR);
    MenuItemRec item;
    item.id = mi->id;
    item.afStyle = mi->afStyle;
    item.afAttribute = mi->afAttribute;
    item.text = text ? text : "";
    item.hwndSubMenu = mi->hwndSubMenu;
    item.hItem = mi->hItem;
    // Adopts the submenu: CommandTarget climbs through owner, and SendInitMenu reports id as the
    // menu being opened. A submenu created with another owner or id gets both replaced here.
    if (Window *sub = Lookup(item.hwndSubMenu)) {
        sub->owner = w->hwnd;
        sub->id = item.id;
    }
    // A negative position or one past the end appends: 7 in a menu of 3 items becomes 3, and 3 is
    // returned.
    int pos = mi->iPosition;
    if (pos < 0 || size_t(pos) > mx->items.size())
        pos = int(mx->items.size());
    // Inserted first, since BuildAction looks at the items behind pos and writes the action into
    // the stored record, not into the local copy.
    mx->items.insert(mx->items.begin() + pos, item);
    BuildAction(w, mx->items[size_t(pos)], pos);
    if (Window *frame = Lookup(w->parent); frame && frame->isFrame)
        FormatFrame(frame);
    return MRFROMSHORT(pos);
}

void RemoveItem(HWND hwndMenu, size_t index, bool destroySub)
{
    MenuExtra *mx = MenuOf(Lookup(hwndMenu));
    // A copy, because erase destroys the record whose action and submenu are still needed.
    MenuItemRec item = mx->items[index];
    mx->items.erase(mx->items.begin() + long(index));
    if (item.action) {
        if (Window *m = Lookup(hwndMenu); m && m->peer)
            m->peer->removeAction(item.action);
        // The action of a submenu item belongs to the submenu's QMenu, so deleting it here would
        // leave that menu with a dangling pointer.
        if (!(item.afStyle & MIS_SUBMENU))
            delete item.action;
    }
    // MM_REMOVEITEM passes false and leaves the submenu window alive for the caller; MM_DELETEITEM
    // destroys it.
    if (destroySub && item.hwndSubMenu)
        WinDestroyWindow(item.hwndSubMenu);
}

// Where FindItem is used, the low word of mp1 is the item id and holder receives the menu that has
// the item. That may be a submenu of hwnd, and the position or count answered then refers to
// holder.
MRESULT EXPENTRY MenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window *w = Lookup(hwnd);
    MenuExtra *mx = MenuOf(w);
    if (!mx)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    HWND holder = NULLHANDLE;
    size_t index = 0;
    switch (msg) {
    case MM_INSERTITEM:
        return InsertItem(w, static_cast<const MENUITEM *>(mp1), static_cast<PCSZ>(mp2));
    case MM_DELETEITEM:
    case MM_REMOVEITEM:
        if (!FindItem(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), holder, index))
            return MRFROMSHORT(MIT_ERROR);
        RemoveItem(holder, index, msg == MM_DELETEITEM);
        return MRFROMSHORT(MenuOf(Lookup(holder))->items.size());
    case MM_QUERYITEMCOUNT:
        return MRFROMSHORT(mx->items.size());
    case MM_QUERYITEM: {
        auto *out = static_cast<PMENUITEM>(mp2);
        if (!out || !FindItem(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), holder, index))
            return (MRESULT)FALSE;
        MenuItemRec *item = ItemAt(holder, index);
        out->iPosition = SHORT(index);
        out->afStyle = item->afStyle;
        out->afAttribute = item->afAttribute;
        out->id = item->id;
        out->hwndSubMenu = item->hwndSubMenu;
        out->hItem = item->hItem;
        return (MRESULT)TRUE;
    }
    case MM_SETITEMATTR: {
        if (!FindItem(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), holder, index))
            return (MRESULT)FALSE;
        MenuItemRec *item = ItemAt(holder, index);
        USHORT mask = SHORT1FROMMP(mp2), data = SHORT2FROMMP(mp2);
        // Bits outside mask keep their value and data bits outside it are dropped: attribute 5,
        // mask 3, data 6 gives 4 | 2 = 6.
        item->afAttribute = USHORT((item->afAttribute & ~mask) | (data & mask));
        UpdateAction(*item);
        // The frame keeps its own flag for a disabled close, taken from the parent of the menu
        // that got the message, not of holder.
        if (item->id == SC_CLOSE) {
            if (FrameExtra *fx = FrameOf(Lookup(w->parent)))
                fx->closeDisabled = item->afAttribute & MIA_DISABLED;
        }
        return (MRESULT)TRUE;
    }
    case MM_QUERYITEMATTR:
        if (!FindItem(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), holder, index))
            return nullptr;
        return MRFROMSHORT(ItemAt(holder, index)->afAttribute & SHORT1FROMMP(mp2));
    case MM_SETITEMTEXT: {
        // Texts are found in submenus too: callers name items of pull-downs
        // through the action bar.
        if (!FindItem(hwnd, SHORT1FROMMP(mp1), TRUE, holder, index))
            return (MRESULT)FALSE;
        MenuItemRec *item = ItemAt(holder, index);
        item->text = mp2 ? static_cast<PCSZ>(mp2) : "";
        if (item->action)
            item->action->setText(QtMenuText(item->text));
        return (MRESULT)TRUE;
    }
    case MM_QUERYITEMTEXT:
    case MM_QUERYITEMTEXTLENGTH: {
        // For this message the high word of mp1 is the buffer size, so it cannot serve as the
        // submenu flag and the search is always deep.
        if (!FindItem(hwnd, SHORT1FROMMP(mp1), TRUE, holder, index))
            return nullptr;
        const std::string &text = ItemAt(holder, index)->text;
        if (msg == MM_QUERYITEMTEXTLENGTH)
            return MRFROMSHORT(text.size());
        auto *buffer = static_cast<PSZ>(mp2);
        LONG cch = SHORT2FROMMP(mp1);
        if (!buffer || cch <= 0)
            return nullptr;
        size_t n = std::min<size_t>(text.size(), size_t(cch - 1));
        text.copy(buffer, n);
        buffer[n] = '\0';
        return MRFROMSHORT(n);
    }
    case MM_ITEMPOSITIONFROMID:
        if (!FindItem(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), holder, index))
            return MRFROMSHORT(MIT_NONE);
        return MRFROMSHORT(index);
    case MM_ITEMIDFROMPOSITION: {
        size_t pos = SHORT1FROMMP(mp1);
        return pos < mx->items.size() ? MRFROMSHORT(mx->items[pos].id) : MRFROMSHORT(MIT_ERROR);
    }
    case MM_ISITEMVALID:
        if (!FindItem(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), holder, index))
            return (MRESULT)FALSE;
        return (MRESULT)(uintptr_t)!(ItemAt(holder, index)->afAttribute & MIA_DISABLED);
    case WM_DESTROY:
        // Submenus built from resources have the desktop as parent, so they do not go down with
        // this window by parentage and are destroyed here.
        for (auto &item : mx->items)
            if (item.hwndSubMenu)
                WinDestroyWindow(item.hwndSubMenu);
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// ---------------------------------------------------------------------------
// Accelerators

struct AccelTable {
    // Searched in order, and the first match wins.
    std::vector<RESACCEL> entries;
};

// The lock is needed because tables are loaded and destroyed on the calling thread while the key
// filter reads them on the window-system thread.
struct AccelTables {
    std::mutex mu;
    std::map<HACCEL, AccelTable> tables;
    // Only counts up, so a destroyed table's handle is not given to another one.
    HACCEL next = 0x40000;
};

AccelTables &Accels()
{
    static AccelTables t;
    return t;
}

// Letters and digits come from the key code because with Ctrl held the text may be a control
// character: Ctrl+A has the text 0x01 but still gives 'a'. An answer of 0 means no character.
USHORT CharOfKey(int key, const QString &text)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return USHORT('a' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return USHORT('0' + (key - Qt::Key_0));
    QByteArray t = text.toUtf8();
    if (t.size() == 1 && uchar(t[0]) >= 0x20)
        return USHORT(uchar(t[0]));
    return 0;
}

USHORT LowerAscii(USHORT c)
{
    return c >= 'A' && c <= 'Z' ? USHORT(c - 'A' + 'a') : c;
}

bool Matches(const RESACCEL &a, const QKeyEvent *event)
{
    Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    bool alt = mods & Qt::AltModifier, ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier;
    if (bool(a.fs & AF_ALT) != alt || bool(a.fs & AF_CONTROL) != ctrl)
        return false;
    if (a.fs & AF_VIRTUALKEY) {
        if (bool(a.fs & AF_SHIFT) != shift)
            return false;
        MPARAM mp1, mp2;
        TranslateKey(event, false, mp1, mp2);
        return SHORT2FROMMP(mp2) == a.key;
    }
    // For characters Shift is checked only if the entry asks for it, since many characters need
    // Shift to be typed.
    if ((a.fs & AF_SHIFT) && !shift)
        return false;
    USHORT c = CharOfKey(event->key(), event->text());
    return c && LowerAscii(c) == LowerAscii(a.key);
}

// Whether a command of the frame's menu is disabled, after the menu had the
// chance to update it as if its pull-down were opening.
bool CommandDisabled(HWND frame, USHORT cmd)
{
    HWND bar = WinWindowFromID(frame, FID_MENU);
    HWND holder = NULLHANDLE;
    size_t index = 0;
    if (!bar || !FindItem(bar, cmd, true, holder, index))
        return false;
    if (holder != bar)
        if (Window *sub = Lookup(holder))
            SendInitMenu(sub);
    // Fetched after the message, as the receiver may have changed the items; a pointer taken
    // earlier could be stale.
    MenuItemRec *item = ItemAt(holder, index);
    return item && (item->afAttribute & MIA_DISABLED);
}

// Qt first offers a key as ShortcutOverride; accepting it there makes Qt deliver it as an ordinary
// KeyPress, and only that second event posts the message.
class AccelFilter : public QObject {
public:
    bool eventFilter(QObject *obj, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        // A matched key is consumed, so a key propagating to parent widgets
        // reaches this filter again only when nothing matched.
        auto *widget = qobject_cast<QWidget *>(obj);
        if (!widget)
            return false;
        // Only keys typed in the frame's own window: a message box or dialog
        // that Qt parents to the frame is a window of its own.
        HWND frame = WindowFromPeer(widget->window());
        Window *fw = Lookup(frame);
        FrameExtra *fx = FrameOf(fw);
        if (!fx || !fx->haccel || fw->peer != widget->window())
            return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        RESACCEL hit{};
        bool found = false;
        {
            // The lock covers just the search, and the hit is copied out. CommandDisabled below
            // sends a message whose handler might load or destroy a table and would block on a
            // mutex still held.
            AccelTables &t = Accels();
            std::lock_guard lock(t.mu);
            auto it = t.tables.find(fx->haccel);
            if (it == t.tables.end())
                return false;
            for (const RESACCEL &a : it->second.entries)
                if (Matches(a, ke)) {
                    hit = a;
                    found = true;
                    break;
                }
        }
        if (!found)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // Claim the key before a control's own shortcut can take it.
            event->accept();
            return true;
        }
        ULONG msg = (hit.fs & AF_SYSCOMMAND) ? WM_SYSCOMMAND : (hit.fs & AF_HELP) ? WM_HELP : WM_COMMAND;
        // A disabled command still swallows the key, so it does not end up as typing in the
        // focused control. Help and system commands skip the test.
        if (msg == WM_COMMAND && CommandDisabled(frame, hit.cmd))
            return true;
        WinPostMsg(frame, msg, MPFROMSHORT(hit.cmd), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
        return true;
    }
};

} // namespace

// Needs the QApplication to exist, since the key filter is installed on it.
void RegisterMenuClass()
{
    WinSystem::Get().RegisterSystemClass(WC_MENU, MenuProc, 0, 0, MakeMenuPeer);
    static AccelFilter *filter = new AccelFilter; // lives as long as the process
    QApplication::instance()->installEventFilter(filter);
}

// Without the bar flag this becomes a pop-up QMenu. With the frame as owner and MIS_SYSCOMMAND on
// each item, choices reach the frame as WM_SYSCOMMAND.
void CreateSystemMenu(HWND hwndFrame)
{
    HWND sys = CreateWindowHere(hwndFrame, WC_MENU, nullptr, 0, 0, 0, 0, 0, hwndFrame, HWND_BOTTOM, FID_SYSMENU,
                                nullptr, nullptr);
    if (!sys)
        return;
    static const struct {
        USHORT id;
        const char *text;
    } items[] = {{SC_RESTORE, "~Restore"}, {SC_MOVE, "~Move"},       {SC_SIZE, "~Size"},
                 {SC_MINIMIZE, "Mi~nimize"}, {SC_MAXIMIZE, "Ma~ximize"}, {SC_CLOSE, "~Close\tAlt+F4"}};
    for (const auto &it : items) {
        MENUITEM mi{};
        mi.iPosition = SHORT(MIT_END);
        mi.afStyle = MIS_TEXT | MIS_SYSCOMMAND;
        mi.id = it.id;
        CallProc(Lookup(sys), MM_INSERTITEM, &mi, const_cast<char *>(it.text));
    }
}

} // namespace pm::win

using namespace pm::win;

HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu)
{
    const RESMENU *res = ResQueryMenu(hmod, idMenu);
    if (!res)
        return NULLHANDLE;
    return HWND(uintptr_t(RunOnGuiThread([&]() -> MRESULT {
        // Loaded for a frame, the menu is its action bar; otherwise a pop-up.
        Window *frame = Lookup(hwndFrame);
        // A frame that already has an action bar gets a pop-up with the id idMenu. The bar itself
        // takes FID_MENU, the id by which CommandDisabled later finds it.
        bool bar = frame && frame->isFrame && !WinWindowFromID(hwndFrame, FID_MENU);
        HWND parent = bar ? hwndFrame : HWND_DESKTOP;
        return (MRESULT)(uintptr_t)BuildMenu(*res, parent, hwndFrame, bar ? FID_MENU : idMenu, bar);
    })));
}

BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem, ULONG fs)
{
    return WithWindow<BOOL>(hwndMenu, FALSE, [&](Window *menu) -> BOOL {
        auto *qmenu = qobject_cast<QMenu *>(menu->peer.data());
        if (!qmenu || !Lookup(hwndOwner))
            return FALSE;
        // Set at each call, so one menu can serve several windows and its commands go to the one
        // named last.
        menu->owner = hwndOwner;
        POINTL pt{x, y};
        WinMapWindowPoints(hwndParent, HWND_DESKTOP, &pt, 1);
        // PM counts y from the bottom, Qt from the top: on a desktop 1080 high y 0 becomes 1079
        // and y 1079 becomes 0.
        QPoint global(pt.x, DesktopHeight() - 1 - pt.y);
        QAction *at = nullptr;
        if (fs & PU_POSITIONONITEM) {
            HWND holder;
            size_t index;
            if (FindItem(hwndMenu, USHORT(idItem), false, holder, index))
                at = ItemAt(holder, index)->action;
        }
        // popup returns at once, so TRUE means that the menu was opened, not that something was
        // chosen.
        qmenu->popup(global, at);
        return TRUE;
    });
}

HACCEL WinLoadAccelTable(HAB hab, HMODULE hmod, ULONG idAccelTable)
{
    const RESACCELTABLE *res = ResQueryAccelTable(hmod, idAccelTable);
    if (!res)
        return NULLHANDLE;
    AccelTables &t = Accels();
    std::lock_guard lock(t.mu);
    HACCEL h = t.next++;
    // The entries are copied, so the table does not depend on the resource afterwards.
    t.tables[h].entries.assign(res->aAccel, res->aAccel + res->cAccel);
    return h;
}

BOOL WinSetAccelTable(HAB hab, HACCEL haccel, HWND hwndFrame)
{
    return WithWindow<BOOL>(hwndFrame, FALSE, [&](Window *w) -> BOOL {
        FrameExtra *fx = FrameOf(w);
        if (!fx)
            return FALSE;
        // AccelFilter looks the handle up at each key; NULLHANDLE or an unknown handle lets the
        // keys pass.
        fx->haccel = haccel;
        return TRUE;
    });
}

HACCEL WinQueryAccelTable(HAB hab, HWND hwndFrame)
{
    return WithWindow<HACCEL>(hwndFrame, NULLHANDLE, [&](Window *w) -> HACCEL {
        FrameExtra *fx = FrameOf(w);
        return fx ? fx->haccel : NULLHANDLE;
    });
}

// Frames keep the handle they were given; their keys then find no table and pass through.
BOOL WinDestroyAccelTable(HACCEL haccel)
{
    AccelTables &t = Accels();
    std::lock_guard lock(t.mu);
    return t.tables.erase(haccel) ? TRUE : FALSE;
}
