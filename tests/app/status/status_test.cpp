// The status panels on the program's main window: which refresh repaints
// which panel, what hidden panels leave alone, the disk and monitor values
// and how they are drawn, the status font, and the refresh timer.
#include "app/layout/mainwin.h"

#include "shell/fonts.h"
#include "shell/presspace.h"
#include "status/country.h"
#include "status/status.h"
#include "status/testhooks.h"
#include "win/internal.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using status::test::DiskQueryCount;
using status::test::FileQueryCount;
using status::test::PaintCount;

constexpr ULONG kAllPanels = WO_SUMMARY | WO_DISKUSAGE | WO_DISKGRAPH | WO_MONITOR | WO_DATETIME;

// A local time at second 0 of a minute, so that tests can step across
// minute boundaries where they mean to.
time_t MinuteStart()
{
    struct tm tm{};
    tm.tm_year = 126;
    tm.tm_mon = 5;
    tm.tm_mday = 15;
    tm.tm_hour = 10;
    tm.tm_min = 20;
    tm.tm_isdst = -1;
    return mktime(&tm);
}

class StatusTest : public apptest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        root = getenv("QUORVANE_ROOT");
        ctryInfo = COUNTRYINFO{};
        strcpy(ctryInfo.szThousandsSeparator, ",");
        winfo.flOptions = (winfo.flOptions & ~kAllPanels) | kAllPanels;
        winfo.clrStatusBackground = CLR_PALEGRAY;
        winfo.clrStatusText = CLR_BLACK;
        winfo.fattrsList.lMaxBaselineExt = 16;
        cyStatusLine = 24;
        iMonitorDisk = 3;
        szMonitorFile = monitorFile;
        szDateTimeFormat = dateTimeFormat;
        strcpy(dateTimeFormat, "%A, %B %d %Y - %I:%M %p");
        fClockSeconds = FALSE;
        monitorFile[0] = '\0';
        listFileCount = listTotalBytes = 0;
        ResetStatusValues();
        now = MinuteStart();
        status::test::UseClock([this] { return now; });
        ShowFrame(600, 400);
        Settle();
        status::test::ResetCounts();
    }

    void TearDown() override
    {
        status::test::UseClock({});
        szMonitorFile = szDateTimeFormat = nullptr;
        MainWindowTest::TearDown();
    }

    // One refresh as the timer gives it, then whatever it invalidated
    // painted at once.
    void Tick(int seconds = 1)
    {
        now += seconds;
        WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(TID_REFRESH), 0);
        WinUpdateWindow(hwndClient);
    }

    // Paints of everything shown so far, and a first refresh.
    void Settle()
    {
        WinSendMsg(hwndClient, WM_TIMER, 0, 0);
        pmtest::Settle(std::chrono::milliseconds(50));
        WinUpdateWindow(hwndClient);
    }

    QImage Grab()
    {
        pm::win::Window *w = pm::win::Lookup(hwndClient);
        return w && w->peer ? w->peer->grab().toImage() : QImage();
    }

    // The colours inside a rectangle (PM coordinates of the client).
    std::set<QRgb> ColoursIn(const QImage &img, RECTL rcl)
    {
        std::set<QRgb> colours;
        for (LONG y = rcl.yBottom; y < rcl.yTop; ++y)
            for (LONG x = rcl.xLeft; x < rcl.xRight; ++x)
                colours.insert(img.pixel(x, img.height() - 1 - y));
        return colours;
    }

    // A drive letter standing for a Linux folder, seen once the drives
    // have read the link.
    void LinkDrive(char letter, const fs::path &target)
    {
        fs::path link = fs::path(root) / "dosdevices" / (std::string(1, char(letter | 0x20)) + ":");
        fs::remove(link);
        fs::create_symlink(target, link);
        FSALLOCATE fsa;
        ULONG disk = ULONG(letter - 'A' + 1);
        bool exists = fs::exists(target);
        ASSERT_TRUE(pmtest::RunUntil([&] {
            APIRET rc = DosQueryFSInfo(disk, FSIL_ALLOC, &fsa, sizeof fsa);
            return exists ? rc == NO_ERROR : rc == ERROR_NOT_READY;
        }));
    }

    std::string root;
    CHAR monitorFile[CCHPATHBUF];
    CHAR dateTimeFormat[CCHPATHBUF];
    time_t now = 0;
};

// ---------------------------------------------------------------------------
// The clock

TEST_F(StatusTest, DefaultFormatRepaintsTheClockOnceAMinute)
{
    // A disk whose space never changes, so that only the clock could paint.
    LinkDrive('P', "/proc");
    iMonitorDisk = 16;
    Tick();
    status::test::ResetCounts();
    for (int i = 0; i < 58; ++i) {
        Tick();
        ASSERT_EQ(PaintCount(WO_DATETIME), 0u) << "second " << i + 2;
    }
    Tick(); // 10:21:00
    EXPECT_EQ(PaintCount(WO_DATETIME), 1u);
    EXPECT_NE(strstr(szDateTimeText, "10:21 AM"), nullptr) << szDateTimeText;
    // An idle status area paints nothing else either.
    for (ULONG fl : {WO_SUMMARY, WO_DISKUSAGE, WO_DISKGRAPH, WO_MONITOR})
        EXPECT_EQ(PaintCount(fl), 0u) << fl;
}

TEST_F(StatusTest, SecondsInTheFormatRepaintEveryTick)
{
    for (const char *format : {"%H:%M:%S", "%H:%M 100%%S"}) {
        strcpy(dateTimeFormat, format);
        fClockSeconds = FormatShowsSeconds(dateTimeFormat);
        status::test::ResetCounts();
        for (int i = 0; i < 5; ++i)
            Tick(10);
        EXPECT_EQ(PaintCount(WO_DATETIME), 5u) << format;
    }
    EXPECT_STREQ(szDateTimeText, "10:21 100%S");
}

// The refresh timer of the main thread over a clock that moves one second
// per reading and stays within one minute: a format that shows seconds
// repaints the clock again and again.
TEST_F(StatusTest, TheRefreshTimerRepaintsAClockWithSecondsEachSecond)
{
    time_t start = MinuteStart();
    for (const char *format : {"%T", "%r"}) {
        strcpy(dateTimeFormat, format);
        fClockSeconds = FormatShowsSeconds(dateTimeFormat);
        lLastMinute = 99;
        time_t next = start;
        status::test::UseClock([&next, start] { return next < start + 59 ? next++ : next; });
        status::test::ResetCounts();
        ASSERT_NE(WinStartTimer(hab, hwndClient, TID_REFRESH, 20), 0u);
        EXPECT_TRUE(pmtest::RunUntil([] { return PaintCount(WO_DATETIME) >= 3; }, std::chrono::seconds(60))) << format;
        WinStopTimer(hab, hwndClient, TID_REFRESH);
        status::test::UseClock([this] { return now; });
    }
}

TEST_F(StatusTest, ClockTextIsCutToItsPanel)
{
    std::string longFormat(60, 'x');
    longFormat += "\xC3\xA4\xC3\xA4\xC3\xA4%M";
    strcpy(dateTimeFormat, longFormat.c_str());
    lLastMinute = 99;
    Tick();
    EXPECT_EQ(strlen(szDateTimeText), 68u);
    EXPECT_EQ(std::string(szDateTimeText), longFormat.substr(0, 66) + "20");
    std::string tooLong(78, 'y');
    strcpy(dateTimeFormat, (tooLong + "\xE2\x82\xAC").c_str());
    lLastMinute = 99;
    Tick();
    EXPECT_EQ(std::string(szDateTimeText), tooLong); // the euro sign does not fit whole
}

// ---------------------------------------------------------------------------
// Hidden panels and the disk

TEST_F(StatusTest, HiddenPanelsQueryNothing)
{
    Tick();
    EXPECT_EQ(DiskQueryCount(), 1u);
    EXPECT_EQ(FileQueryCount(), 1u);

    winfo.flOptions &= ~(WO_DISKUSAGE | WO_MONITOR);
    LayoutClient(hwndClient);
    Tick();
    EXPECT_EQ(DiskQueryCount(), 2u) << "the graph alone still reads the disk";
    winfo.flOptions &= ~WO_DISKGRAPH;
    LayoutClient(hwndClient);
    Tick();
    Tick();
    EXPECT_EQ(DiskQueryCount(), 2u);
    EXPECT_EQ(FileQueryCount(), 1u);
}

TEST_F(StatusTest, DiskPanelsShowTheMonitoredDisk)
{
    // Drive C: of the test root is a real file system with space used.
    EXPECT_GT(ulDiskTotalK, 0u);
    EXPECT_EQ(strncmp(szDiskUsageText, "C: ", 3), 0) << szDiskUsageText;
    EXPECT_NE(strstr(szDiskUsageText, "% ) free"), nullptr) << szDiskUsageText;
    QImage img = Grab();
    RECTL inner = {rclDiskGraph.xLeft + 30, rclDiskGraph.yBottom + 9, rclDiskGraph.xRight - 30,
                   rclDiskGraph.yTop - 9};
    EXPECT_GT(ColoursIn(img, inner).size(), 1u) << "the used and free boxes have edges";

    // Another letter for the same file system: same space, other text.
    LinkDrive('Q', fs::path(root) / "drive_c");
    iMonitorDisk = 17;
    status::test::ResetCounts();
    Tick();
    EXPECT_EQ(strncmp(szDiskUsageText, "Q: ", 3), 0) << szDiskUsageText;
    EXPECT_EQ(PaintCount(WO_DISKUSAGE), 1u);
}

TEST_F(StatusTest, ADiskWithoutSpaceShowsAnEmptyGraphAndADash)
{
    LinkDrive('P', "/proc"); // a file system of 0 blocks
    LinkDrive('M', fs::path(root) / "no-such-folder");
    for (ULONG disk : {16u, 13u}) {
        iMonitorDisk = disk;
        Tick();
        EXPECT_EQ(ulDiskTotalK, 0u);
        EXPECT_EQ(std::string(szDiskUsageText), std::string(1, char('A' - 1 + disk)) + ": -");
        QImage img = Grab();
        RECTL inner = {rclDiskGraph.xLeft + 30, rclDiskGraph.yBottom + 9, rclDiskGraph.xRight - 30,
                       rclDiskGraph.yTop - 9};
        EXPECT_EQ(ColoursIn(img, inner).size(), 1u) << "no boxes on disk " << disk;
    }
}

// WCAG contrast of two colours: (lighter + 0.05) / (darker + 0.05) of
// their relative luminances.
double Contrast(QRgb a, QRgb b)
{
    auto luminance = [](QRgb c) {
        auto channel = [](int v) {
            double x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour most pixels of a rectangle have: a panel's or a box's face.
QRgb FaceIn(const QImage &img, RECTL rcl)
{
    std::map<QRgb, int> counts;
    for (LONG y = rcl.yBottom; y < rcl.yTop; ++y)
        for (LONG x = rcl.xLeft; x < rcl.xRight; ++x)
            counts[img.pixel(x, img.height() - 1 - y)]++;
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto &a, const auto &b) { return a.second < b.second; })->first;
}

// A desktop with a dark palette, as a dark theme gives it.
QPalette DarkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
    return p;
}

// The text of every panel stands out from its face, and the graph's used
// and free parts from each other, on a light desktop and on a dark one.
TEST_F(StatusTest, PanelColoursKeepTheirContrastInLightAndDarkPalettes)
{
    const QPalette light = QApplication::palette();
    HPS hps = WinGetPS(hwndClient);
    FONTMETRICS fm;
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    WinReleasePS(hps);
    LONG dy = fm.lMaxBaselineExt / 4 + 1;
    for (const auto &[name, palette] : {std::pair{"light", light}, std::pair{"dark", DarkPalette()}}) {
        QApplication::setPalette(palette);
        ulDiskTotalK = 1000;
        ulDiskFreeK = 500;
        strcpy(szMonitorText, "C:\\WATCHED.LOG : 1,234");
        WinInvalidateRect(hwndClient, NULL, TRUE);
        WinUpdateWindow(hwndClient);
        QImage img = Grab();
        for (const RECTL *prcl : {&rclSummary, &rclDateTime, &rclDiskUsage, &rclMonitor}) {
            RECTL inner = {prcl->xLeft + 2 * fm.lAveCharWidth, prcl->yBottom + dy,
                           prcl->xRight - 2 * fm.lAveCharWidth, prcl->yTop - dy};
            QRgb face = FaceIn(img, inner);
            double best = 1;
            for (QRgb c : ColoursIn(img, inner))
                best = std::max(best, Contrast(c, face));
            EXPECT_GE(best, 4.5) << name << " palette, panel at y " << prcl->yBottom;
        }
        // The bottom row of each box, below its edges.
        LONG h = winfo.fattrsList.lMaxBaselineExt / 2, y = rclDiskGraph.yBottom + h;
        LONG xSplit = (rclDiskGraph.xRight - h) / 2;
        QRgb used = FaceIn(img, {h + 2 * fm.lAveCharWidth, y, xSplit - 2 * fm.lAveCharWidth, y + 1});
        QRgb free = FaceIn(img, {xSplit + 2 * fm.lAveCharWidth, y, rclDiskGraph.xRight - h - 2 * fm.lAveCharWidth,
                                 y + 1});
        EXPECT_GE(Contrast(used, free), 3.0) << name << " palette: used and free parts of the graph";
    }
    QApplication::setPalette(light);
}

// ---------------------------------------------------------------------------
// The monitored file

TEST_F(StatusTest, MonitorFollowsTheFileItsSizeAndItsDisappearance)
{
    fs::path a = fs::path(root) / "drive_c" / "a.log", b = fs::path(root) / "drive_c" / "b.log";
    std::ofstream(a) << std::string(1500, 'a');
    std::ofstream(b) << std::string(1500, 'b');
    strcpy(monitorFile, "C:\\a.log");
    Tick();
    EXPECT_STREQ(szMonitorText, "C:\\a.log : 1,500");
    EXPECT_EQ(PaintCount(WO_MONITOR), 1u);
    Tick();
    EXPECT_EQ(PaintCount(WO_MONITOR), 1u) << "the same size paints nothing";

    // Another file of the same size still shows its own name.
    strcpy(monitorFile, "C:\\b.log");
    Tick();
    EXPECT_STREQ(szMonitorText, "C:\\b.log : 1,500");
    EXPECT_EQ(PaintCount(WO_MONITOR), 2u);

    std::ofstream(b, std::ios::app) << "more";
    Tick();
    EXPECT_STREQ(szMonitorText, "C:\\b.log : 1,504");

    fs::remove(b);
    Tick();
    EXPECT_STREQ(szMonitorText, "C:\\b.log") << "a file that went shows its name alone";
    std::ofstream(b) << "";
    Tick();
    EXPECT_STREQ(szMonitorText, "C:\\b.log : 0") << "and an empty file that came back its size";
}

TEST_F(StatusTest, MonitorTextOfALongNameIsCutAtAWholeCharacter)
{
    std::string name = "C:\\" + std::string(73, 'n') + "\xC3\xA4\xC3\xA4.txt";
    strcpy(monitorFile, name.c_str());
    Tick();
    EXPECT_EQ(std::string(szMonitorText), name.substr(0, 78)); // 76 + one whole two-byte letter
}

// ---------------------------------------------------------------------------
// The summary

TEST_F(StatusTest, SummaryShowsTheListTotals)
{
    listFileCount = 3;
    listTotalBytes = 3000000000u;
    CHAR sz[CCHSTATUSTEXT];
    FormatSummary(sz, sizeof sz);
    EXPECT_STREQ(sz, "3 files, 3,000,000,000 bytes - 0 files selected");
    WinInvalidateRect(hwndClient, &rclSummary, FALSE);
    WinUpdateWindow(hwndClient);
    EXPECT_EQ(PaintCount(WO_SUMMARY), 1u);
    EXPECT_EQ(PaintCount(WO_DATETIME), 0u) << "only the panels that meet the update are painted";
}

// ---------------------------------------------------------------------------
// Geometry and the status font

TEST_F(StatusTest, PanelFrameInsetIsAQuarterOfTheFontHeight)
{
    HPS hps = WinGetPS(hwndClient);
    FONTMETRICS fm;
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    RECTL rcl = {0, 0, 100, 40};
    EXPECT_EQ(DrawPanelFrame(hps, &rcl, TRUE), fm.lMaxBaselineExt / 4);
    WinReleasePS(hps);
}

TEST_F(StatusTest, AStatusFontChosenLaterRepaintsThePanelsAtOnce)
{
    hpsClient = OpenInfoPS(hwndClient, NULL);
    ASSERT_NE(hpsClient, NULLHANDLE);
    winfo.fattrsStatus = FATTRS{};
    winfo.fattrsStatus.usRecordLength = sizeof(FATTRS);
    strcpy(winfo.fattrsStatus.szFacename, "Helv");
    winfo.fattrsStatus.fsFontUse = FATTR_FONTUSE_OUTLINE;
    // 12 points at 120 dpi.
    winfo.fattrsStatus.lMaxBaselineExt = CharBoxSide(MAKEFIXED(12, 0), 120);
    winfo.fattrsStatus.lAveCharWidth = CharBoxSide(MAKEFIXED(12, 0), 120);
    EXPECT_EQ(winfo.fattrsStatus.lMaxBaselineExt, 19);
    EXPECT_TRUE(ApplyStatusFont(hwndClient));
    WinUpdateWindow(hwndClient);
    EXPECT_EQ(cyStatusLine, 38);
    EXPECT_EQ(rclSummary.yTop - rclSummary.yBottom, 38);
    EXPECT_EQ(rclStatusArea.yTop, 5 * 38);
    for (ULONG fl : {WO_SUMMARY, WO_DISKUSAGE, WO_DISKGRAPH, WO_MONITOR, WO_DATETIME})
        EXPECT_EQ(PaintCount(fl), 1u) << fl;
    EXPECT_EQ(GpiQueryCharSet(hpsClient), LCID_STATUSFONT);
    CloseInfoPS(hpsClient);
    hpsClient = NULLHANDLE;
}

TEST(CharBox, SquareInPointsAtTheDevicesResolution)
{
    struct {
        FIXED fx;
        LONG dpi, side;
    } cases[] = {{MAKEFIXED(10, 0), 96, 13}, {MAKEFIXED(12, 0), 120, 19}, {MAKEFIXED(10, 0), 300, 41},
                 {MAKEFIXED(8, 0), 96, 10}};
    for (const auto &c : cases)
        EXPECT_EQ(CharBoxSide(c.fx, c.dpi), c.side);
}

// ---------------------------------------------------------------------------
// The refresh timer

TEST_F(StatusTest, TheRefreshTimerOfTheMainThreadRefreshes)
{
    ASSERT_NE(WinStartTimer(hab, hwndClient, TID_REFRESH, 20), 0u);
    EXPECT_TRUE(pmtest::RunUntil([] { return DiskQueryCount() >= 3; }));
    WinStopTimer(hab, hwndClient, TID_REFRESH);
}

} // namespace
