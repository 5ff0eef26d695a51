// The container's drag and drop: a left-button drag that begins on a record
// becomes CN_INITDRAG to the owner, and the conversation messages of a drag
// over the container become CN_DRAGOVER (or CN_DRAGAFTER), CN_DRAGLEAVE and
// CN_DROP with the record under the pointer, which shows target emphasis
// while the drag is over it. Window-system thread only.
#include "win/containerview.h"
#include "win/peer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>

namespace pm::win::cnr {

namespace {

void SetTarget(CnrExtra &c, PRECORDCORE rec)
{
    if (rec == c.target)
        return;
    for (PRECORDCORE r : {c.target, rec}) {
        if (!r || !c.store.IsInserted(r))
            continue;
        r->flRecordAttr ^= CRA_TARGET;
        if (c.view)
            c.view->RepaintRecord(r);
    }
    c.target = rec && c.store.IsInserted(rec) ? rec : nullptr;
}

PRECORDCORE RecordAtDrop(CnrExtra &c, PDRAGINFO pdinfo)
{
    Window *w = Lookup(c.hwnd);
    if (!w || !c.view || !pdinfo)
        return nullptr;
    POINTL pt{pdinfo->xDrop, pdinfo->yDrop};
    WinMapWindowPoints(HWND_DESKTOP, c.hwnd, &pt, 1);
    return c.view->RecordAt(ToQt(w, pt.x, pt.y));
}

} // namespace

MRESULT DragMessage(CnrExtra &c, ULONG msg, PDRAGINFO pdinfo)
{
    switch (msg) {
    case DM_DRAGOVER: {
        CNRDRAGINFO info{pdinfo, RecordAtDrop(c, pdinfo)};
        SetTarget(c, info.pRecord);
        USHORT code = (c.flWindowAttr & CA_ORDEREDTARGETEMPH) ? CN_DRAGAFTER : CN_DRAGOVER;
        return c.Notify(code, &info);
    }
    case DM_DRAGLEAVE: {
        SetTarget(c, nullptr);
        CNRDRAGINFO info{pdinfo, nullptr};
        c.Notify(CN_DRAGLEAVE, &info);
        return nullptr;
    }
    case DM_DROP: {
        CNRDRAGINFO info{pdinfo, RecordAtDrop(c, pdinfo)};
        SetTarget(c, nullptr);
        return c.Notify(CN_DROP, &info);
    }
    default:
        return nullptr;
    }
}

bool ViewEvents::DragMouse(QObject *obj, QMouseEvent *event)
{
    if (!view_.IsViewport(obj))
        return false;
    auto *viewport = static_cast<QWidget *>(obj);
    auto *view = qobject_cast<QAbstractItemView *>(viewport->parentWidget());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        pressed_ = event->button() == Qt::LeftButton && view
                       ? view_.RecordAtViewport(view, event->position().toPoint())
                       : nullptr;
        pressAt_ = event->position().toPoint();
        return false;
    case QEvent::MouseButtonRelease:
        pressed_ = nullptr;
        return false;
    case QEvent::MouseMove: {
        if (!pressed_ || !(event->buttons() & Qt::LeftButton))
            return false;
        if ((event->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
            return true; // no rubber band from a press on a record
        CnrExtra &c = view_.Cnr();
        PRECORDCORE rec = c.store.IsInserted(pressed_) ? pressed_ : nullptr;
        pressed_ = nullptr;
        if (!rec)
            return true;
        QPoint global = viewport->mapToGlobal(pressAt_);
        QRect item = view->visualRect(view->indexAt(pressAt_));
        CNRDRAGINIT init{c.hwnd, rec, global.x(), DesktopHeight() - 1 - global.y(), pressAt_.x() - item.left(),
                         item.bottom() - pressAt_.y()};
        c.Notify(CN_INITDRAG, &init);
        return true;
    }
    default:
        return false;
    }
}

} // namespace pm::win::cnr
