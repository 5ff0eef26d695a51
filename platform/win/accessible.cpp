// Screen readers and PM windows. A window of a registered class is painted
// by its program, so Qt knows nothing of what it shows; its program names
// the parts that matter (WinSetAccessiblePart) and each becomes a static
// text child of the window's accessible object. A part's accessible object
// reads the window's record on every question, so it never shows a stale
// text; it is registered with Qt's cache, which owns it, and is removed
// with the window's own accessible object.
#include "win/accessible.h"
#include "win/peer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <map>

namespace pm::win {

namespace {

// The pointer leads into the window's own vector, so it holds only until a part is added or
// removed. Callers look the part up again by id for each question instead of keeping it.
const AccessiblePart *FindPart(HWND hwnd, ULONG id)
{
    Window *w = Lookup(hwnd);
    if (!w)
        return nullptr;
    auto it = std::find_if(w->accessibleParts.begin(), w->accessibleParts.end(),
                           [id](const AccessiblePart &p) { return p.id == id; });
    return it == w->accessibleParts.end() ? nullptr : &*it;
}

// Holds just the key to a part (window handle and id) and a guarded pointer to the widget, not the
// part's data. An object that a screen reader still holds after the part or window has gone
// therefore answers with empty values instead of reading freed memory.
class PartAccessible : public QAccessibleInterface {
public:
    PartAccessible(QWidget *widget, HWND hwnd, ULONG id) : widget_(widget), hwnd_(hwnd), id_(id) {}

    // Turns false when the widget is destroyed, the window can no longer be looked up, or the part
    // is removed. It turns true again if the program sets a part with the same id, since
    // PeerAccessible keeps the object.
    bool isValid() const override { return widget_ && FindPart(hwnd_, id_); }
    // No QObject stands behind a part, which is why it is registered and announced through its
    // interface.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return widget_ ? widget_->window()->windowHandle() : nullptr; }
    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation) const override
    {
        return {};
    }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        return widget_ ? QAccessible::queryAccessibleInterface(widget_.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    // Read as a label is: its name is what it shows; what it is, its
    // description.
    QString text(QAccessible::Text t) const override
    {
        const AccessiblePart *p = FindPart(hwnd_, id_);
        if (!p)
            return {};
        switch (t) {
        case QAccessible::Name:
        case QAccessible::Value:
            return QString::fromUtf8(p->text);
        case QAccessible::Description:
            return QString::fromUtf8(p->what);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        Window *w = Lookup(hwnd_);
        const AccessiblePart *p = FindPart(hwnd_, id_);
        if (!widget_ || !w || !p)
            return {};
        // Qt expects screen coordinates, so the widget-relative corner is mapped and the size
        // kept: a corner at (10, 20) in a widget whose top left is at (300, 200) on the screen
        // becomes (310, 220).
        QRect r = RectToQt(w, p->rcl);
        return QRect(widget_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        // A part has no visibility of its own and follows its widget.
        s.invisible = !widget_ || !widget_->isVisible();
        return s;
    }

private:
    QPointer<QWidget> widget_;
    HWND hwnd_;
    ULONG id_;
};

// The accessible object of a painting peer: its child widgets, then the
// parts its program described.
class PeerAccessible : public QAccessibleWidget {
public:
    PeerAccessible(QWidget *widget, HWND hwnd) : QAccessibleWidget(widget, QAccessible::Client), hwnd_(hwnd) {}

    // Qt's cache owns the part objects, so they must be deleted through it by id; otherwise they
    // would outlive this object.
    ~PeerAccessible() override
    {
        for (const auto &[id, accId] : partIds_)
            QAccessible::deleteAccessibleInterface(accId);
    }

    int childCount() const override { return QAccessibleWidget::childCount() + int(Parts().size()); }

    // Indexes run through the widgets first, then the parts. With 2 widgets and 3 parts, index 3
    // gives parts[1] and index 5 gives null. childCount and indexOfChild must keep to the same
    // numbering.
    QAccessibleInterface *child(int index) const override
    {
        int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        const std::vector<AccessiblePart> &parts = Parts();
        if (index - widgets >= int(parts.size()))
            return nullptr;
        return PartInterface(parts[size_t(index - widgets)].id);
    }

    // Compares against part objects already made and creates none: a part without an entry in
    // partIds_ cannot be the child asked about.
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const std::vector<AccessiblePart> &parts = Parts();
        for (size_t i = 0; i < parts.size(); ++i)
            if (auto it = partIds_.find(parts[i].id);
                it != partIds_.end() && QAccessible::accessibleInterface(it->second) == child)
                return QAccessibleWidget::childCount() + int(i);
        return QAccessibleWidget::indexOfChild(child);
    }

    // Parts are tried before child widgets, so a part wins where they overlap. Among overlapping
    // parts the first in the list wins, which is the lowest id, as WinSetAccessiblePart keeps them
    // sorted.
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (const AccessiblePart &p : Parts())
            if (QAccessibleInterface *part = PartInterface(p.id); part && part->rect().contains(x, y))
                return part;
        return QAccessibleWidget::childAt(x, y);
    }

    // Makes a part's object on first demand and returns the same one afterwards, so that a screen
    // reader sees a stable identity. The entry stays when the part is removed and serves again if
    // the id comes back.
    QAccessibleInterface *PartInterface(ULONG id) const
    {
        if (auto it = partIds_.find(id); it != partIds_.end())
            return QAccessible::accessibleInterface(it->second);
        auto *part = new PartAccessible(widget(), hwnd_, id);
        partIds_[id] = QAccessible::registerAccessibleInterface(part);
        return part;
    }

private:
    const std::vector<AccessiblePart> &Parts() const
    {
        // Gives a gone window an empty list to refer to, so callers need no null check.
        static const std::vector<AccessiblePart> none;
        Window *w = Lookup(hwnd_);
        return w ? w->accessibleParts : none;
    }

    HWND hwnd_;
    // Mutable because the const queries fill it on demand. It stores Qt's ids, not pointers, as
    // the cache owns the objects.
    mutable std::map<ULONG, QAccessible::Id> partIds_;
};

// Returning null for any object that is not a peer with a window lets Qt go on to its other
// factories.
QAccessibleInterface *MakePeerAccessible(const QString &, QObject *object)
{
    auto *peer = dynamic_cast<PeerWidget *>(object);
    HWND hwnd = peer ? WindowFromPeer(peer) : NULLHANDLE;
    return hwnd ? new PeerAccessible(peer, hwnd) : nullptr;
}

} // namespace

void NameForScreenReaders(QWidget *peer, const QString &name)
{
    if (!peer)
        return;
    // Down to the widget that takes the focus, and into the field of an
    // editable combination box, whose own name Qt makes its text.
    for (QWidget *w = peer; w; w = w->focusProxy()) {
        w->setAccessibleName(name);
        // A box that is not editable has no line edit, hence the second test.
        if (auto *box = qobject_cast<QComboBox *>(w); box && box->lineEdit())
            box->lineEdit()->setAccessibleName(name);
    }
}

void InstallAccessibleParts()
{
    // The static's initialiser runs once, so repeated calls install the factory a single time.
    static const bool installed = (QAccessible::installFactory(MakePeerAccessible), true);
    (void)installed;
}

void NotifyPartChanged(Window *w, ULONG id)
{
    // Without an active accessibility client no objects are built just to announce a change.
    if (!QAccessible::isActive() || !w->peer)
        return;
    auto *peer = dynamic_cast<PeerAccessible *>(QAccessible::queryAccessibleInterface(w->peer.data()));
    if (!peer)
        return;
    QAccessibleEvent event(peer->PartInterface(id), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace pm::win

using namespace pm::win;

BOOL WinSetAccessiblePart(HWND hwnd, ULONG id, const RECTL *prcl, PCSZ pszWhat, PCSZ pszText)
{
    return WithWindow<BOOL>(hwnd, FALSE, [&](Window *w) -> BOOL {
        auto &parts = w->accessibleParts;
        auto it = std::find_if(parts.begin(), parts.end(), [id](const AccessiblePart &p) { return p.id == id; });
        // A null rectangle removes the part; removing an id that is not there also succeeds.
        if (!prcl) {
            if (it != parts.end())
                parts.erase(it);
            return TRUE;
        }
        if (it == parts.end())
            it = parts.insert(std::upper_bound(parts.begin(), parts.end(), id,
                                               [](ULONG a, const AccessiblePart &p) { return a < p.id; }),
                              AccessiblePart{id, *prcl, {}, {}});
        std::string text = pszText ? pszText : "";
        // Compared before the new text is moved in. A new part starts with empty text, so it is
        // announced only if it is given some; a change of rectangle or description alone is not
        // announced.
        bool changed = it->text != text;
        it->rcl = *prcl;
        it->what = pszWhat ? pszWhat : "";
        it->text = std::move(text);
        // Comes after all fields are stored, because a listener may read the part back while
        // handling the event.
        if (changed)
            NotifyPartChanged(w, id);
        return TRUE;
    });
}
