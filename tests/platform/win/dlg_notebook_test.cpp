// The notebook with dialogs as its pages, and the spin button: turning pages
// by message, by tab mnemonic and by Tab, the page area, the notifications,
// and the spin button's limits, values and steps.
#include "ctl_support.h"
#include "dlg_ids.h"

#include "win/notebook.h"
#include "win/spinbutton.h"
#include "win/testhooks.h"

#include <QLineEdit>
#include <QTabBar>
#include <QToolButton>

namespace {

using ctltest::Focus;
using ctltest::Key;
using ctltest::Peer;

// Exercises a dialog that holds a notebook and a spin button, with three more dialogs adopted as
// the notebook's pages. BookDlgProc serves the outer dialog and the pages alike, and notes each
// message in this journal before it handles it; the tests read the notifications back through
// Selections and Codes. SetUp clears the journal and then fills ids and pages side by side, so one
// index names the same page in both. Shown reports which page is on view. Since the journal is
// shared, a test that compares an exact sequence depends on where it was last cleared.
ctltest::Journal bookJournal;

MRESULT EXPENTRY BookDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    bookJournal.Note(hwnd, msg, mp1, mp2);
    if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == BKN_PAGESELECTED) {
        auto *psn = static_cast<PPAGESELECTNOTIFY>(mp2);
        // For this notification mp2 points to a structure of the sender that need not outlive the
        // message. The entry just noted therefore gets the new page's id in place of the pointer,
        // and Selections relies on that.
        bookJournal.entries.back().mp2 = MPFROMLONG(psn->ulPageIdNew);
    }
    if (msg == WM_COMMAND)
        return nullptr; // pages stay up whatever is pressed
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class DlgNotebookTest : public ctltest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        bookJournal.Clear();
        dlg = WinLoadDlg(HWND_DESKTOP, client, BookDlgProc, NULLHANDLE, DLG_BOOK, nullptr);
        ASSERT_NE(dlg, NULLHANDLE);
        book = WinWindowFromID(dlg, ID_BOOK);
        const char *tabs[] = {" ~Alpha", " ~Beta", " ~Gamma"};
        for (const char *tab : tabs) {
            // BKA_LAST appends, so the pages stand in the order of tabs. An id of 0 means that the
            // insertion failed.
            ULONG id = LONGFROMMR(WinSendMsg(book, BKM_INSERTPAGE, nullptr,
                                             MPFROM2SHORT(BKA_MAJOR | BKA_AUTOPAGESIZE, BKA_LAST)));
            ASSERT_NE(id, 0u);
            // The page starts as a child of the dialog; BKM_SETPAGEWINDOWHWND then hands it to the
            // notebook, which becomes its parent.
            HWND page = WinLoadDlg(dlg, dlg, BookDlgProc, NULLHANDLE, DLG_PAGE, nullptr);
            ASSERT_TRUE(WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(id), MPFROMHWND(page)));
            ASSERT_TRUE(WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(id), (MPARAM)tab));
            ids.push_back(id);
            pages.push_back(page);
        }
    }
    void TearDown() override
    {
        // Destroying the dialog takes its children along, the notebook and the pages inside it
        // included, so the pages are not destroyed one by one.
        WinDestroyWindow(dlg);
        MainWindowTest::TearDown();
    }

    int Shown() const
    {
        // The result is an index only if exactly one page is visible: -1 means none, 99 more than
        // one. With pages 0 and 2 visible, shown becomes 0 and then 99, which fails any comparison
        // with a real index.
        int shown = -1;
        for (size_t i = 0; i < pages.size(); ++i)
            if (WinIsWindowVisible(pages[i]))
                shown = shown < 0 ? int(i) : 99;
        return shown;
    }

    std::vector<ULONG> Selections() const
    {
        std::vector<ULONG> out;
        for (const ctltest::Message &m : bookJournal.Of(WM_CONTROL))
            if (SHORT2FROMMP(m.mp1) == BKN_PAGESELECTED)
                out.push_back(LONGFROMMP(m.mp2));
        return out;
    }

    HWND dlg = NULLHANDLE, book = NULLHANDLE;
    std::vector<ULONG> ids;
    std::vector<HWND> pages;
};

TEST_F(DlgNotebookTest, PagesAreAdoptedSizedAndTurnedOneAtATime)
{
    // A window counts as visible only when its parents are visible too, so the dialog has to be
    // shown before Shown can find a page.
    WinShowWindow(dlg, TRUE);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGECOUNT, nullptr, nullptr)), 3u);
    for (HWND page : pages)
        EXPECT_EQ(WinQueryWindow(page, QW_PARENT), book);
    EXPECT_EQ(Shown(), 0);
    SWP swpBook, swpPage;
    WinQueryWindowPos(book, &swpBook);
    WinQueryWindowPos(pages[0], &swpPage);
    EXPECT_GT(swpPage.cx, swpBook.cx * 9 / 10);
    // Window positions count upwards from the bottom left, so room under the page means y above 0,
    // and y + cy is its top edge.
    EXPECT_GT(swpPage.y, 0); // the tabs are below the page
    EXPECT_LE(swpPage.y + swpPage.cy, swpBook.cy);

    EXPECT_TRUE(WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(ids[2]), nullptr));
    EXPECT_EQ(Shown(), 2);
    // Only the turn made here is listed: putting the first page on view sent no selection.
    EXPECT_EQ(Selections(), std::vector<ULONG>{ids[2]});
    EXPECT_EQ(LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGEID, nullptr, MPFROMSHORT(BKA_TOP))), ids[2]);
    // BKA_NEXT goes by the page id in mp1 and not by the page on view, so it gives the second page
    // although the third is on top.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGEID, MPFROMLONG(ids[0]), MPFROMSHORT(BKA_NEXT))), ids[1]);
    EXPECT_FALSE(WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(999), nullptr));

    char sz[8] = "";
    BOOKTEXT bt{sz, sizeof(sz)};
    // The length counts the leading blank and the tilde but not the terminator: " ~Beta" is 6
    // characters and fits the 8 bytes of sz.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(book, BKM_QUERYTABTEXT, MPFROMLONG(ids[1]), &bt)), 6u);
    EXPECT_STREQ(sz, " ~Beta");

    EXPECT_TRUE(WinSendMsg(book, BKM_SETDIMENSIONS, MPFROM2SHORT(150, 40), MPFROMSHORT(BKA_MAJORTAB)));
    auto *tabs = Peer(book)->findChild<QTabBar *>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_GE(tabs->tabRect(0).width(), 150);
    EXPECT_GE(tabs->tabRect(0).height(), 40);
}

// A page lower than the page area keeps its own height at the area's top,
// so that its controls stand where its template puts them; the page buttons
// under it turn to the pages beside the one on view.
TEST_F(DlgNotebookTest, PagesKeepTheirHeightAtTheTopAndThePageButtonsTurnThem)
{
    WinShowWindow(dlg, TRUE);
    // This copy is not handed to the notebook, so it shows the height the template itself gives a
    // page.
    HWND loose = WinLoadDlg(dlg, dlg, BookDlgProc, NULLHANDLE, DLG_PAGE, nullptr);
    SWP swpOwn, swpBook;
    ASSERT_TRUE(WinQueryWindowPos(loose, &swpOwn));
    WinDestroyWindow(loose);
    WinQueryWindowPos(book, &swpBook);
    ASSERT_LT(swpOwn.cy, swpBook.cy / 2) << "the template is lower than the page area";
    QList<QToolButton *> buttons = Peer(book)->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(buttons.size(), 2u);
    // The buttons are told apart by their arrows, so the order in which findChildren returns them
    // does not matter.
    QToolButton *back = buttons[0]->arrowType() == Qt::LeftArrow ? buttons[0] : buttons[1];
    QToolButton *forward = back == buttons[0] ? buttons[1] : buttons[0];
    for (HWND page : pages) {
        SWP swp;
        WinQueryWindowPos(page, &swp);
        EXPECT_EQ(swp.cy, swpOwn.cy);
        EXPECT_GT(swp.y + swp.cy, swpBook.cy * 9 / 10) << "at the top";
        QRect buttonsAt = forward->geometry().united(back->geometry());
        // Qt measures from the top and the window positions from the bottom, hence the
        // subtraction: in a book 300 high, buttons starting at 270 have their upper edge at 30,
        // and the page must begin at 30 or above.
        EXPECT_GE(swp.y, swpBook.cy - buttonsAt.top()) << "the page buttons are under the page";
    }

    EXPECT_FALSE(back->isEnabled());
    forward->click();
    EXPECT_EQ(Shown(), 1);
    forward->click();
    EXPECT_EQ(Shown(), 2);
    EXPECT_FALSE(forward->isEnabled());
    back->click();
    EXPECT_EQ(Shown(), 1);
    EXPECT_EQ(Selections(), (std::vector<ULONG>{ids[1], ids[2], ids[1]}));
}

TEST_F(DlgNotebookTest, AltAndTheTabMnemonicTurnsThePageAndTabCrossesIntoIt)
{
    ASSERT_TRUE(ctltest::ShowActive(dlg));
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(pages[0], ID_NAME));
    // The focus is in a control of the first page, so the key has to reach the notebook from
    // inside a page. G is the letter after the tilde in " ~Gamma".
    Key(Qt::Key_G, Qt::AltModifier);
    ASSERT_TRUE(pmtest::RunUntil([&] { return Shown() == 2; }));

    // From the page's last stop Tab goes to the tabs, and from the tabs into
    // the page on view; Shift+Tab from the page's first stop back again.
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(pages[2], ID_ADD));
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focus(), book);
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focus(), WinWindowFromID(pages[2], ID_NAME));
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), book);
    // Going backwards from the tabs leaves the notebook for the control before it in the outer
    // dialog.
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), WinWindowFromID(dlg, ID_SPIN));
}

TEST_F(DlgNotebookTest, SpinButtonKeepsItsLimitsAndReportsItsSteps)
{
    HWND spin = WinWindowFromID(dlg, ID_SPIN);
    // The upper limit comes first, then the lower one. A value of 0 set afterwards is raised to
    // the lower limit, 1.
    EXPECT_TRUE(WinSendMsg(spin, SPBM_SETLIMITS, MPFROMLONG(60), MPFROMLONG(1)));
    WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(0), nullptr);
    LONG l = -1;
    EXPECT_TRUE(WinSendMsg(spin, SPBM_QUERYVALUE, &l, MPFROM2SHORT(0, SPBQ_UPDATEIFVALID)));
    EXPECT_EQ(l, 1);
    WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(30), nullptr);

    // Typed text counts only when it is a number within the limits.
    Peer(spin)->findChild<QLineEdit *>()->setText("99");
    EXPECT_FALSE(WinSendMsg(spin, SPBM_QUERYVALUE, &l, MPFROM2SHORT(0, SPBQ_UPDATEIFVALID)));
    // The refused query still fills l, with the last valid value and not with the typed 99.
    EXPECT_EQ(l, 30);
    Peer(spin)->findChild<QLineEdit *>()->setText("45");
    // SPBQ_UPDATEIFVALID also makes the typed 45 the current value, which is why the step up
    // further down ends at 46.
    EXPECT_TRUE(WinSendMsg(spin, SPBM_QUERYVALUE, &l, MPFROM2SHORT(0, SPBQ_UPDATEIFVALID)));
    EXPECT_EQ(l, 45);

    ASSERT_TRUE(ctltest::ShowActive(dlg));
    WinSetFocus(HWND_DESKTOP, spin);
    bookJournal.Clear();
    Key(Qt::Key_Up);
    std::vector<USHORT> codes;
    // Focus notifications are left out, since giving the spin button the focus may add them around
    // the step; what remains must match in order.
    for (USHORT code : bookJournal.Codes(ID_SPIN))
        if (code != SPBN_SETFOCUS && code != SPBN_KILLFOCUS)
            codes.push_back(code);
    EXPECT_EQ(codes, (std::vector<USHORT>{SPBN_UPARROW, SPBN_CHANGE, SPBN_ENDSPIN}));
    EXPECT_TRUE(WinSendMsg(spin, SPBM_QUERYVALUE, &l, MPFROM2SHORT(0, SPBQ_DONOTUPDATE)));
    EXPECT_EQ(l, 46);
}

} // namespace
