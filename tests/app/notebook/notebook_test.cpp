// The settings notebook opened with command 611 over a fresh root: each test
// acts on the pages while the notebook is up, closes it from its system
// menu and checks the main window, the entries and the profile.
#include "app/launcher/launchertest.h"

#include "notebook/pages.h"
#include "notebook/settingsdlg.h"
#include "shell/layout.h"
#include "status/status.h"
#include "drg/testhooks.h"
#include "win/testhooks.h"
#include "win/internal.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

using launchertest::LauncherTest;
using launchertest::StoredEntry;
using shelltest::RunUntil;
namespace fs = launchertest::fs;

// Drives the settings notebook by window messages while it is open and compares the program's
// globals, entry list and profile with what the edits must leave. A test stores a program list,
// starts the program on it and gives WithNotebook a callback, which reaches pages by index,
// controls by id and container records by position. Edits act on shared globals such as winfo, so
// most checks stand in the callback itself; what closing writes is read from the profile after
// WithNotebook returns. An answer for a message box, file dialog or drag has to be set up before
// the step that causes it.
class NotebookTest : public LauncherTest {
protected:
    // Opens the notebook, runs act with it, and closes it as a person does.
    void WithNotebook(const std::function<void(HWND)> &act)
    {
        // Without this flag a notebook that never opened would skip every check in act and the
        // test would still pass. A failed ASSERT in act returns from act alone, so the flag is
        // still set and the notebook still closes.
        bool ran = false;
        pm::test::AnswerNextDialog([&](HWND hwndDlg) {
            act(hwndDlg);
            ran = true;
            // Posted, not sent, so the close is handled after this callback has returned and not
            // while act's caller is still on the stack.
            WinPostMsg(hwndDlg, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        });
        // The handler must be in place before this call, because the notebook opens inside it. The
        // handler holds ran and act by reference, so it has to run before this function returns,
        // which the check below confirms.
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_SETTINGS), 0);
        EXPECT_TRUE(ran);
    }

    static HWND Book(HWND hwndDlg) { return WinWindowFromID(hwndDlg, ID_NOTEBOOK); }

    // The page window of the page at index (0 Utilities ... 5 Date/Time).
    static HWND Page(HWND hwndDlg, int index)
    {
        // The notebook knows its pages by id and not by position, so the walk starts at the first
        // page and asks for the next one index times: index 2 takes one BKA_FIRST and two BKA_NEXT
        // queries. Nothing stops an index beyond the last page, so callers keep to 0 to 5.
        ULONG id = LONGFROMMR(WinSendMsg(Book(hwndDlg), BKM_QUERYPAGEID, 0, MPFROMSHORT(BKA_FIRST)));
        for (int i = 0; i < index; ++i)
            id = LONGFROMMR(WinSendMsg(Book(hwndDlg), BKM_QUERYPAGEID, MPFROMLONG(id), MPFROMSHORT(BKA_NEXT)));
        return (HWND)(uintptr_t)(WinSendMsg(Book(hwndDlg), BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(id), 0));
    }

    // A check box or radio button clicked as the user clicks it.
    static void Click(HWND hwndPage, USHORT id)
    {
        // On a check box a click toggles and does not set, so the result depends on the state
        // before: the first click on 1803 hides the Subject column and the second shows it again.
        WinSendDlgItemMsg(hwndPage, id, BM_CLICK, 0, 0);
    }

    // Text typed into a field that then loses the focus.
    static void Type(HWND hwndPage, USHORT id, const char *psz)
    {
        WinSetDlgItemText(hwndPage, id, psz);
        // The focus never really moves here, so the page is told of its loss directly, with the
        // message the entry field would send. It is sent, not posted: the page has handled the
        // text when Type returns and the caller can check at once. A box the edit raises needs its
        // answer set up before Type.
        WinSendMsg(hwndPage, WM_CONTROL, MPFROM2SHORT(id, EN_KILLFOCUS), MPFROMHWND(WinWindowFromID(hwndPage, id)));
    }

    // Prepares OK for one message box only. Several prepared answers are used in the order they
    // were given, which the damaged-list test relies on.
    static void AnswerOk()
    {
        pm::test::AnswerNextMessageBox([](const pm::test::MessageBoxRecord &) { return ULONG(MBID_OK); });
    }

    static std::string Text(HWND hwndPage, USHORT id)
    {
        // The buffer starts empty, so a control that yields no text gives "". A text longer than
        // 299 characters would be cut.
        char sz[300] = "";
        WinQueryDlgItemText(hwndPage, id, sizeof(sz), sz);
        return sz;
    }

    static PRECORDCORE Record(HWND hwndCnr, int index)
    {
        // Item order is asked for, so the index follows the order in which the container lists its
        // records. An index past the end makes the walk stop and gives null.
        auto prec = (PRECORDCORE)PVOIDFROMMR(WinSendMsg(hwndCnr, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER)));
        for (int i = 0; i < index && prec; ++i)
            prec = (PRECORDCORE)PVOIDFROMMR(WinSendMsg(hwndCnr, CM_QUERYRECORD, prec, MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER)));
        return prec;
    }

    static void Select(HWND hwndCnr, int index)
    {
        // Selecting a record is also what makes the page show that entry in its fields, so tests
        // call this before they read or type into a field of a particular entry.
        WinSendMsg(hwndCnr, CM_SETRECORDEMPHASIS, Record(hwndCnr, index), MPFROM2SHORT(TRUE, CRA_SELECTED));
    }

    // The centre of a record's icon, in the container's own coordinates.
    static POINTL RecordPoint(HWND hwndCnr, int row)
    {
        // A container's widget can hold more than one item view; the visible one is the view in
        // use, and only its rectangles mean anything on screen.
        QWidget *peer = pm::win::Lookup(hwndCnr)->peer;
        QAbstractItemView *view = nullptr;
        for (QAbstractItemView *v : peer->findChildren<QAbstractItemView *>())
            if (v->isVisible())
                view = v;
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and the point 0,0 is returned below.
        EXPECT_NE(view, nullptr);
        if (!view)
            return POINTL{0, 0};
        QPoint at = view->viewport()->mapTo(peer, view->visualRect(view->model()->index(row, 0)).center());
        // Qt counts y from the top and the window system from the bottom, so y is flipped: in a
        // container 200 high, a centre at y 30 from the top becomes 200 - 1 - 30 = 169.
        return POINTL{at.x(), peer->height() - 1 - at.y()};
    }

    // The user drags the record at row of a page's container; fn moves the drag.
    static void DragFrom(HWND hwndPage, HWND hwndCnr, int row, pm::test::DragHandler fn)
    {
        pm::test::AnswerNextDrag(std::move(fn));
        CNRDRAGINIT init{hwndCnr, Record(hwndCnr, row), 0, 0, 0, 0};
        // Sends the page the notification a container gives its owner when the user starts to drag
        // a record. The prepared handler then plays the rest of the drag, so it has to be set up
        // first.
        WinSendMsg(hwndPage, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(hwndCnr, QWS_ID), CN_INITDRAG), &init);
    }

    static HPOINTER ButtonIcon(HWND hwndButton)
    {
        BTNCDATA bd{};
        WNDPARAMS wp{};
        // Only the control data is requested; the button fills in bd, whose hImage is the icon it
        // shows. As bd starts zeroed, a button that does not answer gives a null handle and not a
        // stray value.
        wp.fsStatus = WPM_CTLDATA;
        wp.cbCtlData = sizeof bd;
        wp.pCtlData = &bd;
        WinSendMsg(hwndButton, WM_QUERYWINDOWPARAMS, &wp, nullptr);
        return bd.hImage;
    }

    static LONG ButtonX(PPROGENTRY pEntry)
    {
        SWP swp;
        WinQueryWindowPos(pEntry->hwndButton, &swp);
        return swp.x;
    }

    void StartWithUtilities(int count)
    {
        // The utilities come first and the one browser last, so in the tests Entries()[i] is "Util
        // i" and Entries().back() is the browser. The list has to be stored before Start, which
        // reads it.
        std::vector<StoredEntry> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back({"Util " + std::to_string(i), "C:\\BIN\\RECORD.EXE", "*", "", "", "", ""});
        StoredEntry browser{"Browser", "C:\\BIN\\RECORD.EXE", "*.txt", "-v", "C:\\BIN", "C:\\", "", PE_BROWSER};
        entries.push_back(browser);
        StoreProgs(launchertest::ProgsRecord(entries));
        Start();
    }

    static std::vector<std::string> Titles(ULONG flKind)
    {
        // The titles come in list order, with entries of other kinds skipped, so an index in the
        // result equals an index in Entries() only for the kind that stands first in the list.
        std::vector<std::string> v;
        for (PPROGENTRY p : Entries())
            if (p->flEntry & flKind)
                v.push_back(p->pszTitle);
        return v;
    }
};

// The tabs and the page windows are checked in step: the loop follows the page ids itself for the
// tab texts, while Page looks up the window at the same position. One option is then changed so
// that the stored settings can be told from the ones at the start.
TEST_F(NotebookTest, OpensSixPagesInOrderAndClosingWritesBothRecords)
{
    StartWithUtilities(2);
    WithNotebook([&](HWND hwndDlg) {
        EXPECT_EQ(LONGFROMMR(WinSendMsg(Book(hwndDlg), BKM_QUERYPAGECOUNT, 0, 0)), 6u);
        const char *tabs[] = {" ~Utilities", " ~Browsers", " ~Files List", " ~Sort", " S~ystem Area", " ~Date/Time"};
        const USHORT ids[] = {DLG_PAGEUTILITIES, DLG_PAGEBROWSERS, DLG_PAGEFILES, DLG_PAGESORT, DLG_PAGESYSTEM, DLG_PAGEDATETIME};
        ULONG id = LONGFROMMR(WinSendMsg(Book(hwndDlg), BKM_QUERYPAGEID, 0, MPFROMSHORT(BKA_FIRST)));
        for (int i = 0; i < 6; ++i) {
            // Cleared for each page, so a tab without text cannot pass with the text of the page
            // before.
            char sz[40] = "";
            BOOKTEXT bt{sz, sizeof(sz)};
            WinSendMsg(Book(hwndDlg), BKM_QUERYTABTEXT, MPFROMLONG(id), &bt);
            EXPECT_STREQ(sz, tabs[i]);
            EXPECT_EQ(WinQueryWindowUShort(Page(hwndDlg, i), QWS_ID), ids[i]);
            id = LONGFROMMR(WinSendMsg(Book(hwndDlg), BKM_QUERYPAGEID, MPFROMLONG(id), MPFROMSHORT(BKA_NEXT)));
        }
        Click(Page(hwndDlg, 2), 1020); // Append off
    });
    // Read back from the profile file and not from winfo, since only the file shows that closing
    // the notebook wrote the record.
    auto winfoBytes = shelltest::ProfileFileValue("C:\\OS2\\Tarnwick.ini", PRF_APP, PRF_KEY_WINFO);
    ASSERT_TRUE(winfoBytes);
    // The options are taken from byte 292 of the stored record, so its size is asserted before
    // anything is read at that offset.
    ASSERT_EQ(winfoBytes->size(), size_t(CB_WINFO));
    ULONG flOptions = GetULong(winfoBytes->data(), 292);
    EXPECT_EQ(flOptions & WO_APPEND, 0u);
    auto progs = StoredProgs();
    ASSERT_TRUE(progs);
    EXPECT_NE(std::search(progs->begin(), progs->end(), "Util 1", "Util 1" + 6), progs->end());
}

// The split cannot stand behind a hidden column. When Subject is hidden it falls back to
// Directory, the radio button of Directory becomes the checked one, and that of Subject is
// disabled until the column is shown again.
TEST_F(NotebookTest, HidingTheSplitColumnMovesTheSplitLeftAndShowingInsertsAfterTheNearestShown)
{
    StartWithUtilities(1);
    winfo.idSplitAfter = SPLIT_SUBJECT;
    WithNotebook([&](HWND hwndDlg) {
        HWND hwndPage = Page(hwndDlg, 2);
        Click(hwndPage, 1813); // split after Subject
        Click(hwndPage, 1803); // hide Subject
        EXPECT_EQ(winfo.idSplitAfter, ULONG(SPLIT_DIRECTORY));
        EXPECT_TRUE(IsChecked(hwndPage, 1812));
        EXPECT_FALSE(IsChecked(hwndPage, 1813));
        EXPECT_FALSE(WinIsControlEnabled(hwndPage, 1813));
        EXPECT_EQ(winfo.flOptions & WO_COL_SUBJECT, 0u);
        Click(hwndPage, 1803); // show it again: after Directory
        EXPECT_TRUE(aColumns[COL_SUBJECT].shown);
        // Asks the file list itself which column follows Directory. The shown flag alone would not
        // tell whether the column came back in its right place.
        auto pfi = (PFIELDINFO)PVOIDFROMMR(WinSendMsg(hwndList, CM_QUERYDETAILFIELDINFO, aColumns[COL_DIRECTORY].column, MPFROMSHORT(CMA_NEXT)));
        EXPECT_EQ(pfi, aColumns[COL_SUBJECT].column);
        EXPECT_TRUE(WinIsControlEnabled(hwndPage, 1813));
    });
}

// The files are added as C, A, B, so the sorted order A, B, C can only come from turning auto-sort
// on and not from the order in which they were added.
TEST_F(NotebookTest, ViewAndAutoSortActOnTheListAtOnce)
{
    StartWithUtilities(1);
    for (const char *name : {"C.TXT", "A.TXT", "B.TXT"}) {
        std::ofstream(DriveC() / name) << name;
        ASSERT_TRUE(AddFileToList((std::string("C:\\") + name).c_str(), TRUE));
    }
    WithNotebook([&](HWND hwndDlg) {
        HWND hwndPage = Page(hwndDlg, 2);
        Click(hwndPage, IDM_VIEWICON);
        // Only the low six bits are compared, so other settings kept in flView do not affect the
        // check.
        EXPECT_EQ(winfo.flView & 0x3F, ULONG(WV_ICON));
        CNRINFO ci = {};
        WinSendMsg(hwndList, CM_QUERYCNRINFO, &ci, MPFROMSHORT(sizeof(CNRINFO)));
        // winfo says what was chosen; the container's own attributes, cut down to the view bits,
        // show that the list really changed its view.
        EXPECT_EQ(ci.flWindowAttr & (CV_ICON | CV_DETAIL | CV_NAME | CV_TEXT), ULONG(CV_ICON));

        Click(hwndPage, IDM_AUTOSORT);
        EXPECT_TRUE(winfo.flOptions & WO_AUTOSORT);
        std::vector<std::string> names;
        for (PFILEREC p = NextRecord(hwndList, nullptr); p; p = NextRecord(hwndList, p))
            names.push_back(p->pszFileName);
        EXPECT_EQ(names, (launchertest::Words{"A.TXT", "B.TXT", "C.TXT"}));
        WinSendMsg(hwndList, CM_QUERYCNRINFO, &ci, MPFROMSHORT(sizeof(CNRINFO)));
        // The container keeps a sort function while auto-sort is on. The second click below has to
        // take it away again, or records added later would still be sorted in.
        EXPECT_NE(ci.pSortRecord, nullptr);
        Click(hwndPage, IDM_AUTOSORT);
        WinSendMsg(hwndList, CM_QUERYCNRINFO, &ci, MPFROMSHORT(sizeof(CNRINFO)));
        EXPECT_EQ(ci.pSortRecord, nullptr);
    });
}

TEST_F(NotebookTest, StatusPagesActAtOnce)
{
    StartWithUtilities(1);
    WithNotebook([&](HWND hwndDlg) {
        HWND hwndSystem = Page(hwndDlg, 4);
        // A copy, because the click below lays the main window out anew and changes rclList
        // itself.
        RECTL before = rclList;
        Click(hwndSystem, 1014); // the disk graph panel
        EXPECT_TRUE(winfo.flOptions & WO_DISKGRAPH);
        EXPECT_NE(before.yBottom, rclList.yBottom);
        // The spin button counts seconds and the program milliseconds, so 7 has to become 7000,
        // both in msRefresh and in the timer that is already running.
        WinSendDlgItemMsg(hwndSystem, 1021, SPBM_SETCURRENTVALUE, MPFROMLONG(7), 0);
        EXPECT_EQ(msRefresh, 7000u);
        EXPECT_EQ(pm::test::TimerPeriod(hwndClient, TID_REFRESH), 7000u);
        pm::test::AnswerNextMessageBox([](const pm::test::MessageBoxRecord &) { return ULONG(MBID_OK); });
        Type(hwndSystem, 1016, "C:\\NOSUCH.TXT");
        EXPECT_EQ(MessageTexts().back(), "Monitor file does not exist.");
        // Disks are numbered from A as 1, and a small letter counts like a capital: "z" gives 26.
        // With the field empty the number is 3, which is drive C.
        Type(hwndSystem, 1023, "");
        EXPECT_EQ(iMonitorDisk, 3u);
        Type(hwndSystem, 1023, "z");
        EXPECT_EQ(iMonitorDisk, 26u);

        HWND hwndDate = Page(hwndDlg, 5);
        // The page looks for seconds in the format: with %S in it fClockSeconds is set, and a
        // format without it clears the flag again.
        Type(hwndDate, 1022, "%H:%M:%S");
        EXPECT_TRUE(fClockSeconds);
        Type(hwndDate, 1022, "[%H:%M]");
        EXPECT_FALSE(fClockSeconds);
        // The first refresh after the change shows the new format at once.
        EXPECT_EQ(szDateTimeText[0], '[');
        Type(hwndDate, 1022, "%H:%M");
        EXPECT_STREQ(szDateTimeFormat, "%H:%M");
        EXPECT_NE(std::string(szDateTimeText).find(':'), std::string::npos);
    });
}

// The System Area page shows the stored refresh interval in whole seconds,
// within the spin button's 1 to 60; opening the notebook makes the interval
// what the page shows, and the running timer keeps to it from then on.
TEST_F(NotebookTest, OpeningShowsTheStoredRefreshRateAndTheTimerKeepsToIt)
{
    // The shown value is the stored one divided by 1000, rounded down and held to 60 at most. So
    // 3500 shows 3 and becomes 3000, and 3600000 would be 3600 seconds but shows 60 and becomes
    // 60000; 3000 and 60000 stay as they are.
    struct Case {
        ULONG msStored;
        LONG lShown;
        ULONG msAfter;
    } cases[] = {{3000, 3, 3000}, {3500, 3, 3000}, {60000, 60, 60000}, {3600000, 60, 60000}};
    for (const Case &c : cases) {
        StoreProgs(launchertest::ProgsRecord({{"Util", "C:\\BIN\\RECORD.EXE", "*", "", "", "", ""}}, "C:\\LOG.TXT",
                                             "%H:%M", c.msStored));
        Start();
        // Before the notebook opens, the timer runs at the stored interval even when it is no
        // whole second or beyond 60 seconds. The change checked below therefore comes from opening
        // the notebook and not from starting.
        EXPECT_EQ(pm::test::TimerPeriod(hwndClient, TID_REFRESH), c.msStored);
        WithNotebook([&](HWND hwndDlg) {
            LONG lShown = 0;
            // A text size of 0 asks for the value as a number, and SPBQ_DONOTUPDATE reads it
            // without changing what the spin button holds.
            WinSendDlgItemMsg(Page(hwndDlg, 4), 1021, SPBM_QUERYVALUE, &lShown, MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
            EXPECT_EQ(lShown, c.lShown) << c.msStored;
            EXPECT_EQ(msRefresh, c.msAfter) << c.msStored;
            EXPECT_EQ(pm::test::TimerPeriod(hwndClient, TID_REFRESH), c.msAfter) << c.msStored;
        });
        auto progs = StoredProgs();
        ASSERT_TRUE(progs);
        // The stored header is parsed with the program's own reader. Nothing was edited in the
        // notebook, so this shows that closing alone writes the adjusted interval.
        PROGSREADER reader{progs->data(), ULONG(progs->size()), 0};
        PROGSHEADER header;
        ASSERT_TRUE(ReadProgsHeader(&reader, &header));
        EXPECT_EQ(header.msRefresh, c.msAfter) << c.msStored;
        // The window has to be gone before the next round stores another list and starts again.
        Close();
    }
}

// An executable that does not exist is refused with a message and the entry keeps its old one. An
// accepted path replaces that one field only, so the browser, which has every other field filled,
// is used to show that none of them is lost.
TEST_F(NotebookTest, ProgramFieldsAreCheckedAndKeepTheOtherFields)
{
    StartWithUtilities(3);
    WithNotebook([&](HWND hwndDlg) {
        HWND hwndUtil = Page(hwndDlg, 0);
        Select(WinWindowFromID(hwndUtil, 1011), 1);
        EXPECT_EQ(Text(hwndUtil, 1516), "Util 1");
        pm::test::AnswerNextMessageBox([](const pm::test::MessageBoxRecord &) { return ULONG(MBID_OK); });
        Type(hwndUtil, 1520, "");
        EXPECT_EQ(MessageTexts().back(), "Executable does not exist.");
        EXPECT_STREQ(Entries()[1]->pszExe, "C:\\BIN\\RECORD.EXE");

        // The field takes only an executable that exists, so the second one has to be on the drive
        // before its path is typed.
        fs::copy_file(DriveC() / "BIN" / "RECORD.EXE", DriveC() / "BIN" / "OTHER.EXE");
        HWND hwndBrowse = Page(hwndDlg, 1);
        Select(WinWindowFromID(hwndBrowse, 1001), 0);
        Type(hwndBrowse, 1507, "C:\\BIN\\OTHER.EXE");
        PPROGENTRY pBrowser = Entries().back();
        EXPECT_STREQ(pBrowser->pszExe, "C:\\BIN\\OTHER.EXE");
        EXPECT_STREQ(pBrowser->pszTitle, "Browser");
        EXPECT_STREQ(pBrowser->pszFileMask, "*.txt");
        EXPECT_STREQ(pBrowser->pszParams, "-v");
        EXPECT_STREQ(pBrowser->pszWorkDir, "C:\\BIN");
        EXPECT_STREQ(pBrowser->pszOpenDir, "C:\\");
        Click(hwndBrowse, 1009);
        EXPECT_TRUE(pBrowser->flEntry & PE_PASSALL);
        // The ids of the session radio buttons are themselves the values kept in idSession, so the
        // click and the check use the same constant.
        Click(hwndBrowse, ID_SESSWINDOW);
        EXPECT_EQ(pBrowser->idSession, ID_SESSWINDOW);
    });
}

// Each entry shows its own session kind: one radio button checked, never
// the one of the entry shown before.
TEST_F(NotebookTest, SelectingAnEntryChecksItsSessionAlone)
{
    StoredEntry window{"Window", "C:\\BIN\\RECORD.EXE", "", "", "", "", "", PE_UTILITY, ID_SESSWINDOW};
    StoredEntry dos{"DOS", "C:\\BIN\\RECORD.EXE", "", "", "", "", "", PE_UTILITY, ID_SESSDOSWINDOW};
    StoreProgs(launchertest::ProgsRecord({window, dos}));
    Start();
    WithNotebook([&](HWND hwndDlg) {
        HWND hwndUtil = Page(hwndDlg, 0);
        HWND hwndCnr = WinWindowFromID(hwndUtil, 1011);
        HWND hwndFirst = WinWindowFromID(hwndUtil, ID_SESSDEFAULT);
        // The first entry is visited twice: going back to it would show a button left checked by
        // the second.
        for (int index : {0, 1, 0}) {
            Select(hwndCnr, index);
            USHORT idSession = Entries()[size_t(index)]->idSession;
            // The index is the position of the checked button in its group, counted from 0. It can
            // be compared with the distance from ID_SESSDEFAULT because the session ids follow one
            // another in the order of the buttons.
            EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwndFirst, BM_QUERYCHECKINDEX, 0, 0)), idSession - ID_SESSDEFAULT);
            for (USHORT id = ID_SESSDEFAULT; id <= ID_SESSWINSEPARATE; id++)
                EXPECT_EQ(IsChecked(hwndUtil, id), id == idSession) << "entry " << index << ", button " << id;
        }
    });
}

// Keys typed into a window as the window system hands them over: to the
// widget that has the focus there, or to the pop-up that is open.
static void TypeInto(QWidget *widget, const QString &text)
{
    // The key goes to the top-level window and not to the widget, so Qt itself decides who
    // receives it. Only Latin-1 characters can be typed this way; others would become 0.
    for (QChar ch : text)
        QTest::keyClick(widget->window()->windowHandle(), ch.toLatin1());
}

static void PressKey(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(widget->window()->windowHandle(), key, mods);
}

// Answers the next file dialog as a person does: the name typed into it
// until its completion list shows, then Enter, which the list gets first.
static void AnswerWithCompletion(const QString &name, bool *pfListShown)
{
    // The name and the pointer are copied, as the handler runs after this function has returned.
    // The bool behind pfListShown must live until the file dialog has closed.
    pm::test::AnswerNextDialog([name, pfListShown](HWND hwndFile) {
        QWidget *dlg = pm::win::Lookup(hwndFile)->peer;
        // If the completion list never shows, the dialog is cancelled after a minute and the test
        // fails instead of hanging. The dialog is the timer's context, so nothing fires once it is
        // gone.
        QTimer::singleShot(60000, dlg, [hwndFile] { WinPostMsg(hwndFile, WM_COMMAND, MPFROMSHORT(DID_CANCEL), 0); });
        auto *timer = new QTimer(dlg);
        // Works in two stages on separate ticks: the name is typed once the dialog is the active
        // window, and Enter is pressed only when a pop-up has opened after that. The lambda is
        // mutable so that typed keeps its value from one tick to the next.
        QObject::connect(timer, &QTimer::timeout, timer, [=, typed = false]() mutable {
            if (!typed && QApplication::activeWindow() == dlg) {
                TypeInto(dlg, name);
                typed = true;
            } else if (typed && QApplication::activePopupWidget()) {
                *pfListShown = true;
                // Stopped before Enter, as the key can close the dialog that owns this timer, and
                // a further tick must not press Enter a second time.
                timer->stop();
                PressKey(dlg, Qt::Key_Return);
            }
        });
        timer->start(10);
    });
}

// A person's way of adding a program: Add, the name typed into the file
// dialog until its completion list shows, Enter. The notebook then takes
// every edit as before: a title typed into the new entry, and a format on
// the Date/Time page.
TEST_F(NotebookTest, EditsAfterAddClosedWithEnterFromTheCompletionListAreTaken)
{
    StartWithUtilities(1);
    // The name typed below has no folder, so the dialog has to open on C:\BIN for RECORD.EXE to be
    // completed and found there.
    strcpy(szAddUtilityPath, "C:\\BIN\\*.EXE");
    WithNotebook([&](HWND hwndDlg) {
        HWND hwndUtil = Page(hwndDlg, 0);
        bool fListShown = false;
        AnswerWithCompletion("RECORD.EXE", &fListShown);
        WinSendMsg(hwndUtil, WM_COMMAND, MPFROMSHORT(ID_ADDPROGRAM), 0);
        // Enter without the list open would take another way through the dialog, so the rest of
        // the test means something only if the list was really shown.
        ASSERT_TRUE(fListShown);
        ASSERT_EQ(Titles(PE_UTILITY), (launchertest::Words{"Util 0", "C:\\BIN\\RECORD.EXE"}));
        QWindow *book = pm::win::Lookup(hwndDlg)->peer->windowHandle();
        // Keys typed before the focus is back from the file dialog would not reach the notebook's
        // fields, so the test waits for it.
        ASSERT_TRUE(RunUntil([&] { return QGuiApplication::focusWindow() == book; }, std::chrono::seconds(60)));

        QWidget *title = pm::win::Lookup(WinWindowFromID(hwndUtil, 1516))->peer;
        QTest::mouseClick(title, Qt::LeftButton);
        // Selects the old title, so the typed text replaces it and is not added to it. The Tab
        // further down takes the focus away for real, which makes the page take the text; the
        // helper Type only simulates that.
        PressKey(title, Qt::Key_A, Qt::ControlModifier);
        TypeInto(title, "Added");
        PressKey(title, Qt::Key_Tab);
        EXPECT_STREQ(Entries()[1]->pszTitle, "Added");

        // The page has to be in front before its field can be clicked and given the focus. The
        // inner call finds the id of the last page, which is Date/Time.
        WinSendMsg(Book(hwndDlg), BKM_TURNTOPAGE,
                   WinSendMsg(Book(hwndDlg), BKM_QUERYPAGEID, 0, MPFROMSHORT(BKA_LAST)), 0);
        QWidget *format = pm::win::Lookup(WinWindowFromID(Page(hwndDlg, 5), 1022))->peer;
        QTest::mouseClick(format, Qt::LeftButton);
        PressKey(format, Qt::Key_A, Qt::ControlModifier);
        TypeInto(format, "[%H:%M]");
        PressKey(format, Qt::Key_Tab);
        EXPECT_STREQ(szDateTimeFormat, "[%H:%M]");
        EXPECT_EQ(szDateTimeText[0], '[');
    });
    auto progs = StoredProgs();
    ASSERT_TRUE(progs);
    EXPECT_NE(std::search(progs->begin(), progs->end(), "Added", "Added" + 5), progs->end());
}

TEST_F(NotebookTest, ANewIconFileChangesTheRecordsAndTheButtonsIconAtOnce)
{
    StartWithUtilities(1);
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString((DriveC() / "RED.PNG").string())));
    HPOINTER hptrRed = WinLoadFileIcon("C:\\RED.PNG", FALSE);
    HPOINTER hptrProgram = WinLoadFileIcon("C:\\BIN\\RECORD.EXE", FALSE);
    // The checks below compare icon handles, so they need the same file to give the same handle
    // each time and these two files to give different ones. Were the two equal, the checks would
    // pass without any change of icon.
    ASSERT_NE(hptrRed, hptrProgram);
    WithNotebook([&](HWND hwndDlg) {
        HWND hwndUtil = Page(hwndDlg, 0);
        HWND hwndCnr = WinWindowFromID(hwndUtil, 1011);
        Select(hwndCnr, 0);
        PPROGENTRY pEntry = Entries()[0];
        // The container holds the small form of record, so the icon has to be read through this
        // type. The pointer stays in use across both edits: the page changes the record in place.
        auto prec = (PMINIRECORDCORE)Record(hwndCnr, 0);
        EXPECT_EQ(prec->hptrIcon, hptrProgram);
        Type(hwndUtil, 1518, "C:\\RED.PNG");
        EXPECT_EQ(prec->hptrIcon, hptrRed);
        EXPECT_EQ(ButtonIcon(pEntry->hwndButton), hptrRed);
        // An empty icon field brings back the icon of the executable, both in the record and on
        // the button.
        Type(hwndUtil, 1518, "");
        EXPECT_EQ(prec->hptrIcon, hptrProgram);
        EXPECT_EQ(ButtonIcon(pEntry->hwndButton), hptrProgram);
    });
}

// The chosen files go behind the selected entry in the order they were given, and the last one
// added is then shown in the fields. Removing an entry destroys its button, moves the later
// buttons to the left and selects the entry that took its place.
TEST_F(NotebookTest, AddPutsTheFilesAfterTheSelectedEntryAndRemoveClosesTheGap)
{
    StartWithUtilities(3);
    for (const char *name : {"A.EXE", "B.EXE", "C.EXE"})
        fs::copy_file(DriveC() / "BIN" / "RECORD.EXE", DriveC() / "BIN" / name);
    WithNotebook([&](HWND hwndDlg) {
        HWND hwndUtil = Page(hwndDlg, 0);
        HWND hwndCnr = WinWindowFromID(hwndUtil, 1011);
        Select(hwndCnr, 1);
        pm::test::AnswerNextFileDialog({"C:\\BIN\\A.EXE", "C:\\BIN\\B.EXE", "C:\\BIN\\C.EXE"});
        WinSendMsg(hwndUtil, WM_COMMAND, MPFROMSHORT(ID_ADDPROGRAM), 0);
        EXPECT_EQ(Titles(PE_UTILITY), (launchertest::Words{"Util 0", "Util 1", "C:\\BIN\\A.EXE", "C:\\BIN\\B.EXE",
                                                            "C:\\BIN\\C.EXE", "Util 2"}));
        // After the insertion index 4 is C.EXE, the last of the added files: Util 0, Util 1, A, B,
        // C, Util 2.
        EXPECT_EQ(Entries()[4]->idSession, ID_SESSDEFAULT);
        EXPECT_EQ(Text(hwndUtil, 1516), "C:\\BIN\\C.EXE");
        EXPECT_EQ(cUtilities, 6);

        Select(hwndCnr, 1);
        // Kept apart from the entry, which is no longer in the list after the removal, when the
        // handle is needed to check that the button is gone.
        HWND hwndButton = Entries()[1]->hwndButton;
        LONG xThird = 0;
        SWP swp;
        // The place of A.EXE's button before the removal. Afterwards A.EXE is at index 1 and its
        // button has to be further left than this.
        WinQueryWindowPos(Entries()[2]->hwndButton, &swp);
        xThird = swp.x;
        WinSendMsg(hwndUtil, WM_COMMAND, MPFROMSHORT(ID_REMOVEPROGRAM), 0);
        EXPECT_FALSE(WinIsWindow(hab, hwndButton));
        EXPECT_EQ(cUtilities, 5);
        EXPECT_EQ(Titles(PE_UTILITY).at(1), "C:\\BIN\\A.EXE");
        WinQueryWindowPos(Entries()[1]->hwndButton, &swp);
        EXPECT_LT(swp.x, xThird);
        // The next entry is selected and shown, so no field edits a removed one.
        EXPECT_EQ(Text(hwndUtil, 1516), "C:\\BIN\\A.EXE");
    });
    Close();
    Start();
    // Three at the start, three added and one removed leave five, now read back from the profile.
    EXPECT_EQ(Titles(PE_UTILITY).size(), 5u);
}

// A record dropped on another is put behind it, so dropping Util 2 on Util 0 gives 0, 2, 1. The
// browsers' container must refuse the same record, since an entry is moved only within its own
// page.
TEST_F(NotebookTest, DraggingTheThirdUtilityBehindTheFirstReordersTheButtonsAndSurvivesARestart)
{
    StartWithUtilities(3);
    WithNotebook([&](HWND hwndDlg) {
        HWND hwndUtil = Page(hwndDlg, 0);
        HWND hwndCnr = WinWindowFromID(hwndUtil, 1011);
        HWND hwndOtherCnr = WinWindowFromID(Page(hwndDlg, 1), 1001);
        // The records have no usable place until the view has laid them out, and the drag needs
        // real coordinates.
        ASSERT_TRUE(RunUntil([&] { return RecordPoint(hwndCnr, 2).x > 0; }));
        POINTL ptFirst = RecordPoint(hwndCnr, 0);
        MRESULT mrOther = 0, mrOwn = 0;
        // Passes over the foreign container first and then over the own one, keeping both replies
        // for the checks after the drag, and drops only on the own one.
        DragFrom(hwndUtil, hwndCnr, 2, [&](pm::test::DragDriver &drag) {
            mrOther = drag.Over(hwndOtherCnr, 5, 5);
            mrOwn = drag.Over(hwndCnr, ptFirst.x, ptFirst.y);
            drag.Drop(hwndCnr, ptFirst.x, ptFirst.y);
        });
        EXPECT_EQ(SHORT1FROMMR(mrOther), DOR_NEVERDROP);
        EXPECT_EQ(LONGFROMMR(mrOwn), 0x200001u);
        EXPECT_EQ(Titles(PE_UTILITY), (launchertest::Words{"Util 0", "Util 2", "Util 1"}));
        EXPECT_LT(ButtonX(Entries()[1]), ButtonX(Entries()[2]));

        // Dropped on its own place, an entry stays where it is.
        POINTL ptLast = RecordPoint(hwndCnr, 2);
        DragFrom(hwndUtil, hwndCnr, 2, [&](pm::test::DragDriver &drag) {
            drag.Over(hwndCnr, ptLast.x, ptLast.y);
            drag.Drop(hwndCnr, ptLast.x, ptLast.y);
        });
        EXPECT_EQ(Titles(PE_UTILITY), (launchertest::Words{"Util 0", "Util 2", "Util 1"}));
    });
    Close();
    Start();
    EXPECT_EQ(Titles(PE_UTILITY), (launchertest::Words{"Util 0", "Util 2", "Util 1"}));
    EXPECT_EQ(Titles(PE_BROWSER), (launchertest::Words{"Browser"}));
}

// Opening the notebook over a program list that could not be read whole
// says that changes are not saved and offers to copy the damaged list
// aside. Accepted, the stored bytes go into a new file beside the settings
// file (never over a file there) and the list is saved from then on;
// refused, or when no copy can be made, the stored list stays as it was.
TEST_F(NotebookTest, ADamagedProgramListIsSavedOnlyOnceItsBytesAreCopiedAside)
{
    const std::string question =
        "The program list in the settings file C:\\OS2\\Tarnwick.ini could not be read whole, so changes to the "
        "program list and the status settings are not saved.\n\nCopy the damaged list into a file beside the "
        "settings file, and save the list as this notebook shows it from now on?";
    const std::string refusal =
        "The damaged program list could not be copied beside the settings file C:\\OS2\\Tarnwick.ini. It is left "
        "as it is, and changes to the program list and the status settings are not saved.";
    struct Case {
        ULONG answer;
        int cTaken; // names beside the settings file that are taken already
        const char *pszAside;
    } cases[] = {{MBID_YES, 0, "Tarnwick.ini.Progs-damaged"},
                 {MBID_YES, 2, "Tarnwick.ini.Progs-damaged-3"},
                 {MBID_NO, 0, nullptr},
                 {MBID_YES, 100, nullptr}};
    launchertest::Bytes damaged = launchertest::ProgsRecord({{"one", "C:\\BIN\\RECORD.EXE", "*", "", "", "", ""}});
    // One byte after a complete record: the entry in front can still be read and edited, but the
    // list as a whole does not count as read.
    damaged.push_back('x');
    fs::path dir = DriveC() / "OS2";
    // The first name has no number and the second ends in -2, so i = 2 gives -3. That is why two
    // taken names lead to a copy ending in -3, while 100 taken names, up to -100, leave none that
    // is tried.
    auto asideName = [](int i) {
        return std::string("Tarnwick.ini.Progs-damaged") + (i ? "-" + std::to_string(i + 1) : "");
    };
    auto contents = [](const fs::path &path) {
        std::ifstream in(path, std::ios::binary);
        return launchertest::Bytes(std::istreambuf_iterator<char>(in), {});
    };
    for (const Case &c : cases) {
        // Clears one name more than the largest case takes, so that a copy left by an earlier
        // round cannot count as taken in this one.
        for (int i = 0; i < 101; ++i)
            fs::remove(dir / asideName(i));
        for (int i = 0; i < c.cTaken; ++i)
            std::ofstream(dir / asideName(i)) << "taken";
        StoreProgs(damaged);
        // The messages are counted for each case, so the log starts empty: the start-up warning is
        // text 0, the question text 1 and, after Yes, the outcome text 2.
        pm::test::ClearMessageBoxLog();
        AnswerOk(); // the warning at start-up
        Start();
        pm::test::AnswerNextMessageBox([&](const pm::test::MessageBoxRecord &) { return c.answer; });
        // Only Yes is followed by another box, which says either where the copy is kept or that
        // none could be made. After No there is none, and an answer prepared for it would be left
        // over.
        if (c.answer == MBID_YES)
            AnswerOk();
        WithNotebook([&](HWND hwndDlg) {
            HWND hwndUtil = Page(hwndDlg, 0);
            Select(WinWindowFromID(hwndUtil, 1011), 0);
            Type(hwndUtil, 1516, "edited");
        });
        auto texts = MessageTexts();
        ASSERT_EQ(texts.size(), c.answer == MBID_YES ? 3u : 2u) << c.cTaken;
        EXPECT_EQ(texts[1], question);
        if (c.answer == MBID_YES) {
            std::string kept = "The damaged program list is kept in C:\\OS2\\" + std::string(c.pszAside ? c.pszAside : "") +
                               ". Changes to the program list and the status settings are saved from now on.";
            EXPECT_EQ(texts[2], c.pszAside ? kept : refusal);
        }
        Close();
        auto progs = StoredProgs();
        ASSERT_TRUE(progs);
        if (c.pszAside) {
            EXPECT_EQ(contents(dir / c.pszAside), damaged);
            EXPECT_NE(std::search(progs->begin(), progs->end(), "edited", "edited" + 6), progs->end());
        } else {
            EXPECT_EQ(*progs, damaged) << c.cTaken;
        }
        // The files that were there before must still hold their own text, whether or not a copy
        // was made.
        for (int i = 0; i < c.cTaken; ++i)
            EXPECT_EQ(contents(dir / asideName(i)), (launchertest::Bytes{'t', 'a', 'k', 'e', 'n'}));
        EXPECT_EQ(MessageTexts().size(), texts.size()) << "nothing more at close";
    }
}

// Paths of 259 and 260 characters in the path fields: the first is taken,
// the second refused whole with a message that names it (never cut to 259
// characters, which would name another file).
TEST_F(NotebookTest, PathFieldsTakeAPathOf259CharactersAndRefuseOneOf260)
{
    StartWithUtilities(1);
    // Makes a real executable whose full path has cch characters. Both lengths get an existing
    // file, so the longer path can be refused for its length only and not because the file is
    // missing.
    auto makeFile = [&](size_t cch) {
        std::string rel; // "C:\\" + rel + "\\F.EXE" is cch long
        // "C:\" takes 3 characters and "\F.EXE" 6, so rel needs cch - 9, which is 250 for 259. It
        // is built from folder names of at most 100 characters: 100, a slash, 100, a slash and 48
        // make 250.
        while (rel.size() < cch - 9) {
            if (!rel.empty())
                rel += '/';
            rel += std::string(std::min<size_t>(100, cch - 9 - rel.size()), 'd');
        }
        fs::create_directories(DriveC() / rel);
        fs::copy_file(DriveC() / "BIN" / "RECORD.EXE", DriveC() / rel / "F.EXE");
        std::string drive = "C:\\" + rel + "\\F.EXE";
        std::replace(drive.begin(), drive.end(), '/', '\\');
        return drive;
    };
    std::string p259 = makeFile(259), p260 = makeFile(260);
    ASSERT_EQ(p259.size(), 259u);
    ASSERT_EQ(p260.size(), 260u);
    std::string refusal = "This name is longer than 259 characters and is not taken:\n" + p260;
    WithNotebook([&](HWND hwndDlg) {
        HWND hwndSystem = Page(hwndDlg, 4);
        Type(hwndSystem, 1016, p259.c_str());
        EXPECT_EQ(std::string(szMonitorFile), p259);
        pm::test::AnswerNextMessageBox([](const pm::test::MessageBoxRecord &) { return ULONG(MBID_OK); });
        Type(hwndSystem, 1016, p260.c_str());
        // Exactly one message so far shows that the path of 259 characters was taken without any.
        ASSERT_EQ(MessageTexts().size(), 1u);
        EXPECT_EQ(MessageTexts().back(), refusal);
        EXPECT_EQ(std::string(szMonitorFile), p259);

        HWND hwndUtil = Page(hwndDlg, 0);
        Select(WinWindowFromID(hwndUtil, 1011), 0);
        Type(hwndUtil, 1520, p259.c_str());
        EXPECT_EQ(std::string(Entries()[0]->pszExe), p259);
        pm::test::AnswerNextMessageBox([](const pm::test::MessageBoxRecord &) { return ULONG(MBID_OK); });
        Type(hwndUtil, 1520, p260.c_str());
        ASSERT_EQ(MessageTexts().size(), 2u);
        EXPECT_EQ(MessageTexts().back(), refusal);
        EXPECT_EQ(std::string(Entries()[0]->pszExe), p259);
    });
}

} // namespace


// Both program pages open on their first entry: its fields are shown, and
// a field typed into before any click changes that entry.
TEST_F(NotebookTest, ProgramPagesOpenOnTheirFirstEntry)
{
    StoredEntry first{"Window", "C:\\BIN\\RECORD.EXE", "", "-x", "", "", "", PE_UTILITY, ID_SESSWINDOW};
    StoredEntry second{"Second", "C:\\BIN\\RECORD.EXE", "", "", "", "", "", PE_UTILITY, ID_SESSDEFAULT};
    StoredEntry browser{"Browser", "C:\\BIN\\RECORD.EXE", "*.txt", "-v", "C:\\BIN", "C:\\", "", PE_BROWSER | PE_PASSALL};
    StoreProgs(launchertest::ProgsRecord({first, second, browser}));
    Start();
    WithNotebook([&](HWND hwndDlg) {
        HWND hwndUtil = Page(hwndDlg, 0);
        HWND hwndUtilCnr = WinWindowFromID(hwndUtil, 1011);
        // Asks the container for its selected record before the test has selected anything; it has
        // to be the first one.
        EXPECT_EQ(PVOIDFROMMR(WinSendMsg(hwndUtilCnr, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST),
                                         MPFROMSHORT(CRA_SELECTED))),
                  Record(hwndUtilCnr, 0));
        EXPECT_EQ(Text(hwndUtil, 1516), "Window");
        EXPECT_EQ(Text(hwndUtil, 1520), "C:\\BIN\\RECORD.EXE");
        EXPECT_EQ(Text(hwndUtil, 1517), "-x");
        EXPECT_TRUE(IsChecked(hwndUtil, ID_SESSWINDOW));

        HWND hwndBrowse = Page(hwndDlg, 1);
        EXPECT_EQ(Text(hwndBrowse, 1501), "Browser");
        EXPECT_EQ(Text(hwndBrowse, 1505), "*.txt");
        EXPECT_EQ(Text(hwndBrowse, 1503), "C:\\BIN");
        EXPECT_EQ(Text(hwndBrowse, 1504), "C:\\");
        EXPECT_TRUE(IsChecked(hwndBrowse, 1009));
        EXPECT_TRUE(IsChecked(hwndBrowse, ID_SESSPM));

        // No record has been selected or clicked up to here, so this edit can reach the first
        // entry only if the page took it as its current one when it opened.
        Type(hwndUtil, 1516, "Renamed");
    });
    EXPECT_STREQ(Entries()[0]->pszTitle, "Renamed");
    EXPECT_EQ(launchertest::ToolTip(Entries()[0]->hwndButton), "Renamed\nOS/2 Window") << "the button follows";
    EXPECT_STREQ(Entries()[1]->pszTitle, "Second");
}

// The Date/Time page lists the conversions the format may use, in three
// columns inside their own group box under the format's.
TEST_F(NotebookTest, DateTimePageListsTheReplacementVariablesInThreeColumns)
{
    StartWithUtilities(1);
    const std::vector<std::vector<std::string>> columns = {
        {"%Y - Year.", "%y - Year. (no century)", "%m - Month.", "%B - Full month.", "%b - Abbreviated month.",
         "%d - Day of the month.", "%j - Day of the year."},
        {"%w - Weekday.", "%U - Week number (Sunday)", "%W - Week number (Monday)", "%A - Full weekday.",
         "%a - Abbreviated weekday."},
        {"%H - Hour (24 hour)", "%I - Hour (12 hour)", "%p - AM / PM.", "%M - Minute.", "%S - Second.",
         "%Z - Time zone."},
    };
    WithNotebook([&](HWND hwndDlg) {
        HWND hwndPage = Page(hwndDlg, 5);
        // Zeroed, so a group box that is not found keeps a height of 0 and the asserts after the
        // loop catch it.
        SWP swpFormat{}, swpGroup{};
        std::vector<std::pair<SWP, std::string>> texts;
        for (HWND h = WinQueryWindow(hwndPage, QW_TOP); h; h = WinQueryWindow(h, QW_NEXT)) {
            char sz[64] = "", szClass[16] = "";
            WinQueryWindowText(h, sizeof sz, sz);
            WinQueryClassName(h, sizeof szClass, szClass);
            SWP swp;
            WinQueryWindowPos(h, &swp);
            bool isStatic = std::string(szClass) == WC_STATIC;
            // The low four bits of a static control's style hold its kind; the other bits are
            // flags that would spoil the comparison.
            ULONG flKind = WinQueryWindowULong(h, QWL_STYLE) & 0xf;
            if (isStatic && flKind == SS_GROUPBOX && std::string(sz) == "Format string")
                swpFormat = swp;
            else if (isStatic && flKind == SS_GROUPBOX && std::string(sz) == "Replacement variables") {
                swpGroup = swp;
                EXPECT_EQ(WinQueryWindowUShort(h, QWS_ID), ID_LABEL);
            } else if (isStatic && sz[0] == '%')
                texts.emplace_back(swp, sz);
        }
        ASSERT_GT(swpGroup.cy, 0) << "no group box \"Replacement variables\"";
        ASSERT_GT(swpFormat.cy, 0);
        EXPECT_LE(swpGroup.y + swpGroup.cy, swpFormat.y) << "below the format string";
        ASSERT_EQ(texts.size(), 18u);
        // Left to right by column, top to bottom within one.
        std::stable_sort(texts.begin(), texts.end(), [](const auto &a, const auto &b) {
            return a.first.x != b.first.x ? a.first.x < b.first.x : a.first.y > b.first.y;
        });
        size_t i = 0;
        for (const auto &column : columns) {
            for (const std::string &expected : column) {
                const SWP &swp = texts[i].first;
                EXPECT_EQ(texts[i].second, expected);
                // The subtraction gives the row within the column, and i minus the row is the
                // first text of that column. For the third text of the second column i is 9 and
                // the row 2, so its x is compared with that of text 7.
                EXPECT_EQ(swp.x, texts[i - (&expected - column.data())].first.x) << expected << " is out of its column";
                EXPECT_GE(swp.x, swpGroup.x);
                EXPECT_LE(swp.x + swp.cx, swpGroup.x + swpGroup.cx);
                EXPECT_GE(swp.y, swpGroup.y);
                EXPECT_LE(swp.y + swp.cy, swpGroup.y + swpGroup.cy);
                ++i;
            }
        }
    });
}

// Each page stands in the notebook as its template places it: its top
// controls at the top of the page, and every label wide enough for its text.
TEST_F(NotebookTest, EveryPageShowsItsTemplateFromTheTopWithItsLabelsWhole)
{
    StartWithUtilities(1);
    WithNotebook([&](HWND hwndDlg) {
        for (int i = 0; i < 6; ++i) {
            HWND hwndPage = Page(hwndDlg, i);
            SWP swpPage;
            WinQueryWindowPos(hwndPage, &swpPage);
            LONG yTop = 0;
            for (HWND h = WinQueryWindow(hwndPage, QW_TOP); h; h = WinQueryWindow(h, QW_NEXT)) {
                SWP swp;
                WinQueryWindowPos(h, &swp);
                // With y counted from the bottom, y + cy is a control's top edge; the largest one
                // belongs to the control nearest the top of the page.
                yTop = std::max(yTop, swp.y + swp.cy);
                char sz[64] = "", szClass[16] = "";
                WinQueryWindowText(h, sizeof sz, sz);
                WinQueryClassName(h, sizeof szClass, szClass);
                if (std::string(szClass) == WC_STATIC && (WinQueryWindowULong(h, QWL_STYLE) & 0xf) == SS_TEXT) {
                    QWidget *peer = pm::win::Lookup(h)->peer;
                    // Measured with the label's own font, as Qt will draw it. Only plain text
                    // labels are measured, not group boxes or other static controls.
                    EXPECT_LE(peer->fontMetrics().horizontalAdvance(QString::fromUtf8(sz)), swp.cx)
                        << "page " << i << ": \"" << sz << "\" is wider than its label";
                }
            }
            // The templates leave 4 of their 180 dialog units above their
            // top controls.
            EXPECT_LE(swpPage.cy - yTop, swpPage.cy / 20) << "page " << i << " has an empty band at its top";
        }
    });
}
