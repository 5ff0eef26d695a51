// The window system's one process-wide object: handles, classes, queues and
// the Qt application, plus anchor blocks, the default window procedure and
// subclassing.
#include "dos/drives.h"
#include "win/frame.h"
#include "win/internal.h"
#include "win/peer.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace pm::win {

WinSystem &WinSystem::Get()
{
    static WinSystem sys;
    return sys;
}

Window *WinSystem::Find(HWND hwnd)
{
    std::lock_guard lock(mu);
    auto it = windows.find(hwnd);
    return it == windows.end() ? nullptr : it->second.get();
}

HWND WinSystem::NewHandle()
{
    std::lock_guard lock(mu);
    return nextHwnd++;
}

const WindowClass *WinSystem::FindClass(const std::string &name)
{
    std::lock_guard lock(mu);
    auto it = classes.find(name);
    return it == classes.end() ? nullptr : it->second.get();
}

void WinSystem::RegisterSystemClass(const std::string &name, PFNWP pfnwp, ULONG flStyle, ULONG cbWindowData,
                                    PeerFactory makePeer, CallerAnswer answerOnCaller)
{
    std::lock_guard lock(mu);
    auto cls = std::make_unique<WindowClass>();
    cls->name = name;
    cls->pfnwp = pfnwp;
    cls->flStyle = flStyle;
    cls->cbWindowData = cbWindowData;
    cls->makePeer = std::move(makePeer);
    cls->answerOnCaller = answerOnCaller;
    classes[name] = std::move(cls);
}

Window *Lookup(HWND hwnd)
{
    return WinSystem::Get().Find(hwnd);
}

MRESULT CallProc(Window *w, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    PFNWP pfn = w->pfnwp;
    return pfn ? pfn(w->hwnd, msg, mp1, mp2) : WinDefWindowProc(w->hwnd, msg, mp1, mp2);
}

Hooks &GetHooks()
{
    static Hooks hooks;
    return hooks;
}

namespace {

// The options Qt reads itself, with a value in the next argument or, for
// some, after '='; each may start with one dash or two.
const char *const kValuedOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry", "qwindowtitle",
    "title",    "qwindowicon",        "icon",          "session", "display",        "name",     "style",
    "stylesheet"};
const char *const kFlagOptions[] = {"reverse", "nograb", "dograb", "sync", "widgetcount", "testability"};
const char *const kJoinedOptions[] = {"style=", "stylesheet=", "qmljsdebugger="};

// Qt keeps pointers to argc and argv for the application's whole life: the
// program's name and the options taken from its command line.
struct QtArguments {
    std::vector<std::string> words{"quorvane"};
    std::vector<char *> argv;
    int argc = 0;
    bool platformNamed = false;

    char **Argv()
    {
        argv.clear();
        for (std::string &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        argc = int(words.size());
        return argv.data();
    }
};

QtArguments &TakenOptions()
{
    static QtArguments args;
    return args;
}

// The option's name without its dashes, or nullptr for a word that is no
// option.
const char *OptionName(const char *arg)
{
    if (arg[0] != '-' || arg[1] == '\0')
        return nullptr;
    return arg[1] == '-' ? arg + 2 : arg + 1;
}

// How many words from argv[i] on form one of Qt's options: 0 for none.
int QtOptionLength(int argc, char **argv, int i)
{
    const char *name = OptionName(argv[i]);
    if (!name)
        return 0;
    for (const char *flag : kFlagOptions)
        if (std::strcmp(name, flag) == 0)
            return 1;
    for (const char *joined : kJoinedOptions)
        if (std::strncmp(name, joined, std::strlen(joined)) == 0)
            return 1;
    for (const char *valued : kValuedOptions)
        if (std::strcmp(name, valued) == 0)
            return i + 1 < argc ? 2 : 0;
    return 0;
}

bool HaveDisplay()
{
    // Qt ends the process when it cannot reach a display; say why instead.
    auto set = [](const char *name) {
        const char *v = std::getenv(name);
        return v && *v;
    };
    return TakenOptions().platformNamed || set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

bool StartQt()
{
    if (QCoreApplication::instance())
        return true;
    if (!HaveDisplay()) {
        std::fprintf(stderr, "quorvane: no display to open (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
        return false;
    }
    // With no desktop theme named, Qt finds no icon theme: point it at the
    // system's icons and a theme that the installer provides.
    QApplication::setDesktopSettingsAware(true);
    QtArguments &args = TakenOptions();
    char **argv = args.Argv();
    WinSystem::Get().app = new QApplication(args.argc, argv);
    QApplication::setApplicationName("quorvane");
    QApplication::setQuitOnLastWindowClosed(false);
    // Windows lie left to right whatever -reverse asks: a program places its
    // controls, paints and hit-tests at coordinates of its own, so Qt's
    // mirroring would reach only the insides of widgets, and its right-to-
    // left base direction turns the program's left-to-right texts around
    // ("files, 3 bytes - 0 files selected 1", "...Open files list").
    QApplication::setLayoutDirection(Qt::LeftToRight);
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor") {
        QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << "/usr/share/icons");
        QIcon::setThemeName("Adwaita");
    }
    RegisterControlClasses();
    InstallQuitOnSignals();
    WatchLostWindows();
    return true;
}

} // namespace

} // namespace pm::win

using namespace pm::win;

HAB WinInitialize(ULONG flOptions)
{
    WinSystem &sys = WinSystem::Get();
    {
        std::lock_guard lock(sys.mu);
        if (sys.guiThread == std::thread::id())
            sys.guiThread = std::this_thread::get_id();
    }
    if (sys.OnGuiThread() && !StartQt())
        return NULLHANDLE;
    std::lock_guard lock(sys.mu);
    return sys.nextHab++;
}

VOID WinTakeSystemOptions(int *pargc, char **argv)
{
    if (!pargc || !argv || *pargc < 1)
        return;
    QtArguments &taken = TakenOptions();
    if (argv[0] && *argv[0])
        taken.words[0] = argv[0];
    int kept = 1;
    int i = 1;
    while (i < *pargc) {
        // After "--" every word is the program's.
        if (std::strcmp(argv[i], "--") == 0) {
            while (i < *pargc)
                argv[kept++] = argv[i++];
            break;
        }
        int n = QtOptionLength(*pargc, argv, i);
        if (n == 0) {
            argv[kept++] = argv[i++];
            continue;
        }
        if (std::strcmp(OptionName(argv[i]), "platform") == 0)
            taken.platformNamed = true;
        for (int k = 0; k < n; ++k)
            taken.words.emplace_back(pm::dos::ArgumentAsGiven(argv[i++]));
    }
    *pargc = kept;
    argv[kept] = nullptr;
}

BOOL WinTerminate(HAB hab)
{
    return hab != NULLHANDLE;
}

BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData)
{
    if (!pszClassName || !*pszClassName || pszClassName[0] == '#')
        return FALSE;
    WinSystem::Get().RegisterSystemClass(pszClassName, pfnWndProc, flStyle, cbWindowData, nullptr);
    return TRUE;
}

PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp)
{
    return WithWindow<PFNWP>(hwnd, nullptr, [&](Window *w) {
        PFNWP old = w->pfnwp;
        if (pfnwp)
            w->pfnwp = pfnwp;
        // A frame subclass may answer WM_QUERYTRACKINFO with other limits.
        // They are asked for once the caller has kept the old procedure,
        // which the new one calls.
        if (pfnwp && w->isFrame && w->peer) {
            HWND hwndFrame = hwnd;
            QMetaObject::invokeMethod(
                w->peer.data(),
                [hwndFrame] {
                    if (Window *frame = Lookup(hwndFrame))
                        ApplyTrackLimits(frame, true);
                },
                Qt::QueuedConnection);
        }
        return old;
    });
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window *w = Lookup(hwnd);
    if (!w)
        return nullptr;
    switch (msg) {
    case WM_CLOSE:
        WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
        return nullptr;
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        WinEndPaint(hps);
        return nullptr;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: {
        // Unhandled requests travel up the owner chain; at a frame the help
        // manager takes a help request.
        if (msg == WM_HELP && w->isFrame && GetHooks().help)
            return (MRESULT)(uintptr_t)GetHooks().help(hwnd, SHORT1FROMMP(mp1));
        HWND up = w->owner ? w->owner : (w->parent != HWND_DESKTOP && w->parent != HWND_OBJECT ? w->parent : 0);
        return up ? WinSendMsg(up, msg, mp1, mp2) : nullptr;
    }
    case WM_SETWINDOWPARAMS: {
        auto *wp = static_cast<PWNDPARAMS>(mp1);
        if (wp && (wp->fsStatus & WPM_TEXT)) {
            w->text = wp->pszText ? std::string(wp->pszText) : std::string();
            if (w->peer && w->peer->isWindow())
                UpdateWindowTitle(w);
        }
        return (MRESULT)TRUE;
    }
    case WM_QUERYWINDOWPARAMS: {
        auto *wp = static_cast<PWNDPARAMS>(mp1);
        if (!wp)
            return (MRESULT)FALSE;
        if (wp->fsStatus & WPM_CCHTEXT)
            wp->cchText = ULONG(w->text.size());
        if ((wp->fsStatus & WPM_TEXT) && wp->pszText && wp->cchText > 0) {
            size_t n = std::min<size_t>(w->text.size(), wp->cchText - 1);
            w->text.copy(wp->pszText, n);
            wp->pszText[n] = '\0';
        }
        if (wp->fsStatus & WPM_CBCTLDATA)
            wp->cbCtlData = 0;
        if (wp->fsStatus & WPM_CBPRESPARAMS)
            wp->cbPresParams = 0;
        return (MRESULT)TRUE;
    }
    case WM_QUERYTRACKINFO:
        return (MRESULT)FALSE;
    case WM_ERASEBACKGROUND:
        return (MRESULT)FALSE;
    default:
        return nullptr;
    }
}
