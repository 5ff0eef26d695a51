// System values, pointers and icons, the alarm, and the default position of
// a new main window.
#include "res/res.h"
#include "win/frame.h"
#include "win/icons.h"
#include "win/internal.h"
#include "win/peer.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStyle>

#include <map>
#include <mutex>

namespace pm::win {

namespace {

// Answers queries about screen metrics, pointers, the alarm and a new main window's default place
// from Qt's screen, style and cursor. Pointer handles come in two kinds: system ones are a base
// plus the SPTR_ number and are worked out on demand, while loaded ones are keys into one
// mutex-guarded icon table. A handle becomes a QIcon or QCursor only when it is used. Work on Qt
// objects in the Win functions runs through RunOnGuiThread, and positions are flipped from Qt's
// top-down y to a bottom-up one.
constexpr HPOINTER kSystemPointerBase = 0x30000;
constexpr LONG kSystemPointerCount = 32;

struct IconTable {
    std::mutex mu;
    std::map<HPOINTER, QIcon> icons;
    // Starts at 0x31000, well above the system range that ends at 0x3001f, so a loaded icon is
    // never mistaken for a system pointer.
    HPOINTER next = kSystemPointerBase + 0x1000;
    HPOINTER current = kSystemPointerBase + SPTR_ARROW;
    // True while our one override cursor is on Qt's stack. Unlike the other fields it is used
    // outside the lock, which works because only the window-system thread's part of WinSetPointer
    // touches it.
    bool overridden = false;
};

IconTable &Icons()
{
    static IconTable table;
    return table;
}

bool IsSystemPointer(HPOINTER h)
{
    // The base itself is excluded, matching WinQuerySysPointer, which refuses 0: valid handles run
    // from 0x30001 to 0x3001f.
    return h > kSystemPointerBase && h < kSystemPointerBase + kSystemPointerCount;
}

QIcon SystemIcon(LONG iptr)
{
    QStyle *style = QApplication::style();
    switch (iptr) {
    case SPTR_ICONINFORMATION: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case SPTR_ICONQUESTION: return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    case SPTR_ICONERROR: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case SPTR_ICONWARNING: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case SPTR_FILE: return style->standardIcon(QStyle::SP_FileIcon);
    case SPTR_FOLDER: return style->standardIcon(QStyle::SP_DirIcon);
    case SPTR_MULTFILE: return style->standardIcon(QStyle::SP_FileIcon);
    case SPTR_PROGRAM: return style->standardIcon(QStyle::SP_ComputerIcon);
    default: return QIcon();
    }
}

QScreen *Screen()
{
    return QGuiApplication::primaryScreen();
}

} // namespace

HPOINTER NewIconHandle(const QIcon &icon)
{
    IconTable &t = Icons();
    std::lock_guard lock(t.mu);
    // Handles only count up, so one that was destroyed is not given to a later icon.
    HPOINTER h = t.next++;
    t.icons[h] = icon;
    return h;
}

QIcon IconFromHandle(HPOINTER hptr)
{
    if (IsSystemPointer(hptr))
        return SystemIcon(LONG(hptr - kSystemPointerBase));
    IconTable &t = Icons();
    std::lock_guard lock(t.mu);
    auto it = t.icons.find(hptr);
    return it == t.icons.end() ? QIcon() : it->second;
}

QCursor CursorFromHandle(HPOINTER hptr)
{
    if (IsSystemPointer(hptr)) {
        switch (LONG(hptr - kSystemPointerBase)) {
        case SPTR_TEXT: return QCursor(Qt::IBeamCursor);
        case SPTR_WAIT: return QCursor(Qt::WaitCursor);
        case SPTR_SIZE: return QCursor(Qt::SizeAllCursor);
        case SPTR_MOVE: return QCursor(Qt::SizeAllCursor);
        case SPTR_ILLEGAL: return QCursor(Qt::ForbiddenCursor);
        default: return QCursor(Qt::ArrowCursor);
        }
    }
    QIcon icon = IconFromHandle(hptr);
    if (icon.isNull())
        return QCursor(Qt::ArrowCursor);
    // With no hot spot given, Qt uses the centre of the pixmap.
    return QCursor(icon.pixmap(32, 32));
}

} // namespace pm::win

using namespace pm::win;

LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue)
{
    return LONG(uintptr_t(RunOnGuiThread([&]() -> MRESULT {
        QScreen *screen = Screen();
        // Without a screen the metrics fall back to 1024 by 768 rather than dereferencing null.
        QRect geo = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
        QRect avail = screen ? screen->availableGeometry() : geo;
        QStyle *style = QApplication::style();
        LONG titlebar = style->pixelMetric(QStyle::PM_TitleBarHeight);
        LONG v = 0;
        switch (iSysValue) {
        case SV_CXSCREEN: v = geo.width(); break;
        case SV_CYSCREEN: v = geo.height(); break;
        case SV_CXFULLSCREEN: v = avail.width(); break;
        // The height left for a maximized window's contents: the available area less a title bar.
        case SV_CYFULLSCREEN: v = avail.height() - titlebar; break;
        case SV_CYTITLEBAR: v = titlebar; break;
        case SV_CXSIZEBORDER:
        case SV_CYSIZEBORDER: v = 4; break;
        case SV_CXDLGFRAME:
        case SV_CYDLGFRAME: v = 3; break;
        case SV_CXBORDER:
        case SV_CYBORDER: v = 1; break;
        case SV_CXICON:
        case SV_CYICON: v = style->pixelMetric(QStyle::PM_LargeIconSize); break;
        case SV_CXPOINTER:
        case SV_CYPOINTER: v = 32; break;
        case SV_CYHSCROLL:
        case SV_CXVSCROLL: v = style->pixelMetric(QStyle::PM_ScrollBarExtent); break;
        case SV_CYMENU: v = QFontMetrics(QApplication::font()).height() + 8; break;
        default: v = 0; break;
        }
        // The value travels through the pointer-sized MRESULT and is cut back to LONG outside, so
        // its sign survives.
        return (MRESULT)(intptr_t)v;
    })));
}

HPOINTER WinQuerySysPointer(HWND hwndDesktop, LONG iptr, BOOL fCopy)
{
    if (iptr <= 0 || iptr >= kSystemPointerCount)
        return NULLHANDLE;
    // For example, iptr 5 gives 0x30005; subtracting the base gets the number back, and no table
    // entry is needed.
    return kSystemPointerBase + HPOINTER(iptr);
}

BOOL WinSetPointer(HWND hwndDesktop, HPOINTER hptrNew)
{
    return BOOL(uintptr_t(RunOnGuiThread([&]() -> MRESULT {
        IconTable &t = Icons();
        bool arrow = hptrNew == NULLHANDLE || hptrNew == kSystemPointerBase + SPTR_ARROW;
        {
            // The lock ends with this block because CursorFromHandle below may take the same mutex
            // through IconFromHandle; holding it there would deadlock.
            std::lock_guard lock(t.mu);
            t.current = hptrNew ? hptrNew : kSystemPointerBase + SPTR_ARROW;
        }
        // The pointer is already recorded, so WinQueryPointer still answers correctly although
        // Qt's cursor is left alone.
        if (DisplayLost())
            return (MRESULT)TRUE;
        if (arrow) {
            if (t.overridden)
                QApplication::restoreOverrideCursor();
            t.overridden = false;
        } else if (t.overridden) {
            // Replaces the override in place. Pushing another would need a second restore, and
            // going back to the arrow pops just one.
            QApplication::changeOverrideCursor(CursorFromHandle(hptrNew));
        } else {
            QApplication::setOverrideCursor(CursorFromHandle(hptrNew));
            t.overridden = true;
        }
        return (MRESULT)TRUE;
    })));
}

HPOINTER WinQueryPointer(HWND hwndDesktop)
{
    IconTable &t = Icons();
    std::lock_guard lock(t.mu);
    return t.current;
}

BOOL WinQueryPointerPos(HWND hwndDesktop, PPOINTL pptl)
{
    if (!pptl)
        return FALSE;
    RunOnGuiThread([&]() -> MRESULT {
        QPoint p = QCursor::pos();
        pptl->x = p.x();
        // Maps Qt's top row to the highest y: with a desktop height of 768, row 0 becomes 767 and
        // row 767 becomes 0.
        pptl->y = DesktopHeight() - 1 - p.y();
        return nullptr;
    });
    return TRUE;
}

HPOINTER WinLoadPointer(HWND hwndDesktop, HMODULE hmod, ULONG idres)
{
    const RESBINARY *bin = ResQueryBinary(hmod, RT_POINTER, idres);
    if (!bin)
        return NULLHANDLE;
    return HPOINTER(uintptr_t(RunOnGuiThread([&]() -> MRESULT {
        QPixmap pixmap;
        // Data that Qt can't decode gives nullptr, which the caller sees as NULLHANDLE; no table
        // entry is made.
        if (!pixmap.loadFromData(bin->ab, bin->cb))
            return nullptr;
        return (MRESULT)(uintptr_t)NewIconHandle(QIcon(pixmap));
    })));
}

BOOL WinDestroyPointer(HPOINTER hptr)
{
    if (IsSystemPointer(hptr))
        return TRUE;
    IconTable &t = Icons();
    std::lock_guard lock(t.mu);
    // System pointers have no entry and succeed above; a loaded handle succeeds once, and a second
    // call returns FALSE.
    return t.icons.erase(hptr) ? TRUE : FALSE;
}

BOOL WinAlarm(HWND hwndDesktop, ULONG rgfType)
{
    RunOnGuiThread([]() -> MRESULT {
        QApplication::beep();
        return nullptr;
    });
    return TRUE;
}

BOOL WinQueryTaskSizePos(HAB hab, ULONG flags, PSWP pswp)
{
    if (!pswp)
        return FALSE;
    RunOnGuiThread([&]() -> MRESULT {
        QScreen *screen = Screen();
        QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        *pswp = SWP{};
        pswp->fl = SWP_SIZE | SWP_MOVE;
        // Three quarters of the available area with an eighth left on each side: 1024 by 768 at
        // the origin gives a 768 by 576 window at x 128, 96 from the top.
        pswp->cx = avail.width() * 3 / 4;
        pswp->cy = avail.height() * 3 / 4;
        pswp->x = avail.x() + avail.width() / 8;
        int top = avail.y() + avail.height() / 8;
        // y is the window's bottom edge counted from the desktop's bottom: 768 - 96 - 576 = 96 in
        // that example.
        pswp->y = DesktopHeight() - top - pswp->cy;
        return nullptr;
    });
    return TRUE;
}
