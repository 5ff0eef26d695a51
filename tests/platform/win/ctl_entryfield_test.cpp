// Entry fields: byte limits, the changed flag, notifications to the owner
// and selection offsets in UTF-8 bytes.
#include "ctl_support.h"

#include <QLineEdit>

#include <string>

namespace {

using ctltest::ControlTest;
using ctltest::OwnerJournal;
using ctltest::Peer;

// Here the window's peer is the QLineEdit itself; the cast gives null for a window of another
// kind.
QLineEdit *Edit(HWND hwnd)
{
    return qobject_cast<QLineEdit *>(Peer(hwnd));
}

std::string Text(HWND hwnd)
{
    char buffer[1024];
    WinQueryWindowText(hwnd, sizeof buffer, buffer);
    return buffer;
}

// Asking resets the flag, so every call is a step of the test: a second one without a change in
// between gives false.
bool Changed(HWND hwnd)
{
    return WinSendMsg(hwnd, EM_QUERYCHANGED, nullptr, nullptr) != nullptr;
}

using CtlEntryFieldTest = ControlTest;

// Lengths are bytes, not characters. Of the 400 bytes of accents 258 stay, which is 129 whole
// characters; a limit of 258 or 259 gives the same cut, because a two-byte character is kept whole
// or dropped.
TEST_F(CtlEntryFieldTest, TextIsLimitedInUtf8BytesAndNeverSplitsACharacter)
{
    HWND field = Create(WC_ENTRYFIELD, "", ES_MARGIN, 10, 10, 200, 20, 20);
    ASSERT_TRUE(WinSetWindowText(field, std::string(300, 'a').c_str()));
    EXPECT_EQ(WinQueryWindowTextLength(field), ENTRYFIELD_DEFAULT_LIMIT);

    std::string accents;
    for (int i = 0; i < 200; ++i)
        accents += "\xc3\xa9"; // two bytes each
    WinSetWindowText(field, accents.c_str());
    EXPECT_EQ(WinQueryWindowTextLength(field), 258);
    EXPECT_EQ(Edit(field)->text(), QString(129, QChar(0xe9)));

    // A lower limit cuts the text; typing at the limit adds nothing and a
    // paste is shortened to what fits.
    EXPECT_TRUE(WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(10), nullptr));
    // Ten bytes are five accented characters.
    EXPECT_EQ(Text(field), accents.substr(0, 10));
    QTest::keyClicks(Edit(field), "xyz");
    EXPECT_EQ(Text(field), accents.substr(0, 10));
    WinSetWindowText(field, "12345678");
    // Puts the cursor at the end without selecting, so the insert appends. Eight of ten bytes are
    // in use, which leaves room for just "ab".
    Edit(field)->end(false);
    Edit(field)->insert("abcdef");
    EXPECT_EQ(Text(field), "12345678ab");

    // A one-byte buffer still gets a terminated (empty) text.
    char one[1] = {'x'};
    EXPECT_EQ(WinQueryWindowText(field, 1, one), 0);
    EXPECT_EQ(one[0], '\0');
}

TEST_F(CtlEntryFieldTest, QueryChangedAnswersTrueOnceAfterEachChange)
{
    HWND field = Create(WC_ENTRYFIELD, "proposal", ES_MARGIN, 10, 10, 200, 20, 20);
    EXPECT_EQ(Text(field), "proposal");
    EXPECT_FALSE(Changed(field)); // the text given at creation is no change

    WinSetWindowText(field, "by the program");
    EXPECT_TRUE(Changed(field));
    EXPECT_FALSE(Changed(field));

    QTest::keyClicks(Edit(field), "!");
    EXPECT_EQ(Text(field), "by the program!");
    EXPECT_TRUE(Changed(field));
    EXPECT_FALSE(Changed(field));
}

// Kept apart from OwnerJournal, so the test can compare what the subclass saw with what reached
// the procedure behind it.
ctltest::Journal subclassJournal;
// Must be set before the owner gets its next message, since OwnerSubclass calls through it without
// a check.
PFNWP ownerClassProc = nullptr;

// Notes the message and then passes it on; if it kept a message back, OwnerJournal would miss it.
MRESULT EXPENTRY OwnerSubclass(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    subclassJournal.Note(hwnd, msg, mp1, mp2);
    return ownerClassProc(hwnd, msg, mp1, mp2);
}

TEST_F(CtlEntryFieldTest, ChangeAndFocusNotificationsReachTheOwnerThroughItsSubclass)
{
    ASSERT_TRUE(ctltest::ShowActive(owner));
    HWND field = Create(WC_ENTRYFIELD, "", ES_MARGIN | WS_TABSTOP, 10, 50, 200, 20, 21);
    HWND other = Create(WC_ENTRYFIELD, "", ES_MARGIN | WS_TABSTOP, 10, 10, 200, 20, 22);
    subclassJournal.Clear();
    // Subclasses the owner only after both fields exist, so the journal starts with the focus
    // change below.
    ownerClassProc = WinSubclassWindow(owner, OwnerSubclass);

    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, field));
    WinSetWindowText(field, "abc");
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, other));

    std::vector<USHORT> expected{EN_SETFOCUS, EN_CHANGE, EN_KILLFOCUS};
    EXPECT_EQ(subclassJournal.Codes(21), expected);
    EXPECT_EQ(OwnerJournal().Codes(21), expected);
    for (const ctltest::Message &m : subclassJournal.Of(WM_CONTROL)) {
        if (SHORT1FROMMP(m.mp1) == 21) {
            EXPECT_EQ(HWNDFROMMP(m.mp2), field);
        }
    }
    // The second field still has the focus, so it has reported gaining it but not losing it.
    EXPECT_EQ(subclassJournal.Codes(22), std::vector<USHORT>{EN_SETFOCUS});
}

TEST_F(CtlEntryFieldTest, SelectionOffsetsCountBytes)
{
    // The literal is in two parts because b is a hex digit and would otherwise be read as part of
    // the escape before it. The bytes are a at 0, the accented letter at 1 and 2, and b at 3.
    HWND field = Create(WC_ENTRYFIELD, "a\xc3\xa9" "b", ES_MARGIN, 10, 10, 200, 20, 20);
    // Byte offsets 1 to 3 cover one character, the accented one.
    EXPECT_TRUE(WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(1, 3), nullptr));
    EXPECT_EQ(Edit(field)->selectedText(), QString(QChar(0xe9)));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(field, EM_QUERYSEL, nullptr, nullptr)), LONGFROMMR(MRFROM2SHORT(1, 3)));

    // An end of 0xffff selects up to the end of the text, and the query then answers the real end,
    // 4 bytes for three characters.
    WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(0, 0xffff), nullptr);
    EXPECT_EQ(Edit(field)->selectedText(), Edit(field)->text());
    EXPECT_EQ(LONGFROMMR(WinSendMsg(field, EM_QUERYSEL, nullptr, nullptr)), LONGFROMMR(MRFROM2SHORT(0, 4)));
}

TEST_F(CtlEntryFieldTest, StylesAndReadOnlyMessages)
{
    HWND secret = Create(WC_ENTRYFIELD, "pw", ES_UNREADABLE | ES_RIGHT, 10, 100, 100, 20, 23);
    EXPECT_EQ(Edit(secret)->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(Edit(secret)->alignment() & Qt::AlignRight);

    HWND field = Create(WC_ENTRYFIELD, "", ES_READONLY, 10, 50, 100, 20, 24);
    EXPECT_TRUE(WinSendMsg(field, EM_QUERYREADONLY, nullptr, nullptr));
    QTest::keyClicks(Edit(field), "typed");
    EXPECT_EQ(Text(field), "");
    EXPECT_TRUE(WinSendMsg(field, EM_SETREADONLY, MPFROMSHORT(FALSE), nullptr)); // it was read-only
    QTest::keyClicks(Edit(field), "typed");
    EXPECT_EQ(Text(field), "typed");

    // The margin's frame lies around the rectangle asked for.
    HWND framed = Create(WC_ENTRYFIELD, "", ES_MARGIN, 50, 10, 100, 16, 25);
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(framed, &swp));
    // The margin's width is taken from how far the left edge moved, not assumed. With a width of
    // 3, for example, x would be 47, y 7, cx 106 and cy 22.
    LONG m = 50 - swp.x;
    EXPECT_GT(m, 0);
    EXPECT_EQ(swp.y, 10 - m);
    EXPECT_EQ(swp.cx, 100 + 2 * m);
    EXPECT_EQ(swp.cy, 16 + 2 * m);
}

} // namespace
