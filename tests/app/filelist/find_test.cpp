// Finding files through the real Find Files dialog while the search thread
// runs: pattern checks, the subdirectory walk, the history, append on and
// off, cancel, Enter after a search, and a directory that cannot be
// entered. Every window-system call the search thread makes (its queue,
// sends to the list, posts to the dialog, message boxes) is made here from
// the worker while the main thread runs the modal dialog.
#include "filestest.h"

#include "filelist/find.h"
#include "filelist/sort.h"
#include "shell/settings.h"
#include "app/globals.h"

#include "dos/drives.h"
#include "win/internal.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <regex>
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
    std::string dir; // the directory line, which says how a search ended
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
        // As start-up makes them: no search thread runs, nor a print job.
        if (!hevFindDone) {
            ASSERT_EQ(DosCreateEventSem(NULL, &hevFindDone, 0, TRUE), NO_ERROR);
        }
        if (!hevPrintDone) {
            ASSERT_EQ(DosCreateEventSem(NULL, &hevPrintDone, 0, FALSE), NO_ERROR);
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
        o.dir = Text(hwndDlg, ID_FINDDIR);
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
        return !fFindRunning.load() && WinIsWindowEnabled(WinWindowFromID(hwndDlg, DID_OK));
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
    EXPECT_EQ(outcomes[0].dir, "Search finished.");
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
    // The list holds the patterns and no empty rows for the unused slots.
    EXPECT_EQ(outcomes.back().items, (std::vector<std::string>{a, c, b}));

    // The next dialog opens with the latest pattern and the history.
    Outcome opened;
    pm::test::AnswerNextDialog([&](HWND hwndDlg) {
        opened = Read(hwndDlg);
        opened.count = Text(hwndDlg, ID_FINDPATTERN);
        Press(hwndDlg, DID_CANCEL);
    });
    FindFiles(hwndClient);
    EXPECT_EQ(opened.count, a);
    EXPECT_EQ(opened.items, (std::vector<std::string>{a, c, b}));
}

// A drive letter for a Linux folder (none for an empty target), seen once
// the drives have read the link.
void LinkDrive(char letter, const fs::path &target)
{
    // The root's drive links are there once the drives have been read.
    ULONG diskNow = 0, mapNow = 0;
    DosQueryCurrentDisk(&diskNow, &mapNow);
    fs::path link = fs::path(getenv("QUORVANE_ROOT")) / "dosdevices" / (std::string(1, char(letter | 0x20)) + ":");
    fs::remove(link);
    if (!target.empty())
        fs::create_symlink(target, link);
    ULONG bit = 1u << (letter - 'A');
    ASSERT_TRUE(pmtest::RunUntil([&] {
        ULONG disk = 0, map = 0;
        DosQueryCurrentDisk(&disk, &map);
        return ((map & bit) != 0) == !target.empty();
    }));
}

// "/a/b" as a drive path's folders: "\\a\\b".
std::string Backslashed(const fs::path &p)
{
    std::string s = p.string();
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

TEST_F(FindTest, LinuxPatternsMapToTheDriveThatHoldsTheirFolder)
{
    MakeTree();
    fs::path root = getenv("QUORVANE_ROOT");
    fs::create_directories(root / "outside");
    LinkDrive('D', Linux("SUB"));
    struct Case {
        std::string linux;
        APIRET rc;
        std::string drive;
    } cases[] = {
        {Linux("*.TXT").string(), NO_ERROR, Drive("*.TXT")},  // c: is longer than z: (/)
        {Linux("SUB/*.txt").string(), NO_ERROR, "D:\\*.txt"}, // d: is longer than c:
        {Linux("SUB/DEEP/*").string(), NO_ERROR, "D:\\DEEP\\*"},
        {Linux("SUB/").string(), NO_ERROR, "D:\\"}, // an empty mask, as C:\ has
        {Linux("SUB/../*.DOC").string(), NO_ERROR, Drive("*.DOC")},
        {"/*.x", NO_ERROR, "Z:\\*.x"},
        {(root / "outside/*.txt").string(), NO_ERROR, "Z:" + Backslashed(root / "outside") + "\\*.txt"},
        {Linux("NOSUCH/*.TXT").string(), ERROR_PATH_NOT_FOUND, ""},
        {Linux("A.TXT/*").string(), ERROR_PATH_NOT_FOUND, ""}, // a file is no folder
        {Linux("SUB/a\\b*.TXT").string(), ERROR_INVALID_NAME, ""},
        {Linux("SUB/" + std::string(257, '*')).string(), ERROR_FILENAME_EXCED_RANGE, ""},
    };
    for (const Case &c : cases) {
        CHAR sz[CCHMAXPATH] = "";
        EXPECT_EQ(MapLinuxPattern(c.linux.c_str(), sz, sizeof sz), c.rc) << c.linux;
        EXPECT_EQ(std::string(sz), c.drive) << c.linux;
    }

    // Without z: the root's own folders lie on no drive.
    LinkDrive('Z', {});
    CHAR sz[CCHMAXPATH] = "";
    EXPECT_EQ(MapLinuxPattern((root / "outside/*.txt").c_str(), sz, sizeof sz), ERROR_PATH_NOT_FOUND);
    LinkDrive('Z', "/");
    LinkDrive('D', {});
}

TEST_F(FindTest, ALinuxPatternIsSearchedAndShownInDriveForm)
{
    MakeTree();
    std::vector<Outcome> outcomes = Search({Linux("SUB/*.TXT").string()});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(SortedPaths(), (std::vector<std::string>{Drive("SUB\\D.TXT"), Drive("SUB\\DEEP\\E.TXT")}));
    EXPECT_EQ(outcomes[0].items, std::vector<std::string>{Drive("SUB\\*.TXT")});
    EXPECT_STREQ(findPattern, Drive("SUB\\*.TXT").c_str());
    std::string shown;
    pm::test::AnswerNextDialog([&](HWND hwndDlg) {
        shown = Text(hwndDlg, ID_FINDPATTERN);
        Press(hwndDlg, DID_CANCEL);
    });
    FindFiles(hwndClient);
    EXPECT_EQ(shown, Drive("SUB\\*.TXT"));

    // A folder that is not there is named, and nothing starts.
    AnswerBoxes(1);
    outcomes = Search({Linux("NOSUCH/*.TXT").string()});
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find(Linux("NOSUCH/*.TXT").string() + " does not exist"), std::string::npos)
        << Messages()[0];
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].count, " ");
    EXPECT_EQ(apszFind[1][0], '\0');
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
    EXPECT_EQ(outcomes[0].dir, "Search stopped by an error.");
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

// The order of a walk on one thread: each folder's files as its listing
// gives them, then its subfolders in turn.
static void WalkInOrder(const std::string &dir, const char *mask, std::vector<std::string> &out)
{
    std::vector<std::string> subdirs;
    for (ULONG attr : {ULONG(0), ULONG(MUST_HAVE_DIRECTORY | FILE_DIRECTORY)}) {
        HDIR hdir = HDIR_CREATE;
        FILEFINDBUF3 ffb;
        ULONG c = 1;
        std::string spec = dir + "\\" + (attr ? "*" : mask);
        for (APIRET rc = DosFindFirst(spec.c_str(), &hdir, attr, &ffb, sizeof ffb, &c, FIL_STANDARD);
             rc == NO_ERROR && c == 1; rc = DosFindNext(hdir, &ffb, sizeof ffb, &c)) {
            if (!attr)
                out.push_back(dir + "\\" + ffb.achName);
            else if (ffb.achName[0] != '.')
                subdirs.push_back(dir + "\\" + ffb.achName);
        }
        DosFindClose(hdir);
    }
    for (const std::string &sub : subdirs)
        WalkInOrder(sub, mask, out);
}

// More files than one hand-over to the list carries: every one arrives,
// in the walk's order (or the sort keys' while the list sorts itself),
// counted once in the dialog and the totals.
TEST_F(FindTest, ManyFilesReachTheListInTheWalksOrderAndAreCountedOnce)
{
    ULONG cbAll = 0;
    for (int i = 0; i < 1300; ++i) {
        std::string content(size_t(i % 7), 'x');
        MakeFile("BIG/F" + std::to_string((i * 7919) % 1300) + ".TXT", content);
        cbAll += ULONG(content.size());
    }
    MakeFile("BIG/SUB/LAST.TXT", "12");
    cbAll += 2;
    std::vector<std::string> walked;
    WalkInOrder(Drive("BIG"), "*.TXT", walked);
    ASSERT_EQ(walked.size(), 1301u);

    std::vector<Outcome> outcomes = Search({Drive("BIG\\*.TXT")});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(Paths(), walked);
    EXPECT_EQ(outcomes[0].count, "1301 files, " + std::to_string(cbAll) + " bytes.");
    EXPECT_EQ(listFileCount.load(), 1301u);
    EXPECT_EQ(listTotalBytes.load(), cbAll);

    // Sorting itself by name first, the list places each arrival.
    WINFO saved = winfo;
    const ULONG keys[4] = {SORT_FILENAME, SORT_DIRECTORY, SORT_DATE, SORT_TIME};
    memcpy(winfo.aidSortField, keys, sizeof keys);
    memset(winfo.afSortDescending, 0, sizeof winfo.afSortDescending);
    CNRINFO ci = {};
    ci.cb = sizeof ci;
    ci.pSortRecord = (PVOID)CompareSortKeys;
    WinSendMsg(hwndList, CM_SETCNRINFO, &ci, MPFROMLONG(CMA_PSORTRECORD));
    Search({Drive("BIG\\*.TXT")});
    ci.pSortRecord = NULL;
    WinSendMsg(hwndList, CM_SETCNRINFO, &ci, MPFROMLONG(CMA_PSORTRECORD));
    winfo = saved;
    std::vector<std::string> sorted = walked;
    std::stable_sort(sorted.begin(), sorted.end(), [](const std::string &a, const std::string &b) {
        return CompareText(a.substr(a.rfind('\\') + 1).c_str(), b.substr(b.rfind('\\') + 1).c_str()) < 0;
    });
    EXPECT_EQ(Paths(), sorted);
    EXPECT_EQ(listFileCount.load(), 1301u);
}

// Cancel is posted while the thread waits for the insert that brings the
// 20th record, and every later insert is made slow (a millisecond for each
// record it brings), so the search is certain to be running when the
// Cancel is read however fast the machine walks.
struct SlowListAfter20 {
    static inline PFNWP pfnwpList = nullptr;
    static inline HWND hwndDlg = NULLHANDLE;
    static inline ULONG cInserts = 0;
    static inline bool runningAtCancel = false;

    static MRESULT EXPENTRY Proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
    {
        if (msg == CM_INSERTRECORD) {
            // Found records arrive in batches: the records are counted.
            ULONG cBefore = cInserts;
            ULONG cNew = ((PRECORDINSERT)mp2)->cRecordsInsert;
            cInserts += cNew;
            if (cBefore < 20 && cInserts >= 20) {
                runningAtCancel = fFindRunning.load();
                WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL),
                           MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
            } else if (cBefore >= 20) {
                std::this_thread::sleep_for(std::chrono::milliseconds(cNew));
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
    EXPECT_EQ(seen.afterCancel.dir, "Search cancelled.");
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
        HWND hwndDlg = hwndFindDlg.load();
        WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        pmtest::RunUntil([&] { return WinIsWindowEnabled(WinWindowFromID(hwndDlg, DID_OK)) != FALSE; },
                         std::chrono::seconds(60));
        AnswerBoxes(1);
        WinSetDlgItemText(hwndDlg, ID_FINDPATTERN, Drive("*.TXT").c_str());
        WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        seenWhileHeld = Messages();
        EXPECT_FALSE(fFindRunning.load());
        released = true;
        return ULONG(MBID_OK);
    });
    bool searchedAgain = false;
    pm::test::AnswerNextDialog([&](HWND hwndDlg) {
        WinSetDlgItemText(hwndDlg, ID_FINDPATTERN, Drive("NOSUCH\\*.TXT").c_str());
        WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        Poll(hwndDlg, [&](HWND hwndDlg) {
            // Until the held thread has ended, whatever the dialog shows.
            if (!released || SearchThreadAlive() || !Idle(hwndDlg))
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

TEST_F(FindTest, NamesThatADrivePathCannotHoldAreSkippedAndNamedOnce)
{
    // Linux names holding a backslash: their drive paths would name the
    // file and the folder beside them, which the search must find once.
    MakeFile("names/victim\\x.txt", "not this one");
    MakeFile("names/victim/x.txt", "x");
    MakeFile("names/odd\\dir/Z.TXT", "zz");
    MakeFile("names/odd/dir/W.TXT", "www");
    // Its drive path names no file: once "Couldn't get file", and counted.
    MakeFile("names/lone\\y.txt", "yy");
    AnswerBoxes(2);
    std::vector<Outcome> outcomes = Search({Drive("names\\victim*"), Drive("names\\*")});
    EXPECT_EQ(SortedPaths(), (std::vector<std::string>{Drive("names\\odd\\dir\\W.TXT"), Drive("names\\victim\\x.txt")}));
    ASSERT_NE(Find("x.txt"), nullptr);
    EXPECT_EQ(Find("x.txt")->cbFile, 1u);
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].count, "0 files, 0 bytes.");
    EXPECT_EQ(outcomes[1].count, "2 files, 4 bytes.");
    // One box for each search that met such names; the walk's order picks
    // the name it shows.
    const std::regex said(R"re(The name "(.*)" in (.*) holds a backslash, which a drive path cannot hold; )re"
                          R"re(it and any other such name are skipped\.)re");
    std::vector<std::string> texts = Messages();
    ASSERT_EQ(texts.size(), 2u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(texts[0], m, said)) << texts[0];
    EXPECT_EQ(m[1], "victim\\x.txt");
    EXPECT_EQ(m[2], Drive("names"));
    ASSERT_TRUE(std::regex_match(texts[1], m, said)) << texts[1];
    EXPECT_TRUE(m[1] == "victim\\x.txt" || m[1] == "odd\\dir" || m[1] == "lone\\y.txt") << m[1];
}

// Root passes every permission check while it holds the capabilities that
// override them; without them a folder's mode bars root as it bars anyone.
// Capabilities belong to a thread, and a thread started from this one (the
// search thread) inherits them.
class FolderModesApply {
public:
    FolderModesApply()
    {
        syscall(SYS_capget, &header_, saved_);
        __user_cap_data_struct lowered[2];
        memcpy(lowered, saved_, sizeof lowered);
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        syscall(SYS_capset, &header_, lowered);
    }
    ~FolderModesApply() { syscall(SYS_capset, &header_, saved_); }
    FolderModesApply(const FolderModesApply &) = delete;
    FolderModesApply &operator=(const FolderModesApply &) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
};

TEST_F(FindTest, FoldersThatCannotBeReadAreSkippedAndNamedOnceWhenTheSearchEnds)
{
    MakeFile("A/1.TXT", "1");
    MakeFile("LOCKED/X.TXT", "x");
    MakeFile("B/2.TXT", "22");
    MakeFile("SUB/3.TXT", "333");
    MakeFile("SUB/SHUT/Y.TXT", "y");
    MakeFile("UNLISTED/Z.TXT", "z");
    FolderModesApply modes;
    const std::vector<std::pair<std::string, fs::perms>> barred = {
        {"LOCKED", fs::perms::none},           // neither entered nor listed
        {"SUB/SHUT", fs::perms::owner_read},   // listed, never entered
        {"UNLISTED", fs::perms::owner_exec}};  // entered, never listed
    for (const auto &[dir, perms] : barred)
        fs::permissions(Linux(dir), perms);
    ASSERT_NE(faccessat(AT_FDCWD, Linux("LOCKED").c_str(), R_OK, AT_EACCESS), 0)
        << "folder modes do not apply to this process";

    AnswerBoxes(1);
    std::vector<Outcome> outcomes = Search({Drive("*.TXT")});
    EXPECT_EQ(SortedPaths(), (std::vector<std::string>{Drive("A\\1.TXT"), Drive("B\\2.TXT"), Drive("SUB\\3.TXT")}));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].count, "3 files, 6 bytes.");
    EXPECT_TRUE(outcomes[0].okEnabled);
    std::vector<std::string> texts = Messages();
    ASSERT_EQ(texts.size(), 1u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        texts[0], m,
        std::regex(R"(Error accessing (.*)\.\nIt and 2 more folders could not be searched and were skipped\.)")))
        << texts[0];
    EXPECT_TRUE(m[1] == Drive("LOCKED") || m[1] == Drive("SUB\\SHUT") || m[1] == Drive("UNLISTED")) << m[1];

    // One folder alone, and a start folder that cannot be entered, which
    // ends the search at once.
    pm::test::ClearMessageBoxLog();
    AnswerBoxes(2);
    outcomes = Search({Drive("SUB\\*.TXT"), Drive("LOCKED\\*.TXT")});
    for (const auto &[dir, perms] : barred)
        fs::permissions(Linux(dir), fs::perms::owner_all);
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "Error accessing " + Drive("SUB\\SHUT") +
                                  ".\nThe folder could not be searched and was skipped.",
                              "Error accessing " + Drive("LOCKED") + "."}));
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].count, "1 files, 3 bytes.");
    EXPECT_TRUE(outcomes[1].okEnabled);
    EXPECT_TRUE(Paths().empty());
}

// The closing messages of the search threads the dialog has had.
struct ClosingWatch {
    static inline PFNWP pfnwpDlg = nullptr;
    static inline int cDone = 0;

    static MRESULT EXPENTRY Proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
    {
        if (msg == WM_FINDDONE || (msg == WM_FINDFAILED && !mp1))
            ++cDone;
        return pfnwpDlg(hwnd, msg, mp1, mp2);
    }
};

// A cancelled search held past the cancel's wait (by its own message box)
// ends just after the next search has started, before the dialog has read
// the old search's closing message: that message must not end the new one.
TEST_F(FindTest, TheLateEndOfACancelledSearchLeavesTheNextSearchRunning)
{
    MakeTree();
    ClosingWatch::cDone = 0;
    bool firstReleased = false;
    struct {
        bool running = false;
        bool okEnabled = true;
    } whileSecondRuns;
    pm::test::AnswerNextMessageBox([&](const pm::test::MessageBoxRecord &) {
        // The first search's thread waits for this box: Cancel outwaits it.
        HWND hwndDlg = hwndFindDlg.load();
        WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        EXPECT_TRUE(pmtest::RunUntil([&] { return WinIsWindowEnabled(WinWindowFromID(hwndDlg, DID_OK)) != FALSE; },
                                     std::chrono::seconds(60)));
        firstReleased = true;
        return ULONG(MBID_OK);
    });
    pm::test::AnswerNextMessageBox([&](const pm::test::MessageBoxRecord &) {
        // The second search's thread waits for this box while its dialog
        // reads the first search's closing message.
        HWND hwndDlg = hwndFindDlg.load();
        EXPECT_TRUE(pmtest::RunUntil([] { return ClosingWatch::cDone > 0; }, std::chrono::seconds(60)));
        whileSecondRuns.running = fFindRunning.load();
        whileSecondRuns.okEnabled = WinIsWindowEnabled(WinWindowFromID(hwndDlg, DID_OK));
        return ULONG(MBID_OK);
    });
    pm::test::AnswerNextDialog([&](HWND hwndDlg) {
        ClosingWatch::pfnwpDlg = WinSubclassWindow(hwndDlg, ClosingWatch::Proc);
        WinSetDlgItemText(hwndDlg, ID_FINDPATTERN, Drive("NOSUCH\\*.TXT").c_str());
        WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        auto secondStarted = std::make_shared<bool>(false);
        Poll(hwndDlg, [&firstReleased, secondStarted, this](HWND hwndDlg) {
            if (!*secondStarted) {
                if (!firstReleased)
                    return false;
                // The dialog reads no posted message until the first thread
                // has ended and the second search has started; what the
                // thread sends is answered meanwhile.
                EXPECT_EQ(WinWaitEventSem(hevFindDone, 60000), NO_ERROR);
                WinSetDlgItemText(hwndDlg, ID_FINDPATTERN, Drive("NOSUCH2\\*.TXT").c_str());
                WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
                *secondStarted = true;
                return false;
            }
            // Until the second search has closed too.
            if (ClosingWatch::cDone < 2 || !Idle(hwndDlg))
                return false;
            Press(hwndDlg, DID_CANCEL);
            return true;
        });
    });
    FindFiles(hwndClient);
    EXPECT_TRUE(whileSecondRuns.running);
    EXPECT_FALSE(whileSecondRuns.okEnabled);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Error accessing " + Drive("NOSUCH") + ".",
                                                    "Error accessing " + Drive("NOSUCH2") + "."}));
}

// The print thread has a running flag, a done event and a dialog of its
// own, which a search must leave as they are.
TEST_F(FindTest, ASearchLeavesThePrintThreadsFlagEventAndDialogAlone)
{
    MakeTree();
    ULONG ulPosts = 0;
    DosResetEventSem(hevPrintDone, &ulPosts);
    fPrintRunning = TRUE;
    hwndPrintDlg = hwndClient;
    AnswerBoxes(1);
    std::vector<Outcome> outcomes = Search({Drive("*.TXT"), Drive("NOSUCH\\*.TXT")});
    EXPECT_TRUE(fPrintRunning.load());
    EXPECT_EQ(hwndPrintDlg.load(), hwndClient);
    EXPECT_EQ(DosWaitEventSem(hevPrintDone, SEM_IMMEDIATE_RETURN), ERROR_TIMEOUT);
    fPrintRunning = FALSE;
    hwndPrintDlg = NULLHANDLE;
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].count, "4 files, 16 bytes.");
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
