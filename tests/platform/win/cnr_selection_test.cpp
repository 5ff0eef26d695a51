// Container selection: CRA_SELECTED, CN_EMPHASIS once per changed record,
// and the file list's selection counter (a subclass plus the owner's count
// of CN_EMPHASIS) staying equal to the true count through everything that
// selects, deselects, inserts and removes.
#include "cnr_fixture.h"

#include <QKeyEvent>

using namespace cnrtest;

namespace {

class CnrSelectionTest : public CnrTest {
protected:
    // The counter, the records' flags and the view's selection all agree.
    void ExpectConsistent(const char *step)
    {
        SCOPED_TRACE(step);
        Pump(); // a stale view catches up within a moment
        EXPECT_EQ(owner.cSelected, Selected().size());
        EXPECT_EQ(QtSelectedRows(Active()), FlaggedRows());
    }

    size_t SelectionNotes()
    {
        size_t n = 0;
        for (const Note &note : owner.notes)
            n += note.code == CN_EMPHASIS && (note.mask & CRA_SELECTED);
        return n;
    }

    void SelectRow(int row, QItemSelectionModel::SelectionFlags how)
    {
        QAbstractItemView *v = Active();
        v->selectionModel()->select(v->model()->index(row, 0), how | QItemSelectionModel::Rows);
    }

    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(Active(), &press);
    }

    std::vector<FILEREC *> Fill(int n)
    {
        std::vector<FILEREC *> recs;
        for (int i = 0; i < n; ++i)
            recs.push_back(Add(std::to_string(i).c_str()));
        Invalidate();
        return recs;
    }
};

} // namespace

TEST_F(CnrSelectionTest, CounterStaysTrueThroughEveryKindOfChange)
{
    SetView(CV_DETAIL | CA_DETAILSVIEWTITLES);
    AddColumn("File", CFA_STRING | CFA_LEFT, offsetof(FILEREC, pszFileName));
    auto recs = Fill(8);
    ExpectConsistent("empty");

    FILEREC *pre = NewRecord("preselected");
    pre->core.flRecordAttr = CRA_SELECTED;
    Insert(pre, (PRECORDCORE)CMA_END, TRUE);
    EXPECT_EQ(SelectionNotes(), 0u) << "an inserted selected record is counted by the insert alone";
    ExpectConsistent("insert selected");

    Select(recs[1], true);
    Select(recs[2], true);
    Select(recs[2], true); // already selected: nothing changes, nothing is told
    EXPECT_EQ(SelectionNotes(), 2u);
    ExpectConsistent("set emphasis");

    Remove(recs[1], CMA_FREE);
    Remove(recs[3], CMA_FREE);
    ExpectConsistent("remove selected and unselected");

    for (FILEREC *r : Walk())
        Select(r, true);
    WinSendMsg(cnr, CM_ARRANGE, nullptr, nullptr);
    ExpectConsistent("select all");
    for (FILEREC *r : Walk())
        Select(r, false);
    ExpectConsistent("deselect all");

    SelectRow(2, QItemSelectionModel::ClearAndSelect);
    SelectRow(4, QItemSelectionModel::Select);
    ExpectConsistent("user selection");

    SelectRow(4, QItemSelectionModel::ClearAndSelect);
    Active()->selectionModel()->setCurrentIndex(Active()->model()->index(4, 1), QItemSelectionModel::NoUpdate);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(FlaggedRows(), (std::vector<int>{4, 5, 6}));
    ExpectConsistent("keyboard");

    WinSetWindowBits(cnr, QWL_STYLE, CCS_SINGLESEL, CCS_SINGLESEL | CCS_EXTENDSEL);
    EXPECT_EQ(FlaggedRows(), (std::vector<int>{4, 5, 6})) << "switching to single selection keeps the selection";
    ExpectConsistent("single selection");
    SelectRow(1, QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(FlaggedRows(), (std::vector<int>{1}));
    ExpectConsistent("click in single selection");

    WinSendMsg(cnr, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE));
    WinSendMsg(cnr, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    EXPECT_EQ(Active()->model()->rowCount(), 0);
}

TEST_F(CnrSelectionTest, OneNotificationPerRecordWhoseSelectionChanged)
{
    auto recs = Fill(5);
    SelectRow(1, QItemSelectionModel::ClearAndSelect);
    owner.notes.clear();
    // A click elsewhere: one record loses the selection, one gains it.
    SelectRow(3, QItemSelectionModel::ClearAndSelect);
    std::vector<Note> sel;
    for (const Note &n : owner.notes)
        if (n.code == CN_EMPHASIS && n.mask == CRA_SELECTED)
            sel.push_back(n);
    ASSERT_EQ(sel.size(), 2u);
    EXPECT_EQ(sel[0].rec, &recs[1]->core);
    EXPECT_EQ(sel[1].rec, &recs[3]->core);
    EXPECT_FALSE(recs[1]->core.flRecordAttr & CRA_SELECTED);
    EXPECT_TRUE(recs[3]->core.flRecordAttr & CRA_SELECTED);

    // Moving the cursor is emphasis too, told with CRA_CURSORED alone.
    owner.notes.clear();
    WinSendMsg(cnr, CM_SETRECORDEMPHASIS, recs[0], MPFROM2SHORT(TRUE, CRA_CURSORED));
    ASSERT_EQ(owner.notes.size(), 1u);
    EXPECT_EQ(owner.notes[0].mask, ULONG(CRA_CURSORED));
    EXPECT_EQ(owner.cSelected, 1u);
}

TEST_F(CnrSelectionTest, SingleSelectionKeepsOneSelectedRecord)
{
    WinSetWindowBits(cnr, QWL_STYLE, CCS_SINGLESEL, CCS_SINGLESEL | CCS_EXTENDSEL);
    auto recs = Fill(4);
    Select(recs[0], true);
    owner.notes.clear();
    Select(recs[2], true);
    EXPECT_EQ(Selected(), (std::vector<FILEREC *>{recs[2]}));
    ASSERT_EQ(SelectionNotes(), 2u);
    EXPECT_EQ(owner.notes[0].rec, &recs[0]->core);
    ExpectConsistent("single");
}

// Selecting every record of a long list one message at a time, then one
// click: the counter follows every record.
TEST_F(CnrSelectionTest, SelectAllOnALongListThenAClick)
{
    constexpr int kCount = 5000;
    auto recs = Fill(kCount);
    for (FILEREC *r : recs)
        Select(r, true);
    WinSendMsg(cnr, CM_ARRANGE, nullptr, nullptr);
    EXPECT_EQ(owner.cSelected, ULONG(kCount));
    EXPECT_EQ(QtSelectedRows(Active()).size(), size_t(kCount));
    SelectRow(10, QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(owner.cSelected, 1u);
    EXPECT_EQ(Selected(), (std::vector<FILEREC *>{recs[10]}));
}
