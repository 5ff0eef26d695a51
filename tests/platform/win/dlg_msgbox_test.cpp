// Message boxes: answered through the test hook and for real, from the
// window-system thread and from a worker, with the pointer and the owner's
// state while they are open.
#include "ctl_support.h"
#include "dlg_ids.h"

#include "win/testhooks.h"

#include <QMessageBox>
#include <QPushButton>

#include <atomic>
#include <thread>

namespace {

using ctltest::OwnerJournal;
using ctltest::Peer;

// Drives WinMessageBox along two paths. On the first, an answer queued with AnswerNextMessageBox
// decides the result; on the second a real QMessageBox opens, and WhenBoxOpens finds it through
// OpenBox and presses its keys or buttons. Either must be set up before WinMessageBox is called,
// because that call returns only once the box is answered. Where a worker asks for the box, the
// test thread runs its loop until the result arrives and joins the worker afterwards. The fixture
// clears handlers and log first, so that nothing queued or recorded earlier reaches a test.
QMessageBox *OpenBox()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    return nullptr;
}

// Acts on the next message box once it is open and active, from inside its
// loop.
void WhenBoxOpens(std::function<void(QMessageBox *)> fn)
{
    // The box does not exist yet, so a timer looks for it until the loop of the box delivers a
    // tick. It is on the heap because it outlives this function, and it deletes itself after use.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fn = std::move(fn)] {
        QMessageBox *box = OpenBox();
        if (!box || QApplication::activeWindow() != box)
            return;
        // Stopped before fn runs: if fn enters an event loop, another tick would call it a second
        // time.
        timer->stop();
        // Deletion is deferred because the running lambda, which holds fn, belongs to this timer's
        // connection.
        timer->deleteLater();
        // A box that the test fails to close ends as unanswered.
        QTimer::singleShot(pmtest::kHang, box, [box] { box->done(0); });
        fn(box);
    });
    timer->start(10);
}

HPOINTER SysPointer(LONG id)
{
    // FALSE asks for the system's own handle and not a copy, so two handles can be compared for
    // equality.
    return WinQuerySysPointer(HWND_DESKTOP, id, FALSE);
}

class DlgMessageBoxTest : public ctltest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        pm::test::ClearHandlers();
        pm::test::ClearMessageBoxLog();
    }
    void TearDown() override
    {
        // The pointer belongs to the desktop and not to a window of the test, so a wait pointer
        // left by a test would otherwise carry over to the next one.
        WinSetPointer(HWND_DESKTOP, SysPointer(SPTR_ARROW));
        MainWindowTest::TearDown();
    }
};

TEST_F(DlgMessageBoxTest, HookAnswersWithTheArrowShownAndTheOwnerDisabled)
{
    // Starting from the wait pointer makes both changes visible: to the arrow while the box is
    // open, and back again afterwards.
    WinSetPointer(HWND_DESKTOP, SysPointer(SPTR_WAIT));
    HPOINTER pointerDuring = NULLHANDLE;
    BOOL ownerEnabledDuring = TRUE;
    pm::test::AnswerNextMessageBox([&](const pm::test::MessageBoxRecord &box) {
        pointerDuring = WinQueryPointer(HWND_DESKTOP);
        // The box is given client as its owner, but it is the frame around it that has to be
        // disabled and enabled again.
        ownerEnabledDuring = WinIsWindowEnabled(frame);
        EXPECT_EQ(box.text, "Remove Quorvane Settings ?");
        return ULONG(MBID_YES);
    });
    ULONG style = MB_YESNO | MB_QUERY | MB_MOVEABLE;
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, client, "Remove Quorvane Settings ?", "Quorvane", 0, style),
              ULONG(MBID_YES));
    EXPECT_EQ(pointerDuring, SysPointer(SPTR_ARROW));
    EXPECT_FALSE(ownerEnabledDuring);
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), SysPointer(SPTR_WAIT));
    EXPECT_TRUE(WinIsWindowEnabled(frame));

    pm::test::AnswerNextMessageBox([](const pm::test::MessageBoxRecord &) { return ULONG(MBID_OK); });
    // With the desktop as owner the log holds NULLHANDLE, and the null caption is recorded as the
    // default one.
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Path does not exist", nullptr, 0, MB_OK | MB_WARNING);

    auto log = pm::test::MessageBoxLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].hwndOwner, client);
    EXPECT_EQ(log[0].caption, "Quorvane");
    EXPECT_EQ(log[0].flStyle, style);
    EXPECT_EQ(log[0].result, ULONG(MBID_YES));
    EXPECT_TRUE(log[0].answeredByHook);
    EXPECT_EQ(log[1].caption, "Error"); // a box without a caption
    EXPECT_EQ(log[1].hwndOwner, NULLHANDLE);
    pm::test::ClearMessageBoxLog();
    EXPECT_TRUE(pm::test::MessageBoxLog().empty());
}

TEST_F(DlgMessageBoxTest, WorkerThreadGetsTheAnswerOfABoxShownByTheWindowSystemThread)
{
    std::thread::id handlerThread;
    pm::test::AnswerNextMessageBox([&](const pm::test::MessageBoxRecord &) {
        handlerThread = std::this_thread::get_id();
        return ULONG(MBID_RETRY);
    });
    std::atomic<ULONG> result{0};
    // Zero in result stands for "no answer yet", which works because the expected answer is not
    // zero. This thread has to run its loop in RunUntil before it joins: the box is shown here, so
    // joining first would leave both threads waiting for each other.
    std::thread worker(
        [&] { result = WinMessageBox(HWND_DESKTOP, client, "Disk not ready", "Quorvane", 0, MB_RETRYCANCEL); });
    EXPECT_TRUE(pmtest::RunUntil([&] { return result != 0; }));
    worker.join();
    EXPECT_EQ(result.load(), ULONG(MBID_RETRY));
    EXPECT_EQ(handlerThread, std::this_thread::get_id());
}

TEST_F(DlgMessageBoxTest, RealBoxAskedForOnAWorkerIsAnsweredByAKey)
{
    QString text, title;
    bool cancelIsDefault = false;
    // Return presses the default button. MB_DEFBUTTON2 makes that the second of OK and Cancel, so
    // MBID_CANCEL comes back only if the style bit reached the real box.
    WhenBoxOpens([&](QMessageBox *box) {
        text = box->text();
        title = box->windowTitle();
        cancelIsDefault = box->defaultButton() && box->defaultButton() == box->button(QMessageBox::Cancel);
        QTest::keyClick(box, Qt::Key_Return);
    });
    std::atomic<ULONG> result{0};
    std::thread worker([&] {
        result = WinMessageBox(HWND_DESKTOP, client, "Path does not exist", "Quorvane", 0,
                               MB_OKCANCEL | MB_WARNING | MB_DEFBUTTON2);
    });
    EXPECT_TRUE(pmtest::RunUntil([&] { return result != 0; }));
    worker.join();
    EXPECT_EQ(result.load(), ULONG(MBID_CANCEL));
    EXPECT_EQ(text, "Path does not exist");
    EXPECT_EQ(title, "Quorvane");
    EXPECT_TRUE(cancelIsDefault);
    auto log = pm::test::MessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_FALSE(log[0].answeredByHook);
    EXPECT_EQ(log[0].result, ULONG(MBID_CANCEL));
}

TEST_F(DlgMessageBoxTest, RealBoxButtonsAndKeysMapToTheirResults)
{
    // Escape picks the button that declines, or the only one there is: No for MB_YESNO, OK for
    // MB_OK. Return picks the default button, counted from the left: MB_DEFBUTTON2 on Yes, No,
    // Cancel gives MBID_NO.
    struct Case {
        ULONG style;
        int key;
        ULONG expected;
    } cases[] = {
        {MB_OK, Qt::Key_Escape, MBID_OK},
        {MB_YESNO, Qt::Key_Escape, MBID_NO},
        {MB_YESNO, Qt::Key_Return, MBID_YES},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, Qt::Key_Return, MBID_NO},
        {MB_RETRYCANCEL, Qt::Key_Escape, MBID_CANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, Qt::Key_Return, MBID_IGNORE},
        {MB_ENTER, Qt::Key_Return, MBID_ENTER},
        {MB_ENTERCANCEL | MB_DEFBUTTON2, Qt::Key_Return, MBID_CANCEL},
    };
    for (const Case &c : cases) {
        // Set back to zero for each case, so that a count above zero shows the callback ran in
        // this pass and the result came from its key.
        int buttons = 0;
        WhenBoxOpens([&](QMessageBox *box) {
            buttons = int(box->buttons().size());
            QTest::keyClick(box, Qt::Key(c.key));
        });
        EXPECT_EQ(WinMessageBox(HWND_DESKTOP, client, "text", "caption", 0, c.style), c.expected)
            << "style " << c.style;
        EXPECT_GT(buttons, 0);
    }
}

TEST_F(DlgMessageBoxTest, HelpButtonAsksTheOwnerAndLeavesTheBoxOpen)
{
    bool openAfterHelp = false;
    WhenBoxOpens([&](QMessageBox *box) {
        for (QAbstractButton *b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::HelpRole)
                b->click();
        // Read after the click and before Return, since Return ends the box and would hide whether
        // Help had closed it.
        openAfterHelp = box->isVisible();
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, client, "text", "caption", 1620, MB_OK | MB_HELP), ULONG(MBID_OK));
    EXPECT_TRUE(openAfterHelp);
    auto help = OwnerJournal().Of(WM_HELP);
    ASSERT_FALSE(help.empty());
    EXPECT_EQ(help[0].hwnd, client);
    // The help id given to WinMessageBox arrives in the low word of mp1.
    EXPECT_EQ(SHORT1FROMMP(help[0].mp1), 1620);
}

TEST_F(DlgMessageBoxTest, TabInABoxOverADialogStaysInTheBox)
{
    HWND dlg = WinLoadDlg(HWND_DESKTOP, client, WinDefDlgProc, NULLHANDLE, DLG_FORM, nullptr);
    ASSERT_TRUE(ctltest::ShowActive(dlg));
    // Remembered so that the test can tell whether Tab in the box also moved the focus of the
    // dialog beneath it.
    HWND dialogFocus = ctltest::Focus();
    bool movedWithinBox = false;
    WhenBoxOpens([&](QMessageBox *box) {
        QWidget *before = box->button(QMessageBox::Ok);
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        QWidget *after = QApplication::focusWidget();
        // All three parts are needed: something has the focus, it is no longer the OK button, and
        // it belongs to the box and not to the dialog.
        movedWithinBox = after && after != before && after->window() == box;
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, dlg, "text", "caption", 0, MB_OKCANCEL), ULONG(MBID_CANCEL));
    EXPECT_TRUE(movedWithinBox);
    // focusWidget() on the dialog's peer gives the focus the dialog keeps for itself, so the check
    // does not depend on the dialog being active again.
    EXPECT_EQ(pm::win::WindowFromPeer(Peer(dlg)->focusWidget()), dialogFocus);
    WinDestroyWindow(dlg);
}

} // namespace
