// WinStartApp over posix_spawn: words, paths, folders, session kinds,
// failures and the reaping of what was started.
#include "apptest.h"

#include "app/start.h"

#include <sys/wait.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using apptest::StartTest;
namespace fs = std::filesystem;
using Words = std::vector<std::string>;

// Splitting only cuts words and removes quotes; no shell syntax has a meaning, so an apostrophe, a
// dollar sign, a semicolon or a backquote stays in its word.
TEST(SplitParameters, BlanksSplitAndDoubleQuotesGroup)
{
    // Quotes group but do not end a word, so pre"fix mid"post is one word. Inside quotes a doubled
    // quote stands for one quote: "say ""hi""" gives say "hi", and """" gives a single quote. An
    // empty pair still makes an empty word, and a missing closing quote takes the rest of the
    // text.
    const struct {
        const char *params;
        Words words;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"/K ", {"/K"}},
        {"a  b\tc", {"a", "b", "c"}},
        {"\"C:\\My Files\\B.TXT\" x", {"C:\\My Files\\B.TXT", "x"}},
        {"pre\"fix mid\"post", {"prefix midpost"}},
        {"\"\" a", {"", "a"}},
        {"\"say \"\"hi\"\"\" \"\"\"\"", {"say \"hi\"", "\""}},
        {"\"open ended", {"open ended"}},
        {"it's $(rm -rf x);`y`", {"it's", "$(rm", "-rf", "x);`y`"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pm::app::SplitParameters(c.params), c.words) << c.params;
}

TEST_F(StartTest, WordsReachTheProgramAsTheyAreWithDrivePathsTranslated)
{
    std::ofstream(root.d + "/My File.txt") << "x";
    // Of the parameters, d:/x.txt names no existing file but is translated all the same, because
    // its drive exists. Q: has no drive here, so that word passes unchanged. The quotes in the
    // last word vanish and join its pieces to $(touch;x), which would leave a file x behind if a
    // shell ever saw it.
    recorder::Record r = StartOne("/K \"D:\\My File.txt\" d:/x.txt Q:\\nodrive $(touch\";\"x) ");
    EXPECT_EQ(r.argv[0], root.c + "/BIN/RECORD.EXE");
    EXPECT_EQ(r.Args(), (Words{"/K", root.d + "/My File.txt", root.d + "/x.txt", "Q:\\nodrive", "$(touch;x)"}));
    EXPECT_EQ(r.cwd, root.c);
    EXPECT_FALSE(fs::exists(root.c + "/x")) << "no shell ran the words";
}

TEST_F(StartTest, TheStartupDirectoryIsTranslatedAndDefaultsToTheCurrentOne)
{
    fs::create_directories(root.d + "/Work Dir");
    // The folder is found without regard to case, and the program sees the spelling on disk:
    // d:\work dir becomes Work Dir.
    EXPECT_EQ(StartOne("", PROG_DEFAULT, "d:\\work dir").cwd, root.d + "/Work Dir");
    // Disks count from 1 for A, so 4 is D. A null and an empty startup directory both fall back to
    // the current directory of the current drive.
    ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("\\Work Dir"), NO_ERROR);
    EXPECT_EQ(StartOne("", PROG_DEFAULT, nullptr).cwd, root.d + "/Work Dir");
    EXPECT_EQ(StartOne("", PROG_DEFAULT, "").cwd, root.d + "/Work Dir");
}

TEST_F(StartTest, WhatCannotStartGivesZeroAndLeavesNothingBehind)
{
    // A folder with a program's name exists but cannot be run, so a mere check for existence would
    // not be enough.
    fs::create_directories(root.c + "/DIR.EXE");
    std::ofstream(root.c + "/PLAIN.EXE") << "#!/bin/sh\n";
    fs::create_directories(root.c + "/OK");
    const struct {
        const char *exe;
        const char *dir;
    } cases[] = {
        {"C:\\MISSING.EXE", "C:\\"},
        {"C:\\DIR.EXE", "C:\\"},
        {"C:\\PLAIN.EXE", "C:\\"}, // not executable
        {"Q:\\RECORD.EXE", "C:\\"},
        {"C:\\BIN\\RECORD.EXE", "C:\\NO SUCH DIR"},
        {"no-such-program-anywhere", "C:\\"},
    };
    for (const auto &c : cases) {
        PROGDETAILS pd = Details(c.exe, PROG_PM, c.dir);
        EXPECT_EQ(WinStartApp(NULLHANDLE, &pd, "x", nullptr, 0), NULLHANDLE) << c.exe << " in " << c.dir;
    }
    // A start that fails after a child process was made must also collect that child, or it would
    // stay as a zombie. The empty record list shows that RECORD.EXE did not run in the case where
    // only the folder was wrong.
    EXPECT_EQ(recorder::ZombieChildren(), 0);
    EXPECT_TRUE(recorder::Read(records).empty());
}

// Starts twenty programs without a wait in between; the loop number is the parameter of each.
// WinStartApp returns while they run, so both the records and the end of the zombies have to be
// waited for.
TEST_F(StartTest, StartedProgramsAreNotWaitedForAndAreReaped)
{
    PROGDETAILS pd = Details("C:\\BIN\\RECORD.EXE", PROG_PM, "C:\\");
    for (int i = 0; i < 20; ++i)
        ASSERT_NE(WinStartApp(NULLHANDLE, &pd, std::to_string(i).c_str(), nullptr, 0), NULLHANDLE);
    auto found = recorder::WaitFor(records, 20);
    ASSERT_EQ(found.size(), 20u);
    EXPECT_TRUE(NoZombiesWithin(std::chrono::seconds(60)));
}

// A started child's end reaches the one who asked, with its status.
TEST_F(StartTest, TheReaperTellsHowAChildEnded)
{
    struct Ended {
        std::mutex mu;
        std::condition_variable cv;
        std::vector<int> statuses;
    };
    // The callback holds its own share of this state, because it may still run after a failed
    // assertion has left the test and its local variables are gone.
    auto ended = std::make_shared<Ended>();
    for (const char *code : {"0", "4"}) {
        pid_t pid = pm::app::Spawn({"/bin/sh", "-c", std::string("exit ") + code}, "/", [ended](int status) {
            std::lock_guard lock(ended->mu);
            ended->statuses.push_back(status);
            ended->cv.notify_all();
        });
        ASSERT_GT(pid, 0);
    }
    // The predicate is checked before the first sleep, so children that ended before this point
    // are not missed. The lock is then held while the statuses are read.
    std::unique_lock lock(ended->mu);
    ASSERT_TRUE(ended->cv.wait_for(lock, std::chrono::seconds(60), [&] { return ended->statuses.size() == 2; }));
    std::vector<int> codes;
    for (int status : ended->statuses) {
        // The callback gets the raw wait status, not the exit code, so it has to go through the
        // wait macros: exit 4 only becomes 4 after WEXITSTATUS.
        ASSERT_TRUE(WIFEXITED(status));
        codes.push_back(WEXITSTATUS(status));
    }
    // The two children run at the same time and may end in either order; sorting makes the
    // comparison independent of it.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<int>{0, 4}));
}

TEST_F(StartTest, AWorkerThreadStartsProgramsToo)
{
    HAPP happ = NULLHANDLE;
    std::thread worker([&] {
        PROGDETAILS pd = Details("C:\\BIN\\RECORD.EXE", PROG_DEFAULT, "C:\\BIN");
        happ = WinStartApp(NULLHANDLE, &pd, "from-worker", nullptr, 0);
    });
    // The join comes before happ is read, so the plain variable needs no lock.
    worker.join();
    ASSERT_NE(happ, NULLHANDLE);
    auto found = recorder::WaitFor(records, 1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Args(), Words{"from-worker"});
    // The handle that WinStartApp returns is the process id of the started program.
    EXPECT_EQ(pid_t(happ), found[0].pid);
}

TEST_F(StartTest, TextSessionsStartInATerminalEmulator)
{
    // xterm is later in the list than x-terminal-emulator.
    AddHelper("xterm");
    recorder::Record r = StartOne("D:\\a.txt", PROG_WINDOWABLEVIO);
    EXPECT_EQ(r.argv, (Words{helpers + "/xterm", "-e", root.c + "/BIN/RECORD.EXE", root.d + "/a.txt"}));
    // With both emulators present, the one earlier in the list wins over xterm, which was used a
    // moment ago. The list is therefore looked through anew at each start.
    AddHelper("x-terminal-emulator");
    r = StartOne("", PROG_FULLSCREEN);
    EXPECT_EQ(r.argv, (Words{helpers + "/x-terminal-emulator", "-e", root.c + "/BIN/RECORD.EXE"}));
}

TEST_F(StartTest, DosAndWindowsProgramsNeedTheirHelper)
{
    // This file has no execute permission, yet it starts below: the helper is what gets executed,
    // and the program file is only an argument to it.
    std::ofstream(root.c + "/GAME.EXE") << "MZ";
    // With neither wine nor dosbox to be found, each of these session kinds has to be refused, not
    // started directly.
    for (ULONG progc : {PROG_VDM, PROG_WINDOWEDVDM, PROG_31_ENHSEAMLESSCOMMON, PROG_31_ENHSEAMLESSVDM}) {
        PROGDETAILS pd = Details("C:\\GAME.EXE", progc, "C:\\");
        EXPECT_EQ(WinStartApp(NULLHANDLE, &pd, "", nullptr, 0), NULLHANDLE) << progc;
    }
    AddHelper("wine");
    AddHelper("dosbox");
    fs::create_directories(root.d + "/save");
    PROGDETAILS pd = Details("C:\\GAME.EXE", PROG_31_ENHSEAMLESSCOMMON, "C:\\");
    ASSERT_NE(WinStartApp(NULLHANDLE, &pd, "D:\\save\\one.dat /x", nullptr, 0), NULLHANDLE);
    auto found = recorder::WaitFor(records, 1);
    ASSERT_EQ(found.size(), 1u);
    // In a Wine session a parameter with a drive path is given as a path on Z:, which stands for
    // the whole Linux tree, with backslashes. D:\save\one.dat becomes Z: plus the Linux folder of
    // D: plus \save\one.dat. The program itself is named by its Linux path, and /x passes
    // unchanged.
    std::string zPath = "Z:" + root.d + "/save/one.dat";
    std::replace(zPath.begin(), zPath.end(), '/', '\\');
    EXPECT_EQ(found[0].argv, (Words{helpers + "/wine", root.c + "/GAME.EXE", zPath, "/x"}));

    // For DOSBox the start is a series of -c commands: mount the program's folder as c, change to
    // it, run the program, leave. The program and its parameters share one command, GAME.EXE /L,
    // as DOSBox reads each -c as a full command line.
    pd = Details("C:\\GAME.EXE", PROG_WINDOWEDVDM, "C:\\");
    ASSERT_NE(WinStartApp(NULLHANDLE, &pd, "/L", nullptr, 0), NULLHANDLE);
    found = recorder::WaitFor(records, 2);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].argv, (Words{helpers + "/dosbox", "-c", "mount c \"" + root.c + "\"", "-c", "c:", "-c",
                                    "GAME.EXE /L", "-c", "exit"}));
}

TEST_F(StartTest, TheRootGetsTheSystemProgramsItLacks)
{
    // This root was made by the fixture without drive_c; a standard one has them.
    std::string standard = root.base + "/standard";
    setenv("QUORVANE_ROOT", standard.c_str(), 1);
    // The drives keep what they learned about a root, so a new QUORVANE_ROOT needs this reset
    // before it counts.
    pm::dos::ResetForTests();
    ULONG disk = 0, drives = 0;
    // The numbers are not looked at; the query is there so that a Dos call has run on the new root
    // before its files are checked.
    DosQueryCurrentDisk(&disk, &drives);
    for (const char *name : {"CMD.EXE", "E.EXE", "ICONEDIT.EXE"}) {
        fs::path program = fs::path(standard) / "drive_c/OS2" / name;
        ASSERT_TRUE(fs::is_regular_file(program)) << name;
        EXPECT_EQ(access(program.c_str(), X_OK), 0) << name;
    }
    // One the user changed stays as it is; a missing one comes back at the next start.
    std::ofstream(fs::path(standard) / "drive_c/OS2/E.EXE") << "#!/bin/sh\nexit 0\n";
    fs::remove(fs::path(standard) / "drive_c/OS2/CMD.EXE");
    // The reset stands for a new start of the program: the removed CMD.EXE has to return while the
    // changed E.EXE keeps its text.
    pm::dos::ResetForTests();
    DosQueryCurrentDisk(&disk, &drives);
    EXPECT_EQ(testroot::ReadFile(standard + "/drive_c/OS2/E.EXE"), "#!/bin/sh\nexit 0\n");
    EXPECT_TRUE(fs::is_regular_file(fs::path(standard) / "drive_c/OS2/CMD.EXE"));
    // The environment belongs to the whole process, so the fixture's own root is put back,
    // followed by a reset to make it count.
    setenv("QUORVANE_ROOT", root.root.c_str(), 1);
    pm::dos::ResetForTests();
}

TEST_F(StartTest, TheCommandWindowRunsTheShellInATerminal)
{
    std::string standard = root.base + "/standard";
    setenv("QUORVANE_ROOT", standard.c_str(), 1);
    pm::dos::ResetForTests();
    AddHelper("x-terminal-emulator");
    setenv("SHELL", "/bin/bash", 1);
    // The script needs the shell's own tools besides the stand-ins.
    setenv("PATH", (helpers + ":/usr/bin:/bin").c_str(), 1);
    PROGDETAILS pd = Details("C:\\OS2\\CMD.EXE", PROG_DEFAULT, "C:\\");
    // CMD.EXE is a script that opens the user's SHELL in the terminal emulator. The /K does not
    // reach the terminal: its arguments are just -e and the shell.
    ASSERT_NE(WinStartApp(NULLHANDLE, &pd, "/K ", nullptr, 0), NULLHANDLE);
    auto found = recorder::WaitFor(records, 1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Args(), (Words{"-e", "/bin/bash"}));
    setenv("QUORVANE_ROOT", root.root.c_str(), 1);
    pm::dos::ResetForTests();
}

TEST_F(StartTest, TheEditorsOpenTheirFilesInTheDesktopsPrograms)
{
    std::string standard = root.base + "/standard";
    setenv("QUORVANE_ROOT", standard.c_str(), 1);
    pm::dos::ResetForTests();
    std::ofstream(standard + "/drive_c/notes.txt") << "x";
    // Only the stand-ins are on PATH: the scripts need nothing but their shell.
    AddHelper("gedit");
    AddHelper("eog");
    const struct {
        const char *exe;
        const char *helper;
    } cases[] = {{"C:\\OS2\\E.EXE", "gedit"}, {"C:\\OS2\\ICONEDIT.EXE", "eog"}};
    // Records of earlier starts stay in the folder, so each round waits for one more than the last
    // and looks at the newest.
    size_t count = 0;
    for (const auto &c : cases) {
        PROGDETAILS pd = Details(c.exe, PROG_PM, "C:\\");
        ASSERT_NE(WinStartApp(NULLHANDLE, &pd, "C:\\notes.txt \"C:\\new file.txt\"", nullptr, 0), NULLHANDLE);
        auto found = recorder::WaitFor(records, ++count);
        ASSERT_EQ(found.size(), count);
        // The first word is the bare helper name because the script finds it through PATH, unlike
        // the full paths of direct starts. The quoted name reaches the editor as one word, blank
        // included, though no such file was made.
        EXPECT_EQ(found.back().argv, (Words{c.helper, standard + "/drive_c/notes.txt",
                                           standard + "/drive_c/new file.txt"}))
            << c.exe;
    }
    setenv("QUORVANE_ROOT", root.root.c_str(), 1);
    pm::dos::ResetForTests();
}

} // namespace
