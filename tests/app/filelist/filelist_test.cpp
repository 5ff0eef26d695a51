// The file list: its creation from the settings (view, columns, split,
// selection style), the selection count through every way records are
// selected, inserted and removed, the totals, and the column toggle.
#include "app/layout/mainwin.h"

#include "shell/helpers.h"
#include "win/internal.h"

#include <QHeaderView>
#include <QTableView>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using apptest::MainWindowTest;

// The fixture gives each test a new main window whose list it drives as the user interface would,
// by messages and commands. The helpers that read back ask the list or menu itself instead of the
// program's own settings, so a test can hold the two against each other.
class FileListTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The tests compare absolute totals, so both start at zero whatever an earlier test left
        // in them.
        listFileCount = listTotalBytes = 0;
        ShowFrame(640, 480);
    }

    // Rebuilds the window with other settings, as another start would.
    void Restart()
    {
        // The settings in winfo are not reset here: a test changes them first, then calls this,
        // and the new window is created from the changed values. Handles and record pointers taken
        // from the old list are dead afterwards.
        WinDestroyWindow(frame);
        frame = NULLHANDLE;
        SetUpWindow();
        ShowFrame(640, 480);
    }

    // Inserts a record that has no file on disk behind it. The list holds the very record that is
    // returned, so the pointer is good only until that record is removed or the list is destroyed.
    PFILEREC Add(const char *name, ULONG cb, bool selected = false)
    {
        PFILEREC prec = NewFileRecord(hwndList, "C:\\WORK\\", name);
        EXPECT_NE(prec, nullptr);
        // The size has to be in the record before the insert, because that is when it enters
        // listTotalBytes.
        prec->cbFile = cb;
        // Set in the record before the list has it, unlike Select, which changes a record already
        // in the list by message.
        if (selected)
            prec->recc.flRecordAttr |= CRA_SELECTED;
        EXPECT_TRUE(InsertFileRecord(hwndList, prec, FALSE));
        return prec;
    }

    void Select(PFILEREC prec, BOOL on)
    {
        // The first short turns the emphasis on or off, the second says which emphasis is meant.
        WinSendMsg(hwndList, CM_SETRECORDEMPHASIS, prec, MPFROM2SHORT(on, CRA_SELECTED));
    }

    // Sent and not posted, so the command has been carried out when this returns and the test can
    // check its effect at once.
    void Command(USHORT id) { WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, 0)); }

    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        // A null record asks for the first one, and null comes back after the last, so an empty
        // list gives an empty vector.
        for (PFILEREC p = NextRecord(hwndList, nullptr); p; p = NextRecord(hwndList, p))
            names.emplace_back(p->pszFileName);
        return names;
    }

    // The shown columns in order, as indexes into the column table.
    std::vector<int> ShownColumns()
    {
        // Walks the columns the list holds now and finds each one's index by comparing its pointer
        // with aColumns. A hidden column has been taken out of the list, so its index is simply
        // absent.
        std::vector<int> shown;
        auto *pfi = static_cast<PFIELDINFO>(
            WinSendMsg(hwndList, CM_QUERYDETAILFIELDINFO, nullptr, MPFROMSHORT(CMA_FIRST)));
        for (; pfi; pfi = static_cast<PFIELDINFO>(WinSendMsg(hwndList, CM_QUERYDETAILFIELDINFO, pfi,
                                                              MPFROMSHORT(CMA_NEXT))))
            for (int i = 0; i < CCOLUMNS; ++i)
                if (aColumns[i].column == pfi)
                    shown.push_back(i);
        return shown;
    }

    CNRINFO Info()
    {
        CNRINFO ci{};
        WinSendMsg(hwndList, CM_QUERYCNRINFO, &ci, MPFROMSHORT(sizeof ci));
        return ci;
    }

    BOOL Checked(USHORT id)
    {
        HWND menu = WinWindowFromID(frame, FID_MENU);
        // TRUE makes the query search the submenus too; without it only items of the menu bar
        // itself would be found.
        return (SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE), MPFROMSHORT(MIA_CHECKED))) &
                MIA_CHECKED) != 0;
    }
};

TEST_F(FileListTest, CreatesTheNineColumnsAndRemovesTheHiddenOnes)
{
    struct Column {
        const char *title;
        ULONG flData;
        size_t off;
        ULONG showBit, printBit;
    };
    // Flags shared by the text columns; the number flags below lack the data type, which each row
    // adds for itself.
    const ULONG text = CFA_STRING | CFA_LEFT | CFA_TOP | CFA_FIREADONLY | CFA_SEPARATOR | CFA_HORZSEPARATOR;
    const ULONG number = CFA_RIGHT | CFA_TOP | CFA_SEPARATOR | CFA_HORZSEPARATOR;
    // The rows stand in the order of aColumns, since the loop compares both by the same index.
    const Column table[CCOLUMNS] = {
        {"Icon", CFA_BITMAPORICON | CFA_SEPARATOR | CFA_HORZSEPARATOR, offsetof(FILEREC, hptrFileIcon), WO_COL_ICON,
         0x100},
        {"File", text, offsetof(FILEREC, pszFileName), WO_COL_FILE, WV_PRINT_FILE},
        {"Directory", text, offsetof(FILEREC, pszDirectory), WO_COL_DIRECTORY, WV_PRINT_DIRECTORY},
        {"Subject", text, offsetof(FILEREC, pszSubject), WO_COL_SUBJECT, WV_PRINT_SUBJECT},
        {"Key Phrases", text, offsetof(FILEREC, pszKeyPhrases), WO_COL_KEYPHRASES, WV_PRINT_KEYPHRASES},
        {"Comments", text, offsetof(FILEREC, pszComments), WO_COL_COMMENTS, WV_PRINT_COMMENTS},
        {"Size", CFA_ULONG | number, offsetof(FILEREC, cbFile), WO_COL_SIZE, WV_PRINT_SIZE},
        {"Date", CFA_DATE | number, offsetof(FILEREC, fileDate), WO_COL_DATE, WV_PRINT_DATE},
        {"Time", CFA_TIME | number, offsetof(FILEREC, fileTime), WO_COL_TIME, WV_PRINT_TIME},
    };
    for (int i = 0; i < CCOLUMNS; ++i) {
        SCOPED_TRACE(table[i].title);
        PFIELDINFO pfi = aColumns[i].column;
        // Asserted because the lines below read through the pointer. It holds for the hidden Icon
        // column too, whose description outlives its removal from the list.
        ASSERT_NE(pfi, nullptr);
        EXPECT_STREQ(static_cast<const char *>(pfi->pTitleData), table[i].title);
        EXPECT_EQ(pfi->flData, table[i].flData);
        EXPECT_EQ(pfi->flTitle, ULONG(CFA_CENTER));
        EXPECT_EQ(pfi->offStruct, table[i].off);
        EXPECT_EQ(aColumns[i].showBit, table[i].showBit);
        EXPECT_EQ(aColumns[i].printBit, table[i].printBit);
        EXPECT_EQ(aColumns[i].shown, i != COL_ICON);
    }
    EXPECT_EQ(ShownColumns(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Info().pFieldInfoLast, aColumns[COL_DIRECTORY].column);

    // The Icon column was kept for a later show: it goes in at the front.
    ASSERT_TRUE(ToggleDetailColumn(hwndList, COL_ICON));
    EXPECT_EQ(ShownColumns(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(winfo.flOptions & WO_COL_ICON);
}

TEST_F(FileListTest, RecordsShowTheirFieldsInTheColumns)
{
    PFILEREC prec = Add("REPORT.TXT", 1234);
    EXPECT_STREQ(prec->pszDirectory, "C:\\WORK\\");
    EXPECT_STREQ(prec->pszSubject, "");
    EXPECT_STREQ(prec->recc.pszIcon, "REPORT.TXT");
    // Comparing two PSZ values compares addresses, not characters: the captions for the views must
    // be one shared string, while the file name field points to a string of its own.
    EXPECT_EQ(prec->recc.pszText, prec->recc.pszIcon);
    EXPECT_EQ(prec->recc.pszName, prec->recc.pszIcon);
    EXPECT_NE(prec->recc.pszIcon, prec->pszFileName);
    // Takes the address of the field, as the field may point to another string afterwards.
    ASSERT_TRUE(ReplaceString(&prec->pszSubject, "Quarterly figures"));
    EXPECT_STREQ(prec->pszSubject, "Quarterly figures");
    // The column offsets reach the record's own fields.
    auto *base = reinterpret_cast<const char *>(prec);
    // For a string column the offset leads to a pointer, for the size column to the number itself,
    // hence the different casts.
    EXPECT_EQ(*reinterpret_cast<PSZ const *>(base + aColumns[COL_SUBJECT].column->offStruct), prec->pszSubject);
    EXPECT_EQ(*reinterpret_cast<const ULONG *>(base + aColumns[COL_SIZE].column->offStruct), 1234u);
    EXPECT_EQ(NextRecord(hwndList, nullptr), prec);
}

TEST_F(FileListTest, TheViewComesFromTheStoredBits)
{
    struct Case {
        ULONG flView;
        ULONG flWindowAttr;
    };
    // With several view bits stored, one wins in the order details, icon, name, name flowed, text,
    // text flowed. So text flowed with text and name flowed gives name flowed. With no view bit at
    // all, even if other bits are set, the icon view is used.
    const Case cases[] = {
        {0, CV_ICON},
        {WV_ICON, CV_ICON},
        {WV_NAME, CV_NAME},
        {WV_NAMEFLOWED, CV_NAME | CV_FLOW},
        {WV_TEXT, CV_TEXT},
        {WV_TEXTFLOWED, CV_TEXT | CV_FLOW},
        {WV_DETAILS, CV_DETAIL | CA_DETAILSVIEWTITLES},
        {WV_TEXTFLOWED | WV_ICON | WV_DETAILS, CV_DETAIL | CA_DETAILSVIEWTITLES},
        {WV_TEXTFLOWED | WV_TEXT | WV_ICON, CV_ICON},
        {WV_TEXT | WV_NAMEFLOWED | WV_NAME, CV_NAME},
        {WV_TEXTFLOWED | WV_TEXT | WV_NAMEFLOWED, CV_NAME | CV_FLOW},
        {WV_TEXTFLOWED | WV_TEXT, CV_TEXT},
        {WV_PRINT_FILE | WV_VIEWKEEP, CV_ICON},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flView);
        winfo.flView = c.flView;
        // The stored view is read when the list is created, so every case needs a new window.
        Restart();
        EXPECT_EQ(Info().flWindowAttr, c.flWindowAttr);
    }
}

TEST_F(FileListTest, ViewCommandsSetOneViewBitAndKeepTheRest)
{
    struct Case {
        USHORT id;
        ULONG bit;
        ULONG flWindowAttr;
    };
    const Case cases[] = {
        {IDM_VIEWICON, WV_ICON, CV_ICON},
        {IDM_VIEWNAME, WV_NAME, CV_NAME},
        {IDM_VIEWNAMEFLOWED, WV_NAMEFLOWED, CV_NAME | CV_FLOW},
        {IDM_VIEWTEXT, WV_TEXT, CV_TEXT},
        {IDM_VIEWTEXTFLOWED, WV_TEXTFLOWED, CV_TEXT | CV_FLOW},
        {IDM_VIEWDETAILS, WV_DETAILS, CV_DETAIL | CA_DETAILSVIEWTITLES},
    };
    // Starts with two view bits at once and with bits that are no view. The first command must
    // clear both views, each later one the view set by the case before it, and none may touch the
    // other bits.
    winfo.flView = 0x0001FE00 | WV_VIEWKEEP | WV_DETAILS | WV_NAME;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        Command(c.id);
        EXPECT_EQ(winfo.flView, 0x0001FE00 | WV_VIEWKEEP | c.bit);
        EXPECT_EQ(Info().flWindowAttr, c.flWindowAttr);
    }
}

TEST_F(FileListTest, SelectionCountFollowsSelectInsertRemoveAndClear)
{
    PFILEREC a = Add("A", 10), b = Add("B", 20), c = Add("C", 30), d = Add("D", 40);
    EXPECT_EQ(listFileCount, 4u);
    EXPECT_EQ(listTotalBytes, 100u);
    Select(a, TRUE);
    Select(c, TRUE);
    Select(d, TRUE);
    Select(d, FALSE);
    Select(c, TRUE); // already selected: no change
    // Of the three selected, d was taken back and the repeated c adds nothing, which leaves a and
    // c.
    EXPECT_EQ(QuerySelectedCount(hwndList), 2u);

    // Inserted already selected: counted without a notification.
    Add("E", 50, true);
    EXPECT_EQ(QuerySelectedCount(hwndList), 3u);
    // Asked both ways, as the two functions must agree.
    EXPECT_EQ(CountSelectedRecords(hwndList), 3u);

    // An unselected record removed on its own leaves the count.
    PRECORDCORE precc = &b->recc;
    // The strings go first: CMA_FREE frees the record itself, and after that nothing could reach
    // them.
    FreeRecordStrings(b);
    WinSendMsg(hwndList, CM_REMOVERECORD, &precc, MPFROM2SHORT(1, CMA_FREE));
    // Removing by a bare message leaves the totals alone, so they are corrected by hand: from 5
    // files and 150 bytes to 4 and 130.
    listFileCount -= 1;
    listTotalBytes -= 20;
    EXPECT_EQ(QuerySelectedCount(hwndList), 3u);

    // Remove files takes the selected ones and exactly their count.
    RemoveFileRecords(FALSE);
    // FALSE removes only the selected records, here A, C and E. Their 90 bytes leave the 130 and
    // D's 40 remain.
    EXPECT_EQ(Names(), (std::vector<std::string>{"D"}));
    EXPECT_EQ(QuerySelectedCount(hwndList), 0u);
    EXPECT_EQ(listFileCount, 1u);
    EXPECT_EQ(listTotalBytes, 40u);
    EXPECT_TRUE(SummaryUpdatesOn(hwndList));

    // Clear with a selection leaves nothing counted.
    Add("F", 60, true);
    // d is still a valid pointer, because D was not selected and so survived the removal above.
    Select(d, TRUE);
    EXPECT_EQ(QuerySelectedCount(hwndList), 2u);
    // TRUE empties the whole list, selected or not.
    RemoveFileRecords(TRUE);
    EXPECT_EQ(NextRecord(hwndList, nullptr), nullptr);
    EXPECT_EQ(QuerySelectedCount(hwndList), 0u);
    EXPECT_EQ(listFileCount, 0u);
    EXPECT_EQ(listTotalBytes, 0u);
}

TEST_F(FileListTest, SelectAllAndDeselectAllCommands)
{
    for (const char *name : {"A", "B", "C", "D", "E"})
        Add(name, 1);
    Command(IDM_SELECTALL);
    EXPECT_EQ(QuerySelectedCount(hwndList), 5u);
    EXPECT_EQ(CountSelectedRecords(hwndList), 5u);
    Command(IDM_DESELECTALL);
    EXPECT_EQ(QuerySelectedCount(hwndList), 0u);
    EXPECT_EQ(NextSelectedRecord(hwndList, nullptr), nullptr);
}

TEST_F(FileListTest, SingleSelectionKeepsTheSelectedRecordsUntilTheNextChoice)
{
    PFILEREC a = Add("A", 1), b = Add("B", 1), c = Add("C", 1), d = Add("D", 1);
    Select(a, TRUE);
    Select(b, TRUE);
    Select(c, TRUE);

    Command(IDM_SINGLESEL);
    ULONG style = WinQueryWindowULong(hwndList, QWL_STYLE);
    EXPECT_TRUE(style & CCS_SINGLESEL);
    EXPECT_FALSE(style & CCS_EXTENDSEL);
    EXPECT_TRUE(winfo.flOptions & WO_SINGLESEL);
    EXPECT_TRUE(Checked(IDM_SINGLESEL));
    // Changing the style does not itself deselect anything, so a single selection list can hold
    // three selected records for a while.
    EXPECT_EQ(QuerySelectedCount(hwndList), 3u);
    EXPECT_EQ(CountSelectedRecords(hwndList), 3u);

    // The next choice drops all three earlier ones together, so the count falls from 3 to 1 and
    // does not rise to 4.
    Select(d, TRUE);
    EXPECT_EQ(QuerySelectedCount(hwndList), 1u);
    EXPECT_EQ(NextSelectedRecord(hwndList, nullptr), d);

    // The same command switches back, and style, stored option and menu check mark must change
    // together.
    Command(IDM_SINGLESEL);
    style = WinQueryWindowULong(hwndList, QWL_STYLE);
    EXPECT_TRUE(style & CCS_EXTENDSEL);
    EXPECT_FALSE(style & CCS_SINGLESEL);
    EXPECT_FALSE(winfo.flOptions & WO_SINGLESEL);
    EXPECT_FALSE(Checked(IDM_SINGLESEL));
}

TEST_F(FileListTest, StoredSingleSelectionCreatesASingleSelectionList)
{
    winfo.flOptions |= WO_SINGLESEL;
    Restart();
    ULONG style = WinQueryWindowULong(hwndList, QWL_STYLE);
    // The extended selection bit is in the mask but not in the expected value, so the test also
    // fails if both selection styles are set.
    EXPECT_EQ(style & (CCS_SINGLESEL | CCS_EXTENDSEL | CCS_AUTOPOSITION | CCS_READONLY),
              ULONG(CCS_SINGLESEL | CCS_AUTOPOSITION | CCS_READONLY));
}

TEST_F(FileListTest, HidingTheSplitColumnMovesTheSplitLeft)
{
    // Directory is the split column; Subject is not.
    ASSERT_TRUE(ToggleDetailColumn(hwndList, COL_SUBJECT));
    EXPECT_EQ(Info().pFieldInfoLast, aColumns[COL_DIRECTORY].column);
    EXPECT_FALSE(winfo.flOptions & WO_COL_SUBJECT);

    ASSERT_TRUE(ToggleDetailColumn(hwndList, COL_DIRECTORY));
    // File is the nearest shown column left of Directory. The stored split follows, so the next
    // start splits there too.
    EXPECT_EQ(Info().pFieldInfoLast, aColumns[COL_FILE].column);
    EXPECT_EQ(winfo.idSplitAfter, ULONG(SPLIT_FILENAME));
    EXPECT_EQ(ShownColumns(), (std::vector<int>{1, 4, 5, 6, 7, 8}));

    // Shown again, each goes back after the nearest shown column on its left.
    ASSERT_TRUE(ToggleDetailColumn(hwndList, COL_SUBJECT));
    // Subject came back while Directory was still hidden and so went directly after File;
    // Directory now goes between the two.
    ASSERT_TRUE(ToggleDetailColumn(hwndList, COL_DIRECTORY));
    EXPECT_EQ(ShownColumns(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(winfo.flOptions & WO_COL_DIRECTORY);
    // CCOLUMNS is one past the last index and must be refused.
    EXPECT_FALSE(ToggleDetailColumn(hwndList, CCOLUMNS));
}

TEST_F(FileListTest, AStoredSplitOnAHiddenColumnSplitsAtTheNearestShownOnItsLeft)
{
    winfo.idSplitAfter = SPLIT_COMMENTS;
    winfo.flOptions &= ~(WO_COL_COMMENTS | WO_COL_KEYPHRASES);
    Restart();
    // Comments is hidden, and so is Key Phrases to its left, so the split falls on Subject.
    EXPECT_EQ(Info().pFieldInfoLast, aColumns[COL_SUBJECT].column);
}

TEST_F(FileListTest, ColumnWidthIsTheShownWidth)
{
    Add("A-RATHER-LONG-FILE-NAME.TXT", 1);
    WinSendMsg(hwndList, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    // The widths are worked out while messages are handled, so they are read only after the list
    // has had time for it.
    Pump(100);
    EXPECT_GT(QueryColumnWidth(hwndList, aColumns[COL_FILE].column), 0);
    // A column that is not in the list has no width.
    EXPECT_EQ(QueryColumnWidth(hwndList, aColumns[COL_ICON].column), 0);
}

// The pane of the details view that shows a column, and where the column
// lies in it: its left edge and width in the pane's viewport.
struct ColumnPlace {
    // Stays null when no visible pane shows the column, so callers check it before using the rest.
    QTableView *pane = nullptr;
    int x = 0, cx = 0;
};

ColumnPlace PlaceOf(HWND hwndCnr, PFIELDINFO pfi)
{
    ColumnPlace place;
    QWidget *peer = pm::win::Lookup(hwndCnr)->peer;
    for (QTableView *pane : peer->findChildren<QTableView *>()) {
        if (!pane->isVisible())
            continue;
        // A pane's model can have columns that the pane hides, so only one that is not hidden here
        // counts. The columns are told apart by their titles, which must therefore differ.
        for (int col = 0; col < pane->model()->columnCount(); ++col)
            if (!pane->isColumnHidden(col) &&
                pane->model()->headerData(col, Qt::Horizontal).toString() ==
                    QString::fromUtf8(static_cast<const char *>(pfi->pTitleData)))
                place = {pane, pane->horizontalHeader()->sectionViewportPosition(col),
                         pane->horizontalHeader()->sectionSize(col)};
    }
    return place;
}

// Columns sized to their contents: a long name does not push the columns
// after it out of their pane, and columns that fill with records while the
// list grows (a search) grow with them instead of staying at their titles.
TEST_F(FileListTest, ColumnsFitTheirRecordsAndALongNameLeavesTheOthersInView)
{
    CNRINFO ci{};
    // Both File and Directory lie left of the split, so they share these 400 pixels and a wide
    // name column could crowd Directory out.
    ci.xVertSplitbar = 400;
    WinSendMsg(hwndList, CM_SETCNRINFO, &ci, MPFROMLONG(CMA_XVERTSPLITBAR));
    WinSendMsg(hwndList, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    Pump(50);
    PFIELDINFO pfiName = aColumns[COL_FILE].column, pfiDir = aColumns[COL_DIRECTORY].column;
    Add("search-results-of-the-week.txt", 1);
    // The width follows the insert with a delay, so it is looked up anew until it holds the name
    // in the pane's own font.
    ASSERT_TRUE(pmtest::RunUntil([&] {
        ColumnPlace name = PlaceOf(hwndList, pfiName);
        return name.pane && name.cx >= name.pane->fontMetrics().horizontalAdvance("search-results-of-the-week.txt");
    })) << "the name column stays at " << PlaceOf(hwndList, pfiName).cx;

    Add((std::string(132, 'n') + ".txt").c_str(), 1);
    WinSendMsg(hwndList, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    Pump(50);
    ColumnPlace dir = PlaceOf(hwndList, pfiDir);
    ASSERT_NE(dir.pane, nullptr);
    // The right edge of Directory must lie inside the pane, which fails if the 136-character name
    // gets its full width.
    EXPECT_LE(dir.x + dir.cx, dir.pane->viewport()->width()) << "the Directory column is out of view";
}

TEST_F(FileListTest, SummaryUpdatesAreSuspendedAndResumed)
{
    EXPECT_TRUE(SummaryUpdatesOn(hwndList));
    // Returns the style bit that this call turned off, and 0 if updates were already off.
    // Suspending is not counted: after two calls, one resume turns the updates on again.
    EXPECT_EQ(SuspendSummaryUpdates(hwndList), ULONG(CNR_SUMMARYUPDATES));
    EXPECT_FALSE(SummaryUpdatesOn(hwndList));
    EXPECT_EQ(SuspendSummaryUpdates(hwndList), 0u);
    EXPECT_EQ(ResumeSummaryUpdates(hwndList), 0u);
    EXPECT_TRUE(SummaryUpdatesOn(hwndList));
}

// Records left in the list when it goes free what they own (the leak check
// of the address-sanitizer build sees the rest), and leave the totals.
TEST_F(FileListTest, DestroyingTheListFreesItsRecords)
{
    for (int i = 0; i < 50; ++i) {
        // Every third record is selected, so the list is destroyed with a selection as well.
        PFILEREC prec = Add(("FILE" + std::to_string(i)).c_str(), 100, i % 3 == 0);
        ReplaceString(&prec->pszComments, "first line\nsecond line");
    }
    EXPECT_EQ(listFileCount, 50u);
    WinDestroyWindow(frame);
    frame = NULLHANDLE;
    // The list went with its frame, so its handle is cleared too and nothing later can use it.
    hwndList = NULLHANDLE;
    EXPECT_EQ(listFileCount, 0u);
    EXPECT_EQ(listTotalBytes, 0u);
}

} // namespace
