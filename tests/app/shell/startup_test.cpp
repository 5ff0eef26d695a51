// Start-up and shutdown in-process on a fresh root: the command line, the
// profile location, the settings a first start makes, what is stored at
// shutdown, and the main window's own set-up.
#include "lockedfs.h"
#include "shelltest.h"

// Before the system headers, one of which makes CTIME a macro.
#include "filelist/addfile.h"
#include "launcher/progentry.h"

#include "app/faultmount.h"

#include "ids.h"
#include "shell/layout.h"
#include "shell/settings.h"
#include "status/status.h"
#include "hm/helplib.h"
#include "hm/hminternal.h"
#include "win/internal.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QWindow>
#include <QTest>

#include <cstring>
#include <set>

namespace {

using shelltest::Bytes;
using shelltest::Immutable;
using shelltest::ProfileFileValue;
using shelltest::ProfileString;
using shelltest::ProfileValue;
using shelltest::RootTest;
using shelltest::ToBytes;
namespace fs = shelltest::fs;

// A text longer than the buffer arrives cut, and one that cannot be read leaves the empty string
// set here.
std::string DialogText(HWND dlg, ULONG id)
{
    char text[CCHPATHBUF] = "";
    WinQueryDlgItemText(dlg, id, sizeof text, text);
    return text;
}

// The bytes 80 02 00 00 give 0x280 = 640. The casts come before the shifts because a byte would
// otherwise be shifted as a signed int, which cannot hold a high byte of 0x80 or more moved up by
// 24.
ULONG ReadLE32(const Bytes &b, size_t off)
{
    return ULONG(b[off]) | ULONG(b[off + 1]) << 8 | ULONG(b[off + 2]) << 16 | ULONG(b[off + 3]) << 24;
}

// Holds titles of up to 255 characters, which is enough for the short ones compared here.
std::string WindowText(HWND hwnd)
{
    char text[256] = "";
    WinQueryWindowText(hwnd, sizeof text, text);
    return text;
}

// Answers the Profile Location dialog: optionally types a directory, then
// presses OK; the proposal it showed is kept in *proposed.
void AnswerProfileLocation(std::string typed = "", std::string *proposed = nullptr)
{
    // The handler runs later, when Start shows the dialog, so the typed text is captured by value.
    // The string behind proposed must live until then.
    pm::test::AnswerNextDialog([typed, proposed](HWND dlg) {
        if (proposed)
            *proposed = DialogText(dlg, ID_PROFILEDIR);
        // Nothing typed means that the proposal is accepted as shown.
        if (!typed.empty())
            WinSetDlgItemText(dlg, ID_PROFILEDIR, typed.c_str());
        // Posted and not sent, so that the handler has returned before the dialog deals with OK
        // and closes.
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    });
}

// Registers the answer for one box, and must be called before the action that shows the box. An
// answer that was not used makes RootTest::TearDown fail.
void AnswerBox(ULONG answer)
{
    pm::test::AnswerNextMessageBox([answer](const pm::test::MessageBoxRecord &) { return answer; });
}

// Answers the next boxes as a user who wants out: OK, and Yes to ending (or
// No to choosing another profile directory).
void AnswerBoxesToQuit(int count)
{
    // Each handler serves one box, so count is the number of boxes that can be answered.
    for (int i = 0; i < count; ++i)
        pm::test::AnswerNextMessageBox([](const pm::test::MessageBoxRecord &box) {
            // A box without Yes and No buttons can only be acknowledged.
            if (!(box.flStyle & MB_YESNO))
                return ULONG(MBID_OK);
            // Yes leads out of most questions, as in "End Quorvane now?", but the offer of another
            // directory needs No, since Yes would open the Profile Location dialog again.
            return box.text.find("Choose another directory") != std::string::npos ? ULONG(MBID_NO) : ULONG(MBID_YES);
        });
}

// Runs the program's own start-up, message loop and shutdown in the test process. The program
// keeps its state in globals, so a start has to be closed before the next one; running records
// whether a close is still due.
class ShellStartupTest : public RootTest {
protected:
    // A test that ended early may have left the program running. It is closed while the root still
    // exists, because shutdown writes the profile there.
    void TearDown() override
    {
        if (running)
            Close();
        RootTest::TearDown();
    }

    // Calls StartUp with an argument vector like the one main gets and returns its answer. FALSE
    // means that no window is up and that exitCode tells why the program ends.
    BOOL Start(std::vector<std::string> args = {})
    {
        // The program name goes in first, before pointers are taken: an insertion moves the
        // strings and would leave such pointers dangling.
        args.insert(args.begin(), "quorvane");
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        // The closing null pointer is not counted, as in main: the count passed on is args.size().
        argv.push_back(nullptr);
        // A value that no test expects, so that a start which sets no exit code is noticed.
        exitCode = 0xFFFF;
        BOOL ok = StartUp(int(args.size()), argv.data(), &exitCode);
        running = ok;
        return ok;
    }

    // Closes the main window as a user does and runs shutdown.
    void Close()
    {
        // The message has to be in the queue before the loop starts, since it is what brings the
        // loop to its end. ShutDown runs after the loop, as it stores the lists and gives the exit
        // code.
        WinPostMsg(hwndClient, WM_CLOSE, 0, 0);
        RunMessageLoop();
        shutdownCode = ShutDown();
        running = false;
    }

    // A first start whose profile location is the proposal.
    void StartFresh(std::vector<std::string> args = {})
    {
        // The answer is registered first because the dialog appears inside Start. A failed ASSERT
        // leaves this helper only, and the calling test goes on.
        AnswerProfileLocation();
        ASSERT_TRUE(Start(std::move(args)));
    }

    // Starts with the boxes answered by a user who wants out; a start that
    // went on all the same is closed again. Handlers left over are dropped.
    BOOL StartToQuit(int cBoxes)
    {
        // cBoxes is an upper bound. Tests allow more boxes than they expect, so that a wrong extra
        // box is answered and shows up in the log.
        AnswerBoxesToQuit(cBoxes);
        BOOL started = Start();
        if (started) {
            // Closing may bring boxes of its own, for instance when the settings cannot be stored.
            AnswerBoxesToQuit(2);
            Close();
        }
        // Unused answers are intended here, so they are dropped before TearDown counts them.
        pm::test::ClearHandlers();
        return started;
    }

    // The directory of the private profile is kept in the user profile, since it must be known
    // before the private one can be opened. The result is nullopt when no directory is stored.
    static std::optional<std::string> IniLoc()
    {
        return ProfileString(HINI_USERPROFILE, PRF_APP, PRF_KEY_INILOC);
    }

    // Stores the directory as an earlier session would have done. Start then asks nothing,
    // provided that the directory exists.
    static void SetIniLoc(const char *dir)
    {
        PrfWriteProfileString(HINI_USERPROFILE, PRF_APP, PRF_KEY_INILOC, dir);
    }

    // Opens the profile file by its path, so it shows what has reached the file and does not
    // depend on hiniPrivate. Tests call it after Close.
    std::optional<Bytes> Stored(const char *key, const char *profile = "C:\\OS2\\Tarnwick.ini")
    {
        return ProfileFileValue(profile, PRF_APP, key);
    }

    ULONG exitCode = 0;
    // Stays at 0xFFFF until Close has run; afterwards 0 means stored and 1 means that something
    // was lost.
    ULONG shutdownCode = 0xFFFF;
    bool running = false;
};

// ---------------------------------------------------------------------------
// The profile location

TEST_F(ShellStartupTest, FirstStartProposesTheBootDrivesOs2DirectoryAndKeepsIt)
{
    std::string proposed;
    AnswerProfileLocation("", &proposed);
    ASSERT_TRUE(Start());
    EXPECT_EQ(proposed, "C:\\OS2");
    EXPECT_EQ(IniLoc(), "C:\\OS2");
    EXPECT_TRUE(WinIsWindowVisible(hwndFrame));
    EXPECT_EQ(WindowText(hwndFrame), "Quorvane");
    Close();
    EXPECT_TRUE(fs::is_regular_file(DriveC() / "OS2" / "Tarnwick.ini"));
    // Shutdown stores the lists even when they are empty: 8 + 1 NULs for the history and 12 + 1
    // for the find patterns.
    EXPECT_EQ(Stored(PRF_KEY_HIST), Bytes(9, 0));
    EXPECT_EQ(Stored(PRF_KEY_FIND), Bytes(13, 0));
    // Only the explicit saves write the settings record.
    EXPECT_EQ(Stored(PRF_KEY_WINFO), std::nullopt);
}

TEST_F(ShellStartupTest, AStoredDirectoryIsUsedWithoutAsking)
{
    // No dialog answer is registered in this test, because the stored directory exists and must be
    // taken silently.
    fs::create_directories(DriveC() / "Settings");
    SetIniLoc("C:\\Settings");
    ASSERT_TRUE(Start());
    Close();
    EXPECT_TRUE(Stored(PRF_KEY_HIST, "C:\\Settings\\Tarnwick.ini"));
}

TEST_F(ShellStartupTest, AStoredDirectoryThatIsGoneAsksAgain)
{
    // The folder is not created, so the stored entry is useless. The proposal is then the default
    // and not the missing folder, and accepting it replaces the entry.
    SetIniLoc("C:\\Gone");
    std::string proposed;
    AnswerProfileLocation("", &proposed);
    ASSERT_TRUE(Start());
    EXPECT_EQ(proposed, "C:\\OS2");
    EXPECT_EQ(IniLoc(), "C:\\OS2");
}

TEST_F(ShellStartupTest, EscapeStoresTheProposalWhateverWasTyped)
{
    pm::test::AnswerNextDialog([](HWND dlg) {
        WinSetDlgItemText(dlg, ID_PROFILEDIR, "C:\\Typed");
        // Escape travels as a virtual key: the flag is in the first parameter and the key code in
        // the high half of the second.
        WinSendMsg(dlg, WM_CHAR, MPFROMSHORT(KC_VIRTUALKEY), MPFROM2SHORT(0, VK_ESC));
    });
    ASSERT_TRUE(Start());
    EXPECT_EQ(IniLoc(), "C:\\OS2");
}

TEST_F(ShellStartupTest, OkRefusesADirectoryThatCannotBeUsedAndKeepsTheDialogOpen)
{
    fs::create_directories(DriveC() / "Data");
    std::ofstream(DriveC() / "Data" / "plain.txt") << "x";
    // Three characters and 244 more make 247, one over the limit. With 246 the backslash and the
    // 12 characters of "Tarnwick.ini" give 259, the longest path a buffer of 260 holds.
    std::string tooLong = "C:\\" + std::string(244, 'd');
    struct Case {
        std::string typed;
        const char *message;
    } cases[] = {
        {"C:\\Missing", "Path does not exist"},
        {"C:\\Data\\plain.txt", "Path does not exist"},
        {"Q:\\Data", "Path does not exist"},
        {tooLong, "The directory name is too long: it may have at most 246 characters."},
    };
    ASSERT_EQ(tooLong.size(), 247u);
    std::vector<std::string> shown;
    // One handler goes through the refused entries and the accepted one, which works only if the
    // dialog stays open after each refusal.
    pm::test::AnswerNextDialog([&](HWND dlg) {
        for (const Case &c : cases) {
            WinSetDlgItemText(dlg, ID_PROFILEDIR, c.typed.c_str());
            AnswerBox(MBID_OK);
            // Sent and not posted: the refusal box has been shown and answered when the call
            // returns, so the last log entry belongs to this case.
            WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
            shown.push_back(pm::test::MessageBoxLog().back().text);
        }
        WinSetDlgItemText(dlg, ID_PROFILEDIR, "C:\\Data");
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    });
    ASSERT_TRUE(Start());
    // The loop below reads cases by the index of shown, so both must have the same length.
    ASSERT_EQ(shown.size(), std::size(cases));
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], cases[i].message) << cases[i].typed;
    EXPECT_EQ(IniLoc(), "C:\\Data");
    Close();
    EXPECT_TRUE(fs::is_regular_file(DriveC() / "Data" / "Tarnwick.ini"));
}

TEST_F(ShellStartupTest, ATrailingBackslashIsKeptInTheProfilePath)
{
    fs::create_directories(DriveC() / "Data");
    // The stored text keeps the backslash exactly as typed, and the settings file must still end
    // up directly in Data.
    AnswerProfileLocation("C:\\Data\\");
    ASSERT_TRUE(Start());
    EXPECT_EQ(IniLoc(), "C:\\Data\\");
    Close();
    EXPECT_TRUE(fs::is_regular_file(DriveC() / "Data" / "Tarnwick.ini"));
}

// What stands where the settings file should be, and what it holds.
struct UnusableProfile {
    // Names the case in failure messages, and RootReads also finds the unreadable case by it.
    const char *what;
    // Makes the obstacle at the given path. Nothing may be there yet, so callers remove what the
    // previous case left.
    std::function<void(const fs::path &)> make;
};

const UnusableProfile kUnusableProfiles[] = {
    {"garbage", [](const fs::path &ini) { std::ofstream(ini) << "this is no profile\n\x01\x02"; }},
    {"cut short",
     [](const fs::path &ini) { std::ofstream(ini) << "[\"Tarnwick\"]\n\"Winfo\" = hex 01 02 03 04\n\"Hist\" = hex 43 3A"; }},
    {"a folder",
     [](const fs::path &ini) {
         // The file inside makes the folder's content part of the comparison: a start that emptied
         // or replaced the folder would change the snapshot.
         fs::create_directories(ini);
         std::ofstream(ini / "inside") << "kept";
     }},
    {"unreadable",
     [](const fs::path &ini) {
         std::ofstream(ini) << "[\"Tarnwick\"]\n\"PrtTitle\" = \"kept\"\n";
         // The permissions go last, because the file could not be written any more without them.
         fs::permissions(ini, fs::perms::none);
     }},
};

// Root reads every file: the profile service's own test covers an
// unreadable file as nobody.
bool RootReads(const UnusableProfile &c)
{
    return std::string(c.what) == "unreadable" && geteuid() == 0;
}

// The file's bytes, or a folder's listing with its files' bytes.
std::string Snapshot(const fs::path &path)
{
    // Gives one string that can be compared before and after a start. Folders are read one level
    // deep, and the order of the entries is up to the file system, which does not matter with the
    // single file used here.
    if (!fs::is_directory(path))
        return shelltest::ReadFile(path);
    std::string all = "folder:";
    for (const auto &entry : fs::directory_iterator(path))
        all += entry.path().filename().string() + "=" + shelltest::ReadFile(entry.path()) + ";";
    return all;
}

TEST_F(ShellStartupTest, AProfileThatCannotBeUsedIsNamedAndNeverReplaced)
{
    const fs::path ini = DriveC() / "OS2" / "Tarnwick.ini";
    SetIniLoc("C:\\OS2");
    for (const UnusableProfile &c : kUnusableProfiles) {
        if (RootReads(c))
            continue;
        // The case before may have left a file or a folder under this name; remove_all takes
        // either.
        fs::remove_all(ini);
        c.make(ini);
        const std::string before = Snapshot(ini);
        // Cleared for each case, so that exactly one box can be required below.
        pm::test::ClearMessageBoxLog();
        // No declines the choice of another directory, which ends the start with code 1 and
        // without a window.
        AnswerBox(MBID_NO);
        EXPECT_FALSE(Start()) << c.what;
        EXPECT_EQ(exitCode, 1u) << c.what;
        EXPECT_EQ(hwndFrame, NULLHANDLE) << c.what;
        auto texts = MessageTexts();
        ASSERT_EQ(texts.size(), 1u) << c.what;
        EXPECT_NE(texts[0].find("The settings file C:\\OS2\\Tarnwick.ini cannot be used"), std::string::npos)
            << c.what << ": " << texts[0];
        EXPECT_EQ(Snapshot(ini), before) << c.what;
        // Nothing of the settings went into the system profile instead.
        EXPECT_EQ(ProfileValue(HINI_USERPROFILE, PRF_APP, PRF_KEY_VERREL), std::nullopt) << c.what;
        EXPECT_EQ(ProfileValue(HINI_USERPROFILE, PRF_APP, PRF_KEY_WINFO), std::nullopt) << c.what;
    }
}

TEST_F(ShellStartupTest, AfterAFailedOpenAnotherDirectoryCanBeChosenAndTheOldFileStays)
{
    const fs::path ini = DriveC() / "OS2" / "Tarnwick.ini";
    fs::create_directories(DriveC() / "Fresh");
    SetIniLoc("C:\\OS2");
    // Each round starts with an unusable file in OS2 and none in Fresh, chooses Fresh in the
    // dialog and runs a whole session up to shutdown.
    for (const UnusableProfile &c : kUnusableProfiles) {
        if (RootReads(c))
            continue;
        fs::remove_all(ini);
        fs::remove_all(DriveC() / "Fresh" / "Tarnwick.ini");
        c.make(ini);
        const std::string before = Snapshot(ini);
        // Yes leads to the Profile Location dialog, so the box and the dialog both need their
        // answers before Start.
        AnswerBox(MBID_YES);
        std::string proposed;
        AnswerProfileLocation("C:\\Fresh", &proposed);
        ASSERT_TRUE(Start()) << c.what;
        EXPECT_EQ(proposed, "C:\\OS2") << c.what;
        EXPECT_EQ(IniLoc(), "C:\\Fresh") << c.what;
        // The history buffers exist once Start has succeeded. The entry gives shutdown something
        // to write, which must go to Fresh alone.
        strcpy(apszHistory[0], "C:\\lists\\work.twk");
        Close();
        EXPECT_EQ(shutdownCode, 0u) << c.what;
        EXPECT_EQ(Snapshot(ini), before) << c.what << ": shutdown wrote the new directory's file only";
        EXPECT_TRUE(Stored(PRF_KEY_HIST, "C:\\Fresh\\Tarnwick.ini").has_value()) << c.what;
        // The session stored C:\Fresh as the directory, so the next case has to be pointed at the
        // unusable file again.
        SetIniLoc("C:\\OS2");
    }
}

TEST_F(ShellStartupTest, SettingsThatCannotBeStoredAtShutdownAreNamedAndFailTheExit)
{
    const fs::path folder = DriveC() / "OS2", ini = folder / "Tarnwick.ini";
    // Two ways to make a save fail: the file itself cannot be replaced, or the folder takes no new
    // file.
    for (const fs::path &locked : {ini, folder}) {
        // The first round has no stored directory and is asked for one; the second finds the entry
        // of the first.
        if (!IniLoc())
            AnswerProfileLocation();
        ASSERT_TRUE(Start());
        strcpy(apszHistory[0], "C:\\lists\\new.twk");
        // The order matters: start-up writes to the profile and must come before the lock, and so
        // must the reading of the content to compare with.
        const std::string before = shelltest::ReadFile(ini);
        // The lock ends with the round, so the next start can write again. After a skip it is also
        // gone before TearDown closes the program.
        Immutable immutable(locked);
        if (!immutable.IsSet())
            GTEST_SKIP() << "the file system of " << locked << " cannot make files immutable";
        pm::test::ClearMessageBoxLog();
        AnswerBox(MBID_OK);
        Close();
        EXPECT_EQ(shutdownCode, 1u) << locked;
        auto texts = MessageTexts();
        ASSERT_EQ(texts.size(), 1u) << locked;
        EXPECT_EQ(texts[0], "The settings file C:\\OS2\\Tarnwick.ini cannot be written: the program list and "
                            "status settings, the recent files lists and the find patterns of this session "
                            "were not saved.");
        EXPECT_EQ(shelltest::ReadFile(ini), before) << locked;
        EXPECT_FALSE(fs::exists(folder / ".Tarnwick.ini.new")) << "no temporary file is left";
    }
    // Writable again, the next shutdown stores and ends well.
    ASSERT_TRUE(Start());
    Close();
    EXPECT_EQ(shutdownCode, 0u);
    // The one message is still that of the second round, which cleared the log before it; the last
    // shutdown added none.
    EXPECT_EQ(MessageTexts().size(), 1u);
}

// ---------------------------------------------------------------------------
// The data root

// A tmpfs of its own at a fresh folder, for a root on a file system that is
// read-only or full; unmounted when it goes. Mounting needs root.
class Tmpfs {
public:
    // The folder is made first because a mount needs an existing place. The reason for a failure
    // is read from errno at once, before another call can change it, and ends up in the skip
    // message.
    Tmpfs(const fs::path &at, unsigned long flags) : at_(at)
    {
        fs::create_directories(at_);
        mounted_ = mount("tmpfs", at_.c_str(), "tmpfs", flags, "size=256k,mode=0755") == 0;
        if (!mounted_)
            error_ = strerror(errno);
    }
    ~Tmpfs()
    {
        // Detaching works even while a file in it is still open. It happens at the end of the test
        // body, before TearDown removes the root around it.
        if (mounted_)
            umount2(at_.c_str(), MNT_DETACH);
    }
    // A copy would unmount the same folder a second time.
    Tmpfs(const Tmpfs &) = delete;
    Tmpfs &operator=(const Tmpfs &) = delete;

    bool Mounted() const { return mounted_; }
    const std::string &Error() const { return error_; }

    // Writes a file until the file system has no room left.
    bool Fill() const
    {
        // Writes blocks of 4096 bytes until a write fails; 256 KB hold at most 64 of them.
        int fd = open((at_ / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        std::string block(4096, 'x');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        // errno is looked at before close can overwrite it. Failures other than a lack of space do
        // not count as full.
        bool full = errno == ENOSPC;
        close(fd);
        return full;
    }

private:
    fs::path at_;
    bool mounted_ = false;
    std::string error_;
};


// A first start on a data root that cannot be written says why and ends,
// before the profile location is asked for: the proposal could never exist
// there, and "Path does not exist" would come back for ever.
TEST_F(ShellStartupTest, AFirstStartOnAReadOnlyRootSaysWhyAndEnds)
{
    Tmpfs disk(root / "readonly", MS_RDONLY);
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a read-only tmpfs (this needs root): " << disk.Error();
    // SetUp has already laid out a root in the normal place. The new path takes effect once the
    // dos service is reset, which makes the next start a first start there.
    setenv("QUORVANE_ROOT", (root / "readonly").c_str(), 1);
    pm::dos::ResetForTests();
    bool asked = false;
    // The dialog is expected not to appear. If it did, the handler would note it and cancel;
    // unused, it is dropped by StartToQuit.
    pm::test::AnswerNextDialog([&](HWND dlg) {
        asked = true;
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    });
    EXPECT_FALSE(StartToQuit(3));
    EXPECT_EQ(exitCode, 1u);
    EXPECT_FALSE(asked) << "the profile location was asked for";
    auto texts = MessageTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "Quorvane cannot prepare its data folder: the folder " + (root / "readonly").string() +
                            "/drive_c cannot be made: Read-only file system.\n\nThe data folder must be on a file "
                            "system that can be written and holds symbolic links. Quorvane ends.");
    // A second box would mean that start-up went on after the message that was meant to end it.
    EXPECT_EQ(texts.size(), 1u);
}

// A first start on a full disk cannot write the system programs: it says so
// before the program list asks about each missing one, and Yes ends it.
TEST_F(ShellStartupTest, AFirstStartOnAFullDiskSaysTheSystemProgramsAreMissingAndCanEnd)
{
    Tmpfs disk(root / "full", 0);
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs (this needs root): " << disk.Error();
    // The disk is filled before the program sees it, so folders can still be made in it but the
    // content of a program file finds no room.
    ASSERT_TRUE(disk.Fill());
    setenv("QUORVANE_ROOT", (root / "full").c_str(), 1);
    pm::dos::ResetForTests();
    // Registered in case the location is asked for; StartToQuit drops the answer when it is not
    // used.
    AnswerProfileLocation();
    EXPECT_FALSE(StartToQuit(6));
    EXPECT_EQ(exitCode, 1u);
    auto texts = MessageTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "Quorvane cannot prepare its data folder: the system program CMD.EXE cannot be written into " +
                            (root / "full").string() +
                            "/drive_c/OS2: No space left on device.\n\nThe programs that a first start lists may be "
                            "missing, and settings may not be stored.\n\nEnd Quorvane now?");
    EXPECT_EQ(texts.size(), 1u);
    // Not even an empty CMD.EXE may stay behind, as it would pass for an installed program at the
    // next start.
    EXPECT_FALSE(fs::exists(root / "full" / "drive_c" / "OS2" / "CMD.EXE"));
}

// Saving on request (Save window, the closing notebook) says so at once
// when the settings file cannot be written.
TEST_F(ShellStartupTest, SettingsThatCannotBeStoredOnRequestAreNamedAtOnce)
{
    const fs::path ini = DriveC() / "OS2" / "Tarnwick.ini";
    if (!IniLoc())
        AnswerProfileLocation();
    ASSERT_TRUE(Start());
    const std::string before = shelltest::ReadFile(ini);
    {
        // The block limits the lock to the two saves on request. The shutdown after it can write
        // again and is expected to end with 0.
        Immutable immutable(ini);
        if (!immutable.IsSet())
            GTEST_SKIP() << "the file system of " << ini << " cannot make files immutable";
        pm::test::ClearMessageBoxLog();
        // Save window and the closing notebook each save and fail once, so each gets its own
        // answer before its command is sent.
        AnswerBox(MBID_OK);
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_SAVEWINDOW), 0);
        AnswerBox(MBID_OK);
        // The notebook saves when it closes, so closing it through the system menu is enough and
        // no setting is touched.
        pm::test::AnswerNextDialog([](HWND hwndDlg) {
            WinPostMsg(hwndDlg, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        });
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_SETTINGS), 0);
        // Both commands were sent and not posted, so the two messages are there by now, in the
        // order of the commands.
        EXPECT_EQ(MessageTexts(),
                  (std::vector<std::string>{
                      "The settings file C:\\OS2\\Tarnwick.ini cannot be written: the window settings were not saved.",
                      "The settings file C:\\OS2\\Tarnwick.ini cannot be written: the program list, the status "
                      "settings and the window settings were not saved."}));
        EXPECT_EQ(shelltest::ReadFile(ini), before);
    }
    Close();
    EXPECT_EQ(shutdownCode, 0u);
}

// The settings file on a full or read-only file system: each save ("Winfo"
// on request, "Progs" and "Winfo" from the notebook, "Progs", "Hist" and
// "Find" at shutdown) says what was not saved, the file keeps its old
// content and the program goes on. Without extended attributes every save
// goes through.
TEST_F(ShellStartupTest, SettingsOnAFaultyFileSystemKeepTheOldFileAndSaySo)
{
    using faultmount::Fault;
    const std::string lost = "The settings file C:\\PROFILE\\Tarnwick.ini cannot be written: ";
    for (Fault fault : {Fault::Full, Fault::ReadOnly, Fault::NoXattrs}) {
        const fs::path folder = DriveC() / "PROFILE", ini = folder / "Tarnwick.ini";
        // Mounted before the first start, so that the settings file is made inside it. The fault
        // itself waits for Arm(), because the first session has to store a good file to compare
        // with.
        faultmount::FaultMount mount(folder, fault);
        if (!mount.Mounted())
            GTEST_SKIP() << mount.Why();
        SetIniLoc("C:\\PROFILE");
        ASSERT_TRUE(Start()) << NameOf(fault);
        strcpy(apszHistory[0], "C:\\lists\\old.twk");
        Close();
        ASSERT_EQ(shutdownCode, 0u) << NameOf(fault);
        const std::string before = shelltest::ReadFile(ini);
        ASSERT_TRUE(mount.Arm()) << NameOf(fault);

        ASSERT_TRUE(Start()) << NameOf(fault);
        pm::test::ClearMessageBoxLog();
        // Two of the faults make saving impossible. With the third, saves must succeed without a
        // message, so registering an answer for it would leave one over.
        const bool fails = fault != Fault::NoXattrs;
        if (fails)
            AnswerBox(MBID_OK);
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_SAVEWINDOW), 0);
        if (fails)
            AnswerBox(MBID_OK);
        // A status setting changed in this session: the program list the
        // notebook and the shutdown store differs from the one on disk.
        msRefresh = 7000;
        pm::test::AnswerNextDialog([](HWND hwndDlg) {
            WinPostMsg(hwndDlg, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        });
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_SETTINGS), 0);
        EXPECT_TRUE(WinIsWindowVisible(hwndFrame)) << NameOf(fault) << ": the program goes on";
        strcpy(apszHistory[0], "C:\\lists\\new.twk");
        strcpy(apszFind[0], "C:\\*.new");
        // Third answer of the round, for the single message in which shutdown names everything it
        // could not store.
        if (fails)
            AnswerBox(MBID_OK);
        Close();
        if (fails) {
            // One message per save, in the order of the session: Save window, the notebook,
            // shutdown. The log was cleared after the second start, so nothing earlier is counted.
            EXPECT_EQ(MessageTexts(),
                      (std::vector<std::string>{
                          lost + "the window settings were not saved.",
                          lost + "the program list, the status settings and the window settings were not saved.",
                          lost + "the program list and status settings, the recent files lists and the find "
                                 "patterns of this session were not saved."}))
                << NameOf(fault);
            EXPECT_EQ(shutdownCode, 1u) << NameOf(fault);
            EXPECT_EQ(shelltest::ReadFile(ini), before) << NameOf(fault);
        } else {
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{}) << NameOf(fault);
            EXPECT_EQ(shutdownCode, 0u) << NameOf(fault);
            auto hist = Stored(PRF_KEY_HIST, "C:\\PROFILE\\Tarnwick.ini");
            ASSERT_TRUE(hist.has_value());
            // Sixteen characters and the NUL make 17. The stored list is longer than that, since
            // the seven empty entries and the closing NUL follow.
            EXPECT_EQ(std::string(hist->begin(), hist->begin() + 17), std::string("C:\\lists\\new.twk", 17));
        }
        // Collects whatever is in the folder apart from the settings file, its lock file and the
        // filler; a temporary file of a failed save would turn up here.
        std::vector<std::string> left;
        for (const auto &entry : fs::directory_iterator(folder))
            if (entry.path().filename() != "Tarnwick.ini" && entry.path().filename() != ".Tarnwick.ini.lock" &&
                entry.path().filename() != ".filler")
                left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{}) << NameOf(fault) << ": no temporary file is left";
    }
}

// ---------------------------------------------------------------------------
// The command line

TEST_F(ShellStartupTest, TheRemoveWordInAnyCaseAsksAndYesRemovesTheEntry)
{
    // Yes removes the entry, so each spelling needs it stored again.
    for (const char *word : {"REMOVE_TRWK_NOW", "remove_trwk_now", "Remove_Trwk_Now"}) {
        SetIniLoc("C:\\OS2");
        // An entry of another application shows that the removal takes this program's part of the
        // user profile and nothing else.
        PrfWriteProfileString(HINI_USERPROFILE, "Other", "Key", "kept");
        std::ofstream(DriveC() / "OS2" / "Tarnwick.ini") << "";
        pm::test::ClearMessageBoxLog();
        AnswerBox(MBID_YES);
        EXPECT_FALSE(Start({word})) << word;
        // Start returns FALSE since no window follows, but removing the settings is a success and
        // gives code 0.
        EXPECT_EQ(exitCode, 0u);
        EXPECT_EQ(hwndFrame, NULLHANDLE);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Remove Quorvane Settings ?"});
        EXPECT_EQ(pm::test::MessageBoxLog()[0].flStyle, 0x4014u);
        EXPECT_EQ(IniLoc(), std::nullopt);
        EXPECT_EQ(ProfileString(HINI_USERPROFILE, "Other", "Key"), "kept");
        // The settings file itself stays; what goes is the entry that leads to it.
        EXPECT_TRUE(fs::exists(DriveC() / "OS2" / "Tarnwick.ini"));
    }
}

TEST_F(ShellStartupTest, NoToTheRemoveQuestionStartsWithTheWordAsListFile)
{
    SetIniLoc("C:\\OS2");
    // The answers are for two different boxes: No to the question, then OK to the message that no
    // file of that name could be opened.
    AnswerBox(MBID_NO);
    AnswerBox(MBID_OK);
    ASSERT_TRUE(Start({"remove_trwk_now"}));
    EXPECT_EQ(IniLoc(), "C:\\OS2");
    EXPECT_STREQ(szListFile, "remove_trwk_now");
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Remove Quorvane Settings ?", "Could not open file."}));
}

TEST_F(ShellStartupTest, HelpAndVersionAnswerOnStandardOutputAndUnknownOptionsAreRefusedByName)
{
    // Options are recognised after a file name as well, as "list.twk", "-h" shows. Help and
    // version end with 0, an unknown option with 2.
    const struct {
        std::vector<std::string> args;
        const char *out;
        const char *err;
        ULONG code;
    } cases[] = {
        {{"--version"}, "Quorvane " QUORVANE_VERSION "\n", "", 0},
        {{"-V"}, "Quorvane " QUORVANE_VERSION "\n", "", 0},
        {{"--help"}, "Usage: quorvane [OPTION]... [FILE]\n", "", 0},
        {{"list.twk", "-h"}, "Usage: quorvane [OPTION]... [FILE]\n", "", 0},
        {{"--bogus"}, "", "quorvane: unknown option '--bogus'\n", 2},
        {{"list.twk", "-x"}, "", "quorvane: unknown option '-x'\n", 2},
    };
    for (const auto &c : cases) {
        // Both captures have to be ended in the same round, since a stream can be captured just
        // once at a time.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Start(c.args));
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        // rfind with position 0 asks whether the text starts with the expected line, so the list
        // of options after the usage line can change freely.
        EXPECT_EQ(out.rfind(c.out, 0), 0u) << c.args.back() << ": " << out;
        EXPECT_EQ(err.rfind(c.err, 0), 0u) << c.args.back() << ": " << err;
        EXPECT_EQ(exitCode, c.code) << c.args.back();
        EXPECT_EQ(hwndFrame, NULLHANDLE) << "no window for " << c.args.back();
    }
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(ShellStartupTest, AFileNamedLikeAnOptionIsOpenedAfterTheEndOfOptions)
{
    SetIniLoc("C:\\OS2");
    AnswerBox(MBID_OK);
    testing::internal::CaptureStdout();
    // What follows "--" is a file name whatever it looks like. No such file exists, hence the
    // message about it and nothing on standard output.
    ASSERT_TRUE(Start({"--", "--version"}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_STREQ(szListFile, "--version");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Could not open file."});
}

TEST_F(ShellStartupTest, OfSeveralFilesTheFirstIsOpenedAndTheRestAreNamedAsNotOpened)
{
    SetIniLoc("C:\\OS2");
    // Two boxes come up: the first file does not exist, and the other two are named as not opened.
    // The remove word is not alone here, so no question is asked.
    AnswerBox(MBID_OK);
    AnswerBox(MBID_OK);
    ASSERT_TRUE(Start({"REMOVE_TRWK_NOW", "second.twk", "third.twk"}));
    EXPECT_STREQ(szListFile, "REMOVE_TRWK_NOW") << "the remove word counts only alone";
    EXPECT_EQ(IniLoc(), "C:\\OS2");
    EXPECT_EQ(MessageTexts(),
              (std::vector<std::string>{
                  "Could not open file.",
                  "Quorvane opens one files list at a time. These were not opened:\nsecond.twk\nthird.twk"}));
}

TEST_F(ShellStartupTest, AListFileArgumentLongerThanAPathIsRefused)
{
    SetIniLoc("C:\\OS2");
    // 3 + 256 = 259 characters, the longest path there is. It is accepted as a name, and the only
    // complaint is that the file cannot be opened.
    std::string fits = "C:\\" + std::string(256, 'f');
    AnswerBox(MBID_OK);
    ASSERT_TRUE(Start({fits}));
    EXPECT_EQ(szListFile, fits);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Could not open file."});
    Close();
    pm::test::ClearMessageBoxLog();

    AnswerBox(MBID_OK);
    // With 260 characters the name is refused before an attempt to open it: szListFile stays
    // empty, and the one box gives the limit.
    ASSERT_TRUE(Start({fits + "x"}));
    EXPECT_STREQ(szListFile, "");
    ASSERT_EQ(MessageTexts().size(), 1u);
    EXPECT_NE(MessageTexts()[0].find("longer than 259"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Settings at start-up and what shutdown stores

TEST_F(ShellStartupTest, VerRelIsWrittenAsBinaryAtEveryStart)
{
    // The first round answers the location dialog; the second finds the directory stored and needs
    // no answer.
    for (int start = 0; start < 2; ++start) {
        if (start == 0)
            StartFresh();
        else
            ASSERT_TRUE(Start());
        EXPECT_EQ(ulVersion, 0x00010001u);
        // Read through the handle of the running program, since the value is written at start. The
        // lowest byte comes first, so 0x00010001 is stored as 01 00 01 00.
        EXPECT_EQ(ProfileValue(hiniPrivate, PRF_APP, PRF_KEY_VERREL), Bytes({0x01, 0x00, 0x01, 0x00}));
        Close();
    }
}

TEST_F(ShellStartupTest, AFirstStartHasTheDefaultSettings)
{
    StartFresh();
    SWP task;
    // Asks for the place the system suggests for a new window of this program. The default frame
    // takes its size from there, so the expected numbers follow the screen and are not fixed.
    WinQueryTaskSizePos(hab, 0, &task);
    EXPECT_EQ(winfo.swpFrame.cx, task.cx);
    EXPECT_EQ(winfo.swpFrame.cy, task.cy);
    EXPECT_EQ(winfo.flOptions, 0x01FE0232u);
    EXPECT_EQ(winfo.flView, 0x0001FE08u);
    EXPECT_EQ(winfo.cxSplitBar, task.cx / 3);
    EXPECT_EQ(winfo.idSplitAfter, ULONG(SPLIT_DIRECTORY));
    EXPECT_EQ(std::vector<ULONG>(winfo.aidSortField, winfo.aidSortField + 4),
              (std::vector<ULONG>{1801, 1802, 1807, 1808}));
    EXPECT_EQ(std::vector<ULONG>(winfo.afSortDescending, winfo.afSortDescending + 4), std::vector<ULONG>(4, 0));
    EXPECT_EQ(winfo.clrStatusBackground, CLR_PALEGRAY);
    EXPECT_EQ(winfo.clrStatusText, CLR_BLACK);
    EXPECT_EQ(winfo.clrSpare1, CLR_DARKGRAY);
    EXPECT_EQ(winfo.clrSpare2, CLR_WHITE);
    for (const FATTRS *f : {&winfo.fattrsList, &winfo.fattrsStatus, &winfo.fattrsPrint, &winfo.fattrsSpare}) {
        EXPECT_EQ(f->usRecordLength, 56);
        EXPECT_NE(f->szFacename[0], '\0');
        EXPECT_GT(f->lMaxBaselineExt, 0);
        EXPECT_EQ(f->fsFontUse, 0);
    }
    // Point sizes are fixed-point numbers with whole points in the high word and the fraction in
    // the low one: 10 points are 0x000A0000.
    EXPECT_GT(winfo.fxStatusPointSize >> 16, 0);
    EXPECT_EQ(winfo.fxStatusPointSize & 0xFFFF, 0) << "whole points only";
    // The status line is two text lines high, so its height depends on the font chosen at start.
    EXPECT_EQ(cyStatusLine, 2 * winfo.fattrsStatus.lMaxBaselineExt);

    // Of the option items only "Append files" is checked.
    auto checked = [](USHORT id) {
        return (USHORT(LONGFROMMR(WinSendMsg(hwndMenu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE),
                                             MPFROMSHORT(MIA_CHECKED)))) &
                MIA_CHECKED) != 0;
    };
    EXPECT_TRUE(checked(IDM_APPEND));
    EXPECT_FALSE(checked(IDM_PROMPTFILES));
    EXPECT_FALSE(checked(IDM_SINGLESEL));
    EXPECT_FALSE(checked(IDM_AUTOSORT));
}

TEST_F(ShellStartupTest, SaveWindowStoresTheRecordThatTheNextStartReadsByteForByte)
{
    StartFresh();
    // The low six bits hold the kind of view, so they are cleared before the new one is set:
    // 0x0001FE08 becomes 0x0001FE00 plus WV_NAME. The bits above stay as they are.
    winfo.flView = (winfo.flView & ~0x3Fu) | WV_NAME;
    winfo.flOptions |= WO_AUTOSORT | WO_MONITOR;
    winfo.aidSortField[0] = SORT_SIZE;
    winfo.afSortDescending[0] = 1;
    // The command is sent, so the record is in the profile when the call returns.
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_SAVEWINDOW), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    auto saved = ProfileValue(hiniPrivate, PRF_APP, PRF_KEY_WINFO);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->size(), size_t(CB_WINFO));
    SWP swp;
    WinQueryWindowPos(hwndFrame, &swp);
    // The width lies at offset 8 of the record. Comparing it with the frame shows that saving
    // takes the window's present size.
    EXPECT_EQ(ReadLE32(*saved, 8), ULONG(swp.cx));
    // A view chosen afterwards without saving is not kept.
    winfo.flView = (winfo.flView & ~0x3Fu) | WV_ICON;
    Close();

    ASSERT_TRUE(Start());
    Bytes loaded(CB_WINFO);
    PackWinfo(&winfo, loaded.data());
    // Packing the loaded settings again compares the whole record at once, including fields this
    // test did not set.
    EXPECT_EQ(loaded, *saved);
    EXPECT_EQ(winfo.flView & 0x3F, ULONG(WV_NAME));
}

TEST_F(ShellStartupTest, AltWSavesTheWindowThroughTheAcceleratorTable)
{
    StartFresh();
    // A key press needs an active window, and the window becomes active only after the loop has
    // handled some events.
    ASSERT_TRUE(shelltest::RunUntil([] { return QApplication::activeWindow() != nullptr; }));
    // The key goes to the widget with the focus, as a typed one would, or to the window when
    // nothing has the focus.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QTest::keyClick(target, Qt::Key_W, Qt::AltModifier);
    // The key leads to a command that still has to pass through the message loop, so the record is
    // waited for.
    EXPECT_TRUE(shelltest::RunUntil(
        [] { return ProfileValue(hiniPrivate, PRF_APP, PRF_KEY_WINFO).has_value(); }));
}

// Only a whole record is taken: a shorter one would leave the window with
// no columns and no status area.
TEST_F(ShellStartupTest, AStoredRecordOfAnyOtherLengthThanWinfoCountsAsMissing)
{
    fs::create_directories(DriveC() / "OS2");
    SetIniLoc("C:\\OS2");
    // A record of the right length counts even though it is nearly all zero. The two bytes set at
    // the offsets of flOptions and flView tell it from the defaults.
    Bytes whole(CB_WINFO, 0);
    whole[292] = 0x02; // flOptions: append only
    whole[296] = 0x08; // flView: details
    struct Case {
        const char *what;
        Bytes stored;
        // The options expected after the start: the default value where the record is ignored,
        // WO_APPEND where it is taken.
        ULONG flOptions;
    } cases[] = {
        {"longer", Bytes(CB_WINFO + 1, 0x11), 0x01FE0232},
        {"10 bytes", Bytes(10, 0x22), 0x01FE0232},
        {"one byte short", Bytes(whole.begin(), whole.end() - 1), 0x01FE0232},
        {"empty", Bytes(), 0x01FE0232},
        {"whole", whole, WO_APPEND},
    };
    for (const Case &c : cases) {
        // Written and closed before Start, so that the program reads the record from the file as
        // it would after an earlier session.
        HINI hini = PrfOpenProfile(NULLHANDLE, "C:\\OS2\\Tarnwick.ini");
        BYTE bNone = 0; // a null pointer would delete the key
        PVOID pv = c.stored.empty() ? &bNone : (PVOID)c.stored.data();
        PrfWriteProfileData(hini, PRF_APP, PRF_KEY_WINFO, pv, ULONG(c.stored.size()));
        PrfCloseProfile(hini);
        ASSERT_TRUE(Start()) << c.what;
        EXPECT_EQ(winfo.flOptions, c.flOptions) << c.what;
        // The whole record holds no fonts, so the view and the height of the status font are
        // looked at where defaults apply.
        if (c.flOptions != WO_APPEND) {
            EXPECT_EQ(winfo.flView, 0x0001FE08u) << c.what;
            EXPECT_NE(winfo.fattrsStatus.lMaxBaselineExt, 0) << c.what << ": the status area has a height";
        }
        Close();
        // Shutdown does not write this key, so even a record that was ignored stays as it was,
        // byte for byte.
        EXPECT_EQ(Stored(PRF_KEY_WINFO), c.stored) << c.what << ": the stored record is left as it is";
    }
}

TEST_F(ShellStartupTest, HistoryAndFindPatternsSurviveARestart)
{
    StartFresh();
    strcpy(apszHistory[0], "C:\\lists\\work.twk");
    strcpy(apszFind[1], "C:\\*.txt");
    Close();
    // 17 characters, eight NULs for the entries and the closing one make 26 bytes.
    EXPECT_EQ(Stored(PRF_KEY_HIST), ToBytes(std::string("C:\\lists\\work.twk\0\0\0\0\0\0\0\0\0", 26)));

    ASSERT_TRUE(Start());
    EXPECT_STREQ(apszHistory[0], "C:\\lists\\work.twk");
    // Entry 0 was empty and stays so: patterns keep their position and do not move up.
    EXPECT_STREQ(apszFind[0], "");
    EXPECT_STREQ(apszFind[1], "C:\\*.txt");
}

TEST_F(ShellStartupTest, BuffersStartWithTheirInitialTexts)
{
    // The start directory is taken from the current one, so drive and directory are set before the
    // program starts. It is kept without drive and leading backslash, hence "OS2".
    ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("C:\\OS2"), NO_ERROR);
    StartFresh();
    EXPECT_STREQ(findPattern, "C:\\");
    EXPECT_STREQ(szAddPath, "*");
    EXPECT_STREQ(szAddUtilityPath, "*.exe");
    EXPECT_STREQ(szAddBrowserPath, "*.exe");
    EXPECT_STREQ(szListFile, "");
    EXPECT_STREQ(szStartDir, "OS2");
    EXPECT_EQ(msRefresh, 10000u) << "a first start builds the default program list";
    EXPECT_TRUE(searchSubdirs);
    EXPECT_NE(hevPrintDone, NULLHANDLE);
    EXPECT_NE(hpsClient, NULLHANDLE);
    EXPECT_NE(hwndList, NULLHANDLE);
    // The list is a child of the client and can be found under its identifier as well as through
    // the global.
    EXPECT_EQ(WinWindowFromID(hwndClient, ID_LISTWND), hwndList);
}

// The first refresh at the end of start-up fills the shown panels: the
// clock in the default format and the boot drive's usage.
TEST_F(ShellStartupTest, TheStatusAreaHasItsValuesOnceStarted)
{
    StartFresh();
    // Drives count from A: as 1, so 3 is the boot drive C:, which also begins the usage text.
    EXPECT_EQ(iMonitorDisk, 3u);
    EXPECT_STREQ(szDateTimeFormat, "%A, %B %d %Y - %I:%M %p");
    EXPECT_FALSE(fClockSeconds);
    EXPECT_NE(szDateTimeText[0], '\0');
    EXPECT_EQ(strncmp(szDiskUsageText, "C: ", 3), 0) << szDiskUsageText;
    EXPECT_STREQ(szMonitorText, "") << "the monitor panel is not shown";
}

// ---------------------------------------------------------------------------
// The main window

TEST_F(ShellStartupTest, TheClientMakesTheTaskListTitleAndTheRowScrollBars)
{
    StartFresh();
    SWCNTRL swctl;
    // WinQuerySwitchEntry returns 0 when it has filled in the entry, so the title is not looked at
    // otherwise.
    ASSERT_EQ(WinQuerySwitchEntry(WinQuerySwitchHandle(hwndFrame, 0), &swctl), 0u);
    EXPECT_STREQ(swctl.szSwtitle, "Quorvane");
    // Both bars are created with the client and stay hidden until a row has buttons to scroll.
    for (ULONG id : {ID_UTILSCROLL, ID_BROWSESCROLL}) {
        HWND bar = WinWindowFromID(hwndClient, id);
        ASSERT_NE(bar, NULLHANDLE) << id;
        char cls[16] = "";
        WinQueryClassName(bar, sizeof cls, cls);
        EXPECT_STREQ(cls, WC_SCROLLBAR);
        EXPECT_FALSE(WinIsWindowVisible(bar)) << "no program entries: no scroll bar";
    }
}

TEST_F(ShellStartupTest, TheFrameCannotBeTrackedBelowTwoButtonsByThree)
{
    StartFresh();
    // Starts zeroed, so the minimum compared below comes from the frame's answer alone.
    TRACKINFO ti{};
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(hwndFrame, WM_QUERYTRACKINFO, 0, &ti)));
    EXPECT_GT(cxButton, 0);
    EXPECT_EQ(ti.ptlMinTrackSize.x, 2 * cxButton);
    EXPECT_EQ(ti.ptlMinTrackSize.y, 3 * cyButton);

    // The window manager learns the same minimum from the start, and a
    // person's resize does not lower it.
    QWidget *peer = pm::win::Lookup(hwndFrame)->peer;
    const QSize minimum(2 * cxButton, 3 * cyButton);
    EXPECT_TRUE(shelltest::RunUntil([&] { return peer->minimumSize() == minimum; }))
        << peer->minimumSize().width() << " x " << peer->minimumSize().height();
    // First larger, then smaller than the minimum: the limit must survive both, and the second
    // resize must stop at it.
    peer->resize(minimum.width() + 40, minimum.height() + 10);
    // Gives the loop time to handle the resize before the limit is read again.
    pmtest::Settle(std::chrono::milliseconds(50));
    EXPECT_EQ(peer->minimumSize(), minimum);
    peer->resize(minimum.width() - 20, minimum.height() - 20);
    pmtest::Settle(std::chrono::milliseconds(50));
    EXPECT_EQ(peer->minimumSize(), minimum);
    EXPECT_EQ(peer->size(), minimum) << "a person cannot drag it smaller";
}

TEST_F(ShellStartupTest, TheTitleTimerRestoresTheTitleAndStops)
{
    StartFresh();
    WinSetWindowText(hwndFrame, "Editor");
    // Uses a period of 30 ms in place of the program's own, to keep the test short.
    WinStartTimer(hab, hwndClient, TID_TITLE, 30);
    EXPECT_TRUE(shelltest::RunUntil([] { return WindowText(hwndFrame) == "Quorvane"; }));
    // Sets the other title once more. If the timer were still running it would put the program's
    // title back within the next 150 ms.
    WinSetWindowText(hwndFrame, "Editor");
    // A timer of five periods started now ticks after any tick the title
    // timer would still give.
    EXPECT_TRUE(pmtest::Settle(std::chrono::milliseconds(150)));
    EXPECT_EQ(WindowText(hwndFrame), "Editor");
}

TEST_F(ShellStartupTest, HelpMenuAndF1ShowTheirOwnPanels)
{
    StartFresh();
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_HELPUSING), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    auto shown = pm::hm::QueryHelpWindow(hwndHelp);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->heading, "Using help");
    EXPECT_NE(shown->text.find("F1"), std::string::npos);

    // F1 in the main window: its own panel.
    WinSendMsg(hwndFrame, WM_HELP, 0, MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    shown = pm::hm::QueryHelpWindow(hwndHelp);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->panel, ID_MAINWND);

    // Every panel of the Workplace commands says what they do on this desktop.
    for (USHORT panel : {IDM_WPSOPEN, IDM_WPSSETTINGS, IDM_FOLDERS, IDM_FOLDERGAMES}) {
        WinSendMsg(hwndHelp, HM_DISPLAY_HELP, MPFROMSHORT(panel), MPFROMSHORT(HM_RESOURCEID));
        shown = pm::hm::QueryHelpWindow(hwndHelp);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->panel, panel);
        // The text must go at least 80 characters beyond the heading, so a panel with little more
        // than a title fails.
        EXPECT_GT(shown->text.size(), shown->heading.size() + 80) << panel;
    }
}

// What F1 in a modal window showed: the help panel, and where the window
// and the help window were.
struct HelpSeen {
    // Stays 0 when no help window became visible, which matches none of the expected panels.
    USHORT idPanel = 0;
    bool windowOnScreen = false;
    bool helpOnScreen = false;
    bool helpAboveWindow = false; // the help window is the window's own
    // The window that the modal one is kept above, for comparing its address only; that window may
    // be gone when the test reads it.
    QWindow *transientParent = nullptr;
};

// Presses F1 where the focus is in a modal window, once it is the active
// window, notes what showed, hides the help window again and ends the
// window with Escape. focus, when given, first takes the focus in the window.
void PressF1In(HWND hwnd, HelpSeen *seen, std::function<QWidget *(QWidget *)> focus = nullptr)
{
    // The window is not active yet when its handler runs, so a timer looks every 10 ms while the
    // modal loop goes on. The caller's HelpSeen has to live until the window has ended.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        pm::win::Window *w = pm::win::Lookup(hwnd);
        // Null when the window has gone before it became active. The timer then stops and the
        // result keeps its initial values.
        QWidget *window = w && w->peer ? w->peer->window() : nullptr;
        if (window && QApplication::activeWindow() != window)
            return;
        // Stopped before the keys are pressed, so that no further tick repeats them. It is deleted
        // later because this code runs in its own signal.
        timer->stop();
        timer->deleteLater();
        if (!window)
            return;
        QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The frame geometry includes title bar and borders, so these must be on the screen too.
        seen->windowOnScreen = screen.contains(window->frameGeometry());
        seen->transientParent = window->windowHandle()->transientParent();
        // The function must return a widget, since the result is used without a check.
        if (focus)
            focus(window)->setFocus();
        QTest::keyClick(window->windowHandle(), Qt::Key_F1);
        if (auto shown = pm::hm::QueryHelpWindow(hwndHelp); shown && shown->visible)
            seen->idPanel = shown->panel;
        if (QWidget *help = pm::hm::HelpWindowWidget(hwndHelp)) {
            seen->helpOnScreen = screen.contains(help->frameGeometry());
            seen->helpAboveWindow = help->windowHandle()->transientParent() == window->windowHandle();
            // Hidden before Escape ends the window, so that a help window still visible cannot be
            // taken for the answer to the next F1.
            help->hide();
        }
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    });
    timer->start(10);
}

// Finds the first tab bar below the window. The notebook must have one, as PressF1In uses the
// result directly.
QWidget *TabRowOf(QWidget *window)
{
    return window->findChild<QTabBar *>();
}

// Walks the program list from the entry after progHead, which is only the anchor. Without a
// browser entry the result is 0. The list is built at start-up, so the call has to come after
// Start.
USHORT FirstBrowserButton()
{
    for (PPROGENTRY p = progHead.pNext; p; p = p->pNext)
        if (p->flEntry & PE_BROWSER)
            return p->idButton;
    return 0;
}

// F1 shows the panel of the window or control that has the focus, as
// precisely as the help table or the window's own procedure names it, in
// every dialog and in every file dialog. Each of them, and the help window
// beside it, lies wholly on the screen (Qt's offscreen one is 800 by 600),
// and the help window stays above the window that asked.
TEST_F(ShellStartupTest, F1ShowsThePanelOfWhereTheFocusIs)
{
    // The checks shared by all windows below; SCOPED_TRACE at the place of the call tells which
    // window failed.
    auto expectSeen = [](const HelpSeen &seen, USHORT idPanel) {
        EXPECT_EQ(seen.idPanel, idPanel);
        EXPECT_TRUE(seen.windowOnScreen);
        EXPECT_TRUE(seen.helpOnScreen);
        EXPECT_TRUE(seen.helpAboveWindow);
    };
    HelpSeen seen;
    pm::test::AnswerNextDialog([&seen](HWND dlg) { PressF1In(dlg, &seen); });
    ASSERT_TRUE(Start()); // Escape took the proposal
    {
        SCOPED_TRACE("the Profile Location dialog");
        expectSeen(seen, DLG_PROFILELOC);
    }

    fs::create_directories(DriveC() / "data");
    std::ofstream(DriveC() / "data" / "a.txt") << "abc";
    AddFileToList("C:\\data\\a.txt", TRUE);
    // The one file in the list is the record that the cases select or deselect.
    MPARAM first = WinSendMsg(hwndList, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER));

    // Made after Start, because the command of a browser button is looked up in the program list
    // here.
    struct Case {
        const char *what;
        USHORT idCommand;
        USHORT idPanel;
        BOOL fSelected; // a browser asks for its files with none selected
        std::function<QWidget *(QWidget *)> focus;
    } cases[] = {
        {"Add File", IDM_ADDFILES, IDM_ADDFILES, FALSE, nullptr},
        {"Open", IDM_OPENLIST, IDM_OPENLIST, FALSE, nullptr},
        {"Save as", IDM_SAVEAS, IDM_SAVEAS, FALSE, nullptr},
        {"Use Files", FirstBrowserButton(), IDH_USEFILES, FALSE, nullptr},
        {"Delete Files", IDM_DELETEFILES, IDM_DELETEFILES, TRUE, nullptr},
        {"Zero Size Files", IDM_ZEROSIZE, IDM_ZEROSIZE, TRUE, nullptr},
        {"the find pattern", IDM_FINDFILES, ID_FINDPATTERN, FALSE, nullptr},
        {"the notebook's tab row", IDM_SETTINGS, DLG_PAGEUTILITIES, FALSE, TabRowOf},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Sets the selection anew for each case, since Delete Files and Zero Size Files need a
        // selected file and the browser asks for files only when there is none.
        WinSendMsg(hwndList, CM_SETRECORDEMPHASIS, first, MPFROM2SHORT(c.fSelected, CRA_SELECTED));
        // A fresh result per case, so that a window without help cannot pass with the panel of the
        // one before.
        HelpSeen seen;
        pm::test::AnswerNextDialog([&](HWND dlg) { PressF1In(dlg, &seen, c.focus); });
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(c.idCommand), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        // Checked before the handlers are cleared, otherwise a dialog that failed to appear would
        // go unnoticed.
        EXPECT_EQ(pm::test::PendingDialogHandlers(), 0u);
        pm::test::ClearHandlers();
        expectSeen(seen, c.idPanel);
    }

    // The printer's job properties, a window of the platform over the Print
    // dialog.
    {
        SCOPED_TRACE("Job Properties");
        seen = HelpSeen();
        pm::test::AnswerNextDialog([&seen](HWND dlg) {
            // Registered while the Print dialog is already up, so that this second handler gets
            // the job properties.
            pm::test::AnswerNextDialog([&seen](HWND jobDlg) { PressF1In(jobDlg, &seen); });
            // The button is pressed in the active Print dialog, as by a user:
            // the job properties belong to the active window.
            auto *timer = new QTimer;
            // The timer and the dialog handle are captured by value, because the handler that made
            // them has returned when the timer fires.
            QObject::connect(timer, &QTimer::timeout, timer, [timer, dlg] {
                if (QApplication::activeWindow() != pm::win::Lookup(dlg)->peer)
                    return;
                timer->stop();
                timer->deleteLater();
                // This call returns after the job properties have been closed with Escape; the
                // Cancel for the Print dialog is posted after that.
                WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(ID_PRINTJOBPROPS), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
                WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
            });
            timer->start(10);
        });
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_PRINT), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        pm::test::ClearHandlers();
        expectSeen(seen, IDH_JOBPROPERTIES);
    }

    // Add Program, a file dialog of a notebook page, stays above the notebook.
    SCOPED_TRACE("Add Program");
    seen = HelpSeen();
    QWindow *notebook = nullptr;
    pm::test::AnswerNextDialog([&seen, &notebook](HWND dlg) {
        // Kept as an address to compare with the parent of the file dialog after both windows have
        // closed.
        notebook = pm::win::Lookup(dlg)->peer->windowHandle();
        HWND book = WinWindowFromID(dlg, ID_NOTEBOOK);
        // The Add Program button belongs to a page and not to the notebook, so the command has to
        // go to the window of the page on top.
        ULONG idPage = LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_TOP, 0)));
        HWND page = HWND(LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(idPage), 0)));
        pm::test::AnswerNextDialog([&seen](HWND fileDlg) { PressF1In(fileDlg, &seen); });
        // The request for the file dialog is queued ahead of the Cancel that ends the notebook.
        WinPostMsg(page, WM_COMMAND, MPFROMSHORT(ID_ADDPROGRAM), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    });
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_SETTINGS), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    pm::test::ClearHandlers();
    expectSeen(seen, IDH_ADDPROGRAM);
    // The file dialog must belong to the notebook and not to the main window, or it could end up
    // behind the notebook.
    EXPECT_EQ(seen.transientParent, notebook);
}

TEST_F(ShellStartupTest, HelpIsThereWithTheLibraryAndOnlyAMessageWithoutIt)
{
    StartFresh();
    EXPECT_NE(hwndHelp, NULLHANDLE);
    EXPECT_EQ(WinQueryHelpInstance(hwndFrame), hwndHelp);
    // A result of 0 means that the help manager found and showed the panel.
    for (USHORT panel : {ID_MAINWND, IDM_HELPGENERAL, DLG_PROFILELOC, IDM_HISTORY1})
        EXPECT_EQ(LONGFROMMR(WinSendMsg(hwndHelp, HM_DISPLAY_HELP, MPFROMSHORT(panel), MPFROMSHORT(HM_RESOURCEID))),
                  0u)
            << panel;

    // Contents lists the panels: its page links to every other panel.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(hwndHelp, HM_HELP_CONTENTS, 0, 0)), 0u);
    auto shown = pm::hm::QueryHelpWindow(hwndHelp);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->heading, "Contents");
    // Loads the library a second time, straight from its file, to get the full list of panels to
    // compare the contents page with.
    auto path = pm::hm::LocateHelpLibrary("Tarnwick.hlp");
    ASSERT_TRUE(path);
    auto loaded = pm::hm::LoadHelpLibrary(*path);
    ASSERT_TRUE(loaded);
    const pm::hm::HelpLibrary &lib = loaded.value().library;
    const pm::hm::Panel *contents = lib.Find(shown->panel);
    ASSERT_NE(contents, nullptr);
    // Gathers the targets of the links on the contents page. The set makes it harmless if a panel
    // is linked twice.
    std::set<USHORT> listed;
    for (const pm::hm::Block &block : contents->body)
        for (const pm::hm::InlineText &item : block.items)
            for (const pm::hm::Span &span : item)
                if (span.kind == pm::hm::SpanKind::Link)
                    listed.insert(span.target);
    for (const pm::hm::Panel &panel : lib.panels) {
        // The contents page need not link to itself.
        if (panel.id == contents->id)
            continue;
        EXPECT_TRUE(listed.count(panel.id)) << "not in the contents: " << panel.title;
    }
    Close();

    // Neither beside the test program, nor in the current directory, nor in HELP.
    setenv("HELP", root.c_str(), 1);
    fs::path cwd = fs::current_path();
    // The current directory is searched as well, so the test moves to the root, where no library
    // lies.
    fs::current_path(root);
    AnswerBox(MBID_OK);
    BOOL started = Start();
    // Put back before the ASSERT that may leave the test, because TearDown removes the root and
    // the process must not stay in it.
    fs::current_path(cwd);
    ASSERT_TRUE(started);
    EXPECT_EQ(hwndHelp, NULLHANDLE);
    // The sessions before showed no box, so the single message is the one about the missing help.
    ASSERT_EQ(MessageTexts().size(), 1u);
    EXPECT_NE(MessageTexts()[0].find("help system could not be initialised"), std::string::npos);
    // Help commands without an instance do nothing.
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_HELPINDEX), MPFROM2SHORT(CMDSRC_MENU, FALSE));
}

} // namespace
