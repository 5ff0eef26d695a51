// Static controls: the PM text kept with its mnemonic marker, shown as Qt
// shows it, and icons that take the system size.
#include "ctl_support.h"

#include <QLabel>

#include <cstring>

namespace {

using ctltest::ControlTest;
using ctltest::Peer;

using CtlStaticTest = ControlTest;

TEST_F(CtlStaticTest, TextKeepsItsMarkerAndShowsItOnlyWithMnemonicStyle)
{
    struct Case {
        const char *text;
        ULONG style;
        const char *shown;
    } cases[] = {
        {"~Name:", SS_TEXT | DT_MNEMONIC, "Name:"}, // no control to focus yet: no underline
        {"A & ~B", SS_TEXT, "A & ~B"},
        {"C:\\~~x ~Name", SS_TEXT | DT_MNEMONIC, "C:\\~x Name"}, // "~~" is one "~"
    };
    for (const Case &c : cases) {
        HWND label = Create(WC_STATIC, c.text, c.style, 0, 0, 100, 10, 999);
        EXPECT_EQ(qobject_cast<QLabel *>(Peer(label))->text(), QString::fromUtf8(c.shown));
        char buffer[32];
        EXPECT_EQ(WinQueryWindowText(label, sizeof buffer, buffer), LONG(std::strlen(c.text)));
        EXPECT_STREQ(buffer, c.text);
        WinDestroyWindow(label);
    }
}

TEST_F(CtlStaticTest, SetHandleShowsAnIconOfTheSystemSize)
{
    HWND icon = Create(WC_STATIC, "", SS_ICON, 10, 10, 0, 0, 999);
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(icon, &swp));
    EXPECT_EQ(swp.cx, WinQuerySysValue(HWND_DESKTOP, SV_CXICON));
    EXPECT_EQ(swp.cy, WinQuerySysValue(HWND_DESKTOP, SV_CYICON));

    HPOINTER hptr = WinQuerySysPointer(HWND_DESKTOP, SPTR_ICONWARNING, FALSE);
    EXPECT_TRUE(WinSendMsg(icon, SM_SETHANDLE, MPFROMLONG(hptr), nullptr));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(icon, SM_QUERYHANDLE, nullptr, nullptr)), hptr);
    EXPECT_FALSE(qobject_cast<QLabel *>(Peer(icon))->pixmap().isNull());
}

} // namespace
