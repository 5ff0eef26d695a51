// The file dialog answered through the test hooks: where it opens, what it
// shows in its side bar, what OK hands back in each form, what Cancel leaves
// alone, and the names it refuses while staying open.
#include "fdl_fixture.h"

#include "dos/dos.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QListView>
#include <QScreen>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace fdltest;

namespace {

// Opens the dialog, lets the hooks look at it, and cancels it.
pm::test::FileDialogView Look(HWND owner, ULONG fl, const std::string &fullFile)
{
    // The hook has to be in place before WinFileDlg is called, as that call returns only when the
    // dialog has closed. The view is therefore filled from inside the dialog's loop and read after
    // it. The cancel is posted and not sent, so that the dialog handles it once the hook has
    // returned.
    pm::test::FileDialogView view;
    pm::test::AnswerNextDialog([&](HWND hwnd) {
        view = pm::test::QueryFileDialog(hwnd);
        WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
    });
    FILEDLG fd = Record(fl, fullFile);
    // A cancelled dialog still gives a handle; NULLHANDLE would mean that it did not run at all.
    EXPECT_NE(WinFileDlg(HWND_DESKTOP, owner, &fd), NULLHANDLE);
    return view;
}

TEST_F(FileDialogTest, OpensInTheFolderAndWithTheMaskOfFullFile)
{
    // Drives are numbered from 1 for A:, so 3 is C:. Together with the directory set next, this
    // gives the C:\OS2 that the rows without a usable folder expect.
    ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("\\OS2"), NO_ERROR);
    // Each full file name is split into a folder, a mask and a typed name. A last part with
    // wildcards becomes the mask: C:\LISTS\*.twk gives folder C:\LISTS and filter *.twk. A plain
    // file name is typed in instead and leaves the filter at *. The folder comes back in the case
    // it has on disk, while the mask keeps the case it was given, as the second row shows.
    struct Case {
        const char *fullFile;
        const char *folder;
        const char *filter;
        const char *typed;
    } cases[] = {
        {"C:\\LISTS\\*.twk", "C:\\LISTS", "*.twk", ""},
        {"c:/lists/*.TWK", "C:\\LISTS", "*.TWK", ""},
        {"*.exe", "C:\\OS2", "*.exe", ""}, // the current directory of the current drive
        {"\\*", "C:\\", "*", ""},
        {"D:\\", "D:\\", "*", ""},
        {"C:\\LISTS", "C:\\LISTS", "*", ""},              // a folder named without a mask
        {"C:\\LISTS\\work.twk", "C:\\LISTS", "*", "work.twk"}, // a name is typed in
        {"", "C:\\OS2", "*", ""},
        {"Q:\\NOWHERE\\*.twk", "C:\\OS2", "*.twk", ""},    // no such drive: the current directory
        {"C:\\GONE\\*.twk", "C:\\OS2", "*.twk", ""},
    };
    for (const Case &c : cases) {
        // Look cancels the dialog, so no row leaves an accepted folder behind that would change
        // where the next one opens.
        pm::test::FileDialogView view = Look(client, FDS_OPEN_DIALOG | FDS_CENTER, c.fullFile);
        EXPECT_EQ(view.driveFolder, c.folder) << c.fullFile;
        EXPECT_EQ(view.nameFilter, c.filter) << c.fullFile;
        EXPECT_EQ(view.typedName, c.typed) << c.fullFile;
        EXPECT_EQ(view.title, "Add File");
        EXPECT_FALSE(view.multipleSelection);
    }
    EXPECT_TRUE(Look(client, FDS_OPEN_DIALOG | FDS_MULTIPLESEL, "*").multipleSelection);
}

TEST_F(FileDialogTest, ANameWithoutAFolderStartsWhereTheDialogWasLastAccepted)
{
    ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("\\OS2"), NO_ERROR);
    // Nothing has been accepted yet, so the current directory decides. This is the value that the
    // same call must no longer give further down.
    EXPECT_EQ(Look(client, FDS_OPEN_DIALOG, "*.twk").driveFolder, "C:\\OS2");
    // The answer names a file outside the folder where the dialog opens, so that accepting it
    // moves the remembered folder from C:\OS2 to C:\LISTS.
    pm::test::AnswerNextFileDialog({"C:\\LISTS\\work.twk"});
    FILEDLG fd = Record(FDS_OPEN_DIALOG, "*.twk");
    ASSERT_NE(WinFileDlg(HWND_DESKTOP, client, &fd), NULLHANDLE);
    ASSERT_EQ(fd.lReturn, DID_OK);
    pm::test::FileDialogView view = Look(client, FDS_OPEN_DIALOG, "*.twk");
    EXPECT_EQ(view.driveFolder, "C:\\LISTS");
    EXPECT_EQ(view.lookIn, "C:\\LISTS") << "the Look in box in drive form";
    EXPECT_EQ(view.nameFilter, "*.twk");
    EXPECT_EQ(Look(client, FDS_OPEN_DIALOG, "").driveFolder, "C:\\LISTS");
    // A folder given stands; another dialog has its own memory.
    EXPECT_EQ(Look(client, FDS_OPEN_DIALOG, "D:\\").driveFolder, "D:\\");
    FILEDLG other = Record(FDS_OPEN_DIALOG, "*");
    // The title sets this record apart from the earlier ones. Its dialog must open in the current
    // directory and not in the C:\LISTS accepted under the other title.
    other.pszTitle = Text("Another");
    pm::test::AnswerNextDialog([&](HWND hwnd) {
        view = pm::test::QueryFileDialog(hwnd);
        WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
    });
    WinFileDlg(HWND_DESKTOP, client, &other);
    EXPECT_EQ(view.driveFolder, "C:\\OS2");
}

TEST_F(FileDialogTest, StaysOnTheScreenAndSizesItsDetailColumnsToTheirText)
{
    // The shift doubles the size with each file, from 427 bytes to 6832, so the size column has to
    // hold texts of different widths.
    for (int i = 0; i < 5; ++i)
        testroot::WriteFile(root.c + "/LISTS/size" + std::to_string(i) + ".twk", std::string(size_t(427) << i, 'x'));
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The main window at the right and bottom edges of the screen.
    WinSetWindowPos(frame, HWND_TOP, screen.width() - 120, 0, 600, 450, SWP_MOVE | SWP_SIZE);
    QRect placed;
    bool fits = false;
    pm::test::AnswerNextDialog([&](HWND hwnd) {
        QWidget *dlg = ctltest::Peer(hwnd);
        // The frame geometry includes the title bar and borders, so the later check covers the
        // whole window and not just its contents.
        placed = dlg->frameGeometry();
        auto *tree = dlg->findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_NE(tree, nullptr);
        // Every size, type and date text fits its column once the folder is read.
        fits = pmtest::RunUntil([&] {
            QAbstractItemModel *m = tree->model();
            QModelIndex folder = tree->rootIndex();
            // Qt fills the model while the loop runs. With fewer than the five files written
            // above, the folder is not fully read, and an early pass over few rows or none would
            // prove nothing.
            if (m->rowCount(folder) < 5)
                return false;
            QFontMetrics fm(tree->font());
            for (int row = 0; row < m->rowCount(folder); ++row)
                for (int column = 1; column < m->columnCount(folder); ++column)
                    if (fm.horizontalAdvance(m->index(row, column, folder).data().toString()) >
                        tree->columnWidth(column))
                        return false;
            return true;
        });
        WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
    });
    FILEDLG fd = Record(FDS_OPEN_DIALOG | FDS_CENTER, "C:\\LISTS\\*");
    ASSERT_NE(WinFileDlg(HWND_DESKTOP, client, &fd), NULLHANDLE);
    EXPECT_TRUE(screen.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                         << placed.height();
    EXPECT_TRUE(fits);
}

TEST_F(FileDialogTest, MaskFiltersNamesWithoutRegardToCaseAndStarDotStarShowsEverything)
{
    using Names = std::vector<std::string>;
    // Lives outside the hook, so the names are still there when the dialog and its list view are
    // gone.
    Names shown;
    // What the dialog lists once it shows the names expected: Qt reads the
    // folder on a thread of its own and adds what it found in batches.
    auto listed = [&](const std::string &fullFile, const Names &expected) {
        pm::test::AnswerNextDialog([&](HWND hwnd) {
            auto *dlg = qobject_cast<QFileDialog *>(ctltest::Peer(hwnd));
            ASSERT_NE(dlg, nullptr);
            auto *view = dlg->findChild<QListView *>(QStringLiteral("listView"));
            ASSERT_NE(view, nullptr);
            // Sorted by character code, which puts capitals before small letters. The expected
            // lists must be written in that order: README, UPPER.TWK, then notes.txt.
            auto names = [view] {
                Names all;
                for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
                    all.push_back(view->model()->index(r, 0, view->rootIndex()).data().toString().toStdString());
                std::sort(all.begin(), all.end());
                return all;
            };
            // The result of the wait is not used. If the expected names do not turn up, the wait
            // runs out, and the names really listed go into shown and appear in the failed
            // comparison.
            pmtest::RunUntil([&] { return names() == expected; });
            shown = names();
            WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
        });
        FILEDLG fd = Record(FDS_OPEN_DIALOG, fullFile);
        WinFileDlg(HWND_DESKTOP, client, &fd);
        return shown;
    };
    testroot::WriteFile(root.c + "/LISTS/UPPER.TWK", "x");
    testroot::WriteFile(root.c + "/LISTS/README", "x");
    // The subfolder is listed although it does not match the mask, which applies to files only.
    // UPPER.TWK matches *.twk despite its case.
    const Names twk = {"UPPER.TWK", "old.twk", "sub", "work.twk"};
    EXPECT_EQ(listed("C:\\LISTS\\*.twk", twk), twk);
    // README has no dot, so a literal reading of *.* would leave it out.
    const Names all = {"README", "UPPER.TWK", "notes.txt", "old.twk", "sub", "work.twk"};
    EXPECT_EQ(listed("C:\\LISTS\\*.*", all), all);
}

TEST_F(FileDialogTest, SideBarShowsTheDriveLetters)
{
    std::filesystem::create_directories(root.base + "/e");
    root.AddDrive('e', root.base + "/e");
    root.AddDrive('f', root.base + "/e"); // two letters for one folder
    root.AddDrive('g', root.base + "/nowhere"); // a link that leads nowhere has no place
    pm::dos::ResetForTests();
    using Places = std::vector<std::pair<std::string, std::string>>;
    // Links are resolved here so that the expected folders are compared as real paths and not as
    // the links that stand for the drives.
    auto real = [](const std::string &p) { return std::filesystem::canonical(p).string(); };
    const Places expected = {{"C:", real(root.c)}, {"D:", real(root.d)}, {"E: F:", real(root.base + "/e")}};
    Places places;
    pm::test::AnswerNextDialog([&](HWND hwnd) {
        // Qt renames its places once it has read their folders: look after that.
        pmtest::RunUntil([&] {
            // Emptied on each attempt, since the list is read afresh each time and the entries of
            // the last attempt would otherwise stay in front.
            places.clear();
            for (const auto &p : pm::test::QueryFileDialog(hwnd).places)
                places.emplace_back(p.label, p.folder);
            return places == expected;
        });
        WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
    });
    FILEDLG fd = Record(FDS_OPEN_DIALOG, "C:\\*");
    ASSERT_NE(WinFileDlg(HWND_DESKTOP, client, &fd), NULLHANDLE);
    EXPECT_EQ(places, expected);
}

TEST_F(FileDialogTest, MultipleSelectionHandsBackDrivePaths)
{
    // The names are relative to the folder the dialog opens in, here C:\, and come back as full
    // paths in the order given.
    pm::test::AnswerNextFileDialog({"a.txt", "b.txt", "LISTS\\work.twk"});
    FILEDLG fd = Record(FDS_OPEN_DIALOG | FDS_MULTIPLESEL | FDS_CENTER, "C:\\*");
    ASSERT_NE(WinFileDlg(HWND_DESKTOP, client, &fd), NULLHANDLE);
    ASSERT_EQ(fd.lReturn, DID_OK);
    EXPECT_EQ(fd.lSRC, FDS_SUCCESSFUL);
    // With several files chosen, the record's own name field holds the first of them as well.
    EXPECT_STREQ(fd.szFullFile, "C:\\a.txt");
    ASSERT_EQ(fd.ulFQFCount, 3u);
    ASSERT_NE(fd.papszFQFilename, nullptr);
    // The field is a pointer to an array of strings, so it has to be dereferenced before it is
    // indexed.
    EXPECT_STREQ((*fd.papszFQFilename)[0], "C:\\a.txt");
    EXPECT_STREQ((*fd.papszFQFilename)[1], "C:\\b.txt");
    EXPECT_STREQ((*fd.papszFQFilename)[2], "C:\\LISTS\\work.twk");
    EXPECT_TRUE(WinFreeFileDlgList(fd.papszFQFilename));
    EXPECT_FALSE(WinFreeFileDlgList(fd.papszFQFilename)) << "a list is freed once";
    EXPECT_FALSE(WinFreeFileDlgList(nullptr));

    // One file chosen still comes as a list when several could have been.
    testroot::WriteFile(root.d + "/one.txt", "x");
    pm::test::AnswerNextFileDialog({"d:\\ONE.TXT"});
    // The record is built anew, so the count, list and result of the first run cannot pass for
    // those of the second.
    fd = Record(FDS_OPEN_DIALOG | FDS_MULTIPLESEL, "C:\\LISTS\\*");
    ASSERT_NE(WinFileDlg(HWND_DESKTOP, client, &fd), NULLHANDLE);
    ASSERT_EQ(fd.lReturn, DID_OK);
    ASSERT_EQ(fd.ulFQFCount, 1u);
    ASSERT_NE(fd.papszFQFilename, nullptr);
    EXPECT_STREQ((*fd.papszFQFilename)[0], "D:\\one.txt") << "named as it is on disk";
    EXPECT_TRUE(WinFreeFileDlgList(fd.papszFQFilename));
}

TEST_F(FileDialogTest, TypedNamesAreTakenAsTheyAreWithoutMultipleSelection)
{
    // A typed name without a drive is added to the starting folder, while one with a drive
    // replaces it: D:\fresh.twk ignores where the dialog opened. Folders that exist take their
    // case from the disk, but a new file keeps its typed case, so c:\lists\SUB\x.twk becomes
    // C:\LISTS\sub\x.twk.
    struct Case {
        ULONG fl;
        const char *start;
        const char *typed;
        const char *chosen;
    } cases[] = {
        {FDS_OPEN_DIALOG | FDS_CENTER, "C:\\LISTS\\*.twk", "new.twk", "C:\\LISTS\\new.twk"}, // save as
        {FDS_OPEN_DIALOG | FDS_CENTER, "C:\\LISTS\\*.twk", "work.twk", "C:\\LISTS\\work.twk"}, // replaced unasked
        {FDS_OPEN_DIALOG, "C:\\LISTS\\*.twk", "noext", "C:\\LISTS\\noext"}, // no extension added
        {FDS_OPEN_DIALOG, "*", "D:\\fresh.twk", "D:\\fresh.twk"},
        {FDS_OPEN_DIALOG, "*", "c:\\lists\\SUB\\x.twk", "C:\\LISTS\\sub\\x.twk"}, // folders found whatever their case
        {FDS_SAVEAS_DIALOG, "C:\\LISTS\\*.twk", "sub\\y.twk", "C:\\LISTS\\sub\\y.twk"},
    };
    for (const Case &c : cases) {
        pm::test::AnswerNextFileDialog({c.typed});
        FILEDLG fd = Record(c.fl, c.start);
        ASSERT_NE(WinFileDlg(HWND_DESKTOP, client, &fd), NULLHANDLE) << c.typed;
        EXPECT_EQ(fd.lReturn, DID_OK) << c.typed;
        EXPECT_STREQ(fd.szFullFile, c.chosen) << c.typed;
        EXPECT_EQ(fd.ulFQFCount, 1u);
        // Without FDS_MULTIPLESEL the count is 1 but there is no list, so the caller has nothing
        // to free and must take the name from szFullFile.
        EXPECT_EQ(fd.papszFQFilename, nullptr);
    }
    EXPECT_TRUE(pm::test::MessageBoxLog().empty()) << "nothing was asked";
}

TEST_F(FileDialogTest, CancelLeavesFullFileAsItWas)
{
    // The dialog can be left by its Cancel command or by closing its window, and both must give
    // the same record.
    for (ULONG how : {ULONG(WM_COMMAND), ULONG(WM_CLOSE)}) {
        BOOL ownerEnabled = TRUE;
        pm::test::AnswerNextDialog([&, how](HWND hwnd) {
            ownerEnabled = WinIsWindowEnabled(frame);
            // A name is typed first, so that the unchanged szFullFile shows a pending choice being
            // dropped and not merely an empty one.
            pm::test::TypeFileDialogName(hwnd, "a.txt");
            WinPostMsg(hwnd, how, MPFROMSHORT(DID_CANCEL), nullptr);
        });
        FILEDLG fd = Record(FDS_OPEN_DIALOG | FDS_MULTIPLESEL, "C:\\*.txt");
        HWND hwnd = WinFileDlg(HWND_DESKTOP, client, &fd);
        EXPECT_NE(hwnd, NULLHANDLE) << "the dialog ran";
        // The handle returned only tells that the dialog ran. Its window has been destroyed by
        // then, so a caller must not use it as a window.
        EXPECT_FALSE(WinIsWindow(hab, hwnd)) << "and is gone";
        EXPECT_EQ(fd.lReturn, DID_CANCEL);
        EXPECT_STREQ(fd.szFullFile, "C:\\*.txt");
        EXPECT_EQ(fd.ulFQFCount, 0u);
        EXPECT_EQ(fd.papszFQFilename, nullptr);
        EXPECT_FALSE(ownerEnabled) << "the owner is disabled while the dialog is open";
    }
    EXPECT_TRUE(WinIsWindowEnabled(frame)) << "and enabled again after";
}

TEST_F(FileDialogTest, RefusedNamesKeepTheDialogOpen)
{
    // A file outside every drive (this root has no Z: for /), a name that
    // no drive path can hold, a missing file where only existing ones may
    // be chosen, a drive that does not exist, a path too long: each is
    // reported, and the dialog waits for a better name.
    testroot::WriteFile(root.base + "/outside.txt", "x");
    // Its drive form would be the file x.txt of a folder "odd".
    testroot::WriteFile(root.c + "/LISTS/odd\\x.txt", "x");
    // Each pair holds what is typed and a part of the message it must bring up. The last name has
    // 9 characters for C:\LISTS\, 276 for the letters and 4 for .txt, 289 in all and so above the
    // limit of 259.
    std::vector<std::pair<std::string, std::string>> refusals = {
        {root.base + "/outside.txt", "no drive"},
        {root.c + "/LISTS/odd\\x.txt", "holds a backslash, which a drive path cannot hold"},
        {"missing.txt", "does not exist"},
        {"Q:\\x.txt", "no such drive"},
        // An existing folder and a name that together pass 259 characters.
        {"C:\\LISTS\\" + std::string(276, 'n') + ".txt", "longer than 259 characters"},
    };
    std::vector<std::string> texts;
    std::vector<bool> stillOpen;
    pm::test::AnswerNextDialog([&](HWND hwnd) {
        for (const auto &r : refusals) {
            // One queued answer serves one box, so each refusal gets its own before OK is pressed.
            // Without it a real box would open and wait for a user.
            pm::test::AnswerNextMessageBox([&](const pm::test::MessageBoxRecord &box) {
                texts.push_back(box.text);
                return ULONG(MBID_OK);
            });
            pm::test::TypeFileDialogName(hwnd, r.first);
            // Sent and not posted: when the call returns, the name has been checked and the box
            // answered, so the visibility read next is the state after the refusal.
            WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
            stillOpen.push_back(ctltest::Peer(hwnd)->isVisible());
        }
        // An acceptable name has to come last, as nothing else in this hook ends the dialog and
        // lets WinFileDlg return.
        pm::test::TypeFileDialogName(hwnd, "b.txt");
        WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
    });
    FILEDLG fd = Record(FDS_OPEN_DIALOG | FDS_MULTIPLESEL, "C:\\*");
    ASSERT_NE(WinFileDlg(HWND_DESKTOP, client, &fd), NULLHANDLE);
    EXPECT_EQ(fd.lReturn, DID_OK);
    EXPECT_STREQ(fd.szFullFile, "C:\\b.txt");
    WinFreeFileDlgList(fd.papszFQFilename);
    // Stops here unless each refusal brought up exactly one box, since the loop below pairs texts
    // and refusals by index.
    ASSERT_EQ(texts.size(), refusals.size());
    for (size_t i = 0; i < refusals.size(); ++i) {
        EXPECT_NE(texts[i].find(refusals[i].second), std::string::npos) << texts[i];
        EXPECT_TRUE(stillOpen[i]) << refusals[i].first;
    }
}

TEST_F(FileDialogTest, RunsForAWorkerThreadOnTheWindowSystemThread)
{
    std::thread::id ranOn;
    pm::test::AnswerNextDialog([&](HWND hwnd) {
        ranOn = std::this_thread::get_id();
        pm::test::TypeFileDialogName(hwnd, "LISTS\\new.twk");
        WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
    });
    // The worker fills this record through a pointer into this stack frame, so the frame must
    // outlive the worker, and the fields are read only after the join.
    FILEDLG fd = Record(FDS_OPEN_DIALOG, "C:\\*");
    std::atomic<bool> done{false};
    HWND result = NULLHANDLE;
    std::thread worker([&] {
        result = WinFileDlg(HWND_DESKTOP, client, &fd);
        done = true;
    });
    // The dialog runs on this thread, so the loop has to turn here while the worker waits inside
    // WinFileDlg.
    bool finished = pmtest::RunUntil([&] { return done.load(); });
    // Joined before the assertion: a failing ASSERT_TRUE returns from the test, and destroying a
    // thread that is still joinable ends the whole program.
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_NE(result, NULLHANDLE);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(fd.lReturn, DID_OK);
    EXPECT_STREQ(fd.szFullFile, "C:\\LISTS\\new.twk");
}

TEST_F(FileDialogTest, UnusableRecordIsRefusedWithoutADialog)
{
    FILEDLG fd = Record(FDS_OPEN_DIALOG, "*");
    // A size that fits no known record makes the call fail before a dialog opens, so no hook is
    // queued for it. The reason is left in lSRC; with a null record there is only the NULLHANDLE
    // result to go by.
    fd.cbSize = 100;
    EXPECT_EQ(WinFileDlg(HWND_DESKTOP, client, &fd), NULLHANDLE);
    EXPECT_EQ(fd.lSRC, FDS_ERR_INVALID_VERSION);
    EXPECT_EQ(WinFileDlg(HWND_DESKTOP, client, nullptr), NULLHANDLE);
    fd.cbSize = sizeof(FILEDLG);
    // An empty list of names stands for Cancel, which ends the dialog and accounts for the
    // DID_CANCEL below.
    pm::test::AnswerNextFileDialog({});
    EXPECT_NE(WinFileDlg(HWND_DESKTOP, client, &fd), NULLHANDLE) << "the record's own size is fine too";
    EXPECT_EQ(fd.lReturn, DID_CANCEL);
}

} // namespace
