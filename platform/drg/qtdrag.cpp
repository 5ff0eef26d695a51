// The drag manager over Qt's drag and drop: DrgDrag as a QDrag whose data
// names the DRAGINFO for this process and offers the files to others, and
// the drops that reach this process's top-level windows, handed to the PM
// window under the pointer.
#include "drg/drgsystem.h"
#include "drg/testhooks.h"

#include "dos/drives.h"
#include "win/icons.h"
#include "win/internal.h"
#include "win/peer.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <mutex>
#include <unistd.h>

namespace pm::drg {

namespace {

using pm::win::Lookup;
using pm::win::Window;

// Names the DRAGINFO of a drag of this process: "pid:address".
constexpr char kDragFormat[] = "application/x-quorvane-draginfo";

struct DragState {
    std::mutex mu;
    std::deque<pm::test::DragHandler> handlers;
    Conversation *active = nullptr; // the drag DrgDrag runs (window-system thread)
    QPointer<QDrag> lastDrag;       // the Qt drag of the last DrgDrag (window-system thread)
};

DragState &State()
{
    static DragState *state = new DragState; // lives as long as the process
    return *state;
}

pm::test::DragHandler TakeDragHandler()
{
    DragState &s = State();
    std::lock_guard lock(s.mu);
    if (s.handlers.empty())
        return {};
    auto handler = std::move(s.handlers.front());
    s.handlers.pop_front();
    return handler;
}

std::string ItemString(HSTR hstr)
{
    std::string text;
    DragSystem::Get().QueryString(hstr, text);
    return text;
}

QByteArray DragTag(PDRAGINFO pdinfo)
{
    return QByteArray::number(qint64(getpid())) + ":" + QByteArray::number(quintptr(pdinfo));
}

// The DRAGINFO of our own drag that mime names, or NULL.
PDRAGINFO OwnDrag(const QMimeData *mime)
{
    Conversation *active = State().active;
    if (!active || !mime || !mime->hasFormat(kDragFormat))
        return nullptr;
    return mime->data(kDragFormat) == DragTag(active->Info()) ? active->Info() : nullptr;
}

POINTL DesktopPoint(const QPoint &global)
{
    return POINTL{global.x(), pm::win::DesktopHeight() - 1 - global.y()};
}

// The operation the keys ask for, as on PM: Ctrl copies, Shift moves, both
// link.
USHORT OperationOf(Qt::KeyboardModifiers mods)
{
    bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier;
    return ctrl && shift ? DO_LINK : ctrl ? DO_COPY : shift ? DO_MOVE : DO_DEFAULT;
}

Qt::DropAction ActionOf(USHORT op, Qt::DropActions possible)
{
    Qt::DropAction action = op == DO_MOVE ? Qt::MoveAction : op == DO_LINK ? Qt::LinkAction : Qt::CopyAction;
    if (possible & action)
        return action;
    return (possible & Qt::CopyAction) ? Qt::CopyAction : (possible & Qt::MoveAction) ? Qt::MoveAction : action;
}

// Files from another program over this process's windows: their DRAGINFO,
// held by the drop until it ends, and the files on no drive.
class FileDrop {
public:
    explicit FileDrop(const std::vector<std::string> &paths)
        : info_(MakeFileDraginfo(paths, refused_)), conv_(info_ ? std::make_unique<Conversation>(info_) : nullptr)
    {
    }
    ~FileDrop()
    {
        conv_.reset();
        if (info_ && !dropped_)
            DrgDeleteDraginfoStrHandles(info_);
        DrgFreeDraginfo(info_);
    }

    // Without a file on a drive there is nothing to ask the window; the
    // drop is still taken, to say why nothing came of it.
    MRESULT Over(HWND hwnd, POINTL desktop, USHORT usOperation)
    {
        if (!conv_)
            return MRFROM2SHORT(refused_.empty() ? DOR_NEVERDROP : DOR_DROP, DO_COPY);
        return conv_->Over(hwnd, desktop, usOperation);
    }
    void Leave()
    {
        if (conv_)
            conv_->Leave();
    }
    void Drop(HWND hwnd, POINTL desktop)
    {
        if (conv_) {
            dropped_ = true;
            conv_->Drop(hwnd, desktop);
        }
        // Told once the drop is over, so that the other program is not
        // kept waiting for its end while the box is up.
        if (!refused_.empty())
            QTimer::singleShot(0, [hwnd, refused = refused_] { ReportRefusedFiles(hwnd, refused); });
    }

private:
    RefusedFiles refused_;
    PDRAGINFO info_;
    std::unique_ptr<Conversation> conv_;
    bool dropped_ = false;
};

// Takes the drags and drops that reach a top-level window.
class DropRouter : public QObject {
public:
    explicit DropRouter(QWidget *top) : QObject(top), top_(top) {}

    bool eventFilter(QObject *obj, QEvent *event) override
    {
        if (obj != top_)
            return false;
        switch (event->type()) {
        case QEvent::DragEnter:
            fileDrop_.reset();
            [[fallthrough]];
        case QEvent::DragMove:
            DragMove(static_cast<QDragMoveEvent *>(event), event->type() == QEvent::DragEnter);
            return true;
        case QEvent::DragLeave:
            if (Conversation *active = State().active)
                active->Leave();
            fileDrop_.reset();
            return true;
        case QEvent::Drop:
            Drop(static_cast<QDropEvent *>(event));
            return true;
        default:
            return false;
        }
    }

private:
    HWND TargetAt(const QPoint &pos) const
    {
        QWidget *child = top_->childAt(pos);
        return pm::win::WindowFromPeer(child ? child : top_);
    }

    void DragMove(QDragMoveEvent *event, bool enter)
    {
        const QMimeData *mime = event->mimeData();
        QPoint pos = event->position().toPoint();
        HWND hwnd = TargetAt(pos);
        POINTL desktop = DesktopPoint(top_->mapToGlobal(pos));
        USHORT op = OperationOf(event->modifiers());
        MRESULT reply;
        if (OwnDrag(mime)) {
            reply = State().active->Over(hwnd, desktop, op);
        } else {
            if (enter) {
                auto files = DroppedFiles(mime);
                if (!files.empty())
                    fileDrop_ = std::make_unique<FileDrop>(files);
            }
            if (!fileDrop_) {
                event->ignore();
                return;
            }
            reply = fileDrop_->Over(hwnd, desktop, op);
        }
        if (SHORT1FROMMR(reply) == DOR_DROP && hwnd) {
            event->setDropAction(ActionOf(SHORT2FROMMR(reply), event->possibleActions()));
            event->accept(QRect());
        } else {
            event->ignore(QRect());
        }
    }

    void Drop(QDropEvent *event)
    {
        QPoint pos = event->position().toPoint();
        HWND hwnd = TargetAt(pos);
        POINTL desktop = DesktopPoint(top_->mapToGlobal(pos));
        if (!hwnd) {
            event->ignore();
            return;
        }
        if (OwnDrag(event->mimeData())) {
            State().active->Drop(hwnd, desktop);
        } else if (auto drop = std::move(fileDrop_)) {
            drop->Drop(hwnd, desktop);
        } else {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
    }

    QWidget *top_;
    std::unique_ptr<FileDrop> fileDrop_;
};

QMimeData *MakeMimeData(PDRAGINFO pdinfo)
{
    auto *mime = new QMimeData;
    mime->setData(kDragFormat, DragTag(pdinfo));
    std::vector<std::string> uris = FileUrisOf(pdinfo);
    if (!uris.empty()) {
        // Written as bytes, not through QUrl, which would put U+FFFD for
        // the escapes of a name that is not UTF-8.
        QByteArray list;
        QByteArray copied = "copy";
        for (const std::string &uri : uris) {
            list += QByteArray::fromStdString(uri) + "\r\n";
            copied += "\n" + QByteArray::fromStdString(uri);
        }
        mime->setData("text/uri-list", list);
        mime->setData("x-special/gnome-copied-files", copied);
    }
    return mime;
}

Qt::DropActions ActionsOf(PDRAGINFO pdinfo)
{
    Qt::DropActions actions;
    for (ULONG i = 0; i < pdinfo->cditem; ++i) {
        PDRAGITEM item = DrgQueryDragitemPtr(pdinfo, i);
        if (item->fsSupportedOps & DO_COPYABLE)
            actions |= Qt::CopyAction;
        if (item->fsSupportedOps & DO_MOVEABLE)
            actions |= Qt::MoveAction;
        if (item->fsSupportedOps & DO_LINKABLE)
            actions |= Qt::LinkAction;
    }
    return actions ? actions : Qt::CopyAction;
}

// The test's drag: the same conversation, moved by the test.
class TestDrag : public pm::test::DragDriver {
public:
    explicit TestDrag(Conversation &conv) : conv_(conv) {}
    MRESULT Over(HWND hwnd, LONG x, LONG y, USHORT usOperation) override
    {
        return conv_.Over(hwnd, ToDesktop(hwnd, x, y), usOperation);
    }
    void Drop(HWND hwnd, LONG x, LONG y) override { conv_.Drop(hwnd, ToDesktop(hwnd, x, y)); }
    void DropOnOtherProgram(USHORT usOperation) override { otherOperation_ = usOperation; }
    std::vector<std::string> OfferedUris() const override { return FileUrisOf(conv_.Info()); }
    std::vector<std::string> OfferedFormats() const override
    {
        std::unique_ptr<QMimeData> mime(MakeMimeData(conv_.Info()));
        std::vector<std::string> formats;
        for (const QString &f : mime->formats())
            formats.push_back(f.toStdString());
        return formats;
    }

    static POINTL ToDesktop(HWND hwnd, LONG x, LONG y)
    {
        POINTL pt{x, y};
        WinMapWindowPoints(hwnd, HWND_DESKTOP, &pt, 1);
        return pt;
    }

    USHORT OtherOperation() const { return otherOperation_; }

private:
    Conversation &conv_;
    USHORT otherOperation_ = 0;
};

// The operation another program carried out with the files it took, as
// QDrag::exec reports it; 0 when none took them.
USHORT OperationOfOtherProgram(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction: return DO_COPY;
    case Qt::MoveAction:
    case Qt::TargetMoveAction: return DO_MOVE;
    case Qt::LinkAction: return DO_LINK;
    default: return 0;
    }
}

// Another program (a file manager) took the files and copied or moved them
// itself: each item's window hears DM_ENDCONVERSATION, with the operation in
// the DRAGINFO, so that a source whose files moved away can follow them.
void TellSourceOfOtherProgram(PDRAGINFO pdinfo, USHORT usOperation)
{
    pdinfo->usOperation = usOperation;
    for (ULONG i = 0; i < DrgQueryDragitemCount(pdinfo); ++i) {
        PDRAGITEM item = DrgQueryDragitemPtr(pdinfo, i);
        if (DrgVerifyRMF(item, "DRM_OS2FILE", nullptr))
            DrgSendTransferMsg(item->hwndItem, DM_ENDCONVERSATION, MPFROMP((PVOID)item->ulItemID),
                               MPFROMLONG(DMFL_TARGETSUCCESSFUL));
    }
}

HWND RunDrag(HWND hwndSource, PDRAGINFO pdinfo, PDRAGIMAGE pdimg, ULONG cdimg)
{
    DragState &s = State();
    if (s.active)
        return NULLHANDLE; // one drag at a time
    pdinfo->hwndSource = hwndSource;
    Conversation conv(pdinfo);
    s.active = &conv;
    USHORT otherOperation = 0;
    if (auto handler = TakeDragHandler()) {
        TestDrag drag(conv);
        handler(drag);
        otherOperation = drag.OtherOperation();
    } else if (Window *w = Lookup(hwndSource); w && w->peer) {
        // Another program may ask for the data after the drop, once exec
        // has returned: the drag object lives until the next drag.
        delete s.lastDrag.data();
        auto *drag = new QDrag(w->peer.data());
        s.lastDrag = drag;
        drag->setMimeData(MakeMimeData(pdinfo));
        if (pdimg && cdimg > 0) {
            QIcon icon = pm::win::IconFromHandle(pdimg[0].hImage);
            if (!icon.isNull())
                drag->setPixmap(icon.pixmap(32, 32));
        }
        otherOperation = OperationOfOtherProgram(drag->exec(ActionsOf(pdinfo), Qt::CopyAction));
    }
    conv.Leave();
    s.active = nullptr;
    if (!conv.DroppedOn() && otherOperation)
        TellSourceOfOtherProgram(pdinfo, otherOperation);
    // The window that took the drop now holds the drag information; the
    // source's own reference ends here.
    if (conv.DroppedOn())
        DrgFreeDraginfo(pdinfo);
    return conv.DroppedOn();
}

} // namespace

std::vector<std::string> FileUrisOf(PDRAGINFO pdinfo)
{
    std::vector<std::string> uris;
    for (ULONG i = 0; i < DrgQueryDragitemCount(pdinfo); ++i) {
        PDRAGITEM item = DrgQueryDragitemPtr(pdinfo, i);
        if (!DrgVerifyRMF(item, "DRM_OS2FILE", nullptr))
            continue;
        std::string name = ItemString(item->hstrSourceName);
        if (name.empty())
            name = ItemString(item->hstrTargetName);
        std::string folder = ItemString(item->hstrContainerName);
        if (!folder.empty() && folder.back() != '\\')
            folder += '\\';
        auto linux = pm::dos::ToLinuxPath(folder + name);
        if (linux) {
            // Every byte of the name survives: bytes that are not UTF-8
            // and controls such as a line feed become escapes.
            QByteArray path = QByteArray::fromStdString(*linux).toPercentEncoding("/!$&'()*+,;=:@");
            uris.push_back("file://" + path.toStdString());
        }
    }
    return uris;
}

std::vector<std::string> DroppedFiles(const QMimeData *mime)
{
    std::vector<std::string> paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl &url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        if (!url.host().isEmpty() && url.host() != u"localhost") {
            // Another machine's file is named by its URI, which no drive
            // holds: its path alone (//host/path) would be read as a local
            // one, the same path on this machine.
            paths.push_back(url.toString(QUrl::FullyEncoded).toStdString());
            continue;
        }
        // The escapes undone byte by byte: toLocalFile() would decode them
        // as UTF-8 and turn other bytes into U+FFFD, another name.
        paths.push_back(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
    }
    return paths;
}

void WatchDrops(QWidget *topLevel)
{
    topLevel->setAcceptDrops(true);
    topLevel->installEventFilter(new DropRouter(topLevel));
}

} // namespace pm::drg

namespace pm::test {

void AnswerNextDrag(DragHandler handler)
{
    auto &s = pm::drg::State();
    std::lock_guard lock(s.mu);
    s.handlers.push_back(std::move(handler));
}

size_t PendingDragHandlers()
{
    auto &s = pm::drg::State();
    std::lock_guard lock(s.mu);
    return s.handlers.size();
}

MRESULT DropUriList(HWND hwnd, LONG x, LONG y, const std::string &uriList)
{
    QMimeData mime;
    mime.setData("text/uri-list", QByteArray::fromStdString(uriList));
    return DropFiles(hwnd, x, y, pm::drg::DroppedFiles(&mime));
}

MRESULT DropFiles(HWND hwnd, LONG x, LONG y, const std::vector<std::string> &linuxPaths)
{
    pm::drg::FileDrop drop(linuxPaths);
    POINTL desktop = pm::drg::TestDrag::ToDesktop(hwnd, x, y);
    MRESULT reply = drop.Over(hwnd, desktop, DO_DEFAULT);
    if (SHORT1FROMMR(reply) == DOR_DROP)
        drop.Drop(hwnd, desktop);
    else
        drop.Leave();
    return reply;
}

} // namespace pm::test

HWND DrgDrag(HWND hwndSource, PDRAGINFO pdinfo, PDRAGIMAGE pdimg, ULONG cdimg, LONG vkTerminate, PVOID pRsvd)
{
    if (!pdinfo || !pm::drg::DragSystem::Get().Knows(pdinfo))
        return NULLHANDLE;
    return HWND(uintptr_t(pm::win::RunOnGuiThread([&]() -> MRESULT {
        return (MRESULT)(uintptr_t)pm::drg::RunDrag(hwndSource, pdinfo, pdimg, cdimg);
    })));
}
