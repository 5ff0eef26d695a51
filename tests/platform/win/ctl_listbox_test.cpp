// List boxes: items inserted, read back and selected through the PM
// messages, and the owner told of selection changes.
#include "ctl_support.h"

#include "win/listbox.h"

#include <QListWidget>

#include <string>

namespace {

using ctltest::ControlTest;
using ctltest::OwnerJournal;
using ctltest::Peer;

using CtlListBoxTest = ControlTest;

// Fills list boxes through PM messages and checks the replies, the scroll bar policy of the Qt
// peer, and the notifications in the owner's journal. ItemText reads one item back, with a buffer
// size the caller can shrink to test cutting. The tests share the fixture's owner window, and the
// selection test empties the journal after filling the box, so that it counts selection changes
// alone.
std::string ItemText(HWND box, SHORT i, USHORT cb = 300)
{
    char buf[300] = "";
    WinSendMsg(box, LM_QUERYITEMTEXT, MPFROM2SHORT(i, cb), MPFROMP(buf));
    return buf;
}

TEST_F(CtlListBoxTest, ItemsGoWhereAskedAndReadBackWhole)
{
    HWND box = Create(WC_LISTBOX, "", LS_HORZSCROLL, 0, 0, 200, 100, 10);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(box, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("C:\\b"))), 0u);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(box, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("C:\\c"))), 1u);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(box, LM_INSERTITEM, MPFROMSHORT(0), MPFROMP("C:\\a"))), 0u);
    // The sorted insert relies on the items already being in order: "C:\bb" belongs after "C:\b"
    // at 1 and before "C:\c", so it gets index 2 and moves "C:\c" to 3.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(box, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP("C:\\bb"))), 2u);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(box, LM_QUERYITEMCOUNT, 0, 0)), 4u);
    EXPECT_EQ(ItemText(box, 0), "C:\\a");
    EXPECT_EQ(ItemText(box, 2), "C:\\bb");
    EXPECT_EQ(ItemText(box, 3), "C:\\c");
    EXPECT_EQ(LONG(LONGFROMMR(WinSendMsg(box, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(1), 0))), 4);
    // Index 9 is past the last item, 3. LIT_ERROR is compared as a signed LONG.
    EXPECT_EQ(LONG(LONGFROMMR(WinSendMsg(box, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(9), 0))), LIT_ERROR);

    // A short buffer cuts at a whole character.
    WinSendMsg(box, LM_SETITEMTEXT, MPFROMSHORT(0), MPFROMP("\xc3\xa4\xc3\xa4"));
    // The size counts the terminating null: 4 leaves three bytes for text, which would split the
    // second two-byte character, so one character comes back.
    EXPECT_EQ(ItemText(box, 0, 4), "\xc3\xa4");

    // A delete answers with the number of items left, here 3 of 4.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(box, LM_DELETEITEM, MPFROMSHORT(0), 0)), 3u);
    WinSendMsg(box, LM_DELETEALL, 0, 0);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(box, LM_QUERYITEMCOUNT, 0, 0)), 0u);
}

TEST_F(CtlListBoxTest, LongTextsScrollSidewaysOnlyWithHorzScroll)
{
    HWND wide = Create(WC_LISTBOX, "", LS_HORZSCROLL, 0, 0, 100, 100, 10);
    HWND cut = Create(WC_LISTBOX, "", 0, 100, 0, 100, 100, 11);
    EXPECT_EQ(static_cast<QListWidget *>(Peer(wide))->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(static_cast<QListWidget *>(Peer(cut))->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(CtlListBoxTest, SelectionIsQueriedInOrderAndReported)
{
    HWND box = Create(WC_LISTBOX, "", LS_MULTIPLESEL, 0, 0, 200, 100, 10);
    for (const char *t : {"a", "b", "c"})
        WinSendMsg(box, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(t));
    OwnerJournal().Clear();
    EXPECT_TRUE(WinSendMsg(box, LM_SELECTITEM, MPFROMSHORT(2), MPFROMSHORT(TRUE)));
    EXPECT_TRUE(WinSendMsg(box, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE)));
    // Index 7 does not exist. The refused selection must also send no LN_SELECT, or the count
    // below would be 3.
    EXPECT_FALSE(WinSendMsg(box, LM_SELECTITEM, MPFROMSHORT(7), MPFROMSHORT(TRUE)));
    EXPECT_EQ(SHORT(LONGFROMMR(WinSendMsg(box, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0))), 0);
    // The search starts after the index passed in, so 0 leads to 2 and 2 leads to LIT_NONE,
    // whatever order the items were selected in.
    EXPECT_EQ(SHORT(LONGFROMMR(WinSendMsg(box, LM_QUERYSELECTION, MPFROMSHORT(0), 0))), 2);
    EXPECT_EQ(SHORT(LONGFROMMR(WinSendMsg(box, LM_QUERYSELECTION, MPFROMSHORT(2), 0))), LIT_NONE);
    auto codes = OwnerJournal().Codes(10);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), LN_SELECT), 2);
}

} // namespace
