// Combination boxes: the field's text kept while the list changes, the
// list messages, item handles, notifications and typing.
#include "ctl_support.h"

#include "win/combobox.h"

#include <QComboBox>
#include <QLineEdit>

#include <string>
#include <vector>

namespace {

using ctltest::ControlTest;
using ctltest::OwnerJournal;
using ctltest::Peer;

// The combo box is looked for among the children of the window's peer, as the peer is not itself
// the QComboBox.
QComboBox *Box(HWND hwnd)
{
    return Peer(hwnd)->findChild<QComboBox *>();
}

// Reads the field's text, not the list. At most 511 bytes fit besides the terminator.
std::string Text(HWND hwnd)
{
    char buffer[512];
    WinQueryWindowText(hwnd, sizeof buffer, buffer);
    return buffer;
}

// Narrows the result to a LONG, which suits counts, indexes and flags. An item handle can be a
// pointer wider than that, so handles are read with WinSendMsg directly.
LONG Send(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2 = nullptr)
{
    return LONG(intptr_t(WinSendMsg(hwnd, msg, mp1, mp2)));
}

// Takes an index, LIT_END or LIT_SORTASCENDING as the place and answers the index the item really
// got, which a caller needs after a sorted insert.
LONG Insert(HWND hwnd, SHORT at, const char *text)
{
    return Send(hwnd, LM_INSERTITEM, MPFROMSHORT(at), MPFROMP(text));
}

// Reads the list item by item up to the count the box reports, so empty items appear as empty
// strings. The first parameter carries both the index and the room in the buffer.
std::vector<std::string> Items(HWND hwnd)
{
    std::vector<std::string> out;
    LONG n = Send(hwnd, LM_QUERYITEMCOUNT, nullptr);
    for (LONG i = 0; i < n; ++i) {
        char buffer[300];
        Send(hwnd, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof buffer), buffer);
        out.push_back(buffer);
    }
    return out;
}

using CtlComboBoxTest = ControlTest;

// One box goes through all the steps, and each relies on the list the one before it left, so the
// indexes below hold only in this order.
TEST_F(CtlComboBoxTest, DropDownKeepsItsTextWhileTheListChanges)
{
    HWND combo = Create(WC_COMBOBOX, "C:\\OS2\\*.EXE", CBS_DROPDOWN, 10, 60, 200, 120, 30);
    ASSERT_NE(combo, NULLHANDLE);
    EXPECT_EQ(Text(combo), "C:\\OS2\\*.EXE");

    // Empty items are items; inserting into an empty list selects nothing.
    for (const char *item : {"C:\\*.TXT", "", "D:\\SRC\\*.CPP"})
        Insert(combo, LIT_END, item);
    EXPECT_EQ(Text(combo), "C:\\OS2\\*.EXE");
    EXPECT_EQ(Send(combo, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST)), LIT_NONE);
    EXPECT_EQ(Items(combo), (std::vector<std::string>{"C:\\*.TXT", "", "D:\\SRC\\*.CPP"}));

    // Whole-text search, with and without case.
    EXPECT_EQ(Send(combo, LM_SEARCHSTRING, MPFROM2SHORT(LSS_CASESENSITIVE, LIT_FIRST), MPFROMP("D:\\SRC\\*.CPP")), 2);
    EXPECT_EQ(Send(combo, LM_SEARCHSTRING, MPFROM2SHORT(LSS_CASESENSITIVE, LIT_FIRST), MPFROMP("d:\\src\\*.cpp")),
              LIT_NONE);
    EXPECT_EQ(Send(combo, LM_SEARCHSTRING, MPFROM2SHORT(0, LIT_FIRST), MPFROMP("d:\\src\\*.cpp")), 2);
    EXPECT_EQ(Send(combo, LM_SEARCHSTRING, MPFROM2SHORT(LSS_PREFIX, LIT_FIRST), MPFROMP("D:")), 2);
    // The text is the beginning of item 0, but without LSS_PREFIX only a whole match counts.
    EXPECT_EQ(Send(combo, LM_SEARCHSTRING, MPFROM2SHORT(LSS_CASESENSITIVE, LIT_FIRST), MPFROMP("C:\\*")), LIT_NONE);

    // Moving an item to the top, as a history does.
    EXPECT_EQ(Send(combo, LM_DELETEITEM, MPFROMSHORT(2)), 2);
    // The deleted text, formerly at index 2, comes back at 0 and pushes the other two down; the
    // answer is the new index.
    EXPECT_EQ(Insert(combo, 0, "D:\\SRC\\*.CPP"), 0);
    EXPECT_EQ(Items(combo), (std::vector<std::string>{"D:\\SRC\\*.CPP", "C:\\*.TXT", ""}));
    EXPECT_EQ(Text(combo), "C:\\OS2\\*.EXE");

    // Selecting an item puts its text into the field; deleting the selected
    // item leaves the text and selects nothing.
    OwnerJournal().Clear();
    EXPECT_TRUE(Send(combo, LM_SELECTITEM, MPFROMSHORT(1), MPFROMLONG(TRUE)));
    EXPECT_EQ(Text(combo), "C:\\*.TXT");
    EXPECT_EQ(Send(combo, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST)), 1);
    // The field's change is reported before the selection.
    EXPECT_EQ(OwnerJournal().Codes(30), (std::vector<USHORT>{CBN_EFCHANGE, CBN_LBSELECT}));
    Send(combo, LM_DELETEITEM, MPFROMSHORT(1));
    EXPECT_EQ(Text(combo), "C:\\*.TXT");
    EXPECT_EQ(Send(combo, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST)), LIT_NONE);

    // Out-of-range indexes change nothing.
    EXPECT_EQ(Send(combo, LM_DELETEITEM, MPFROMSHORT(9)), 2);
    EXPECT_FALSE(Send(combo, LM_SELECTITEM, MPFROMSHORT(9), MPFROMLONG(TRUE)));
}

TEST_F(CtlComboBoxTest, FieldReportsChangesAndEnterAndHonoursItsLimit)
{
    HWND combo = Create(WC_COMBOBOX, "", CBS_DROPDOWN, 10, 60, 200, 120, 31);
    EXPECT_FALSE(Send(combo, EM_QUERYCHANGED, nullptr));
    WinSetWindowText(combo, "C:\\");
    // Asking clears the flag, so the second query answers false though the text is still the new
    // one.
    EXPECT_TRUE(Send(combo, EM_QUERYCHANGED, nullptr));
    EXPECT_FALSE(Send(combo, EM_QUERYCHANGED, nullptr));

    // The keys below go to Qt's focus widget, so the owner must be active and the box focused
    // first.
    ASSERT_TRUE(ctltest::ShowActive(owner));
    WinSetFocus(HWND_DESKTOP, combo);
    EXPECT_EQ(ctltest::Focus(), combo);
    // Selects all three bytes of the text, so that the first key typed replaces it.
    Send(combo, EM_SETSEL, MPFROM2SHORT(0, 3));
    OwnerJournal().Clear();
    QTest::keyClicks(QApplication::focusWidget(), "D:\\*.TXT");
    EXPECT_EQ(Text(combo), "D:\\*.TXT"); // the selection was replaced
    // Only the first and the last code are compared, as typing several keys may report several
    // changes in between.
    EXPECT_EQ(OwnerJournal().Codes(31).front(), CBN_EFCHANGE);
    ctltest::Key(Qt::Key_Return);
    EXPECT_EQ(OwnerJournal().Codes(31).back(), CBN_ENTER);
    EXPECT_EQ(Send(combo, LM_QUERYITEMCOUNT, nullptr), 0); // Enter adds no item

    // The limit also applies to text already there: the eight characters are cut to the first
    // four.
    Send(combo, EM_SETTEXTLIMIT, MPFROMSHORT(4));
    EXPECT_EQ(Text(combo), "D:\\*");
    WinSetWindowText(combo, std::string(300, 'x').c_str());
    EXPECT_EQ(Text(combo), "xxxx");
}

TEST_F(CtlComboBoxTest, DropDownListKeepsItemHandles)
{
    HWND combo = Create(WC_COMBOBOX, "", CBS_DROPDOWNLIST, 10, 60, 200, 120, 32);
    EXPECT_FALSE(Box(combo)->isEditable());
    for (const char *item : {"pdf", "laser", "ink"}) {
        LONG index = Insert(combo, LIT_SORTASCENDING, item);
        // Each item arrives at index 0, since pdf, laser and ink come in descending order. The
        // handles set earlier must therefore move along with their items. A handle is the address
        // of the string literal, which stays valid after the loop.
        Send(combo, LM_SETITEMHANDLE, MPFROMSHORT(index), MPFROMP(item));
    }
    EXPECT_EQ(Items(combo), (std::vector<std::string>{"ink", "laser", "pdf"}));
    for (LONG i = 0; i < 3; ++i)
        EXPECT_EQ(Items(combo)[size_t(i)],
                  static_cast<const char *>(PVOIDFROMMR(WinSendMsg(combo, LM_QUERYITEMHANDLE, MPFROMSHORT(i), nullptr))));
    EXPECT_EQ(Send(combo, LM_QUERYITEMHANDLE, MPFROMSHORT(7)), 0);

    OwnerJournal().Clear();
    Send(combo, LM_SELECTITEM, MPFROMSHORT(1), MPFROMLONG(TRUE));
    EXPECT_EQ(Text(combo), "laser");
    EXPECT_EQ(OwnerJournal().Codes(32), (std::vector<USHORT>{CBN_EFCHANGE, CBN_LBSELECT}));
    // A text that names an item selects it.
    WinSetWindowText(combo, "pdf");
    // In the sorted list pdf is the last of three, hence index 2.
    EXPECT_EQ(Send(combo, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST)), 2);
    EXPECT_EQ(Send(combo, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(2)), 3);
}

} // namespace
