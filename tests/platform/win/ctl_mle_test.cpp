// Multi-line editors: import and export through the transfer buffer in
// CF_TEXT form, lengths, the text limit and the changed flag.
#include "ctl_support.h"

#include "win/mle.h"

#include <QPlainTextEdit>

#include <string>

namespace {

using ctltest::ControlTest;
using ctltest::OwnerJournal;
using ctltest::Peer;

LONG Send(HWND hwnd, ULONG msg, MPARAM mp1 = nullptr, MPARAM mp2 = nullptr)
{
    return LONG(intptr_t(WinSendMsg(hwnd, msg, mp1, mp2)));
}

void Import(HWND mle, const std::string &text)
{
    std::string buffer = text;
    Send(mle, MLM_SETIMPORTEXPORT, buffer.data(), MPFROMLONG(LONG(buffer.size())));
    IPT ipt = 0;
    EXPECT_EQ(Send(mle, MLM_IMPORT, &ipt, MPFROMLONG(LONG(buffer.size()))), ipt);
}

// Exports the whole text as the annotation dialog does.
std::string Export(HWND mle)
{
    LONG cb = Send(mle, MLM_QUERYFORMATTEXTLENGTH, MPFROMLONG(0), MPFROMLONG(Send(mle, MLM_QUERYTEXTLENGTH)));
    std::string buffer(size_t(cb) + 1, '#');
    Send(mle, MLM_SETIMPORTEXPORT, buffer.data(), MPFROMLONG(cb));
    IPT ipt = 0;
    ULONG cbWanted = ULONG(cb);
    EXPECT_EQ(Send(mle, MLM_EXPORT, &ipt, &cbWanted), cb);
    EXPECT_EQ(cbWanted, 0u);
    EXPECT_EQ(buffer.back(), '#'); // nothing past the length
    buffer.pop_back();
    return buffer;
}

using CtlMleTest = ControlTest;

TEST_F(CtlMleTest, CfTextImportsAndExportsCrLfLineEnds)
{
    HWND mle = Create(WC_MLE, "", MLS_BORDER | MLS_VSCROLL | MLS_WORDWRAP, 10, 10, 200, 100, 40);
    ASSERT_NE(mle, NULLHANDLE);
    Send(mle, MLM_FORMAT, MPFROMSHORT(MLFIE_CFTEXT));
    Send(mle, MLM_SETTEXTLIMIT, MPFROMLONG(-1));

    struct Case {
        std::string in, shown, out;
    } cases[] = {
        {"", "", ""},
        {"one", "one", "one"},
        {"one\r\ntwo", "one\ntwo", "one\r\ntwo"},
        {"one\r\ntwo\r\n", "one\ntwo\n", "one\r\ntwo\r\n"},
        {"one\r\n\r\nthree", "one\n\nthree", "one\r\n\r\nthree"},
        {"lf\nonly", "lf\nonly", "lf\r\nonly"},    // a line feed alone is a line end
        {"\xc3\xa9t\xc3\xa9\r\nx", "\xc3\xa9t\xc3\xa9\nx", "\xc3\xa9t\xc3\xa9\r\nx"},
    };
    for (const Case &c : cases) {
        WinSetWindowText(mle, "");
        Import(mle, c.in);
        EXPECT_EQ(qobject_cast<QPlainTextEdit *>(Peer(mle))->toPlainText().toStdString(), c.shown) << c.in;
        EXPECT_EQ(Send(mle, MLM_QUERYTEXTLENGTH), LONG(c.shown.size())) << c.in;
        EXPECT_EQ(Export(mle), c.out) << c.in;
    }

    // An export into a small buffer stops before a line end it cannot hold
    // whole and goes on from there.
    WinSetWindowText(mle, "ab\ncd");
    char small[3];
    Send(mle, MLM_SETIMPORTEXPORT, small, MPFROMLONG(3));
    IPT ipt = 0;
    ULONG cb = 3;
    EXPECT_EQ(Send(mle, MLM_EXPORT, &ipt, &cb), 2);
    EXPECT_EQ(ipt, 2);
    EXPECT_EQ(std::string(small, 2), "ab");
}

TEST_F(CtlMleTest, ChangedFlagAndLimit)
{
    HWND mle = Create(WC_MLE, "first", MLS_BORDER, 10, 10, 200, 100, 41);
    EXPECT_FALSE(Send(mle, MLM_QUERYCHANGED));
    OwnerJournal().Clear();
    Import(mle, "x");
    EXPECT_TRUE(Send(mle, MLM_QUERYCHANGED));
    EXPECT_TRUE(Send(mle, MLM_QUERYCHANGED)); // querying leaves the flag
    EXPECT_EQ(OwnerJournal().Codes(41), std::vector<USHORT>{MLN_CHANGE});
    EXPECT_TRUE(Send(mle, MLM_SETCHANGED, MPFROMLONG(FALSE)));
    EXPECT_FALSE(Send(mle, MLM_QUERYCHANGED));

    QTest::keyClicks(Peer(mle), "typed");
    EXPECT_TRUE(Send(mle, MLM_QUERYCHANGED));

    // The default limit holds what is typed and imported; -1 lifts it.
    WinSetWindowText(mle, "");
    EXPECT_EQ(Send(mle, MLM_QUERYTEXTLIMIT), MLE_DEFAULT_LIMIT);
    Import(mle, std::string(MLE_DEFAULT_LIMIT + 10, 'a'));
    EXPECT_EQ(Send(mle, MLM_QUERYTEXTLENGTH), MLE_DEFAULT_LIMIT);
    QTest::keyClicks(Peer(mle), "zz");
    EXPECT_EQ(Send(mle, MLM_QUERYTEXTLENGTH), MLE_DEFAULT_LIMIT);
    Send(mle, MLM_SETTEXTLIMIT, MPFROMLONG(-1));
    Import(mle, std::string(10000, 'b'));
    EXPECT_EQ(Send(mle, MLM_QUERYTEXTLENGTH), MLE_DEFAULT_LIMIT + 10000);
}

} // namespace
