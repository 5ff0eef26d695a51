// What a screen reader finds on the started program, read through Qt's
// accessibility interfaces as AT-SPI reads them: the program buttons by
// their titles, the file list by its name, each status panel as a text
// with its current value, and the controls of a dialog by their labels.
#include "shelltest.h"

#include "filelist/filerec.h"
#include "filelist/find.h"
#include "ids.h"
#include "launcher/progentry.h"
#include "shell/layout.h"
#include "shell/settings.h"
#include "status/status.h"
#include "win/internal.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include <map>
#include <string>

namespace {

using shelltest::RootTest;
using shelltest::RunUntil;

QAccessibleInterface *Accessible(QObject *o)
{
    return QAccessible::queryAccessibleInterface(o);
}

std::string Name(QAccessibleInterface *iface)
{
    return iface ? iface->text(QAccessible::Name).toStdString() : std::string("(none)");
}

QWidget *PeerOf(HWND hwnd)
{
    pm::win::Window *w = pm::win::Lookup(hwnd);
    return w ? w->peer.data() : nullptr;
}

class AccessibleTest : public RootTest {
protected:
    void SetUp() override
    {
        RootTest::SetUp();
        PrfWriteProfileString(HINI_USERPROFILE, PRF_APP, PRF_KEY_INILOC, "C:\\OS2");
        char name[] = "quorvane";
        char *argv[] = {name, nullptr};
        ULONG exitCode = 0;
        running = StartUp(1, argv, &exitCode);
        ASSERT_TRUE(running);
        WinUpdateWindow(hwndClient);
    }

    void TearDown() override
    {
        if (running) {
            WinPostMsg(hwndClient, WM_CLOSE, 0, 0);
            RunMessageLoop();
            ShutDown();
        }
        RootTest::TearDown();
    }

    // The status panels the client's accessible object holds: description
    // (what the panel is) to name (what it shows).
    static std::map<std::string, std::string> StatusTexts()
    {
        std::map<std::string, std::string> texts;
        QAccessibleInterface *client = Accessible(PeerOf(hwndClient));
        for (int i = 0; client && i < client->childCount(); ++i) {
            QAccessibleInterface *c = client->child(i);
            if (c && c->role() == QAccessible::StaticText && !c->object()) {
                EXPECT_EQ(c->text(QAccessible::Value), c->text(QAccessible::Name));
                EXPECT_EQ(c->parent(), client);
                EXPECT_EQ(client->indexOfChild(c), i);
                texts[c->text(QAccessible::Description).toStdString()] = Name(c);
            }
        }
        return texts;
    }

    bool running = false;
};

TEST_F(AccessibleTest, ProgramButtonsAreNamedByTheirTitles)
{
    int buttons = 0;
    for (PPROGENTRY p = NextProgramEntry(NULL); p; p = NextProgramEntry(p), ++buttons) {
        QAccessibleInterface *iface = Accessible(PeerOf(p->hwndButton));
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::Button);
        EXPECT_EQ(Name(iface), p->pszTitle);
        EXPECT_NE(std::string(p->pszTitle), "");
    }
    EXPECT_GT(buttons, 0);

    // A title edited later renames the button.
    PPROGENTRY p = NextProgramEntry(NULL);
    ASSERT_TRUE(SetProgramEntry(p, "My editor", p->pszWorkDir, p->pszOpenDir, p->pszFileMask, p->pszParams,
                                p->pszIconFile, p->idSession));
    EXPECT_EQ(Name(Accessible(PeerOf(p->hwndButton))), "My editor");
}

TEST_F(AccessibleTest, TheFileListIsNamed)
{
    QWidget *peer = PeerOf(hwndList);
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(Name(Accessible(peer)), "File list");
    auto views = peer->findChildren<QAbstractItemView *>();
    ASSERT_FALSE(views.isEmpty());
    for (QAbstractItemView *v : views)
        EXPECT_EQ(Name(Accessible(v)), "File list") << v->metaObject()->className();
}

TEST_F(AccessibleTest, StatusPanelsAreTextsWithTheirCurrentValues)
{
    winfo.flOptions |= WO_SUMMARY | WO_DISKUSAGE | WO_DISKGRAPH | WO_DATETIME;
    winfo.flOptions &= ~WO_MONITOR;
    WinSendMsg(hwndClient, WM_SIZE, 0, 0);
    WinSendMsg(hwndClient, WM_TIMER, 0, 0);
    WinInvalidateRect(hwndClient, NULL, FALSE);
    ASSERT_TRUE(RunUntil([] { return StatusTexts().size() == 4; }));
    std::map<std::string, std::string> texts = StatusTexts();
    CHAR szSummary[CCHSTATUSTEXT];
    FormatSummary(szSummary, sizeof szSummary);
    EXPECT_EQ(texts["File list summary"], szSummary);
    EXPECT_EQ(texts["Disk usage"], szDiskUsageText);
    EXPECT_EQ(texts["Date and time"], szDateTimeText);
    EXPECT_NE(texts["Disk usage graph"].find("% used"), std::string::npos) << texts["Disk usage graph"];
    EXPECT_EQ(texts.count("Monitored file"), 0u) << "a hidden panel is not there";

    // A changed value is read as it is now.
    listFileCount = 3;
    WinInvalidateRect(hwndClient, &rclSummary, FALSE);
    EXPECT_TRUE(RunUntil([] { return StatusTexts()["File list summary"].rfind("3 files, ", 0) == 0; }));
    listFileCount = 0;
}

TEST_F(AccessibleTest, DialogControlsAreNamedByTheLabelBeforeThem)
{
    std::string patternName;
    pm::test::AnswerNextDialog([&](HWND hwndDlg) {
        QWidget *peer = PeerOf(WinWindowFromID(hwndDlg, ID_FINDPATTERN));
        QComboBox *box = peer ? peer->findChild<QComboBox *>() : nullptr;
        // Qt on Linux names a combination box by its text: the field in it,
        // where the focus and the typing go, carries the label.
        patternName = box && box->lineEdit() ? Name(Accessible(box->lineEdit())) : "(no field)";
        WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    });
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_FINDFILES), MPFROM2SHORT(CMDSRC_MENU, 0));
    EXPECT_EQ(patternName, "Find");
}

} // namespace
