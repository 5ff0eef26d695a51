// WC_SPINBUTTON over QSpinBox. The value is Qt's; the text the user typed
// counts only when the owner asks for it with SPBM_QUERYVALUE, as on PM.
// Window-system thread only.
#include "win/controls.h"
#include "win/dialog.h"
#include "win/spinbutton.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>

#include <climits>
#include <optional>

namespace pm::win {

namespace {

// Runs a numeric field whose value is held by QSpinBox, while the text in it may be something that
// is no valid value. SpinPeer turns Qt's steps, releases, focus changes and value changes into
// notifications to the owner, and SpinButtonProc turns window messages into calls on the peer. A
// step sets spinning_, and the next release or loss of focus clears it and reports the end of the
// spin. QueryValue is where text and value are compared and, if asked, brought together.
class SpinPeer : public QSpinBox {
public:
    SpinPeer(HWND hwnd, ULONG style, QWidget *parent) : QSpinBox(parent), hwnd_(hwnd)
    {
        // Replaces Qt's default range, so the value stays 0 until SPBM_SETLIMITS widens it. The
        // signal is connected only after this setup.
        setRange(0, 0);
        setAccelerated(style & SPBS_FASTSPIN);
        ApplyStyle(style);
        connect(this, &QSpinBox::valueChanged, this, [this] { Notify(SPBN_CHANGE); });
    }

    void ApplyStyle(ULONG style)
    {
        lineEdit()->setReadOnly(style & SPBS_READONLY);
        Qt::Alignment align = Qt::AlignLeft;
        // SPBS_JUSTCENTER (0x0C) includes the SPBS_JUSTRIGHT bit (0x04), so it is compared as a
        // whole and first; tested later, centred text would come out right-aligned.
        if ((style & SPBS_JUSTCENTER) == SPBS_JUSTCENTER)
            align = Qt::AlignHCenter;
        else if (style & SPBS_JUSTRIGHT)
            align = Qt::AlignRight;
        setAlignment(align | Qt::AlignVCenter);
        setFrame(!(style & SPBS_NOBORDER));
        setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    }

    void stepBy(int steps) override
    {
        // The arrow notice goes out before the value moves. SPBN_CHANGE follows from inside
        // QSpinBox::stepBy, and only if the value really changes, so a step at a limit sends the
        // arrow notice alone.
        Notify(steps > 0 ? SPBN_UPARROW : SPBN_DOWNARROW);
        spinning_ = true;
        QSpinBox::stepBy(steps);
    }

    // Shows the value again in place of whatever was typed.
    void ShowValue() { lineEdit()->setText(textFromValue(value())); }

    // The number the field shows, when it is one within the limits.
    std::optional<LONG> ShownValue() const
    {
        bool ok = false;
        // Parsed as 64 bits so that a number too large for the limits is rejected by the
        // comparison below instead of being cut down to fit. Empty text fails the parse.
        qlonglong v = text().trimmed().toLongLong(&ok);
        if (!ok || v < minimum() || v > maximum())
            return std::nullopt;
        return LONG(v);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QSpinBox::mouseReleaseEvent(event);
        EndSpin();
    }

    void keyReleaseEvent(QKeyEvent *event) override
    {
        QSpinBox::keyReleaseEvent(event);
        // A held key produces auto-repeat releases; skipping them gives one SPBN_ENDSPIN for the
        // whole hold.
        if (!event->isAutoRepeat())
            EndSpin();
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QSpinBox::focusInEvent(event);
        Notify(SPBN_SETFOCUS);
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        QSpinBox::focusOutEvent(event);
        // Closes a spin whose release has not arrived, so the owner hears SPBN_ENDSPIN before
        // SPBN_KILLFOCUS.
        EndSpin();
        Notify(SPBN_KILLFOCUS);
    }

private:
    void Notify(USHORT code) { NotifyOwner(Lookup(hwnd_), code); }

    void EndSpin()
    {
        if (!spinning_)
            return;
        // Cleared before notifying, so a nested call during the notification cannot report the
        // same end twice.
        spinning_ = false;
        Notify(SPBN_ENDSPIN);
    }

    HWND hwnd_;
    bool spinning_ = false;
};

SpinPeer *PeerOf(Window *w)
{
    return w ? dynamic_cast<SpinPeer *>(w->peer.data()) : nullptr;
}

int ToInt(LONG v)
{
    return int(v);
}

// With limits 10 to 100, value 40 and text "5", the result is FALSE and *plValue is 40;
// SPBQ_ALWAYSUPDATE also puts 40 back in the field, while the other modes leave "5" there. When
// valid text differs from the value, updating raises SPBN_CHANGE before the query returns.
BOOL QueryValue(SpinPeer *sp, LONG *plValue, USHORT how)
{
    std::optional<LONG> shown = sp->ShownValue();
    if (how == SPBQ_ALWAYSUPDATE || (how == SPBQ_UPDATEIFVALID && shown)) {
        if (shown)
            sp->setValue(ToInt(*shown));
        sp->ShowValue();
    }
    if (plValue)
        *plValue = shown ? *shown : LONG(sp->value());
    return shown ? TRUE : FALSE;
}

QWidget *MakeSpinPeer(HWND hwnd, QWidget *parentWidget, const CREATESTRUCT &cs)
{
    return new SpinPeer(hwnd, cs.flStyle, parentWidget);
}

MRESULT EXPENTRY SpinButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window *w = Lookup(hwnd);
    SpinPeer *sp = PeerOf(w);
    if (!sp)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case SPBM_SETLIMITS: {
        LONG upper = LONG(LONGFROMMP(mp1)), lower = LONG(LONGFROMMP(mp2));
        // Limits given in reverse order are sorted. A value outside the new range is clamped by
        // Qt, which raises SPBN_CHANGE.
        sp->setRange(ToInt(std::min(lower, upper)), ToInt(std::max(lower, upper)));
        return (MRESULT)TRUE;
    }
    case SPBM_QUERYLIMITS:
        if (mp1)
            *static_cast<LONG *>(mp1) = sp->maximum();
        if (mp2)
            *static_cast<LONG *>(mp2) = sp->minimum();
        return (MRESULT)TRUE;
    case SPBM_SETCURRENTVALUE:
        sp->setValue(ToInt(LONG(LONGFROMMP(mp1))));
        // A value the field already held still replaces what was typed.
        sp->ShowValue();
        return (MRESULT)TRUE;
    case SPBM_QUERYVALUE:
        return (MRESULT)(uintptr_t)QueryValue(sp, static_cast<LONG *>(mp1), SHORT2FROMMP(mp2));
    case SPBM_SPINUP:
    case SPBM_SPINDOWN: {
        // A count of 0 or less steps by 1. Going through setValue rather than stepBy sends no
        // arrow or end-of-spin notice, and Qt stops at the limit: 8 plus 5 with a maximum of 10
        // gives 10.
        int steps = std::max(1, int(LONGFROMMP(mp1)));
        sp->setValue(sp->value() + (msg == SPBM_SPINUP ? steps : -steps));
        return (MRESULT)TRUE;
    }
    case WMP_STYLECHANGED:
        sp->ApplyStyle(w->style);
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

void RegisterSpinButtonClass()
{
    WinSystem::Get().RegisterSystemClass(WC_SPINBUTTON, SpinButtonProc, CS_PARENTCLIP | CS_SYNCPAINT, 0,
                                         MakeSpinPeer);
}

} // namespace pm::win
