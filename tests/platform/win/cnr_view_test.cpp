// The container's views: details columns (order, removal and re-insertion,
// widths, what the cells show), the split details view and its bar, the
// list views, the font presentation parameter, and the notifications of
// Enter, double click, the context menu and F1.
#include "cnr_fixture.h"
#include "dos/dos.h"

#include <QContextMenuEvent>
#include <QDate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitterHandle>
#include <QTextLayout>
#include <QToolTip>
#include <QTime>

using namespace cnrtest;

namespace {

// Drives the container the way an application would, with CM_ messages and record inserts, and the
// way a person would, with synthetic Qt mouse, key and tooltip events. Results are read back from
// three sides: the container's own query messages, the Qt panes and their shared column numbering,
// and the notes the owner window collected. SetUp gives each test a details view with six columns,
// and the tests then add records and ask for a redraw before they look at rows or widths. The
// model numbers its columns from 1 for the first inserted FIELDINFO, while column 0 carries the
// text of the list views and stays hidden in the details panes.
class CnrViewTest : public CnrTest {
protected:
    void SetUp() override
    {
        CnrTest::SetUp();
        SetView(CV_DETAIL | CA_DETAILSVIEWTITLES);
        // The order of these calls fixes the model column numbers that the tests use as literals:
        // Icon 1, File 2, Directory 3, Size 4, Date 5, Time 6. A column added in between shifts
        // the ones after it.
        colIcon = AddColumn("Icon", CFA_BITMAPORICON | CFA_SEPARATOR, offsetof(FILEREC, hptrFileIcon));
        colFile = AddColumn("File", CFA_STRING | CFA_LEFT | CFA_SEPARATOR, offsetof(FILEREC, pszFileName));
        colDir = AddColumn("Directory", CFA_STRING | CFA_LEFT, offsetof(FILEREC, pszDirectory));
        colSize = AddColumn("Size", CFA_ULONG | CFA_RIGHT, offsetof(FILEREC, cbFile));
        colDate = AddColumn("Date", CFA_DATE | CFA_RIGHT, offsetof(FILEREC, fileDate));
        colTime = AddColumn("Time", CFA_TIME | CFA_RIGHT, offsetof(FILEREC, fileTime));
    }

    // Walks the container's column chain by handing each FIELDINFO back as the start for CMA_NEXT,
    // until the answer is null. This gives the container's order, whether or not the panes have
    // been redrawn.
    std::vector<PFIELDINFO> Columns()
    {
        std::vector<PFIELDINFO> out;
        auto *fi = static_cast<PFIELDINFO>(WinSendMsg(cnr, CM_QUERYDETAILFIELDINFO, nullptr, MPFROMSHORT(CMA_FIRST)));
        for (; fi; fi = static_cast<PFIELDINFO>(WinSendMsg(cnr, CM_QUERYDETAILFIELDINFO, fi, MPFROMSHORT(CMA_NEXT))))
            out.push_back(fi);
        return out;
    }

    // The titles of the columns a pane shows, left to right.
    std::vector<QString> Titles(QTableView *pane)
    {
        std::vector<QString> out;
        QHeaderView *h = pane->horizontalHeader();
        for (int v = 0; v < h->count(); ++v) {
            // The header counts hidden sections too, and a section's place on screen can differ
            // from its model number, so each position is first turned into a logical index and
            // then tested for being hidden.
            int logical = h->logicalIndex(v);
            if (!pane->isColumnHidden(logical))
                out.push_back(pane->model()->headerData(logical, Qt::Horizontal).toString());
        }
        return out;
    }

    // The answer is compared with header section sizes, so it is in pixels. A FIELDINFO that was
    // never inserted gives 0.
    LONG Width(PFIELDINFO fi) { return LONG(LONGFROMMR(WinSendMsg(cnr, CM_QUERYDETAILFIELDINFO, fi, MPFROMSHORT(0x200)))); }

    CNRINFO Info()
    {
        CNRINFO ci{};
        WinSendMsg(cnr, CM_QUERYCNRINFO, &ci, MPFROMSHORT(sizeof ci));
        return ci;
    }

    // Sets the split column and the bar position in one message; the two flags name the only
    // CNRINFO fields that are meant. A null column with position 0 ends the split.
    void Split(PFIELDINFO after, LONG x)
    {
        CNRINFO ci{};
        ci.pFieldInfoLast = after;
        ci.xVertSplitbar = x;
        WinSendMsg(cnr, CM_SETCNRINFO, &ci, MPFROMLONG(CMA_PFIELDINFOLAST | CMA_XVERTSPLITBAR));
    }

    QPoint RowCentre(QAbstractItemView *v, int row)
    {
        // A details pane hides column 0, and Qt gives an empty rectangle for a hidden cell, so the
        // File column stands in for the row there. The point is in viewport coordinates, so events
        // built from it go to the viewport.
        QModelIndex index = v->model()->index(row, v == List() ? 0 : 2);
        return v->visualRect(index).center();
    }

    PFIELDINFO colIcon, colFile, colDir, colSize, colDate, colTime;
};

} // namespace

// InsertColumn answers with the number of columns afterwards, or 0 when it refuses. The counts run
// 6 + 1 = 7, minus two removed = 5, then 6 and 7 as they come back, and 0 for the repeated insert.
TEST_F(CnrViewTest, ColumnsGoFirstLastOrAfterAndComeBackAfterRemoval)
{
    EXPECT_EQ(Columns(), (std::vector<PFIELDINFO>{colIcon, colFile, colDir, colSize, colDate, colTime}));
    auto *late = static_cast<PFIELDINFO>(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMSHORT(1), nullptr));
    EXPECT_EQ(late->cb, sizeof(FIELDINFO));
    late->flData = CFA_STRING;
    late->pTitleData = const_cast<char *>("Subject");
    late->offStruct = offsetof(FILEREC, pszSubject);
    EXPECT_EQ(InsertColumn(late, colDir), 7u);
    EXPECT_EQ(Columns(), (std::vector<PFIELDINFO>{colIcon, colFile, colDir, late, colSize, colDate, colTime}));

    // Hidden columns keep their FIELDINFO for a later insert.
    PFIELDINFO gone[] = {colIcon, colDate};
    // The message takes an array of FIELDINFO pointers and its length, and answers with the
    // columns left. CMA_FREE is not passed, which is why colIcon and colDate can be inserted again
    // below.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_REMOVEDETAILFIELDINFO, gone, MPFROM2SHORT(2, CMA_INVALIDATE))), 5u);
    EXPECT_EQ(Titles(RightPane()), (std::vector<QString>{"File", "Directory", "Subject", "Size", "Time"}));
    EXPECT_EQ(InsertColumn(colIcon, (PFIELDINFO)CMA_FIRST), 6u);
    // Placed after Size, Date lands in front of Time again, which restores the first order with
    // Subject added.
    EXPECT_EQ(InsertColumn(colDate, colSize), 7u);
    EXPECT_EQ(InsertColumn(colDate, colSize), 0u) << "a column is shown once";
    Invalidate();
    EXPECT_EQ(Titles(RightPane()), (std::vector<QString>{"Icon", "File", "Directory", "Subject", "Size", "Date", "Time"}));
    EXPECT_EQ(Info().cFields, 7u);
    // The walk backwards and the column titles are centred as flTitle asks.
    EXPECT_EQ(WinSendMsg(cnr, CM_QUERYDETAILFIELDINFO, nullptr, MPFROMSHORT(CMA_LAST)), colTime);
    EXPECT_EQ(WinSendMsg(cnr, CM_QUERYDETAILFIELDINFO, colFile, MPFROMSHORT(CMA_PREV)), colIcon);
    EXPECT_EQ(RightPane()->model()->headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignHCenter,
              int(Qt::AlignHCenter));
}

// Cells read the record's fields at offStruct: strings, numbers, and dates
// and times in the locale's format (a file date's year counts from 1900).
TEST_F(CnrViewTest, CellsShowTheFieldsInTheCountryFormat)
{
    FILEREC *r = NewRecord("README.TXT", 123456);
    // The line break inside the text must come out as a single blank, because a cell shows one
    // line.
    r->pszComments = const_cast<PSZ>("first line\r\nsecond line");
    // Day, month, year: 103 is read as 1900 + 103 = 2003. Further down the same field holds 2026
    // and must be shown as it is, so both ways of writing the year have to work.
    r->fileDate = CDATE{5, 3, 103};
    r->fileTime = CTIME{10, 15, 36, 0};
    Insert(r, (PRECORDCORE)CMA_END, TRUE);
    auto *comments = static_cast<PFIELDINFO>(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMSHORT(1), nullptr));
    comments->flData = CFA_STRING;
    comments->offStruct = offsetof(FILEREC, pszComments);
    auto *outside = static_cast<PFIELDINFO>(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMSHORT(1), nullptr));
    outside->flData = CFA_ULONG;
    outside->offStruct = sizeof(FILEREC) - 2; // runs past the end of the record
    InsertColumn(comments, (PFIELDINFO)CMA_END);
    InsertColumn(outside, (PFIELDINFO)CMA_END);
    Invalidate();

    QAbstractItemModel *m = RightPane()->model();
    // Builds a new index on each call, so the same lambda shows the changed record after the
    // second Invalidate.
    auto cell = [&](int col) { return m->index(0, col).data().toString(); };
    EXPECT_EQ(cell(2), "README.TXT");
    EXPECT_EQ(cell(3), "C:\\DIR\\");
    EXPECT_EQ(cell(4), "123456");
    // The country's date order and separators, and its clock.
    COUNTRYCODE cc{0, 0};
    COUNTRYINFO ci{};
    ULONG cb = 0;
    // The expected texts are built from the country settings of the machine running the test, so
    // no date order or separator is fixed here.
    ASSERT_EQ(DosQueryCtryInfo(sizeof ci, &cc, &ci, &cb), 0u);
    QString ds = QString::fromUtf8(ci.szDateSeparator), ts = QString::fromUtf8(ci.szTimeSeparator);
    // The first number as it is, the others with two digits.
    auto date = [&](QString y, QString m, QString d) {
        auto bare = [](QString n) { return n.startsWith('0') ? n.mid(1) : n; };
        // For 5 March 2003 with "/" as separator, format 1 gives 5/03/2003, format 2 gives
        // 2003/03/05 and the others give 3/05/2003. Only the leading number loses its zero.
        return ci.fsDateFmt == 1   ? bare(d) + ds + m + ds + y
               : ci.fsDateFmt == 2 ? y + ds + m + ds + d
                                   : bare(m) + ds + d + ds + y;
    };
    EXPECT_EQ(cell(5), date("2003", "03", "05"));
    EXPECT_EQ(cell(6), "10" + ts + "15" + ts + "36" + (ci.fsTimeFmt == 0 ? " AM" : ""));
    EXPECT_EQ(cell(7), "first line second line");
    // A ULONG at this offset would need two bytes beyond the record, so the cell must stay empty
    // instead of showing whatever lies there.
    EXPECT_EQ(cell(8), "");
    EXPECT_EQ(m->index(0, 4).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));
    r->fileDate = CDATE{15, 12, 2026};
    r->fileTime = CTIME{0, 5, 9, 0};
    Invalidate();
    EXPECT_EQ(cell(5), date("2026", "12", "15"));
    // Midnight tests both clocks: the 12-hour one turns hour 0 into 12 with AM, the 24-hour one
    // shows a bare 0.
    EXPECT_EQ(cell(6), ci.fsTimeFmt == 0 ? "12" + ts + "05" + ts + "09 AM" : "0" + ts + "05" + ts + "09");
}

TEST_F(CnrViewTest, ColumnWidthIsThePresentWidthInPixels)
{
    Add("a-rather-long-file-name-for-the-column.txt");
    Add("short");
    Invalidate();
    QFontMetrics fm(RightPane()->font());
    LONG file = Width(colFile);
    EXPECT_GT(file, fm.horizontalAdvance("a-rather-long-file-name-for-the-column.txt"));
    // Section 2 is the File column; the message and the header must report the same number.
    EXPECT_EQ(file, RightPane()->horizontalHeader()->sectionSize(2));

    // A width set in cxWidth replaces the fitted one exactly, even though the column's texts would
    // ask for another.
    colSize->cxWidth = 77;
    Invalidate();
    EXPECT_EQ(Width(colSize), 77);
    // The user drags a column wider.
    RightPane()->horizontalHeader()->resizeSection(3, 240);
    EXPECT_EQ(Width(colDir), 240);
    Invalidate();
    // The redraw must not fit the column again once the user has sized it.
    EXPECT_EQ(Width(colDir), 240);
    auto *unshown = static_cast<PFIELDINFO>(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMSHORT(1), nullptr));
    EXPECT_EQ(Width(unshown), 0);
}

TEST_F(CnrViewTest, AnOverLongTextDoesNotWidenItsColumnOutOfReach)
{
    const std::string longName = std::string(200, 'n') + "-end.txt"; // 208 characters
    Add(longName.c_str());
    Add("short.txt");
    Invalidate();
    QTableView *pane = RightPane();
    QFontMetrics fm(pane->font());
    LONG file = Width(colFile);
    EXPECT_LT(file, fm.horizontalAdvance(QString::fromStdString(longName)));
    // The fitted width is capped at 40 average characters or half the container's width, whichever
    // is larger, plus 12 pixels. With 7-pixel characters and a width of 640 that is max(280, 320)
    // + 12 = 332.
    EXPECT_LE(file, std::max(40 * fm.averageCharWidth(), Peer()->width() / 2) + 12);
    EXPECT_GE(file, fm.horizontalAdvance("short.txt")) << "shorter texts still fit";

    // The whole text shows as a tooltip over the cut cell only.
    auto tipAt = [&](int row) {
        QToolTip::hideText(); // goes after a moment
        // Without this wait the tip of the row asked before could still be visible and be taken
        // for this row's answer.
        pmtest::RunUntil([] { return !QToolTip::isVisible(); });
        QPoint at = pane->visualRect(pane->model()->index(row, 2)).center();
        QHelpEvent help(QEvent::ToolTip, at, pane->viewport()->mapToGlobal(at));
        QApplication::sendEvent(pane->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(0), QString::fromStdString(longName));
    EXPECT_EQ(tipAt(1), QString());
    QToolTip::hideText();

    // A person may still make it as wide as the text.
    pane->horizontalHeader()->resizeSection(2, fm.horizontalAdvance(QString::fromStdString(longName)) + 20);
    // The cap holds for fitted widths only, so a redraw must leave the dragged width above it.
    Invalidate();
    EXPECT_GT(Width(colFile), fm.horizontalAdvance(QString::fromStdString(longName)));
}

// A search fills the list in batches and redraws the details between them:
// the columns fit the widest text of every record, not only of the rows
// first in view, and take their room back once the list is emptied.
TEST_F(CnrViewTest, ColumnsFitTheWidestTextOfRecordsFarBelowTheView)
{
    auto addNarrow = [&](int n) {
        for (int i = 0; i < n; ++i) {
            FILEREC *r = Add("a.txt");
            r->fileTime = CTIME{1, 11, 11, 0};
        }
    };
    addNarrow(250);
    Invalidate();
    const char *wideName = "a-file-name-found-far-down-the-tree.txt";
    // Made without inserting it, so that the directory and time are in place before the container
    // first sees the record. The size needs ten digits and fits only an unsigned 32-bit number.
    FILEREC *wide = NewRecord(wideName, 4000000000u);
    wide->pszDirectory = const_cast<PSZ>("C:\\A\\FOLDER\\FOUND\\FAR\\DOWN\\");
    wide->fileTime = CTIME{12, 58, 58, 0};
    Insert(wide);
    // Rows after the wide one keep it from being the last record, so a fit that looks only at the
    // ends of the list would miss it.
    addNarrow(50);
    Invalidate();
    Add("b.txt", 0, TRUE); // one record drawn at once

    QTableView *pane = RightPane();
    QFontMetrics fm(pane->font());
    // 250 narrow records come first, so the wide one has the zero-based row 250; the assertion
    // after it guards against a change in that order.
    int row = 250;
    ASSERT_EQ(pane->model()->index(row, 2).data().toString(), wideName);
    std::vector<PFIELDINFO> columns = Columns();
    auto textOf = [&](PFIELDINFO fi) {
        // Turns a place in the column chain into a model column: Size is at index 3, so its cells
        // are in column 4.
        int col = 1 + int(std::find(columns.begin(), columns.end(), fi) - columns.begin());
        return pane->model()->index(row, col).data().toString();
    };
    for (PFIELDINFO fi : {colFile, colDir, colSize, colTime}) {
        SCOPED_TRACE(textOf(fi).toStdString());
        EXPECT_GE(Width(fi), fm.horizontalAdvance(textOf(fi)));
    }
    // The narrow Time column is not one that gives way in the pane.
    EXPECT_GE(pane->horizontalHeader()->sectionSize(6), fm.horizontalAdvance(textOf(colTime)));

    // A null array with a count of 0 removes all records. The column must then shrink to the next
    // text instead of remembering the widest one it ever had.
    WinSendMsg(cnr, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE | CMA_INVALIDATE));
    Add("a.txt");
    Invalidate();
    EXPECT_LT(Width(colFile), fm.horizontalAdvance(wideName));
}

TEST_F(CnrViewTest, SplitBarSetDraggedAndRead)
{
    // A scroll bar clamps its value to its range, so the list has to be long enough for the
    // position 300 used below.
    for (int i = 0; i < 200; ++i)
        Add(("file" + std::to_string(i)).c_str());
    Split(colDir, 150);
    Invalidate();
    Pump(50);
    EXPECT_EQ(Info().xVertSplitbar, 150);
    EXPECT_EQ(Info().pFieldInfoLast, colDir);
    EXPECT_EQ(LeftPane()->width(), 150);
    // The split column itself belongs to the left pane.
    EXPECT_EQ(Titles(LeftPane()), (std::vector<QString>{"Icon", "File", "Directory"}));
    EXPECT_EQ(Titles(RightPane()), (std::vector<QString>{"Size", "Date", "Time"}));
    // Each pane shows its columns at their widths (hiding the others there
    // does not count as the user sizing them).
    EXPECT_GT(Width(colFile), 0);
    // Both panes keep the full column numbering and hide what belongs to the other, so File is 2
    // on the left and Size is still 4 on the right.
    EXPECT_EQ(LeftPane()->columnWidth(2), Width(colFile));
    EXPECT_EQ(RightPane()->columnWidth(4), Width(colSize));

    // The user drags the bar 40 pixels to the right.
    QSplitterHandle *handle = Splitter()->handle(1);
    QPoint start = handle->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, start, handle->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    QPoint to = start + QPoint(40, 0);
    // The global position is worked out while the handle is still at its old place, so it lies 40
    // pixels from the press. A move event carries no button of its own, only the left one as held.
    QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, handle->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
    // 150 + 40: a drag has to reach the value that CM_QUERYCNRINFO reports, not just the splitter.
    EXPECT_EQ(Info().xVertSplitbar, 190);

    // The two panes scroll together.
    RightPane()->verticalScrollBar()->setValue(300);
    EXPECT_EQ(LeftPane()->verticalScrollBar()->value(), 300);

    // Removing the split column moves the split to the column before it.
    PFIELDINFO dir = colDir;
    WinSendMsg(cnr, CM_REMOVEDETAILFIELDINFO, &dir, MPFROM2SHORT(1, CMA_INVALIDATE));
    EXPECT_EQ(Info().pFieldInfoLast, colFile);
    EXPECT_EQ(Titles(LeftPane()), (std::vector<QString>{"Icon", "File"}));

    // Without a split column one window shows every column.
    Split(nullptr, 0);
    // The left pane is hidden, not just emptied, and the right one takes over its columns.
    // Directory is missing because it was removed above.
    EXPECT_FALSE(LeftPane()->isVisible());
    EXPECT_EQ(Titles(RightPane()), (std::vector<QString>{"Icon", "File", "Size", "Date", "Time"}));
}

TEST_F(CnrViewTest, ListViewsShowTheirOwnText)
{
    // Name, icon text and plain text all differ, so a view that reads the wrong field shows up at
    // once.
    FILEREC *r = Add("name");
    r->core.pszIcon = const_cast<PSZ>("icon text");
    r->core.pszText = const_cast<PSZ>("text text");
    Invalidate();
    struct Case {
        ULONG attr;
        const char *text;
        QListView::ViewMode mode;
        bool wrapping;
    } cases[] = {
        {CV_ICON, "icon text", QListView::IconMode, true},
        {CV_NAME, "name", QListView::ListMode, false},
        {CV_NAME | CV_FLOW, "name", QListView::ListMode, true},
        {CV_TEXT, "text text", QListView::ListMode, false},
        {CV_TEXT | CV_FLOW, "text text", QListView::ListMode, true},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.attr);
        // The same record and container go through the modes in turn, so each case also checks
        // that nothing of the mode before it is left over. CV_FLOW decides about wrapping in the
        // name and text views; the icon view wraps without it.
        SetView(tc.attr);
        ASSERT_EQ(Active(), List());
        EXPECT_EQ(List()->model()->index(0, 0).data().toString(), tc.text);
        EXPECT_EQ(List()->viewMode(), tc.mode);
        EXPECT_EQ(List()->isWrapping(), tc.wrapping);
        EXPECT_EQ(Info().flWindowAttr, tc.attr);
    }
    SetView(CV_DETAIL);
    EXPECT_EQ(Active(), RightPane());
    EXPECT_FALSE(RightPane()->horizontalHeader()->isVisible()) << "titles only with CA_DETAILSVIEWTITLES";
}

// Whether the item of a row has room for its whole text: on one line in the
// name and text views, wrapped (at blanks, or anywhere in a long word) under
// the icon in icon view.
::testing::AssertionResult ShowsWholeText(QListView *list, int row)
{
    QModelIndex index = list->model()->index(row, 0);
    QString text = index.data().toString();
    QRect item = list->visualRect(index);
    QFontMetrics fm(list->font());
    if (list->viewMode() == QListView::ListMode) {
        // Icon room is asked for only when the item has a decoration; otherwise the text alone has
        // to fit.
        int icon = index.data(Qt::DecorationRole).isNull() ? 0 : list->iconSize().width();
        if (item.width() >= fm.horizontalAdvance(text) + icon)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << text.toStdString() << ": " << item.width() << " px wide";
    }
    // Lays the text out again at the item's own width, only to count the lines it needs there.
    QTextLayout layout(text, list->font());
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    int lines = 0;
    layout.beginLayout();
    // Qt wants a line's width set before the next line is created; an invalid line means the text
    // is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++lines)
        line.setLineWidth(item.width());
    layout.endLayout();
    // With a 32-pixel icon, a font 15 pixels high and three lines, the item must be at least 32 +
    // 45 = 77 high. It must also be wider than the icon, or the text would be squeezed into a
    // column of that width.
    if (item.width() > list->iconSize().width() && item.height() >= list->iconSize().height() + lines * fm.height())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text.toStdString() << ": " << item.width() << " x " << item.height()
                                         << " for " << lines << " lines";
}

TEST_F(CnrViewTest, ListViewItemsShowTheirWholeNames)
{
    const std::string names[] = {"name with blanks.txt", "_under.txt", "ALPHA.TXT", "BRAVO.TXT", "CHARLIE.TXT",
                                 "DELTA.TXT", "ECHO.TXT", "FOXTROT.TXT",
                                 "a-name-without-any-blank-" + std::string(180, 'x') + ".txt",
                                 "a much longer name with several blanks that has to wrap over more lines than one.txt"};
    for (const std::string &name : names) {
        FILEREC *r = NewRecord(name.c_str());
        r->core.hptrIcon = WinQuerySysPointer(HWND_DESKTOP, SPTR_FILE, FALSE);
        Insert(r);
    }
    Invalidate();
    // The icon view comes last because the checks after the loop measure its items.
    for (ULONG attr : {ULONG(CV_NAME | CV_FLOW), ULONG(CV_NAME), ULONG(CV_TEXT | CV_FLOW), ULONG(CV_ICON)}) {
        SCOPED_TRACE(attr);
        SetView(attr);
        WinSendMsg(cnr, CM_ARRANGE, nullptr, nullptr);
        Pump(50);
        QListView *list = List();
        int rows = list->model()->rowCount();
        // Matches the number of names above. The checks at the end also rely on their order: row 0
        // has blanks, row 1 is short, row 8 is the long name without a blank.
        ASSERT_EQ(rows, 10);
        for (int row = 0; row < rows; ++row)
            EXPECT_TRUE(ShowsWholeText(list, row));
        // A name wider than the view can be scrolled to its end.
        int right = 0;
        // visualRect is relative to the current scroll position, so the scroll value is added to
        // get the edge within the whole content.
        for (int row = 0; row < rows; ++row)
            right = std::max(right, list->visualRect(list->model()->index(row, 0)).right() +
                                        list->horizontalScrollBar()->value());
        // The farthest visible point is the viewport width plus the largest scroll value: 400 wide
        // with a maximum of 900 reaches 1300.
        EXPECT_GE(list->viewport()->width() + list->horizontalScrollBar()->maximum(), right);
    }
    // Under its icon each name takes the room its own text needs.
    QListView *list = List();
    auto item = [&](int row) { return list->visualRect(list->model()->index(row, 0)); };
    EXPECT_LT(item(1).width(), item(0).width());
    EXPECT_GT(item(8).height(), item(1).height()) << "a long name wraps onto more lines";
}

TEST_F(CnrViewTest, FontPresentationParameterReachesTheViews)
{
    Add("a");
    Invalidate();
    const char small[] = "8.Helv";
    // The value is "size.name", and its length includes the closing null: 7 bytes for "8.Helv".
    WinSetPresParam(cnr, PP_FONTNAMESIZE, sizeof small, const_cast<char *>(small));
    EXPECT_EQ(RightPane()->font().pointSize(), 8);
    int rowSmall = RightPane()->rowHeight(0);
    const char large[] = "24.Helv";
    WinSetPresParam(cnr, PP_FONTNAMESIZE, sizeof large, const_cast<char *>(large));
    EXPECT_EQ(RightPane()->font().pointSize(), 24);
    // Row heights have to follow the font, or larger text would be cut off.
    EXPECT_GT(RightPane()->rowHeight(0), rowSmall);
    EXPECT_GE(RightPane()->rowHeight(0), QFontMetrics(RightPane()->font()).height());
}

TEST_F(CnrViewTest, EnterContextMenuAndHelpReachTheOwner)
{
    FILEREC *a = Add("a");
    FILEREC *b = Add("b");
    Invalidate();
    Pump(50);
    QAbstractItemView *v = Active();
    QWidget *vp = v->viewport();
    // Puts the cursor on one record while the mouse events below point at the other, so the notes
    // tell whether a record came from the cursor or from the pointer. The note this causes is
    // cleared next.
    WinSendMsg(cnr, CM_SETRECORDEMPHASIS, a, MPFROM2SHORT(TRUE, CRA_CURSORED));
    owner.notes.clear();

    QPoint onB = RowCentre(v, 1);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, onB, vp->mapToGlobal(onB), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(vp, &dbl);
    // Keys go to the view and mouse events to its viewport, as Qt delivers them. Enter must still
    // name the cursored record after the double click on the other one.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(v, &enter);
    // Near the bottom left corner, below the two rows, so no record lies under it and the notes
    // must carry a null record.
    QPoint empty(5, vp->height() - 5);
    QMouseEvent dblEmpty(QEvent::MouseButtonDblClick, empty, vp->mapToGlobal(empty), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &dblEmpty);

    // The right button brings the menu and leaves the selection alone.
    QMouseEvent right(QEvent::MouseButtonPress, onB, vp->mapToGlobal(onB), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(vp, &right);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, onB, vp->mapToGlobal(onB));
    QApplication::sendEvent(vp, &menu);
    QContextMenuEvent menuEmpty(QContextMenuEvent::Mouse, empty, vp->mapToGlobal(empty));
    QApplication::sendEvent(vp, &menuEmpty);
    // The keyboard's way to the context menu has no pointer position, so the cursored record is
    // reported.
    QKeyEvent shiftF10(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
    QApplication::sendEvent(v, &shiftF10);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(v, &f1);

    std::vector<Note> seen;
    for (const Note &n : owner.notes)
        if (n.code != CN_EMPHASIS)
            seen.push_back(n);
    // Three CN_ENTER, three CN_CONTEXTMENU and one CN_HELP, in the order sent. It is an assertion
    // because the indexing below needs all seven.
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[0].code, CN_ENTER);
    EXPECT_EQ(seen[0].rec, &b->core);
    // fKey tells the two ways of opening apart: FALSE for the double click, TRUE for the Enter
    // key.
    EXPECT_EQ(seen[0].fKey, ULONG(FALSE));
    EXPECT_EQ(seen[1].code, CN_ENTER);
    EXPECT_EQ(seen[1].rec, &a->core) << "Enter opens the cursored record";
    EXPECT_EQ(seen[1].fKey, ULONG(TRUE));
    EXPECT_EQ(seen[2].code, CN_ENTER);
    EXPECT_EQ(seen[2].rec, nullptr);
    EXPECT_EQ(seen[3].code, CN_CONTEXTMENU);
    EXPECT_EQ(seen[3].rec, &b->core);
    EXPECT_EQ(seen[4].code, CN_CONTEXTMENU);
    EXPECT_EQ(seen[4].rec, nullptr);
    EXPECT_EQ(seen[5].code, CN_CONTEXTMENU);
    EXPECT_EQ(seen[5].rec, &a->core);
    EXPECT_EQ(seen[6].code, CN_HELP);
    EXPECT_FALSE(b->core.flRecordAttr & CRA_SELECTED);
}

TEST_F(CnrViewTest, RecordsInsertedWithoutRedrawWaitForIt)
{
    for (int i = 0; i < 100; ++i)
        Add(std::to_string(i).c_str());
    // An insert without redraw leaves the model alone, so a long fill does not rebuild the view
    // for each record.
    EXPECT_EQ(RightPane()->model()->rowCount(), 0);
    Invalidate();
    EXPECT_EQ(RightPane()->model()->rowCount(), 100);
    // Records removed without CMA_INVALIDATE leave the view once it redraws.
    for (FILEREC *r : Walk())
        Remove(r, CMA_FREE);
    // The records have already been taken out, yet the row count stays at 100 until CM_ARRANGE
    // brings the view up to date.
    EXPECT_EQ(RightPane()->model()->rowCount(), 100);
    WinSendMsg(cnr, CM_ARRANGE, nullptr, nullptr);
    EXPECT_EQ(RightPane()->model()->rowCount(), 0);
}
