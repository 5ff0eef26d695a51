// Help instances: the object window behind each, its messages, the
// association with application windows, and the routing of WM_HELP that
// reaches a frame through the help table.
#include "hm/hm.h"

#include "hm/helplib.h"
#include "hm/helptable.h"
#include "hm/helpwindow.h"
#include "hm/hminternal.h"
#include "hm/pages.h"
#include "win/internal.h"

#include <QTextBrowser>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace pm::hm {

namespace {

using win::Lookup;
using win::Window;
using win::WinSystem;

// This class name is how a window is known to be a help instance: InstanceOf and AllInstances
// compare against it before they cast the window's extra to Instance, so no other kind of window
// may use it.
constexpr const char *kInstanceClass = "#HelpInstance";
// Owner and parent chains are short; the bound guards against a cycle made
// with WinSetOwner.
constexpr int kMaxChain = 64;
// Back goes this many pages back at most.
constexpr size_t kMaxHistory = 100;

// Panel is the one kind that needs PageRef::id, and Error the one kind that needs its heading and
// message. The others are resolved from the instance alone.
enum class PageKind { Panel, Index, Contents, UsingHelp, Error };

// Names a page without holding its content. The history is made of these, and Render turns one
// into a Page each time it is shown.
struct PageRef {
    PageKind kind = PageKind::Panel;
    USHORT id = 0;
    std::string heading; // of an error page
    std::string message; // of an error page

    // Navigate uses this memberwise comparison to tell whether the page asked for is already on
    // show. Two error pages are the same only if heading and message both match.
    bool operator==(const PageRef &) const = default;
};

PageRef ErrorRef(std::string heading, std::string message)
{
    return PageRef{PageKind::Error, 0, std::move(heading), std::move(message)};
}

// The help window may be in one of its own handlers when its instance
// goes: it disappears at once and is deleted back in the event loop.
struct DeleteLater {
    void operator()(QWidget *w) const
    {
        if (!w)
            return;
        w->hide();
        w->deleteLater();
    }
};

// The state of one help instance, kept as the extra of its object window.
// Touched only on the window-system thread, which owns that window.
struct Instance : win::WindowExtra {
    // The callbacks of the help window keep this handle, not a pointer to the instance, so that
    // they can tell when the instance is gone.
    HWND hwnd = NULLHANDLE;
    HelpLibrary library;
    HelpTable table;
    std::string title;
    bool showPanelId = false;
    // 0 means no override. Render ignores an id that the current library lacks.
    USHORT usingHelpOverride = 0;
    std::vector<HWND> associated; // most recent last
    // May name a window that no longer exists, so it is looked up before each use.
    HWND active = NULLHANDLE;
    // NULL until the first page is shown; EnsureWindow creates it then. Dismissing or closing the
    // window only hides it.
    std::unique_ptr<HelpWindow, DeleteLater> window;
    // Oldest first. The page on show is in current, not here.
    std::vector<PageRef> history;
    // Empty until the first Navigate.
    std::optional<PageRef> current;
    // What current was last rendered to; QueryHelpWindow takes the heading and panel id from it.
    Page currentPage;
};

// Gives NULL for an unknown handle and for a window of another class, and also for an instance
// window still being created, whose extra CreateHere has not set yet. The class check is what
// makes the cast valid.
Instance *InstanceOf(HWND hwnd)
{
    Window *w = Lookup(hwnd);
    if (!w || !w->cls || w->cls->name != kInstanceClass)
        return nullptr;
    return static_cast<Instance *>(w->extra.get());
}

// The lock covers only the walk over the window table. The pointers returned stay good only until
// an instance is destroyed, so use them at once, on the window-system thread. Instance windows
// without their extra are left out.
std::vector<Instance *> AllInstances()
{
    WinSystem &sys = WinSystem::Get();
    std::lock_guard lock(sys.mu);
    std::vector<Instance *> out;
    for (auto &[hwnd, w] : sys.windows)
        if (w->cls && w->cls->name == kInstanceClass && w->extra)
            out.push_back(static_cast<Instance *>(w->extra.get()));
    return out;
}

// At most one instance can match, because WinAssociateHelpInstance takes a window off every list
// before it adds it to one.
Instance *AssociatedWith(HWND hwnd)
{
    for (Instance *inst : AllInstances())
        if (std::find(inst->associated.begin(), inst->associated.end(), hwnd) != inst->associated.end())
            return inst;
    return nullptr;
}

// hwnd, then its owner (else its parent), and so on up to a top window.
std::vector<HWND> Chain(HWND hwnd)
{
    std::vector<HWND> chain;
    for (Window *w = Lookup(hwnd); w && int(chain.size()) < kMaxChain;) {
        // A handle already in the chain means the owners form a cycle; stop at the first repeat.
        if (std::find(chain.begin(), chain.end(), w->hwnd) != chain.end())
            break;
        chain.push_back(w->hwnd);
        // The owner comes before the parent, so a dialog leads to the frame that owns it. The
        // desktop and the object window are not followed as parents, which ends the chain at a top
        // window.
        HWND up = w->owner;
        if (!up && w->parent != HWND_DESKTOP && w->parent != HWND_OBJECT)
            up = w->parent;
        w = up ? Lookup(up) : nullptr;
    }
    return chain;
}

// A window that does not exist gives 0, the same as a window whose id is 0.
ULONG WindowId(HWND hwnd)
{
    Window *w = Lookup(hwnd);
    return w ? w->id : 0;
}

// Resolves what a reference shows now: the library may have changed since
// it was put in the history.
std::pair<Page, ULONG> Render(const Instance &inst, const PageRef &ref)
{
    // A missing panel still yields a page to show, so the user sees a message while the error code
    // goes back to the caller.
    auto panelPage = [&](USHORT id) -> std::pair<Page, ULONG> {
        if (const Panel *p = inst.library.Find(id))
            return {PanelPage(inst.library, *p, inst.showPanelId), 0};
        return {ErrorPage("Help not available", "This help has no panel " + std::to_string(id) + "."),
                HMERR_PANEL_NOT_FOUND};
    };
    switch (ref.kind) {
    case PageKind::Panel:
        return panelPage(ref.id);
    case PageKind::Index:
        return {IndexPage(inst.library), 0};
    case PageKind::Contents:
        // A contents panel named by the library wins over the generated list. If the library lacks
        // the panel it names, the error page is shown, not the list.
        if (inst.library.contentsPanel)
            return panelPage(inst.library.contentsPanel);
        return {ContentsPage(inst.library), 0};
    case PageKind::UsingHelp:
        // Order of choice: the application's override if the library has that panel, then the
        // library's own panel, then the built-in page.
        if (inst.usingHelpOverride && inst.library.Find(inst.usingHelpOverride))
            return panelPage(inst.usingHelpOverride);
        if (inst.library.usingHelpPanel)
            return panelPage(inst.library.usingHelpPanel);
        return {BuiltInUsingHelpPage(), 0};
    case PageKind::Error:
        // The code is 0 even for an error page, so whoever navigates to an ErrorRef must return
        // its own error code.
        return {ErrorPage(ref.heading, ref.message), 0};
    }
    return {BuiltInUsingHelpPage(), 0};
}

// Declared ahead because the two functions need each other: Navigate calls EnsureWindow, whose
// actions call Navigate.
ULONG Navigate(Instance &inst, const PageRef &ref, bool remember);

void EnsureWindow(Instance &inst)
{
    if (inst.window)
        return;
    HWND hwnd = inst.hwnd;
    // Each action looks the instance up again: it may be gone by the time
    // the user clicks.
    auto on = [hwnd](auto fn) {
        // Holds copies of the handle and the function, because it is called long after
        // EnsureWindow has returned. For an instance that is gone it does nothing.
        return [hwnd, fn](auto... args) {
            if (Instance *i = InstanceOf(hwnd))
                fn(*i, args...);
        };
    };
    HelpWindow::Actions actions;
    actions.openPanel = on([](Instance &i, USHORT panel) { Navigate(i, PageRef{PageKind::Panel, panel}, true); });
    actions.back = on([](Instance &i) {
        if (i.history.empty())
            return;
        // Moved out before pop_back destroys it. Navigate is told not to remember, so the page
        // being left is not pushed and a second Back goes one page further instead of returning.
        PageRef prev = std::move(i.history.back());
        i.history.pop_back();
        Navigate(i, prev, false);
    });
    actions.contents = on([](Instance &i) { Navigate(i, PageRef{PageKind::Contents}, true); });
    actions.index = on([](Instance &i) { Navigate(i, PageRef{PageKind::Index}, true); });
    actions.usingHelp = on([](Instance &i) { Navigate(i, PageRef{PageKind::UsingHelp}, true); });
    inst.window.reset(new HelpWindow(std::move(actions)));
    // A title set before the window existed was only stored in the instance; it takes effect here.
    inst.window->SetTitle(inst.title);
}

// Every page change goes through here. With remember, the page being left joins the history: from
// Contents to panel 5 to panel 7 leaves Contents and panel 5 there, and Back then shows panel 5
// with Contents remaining. The result is Render's code; the page is shown whatever that code is.
ULONG Navigate(Instance &inst, const PageRef &ref, bool remember)
{
    auto [page, rc] = Render(inst, ref);
    // Asking again for the page on show adds nothing to go back through.
    if (remember && inst.current && !(*inst.current == ref)) {
        // The push can bring the history to 101 entries; the oldest is then dropped, leaving 100.
        inst.history.push_back(*inst.current);
        if (inst.history.size() > kMaxHistory)
            inst.history.erase(inst.history.begin());
    }
    // ref may refer to the value inside inst.current, as when a message redraws the page on show,
    // so current must not be reset or changed before this line.
    inst.current = ref;
    inst.currentPage = page;
    EnsureWindow(inst);
    // The flag is worked out after the push above, so it already counts the page just left.
    inst.window->ShowPage(page, !inst.history.empty());
    return rc;
}

ULONG ShowPanel(Instance &inst, USHORT id)
{
    return Navigate(inst, PageRef{PageKind::Panel, id}, true);
}

// The extended-help panel of a window, from the table entry of its id.
ULONG ShowExtendedHelp(Instance &inst, HWND hwndWindow)
{
    // An entry whose extended panel is 0 is treated like no entry at all: the user gets an error
    // page and the caller an error code.
    const HelpTableEntry *entry = inst.table.Find(USHORT(WindowId(hwndWindow)));
    if (!entry || !entry->idExtPanel) {
        Navigate(inst, ErrorRef("Help not available", "No general help is available for this window."), true);
        return HMERR_HELPITEM_NOT_FOUND;
    }
    return ShowPanel(inst, entry->idExtPanel);
}

// The window whose help HM_EXT_HELP gives: the active one, else the one
// associated last that still exists.
HWND ActiveWindow(Instance &inst)
{
    if (inst.active && Lookup(inst.active))
        return inst.active;
    for (auto it = inst.associated.rbegin(); it != inst.associated.rend(); ++it)
        if (Lookup(*it))
            return *it;
    return NULLHANDLE;
}

// Copies the text, so nothing keeps the sender's pointer. NULL becomes an empty string.
std::string TextOf(MPARAM mp)
{
    auto *psz = static_cast<const char *>(PVOIDFROMMP(mp));
    return psz ? std::string(psz) : std::string();
}

// Reads a library and reports why it could not be, for the developer:
// the application only learns that help failed.
Result<LoadedLibrary> OpenLibrary(const std::string &name)
{
    auto path = LocateHelpLibrary(name);
    if (!path) {
        std::fprintf(stderr,
                     "help manager: help library '%s' not found (looked beside the program, in the current "
                     "directory and along HELP)\n",
                     name.c_str());
        return Fail(HMERR_OPEN_LIB_FILE);
    }
    std::string why;
    auto loaded = LoadHelpLibrary(*path, &why);
    if (!loaded)
        std::fprintf(stderr, "help manager: %s\n", why.c_str());
    return loaded;
}

// Handles HM_DISPLAY_HELP: mp2 says whether mp1 is a panel id or a pointer to a panel name. A zero
// mp1 asks for help on using help, whatever mp2 says, so panel id 0 cannot be asked for.
ULONG DisplayHelp(Instance &inst, MPARAM mp1, MPARAM mp2)
{
    if (!mp1)
        return Navigate(inst, PageRef{PageKind::UsingHelp}, true);
    switch (LONGFROMMP(mp2)) {
    case HM_RESOURCEID:
        return ShowPanel(inst, SHORT1FROMMP(mp1));
    case HM_PANELNAME: {
        std::string name = TextOf(mp1);
        if (const Panel *p = inst.library.FindByName(name))
            return ShowPanel(inst, p->id);
        Navigate(inst, ErrorRef("Help not available", "This help has no panel named \"" + name + "\"."), true);
        return HMERR_PANEL_NOT_FOUND;
    }
    default:
        // An unknown kind of request shows nothing and leaves the present page alone.
        return HMERR_PANEL_NOT_FOUND;
    }
}

// On failure the instance keeps the table it had and only the error code is returned.
ULONG ReplaceTable(Instance &inst, Result<HelpTable> table)
{
    if (!table)
        return table.error();
    inst.table = std::move(table.value());
    return 0;
}

MRESULT EXPENTRY InstanceProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Instance *inst = InstanceOf(hwnd);
    // Messages that arrive while the window is being created find no Instance yet and get default
    // handling.
    if (!inst)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case HM_DISPLAY_HELP:
        return MRFROMLONG(DisplayHelp(*inst, mp1, mp2));
    case HM_EXT_HELP: {
        HWND active = ActiveWindow(*inst);
        // Neither an active window nor a living associated one: there is no window id to look up
        // in the table.
        if (!active) {
            Navigate(*inst, ErrorRef("Help not available", "No general help is available for this window."), true);
            return MRFROMLONG(HMERR_HELPITEM_NOT_FOUND);
        }
        return MRFROMLONG(ShowExtendedHelp(*inst, active));
    }
    case HM_HELP_INDEX:
        return MRFROMLONG(Navigate(*inst, PageRef{PageKind::Index}, true));
    case HM_HELP_CONTENTS:
        return MRFROMLONG(Navigate(*inst, PageRef{PageKind::Contents}, true));
    case HM_SET_ACTIVE_WINDOW:
        // Stored unchecked; ActiveWindow and HelpRequested look the handle up when they need it.
        inst->active = HWNDFROMMP(mp1);
        return nullptr;
    case HM_DISMISS_WINDOW:
        // Only hidden: the history and the page stay for the next request.
        if (inst->window)
            inst->window->hide();
        return nullptr;
    case HM_SET_HELP_WINDOW_TITLE:
        inst->title = TextOf(mp1);
        if (inst->window)
            inst->window->SetTitle(inst->title);
        return nullptr;
    case HM_SET_SHOW_PANEL_ID:
        switch (LONGFROMMP(mp1)) {
        case CMIC_HIDE_PANEL_ID: inst->showPanelId = false; break;
        case CMIC_SHOW_PANEL_ID: inst->showPanelId = true; break;
        case CMIC_TOGGLE_PANEL_ID: inst->showPanelId = !inst->showPanelId; break;
        // An unknown value changes nothing, so the redraw below is skipped.
        default: return nullptr;
        }
        // The panel id is part of the rendered heading, so a page in view must be rendered again.
        // A hidden window is left alone. It is the same page, so nothing is added to the history.
        if (inst->current && inst->window && inst->window->isVisible())
            Navigate(*inst, *inst->current, false);
        return nullptr;
    case HM_REPLACE_USING_HELP:
        // Used the next time the using-help page is rendered; 0 removes the override.
        inst->usingHelpOverride = SHORT1FROMMP(mp1);
        return nullptr;
    case HM_LOAD_HELP_TABLE:
        return MRFROMLONG(ReplaceTable(*inst, HelpTableFromResources(HMODULE(LONGFROMMP(mp2)), SHORT1FROMMP(mp1))));
    case HM_CREATE_HELP_TABLE:
        if (!mp1)
            return MRFROMLONG(HMERR_HELPTABLE_UNDEFINE);
        return MRFROMLONG(ReplaceTable(*inst, HelpTableFromMemory(static_cast<const HELPTABLE *>(mp1))));
    case HM_SET_HELP_LIBRARY_NAME: {
        auto loaded = OpenLibrary(TextOf(mp1));
        if (!loaded)
            return MRFROMLONG(loaded.error());
        // Reached only after the new library has loaded. If loading fails, the old one stays in
        // use.
        inst->library = std::move(loaded.value().library);
        // Pages in the history may name panels the new library lacks; they
        // would show as errors, so the history starts again.
        inst->history.clear();
        // The page in view is resolved against the new library and turns into an error page if its
        // panel is not there. The message still reports success, because the library itself was
        // replaced.
        if (inst->current && inst->window && inst->window->isVisible())
            Navigate(*inst, *inst->current, false);
        return nullptr;
    }
    case WM_CLOSE:
        // The default would end the program.
        if (inst->window)
            inst->window->hide();
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// A WM_HELP that reached a frame unhandled: the item's panel from the
// subtable of the nearest window up the chain that the help table knows,
// else that window's extended-help panel.
bool HelpRequested(HWND hwndFrame, USHORT idItem)
{
    // The nearest window in the chain that has an association decides which instance answers.
    std::vector<HWND> chain = Chain(hwndFrame);
    Instance *inst = nullptr;
    // Ends up one past the associated window, because the loop increments after the match. With a
    // chain of dialog and frame where the frame is associated, it is 2, so the search below covers
    // both. Windows above the associated one are not searched.
    size_t assocAt = 0;
    for (; assocAt < chain.size() && !inst; ++assocAt)
        inst = AssociatedWith(chain[assocAt]);
    // False reports that no instance is associated with this chain. Once there is one the result
    // is true, even if all it can show is an error page.
    if (!inst)
        return false;
    const HelpTableEntry *entry = nullptr;
    for (size_t i = 0; i < assocAt && !entry; ++i)
        entry = inst->table.Find(USHORT(WindowId(chain[i])));
    // Nothing in the chain has a table entry, so try the window the application set as active.
    if (!entry && inst->active && Lookup(inst->active))
        entry = inst->table.Find(USHORT(WindowId(inst->active)));
    if (!entry) {
        Navigate(*inst, ErrorRef("Help not available", "No help is available for this window."), true);
        return true;
    }
    auto item = std::find_if(entry->subitems.begin(), entry->subitems.end(),
                             [&](const HelpSubitem &s) { return s.idItem == idItem; });
    // The extended panel stands in only for an item the subtable does not list. An item listed
    // with panel 0 ends in the error page below.
    USHORT panel = item != entry->subitems.end() ? item->idPanel : entry->idExtPanel;
    if (!panel) {
        Navigate(*inst, ErrorRef("Help not available", "No help is available for this item."), true);
        return true;
    }
    ShowPanel(*inst, panel);
    return true;
}

// Reads the library and the table before it creates anything, so input that cannot be read leaves
// no window behind. ulReturnCode is 0 only when a handle is returned.
HWND CreateHere(PHELPINIT init)
{
    // Stays in place if the window cannot be created; the other failures overwrite it with their
    // own code.
    init->ulReturnCode = HMERR_INVALID_HELP_INSTANCE_HDL;
    auto loaded = OpenLibrary(init->pszHelpLibraryName ? init->pszHelpLibraryName : "");
    if (!loaded) {
        init->ulReturnCode = loaded.error();
        return NULLHANDLE;
    }
    auto table = HelpTableFromInit(init->phtHelpTable, init->hmodHelpTableModule);
    if (!table) {
        std::fprintf(stderr, "help manager: the help table cannot be read\n");
        init->ulReturnCode = table.error();
        return NULLHANDLE;
    }

    WinSystem &sys = WinSystem::Get();
    // The class is registered with the first instance and used again by later ones.
    if (!sys.FindClass(kInstanceClass))
        sys.RegisterSystemClass(kInstanceClass, InstanceProc, 0, 0, nullptr);
    // Routes unhandled WM_HELP to this code. Setting it again for each instance changes nothing.
    win::GetHooks().help = HelpRequested;
    HWND hwnd = win::CreateWindowHere(HWND_OBJECT, kInstanceClass, nullptr, 0, 0, 0, 0, 0, NULLHANDLE, HWND_BOTTOM,
                                      0, nullptr, nullptr);
    Window *w = Lookup(hwnd);
    if (!w)
        return NULLHANDLE;
    auto inst = std::make_unique<Instance>();
    inst->hwnd = hwnd;
    inst->library = std::move(loaded.value().library);
    inst->table = std::move(table.value());
    inst->title = init->pszHelpWindowTitle ? init->pszHelpWindowTitle : "Help";
    // Any value other than CMIC_SHOW_PANEL_ID starts with the ids hidden.
    inst->showPanelId = init->fShowPanelId == CMIC_SHOW_PANEL_ID;
    // From here on InstanceOf finds the instance, and the window owns it. All fields must be
    // filled in before this line.
    w->extra = std::move(inst);
    init->ulReturnCode = 0;
    return hwnd;
}

} // namespace

std::optional<HelpWindowState> QueryHelpWindow(HWND hwndHelp)
{
    Instance *inst = InstanceOf(hwndHelp);
    // The window and current are both set by the first Navigate; before that there is no state to
    // report.
    if (!inst || !inst->window || !inst->current)
        return std::nullopt;
    HelpWindowState s;
    s.visible = inst->window->isVisible();
    s.windowTitle = inst->window->windowTitle().toStdString();
    // Taken from the rendered page, so it includes the panel id when ids are shown.
    s.heading = inst->currentPage.heading;
    s.text = inst->window->Browser()->toPlainText().toStdString();
    s.panel = inst->currentPage.panel;
    s.canGoBack = !inst->history.empty();
    return s;
}

// The instance keeps ownership; the caller must not delete the widget.
QWidget *HelpWindowWidget(HWND hwndHelp)
{
    Instance *inst = InstanceOf(hwndHelp);
    return inst ? inst->window.get() : nullptr;
}

} // namespace pm::hm

using namespace pm::hm;

HWND WinCreateHelpInstance(HAB hab, PHELPINIT phinitHMInitStructure)
{
    // Without the structure there is nowhere to put an error code, so only the null handle reports
    // the failure.
    if (!phinitHMInitStructure)
        return NULLHANDLE;
    // The instance window and its help window belong to the window-system
    // thread, whichever thread asks.
    phinitHMInitStructure->ulReturnCode = HMERR_INVALID_HELP_INSTANCE_HDL;
    // The lambda refers to the caller's structure, and the new handle travels back as the number
    // in the MRESULT.
    return HWND(LONGFROMMR(pm::win::RunOnGuiThread(
        [&]() -> MRESULT { return MRFROMLONG(CreateHere(phinitHMInitStructure)); })));
}

BOOL WinDestroyHelpInstance(HWND hwndHelpInstance)
{
    return LONGFROMMR(pm::win::RunOnGuiThread([&]() -> MRESULT {
        pm::win::Window *w = pm::win::Lookup(hwndHelpInstance);
        // Only help instances are destroyed here; the handle of any other window gives FALSE and
        // leaves that window alone.
        if (!w || !w->cls || w->cls->name != kInstanceClass)
            return MRFROMLONG(FALSE);
        pm::win::DestroyWindowHere(w);
        return MRFROMLONG(TRUE);
    }));
}

// A null instance handle only removes the window's association. Associating a window again moves
// it to the end of the list, which makes it the most recent.
BOOL WinAssociateHelpInstance(HWND hwndHelpInstance, HWND hwndApp)
{
    return LONGFROMMR(pm::win::RunOnGuiThread([&]() -> MRESULT {
        if (!pm::win::Lookup(hwndApp))
            return MRFROMLONG(FALSE);
        Instance *target = nullptr;
        if (hwndHelpInstance) {
            target = InstanceOf(hwndHelpInstance);
            // Checked before any list is touched, so a bad handle leaves the existing associations
            // as they were.
            if (!target)
                return MRFROMLONG(FALSE);
        }
        // Takes hwndApp off every list, which keeps a window with at most one instance, and drops
        // handles of windows that no longer exist.
        for (Instance *inst : AllInstances()) {
            auto &a = inst->associated;
            a.erase(std::remove_if(a.begin(), a.end(),
                                   [&](HWND h) { return h == hwndApp || !pm::win::Lookup(h); }),
                    a.end());
            // An instance that loses the window must not go on giving help for it as its active
            // window; the new holder may.
            if (inst->active == hwndApp && inst != target)
                inst->active = NULLHANDLE;
        }
        if (target)
            target->associated.push_back(hwndApp);
        return MRFROMLONG(TRUE);
    }));
}

// Climbs the same chain as HelpRequested, so a dialog without an association of its own reports
// the instance of the frame that owns it. Null if no window in the chain has one.
HWND WinQueryHelpInstance(HWND hwndApp)
{
    return HWND(LONGFROMMR(pm::win::RunOnGuiThread([&]() -> MRESULT {
        for (HWND h : Chain(hwndApp))
            if (Instance *inst = AssociatedWith(h))
                return MRFROMLONG(inst->hwnd);
        return MRFROMLONG(NULLHANDLE);
    })));
}
