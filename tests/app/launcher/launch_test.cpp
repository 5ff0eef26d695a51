// Launches as the recorder sees them: the expanded parameters, the prompt,
// the files of a browser one start at a time or all at once, quoting, the
// working directory and the seamless path through a program object.
#include "launchertest.h"

#include "hm/hminternal.h"

#include <sys/stat.h>

namespace {

using launchertest::LauncherTest;
using launchertest::Words;
namespace fs = launchertest::fs;

// Answers the parameter prompt: checks what it shows, types text and
// presses OK, or Cancel when text is null.
void AnswerPrompt(std::string *shownTitle, std::string *shownPrompt, const char *text)
{
    // The callback holds copies of the pointers, not of the strings, so what they point to must
    // stay valid until the dialog has been shown.
    pm::test::AnswerNextDialog([=](HWND hwndDlg) {
        char sz[512] = "";
        WinQueryDlgItemText(hwndDlg, ID_PARAMSTITLE, sizeof sz, sz);
        *shownTitle = sz;
        WinQueryDlgItemText(hwndDlg, ID_PARAMSPROMPT, sizeof sz, sz);
        *shownPrompt = sz;
        if (text)
            WinSetDlgItemText(hwndDlg, ID_PARAMSTEXT, text);
        // Posted rather than sent, so the dialog handles it from its message loop once this
        // callback has returned.
        WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(text ? DID_OK : DID_CANCEL), 0);
    });
}

// Each case is expanded twice: by ExpandParameters, to see the exact string, and by LaunchProgram,
// to see how it splits into arguments. The first closed bracket pair is replaced by the typed text
// and a blank is added at the end: "[first] and [second]" with T gives "T and [second] ", which
// splits into T, and, [second]. An unclosed bracket, as in "x [y", shows no prompt and stays as it
// is.
TEST_F(LauncherTest, ParametersAreExpandedWithOneBlankAfterThem)
{
    Start();
    const struct {
        const char *params;
        const char *typed;    // the prompt's answer; nullptr when no prompt shows
        const char *expanded;
        Words args;
    } cases[] = {
        {"/K", nullptr, "/K ", {"/K"}},
        {"", nullptr, " ", {}},
        {"-a [Your name?] -b", "typed words", "-a typed words -b ", {"-a", "typed", "words", "-b"}},
        {"x [y", nullptr, "x [y ", {"x", "[y"}},
        {"[first] and [second]", "T", "T and [second] ", {"T", "and", "[second]"}},
        {"[]", "", " ", {}},
    };
    // Records pile up over the cases, so each case waits for one more than the last and looks at
    // the newest.
    size_t count = 0;
    for (const auto &c : cases) {
        PPROGENTRY p = AddRecorder(PE_UTILITY, c.params);
        std::string title, prompt;
        if (c.typed)
            AnswerPrompt(&title, &prompt, c.typed);
        PSZ psz = ExpandParameters(p);
        ASSERT_NE(psz, nullptr) << c.params;
        EXPECT_STREQ(psz, c.expanded) << c.params;
        // The string belongs to the caller, who releases it with free().
        free(psz);
        if (c.typed) {
            EXPECT_EQ(title, "Recorder");
            std::string params = c.params;
            // The prompt is the text inside the first bracket pair. In "-a [Your name?] -b" the
            // brackets are at 3 and 14, so 14 - 3 - 1 = 10 characters from position 4 give "Your
            // name?".
            EXPECT_EQ(prompt, params.substr(params.find('[') + 1, params.find(']') - params.find('[') - 1));
            // The launch below expands the parameters again and so prompts again, which needs an
            // answer of its own.
            AnswerPrompt(&title, &prompt, c.typed);
        }
        EXPECT_TRUE(LaunchProgram(p, LAUNCH_PLAIN));
        auto found = WaitForRecords(++count);
        ASSERT_EQ(found.size(), count);
        EXPECT_EQ(found.back().Args(), c.args) << c.params;
    }
}

TEST_F(LauncherTest, HelpInThePromptShowsItsOwnPanel)
{
    Start();
    AddRecorder(PE_UTILITY, "[Name?]");
    USHORT panel = 0;
    pm::test::AnswerNextDialog([&panel](HWND hwndDlg) {
        // Sent, so the help panel is up by the time the next line asks for it. panel stays 0 if no
        // help window is shown, and the check at the end then fails.
        WinSendMsg(hwndDlg, WM_HELP, MPFROMSHORT(ID_HELPBUTTON), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        if (auto shown = pm::hm::QueryHelpWindow(hwndHelp))
            panel = shown->panel;
        WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), 0);
    });
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(Entries().back()->idButton), 0);
    EXPECT_EQ(panel, DLG_PARAMS);
}

TEST_F(LauncherTest, CancelInThePromptStartsNothing)
{
    Start();
    PPROGENTRY prompted = AddRecorder(PE_UTILITY, "before [what?] after");
    PPROGENTRY plain = AddRecorder(PE_UTILITY, "plain");
    std::string title, prompt;
    AnswerPrompt(&title, &prompt, nullptr);
    // FALSE means the prompt was cancelled. A start that fails is reported in a message box and
    // still returns TRUE, as later tests expect.
    EXPECT_FALSE(LaunchProgram(prompted, LAUNCH_PLAIN));
    EXPECT_EQ(prompt, "what?");
    // This launch gives the test something to wait for: a cancelled launch leaves no sign of its
    // own, but a record from it would show up beside this one.
    EXPECT_TRUE(LaunchProgram(plain, LAUNCH_PLAIN));
    auto found = WaitForRecords(1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Args(), Words{"plain"}) << "the cancelled launch started nothing";
    EXPECT_TRUE(pm::test::MessageBoxLog().empty());
}

TEST_F(LauncherTest, AllFilesAtOnceMakeOneStartWithEveryPath)
{
    Start();
    SelectFiles({"A.TXT", "B.TXT", "C.TXT"});
    PPROGENTRY p = AddRecorder(PE_BROWSER | PE_PASSALL, "/K");
    EXPECT_TRUE(LaunchProgram(p, LAUNCH_SELECTION));
    auto found = WaitForRecords(1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Args(), (Words{"/K", Linux("A.TXT"), Linux("B.TXT"), Linux("C.TXT")}));
}

TEST_F(LauncherTest, OneStartPerFileGoesOnPastAFailedStart)
{
    Start();
    SelectFiles({"A.TXT", "B.TXT", "C.TXT"});
    PPROGENTRY p = AddRecorder(PE_BROWSER, "/K");
    // The list is asked for each next selected file just before its start:
    // the program is not executable for the second start only.
    static std::string exe;
    // The window procedure below must be a plain function pointer, so its lambda cannot capture
    // and works on statics. Statics keep their values if the test is repeated, so they are set
    // afresh before use.
    static int queries;
    static PFNWP pfnList;
    exe = (DriveC() / "BIN" / "RECORD.EXE").string();
    queries = 0;
    // Query 1 finds A.TXT with the program still executable. Query 2 fetches B.TXT and takes the
    // execute bits away (0644), so that start fails. Query 3 fetches C.TXT and gives them back
    // (0755). Each message is still passed on to the old procedure, so the list itself behaves as
    // before.
    pfnList = WinSubclassWindow(hwndList, [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
        if (msg == CM_QUERYRECORDEMPHASIS) {
            ++queries;
            if (queries == 2)
                chmod(exe.c_str(), 0644);
            if (queries == 3)
                chmod(exe.c_str(), 0755);
        }
        return pfnList(hwnd, msg, mp1, mp2);
    });
    pm::test::AnswerNextMessageBox([](const pm::test::MessageBoxRecord &) { return ULONG(MBID_OK); });
    EXPECT_TRUE(LaunchProgram(p, LAUNCH_SELECTION));
    // Put back before the test ends, so queries made while the program closes no longer go through
    // the counting procedure.
    WinSubclassWindow(hwndList, pfnList);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Couldn't run the program."});
    auto found = WaitForRecords(2);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].Args(), (Words{"/K", Linux("A.TXT")}));
    EXPECT_EQ(found[1].Args(), (Words{"/K", Linux("C.TXT")}));
}

TEST_F(LauncherTest, PathsWithBlanksQuotesAndShellSignsReachTheProgramAsOneArgumentEach)
{
    Start();
    // A shell that expanded the fourth name would create PWNED in its working directory, which the
    // last two checks look for.
    std::vector<std::string> names = {"A B/file.txt", "Dir/b c.txt", "Dir/semi;colon.txt", "Dir/$(touch PWNED).txt",
                                      "Dir/it's `x`.txt"};
    SelectFiles(names);
    PPROGENTRY p = AddRecorder(PE_BROWSER | PE_PASSALL);
    EXPECT_TRUE(LaunchProgram(p, LAUNCH_SELECTION));
    PPROGENTRY perFile = AddRecorder(PE_BROWSER);
    EXPECT_TRUE(LaunchProgram(perFile, LAUNCH_SELECTION));
    // One start for all the files together plus one per file: 1 + 5 = 6 records, with the file at
    // index i in record 1 + i.
    auto found = WaitForRecords(1 + names.size());
    ASSERT_EQ(found.size(), 1 + names.size());
    Words all;
    for (const std::string &n : names)
        all.push_back(Linux(n));
    EXPECT_EQ(found[0].Args(), all);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(found[1 + i].Args(), Words{Linux(names[i])});
    EXPECT_FALSE(fs::exists(DriveC() / "BIN" / "PWNED"));
    EXPECT_FALSE(fs::exists(DriveC() / "PWNED"));
}

TEST_F(LauncherTest, AFileNameWithADoubleQuoteStaysOneArgument)
{
    Start();
    std::ofstream(DriveC() / "say \"hi\".txt") << "x";
    std::ofstream(DriveC() / "q\"uote.txt") << "x";
    ASSERT_TRUE(AddFileToList("C:\\say \"hi\".txt", TRUE));
    ASSERT_TRUE(AddFileToList("C:\\q\"uote.txt", TRUE));
    SetAllSelected(TRUE);
    PPROGENTRY p = AddRecorder(PE_BROWSER | PE_PASSALL);
    EXPECT_TRUE(LaunchProgram(p, LAUNCH_SELECTION));
    auto found = WaitForRecords(1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Args(), (Words{Linux("say \"hi\".txt"), Linux("q\"uote.txt")}));
}

TEST_F(LauncherTest, AnEmptyWorkingDirectoryIsTheStartDirectory)
{
    fs::create_directories(DriveC() / "Start Here");
    // Drives count from 1 for A, so 3 is C. Both calls come before Start(), because the start
    // directory is taken at start-up.
    ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("\\Start Here"), NO_ERROR);
    Start();
    EXPECT_STREQ(szStartDir, "Start Here");
    // Another drive current at launch time changes nothing.
    ASSERT_EQ(DosSetDefaultDisk('Z' - 'A' + 1), NO_ERROR);
    PPROGENTRY plain = AddRecorder(PE_UTILITY);
    PPROGENTRY inBin = AddRecorder(PE_UTILITY, "", ID_SESSPM, "C:\\BIN");
    EXPECT_TRUE(LaunchProgram(plain, LAUNCH_PLAIN));
    EXPECT_TRUE(LaunchProgram(inBin, LAUNCH_PLAIN));
    auto found = WaitForRecords(2);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].cwd, (DriveC() / "Start Here").string());
    EXPECT_EQ(found[1].cwd, (DriveC() / "BIN").string());
}

TEST_F(LauncherTest, ASeamlessStartGoesThroughOneProgramObjectAtATime)
{
    fs::path helpers = root / "helpers";
    fs::create_directories(helpers);
    // The recorder poses as wine in the one directory on the PATH, so the command line meant for
    // wine is what gets recorded.
    fs::create_symlink(recorder::Program(), helpers / "wine");
    std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", helpers.c_str(), 1);
    Start();
    // In an object's set-up string a semicolon separates settings, so these parameters would read
    // as a second setting if they were put in as they stand. They must arrive as one plain
    // argument.
    PPROGENTRY p = AddRecorder(PE_UTILITY, "x;OPEN=SETTINGS", ID_SESSWINCOMMON);
    EXPECT_TRUE(LaunchProgram(p, LAUNCH_PLAIN));
    HOBJECT first = hobjSeamless;
    EXPECT_NE(first, NULLHANDLE);
    p->idSession = ID_SESSWINSEPARATE;
    EXPECT_TRUE(LaunchProgram(p, LAUNCH_PLAIN));
    EXPECT_NE(hobjSeamless, first);
    EXPECT_FALSE(WinDestroyObject(first)) << "the first object went before the second was made";
    auto found = WaitForRecords(2);
    // Restored ahead of the first ASSERT in the test body, since a failed ASSERT returns at once
    // and would leave the changed PATH to later tests.
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_EQ(found.size(), 2u);
    for (const auto &r : found)
        EXPECT_EQ(r.argv, (Words{(helpers / "wine").string(), Linux("BIN/RECORD.EXE"), "x;OPEN=SETTINGS"}));
    EXPECT_TRUE(pm::test::MessageBoxLog().empty());

    // Without wine the object is made but cannot start: that is reported.
    fs::remove(helpers / "wine");
    setenv("PATH", helpers.c_str(), 1);
    pm::test::AnswerNextMessageBox([](const pm::test::MessageBoxRecord &) { return ULONG(MBID_OK); });
    EXPECT_TRUE(LaunchProgram(p, LAUNCH_PLAIN));
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Couldn't run the program.\n\nWindows programs run in Wine, "
                                                       "which was not found: looked for wine on the PATH."});
}

// A text session, and the system's command window in the default session,
// need a terminal emulator: without one, a click on the button says which
// were looked for. Its program is named the same way whatever the kind.
TEST_F(LauncherTest, AProgramThatNeedsATerminalNamesTheTerminalsLookedFor)
{
    // Left empty and made the whole PATH, so no terminal emulator can be found there.
    fs::path helpers = root / "helpers";
    fs::create_directories(helpers);
    std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", helpers.c_str(), 1);
    Start();
    PPROGENTRY text = AddRecorder(PE_UTILITY, "/K", ID_SESSWINDOW);
    PPROGENTRY cmd = progHead.pNext;
    ASSERT_STREQ(cmd->pszExe, "C:\\OS2\\CMD.EXE");
    ASSERT_EQ(cmd->idSession, ID_SESSDEFAULT);
    for (PPROGENTRY p : {text, cmd}) {
        // The number of messages so far. The box may come up after BM_CLICK has returned, so the
        // test runs messages until the count grows.
        size_t cShown = MessageTexts().size();
        pm::test::AnswerNextMessageBox([](const pm::test::MessageBoxRecord &) { return ULONG(MBID_OK); });
        WinSendMsg(p->hwndButton, BM_CLICK, 0, 0);
        EXPECT_TRUE(shelltest::RunUntil([&] { return MessageTexts().size() > cShown; })) << p->pszTitle;
    }
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_EQ(MessageTexts().size(), 2u);
    for (const std::string &shown : MessageTexts()) {
        // With position 0, rfind can match at the start of the text alone, so this is a test for
        // the prefix.
        EXPECT_EQ(shown.rfind("Couldn't run the program.\n\nNo terminal emulator was found", 0), 0u) << shown;
        for (const char *terminal : {"x-terminal-emulator", "gnome-terminal", "xterm", "urxvt"})
            EXPECT_NE(shown.find(terminal), std::string::npos) << terminal;
    }
}

TEST_F(LauncherTest, UseFilesStartsOncePerChosenFileOrOnceForAll)
{
    Start();
    for (const char *name : {"ONE.TXT", "TWO.TXT"})
        std::ofstream(DriveC() / name) << name;
    PPROGENTRY perFile = AddRecorder(PE_BROWSER, "-f");
    pm::test::AnswerNextFileDialog({"C:\\ONE.TXT", "C:\\TWO.TXT"});
    EXPECT_TRUE(LaunchProgram(perFile, LAUNCH_FILEDIALOG));
    PPROGENTRY all = AddRecorder(PE_BROWSER | PE_PASSALL, "-f");
    pm::test::AnswerNextFileDialog({"C:\\ONE.TXT", "C:\\TWO.TXT"});
    EXPECT_TRUE(LaunchProgram(all, LAUNCH_FILEDIALOG));
    // An empty answer stands for a cancelled dialog and starts nothing, so the three dialogs give
    // 2 + 1 + 0 = 3 records.
    pm::test::AnswerNextFileDialog({});
    EXPECT_TRUE(LaunchProgram(all, LAUNCH_FILEDIALOG)) << "a cancelled file dialog is no cancelled prompt";
    auto found = WaitForRecords(3);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].Args(), (Words{"-f", Linux("ONE.TXT")}));
    EXPECT_EQ(found[1].Args(), (Words{"-f", Linux("TWO.TXT")}));
    EXPECT_EQ(found[2].Args(), (Words{"-f", Linux("ONE.TXT"), Linux("TWO.TXT")}));
}

} // namespace
