// Drag and drop of the container: a left-button drag from a record asks the
// owner with CN_INITDRAG; the conversation messages of a drag over the
// container reach the owner as CN_DRAGOVER, CN_DRAGLEAVE and CN_DROP with
// the record under the pointer, which carries target emphasis meanwhile.
#include "cnr_fixture.h"

#include "win/peer.h"

#include <QMouseEvent>

namespace {

using cnrtest::CnrTest;
using cnrtest::FILEREC;

// DragOwnerProc is a plain function without a test pointer, so what it sees passes through this
// namespace-level object, which SetUp resets for each test. The pairs keep arrival order, so one
// comparison can check a whole conversation.
struct DragNotes {
    std::vector<std::pair<USHORT, PRECORDCORE>> seen;
    // Read while CN_DRAGOVER is being handled, because after WinSendMsg returns a test sees just
    // the flag's later state. It is masked, so it holds CRA_TARGET or 0.
    ULONG targetAttrDuringOver = 0;
    PFNWP pfnOld = nullptr;
};
DragNotes dragNotes;

// Answers the four drag codes itself and returns, so ClientProc puts none of them in owner.notes.
// Everything else, CN_EMPHASIS included, goes on to the procedure it replaced, which keeps the
// fixture's notes and count working.
MRESULT EXPENTRY DragOwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_CONTROL && SHORT1FROMMP(mp1) == cnrtest::kCnrId) {
        USHORT code = SHORT2FROMMP(mp1);
        switch (code) {
        case CN_INITDRAG:
            // mp2 is a CNRDRAGINIT for this code but a CNRDRAGINFO for the other three, so each
            // case must cast to its own type before reading pRecord.
            dragNotes.seen.emplace_back(code, static_cast<PCNRDRAGINIT>(mp2)->pRecord);
            return nullptr;
        case CN_DRAGOVER: {
            PRECORDCORE rec = static_cast<PCNRDRAGINFO>(mp2)->pRecord;
            dragNotes.seen.emplace_back(code, rec);
            // pRecord may be null when no record is under the pointer; the emphasis then counts as
            // 0.
            dragNotes.targetAttrDuringOver = rec ? rec->flRecordAttr & CRA_TARGET : 0;
            // The low half is the drop answer and the high half the operation. The test expects
            // the sender of DM_DRAGOVER to get both halves back.
            return MRFROM2SHORT(DOR_DROP, DO_COPY);
        }
        case CN_DRAGLEAVE:
        case CN_DROP:
            dragNotes.seen.emplace_back(code, static_cast<PCNRDRAGINFO>(mp2)->pRecord);
            return nullptr;
        default:
            break;
        }
    }
    return dragNotes.pfnOld(hwnd, msg, mp1, mp2);
}

class CnrDragTest : public CnrTest {
protected:
    void SetUp() override
    {
        CnrTest::SetUp();
        // The reset must come before pfnOld is stored: the other way round it would wipe the saved
        // procedure, and the next forwarded message would call a null pointer.
        dragNotes = DragNotes{};
        dragNotes.pfnOld = WinSubclassWindow(client, DragOwnerProc);
        SetView(CV_TEXT);
        first = Add("first.txt", 1, TRUE);
        second = Add("second.txt", 2, TRUE);
        // CentreOf reads item rectangles from the view, so the layout has to be done before a test
        // asks for one.
        Pump();
    }

    // The centre of a record's item in the viewport.
    QPoint CentreOf(FILEREC *r)
    {
        // The record's place in item order serves as its model row: for second the loop passes
        // first and stops at 1. A record not in the container would give a row past the last, so
        // pass inserted ones.
        int row = 0;
        for (FILEREC *w : Walk()) {
            if (w == r)
                break;
            ++row;
        }
        QAbstractItemView *view = Active();
        return view->visualRect(view->model()->index(row, 0)).center();
    }

    // button is the one that changed and buttons those held afterwards: a move has NoButton and
    // LeftButton, a release LeftButton and NoButton. sendEvent returns after the event is handled,
    // so dragNotes can be checked right away.
    void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QWidget *viewport = Active()->viewport();
        QMouseEvent event(type, pos, viewport->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }

    POINTL Desktop(QPoint viewportPos)
    {
        QPoint global = Active()->viewport()->mapToGlobal(viewportPos);
        // Qt counts y down from the top, the desktop up from the bottom. With a height of 1080,
        // Qt's y 100 becomes 979, and row 0 becomes 1079, which is why 1 is taken off.
        return POINTL{global.x(), pm::win::DesktopHeight() - 1 - global.y()};
    }

    FILEREC *first = nullptr;
    FILEREC *second = nullptr;
};

TEST_F(CnrDragTest, LeftDragFromARecordAsksTheOwner)
{
    QPoint at = CentreOf(second);
    Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, at + QPoint(1, 0), Qt::NoButton, Qt::LeftButton); // within the drag distance
    EXPECT_TRUE(dragNotes.seen.empty());
    // Forty pixels pass the threshold. The record expected below is the one pressed on, wherever
    // the pointer is by now.
    Mouse(QEvent::MouseMove, at + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, at + QPoint(40, 0), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(dragNotes.seen.size(), 1u);
    EXPECT_EQ(dragNotes.seen[0], std::make_pair(USHORT(CN_INITDRAG), &second->core));

    // From empty space nothing is dragged.
    dragNotes.seen.clear();
    // Two short records leave the bottom left corner free. The move ends at x 45, seven pixels
    // above the bottom edge.
    QPoint empty(5, Active()->viewport()->height() - 5);
    Mouse(QEvent::MouseButtonPress, empty, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, empty + QPoint(40, -2), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, empty + QPoint(40, -2), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(dragNotes.seen.empty());
}

TEST_F(CnrDragTest, DragOverNamesTheRecordUnderThePointerAndEmphasizesIt)
{
    PDRAGINFO pdinfo = DrgAllocDraginfo(1);
    POINTL pt = Desktop(CentreOf(first));
    pdinfo->xDrop = SHORT(pt.x);
    pdinfo->yDrop = SHORT(pt.y);
    // The pointer position travels both in the DRAGINFO and in mp2, so both are filled from the
    // same point.
    MRESULT reply = WinSendMsg(cnr, DM_DRAGOVER, pdinfo, MPFROM2SHORT(pt.x, pt.y));
    EXPECT_EQ(SHORT1FROMMR(reply), DOR_DROP);
    EXPECT_EQ(SHORT2FROMMR(reply), DO_COPY);
    EXPECT_EQ(dragNotes.targetAttrDuringOver, ULONG(CRA_TARGET));
    EXPECT_TRUE(first->core.flRecordAttr & CRA_TARGET);

    WinSendMsg(cnr, DM_DRAGLEAVE, pdinfo, nullptr);
    EXPECT_FALSE(first->core.flRecordAttr & CRA_TARGET);

    pt = Desktop(CentreOf(second));
    pdinfo->xDrop = SHORT(pt.x);
    pdinfo->yDrop = SHORT(pt.y);
    WinSendMsg(cnr, DM_DRAGOVER, pdinfo, MPFROM2SHORT(pt.x, pt.y));
    // No DM_DRAGLEAVE comes before this, so the drop itself has to clear the target emphasis. It
    // uses the position still in pdinfo from the drag over the second record.
    WinSendMsg(cnr, DM_DROP, pdinfo, nullptr);
    EXPECT_FALSE(second->core.flRecordAttr & CRA_TARGET);
    using Seen = std::vector<std::pair<USHORT, PRECORDCORE>>;
    // The leave carries no record, while the drop names the record last dragged over.
    EXPECT_EQ(dragNotes.seen, (Seen{{CN_DRAGOVER, &first->core},
                                    {CN_DRAGLEAVE, nullptr},
                                    {CN_DRAGOVER, &second->core},
                                    {CN_DROP, &second->core}}));
    DrgFreeDraginfo(pdinfo);
}

} // namespace
