// Dialogs from templates: placement in dialog units, WM_INITDLG, the modal
// loop with the test hook, and the keyboard interface of the dialog manager.
#include "ctl_support.h"
#include "dlg_ids.h"

#include "win/container.h"
#include "win/dialog.h"
#include "win/listbox.h"
#include "win/testhooks.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace {

using ctltest::Focus;
using ctltest::Key;
using ctltest::Peer;
using ctltest::WhenActive;

// Loads dialogs from templates, modeless with WinLoadDlg or modal with WinDlgBox, and checks their
// layout, focus, keys and results. TestDlgProc serves them: it writes to the shared dialogJournal,
// then asks the shared dialogHook, then falls back on the default dialog procedure. WinDlgBox
// returns only when the dialog has ended, so a test queues its handler with AnswerDialog
// beforehand and checks the outcome afterwards. The fixture resets the journal, the hook and the
// queued handlers before each test.
ctltest::Journal dialogJournal;
// Lets a test answer messages of the dialog procedure before the default.
std::function<std::optional<MRESULT>(HWND, ULONG, MPARAM, MPARAM)> dialogHook;

// The message is noted before the hook sees it, so the journal also holds messages that the hook
// answers itself. An empty optional passes the message on; a null MRESULT inside the optional is
// an answer and ends the handling.
MRESULT EXPENTRY TestDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    dialogJournal.Note(hwnd, msg, mp1, mp2);
    if (dialogHook)
        if (std::optional<MRESULT> r = dialogHook(hwnd, msg, mp1, mp2))
            return *r;
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Queues a handler for the next modal dialog, with a watchdog on the dialog.
void AnswerDialog(std::function<void(HWND)> handler)
{
    pm::test::AnswerNextDialog([handler = std::move(handler)](HWND dlg) {
        // The watchdog is set first, so that it is already running if the handler gives up early
        // at a failed ASSERT.
        ctltest::Watchdog(dlg);
        handler(dlg);
    });
}

HWND Item(HWND dlg, ULONG id)
{
    return WinWindowFromID(dlg, id);
}

bool Checked(HWND dlg, ULONG id)
{
    return WinQueryButtonCheckstate(dlg, id) != 0;
}

// Adds the state of the dialog procedure to the main window. That state is global, so it is reset
// on both sides of a test.
class DlgDialogTest : public ctltest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        dialogJournal.Clear();
        dialogHook = nullptr;
        pm::test::ClearHandlers();
    }
    void TearDown() override
    {
        // A handler still queued means that an expected modal dialog never came up. It is cleared
        // next so that it cannot answer a dialog of a later test.
        EXPECT_EQ(pm::test::PendingDialogHandlers(), 0u);
        pm::test::ClearHandlers();
        // The hooks refer to local variables of the test body, which are gone by now. The hook is
        // dropped before the windows are destroyed, as that may still send messages.
        dialogHook = nullptr;
        MainWindowTest::TearDown();
    }

    // The dialog is owned by the client and is not run modally. The caller destroys it.
    HWND LoadForm(PVOID params = nullptr)
    {
        return WinLoadDlg(HWND_DESKTOP, client, TestDlgProc, NULLHANDLE, DLG_FORM, params);
    }
};

TEST_F(DlgDialogTest, ControlsSitAtTheirDialogUnitPositionsInTemplateOrder)
{
    HWND dlg = LoadForm();
    ASSERT_NE(dlg, NULLHANDLE);
    QFontMetrics fm(pm::win::FontFromNameSize(DLG_FONT));
    // Horizontal units are quarters of the character width, vertical ones eighths of the font
    // height. With a width of 7, 50 units are 50 * 7 / 4 = 87 pixels; the division comes last so
    // that little is lost to rounding.
    auto x = [&](LONG du) { return du * pm::win::DialogCharWidth(pm::win::FontFromNameSize(DLG_FONT)) / 4; };
    auto y = [&](LONG du) { return du * fm.height() / 8; };

    struct Expected {
        ULONG id;
        LONG x, y, cx, cy;
    } controls[] = {
        {ID_LABEL, 5, 110, 40, 8},        {ID_NAME, 50, 110, 100, 8},       {ID_SUBDIRS, 5, 90, 100, 10},
        {ID_ICON, 5, 75, 50, 10},         {ID_NAMEVIEW, 60, 75, 50, 10},    {ID_DETAILS, 115, 75, 50, 10},
        {ID_ASCENDING, 5, 60, 60, 10},    {ID_DESCENDING, 70, 60, 60, 10},  {ID_SCROLL, 5, 40, 150, 8},
        {DID_OK, 5, 5, 40, 14},           {DID_CANCEL, 50, 5, 40, 14},      {ID_HELPBUTTON, 95, 5, 40, 14},
    };
    std::vector<ULONG> templateOrder;
    for (const Expected &e : controls) {
        templateOrder.push_back(e.id);
        SWP swp;
        ASSERT_TRUE(WinQueryWindowPos(Item(dlg, e.id), &swp)) << e.id;
        if (e.id == ID_NAME) {
            // The entry field's margin lies around its text rectangle.
            LONG m = x(e.x) - swp.x;
            EXPECT_GT(m, 0);
            // The margin found on the left must apply below as well, and twice in the width, so
            // that the text itself stays on the template's rectangle.
            EXPECT_EQ(swp.y, y(e.y) - m);
            EXPECT_EQ(swp.cx, x(e.cx) + 2 * m);
            continue;
        }
        EXPECT_EQ(swp.x, x(e.x)) << e.id;
        EXPECT_EQ(swp.y, y(e.y)) << e.id;
        EXPECT_EQ(swp.cx, x(e.cx)) << e.id;
        EXPECT_EQ(swp.cy, y(e.cy)) << e.id;
        EXPECT_EQ(WinQueryWindow(Item(dlg, e.id), QW_OWNER), dlg);
    }

    std::vector<ULONG> order;
    // Walks the children from the top of the z-order down, which must match the template's order.
    // The system menu is skipped because the frame adds it and the template does not list it.
    for (HWND h = WinQueryWindow(dlg, QW_TOP); h; h = WinQueryWindow(h, QW_NEXT))
        if (WinQueryWindowUShort(h, QWS_ID) != FID_SYSMENU)
            order.push_back(WinQueryWindowUShort(h, QWS_ID));
    EXPECT_EQ(order, templateOrder);

    // The window manager's title bar sits outside the window, so the whole
    // template height is the window's; the dialog is centred on its owner.
    SWP d, f;
    ASSERT_TRUE(WinQueryWindowPos(dlg, &d));
    ASSERT_TRUE(WinQueryWindowPos(frame, &f));
    EXPECT_EQ(d.cx, x(200));
    EXPECT_EQ(d.cy, y(130));
    // Halving whole numbers may lose a pixel on either side, hence the tolerance of 1.
    EXPECT_NEAR(d.x + d.cx / 2, f.x + f.cx / 2, 1);
    EXPECT_NEAR(d.y + d.cy / 2, f.y + f.cy / 2, 1);
    WinDestroyWindow(dlg);
}

// A static text left of a field reads on the field's line as shown: the
// top line of a combination box, the middle of an entry field or spin
// button, whatever the text's own alignment, its own field's where fields
// are crowded; a text above a field stays where its template puts it.
TEST_F(DlgDialogTest, StaticTextsBesideFieldsSitOnTheFieldsLine)
{
    HWND dlg = WinLoadDlg(HWND_DESKTOP, client, TestDlgProc, NULLHANDLE, DLG_LABELS, nullptr);
    ASSERT_NE(dlg, NULLHANDLE);
    QWidget *dialog = Peer(dlg);
    WinShowWindow(dlg, TRUE);
    ASSERT_TRUE(pmtest::RunUntil([&] { return dialog->isVisible(); }));
    ASSERT_TRUE(pmtest::Settle());
    // Where the middle of a widget's line is, in the dialog's Qt coordinates.
    auto middle = [&](QWidget *w) { return w->mapTo(dialog, w->rect().center()).y(); };
    // The label can be taller than its text, so its rectangle's centre would be wrong. Half a line
    // is measured from the edge the text is aligned to: a line of 16 puts the middle 8 below the
    // top, or 8 above the bottom.
    auto textMiddle = [&](HWND hwnd) {
        auto *label = qobject_cast<QLabel *>(Peer(hwnd));
        int line = label->fontMetrics().height();
        QRect r(label->mapTo(dialog, QPoint(0, 0)), label->size());
        return (label->alignment() & Qt::AlignBottom) ? r.bottom() - line / 2 : r.top() + line / 2;
    };
    // The combination box is looked up inside its peer, since the peer's own centre would take in
    // more than the top line. The other fields are measured by their peers.
    struct Pair {
        ULONG label;
        QWidget *field;
    } pairs[] = {
        {ID_FINDLABEL, Peer(Item(dlg, ID_FINDCOMBO))->findChild<QComboBox *>()},
        {ID_TITLELABEL, Peer(Item(dlg, ID_TITLEFIELD))},
        {ID_NEXTLABEL, Peer(Item(dlg, ID_NEXTFIELD))},
        {ID_RATELABEL, Peer(Item(dlg, ID_RATESPIN))},
    };
    for (const Pair &p : pairs) {
        ASSERT_NE(p.field, nullptr) << p.label;
        EXPECT_NEAR(textMiddle(Item(dlg, p.label)), middle(p.field), 1) << p.label;
    }
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(Item(dlg, ID_ABOVELABEL), &swp));
    // This text keeps its template position of 22 units, with no shift towards a field.
    EXPECT_EQ(swp.y, 22 * QFontMetrics(pm::win::FontFromNameSize(DLG_FONT)).height() / 8);
    WinDestroyWindow(dlg);
}

// A dialog larger than the screen is laid out smaller, in a smaller font,
// and lies wholly on the screen with every control inside it.
TEST_F(DlgDialogTest, DialogLargerThanTheScreenIsLaidOutSmallerOnIt)
{
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QFont font = pm::win::FontFromNameSize(DLG_FONT);
    // The template is 480 units wide, or 120 character widths. On a screen that holds this,
    // nothing would be shrunk and the checks below would prove nothing, so the test stops here.
    ASSERT_GT(480 * pm::win::DialogCharWidth(font) / 4, screen.width()) << "the template fits: no test";
    HWND dlg = WinLoadDlg(HWND_DESKTOP, client, TestDlgProc, NULLHANDLE, DLG_HUGE, nullptr);
    ASSERT_NE(dlg, NULLHANDLE);
    QWidget *dialog = Peer(dlg);
    WinShowWindow(dlg, TRUE);
    ASSERT_TRUE(pmtest::RunUntil([&] { return dialog->isVisible(); }));
    // frameGeometry includes the window manager's frame, so the title bar and borders have to fit
    // on the screen too.
    EXPECT_TRUE(screen.contains(dialog->frameGeometry()))
        << dialog->frameGeometry().x() << "," << dialog->frameGeometry().y() << " " << dialog->width() << "x"
        << dialog->height();
    EXPECT_LT(dialog->font().pointSizeF(), font.pointSizeF());
    for (ULONG id : {ULONG(ID_LABEL), ULONG(ID_CORNER)}) {
        QWidget *control = Peer(Item(dlg, id));
        // The control's corner is mapped to the dialog first, because a control may be nested in
        // other widgets and its own position would then be relative to those.
        EXPECT_TRUE(dialog->rect().contains(QRect(control->mapTo(dialog, QPoint(0, 0)), control->size()))) << id;
        EXPECT_EQ(control->font().pointSizeF(), dialog->font().pointSizeF()) << id;
    }
    WinDestroyWindow(dlg);
}

// A FALSE answer to WM_INITDLG lets the dialog manager focus the control it offered; TRUE keeps
// the focus that the procedure has set. The two cases take one path each.
TEST_F(DlgDialogTest, InitDlgGetsTheCreationParameterAndItsFocusAnswerStands)
{
    struct Case {
        bool procSetsFocus;
        ULONG focusId;
    } cases[] = {{false, ID_NAME}, {true, DID_CANCEL}};
    for (const Case &c : cases) {
        int param = 0;
        HWND offered = NULLHANDLE;
        PVOID received = nullptr;
        dialogHook = [&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> std::optional<MRESULT> {
            if (msg != WM_INITDLG)
                return std::nullopt;
            offered = HWNDFROMMP(mp1);
            received = mp2;
            if (!c.procSetsFocus)
                return (MRESULT)FALSE;
            WinSetFocus(HWND_DESKTOP, Item(hwnd, DID_CANCEL));
            return (MRESULT)TRUE;
        };
        HWND dlg = LoadForm(&param);
        ASSERT_NE(dlg, NULLHANDLE);
        EXPECT_EQ(offered, Item(dlg, ID_NAME)); // the first control with a tab stop
        EXPECT_EQ(received, &param);
        // The focus is checked once the window is active, since Qt has no focus widget in an
        // inactive one.
        ASSERT_TRUE(ctltest::ShowActive(dlg));
        EXPECT_EQ(Focus(), Item(dlg, c.focusId));
        // The dialog goes before the locals of this pass, which the hook holds by reference.
        WinDestroyWindow(dlg);
    }
}

TEST_F(DlgDialogTest, HookAnswersAModalDialogInsideItsLoop)
{
    char directory[260] = "C:\\OS2";
    // Plays the program's part: it fills the field at the start and copies the text back on OK,
    // provided the field says it has changed.
    dialogHook = [&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM) -> std::optional<MRESULT> {
        if (msg == WM_INITDLG) {
            WinSetDlgItemText(hwnd, ID_DIRECTORY, directory);
            return (MRESULT)FALSE;
        }
        if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == DID_OK) {
            if (WinSendDlgItemMsg(hwnd, ID_DIRECTORY, EM_QUERYCHANGED, nullptr, nullptr))
                WinQueryDlgItemText(hwnd, ID_DIRECTORY, sizeof directory, directory);
            WinDismissDlg(hwnd, 1);
            // A null result, not an empty optional: the command is dealt with, and the default
            // procedure must not see it as well.
            return nullptr;
        }
        return std::nullopt;
    };
    HWND seen = NULLHANDLE;
    AnswerDialog([&](HWND dlg) {
        seen = dlg;
        EXPECT_TRUE(WinIsWindowVisible(dlg));
        WinSetDlgItemText(dlg, ID_DIRECTORY, "D:\\Settings");
        // Posted rather than sent, so the command is handled by the modal loop after this handler
        // has returned.
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, TestDlgProc, NULLHANDLE, DLG_PROFILE, nullptr), 1u);
    EXPECT_STREQ(directory, "D:\\Settings");
    EXPECT_NE(seen, NULLHANDLE);
    EXPECT_FALSE(WinIsWindow(hab, seen)); // WinDlgBox destroys what it loaded
}

TEST_F(DlgDialogTest, EscapeDeliversCommandTwoAndTheDefaultProcedureDismissesWithIt)
{
    AnswerDialog([](HWND dlg) {
        // The key has to wait for activation, because the handler runs before the dialog can have
        // the focus.
        WhenActive(dlg, [dlg] {
            EXPECT_EQ(Focus(), Item(dlg, ID_DIRECTORY)); // the key starts in the entry field
            Key(Qt::Key_Escape);
        });
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, TestDlgProc, NULLHANDLE, DLG_PROFILE, nullptr), ULONG(DID_CANCEL));
    auto commands = dialogJournal.Of(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(SHORT1FROMMP(commands[0].mp1), DID_CANCEL);
    // The source tells this apart from a click on the Cancel button, which would report
    // CMDSRC_PUSHBUTTON.
    EXPECT_EQ(SHORT1FROMMP(commands[0].mp2), CMDSRC_OTHER);
}

TEST_F(DlgDialogTest, EnterClicksTheDefaultButtonWhereverItIs)
{
    struct Case {
        bool moveDefaultToCancel;
        ULONG expected;
    } cases[] = {{false, DID_OK}, {true, DID_CANCEL}};
    for (const Case &c : cases) {
        // The journal outlives a pass, and the check for exactly one command below counts from
        // here.
        dialogJournal.Clear();
        AnswerDialog([&](HWND dlg) {
            if (c.moveDefaultToCancel) {
                // The old default is cleared before the new one is set, so that Enter never has
                // two candidates.
                WinSendDlgItemMsg(dlg, DID_OK, BM_SETDEFAULT, MPFROMSHORT(FALSE), nullptr);
                WinSendDlgItemMsg(dlg, DID_CANCEL, BM_SETDEFAULT, MPFROMSHORT(TRUE), nullptr);
            }
            WhenActive(dlg, [] { Key(Qt::Key_Return); });
        });
        EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, TestDlgProc, NULLHANDLE, DLG_FORM, nullptr), c.expected);
        auto commands = dialogJournal.Of(WM_COMMAND);
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(SHORT1FROMMP(commands[0].mp1), c.expected);
        // Enter must work through the button, so the command names a push button as its source and
        // not the keyboard.
        EXPECT_EQ(SHORT1FROMMP(commands[0].mp2), CMDSRC_PUSHBUTTON);
    }
}

// Enter in a list box or a container tells the owner first; a dialog that
// does not take the notification gets the key, which presses its default
// button as anywhere else in the dialog.
TEST_F(DlgDialogTest, EnterInAListPressesTheDefaultButtonUnlessTheOwnerTakesIt)
{
    struct Case {
        ULONG idList;
        USHORT usEnter;
        bool ownerTakesIt;
    } cases[] = {{ID_LIST, LN_ENTER, false}, {ID_LIST, LN_ENTER, true}, {ID_CNR, CN_ENTER, false},
                 {ID_CNR, CN_ENTER, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "list " << c.idList << (c.ownerTakesIt ? ", taken" : ""));
        dialogJournal.Clear();
        dialogHook = [&](HWND, ULONG msg, MPARAM mp1, MPARAM) -> std::optional<MRESULT> {
            // TRUE from the owner means that it has taken the notification, and the key then goes
            // no further. In the other cases the message runs on to the default procedure.
            if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == c.usEnter && c.ownerTakesIt)
                return (MRESULT)TRUE;
            return std::nullopt;
        };
        AnswerDialog([&](HWND dlg) {
            WinSendDlgItemMsg(dlg, ID_LIST, LM_INSERTITEM, MPFROMSHORT(LIT_END), (MPARAM) "a.txt");
            // The inner function runs from a timer after the handler has returned, so it needs its
            // own copy of dlg. The case can stay a reference, because WinDlgBox keeps this pass of
            // the loop alive.
            WhenActive(dlg, [&, dlg] {
                Peer(Item(dlg, c.idList))->setFocus();
                // The focus was set on the Qt widget. The key is held back until PM names the same
                // window as the focus.
                ASSERT_TRUE(pmtest::RunUntil([&] { return Focus() == Item(dlg, c.idList); }));
                Key(Qt::Key_Return);
                if (c.ownerTakesIt) // still open: Escape ends it
                    Key(Qt::Key_Escape);
            });
        });
        // The result shows which key ended the dialog: Enter through OK, or Escape after the owner
        // had kept Enter for itself.
        ULONG expected = c.ownerTakesIt ? DID_CANCEL : DID_OK;
        EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, TestDlgProc, NULLHANDLE, DLG_LISTS, nullptr), expected);
        auto codes = dialogJournal.Codes(USHORT(c.idList));
        // The notification comes exactly once, taken or not. Other codes from the list, such as a
        // selection change, are not counted.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), c.usEnter), 1);
        auto commands = dialogJournal.Of(WM_COMMAND);
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(SHORT1FROMMP(commands[0].mp1), expected);
    }
}

TEST_F(DlgDialogTest, TabFollowsTemplateOrderAndTakesEachRadioGroupAsOneStop)
{
    HWND dlg = LoadForm();
    ASSERT_TRUE(ctltest::ShowActive(dlg));
    ASSERT_EQ(Focus(), Item(dlg, ID_NAME));
    // The label and the scroll bar have no tab stop; the radio groups are
    // entered at their first button while none is checked.
    std::vector<ULONG> forward{ID_SUBDIRS, ID_ICON, ID_ASCENDING, DID_OK, DID_CANCEL, ID_HELPBUTTON, ID_NAME};
    // The round ends at ID_NAME, where it began, so the step past the last button back to the
    // first stop is covered as well.
    for (ULONG id : forward) {
        Key(Qt::Key_Tab);
        EXPECT_EQ(Focus(), Item(dlg, id)) << "tab to " << id;
    }
    // Shift+Tab from the first stop wraps the other way, to the last one.
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), Item(dlg, ID_HELPBUTTON));

    // A group is entered at its checked button.
    WinCheckButton(dlg, ID_DETAILS, 1);
    // Starts just before the radio group, so the Tab that reached ID_ICON above now has to reach
    // ID_DETAILS, the third button.
    WinSetFocus(HWND_DESKTOP, Item(dlg, ID_SUBDIRS));
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focus(), Item(dlg, ID_DETAILS));
    WinDestroyWindow(dlg);
}

// The group is a ring: Down from its last button, ID_DETAILS, reaches the first, ID_ICON, and Up
// goes back again. Right acts like Down.
TEST_F(DlgDialogTest, ArrowsMoveWithinTheGroupAndCheckTheRadioButtonReached)
{
    HWND dlg = LoadForm();
    ASSERT_TRUE(ctltest::ShowActive(dlg));
    WinSetFocus(HWND_DESKTOP, Item(dlg, ID_ICON));
    struct Step {
        int key;
        ULONG focus;
    } steps[] = {{Qt::Key_Down, ID_NAMEVIEW}, {Qt::Key_Right, ID_DETAILS}, {Qt::Key_Down, ID_ICON},
                 {Qt::Key_Up, ID_DETAILS}};
    for (const Step &s : steps) {
        Key(s.key);
        EXPECT_EQ(Focus(), Item(dlg, s.focus));
        EXPECT_TRUE(Checked(dlg, s.focus));
        for (ULONG other : {ID_ICON, ID_NAMEVIEW, ID_DETAILS}) {
            if (other != s.focus) {
                EXPECT_FALSE(Checked(dlg, other)) << other;
            }
        }
    }
    EXPECT_FALSE(Checked(dlg, ID_ASCENDING)); // the next group is untouched
    // ID_DETAILS is reached in the second and the fourth step, and each arrival counts as one
    // click.
    EXPECT_EQ(dialogJournal.Codes(ID_DETAILS), (std::vector<USHORT>{BN_CLICKED, BN_CLICKED}));
    WinDestroyWindow(dlg);
}

TEST_F(DlgDialogTest, MnemonicsFocusClickOrStayTextInAnEntryField)
{
    HWND dlg = LoadForm();
    ASSERT_TRUE(ctltest::ShowActive(dlg));
    WinSetFocus(HWND_DESKTOP, Item(dlg, DID_CANCEL));

    Key(Qt::Key_N, Qt::AltModifier); // the label's mnemonic focuses the field after it
    EXPECT_EQ(Focus(), Item(dlg, ID_NAME));
    Key(Qt::Key_D); // in an entry field a letter is text
    // The letter must not have worked as a mnemonic and checked a button while the entry field had
    // the focus.
    EXPECT_FALSE(Checked(dlg, ID_DETAILS));
    char text[16];
    WinQueryDlgItemText(dlg, ID_NAME, sizeof text, text);
    EXPECT_STREQ(text, "d");

    Key(Qt::Key_S, Qt::AltModifier); // Qt animates the press, then clicks
    EXPECT_TRUE(pmtest::RunUntil([&] { return Checked(dlg, ID_SUBDIRS); }));
    EXPECT_EQ(Focus(), Item(dlg, ID_SUBDIRS));
    Key(Qt::Key_E); // on a button the letter alone will do
    EXPECT_TRUE(Checked(dlg, ID_DESCENDING));
    EXPECT_EQ(Focus(), Item(dlg, ID_DESCENDING));

    Key(Qt::Key_O, Qt::AltModifier);
    // The button's click comes some time after the key, so the test waits for the command before
    // it reads the first entry.
    ASSERT_TRUE(pmtest::RunUntil([] { return !dialogJournal.Of(WM_COMMAND).empty(); }));
    EXPECT_EQ(SHORT1FROMMP(dialogJournal.Of(WM_COMMAND)[0].mp1), DID_OK);
    WinDestroyWindow(dlg);
}

TEST_F(DlgDialogTest, CloseIsRefusedWhileDisabledInTheSystemMenu)
{
    // A private message, posted behind the close requests so that it arrives once they have been
    // handled.
    constexpr ULONG UM_CHECK = WM_USER + 1;
    bool openAfterRefusal = false;
    dialogHook = [&](HWND hwnd, ULONG msg, MPARAM, MPARAM) -> std::optional<MRESULT> {
        if (msg != UM_CHECK)
            return std::nullopt;
        // Still visible here means that both requests were refused. It starts as false, so a check
        // that never runs fails the test.
        openAfterRefusal = WinIsWindowVisible(hwnd);
        // The attribute is given as a mask and a value: MIA_DISABLED with 0 clears the bit, and
        // with MIA_DISABLED, as in the handler below, sets it.
        WinSendMsg(WinWindowFromID(hwnd, FID_SYSMENU), MM_SETITEMATTR, MPFROM2SHORT(SC_CLOSE, TRUE),
                   MPFROM2SHORT(MIA_DISABLED, 0));
        WinPostMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        return nullptr;
    };
    AnswerDialog([](HWND dlg) {
        HWND sysmenu = WinWindowFromID(dlg, FID_SYSMENU);
        ASSERT_NE(sysmenu, NULLHANDLE);
        WinSendMsg(sysmenu, MM_SETITEMATTR, MPFROM2SHORT(SC_CLOSE, TRUE), MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
        // The close is tried by both routes, the system command and Qt's close event, and the
        // disabled menu item has to stop each of them.
        WinPostMsg(dlg, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        Peer(dlg)->close(); // the window manager's close button
        WinPostMsg(dlg, UM_CHECK, nullptr, nullptr);
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, TestDlgProc, NULLHANDLE, DLG_FORM, nullptr), ULONG(DID_CANCEL));
    EXPECT_TRUE(openAfterRefusal);
    auto commands = dialogJournal.Of(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u); // the close allowed at last, as Cancel
    EXPECT_EQ(SHORT1FROMMP(commands[0].mp1), DID_CANCEL);
}

// Answers with its argument plus one, so 41 must come back as 42. A reply that was made up or left
// at 0 would not match.
MRESULT EXPENTRY EchoProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_USER)
        return MRFROMLONG(LONGFROMMP(mp1) + 1);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(DlgDialogTest, ModalRunDisablesTheOwnerAndKeepsAnsweringOtherThreads)
{
    ASSERT_TRUE(WinRegisterClass(hab, "Echo", EchoProc, 0, 0));
    // The window belongs to the test's thread, so a message sent from another thread is answered
    // only while this one dispatches messages, here inside the modal loop.
    HWND echo = WinCreateWindow(client, "Echo", "", 0, 0, 0, 1, 1, client, HWND_TOP, 77, nullptr, nullptr);
    std::atomic<ULONG> answer{0};
    std::thread worker;
    // Starts as true so that the test fails if the handler never runs.
    bool ownerEnabledDuring = true;
    AnswerDialog([&](HWND dlg) {
        ownerEnabledDuring = WinIsWindowEnabled(frame);
        // The window handles are copied because dlg ends with the handler, while the thread runs
        // on. Waiting for the thread in here would block the loop that has to answer it.
        worker = std::thread([&answer, echo, dlg] {
            answer = LONGFROMMR(WinSendMsg(echo, WM_USER, MPFROMLONG(41), nullptr));
            // OK is posted after the answer has come, so the dialog closes normally only if the
            // loop served the other thread.
            WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        });
    });
    ULONG result = WinDlgBox(HWND_DESKTOP, client, TestDlgProc, NULLHANDLE, DLG_FORM, nullptr);
    // The thread has to be finished before its answer is read and before the locals it refers to
    // go away.
    worker.join();
    EXPECT_EQ(result, ULONG(DID_OK));
    EXPECT_EQ(answer.load(), 42u);
    EXPECT_FALSE(ownerEnabledDuring);
    // The owner given was the client, yet it is the frame around it that is disabled for the run
    // and enabled again after it.
    EXPECT_TRUE(WinIsWindowEnabled(frame));
}

TEST_F(DlgDialogTest, ChildDialogLivesInsideItsParentAndTakesItsOwnKeys)
{
    HWND page = WinLoadDlg(client, client, TestDlgProc, NULLHANDLE, DLG_PAGE, nullptr);
    ASSERT_NE(page, NULLHANDLE);
    EXPECT_FALSE(Peer(page)->isWindow());
    EXPECT_EQ(WinQueryWindow(page, QW_PARENT), client);
    EXPECT_FALSE(WinIsWindowVisible(page)); // its template is not WS_VISIBLE
    // The units are measured in the client's font here, so 10 across are 10 character widths / 4
    // and 20 up are 20 font heights / 8.
    QFontMetrics fm(Peer(client)->font());
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(page, &swp));
    EXPECT_EQ(swp.x, 10 * pm::win::DialogCharWidth(Peer(client)->font()) / 4);
    EXPECT_EQ(swp.y, 20 * fm.height() / 8);

    WinShowWindow(page, TRUE);
    // The page is no top-level window and cannot become active itself, so its frame is activated
    // before the page's field gets the focus.
    ASSERT_TRUE(ctltest::ShowActive(frame));
    WinSetFocus(HWND_DESKTOP, Item(page, ID_NAME));
    Key(Qt::Key_Escape);
    ASSERT_TRUE(pmtest::RunUntil([] { return !dialogJournal.Of(WM_COMMAND).empty(); }));
    // Escape must reach the dialog around the focused field, not the frame that holds the page.
    EXPECT_EQ(dialogJournal.Of(WM_COMMAND)[0].hwnd, page);
    EXPECT_EQ(SHORT1FROMMP(dialogJournal.Of(WM_COMMAND)[0].mp1), DID_CANCEL);
    WinDestroyWindow(page);
}

TEST_F(DlgDialogTest, ItemCallsAndInvalidHandles)
{
    HWND dlg = LoadForm();
    ASSERT_NE(dlg, NULLHANDLE);
    EXPECT_TRUE(WinSetDlgItemText(dlg, ID_NAME, "C:\\OS2"));
    EXPECT_EQ(WinQueryDlgItemTextLength(dlg, ID_NAME), 6);
    char buffer[260];
    EXPECT_EQ(WinQueryDlgItemText(dlg, ID_NAME, sizeof buffer, buffer), 6u);
    EXPECT_STREQ(buffer, "C:\\OS2");
    // The size includes the terminating null, so 3 leaves room for the two characters "C:".
    EXPECT_EQ(WinQueryDlgItemText(dlg, ID_NAME, 3, buffer), 2u);
    EXPECT_STREQ(buffer, "C:");
    WinCheckButton(dlg, ID_SUBDIRS, 1);
    EXPECT_EQ(WinQueryButtonCheckstate(dlg, ID_SUBDIRS), 1u);
    EXPECT_TRUE(WinEnableControl(dlg, DID_OK, FALSE));
    // The state is read back from PM and from the Qt widget, as the two have to agree.
    EXPECT_FALSE(WinIsControlEnabled(dlg, DID_OK));
    EXPECT_FALSE(Peer(Item(dlg, DID_OK))->isEnabled());

    const HWND bad = 0xdead;
    // Old text is put in first to show that a query for an item that does not exist empties the
    // buffer and does not leave it as it was.
    strcpy(buffer, "old");
    EXPECT_EQ(WinQueryDlgItemText(dlg, 4242, sizeof buffer, buffer), 0u);
    EXPECT_STREQ(buffer, "");
    // Neither a size of zero nor a null buffer leaves room even for the terminator, so both calls
    // answer 0.
    EXPECT_EQ(WinQueryDlgItemText(dlg, ID_NAME, 0, buffer), 0u);
    EXPECT_EQ(WinQueryDlgItemText(dlg, ID_NAME, 10, nullptr), 0u);
    EXPECT_EQ(WinQueryDlgItemTextLength(bad, ID_NAME), 0);
    EXPECT_FALSE(WinSetDlgItemText(bad, ID_NAME, "x"));
    EXPECT_EQ(WinSendDlgItemMsg(bad, ID_NAME, EM_QUERYCHANGED, nullptr, nullptr), nullptr);
    EXPECT_FALSE(WinEnableControl(bad, DID_OK, TRUE));
    EXPECT_FALSE(WinIsControlEnabled(dlg, 4242));
    EXPECT_FALSE(WinDismissDlg(bad, 1));
    EXPECT_FALSE(WinDismissDlg(frame, 1)); // a frame that is no dialog
    // Running a window that is no dialog must return an error at once; entering the modal loop
    // would hang the test, as nothing could end it.
    EXPECT_EQ(WinProcessDlg(bad), ULONG(DID_ERROR));
    EXPECT_EQ(WinProcessDlg(frame), ULONG(DID_ERROR));
    EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, client, TestDlgProc, NULLHANDLE, 4242, nullptr), NULLHANDLE);
    EXPECT_EQ(WinLoadDlg(bad, client, TestDlgProc, NULLHANDLE, DLG_FORM, nullptr), NULLHANDLE);
    // With no template 4242 there is no dialog to run, so the call reports DID_ERROR where
    // WinLoadDlg gives a null handle.
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, TestDlgProc, NULLHANDLE, 4242, nullptr), ULONG(DID_ERROR));
    EXPECT_EQ(WinDefDlgProc(bad, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr), nullptr);
    WinDestroyWindow(dlg);
}

} // namespace
