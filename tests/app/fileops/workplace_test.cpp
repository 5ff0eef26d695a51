// The Workplace commands on the program as start-up makes it: the selected
// files handed to the desktop's opener (the recorder), a double click, the
// properties notebooks, and the system folders of the OS/2 folders menu.
#include "app/launcher/launchertest.h"

#include "fileops/workplace.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <QApplication>
#include <QStringList>
#include <QWidget>

namespace {

using launchertest::LauncherTest;
namespace fs = std::filesystem;

// Tests here run with four process-wide environment variables replaced, so SetUp saves each one
// and TearDown puts it back. Start() is left to the tests, so the program starts with the
// replacements already in place.
class WorkplaceCommandTest : public LauncherTest {
protected:
    void SetUp() override
    {
        LauncherTest::SetUp();
        // Nothing on PATH or in the desktop's menu serves the system
        // objects; the recorder stands in for the opener.
        for (const char *name : kVariables)
            saved.emplace_back(name, getenv(name) ? std::optional<std::string>(getenv(name)) : std::nullopt);
        setenv("QUORVANE_OPENER", recorder::Program(), 1);
        for (const char *name : {"PATH", "XDG_DATA_DIRS", "XDG_DATA_HOME"})
            setenv(name, (root / "nothing").c_str(), 1);
    }

    void TearDown() override
    {
        // Notebooks that a test leaves open are top-level windows of their own, so they are closed
        // here before the main window goes. The list is returned by value, so closing windows
        // inside the loop does not disturb it.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "quorvane-properties")
                w->close();
        // An empty optional stands for a variable that was not set. It is removed again, since
        // setting it to "" would leave it present.
        for (const auto &[name, value] : saved)
            value ? (void)setenv(name, value->c_str(), 1) : (void)unsetenv(name);
        LauncherTest::TearDown();
    }

    // Each call covers one message box, so a test calls it once per expected box, and before the
    // command, because WinSendMsg returns only after the box has been answered.
    static void AnswerOk()
    {
        pm::test::AnswerNextMessageBox([](const pm::test::MessageBoxRecord &) { return ULONG(MBID_OK); });
    }

    // Flattens the arguments of the starts into one list, in record order. This hides how the
    // files were spread over the starts, so a test that cares checks the size of each Args() too.
    static std::vector<std::string> Opened(const std::vector<recorder::Record> &records)
    {
        std::vector<std::string> files;
        for (const auto &r : records)
            for (const std::string &arg : r.Args())
                files.push_back(arg);
        return files;
    }

    // TearDown restores just what is named here, so a variable that SetUp changes must be in this
    // list.
    static constexpr const char *kVariables[] = {"QUORVANE_OPENER", "PATH", "XDG_DATA_DIRS", "XDG_DATA_HOME"};
    std::vector<std::pair<const char *, std::optional<std::string>>> saved;
};

// The deleted file is still a selected record, so the command meets it between two good ones:
// a.txt and c.txt must each get a start, and gone.txt one message.
TEST_F(WorkplaceCommandTest, WpsOpenSkipsADeletedFileWithOneMessage)
{
    Start();
    SelectFiles({"a.txt", "gone.txt", "c.txt"});
    fs::remove(DriveC() / "gone.txt");
    AnswerOk();
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_WPSOPEN), 0);
    auto got = WaitForRecords(2);
    EXPECT_EQ(Opened(got), (std::vector<std::string>{Linux("a.txt"), Linux("c.txt")}));
    for (const auto &r : got)
        EXPECT_EQ(r.Args().size(), 1u) << "one file per start, as one argument";
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Error getting Workplace connection."});
    EXPECT_EQ(pm::test::MessageBoxLog().at(0).caption, "Quorvane");
}

// An opener that cannot open the file (xdg-open's status 4 for a failed
// action) or that is not installed: WPS open names each file and says why,
// and goes on with the next.
TEST_F(WorkplaceCommandTest, WpsOpenReportsAnOpenerThatFailsOrIsMissing)
{
    Start();
    const fs::path failing = root / "failing-opener";
    // The temporary stream closes the script at the end of this statement, which has to happen
    // before it is run.
    std::ofstream(failing) << "#!/bin/sh\nexit 4\n";
    fs::permissions(failing, fs::perms::owner_all);
    SelectFiles({"a.txt", "c.txt"});
    const struct {
        std::string opener;
        std::string reason;
    } cases[] = {
        {failing.string(), "the program that opens files reported a failure (exit status 4)."},
        {(root / "no-such-opener").string(), "no program that opens files is installed."},
    };
    for (const auto &c : cases) {
        // Set after Start(), so the test also relies on the opener being looked up anew at each
        // command.
        setenv("QUORVANE_OPENER", c.opener.c_str(), 1);
        pm::test::ClearMessageBoxLog();
        AnswerOk();
        AnswerOk();
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_WPSOPEN), 0);
        EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Couldn't open C:\\a.txt: " + c.reason,
                                                            "Couldn't open C:\\c.txt: " + c.reason}))
            << c.opener;
    }
}

TEST_F(WorkplaceCommandTest, DoubleClickOpensEverySelectedRecord)
{
    Start();
    SelectFiles({"one.txt", "two words.txt", "dir/three.txt"});
    // No record is passed with CN_ENTER (mp2 is 0), so what opens comes from the selection.
    WinSendMsg(hwndClient, WM_CONTROL, MPFROM2SHORT(ID_LISTWND, CN_ENTER), 0);
    auto got = WaitForRecords(3);
    auto opened = Opened(got);
    // Sorted so the check does not depend on the order in which the three starts were recorded.
    // The paths share a prefix, so dir/three.txt sorts first.
    std::sort(opened.begin(), opened.end());
    std::vector<std::string> want{Linux("dir/three.txt"), Linux("one.txt"), Linux("two words.txt")};
    EXPECT_EQ(opened, want);
    EXPECT_TRUE(pm::test::MessageBoxLog().empty());
}

TEST_F(WorkplaceCommandTest, WpsSettingsOpensANotebookPerSelectedFile)
{
    Start();
    SelectFiles({"a.txt", "b.txt"});
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_WPSSETTINGS), 0);
    QStringList shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "quorvane-properties" && w->isVisible())
            shown << w->windowTitle();
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"a.txt - Properties", "b.txt - Properties"}));
    EXPECT_TRUE(recorder::Read(records).empty()) << "settings start nothing";
}

TEST_F(WorkplaceCommandTest, AnIdThisMachineCannotServeShowsTheMessage)
{
    Start();
    AnswerOk();
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_FOLDERGAMES), 0);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Error getting Workplace connection."});
    EXPECT_EQ(pm::test::MessageBoxLog().at(0).hwndOwner, hwndClient);

    // The drives folder is a real directory, so this command goes through after the refused one
    // and hands the opener a single path.
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_FOLDERDRIVES), 0);
    auto got = WaitForRecords(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Args(), std::vector<std::string>{(root / "dosdevices").string()});
}

TEST_F(WorkplaceCommandTest, EveryFoldersCommandNamesItsObjectId)
{
    static const std::pair<USHORT, const char *> aIds[] = {
        {IDM_FOLDERSYSTEM, "<WP_OS2SYS>"},  {IDM_FOLDERDRIVES, "<WP_DRIVES>"},   {IDM_FOLDERSTARTUP, "<WP_START>"},
        {IDM_FOLDERSETUP, "<WP_CONFIG>"},   {IDM_FOLDERFONTS, "<WP_FNTPAL>"},    {IDM_FOLDERCOLORS, "<WP_CLRPAL>"},
        {IDM_FOLDERSCHEMES, "<WP_SCHPAL>"}, {IDM_FOLDERPROMPTS, "<WP_PROMPTS>"}, {IDM_FOLDERGAMES, "<WP_GAMES>"},
        {IDM_FOLDERTOOLS, "<WP_TOOLS>"},
    };
    for (const auto &[idCommand, pszId] : aIds)
        EXPECT_STREQ(SystemObjectOfCommand(idCommand), pszId);
    // A command that is no folder command yields null rather than an empty string.
    EXPECT_EQ(SystemObjectOfCommand(IDM_WPSOPEN), nullptr);
}

} // namespace
