// The file dialog driven with keys, as a person (or the end-to-end test under
// Xvfb) drives it: a path typed into the name field and Enter.
#include "fdl_fixture.h"

#include <QLineEdit>
#include <QTimer>

using namespace fdltest;

namespace {

TEST_F(FileDialogTest, PathTypedIntoTheNameFieldAndEnterChooseIt)
{
    struct Case {
        ULONG fl;
        std::string typed;
        const char *chosen;
    } cases[] = {
        {FDS_OPEN_DIALOG | FDS_CENTER, "C:\\LISTS\\typed.twk", "C:\\LISTS\\typed.twk"},
        {FDS_OPEN_DIALOG | FDS_MULTIPLESEL | FDS_CENTER, "C:\\LISTS\\work.twk", "C:\\LISTS\\work.twk"},
        {FDS_OPEN_DIALOG | FDS_MULTIPLESEL | FDS_CENTER, root.c + "/LISTS/notes.txt", "C:\\LISTS\\notes.txt"},
        {FDS_OPEN_DIALOG | FDS_CENTER, "old.twk", "C:\\LISTS\\old.twk"},
    };
    for (const Case &c : cases) {
        bool typedIntoNameField = false;
        pm::test::AnswerNextDialog([&](HWND hwnd) {
            Watchdog(hwnd);
            ctltest::WhenActive(hwnd, [&] {
                auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
                typedIntoNameField = edit && edit->objectName() == QStringLiteral("fileNameEdit");
                QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(c.typed));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            });
        });
        FILEDLG fd = Record(c.fl, "C:\\LISTS\\*.twk");
        ASSERT_NE(WinFileDlg(HWND_DESKTOP, client, &fd), NULLHANDLE);
        EXPECT_TRUE(typedIntoNameField) << "the name field has the focus";
        EXPECT_EQ(fd.lReturn, DID_OK) << c.typed;
        EXPECT_STREQ(fd.szFullFile, c.chosen) << c.typed;
        EXPECT_EQ(fd.ulFQFCount, 1u);
        WinFreeFileDlgList(fd.papszFQFilename);
    }
}

// Enter while the name field's completion list is open goes to the list,
// and the dialog ends from inside the list's handling of it. The list closes
// with the dialog, and the owner's window is the active one again, so that
// its widgets hear of the focus moving among them.
TEST_F(FileDialogTest, EnterInTheCompletionListEndsTheDialogAndTheOwnerIsActiveAgain)
{
    bool listShown = false;
    // The poll is the test's own, freed with it whenever the dialog goes.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        if (QWidget *list = QApplication::activePopupWidget()) {
            listShown = true;
            poll.stop();
            QTest::keyClick(list, Qt::Key_Return);
        }
    });
    pm::test::AnswerNextDialog([&](HWND hwnd) {
        Watchdog(hwnd);
        ctltest::WhenActive(hwnd, [&] {
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("work.twk"));
            poll.start(10);
        });
    });
    FILEDLG fd = Record(FDS_OPEN_DIALOG | FDS_CENTER, "C:\\LISTS\\*.twk");
    ASSERT_NE(WinFileDlg(HWND_DESKTOP, client, &fd), NULLHANDLE);
    ASSERT_TRUE(listShown);
    EXPECT_EQ(fd.lReturn, DID_OK);
    EXPECT_STREQ(fd.szFullFile, "C:\\LISTS\\work.twk");
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QWidget *owner = ctltest::Peer(frame)->window();
    EXPECT_TRUE(pmtest::RunUntil([&] { return QApplication::activeWindow() == owner; }, std::chrono::seconds(60)));
}

} // namespace
