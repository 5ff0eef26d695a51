// Finding files through the real Find Files dialog while the search thread
// runs: pattern checks, the subdirectory walk, the history, append on and
// off, cancel, Enter after a search, and a directory that cannot be
// entered. Every window-system call the search thread makes (its queue,
// sends to the list, posts to the dialog, message boxes) is made here from
// the worker while the main thread runs the modal dialog.
#include "filestest.h"

#include "filelist/find.h"
#include "shell/settings.h"
#include "app/globals.h"

#include "dos/drives.h"
#include "win/internal.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using filestest::FilesTest;
namespace fs = filestest::fs;

TEST(FindPattern, NeedsDriveColonAndBackslash)
{
    for (const char *ok : {"C:\\", "C:\\*", "c:\\OS2\\*.EXE"})
        EXPECT_TRUE(IsFindPattern(ok)) << ok;
    for (const char *bad : {"*.TXT", "C:*.TXT", "\\\\SERVER\\SHARE\\*.TXT", "", "C"})
        EXPECT_FALSE(IsFindPattern(bad)) << bad;
}

// What the dialog showed when a search had ended.
struct Outcome {
    std::string count;
    bool okEnabled = false;
    bool cancelIsDefault = false;
    std::vector<std::string> items; // the pattern's list
};

class FindTest : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        for (PSZ *ppsz : {&findPattern, &findWork}) {
            if (!*ppsz)
                *ppsz = NewPathBuffer(NULL);
            **ppsz = '\0';
        }
        strcpy(findPattern, "C:\\");
        if (!apszFind[0]) {
            ASSERT_TRUE(NewEmptyBuffers(apszFind, CFIND, CCHPATHBUF));
        }
        for (PSZ psz : apszFind)
            psz[0] = '\0';
        if (!hevWorkerDone) {
            ASSERT_EQ(DosCreateEventSem(NULL, &hevWorkerDone, 0, FALSE), NO_ERROR);
        }
        searchSubdirs = TRUE;
        winfo.flOptions &= ~WO_APPEND;
    }

    static bool IsDefault(HWND hwndDlg, ULONG id)
    {
        return (WinQueryWindowULong(WinWindowFromID(hwndDlg, id), QWL_STYLE) & BS_DEFAULT) != 0;
    }

    static std::string Text(HWND hwndDlg, ULONG id)
    {
        char text[300];
        WinQueryDlgItemText(hwndDlg, id, sizeof text, text);
        return text;
    }

    static Outcome Read(HWND hwndDlg)
    {
        Outcome o;
        o.count = Text(hwndDlg, ID_FINDCOUNT);
        o.okEnabled = WinIsWindowEnabled(WinWindowFromID(hwndDlg, DID_OK));
        o.cancelIsDefault = IsDefault(hwndDlg, DID_CANCEL) && !IsDefault(hwndDlg, DID_OK);
        HWND combo = WinWindowFromID(hwndDlg, ID_FINDPATTERN);
        LONG n = LONGFROMMR(WinSendMsg(combo, LM_QUERYITEMCOUNT, 0, 0));
        for (LONG i = 0; i < n; ++i) {
            char item[300];
            WinSendMsg(combo, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof item), item);
            o.items.push_back(item);
        }
        return o;
    }

    // Calls fn on the dialog every few milliseconds until it returns true.
    static void Poll(HWND hwndDlg, std::function<bool(HWND)> fn)
    {
        auto *timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, timer, [timer, hwndDlg, fn] {
            if (fn(hwndDlg)) {
                timer->stop();
                timer->deleteLater();
            }
        });
        timer->start(5);
    }

    static bool Idle(HWND hwndDlg)
    {
        return !fWorkerRunning.load() && WinIsWindowEnabled(WinWindowFromID(hwndDlg, DID_OK));
    }

    static void Press(HWND hwndDlg, USHORT id)
    {
        WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    }

    // Runs the Find Files command: types each pattern in turn, presses OK,
    // waits for the search to end and notes what the dialog shows; then
    // Cancel closes the dialog.
    std::vector<Outcome> Search(std::vector<std::string> patterns, bool subdirs = true)
    {
        auto outcomes = std::make_shared<std::vector<Outcome>>();
        pm::test::AnswerNextDialog([patterns, subdirs, outcomes](HWND hwndDlg) {
            WinCheckButton(hwndDlg, ID_FINDSUBDIRS, subdirs ? 1 : 0);
            auto next = std::make_shared<size_t>(0);
            auto started = std::make_shared<bool>(false);
            Poll(hwndDlg, [patterns, outcomes, next, started](HWND hwndDlg) {
                if (!Idle(hwndDlg))
                    return false;
                if (*started)
                    outcomes->push_back(Read(hwndDlg));
                if (*next == patterns.size()) {
                    Press(hwndDlg, DID_CANCEL);
                    return true;
                }
                WinSetDlgItemText(hwndDlg, ID_FINDPATTERN, patterns[(*next)++].c_str());
                *started = true;
                WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
                return false;
            });
        });
        FindFiles(hwndClient);
        return *outcomes;
    }

    void MakeTree()
    {
        MakeFile("A.TXT", "12345");
        MakeFile("b.txt", "1");
        MakeFile("C.DOC", "xx");
        MakeFile("SUB/D.TXT", "1234567890");
        MakeFile("SUB/DEEP/E.TXT", "");
        MakeFile(".hidden/F.TXT", "skipped");
        MakeFile(".git/G.TXT", "skipped");
    }

    std::vector<std::string> SortedPaths() const
    {
        std::vector<std::string> paths = Paths();
        std::sort(paths.begin(), paths.end());
        return paths;
    }
};

TEST_F(FindTest, SubdirectoryWalkSkipsDotDirectoriesAndCountsWhatItFinds)
{
    MakeTree();
    std::vector<Outcome> outcomes = Search({Drive("*.TXT")});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(SortedPaths(), (std::vector<std::string>{Drive("A.TXT"), Drive("SUB\\D.TXT"),
                                                       Drive("SUB\\DEEP\\E.TXT"), Drive("b.txt")}));
    EXPECT_EQ(outcomes[0].count, "4 files, 16 bytes.");
    EXPECT_TRUE(outcomes[0].okEnabled);
    EXPECT_TRUE(outcomes[0].cancelIsDefault);
    EXPECT_EQ(listFileCount.load(), 4u);
    EXPECT_EQ(listTotalBytes.load(), 16u);
    EXPECT_TRUE(Messages().empty());
    EXPECT_STREQ(findPattern, Drive("*.TXT").c_str());

    // Without subdirectories only the directory itself; the empty mask of a
    // bare directory finds nothing.
    Search({Drive("*")}, false);
    EXPECT_EQ(SortedPaths(), (std::vector<std::string>{Drive("A.TXT"), Drive("C.DOC"), Drive("b.txt")}));
    Search({"C:\\" + work + "\\"});
    EXPECT_TRUE(Paths().empty());
    EXPECT_FALSE(searchSubdirs == FALSE); // the box's last state is kept
}

TEST_F(FindTest, WrongPatternsAreRefusedAndStartNothing)
{
    for (int i = 0; i < 3; ++i)
        pm::test::AnswerNextMessageBox([](const pm::test::MessageBoxRecord &) { return ULONG(MBID_OK); });
    std::vector<Outcome> outcomes = Search({"*.TXT", "C:*.TXT", "\\\\SERVER\\SHARE\\*.TXT"});
    EXPECT_EQ(Messages(), std::vector<std::string>(3, "Must be in the format: drive:\\[path\\]file mask."));
    ASSERT_EQ(outcomes.size(), 3u);
    for (const Outcome &o : outcomes) {
        EXPECT_EQ(o.count, " ");
        EXPECT_FALSE(o.cancelIsDefault);
    }
    for (PSZ psz : apszFind)
        EXPECT_STREQ(psz, "");
}

TEST_F(FindTest, HistoryKeepsOneOfEachPatternMostRecentFirst)
{
    MakeTree();
    std::string a = Drive("*.TXT"), b = Drive("*.DOC"), c = Drive("SUB\\*");
    std::vector<Outcome> outcomes = Search({a, b, c, a, a});
    ASSERT_EQ(outcomes.size(), 5u);
    EXPECT_EQ(std::string(apszFind[0]), a);
    EXPECT_EQ(std::string(apszFind[1]), c);
    EXPECT_EQ(std::string(apszFind[2]), b);
    EXPECT_STREQ(apszFind[3], "");
    std::vector<std::string> top(outcomes.back().items.begin(), outcomes.back().items.begin() + 3);
    EXPECT_EQ(top, (std::vector<std::string>{a, c, b}));
    EXPECT_EQ(std::count(outcomes.back().items.begin(), outcomes.back().items.end(), a), 1);

    // The next dialog opens with the latest pattern and the history.
    std::string opened;
    pm::test::AnswerNextDialog([&](HWND hwndDlg) {
        opened = Text(hwndDlg, ID_FINDPATTERN);
        Press(hwndDlg, DID_CANCEL);
    });
    FindFiles(hwndClient);
    EXPECT_EQ(opened, a);
}

TEST_F(FindTest, AppendKeepsTheListAndDuplicatesOtherwiseItIsCleared)
{
    MakeTree();
    Search({Drive("*.DOC")});
    Search({Drive("*.DOC")});
    EXPECT_EQ(Paths(), std::vector<std::string>{Drive("C.DOC")});
    winfo.flOptions |= WO_APPEND;
    Search({Drive("*.DOC")});
    EXPECT_EQ(Paths(), (std::vector<std::string>{Drive("C.DOC"), Drive("C.DOC")}));
    EXPECT_EQ(listFileCount.load(), 2u);
    winfo.flOptions &= ~WO_APPEND;
}

TEST_F(FindTest, ADirectoryThatCannotBeEnteredEndsTheSearch)
{
    MakeTree();
    AnswerBoxes(1);
    std::vector<Outcome> outcomes = Search({Drive("NOSUCH\\*.TXT")});
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error accessing " + Drive("NOSUCH") + "."});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].okEnabled);
    EXPECT_TRUE(outcomes[0].cancelIsDefault);
    EXPECT_TRUE(Paths().empty());
}

// The combination box's Qt widget, where a person's keys arrive.
QWidget *FieldOf(HWND combo)
{
    return pm::win::Lookup(combo)->peer->findChild<QComboBox *>();
}

TEST_F(FindTest, EnterClosesAfterASearchUntilThePatternIsEdited)
{
    MakeTree();
    bool closedByEnter = false;
    pm::test::AnswerNextDialog([&](HWND hwndDlg) {
        WinSetDlgItemText(hwndDlg, ID_FINDPATTERN, Drive("*.DOC").c_str());
        WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        auto edited = std::make_shared<bool>(false);
        std::string other = Drive("*.TXT");
        Poll(hwndDlg, [&closedByEnter, edited, other](HWND hwndDlg) {
            if (!Idle(hwndDlg))
                return false;
            HWND combo = WinWindowFromID(hwndDlg, ID_FINDPATTERN);
            WinSetFocus(HWND_DESKTOP, combo);
            if (!*edited) {
                // Editing makes OK the default again; a search puts Cancel back.
                *edited = true;
                WinSetWindowText(combo, other.c_str());
                if (!IsDefault(hwndDlg, DID_OK))
                    return true;
                QTest::keyClick(FieldOf(combo), Qt::Key_Return);
                return false;
            }
            closedByEnter = true;
            QTest::keyClick(FieldOf(combo), Qt::Key_Return);
            return true;
        });
    });
    ULONG rc = WinDlgBox(HWND_DESKTOP, hwndClient, FindFilesDlgProc, NULLHANDLE, DLG_FINDFILES, NULL);
    EXPECT_TRUE(closedByEnter);
    EXPECT_EQ(rc, ULONG(FALSE));
    EXPECT_EQ(SortedPaths(), (std::vector<std::string>{Drive("A.TXT"), Drive("SUB\\D.TXT"),
                                                       Drive("SUB\\DEEP\\E.TXT"), Drive("b.txt")}));
}

// Cancel is posted while the thread waits for the 20th record to be
// inserted, and every later insert is made slow, so the search is certain
// to be running when the Cancel is read however fast the machine walks.
struct SlowListAfter20 {
    static inline PFNWP pfnwpList = nullptr;
    static inline HWND hwndDlg = NULLHANDLE;
    static inline ULONG cInserts = 0;
    static inline bool runningAtCancel = false;

    static MRESULT EXPENTRY Proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
    {
        if (msg == CM_INSERTRECORD) {
            if (++cInserts == 20) {
                runningAtCancel = fWorkerRunning.load();
                WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL),
                           MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
            } else if (cInserts > 20) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return pfnwpList(hwnd, msg, mp1, mp2);
    }
};

TEST_F(FindTest, CancelStopsTheSearchAndKeepsWhatWasFound)
{
    for (int d = 0; d < 60; ++d)
        for (int f = 0; f < 50; ++f)
            MakeFile("D" + std::to_string(d) + "/F" + std::to_string(f) + ".TXT", "x");
    SlowListAfter20::cInserts = 0;
    SlowListAfter20::runningAtCancel = false;
    SlowListAfter20::pfnwpList = WinSubclassWindow(hwndList, SlowListAfter20::Proc);
    ASSERT_NE(SlowListAfter20::pfnwpList, nullptr);
    struct {
        Outcome afterCancel;
        bool closed = false;
    } seen;
    pm::test::AnswerNextDialog([&](HWND hwndDlg) {
        SlowListAfter20::hwndDlg = hwndDlg;
        WinSetDlgItemText(hwndDlg, ID_FINDPATTERN, Drive("*.TXT").c_str());
        WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        Poll(hwndDlg, [&seen](HWND hwndDlg) {
            if (SlowListAfter20::cInserts < 20 || !Idle(hwndDlg))
                return false;
            seen.afterCancel = Read(hwndDlg);
            seen.closed = true;
            Press(hwndDlg, DID_CANCEL); // a second Cancel closes
            return true;
        });
    });
    FindFiles(hwndClient);
    WinSubclassWindow(hwndList, SlowListAfter20::pfnwpList);
    ASSERT_TRUE(seen.closed);
    EXPECT_TRUE(SlowListAfter20::runningAtCancel);
    EXPECT_TRUE(seen.afterCancel.okEnabled);
    ULONG found = ULONG(Paths().size());
    EXPECT_GE(found, 20u);
    EXPECT_LT(found, 3000u);
    EXPECT_EQ(listFileCount.load(), found);
}

// A cancelled search whose thread outlives the wait (here held by its own
// message box, which the main thread shows) keeps a new search from
// starting until it has ended; then a search runs as before.
TEST_F(FindTest, ASearchWaitsForACancelledThreadThatOutlivedTheWait)
{
    MakeTree();
    std::vector<std::string> seenWhileHeld;
    bool released = false;
    pm::test::AnswerNextMessageBox([&](const pm::test::MessageBoxRecord &) {
        // The thread waits for this box: cancel, let the dialog settle, and
        // try a new search while the thread is still held.
        HWND hwndDlg = hwndWorkerDlg.load();
        WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        pmtest::RunUntil([&] { return WinIsWindowEnabled(WinWindowFromID(hwndDlg, DID_OK)) != FALSE; },
                         std::chrono::seconds(5));
        AnswerBoxes(1);
        WinSetDlgItemText(hwndDlg, ID_FINDPATTERN, Drive("*.TXT").c_str());
        WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        seenWhileHeld = Messages();
        EXPECT_FALSE(fWorkerRunning.load());
        released = true;
        return ULONG(MBID_OK);
    });
    bool searchedAgain = false;
    pm::test::AnswerNextDialog([&](HWND hwndDlg) {
        WinSetDlgItemText(hwndDlg, ID_FINDPATTERN, Drive("NOSUCH\\*.TXT").c_str());
        WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        Poll(hwndDlg, [&](HWND hwndDlg) {
            // Until the held thread has ended, whatever the dialog shows.
            if (!released || DosWaitEventSem(hevWorkerDone, 0) != NO_ERROR || !Idle(hwndDlg))
                return false;
            if (searchedAgain) {
                Press(hwndDlg, DID_CANCEL);
                return true;
            }
            searchedAgain = true;
            WinSetDlgItemText(hwndDlg, ID_FINDPATTERN, Drive("*.TXT").c_str());
            WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
            return false;
        });
    });
    FindFiles(hwndClient);
    const std::string notEnded = "The cancelled search has not ended yet. Try again in a moment.";
    EXPECT_EQ(seenWhileHeld, std::vector<std::string>{notEnded});
    EXPECT_EQ(Messages(), (std::vector<std::string>{notEnded, "Error accessing " + Drive("NOSUCH") + "."}));
    EXPECT_TRUE(searchedAgain);
    EXPECT_EQ(SortedPaths(), (std::vector<std::string>{Drive("A.TXT"), Drive("SUB\\D.TXT"),
                                                       Drive("SUB\\DEEP\\E.TXT"), Drive("b.txt")}));
}

// A relative folder name of exactly cch bytes, in parts a file system takes.
std::string FolderOfLength(size_t cch)
{
    std::string rel;
    while (rel.size() < cch) {
        if (!rel.empty())
            rel += '/';
        rel += std::string(std::min<size_t>(100, cch - rel.size()), 'd');
    }
    return rel;
}

TEST_F(FindTest, APatternOf259CharactersIsSearchedAndOneOf260IsRefusedWhole)
{
    size_t cchPrefix = Drive("").size(), cchMask = strlen("\\*.TXT");
    std::string fits = FolderOfLength(259 - cchPrefix - cchMask), over = FolderOfLength(260 - cchPrefix - cchMask);
    MakeFile(fits + "/A.TXT", "1");
    MakeFile(over + "/B.TXT", "22");
    std::string p259 = Drive(fits + "\\*.TXT"), p260 = Drive(over + "\\*.TXT");
    ASSERT_EQ(p259.size(), 259u);
    ASSERT_EQ(p260.size(), 260u);

    AnswerBoxes(1);
    std::vector<Outcome> outcomes = Search({p259, p260});
    EXPECT_EQ(Messages(), std::vector<std::string>{"The pattern is longer than 259 characters."});
    EXPECT_EQ(Paths(), std::vector<std::string>{Drive(fits + "\\A.TXT")});
    EXPECT_EQ(std::string(apszFind[0]), p259);
    EXPECT_STREQ(apszFind[1], "");
    EXPECT_STREQ(findPattern, p259.c_str());
}

// The list's procedure before the test's subclass, and what the subclass
// does when the first record arrives from the search thread.
PFNWP pfnListProc;
std::function<void()> onFirstInsert;

MRESULT EXPENTRY ListHookProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == CM_INSERTRECORD && onFirstInsert) {
        auto act = std::move(onFirstInsert);
        onFirstInsert = nullptr;
        act();
    }
    return pfnListProc(hwnd, msg, mp1, mp2);
}

TEST_F(FindTest, FoldersRemovedWhileTheSearchWalksThemAreSkippedQuietly)
{
    MakeFile("A/1.TXT", "1");
    MakeFile("A/2.TXT", "22");
    MakeFile("B/3.TXT", "333");
    MakeFile("C/D/4.TXT", "4444");
    // As the first file found reaches the list, every folder goes.
    onFirstInsert = [this] {
        for (const char *dir : {"A", "B", "C"})
            fs::remove_all(Linux(dir));
    };
    pfnListProc = WinSubclassWindow(hwndList, ListHookProc);
    std::vector<Outcome> outcomes = Search({Drive("*.TXT")});
    WinSubclassWindow(hwndList, pfnListProc);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Paths().size(), 1u);
    EXPECT_EQ(listFileCount.load(), 1u);
    EXPECT_EQ(outcomes[0].count.substr(0, 8), "1 files,");
}

TEST_F(FindTest, AFolderThatCannotBeNamedInDriveFormIsSkippedAndTheWalkGoesOn)
{
    // A Linux folder whose name holds a backslash: its drive path names
    // a folder that is not there, as a folder removed since it was listed.
    MakeFile("odd\\name/X.TXT", "x");
    MakeFile("A/1.TXT", "1");
    MakeFile("Z/2.TXT", "22");
    std::vector<Outcome> outcomes = Search({Drive("*.TXT")});
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(SortedPaths(), (std::vector<std::string>{Drive("A\\1.TXT"), Drive("Z\\2.TXT")}));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].count, "2 files, 3 bytes.");
}

TEST_F(FindTest, ADriveWhoseLinkLeadsNowhereIsNamedAndTheSearchEnds)
{
    fs::path link = fs::path(pm::dos::RootFolder()) / "dosdevices" / "q:";
    pm::dos::ListDrives(); // the root's layout is made on first use
    fs::remove(link);
    fs::create_symlink(driveC / work / "nowhere", link);
    pm::dos::ResetForTests();
    AnswerBoxes(1);
    std::vector<Outcome> outcomes = Search({"Q:\\*.TXT"});
    fs::remove(link);
    pm::dos::ResetForTests();
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error accessing Q:\\."});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].okEnabled);
    EXPECT_TRUE(Paths().empty());
}

} // namespace
