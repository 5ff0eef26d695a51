// WinMessageBox over QMessageBox, run in a modal loop of our own so that
// posted and sent messages keep flowing while the box is open. The box is
// always shown by the window-system thread; a worker that asks waits for the
// answer. While it is open the pointer is the arrow and the owner's window is
// disabled.
#include "win/dialog.h"
#include "win/testhooks.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <utility>
#include <vector>

namespace pm::win {

namespace {

constexpr ULONG kTypeMask = 0x000f;
constexpr ULONG kIconMask = 0x00f0;
constexpr ULONG kDefaultShift = 8;

using Choice = std::pair<QAbstractButton *, ULONG>;

std::vector<Choice> AddButtons(QMessageBox &box, ULONG flStyle)
{
    std::vector<Choice> out;
    auto add = [&](QMessageBox::StandardButton b, ULONG id) { out.emplace_back(box.addButton(b), id); };
    auto enter = [&] { out.emplace_back(box.addButton(QStringLiteral("Enter"), QMessageBox::AcceptRole), MBID_ENTER); };
    switch (flStyle & kTypeMask) {
    case MB_OKCANCEL: add(QMessageBox::Ok, MBID_OK); add(QMessageBox::Cancel, MBID_CANCEL); break;
    case MB_RETRYCANCEL: add(QMessageBox::Retry, MBID_RETRY); add(QMessageBox::Cancel, MBID_CANCEL); break;
    case MB_ABORTRETRYIGNORE:
        add(QMessageBox::Abort, MBID_ABORT);
        add(QMessageBox::Retry, MBID_RETRY);
        add(QMessageBox::Ignore, MBID_IGNORE);
        break;
    case MB_YESNO: add(QMessageBox::Yes, MBID_YES); add(QMessageBox::No, MBID_NO); break;
    case MB_YESNOCANCEL:
        add(QMessageBox::Yes, MBID_YES);
        add(QMessageBox::No, MBID_NO);
        add(QMessageBox::Cancel, MBID_CANCEL);
        break;
    case MB_CANCEL: add(QMessageBox::Cancel, MBID_CANCEL); break;
    case MB_ENTER: enter(); break;
    case MB_ENTERCANCEL: enter(); add(QMessageBox::Cancel, MBID_CANCEL); break;
    default: add(QMessageBox::Ok, MBID_OK); break;
    }
    return out;
}

QMessageBox::Icon IconOf(ULONG flStyle)
{
    switch (flStyle & kIconMask) {
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    case MB_ICONHAND: return QMessageBox::Critical;
    default: return QMessageBox::NoIcon;
    }
}

QAbstractButton *ButtonFor(const std::vector<Choice> &choices, ULONG id)
{
    for (const Choice &c : choices)
        if (c.second == id)
            return c.first;
    return nullptr;
}

// Escape answers Cancel where there is one, the only button of a one-button
// box, and No in a Yes/No box.
QAbstractButton *EscapeButton(const std::vector<Choice> &choices)
{
    if (QAbstractButton *b = ButtonFor(choices, MBID_CANCEL))
        return b;
    if (choices.size() == 1)
        return choices.front().first;
    return ButtonFor(choices, MBID_NO);
}

// Deletes the box when the run ends, unless its parent window took it along.
struct BoxHolder {
    QPointer<QMessageBox> box;
    ~BoxHolder() { delete box.data(); }
};

ULONG RunBox(const pm::test::MessageBoxRecord &rec, QWidget *modalParent)
{
    bool done = false;
    BoxHolder holder{new QMessageBox(modalParent)};
    QMessageBox &box = *holder.box;
    box.setWindowModality(modalParent ? Qt::WindowModal : Qt::ApplicationModal);
    if (rec.flStyle & MB_SYSTEMMODAL)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromUtf8(rec.text.c_str()));
    box.setWindowTitle(QString::fromUtf8(rec.caption.c_str()));
    box.setIcon(IconOf(rec.flStyle));
    std::vector<Choice> choices = AddButtons(box, rec.flStyle);
    size_t def = (rec.flStyle >> kDefaultShift) & 0x3;
    if (def < choices.size())
        box.setDefaultButton(qobject_cast<QPushButton *>(choices[def].first));
    if (QAbstractButton *esc = EscapeButton(choices))
        box.setEscapeButton(esc);
    if (rec.flStyle & MB_HELP) {
        // Help asks the owner and leaves the box open: the box's own
        // handling of the button, which would close it, is cut off.
        QPushButton *help = box.addButton(QMessageBox::Help);
        QObject::disconnect(help, &QAbstractButton::clicked, nullptr, nullptr);
        HWND owner = rec.hwndOwner;
        ULONG id = rec.idWindow;
        QObject::connect(help, &QAbstractButton::clicked, &box, [owner, id] {
            if (Lookup(owner))
                WinSendMsg(owner, WM_HELP, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_OTHER, TRUE));
        });
    }
    QObject::connect(&box, &QMessageBox::finished, &box, [&done] {
        done = true;
        // Wakes the loop below, which waits for a message.
        WinPostMsg(NULLHANDLE, WM_NULL, nullptr, nullptr);
    });

    MsgQueue *q = WinSystem::Get().CurrentQueue();
    if (!q) {
        box.exec();
    } else {
        box.show();
        box.raise();
        box.activateWindow();
        RunModalLoop([&] { return done || !holder.box; });
    }
    if (!holder.box || !done)
        return MBID_ERROR;
    QAbstractButton *clicked = holder.box->clickedButton();
    for (const Choice &c : choices)
        if (c.first == clicked)
            return c.second;
    return MBID_ERROR;
}

ULONG ShowMessageBox(HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow, ULONG flStyle)
{
    pm::test::MessageBoxRecord rec;
    rec.hwndOwner = Lookup(hwndOwner) ? hwndOwner : NULLHANDLE;
    rec.text = pszText ? pszText : "";
    rec.caption = pszCaption ? pszCaption : "Error";
    rec.idWindow = idWindow;
    rec.flStyle = flStyle;
    ArrowPointer arrow;
    OwnerLock lock(rec.hwndOwner, NULLHANDLE);
    if (pm::test::MessageBoxHandler handler = pm::test::TakeMessageBoxHandler()) {
        rec.result = handler(rec);
        rec.answeredByHook = true;
    } else {
        rec.result = RunBox(rec, lock.ModalParent());
    }
    pm::test::LogMessageBox(rec);
    return rec.result;
}

} // namespace

} // namespace pm::win

using namespace pm::win;

ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow, ULONG flStyle)
{
    WinSystem &sys = WinSystem::Get();
    {
        std::lock_guard lock(sys.mu);
        if (sys.guiThread == std::thread::id() || !sys.QueueOfThread(sys.guiThread))
            return MBID_ERROR;
    }
    return ULONG(uintptr_t(RunOnGuiThread([&]() -> MRESULT {
        return (MRESULT)(uintptr_t)ShowMessageBox(hwndOwner, pszText, pszCaption, idWindow, flStyle);
    })));
}
