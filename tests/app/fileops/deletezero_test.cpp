// Delete files and zero size files: the dialog lists the selected files,
// OK carries the operation out file by file, Cancel changes nothing.
#include "app/filelist/filestest.h"

#include "fileops/deletezero.h"
#include "win/internal.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace {

using filestest::FilesTest;
namespace fs = std::filesystem;

class DeleteZeroTest : public FilesTest {
protected:
    // The commands work on the selected records, so the file is made, listed and given selected
    // emphasis here. The returned pointer is the list's own record, which lets a test see what a
    // command changed in it.
    PFILEREC AddSelected(const std::string &name, const std::string &content)
    {
        AddFileToList(MakeFile(name, content).c_str(), TRUE);
        PFILEREC prec = Find(name);
        EXPECT_NE(prec, nullptr);
        WinSendMsg(hwndList, CM_SETRECORDEMPHASIS, prec, MPFROM2SHORT(TRUE, CRA_SELECTED));
        return prec;
    }

    // Runs a command whose dialog is answered with idButton; the texts the
    // dialog's list showed and its title come back.
    void RunDialog(USHORT idCommand, USHORT idButton)
    {
        // The answer is set up before the command is sent, because the dialog is answered inside
        // Command and the tests check its results straight after.
        pm::test::AnswerNextDialog([this, idButton](HWND hwndDlg) {
            char title[64] = "";
            WinQueryWindowText(hwndDlg, sizeof title, title);
            shownTitle = title;
            // CancelChangesNothing runs two dialogs on one fixture; without this the second would
            // add its paths to those of the first.
            shownPaths.clear();
            HWND box = WinWindowFromID(hwndDlg, ID_DELETELIST);
            LONG c = LONG(LONGFROMMR(WinSendMsg(box, LM_QUERYITEMCOUNT, 0, 0)));
            for (LONG i = 0; i < c; ++i) {
                char text[CCHMAXPATH] = "";
                WinSendMsg(box, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof text), MPFROMP(text));
                shownPaths.push_back(text);
            }
            // Posted, not sent: the button press waits in the queue until this handler has
            // returned, so the dialog does not act on it while its windows are still being read.
            WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(idButton), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        });
        Command(idCommand);
    }

    void MakeReadOnly(const std::string &name)
    {
        // fs::permissions replaces the whole mode by default, so naming just the read bits takes
        // write access away from everyone.
        fs::permissions(Linux(name), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }

    std::string shownTitle;
    std::vector<std::string> shownPaths;
};

TEST_F(DeleteZeroTest, ZeroingKeepsCountDateAndTimeAndLowersTheTotal)
{
    AddFileToList(MakeFile("keep.txt", "abc").c_str(), TRUE);
    PFILEREC prec = AddSelected("big.dat", std::string(1000, 'x'));
    SetTime("big.dat", 2020, 5, 17, 10, 30, 0);
    // Copies, to be compared byte for byte afterwards: truncating a file gives it a new
    // modification time on disk, and the record must not pick that up.
    CDATE date = prec->fileDate;
    CTIME time = prec->fileTime;
    ULONG cFiles = listFileCount, cbTotal = listTotalBytes;

    RunDialog(IDM_ZEROSIZE, DID_OK);

    EXPECT_EQ(shownTitle, "Zero Size Files");
    EXPECT_EQ(shownPaths, (std::vector<std::string>{Drive("big.dat")}));
    EXPECT_EQ(fs::file_size(Linux("big.dat")), 0u);
    EXPECT_EQ(prec->cbFile, 0u);
    // Both files hold 1003 bytes together; zeroing big.dat takes off its 1000 and leaves the 3 of
    // keep.txt.
    EXPECT_EQ(listTotalBytes, cbTotal - 1000);
    EXPECT_EQ(listFileCount, cFiles);
    EXPECT_EQ(memcmp(&prec->fileDate, &date, sizeof date), 0);
    EXPECT_EQ(memcmp(&prec->fileTime, &time, sizeof time), 0);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(DeleteZeroTest, ZeroingAReadOnlyFileReportsItAndKeepsItsSize)
{
    PFILEREC prec = AddSelected("ro.txt", std::string(500, 'r'));
    MakeReadOnly("ro.txt");
    AnswerBoxes(1);

    RunDialog(IDM_ZEROSIZE, DID_OK);

    EXPECT_EQ(Messages(), (std::vector<std::string>{"Could not zero size " + Drive("ro.txt") + "."}));
    EXPECT_EQ(prec->cbFile, 500u);
    EXPECT_EQ(listTotalBytes, 500u);
    EXPECT_EQ(fs::file_size(Linux("ro.txt")), 500u);
}

TEST_F(DeleteZeroTest, DeleteRemovesWhatItCanAndLeavesTheRestSelected)
{
    AddSelected("one.txt", "1");
    // The file that fails stands between two that succeed, which shows that a failure does not
    // stop the loop before three.txt.
    PFILEREC precMiddle = AddSelected("two.txt", "22");
    AddSelected("three.txt", "333");
    MakeReadOnly("two.txt");
    AnswerBoxes(1);

    RunDialog(IDM_DELETEFILES, DID_OK);

    EXPECT_EQ(shownTitle, "Delete Files");
    EXPECT_EQ(shownPaths, (std::vector<std::string>{Drive("one.txt"), Drive("two.txt"), Drive("three.txt")}));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Could not delete " + Drive("two.txt") + "."}));
    EXPECT_FALSE(fs::exists(Linux("one.txt")));
    EXPECT_TRUE(fs::exists(Linux("two.txt")));
    EXPECT_FALSE(fs::exists(Linux("three.txt")));
    EXPECT_EQ(Names(), (std::vector<std::string>{"two.txt"}));
    EXPECT_TRUE(precMiddle->recc.flRecordAttr & CRA_SELECTED);
    EXPECT_EQ(listFileCount, 1u);
    // Of the 1 + 2 + 3 bytes listed, just the 2 of two.txt remain.
    EXPECT_EQ(listTotalBytes, 2u);
}

TEST_F(DeleteZeroTest, CancelChangesNothing)
{
    for (USHORT idCommand : {IDM_DELETEFILES, IDM_ZEROSIZE}) {
        AddSelected("f.txt", "12345");
        RunDialog(idCommand, DID_CANCEL);
        EXPECT_EQ(fs::file_size(Linux("f.txt")), 5u) << idCommand;
        EXPECT_EQ(Names(), (std::vector<std::string>{"f.txt"})) << idCommand;
        EXPECT_EQ(listTotalBytes, 5u) << idCommand;
        // Empties the list so that the second command again starts with a single f.txt and a total
        // of 5.
        RemoveFileRecords(TRUE);
    }
}

// Enter with the focus in the dialog's list of files presses OK, as Enter
// does anywhere in a dialog.
TEST_F(DeleteZeroTest, EnterInTheFileListCarriesTheOperationOut)
{
    AddSelected("gone.txt", "abc");
    pm::test::AnswerNextDialog([](HWND hwndDlg) {
        // A key press needs an active window, which the dialog may not be yet when this handler
        // runs. The timer looks every 10 ms until it is.
        auto *timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, timer, [timer, hwndDlg] {
            QWidget *window = pm::win::Lookup(hwndDlg)->peer;
            if (QApplication::activeWindow() != window)
                return;
            // Stopped before the key press, which can process events and fire the timer again.
            // Deletion is deferred because this code runs in the timer's own signal.
            timer->stop();
            timer->deleteLater();
            pm::win::Lookup(WinWindowFromID(hwndDlg, ID_DELETELIST))->peer->setFocus();
            QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        });
        timer->start(10);
    });
    Command(IDM_DELETEFILES);
    EXPECT_FALSE(fs::exists(Linux("gone.txt")));
    EXPECT_TRUE(Names().empty());
}

TEST_F(DeleteZeroTest, TruncateFileNeedsAnExistingWritableFile)
{
    std::string path = MakeFile("t.txt", "data");
    EXPECT_TRUE(TruncateFile(path.c_str()));
    EXPECT_EQ(fs::file_size(Linux("t.txt")), 0u);
    // An open that creates files would succeed here, so the test also checks that no missing.txt
    // has appeared.
    EXPECT_FALSE(TruncateFile(Drive("missing.txt").c_str()));
    EXPECT_FALSE(fs::exists(Linux("missing.txt")));
}

} // namespace
