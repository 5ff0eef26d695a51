// Status panels switched on and off on the System Area page of the settings
// notebook of the started program: after the toggles and a few ticks of the
// refresh timer, the status area shows what a paint of the whole client
// shows, so every panel holds its own value where the layout put it.
#include "app/shell/shelltest.h"

#include "ids.h"
#include "shell/layout.h"
#include "shell/settings.h"
#include "status/status.h"
#include "status/testhooks.h"
#include "win/internal.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace {

using shelltest::RunUntil;

// The panel check boxes of the System Area page.
enum : USHORT { CHK_DATETIME = 1012, CHK_DISKUSAGE = 1013, CHK_DISKGRAPH = 1014, CHK_MONITOR = 1015, CHK_SUMMARY = 1026 };

class StatusToggleTest : public shelltest::RootTest {
protected:
    void SetUp() override
    {
        RootTest::SetUp();
        PrfWriteProfileString(HINI_USERPROFILE, PRF_APP, PRF_KEY_INILOC, "C:\\OS2");
        // A clock that stands still: only the toggles change the panels.
        status::test::UseClock([] { return time_t(1781504400); });
        char name[] = "quorvane";
        char *argv[] = {name, nullptr};
        ULONG exitCode = 0;
        running = StartUp(1, argv, &exitCode);
        ASSERT_TRUE(running);
    }

    void TearDown() override
    {
        if (running) {
            WinPostMsg(hwndClient, WM_CLOSE, 0, 0);
            RunMessageLoop();
            ShutDown();
        }
        status::test::UseClock({});
        RootTest::TearDown();
    }

    // Opens the notebook with its menu command, clicks the check boxes of
    // the System Area page in turn and closes the notebook.
    static void ClickPanels(const std::vector<USHORT> &ids)
    {
        bool ran = false;
        pm::test::AnswerNextDialog([&](HWND hwndDlg) {
            HWND hwndPage = SystemPage(hwndDlg);
            EXPECT_NE(hwndPage, NULLHANDLE);
            for (USHORT id : ids)
                WinSendDlgItemMsg(hwndPage, id, BM_CLICK, 0, 0);
            ran = true;
            WinPostMsg(hwndDlg, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        });
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_SETTINGS), 0);
        EXPECT_TRUE(ran);
    }

    static HWND SystemPage(HWND hwndDlg)
    {
        HWND hwndBook = WinWindowFromID(hwndDlg, ID_NOTEBOOK);
        ULONG id = LONGFROMMR(WinSendMsg(hwndBook, BKM_QUERYPAGEID, 0, MPFROMSHORT(BKA_FIRST)));
        for (; id; id = LONGFROMMR(WinSendMsg(hwndBook, BKM_QUERYPAGEID, MPFROMLONG(id), MPFROMSHORT(BKA_NEXT)))) {
            HWND hwndPage = (HWND)(uintptr_t)WinSendMsg(hwndBook, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(id), 0);
            if (WinQueryWindowUShort(hwndPage, QWS_ID) == DLG_PAGESYSTEM)
                return hwndPage;
        }
        return NULLHANDLE;
    }

    // The status area as it was last painted: the window's backing store,
    // not a fresh rendering of it.
    static QImage ShownStatusArea()
    {
        QWidget *peer = pm::win::Lookup(hwndClient)->peer;
        QWidget *top = peer->window();
        QPoint at = peer->mapTo(top, QPoint(0, peer->height() - rclStatusArea.yTop));
        return QGuiApplication::primaryScreen()
            ->grabWindow(top->winId(), at.x(), at.y(), rclStatusArea.xRight, rclStatusArea.yTop)
            .toImage();
    }

    // The refresh timer ticks twice; then what the status area shows is
    // what a paint of the whole client shows.
    static void ExpectEveryPanelShowsItsValue(const std::string &what)
    {
        WinStartTimer(hab, hwndClient, TID_REFRESH, 50);
        ULONG cRefreshes = status::test::RefreshCount();
        ASSERT_TRUE(RunUntil([&] { return status::test::RefreshCount() >= cRefreshes + 2; }, std::chrono::seconds(60)));
        WinStopTimer(hab, hwndClient, TID_REFRESH);
        WinUpdateWindow(hwndClient);
        QImage shown = ShownStatusArea();
        ASSERT_FALSE(shown.isNull());
        WinInvalidateRect(hwndClient, nullptr, TRUE);
        WinUpdateWindow(hwndClient);
        EXPECT_TRUE(shown == ShownStatusArea()) << what;
    }

    bool running = false;
};

TEST_F(StatusToggleTest, EveryPanelShowsItsOwnValueAfterTheToggles)
{
    // A first start shows the clock, the disk usage text and the summary.
    ASSERT_EQ(winfo.flOptions & (WO_SUMMARY | WO_DISKUSAGE | WO_DISKGRAPH | WO_MONITOR | WO_DATETIME),
              ULONG(WO_SUMMARY | WO_DISKUSAGE | WO_DATETIME));
    const struct {
        const char *what;
        std::vector<USHORT> clicks;
    } steps[] = {
        {"disk usage off under the summary", {CHK_DISKUSAGE}},
        {"graph and monitor on together", {CHK_DISKGRAPH, CHK_MONITOR}},
        {"disk usage on, clock off", {CHK_DISKUSAGE, CHK_DATETIME}},
        {"summary and graph off", {CHK_SUMMARY, CHK_DISKGRAPH}},
        {"the clock alone", {CHK_DISKUSAGE, CHK_MONITOR, CHK_DATETIME}},
        {"everything on", {CHK_SUMMARY, CHK_DISKUSAGE, CHK_DISKGRAPH, CHK_MONITOR}},
    };
    for (const auto &step : steps) {
        ClickPanels(step.clicks);
        ExpectEveryPanelShowsItsValue(step.what);
    }
    EXPECT_EQ(winfo.flOptions & (WO_SUMMARY | WO_DISKUSAGE | WO_DISKGRAPH | WO_MONITOR | WO_DATETIME),
              ULONG(WO_SUMMARY | WO_DISKUSAGE | WO_DISKGRAPH | WO_MONITOR | WO_DATETIME));
}

} // namespace
