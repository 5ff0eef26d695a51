// The container's view events that PM answers: input first brings a stale
// model up to date; Enter, double click, F1 and the context-menu request
// become notifications; the right button does not select, as on PM.
#include "win/containerview.h"
#include "win/dialog.h"
#include "win/peer.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSplitter>

namespace pm::win::cnr {

// Decides the fate of events from a container's peer, views and viewports before the widgets act
// on them: true consumes an event, false lets it go on. Button and move events pass to DragMouse,
// which remembers the pressed record from one call to the next, so the press must reach it before
// the moves. Other input turns into notifications or messages that run the owner's code before
// they return.
bool ViewEvents::eventFilter(QObject *obj, QEvent *event)
{
    QWidget *peer = view_.Peer();
    if (!peer)
        return false;
    switch (event->type()) {
    case QEvent::FontChange:
        if (obj == peer)
            view_.FontChanged();
        return false;
    case QEvent::Resize:
        if (obj == view_.Widgets()->splitter)
            view_.OnSplitterResized();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        if (!view_.IsViewport(obj))
            return false;
        // DragMouse looks up the pressed record next, and a stale model could give it the wrong
        // row.
        view_.Flush();
        // Both press and release stop here, so the view never sees half a click; the menu request
        // comes separately as a ContextMenu event.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
            return true;
        return DragMouse(obj, static_cast<QMouseEvent *>(event));
    }
    case QEvent::MouseMove:
        return DragMouse(obj, static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonDblClick: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (!view_.IsViewport(obj) || me->button() != Qt::LeftButton)
            return false;
        auto *view = qobject_cast<QAbstractItemView *>(static_cast<QWidget *>(obj)->parentWidget());
        CnrExtra &c = view_.Cnr();
        NOTIFYRECORDENTER n{c.hwnd, FALSE, view ? view_.RecordAtViewport(view, me->position().toPoint()) : nullptr};
        c.Notify(CN_ENTER, &n);
        return true;
    }
    case QEvent::KeyPress: {
        if (!view_.IsView(obj))
            return false;
        view_.Flush();
        auto *ke = static_cast<QKeyEvent *>(event);
        CnrExtra &c = view_.Cnr();
        // Copied before Notify because the owner may destroy the container while it handles
        // CN_ENTER, and c would go with it.
        HWND hwnd = c.hwnd;
        // Enter on the numeric pad carries this modifier and would otherwise fail the comparisons
        // with NoModifier.
        Qt::KeyboardModifiers mods = ke->modifiers() & ~Qt::KeypadModifier;
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
            NOTIFYRECORDENTER n{hwnd, TRUE, c.cursored};
            // A zero reply means the owner did not take the key, so the dialog gets its turn.
            if (!c.Notify(CN_ENTER, &n))
                PassKeyToDialog(Lookup(hwnd), ke);
            return true;
        }
        if (ke->key() == Qt::Key_F1 && mods == Qt::NoModifier) {
            Window *w = Lookup(hwnd);
            WinSendMsg(hwnd, WM_HELP, MPFROMSHORT(w ? w->id : 0), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
            return true;
        }
        if (ke->key() == Qt::Key_Menu || (ke->key() == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
            WinSendMsg(hwnd, WM_CONTEXTMENU, MPFROM2SHORT(0, 0), MPFROM2SHORT(0, FALSE));
            return true;
        }
        return false;
    }
    case QEvent::ContextMenu: {
        if (!view_.IsViewport(obj) && !view_.IsView(obj))
            return false;
        auto *ce = static_cast<QContextMenuEvent *>(event);
        HWND hwnd = view_.Cnr().hwnd;
        Window *w = Lookup(hwnd);
        if (!w)
            return false;
        bool keyboard = ce->reason() == QContextMenuEvent::Keyboard;
        // The position is relative to obj, so it goes to the peer's coordinates before the
        // conversion to PM's.
        POINTL pt = FromQt(w, static_cast<QWidget *>(obj)->mapTo(peer, ce->pos()));
        WinSendMsg(hwnd, WM_CONTEXTMENU, MPFROM2SHORT(pt.x, pt.y), MPFROM2SHORT(0, !keyboard));
        return true;
    }
    default:
        return false;
    }
}

} // namespace pm::win::cnr
