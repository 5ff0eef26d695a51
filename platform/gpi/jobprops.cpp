// DevPostDeviceModes: the platform's job-properties dialog (copies, paper,
// orientation and two-sided printing where the printer has it) as a PM
// window over a QDialog, run in a modal loop of ours like the font dialog.
// Its controls carry object names ("copies", "paper", "orientation",
// "duplex") so that tests can set them through the test hooks.
#include "gpi/device.h"
#include "spl/queues.h"
#include "win/dialog.h"
#include "win/peer.h"
#include "win/placement.h"
#include "win/testhooks.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPageSize>
#include <QPointer>
#include <QSpinBox>

#include <algorithm>
#include <cstring>

namespace pm::gpi {

namespace {

using namespace pm::win;

// Edits a printer's driver data in a small form and writes it back when the user accepts.
// DevPostDeviceModes settles the cases that need no dialog, finds the queue and passes to
// RunJobDialog on the window-system thread. There Build fills the controls from the queue's
// abilities and the current data, and Store copies them back from the finished signal, while the
// controls still exist. A cancel never reaches Store, so the caller's data stay as they were.
constexpr const char *kJobPropsClass = "PM_JOBPROPERTIES";

// Makes an empty frame only: the factory is not given the queue, so Build adds the fields once the
// window exists.
QWidget *MakeJobDialog(HWND, QWidget *, const CREATESTRUCT &cs)
{
    Window *owner = TopLevelOf(Lookup(cs.hwndOwner));
    QWidget *parent = owner && owner->peer ? owner->peer->window() : nullptr;
    auto *dlg = new QDialog(parent);
    MakeQtDialogFrame(dlg);
    return dlg;
}

void EnsureClass()
{
    WinSystem &sys = WinSystem::Get();
    if (!sys.FindClass(kJobPropsClass))
        sys.RegisterSystemClass(kJobPropsClass, QtDialogProc, 0, 0, MakeJobDialog);
}

// A paper's name as people read it: "A4", "US Letter"; the PWG name when
// Qt does not know the size.
QString PaperLabel(const spl::Media &m)
{
    // Media sizes are in hundredths of a millimetre: 21000 by 29700 gives 210 by 297 mm, which is
    // A4. The fuzzy match accepts sizes that are slightly off through rounding.
    QPageSize size(QSizeF(m.width / 100.0, m.length / 100.0), QPageSize::Millimeter, QString(),
                   QPageSize::FuzzyMatch);
    return size.id() == QPageSize::Custom ? QString::fromStdString(m.name) : size.name();
}

// The controls belong to the dialog, their Qt parent; these pointers must not be used after it is
// gone.
struct Controls {
    QSpinBox *copies;
    QComboBox *paper;
    QComboBox *orientation;
    QComboBox *duplex; // NULL when the printer prints one side only
};

// Puts the current driver data into the controls, bringing values outside the allowed range to its
// nearest end: 0 copies show as 1, and 1200 as 999.
Controls Build(QDialog *dlg, const spl::Queue &q, const DRIVDATA &d)
{
    auto *form = new QFormLayout(dlg);
    Controls c{};
    c.copies = new QSpinBox(dlg);
    c.copies->setObjectName("copies");
    c.copies->setRange(1, 999);
    c.copies->setValue(std::clamp<int>(d.cCopies, 1, 999));
    form->addRow(QObject::tr("&Copies:"), c.copies);

    c.paper = new QComboBox(dlg);
    c.paper->setObjectName("paper");
    for (const spl::Media &m : q.media) {
        // The label is for the reader; the item's data keeps the media name, which Store writes to
        // szForm.
        c.paper->addItem(PaperLabel(m), QString::fromStdString(m.name));
        // An empty szForm means the queue's default. When no name matches, the first paper stays
        // selected, as a combo box selects the first item added to it.
        if (m.name == (d.szForm[0] ? std::string(d.szForm) : q.defaultMedia))
            c.paper->setCurrentIndex(c.paper->count() - 1);
    }
    form->addRow(QObject::tr("&Paper size:"), c.paper);

    c.orientation = new QComboBox(dlg);
    c.orientation->setObjectName("orientation");
    c.orientation->addItem(QObject::tr("Portrait"), DRIV_PORTRAIT);
    c.orientation->addItem(QObject::tr("Landscape"), DRIV_LANDSCAPE);
    c.orientation->setCurrentIndex(d.lOrientation == DRIV_LANDSCAPE ? 1 : 0);
    form->addRow(QObject::tr("&Orientation:"), c.orientation);

    if (q.duplex) {
        c.duplex = new QComboBox(dlg);
        c.duplex->setObjectName("duplex");
        c.duplex->addItem(QObject::tr("One side"), DRIV_SIMPLEX);
        c.duplex->addItem(QObject::tr("Both sides, long edge"), DRIV_DUPLEX_LONG);
        c.duplex->addItem(QObject::tr("Both sides, short edge"), DRIV_DUPLEX_SHORT);
        c.duplex->setCurrentIndex(std::clamp<int>(d.lDuplex, 0, 2));
        form->addRow(QObject::tr("&Two-sided:"), c.duplex);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    form->addRow(buttons);
    return c;
}

void Store(const Controls &c, DRIVDATA &d)
{
    d.cCopies = c.copies->value();
    // A queue without media leaves the box empty with index -1; the form name is then kept.
    if (c.paper->currentIndex() >= 0) {
        QByteArray name = c.paper->currentData().toString().toUtf8();
        // Clearing the whole field leaves no tail of a longer old name, and copying at most one
        // byte less than its size keeps the terminator.
        std::memset(d.szForm, 0, sizeof d.szForm);
        std::memcpy(d.szForm, name.constData(), std::min<size_t>(name.size(), sizeof d.szForm - 1));
    }
    d.lOrientation = c.orientation->currentData().toInt();
    // Without the two-sided box the data are set back to one side, even if they asked for duplex
    // before.
    d.lDuplex = c.duplex ? c.duplex->currentData().toInt() : DRIV_SIMPLEX;
    d.fDuplexCapable = c.duplex != nullptr;
}

LONG RunJobDialog(HWND hwndOwner, const spl::Queue &q, DRIVDATA &d)
{
    EnsureClass();
    ArrowPointer arrow;
    std::string title = (q.comment.empty() ? q.name : q.comment) + " - Job Properties";
    HWND hwnd = WinCreateWindow(HWND_DESKTOP, kJobPropsClass, title.c_str(), 0, 0, 0, 0, 0, hwndOwner, HWND_TOP,
                                DID_JOBPROPS_DIALOG, nullptr, nullptr);
    Window *w = Lookup(hwnd);
    // Turns null if the dialog is deleted with its owner's window, which also ends the loop below.
    QPointer<QDialog> dlg = w ? qobject_cast<QDialog *>(w->peer.data()) : nullptr;
    if (!dlg) {
        WinDestroyWindow(hwnd);
        return DPDM_ERROR;
    }
    // Stays in force when the dialog is cancelled or disappears; only acceptance changes it.
    LONG result = DPDM_NONE;
    bool done = false;
    {
        OwnerLock lock(hwndOwner, hwnd);
        Controls c = Build(dlg, q, d);
        dlg->setWindowTitle(QString::fromStdString(title));
        dlg->setWindowModality(lock.ModalParent() ? Qt::WindowModal : Qt::ApplicationModal);
        // A few fields: nothing to gain from sizing it. The queue's name
        // makes the title longer than the fields are wide, up to the width
        // of the screen.
        int titled = std::min(TitleBarWidth(dlg->windowTitle()), RoomOnScreen(lock.ModalParent()).width());
        // Taken after Build, since the size hint comes from the finished layout. The title can
        // widen the dialog but not narrow it: fields of 300 pels under a title of 420 give 420.
        QSize size = dlg->sizeHint().expandedTo(QSize(titled, 0));
        dlg->setFixedSize(size);
        RECTL at = DesktopRect(CentredOn(lock.ModalParent(), size));
        WinSetWindowPos(hwnd, HWND_TOP, at.xLeft, at.yBottom, at.xRight - at.xLeft, at.yTop - at.yBottom,
                        SWP_MOVE | SWP_SIZE);
        QObject::connect(dlg, &QDialog::finished, dlg, [&](int code) {
            done = true;
            if (code == QDialog::Accepted) {
                Store(c, d);
                result = DEV_OK;
            }
            // Wakes the modal loop so that it tests done again; without a message it could go on
            // waiting.
            WinPostMsg(NULLHANDLE, WM_NULL, nullptr, nullptr);
        });
        WinShowWindow(hwnd, TRUE);
        dlg->raise();
        dlg->activateWindow();
        if (pm::test::DialogHandler handler = pm::test::TakeDialogHandler())
            handler(hwnd);
        RunModalLoop([&] { return done || !dlg; });
    }
    WinDestroyWindow(hwnd);
    return result;
}

} // namespace

} // namespace pm::gpi

LONG DevPostDeviceModes(HAB, PDRIVDATA pDrivData, PCSZ, PCSZ, PCSZ pszName, ULONG flOptions)
{
    if (!pszName || !*pszName)
        return DPDM_ERROR;
    // Lets a caller learn how much memory to allocate before it has any driver data.
    if (!pDrivData)
        return LONG(sizeof(DRIVDATA));
    if (!pm::spl::UsableDriverData(pDrivData))
        return DPDM_ERROR;
    // Answers without a dialog, leaves the data as they are and needs no window system.
    if (flOptions == DPDM_QUERYJOBPROP)
        return DEV_OK;
    pm::spl::Queue q;
    if (!pm::spl::FindQueue(pszName, &q) || !pm::win::HaveWindowSystem())
        return DPDM_ERROR;
    // The call has no owner parameter, so the active window becomes the owner.
    HWND owner = WinQueryActiveWindow(HWND_DESKTOP);
    // The result travels as a pointer-sized MRESULT; the signed intptr_t casts bring DPDM_ERROR
    // back as -1.
    return LONG(intptr_t(pm::win::RunOnGuiThread(
        [&]() -> MRESULT { return (MRESULT)(intptr_t)pm::gpi::RunJobDialog(owner, q, *pDrivData); })));
}
