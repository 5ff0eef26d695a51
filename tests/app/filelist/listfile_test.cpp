// Files-list files byte for byte, saving that never loses the old file,
// opening sound and damaged files, the recent lists and the Files menu
// commands through the real file dialog.
#include "filestest.h"

#include "app/faultmount.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "win/internal.h"

#include <QAction>
#include <QMenu>

namespace {

using filestest::FilesTest;
namespace fs = filestest::fs;

// The length 12 is given because the literal holds NUL bytes, which would otherwise end it early.
// Eight letters of magic, four bytes after them and sixteen zeros make a header of 28 bytes.
const std::string kHeader = std::string("Tarnwick\x01\x00\x01\x00", 12) + std::string(16, '\0');
// Serves twice: as the four bytes in front of each path and as the end marker after the last
// record. It is built from a count because a string made from a literal of NULs would come out
// empty.
const std::string kZero4(4, '\0');

// A record takes the path's length plus 5 bytes: "C:\A.TXT" has 8 characters and so takes 13.
std::string Record(const std::string &path)
{
    return kZero4 + path + std::string(1, '\0');
}

// What one parse gave: the result code, the paths in the order the callback got them, and how many
// paths were left out for their length.
struct Parsed {
    ULONG result;
    std::vector<std::string> paths;
    ULONG tooLong;
};

Parsed Parse(const std::string &bytes)
{
    Parsed p{};
    // A copy of exactly these bytes, so that a read past them is caught.
    std::vector<BYTE> copy(bytes.begin(), bytes.end());
    // The callback captures nothing; it finds p again through the pv argument, which is why &p is
    // passed along with it.
    p.result = ParseFilesList(
        copy.data(), ULONG(copy.size()),
        [](PCSZ psz, PVOID pv) { static_cast<Parsed *>(pv)->paths.emplace_back(psz); }, &p, &p.tooLong);
    return p;
}

// Each row feeds one byte image to the parser alone, without a window or a file. A list that stops
// at a record border, or even inside the header after the magic, counts as read; a last path
// lacking its NUL counts as damaged, and the paths before it are still delivered.
TEST(FilesListFormat, ReadsWhatIsSoundAndNothingBeyond)
{
    const std::string a = "C:\\A.TXT", b = "D:\\DOCS\\B.DOC";
    // The two sides of the length limit: 3 + 256 = 259 characters are accepted, while one more
    // makes the parser skip that path and count it.
    const std::string long259 = "C:\\" + std::string(256, 'n'), long260 = long259 + "n";
    std::string otherVersion = kHeader + Record(a) + kZero4;
    // Byte 8 is the first one after the magic. Changing it must not keep the list from being read.
    otherVersion[8] = 7;
    struct Case {
        const char *what;
        std::string bytes;
        ULONG result;
        std::vector<std::string> paths;
        // The default lets the rows without an over-long path leave this value out.
        ULONG tooLong = 0;
    } cases[] = {
        {"empty list", kHeader + kZero4, LISTFILE_READ, {}},
        {"two files", kHeader + Record(a) + Record(b) + kZero4, LISTFILE_READ, {a, b}},
        {"another version word", otherVersion, LISTFILE_READ, {a}},
        {"no end marker", kHeader + Record(a) + Record(b), LISTFILE_READ, {a, b}},
        {"zeros after the end marker", kHeader + Record(a) + kZero4 + std::string(9, '\0'), LISTFILE_READ, {a}},
        {"header only", kHeader, LISTFILE_READ, {}},
        {"shorter than the header", kHeader.substr(0, 12), LISTFILE_READ, {}},
        {"last path without NUL", kHeader + Record(a) + kZero4 + "C:\\CU", LISTFILE_DAMAGED, {a}},
        {"longest path", kHeader + Record(long259) + kZero4, LISTFILE_READ, {long259}},
        {"path too long", kHeader + Record(a) + Record(long260) + Record(b) + kZero4, LISTFILE_READ, {a, b}, 1},
        {"two too long, first", kHeader + Record(long260 + "x") + Record(a) + Record(long260) + kZero4,
         LISTFILE_READ, {a}, 2},
        {"too long and cut", kHeader + Record(long260) + Record(a) + kZero4 + long260, LISTFILE_DAMAGED, {a}, 1},
        {"wrong magic", "Tarnwic!" + kHeader.substr(8) + Record(a), LISTFILE_NOTALIST, {}},
        {"magic cut", "Tarn", LISTFILE_NOTALIST, {}},
        {"nothing", "", LISTFILE_NOTALIST, {}},
    };
    // The rows share their checks, so the text in what is the one thing that tells which row
    // failed.
    for (const Case &c : cases) {
        Parsed p = Parse(c.bytes);
        EXPECT_EQ(p.result, c.result) << c.what;
        EXPECT_EQ(p.paths, c.paths) << c.what;
        EXPECT_EQ(p.tooLong, c.tooLong) << c.what;
    }
}

// Adds to the common fixture what the list file tests need: a look at the recent entries, a search
// for leftover temporary files, and a way to catch a save in the middle.
class ListFileTest : public FilesTest {
protected:
    std::string History(int i) const { return apszHistory[i]; }
    void WriteBytes(const std::string &rel, const std::string &bytes) { MakeFile(rel, bytes); }
    // Looks at the top folder alone, since directory_iterator does not descend. A test that saves
    // into another folder has to count the entries there itself.
    bool TempFilesLeft() const
    {
        for (const auto &entry : fs::directory_iterator(Linux("")))
            if (entry.path().filename().string().rfind(".~", 0) == 0)
                return true;
        return false;
    }

    // Matches a longer prefix than TempFilesLeft and returns the names, so that two looks at the
    // folder can be compared and a new file told from an old one.
    std::set<std::string> TempFiles() const
    {
        std::set<std::string> names;
        for (const auto &entry : fs::directory_iterator(Linux("")))
            if (entry.path().filename().string().rfind(".~twk", 0) == 0)
                names.insert(entry.path().filename().string());
        return names;
    }

    // A process that saves the list as name over and over, stopped by sig
    // (SIGKILL, SIGSTOP) while one of its temporary files is there.
    pid_t InterruptSaving(const std::string &name, int sig)
    {
        // Catching the save is a race, so it is tried up to 50 times. An attempt counts when the
        // new temporary file is still there once the process has stopped or died.
        for (int attempt = 0; attempt < 50; ++attempt) {
            // Earlier interrupted saves may have left files here. Without this snapshot one of
            // them would be taken for the new child's.
            const std::set<std::string> before = TempFiles();
            auto newTemp = [&] {
                for (const std::string &t : TempFiles())
                    if (!before.count(t))
                        return true;
                return false;
            };
            pid_t pid = fork();
            if (pid == 0) {
                // The child must not return into the test code, or two processes would run the
                // rest of the tests. The loop has no exit, so a signal has to end it.
                for (;;)
                    SaveFilesList(Drive(name).c_str());
            }
            EXPECT_TRUE(pmtest::RunUntil(newTemp, std::chrono::seconds(60)));
            kill(pid, sig);
            int status = 0;
            // waitpid by itself returns when a child ends. A stopped child has not ended, so
            // without WUNTRACED the SIGSTOP case would wait here for good.
            waitpid(pid, &status, sig == SIGSTOP ? WUNTRACED : 0);
            // The save may have finished between the first sighting and the signal. This second
            // look is taken when the child can no longer change anything, so its answer holds.
            if (newTemp())
                return pid;
            // A stopped child that was caught too late still exists and has to be killed and
            // reaped before the next attempt. After SIGKILL the waitpid above has already done
            // that.
            if (sig == SIGSTOP) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
        }
        ADD_FAILURE() << "no save of " << name << " was caught midway";
        return 0;
    }
};

TEST_F(ListFileTest, AnEmptyListSavesAs32Bytes)
{
    ASSERT_TRUE(SaveFilesList(Drive("EMPTY.TWK").c_str()));
    EXPECT_EQ(ReadBytes(Linux("EMPTY.TWK")), kHeader + kZero4);
    // The plain number checks the helper constants as well: 28 bytes of header and 4 of end
    // marker. If kHeader had the wrong length, the comparison with it could not show that by
    // itself.
    EXPECT_EQ(ReadBytes(Linux("EMPTY.TWK")).size(), 32u);
    EXPECT_FALSE(TempFilesLeft());
}

TEST_F(ListFileTest, TwoFilesSaveAs63BytesInListOrder)
{
    Insert("C:\\", "A.TXT");
    Insert("D:\\DOCS\\", "B.DOC");
    ASSERT_TRUE(SaveFilesList(Drive("TWO.TWK").c_str()));
    // The sizes add up as 28 for the header, 8 + 5 = 13 and 13 + 5 = 18 for the two records, and 4
    // for the end marker, which gives 63.
    std::string expected = kHeader + Record("C:\\A.TXT") + Record("D:\\DOCS\\B.DOC") + kZero4;
    EXPECT_EQ(ReadBytes(Linux("TWO.TWK")), expected);
    EXPECT_EQ(expected.size(), 63u);
    // A save that succeeds also puts the name on top of the recent lists and renews the menu item,
    // without a further call.
    EXPECT_EQ(History(0), Drive("TWO.TWK"));
    EXPECT_EQ(MenuText(IDM_HISTORY1), "1. " + Drive("TWO.TWK") + " \tAlt+1");
}

TEST_F(ListFileTest, AFailedSaveKeepsTheOldFileAndSaysSo)
{
    Insert("C:\\", "NEW.TXT");
    const std::string old = kHeader + Record("C:\\OLD.TXT") + kZero4;
    WriteBytes("LOCKED.TWK", old);
    // Replacing a file by renaming another over it needs write permission for the folder, not for
    // the file. The save must therefore respect the file's own permissions, or this list would be
    // replaced in spite of them.
    fs::permissions(Linux("LOCKED.TWK"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    AnswerBoxes(2);

    EXPECT_FALSE(SaveFilesList(Drive("LOCKED.TWK").c_str()));
    EXPECT_EQ(ReadBytes(Linux("LOCKED.TWK")), old);
    EXPECT_FALSE(TempFilesLeft());
    // Here the folder is missing, so there is no old file to keep, and the message is the one for
    // a file that can't be opened.
    EXPECT_FALSE(SaveFilesList(Drive("NO\\SUCH\\DIR.TWK").c_str()));

    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[0], "Could not write file " + Drive("LOCKED.TWK") + ". The files list was not saved.");
    EXPECT_EQ(Messages()[1], "Could not open file.");
    EXPECT_EQ(History(0), "") << "only a saved list is recent";
}

TEST_F(ListFileTest, SavingOverAnExistingListReplacesIt)
{
    // The old list is longer than the new one, 64 bytes against 47, so the comparison below also
    // shows that no tail of the old file is left behind the new end marker.
    WriteBytes("WORK.TWK", kHeader + Record("C:\\OLD.TXT") + Record("C:\\OLDER.TXT") + kZero4);
    Insert("C:\\", "NEW.TXT");
    ASSERT_TRUE(SaveFilesList(Drive("work.twk").c_str())) << "found without regard to case";
    EXPECT_EQ(ReadBytes(Linux("WORK.TWK")), kHeader + Record("C:\\NEW.TXT") + kZero4);
    EXPECT_FALSE(TempFilesLeft());
}

// A limit on the size of the files this process writes, for its lifetime;
// SIGXFSZ is ignored meanwhile, so that a write past it fails with EFBIG.
class FileSizeLimit {
public:
    // Lowers the soft limit and keeps the hard one as it was, because a process without privileges
    // can't raise a hard limit again and the destructor could then not restore the old state.
    explicit FileSizeLimit(rlim_t cb)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        // The signal is ignored before the limit is set. In the other order a write in between
        // could end the process, which is what SIGXFSZ does by default.
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {cb, old_.rlim_max};
        set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        // The limit goes back first and the handler second, so that the low limit is not in force
        // at any moment with the default handler.
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldHandler_);
    }
    // A copy would restore the old limit a second time, possibly while another object still relies
    // on its own.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    // A constructor can't return a failure, so the test asks here. Without the limit the save
    // would succeed and the test would fail for a reason that is hard to see.
    bool IsSet() const { return set_; }

private:
    struct rlimit old_ {};
    sighandler_t oldHandler_ = SIG_DFL;
    bool set_ = false;
};

// Unlike the locked file above, this one can be opened for writing; it is the writing that fails,
// after part of the new list may already be on disk.
TEST_F(ListFileTest, ASaveThatFailsMidwayKeepsTheOldFileByteForByteAndSaysSo)
{
    const std::string old = kHeader + Record("C:\\OLD.TXT") + kZero4;
    WriteBytes("BIG.TWK", old);
    std::vector<std::string> names;
    // Each path has 79 or 80 characters and takes 84 or 85 bytes as a record. Ten of the first and
    // thirty of the second, with 32 bytes around them, make 3422, well past the limit of 1024.
    for (int i = 0; i < 40; ++i)
        names.push_back("FILE-" + std::to_string(i) + "-" + std::string(60, 'x') + ".TXT");
    for (const std::string &name : names)
        Insert("C:\\DATA\\", name.c_str());
    AnswerBoxes(1);
    {
        // The limit holds for the whole process, so it lives in a block of its own and is gone
        // before the test reads the results and saves again.
        FileSizeLimit limit(1024); // the new list is near 3 KB
        ASSERT_TRUE(limit.IsSet());
        EXPECT_FALSE(SaveFilesList(Drive("BIG.TWK").c_str()));
    }
    EXPECT_EQ(ReadBytes(Linux("BIG.TWK")), old);
    EXPECT_FALSE(TempFilesLeft());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Could not write file " + Drive("BIG.TWK") + ". The files list was not saved.");
    EXPECT_EQ(History(0), "");

    // Without the limit the same save succeeds.
    ASSERT_TRUE(SaveFilesList(Drive("BIG.TWK").c_str()));
    // Shows that the list is really larger than the limit, so that the failure above came from the
    // limit and not from something else in the list.
    EXPECT_GT(ReadBytes(Linux("BIG.TWK")).size(), 1024u);
}

// Saves killed midway leave their hidden temporary files behind, each as
// big as the list; the next save of the same list removes them, but never
// the one a save still running in another process writes, nor another
// list's.
TEST_F(ListFileTest, TheNextSaveRemovesWhatKilledSavesOfTheSameListLeft)
{
    // The list is made long, well over a megabyte on disk, so that a save takes long enough for
    // InterruptSaving to catch its temporary file.
    for (int i = 0; i < 20000; ++i)
        Insert("C:\\DATA\\", ("FILE-" + std::to_string(i) + "-" + std::string(60, 'x') + ".TXT").c_str());
    ULONG cb = 0;
    // The expected bytes come from the same builder for a list this long; the block it returns
    // belongs to the caller, who frees it after copying.
    PBYTE pb = BuildFilesList(hwndList, &cb);
    ASSERT_NE(pb, nullptr);
    const std::string whole(reinterpret_cast<const char *>(pb), cb);
    free(pb);
    WriteBytes("L.TWK", kHeader + kZero4);
    InterruptSaving("OTHER.TWK", SIGKILL);
    // Stopped and not killed: the process still exists, so its temporary file belongs to a save
    // that could go on, and later saves of L.TWK must leave it alone.
    pid_t running = InterruptSaving("L.TWK", SIGSTOP);
    // Each killed save's successor removes what the one before it left.
    for (int round = 0; round < 3; ++round)
        InterruptSaving("L.TWK", SIGKILL);
    // One file is from the killed save of OTHER.TWK, one from the stopped save and one from the
    // last killed save of L.TWK. The two earlier rounds' files are already gone.
    ASSERT_EQ(TempFiles().size(), 3u);

    ASSERT_TRUE(SaveFilesList(Drive("L.TWK").c_str()));
    EXPECT_EQ(ReadBytes(Linux("L.TWK")), whole);
    EXPECT_EQ(TempFiles().size(), 2u) << "the running save's file and the other list's stay";

    // With its process dead, the file of the stopped save turns into a leftover like the others.
    // Waiting for the child makes sure that it has ended before the next save looks.
    kill(running, SIGKILL);
    waitpid(running, nullptr, 0);
    ASSERT_TRUE(SaveFilesList(Drive("L.TWK").c_str()));
    EXPECT_EQ(TempFiles().size(), 1u);
    ASSERT_TRUE(SaveFilesList(Drive("OTHER.TWK").c_str()));
    EXPECT_EQ(TempFiles().size(), 0u);
    EXPECT_EQ(ReadBytes(Linux("OTHER.TWK")), whole);
    // The children keep their message logs in their own memory, so this speaks for the saves made
    // in the test's own process.
    EXPECT_EQ(Messages(), std::vector<std::string>{});
}

// A files list on a full or a read-only file system: the save says so, the
// old list stays whole with nothing left beside it, and the program goes on
// (the same list saves elsewhere). Without extended attributes, saving over
// an old list and saving a new one go through.
TEST_F(ListFileTest, ListsOnAFaultyFileSystemKeepTheOldFileAndSaySo)
{
    using faultmount::Fault;
    Insert("C:\\", "NEW.TXT");
    const std::string old = kHeader + Record("C:\\OLD.TXT") + kZero4, saved = kHeader + Record("C:\\NEW.TXT") + kZero4;
    for (Fault fault : {Fault::Full, Fault::ReadOnly, Fault::NoXattrs}) {
        // The mount belongs to one round of the loop. Its destructor runs at the end of the round,
        // before the next fault is mounted on the same folder.
        faultmount::FaultMount mount(Linux("MNT"), fault);
        if (!mount.Mounted())
            GTEST_SKIP() << mount.Why();
        // The old list has to be written before Arm, since a full or read-only file system would
        // refuse it afterwards.
        WriteBytes("MNT/L.TWK", old);
        ASSERT_TRUE(mount.Arm()) << NameOf(fault);
        // The log would otherwise still hold the messages of the round before, and the comparisons
        // below expect those of this round alone.
        pm::test::ClearMessageBoxLog();
        if (fault == Fault::NoXattrs) {
            EXPECT_TRUE(SaveFilesList(Drive("MNT\\L.TWK").c_str())) << NameOf(fault);
            EXPECT_EQ(ReadBytes(Linux("MNT/L.TWK")), saved) << NameOf(fault);
            EXPECT_TRUE(SaveFilesList(Drive("MNT\\FRESH.TWK").c_str())) << NameOf(fault);
            EXPECT_EQ(ReadBytes(Linux("MNT/FRESH.TWK")), saved) << NameOf(fault);
            EXPECT_EQ(Messages(), std::vector<std::string>{}) << NameOf(fault);
        } else {
            AnswerBoxes(1);
            EXPECT_FALSE(SaveFilesList(Drive("MNT\\L.TWK").c_str())) << NameOf(fault);
            EXPECT_EQ(ReadBytes(Linux("MNT/L.TWK")), old) << NameOf(fault);
            // The two faults show at different steps. On the full file system the save gets as far
            // as writing; on the read-only one it already fails to open, hence the other message.
            EXPECT_EQ(Messages(), std::vector<std::string>{fault == Fault::Full
                                                               ? "Could not write file " + Drive("MNT\\L.TWK") +
                                                                     ". The files list was not saved."
                                                               : "Could not open file."})
                << NameOf(fault);
            // Saving outside the mount shows that the failed save did no harm to the list in
            // memory.
            EXPECT_TRUE(SaveFilesList(Drive("ELSEWHERE.TWK").c_str())) << NameOf(fault);
            EXPECT_EQ(ReadBytes(Linux("ELSEWHERE.TWK")), saved) << NameOf(fault);
        }
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(Linux("MNT")))
            if (entry.path().filename() != ".filler")
                names.push_back(entry.path().filename().string());
        // A directory iterator gives the entries in no particular order, so the names are sorted
        // before they are compared.
        std::sort(names.begin(), names.end());
        const std::vector<std::string> expected =
            fault == Fault::NoXattrs ? std::vector<std::string>{"FRESH.TWK", "L.TWK"} : std::vector<std::string>{"L.TWK"};
        EXPECT_EQ(names, expected) << NameOf(fault) << ": nothing is left beside the list";
    }
}

TEST_F(ListFileTest, SavingOverALinkWritesTheFileItNamesAndKeepsTheLink)
{
    WriteBytes("lists/REAL.TWK", kHeader + Record("C:\\OLD.TXT") + kZero4);
    fs::create_symlink("lists/REAL.TWK", Linux("LINK.TWK"));
    Insert("C:\\", "NEW.TXT");
    ASSERT_TRUE(SaveFilesList(Drive("LINK.TWK").c_str()));
    EXPECT_TRUE(fs::is_symlink(Linux("LINK.TWK")));
    EXPECT_EQ(fs::read_symlink(Linux("LINK.TWK")), "lists/REAL.TWK");
    EXPECT_EQ(ReadBytes(Linux("lists/REAL.TWK")), kHeader + Record("C:\\NEW.TXT") + kZero4);
    EXPECT_FALSE(TempFilesLeft());
    // TempFilesLeft does not look into this folder, so its entries are counted here: the target
    // and nothing else.
    EXPECT_EQ(std::distance(fs::directory_iterator(Linux("lists")), {}), 1) << "nothing left beside the target";
    EXPECT_EQ(History(0), Drive("LINK.TWK")) << "the name the user gave is the recent one";
}

// A list saved over an older one keeps that file's EAs (its annotations)
// and permissions; a name that is a link leading nowhere is not replaced.
TEST_F(ListFileTest, SavingOverAListKeepsItsEasAndPermissionsAndRefusesLinksToNowhere)
{
    WriteBytes("KEPT.TWK", kHeader + Record("C:\\OLD.TXT") + kZero4);
    SetEa("KEPT.TWK", ".SUBJECT", {0xFD, 0xFF, 4, 0, 'w', 'o', 'r', 'k'});
    // A mode that a newly created file would hardly get by chance, so that finding it again means
    // it was carried over.
    ASSERT_EQ(chmod(Linux("KEPT.TWK").c_str(), 0640), 0);
    Insert("C:\\", "NEW.TXT");
    ASSERT_TRUE(SaveFilesList(Drive("KEPT.TWK").c_str()));
    EXPECT_EQ(ReadBytes(Linux("KEPT.TWK")), kHeader + Record("C:\\NEW.TXT") + kZero4);
    char value[32];
    // The attribute's name is the prefix "user." followed by the EA's name, which begins with a
    // dot itself; hence the two dots.
    ssize_t cb = getxattr(Linux("KEPT.TWK").c_str(), "user..SUBJECT", value, sizeof value);
    // getxattr returns -1 on failure. Taking that as a length would ask for a huge string, so it
    // becomes an empty one and the comparison fails plainly.
    EXPECT_EQ(std::string(value, cb > 0 ? size_t(cb) : 0), std::string("\xFD\xFF\x04\x00work", 8));
    struct stat st {};
    ASSERT_EQ(stat(Linux("KEPT.TWK").c_str(), &st), 0);
    // The mask drops the bits for the type of file, which st_mode holds together with the
    // permissions.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_FALSE(TempFilesLeft());

    fs::create_symlink("lists/MISSING.TWK", Linux("DANGLING.TWK"));
    // A link to itself can't be followed to any file, which is another way of leading nowhere than
    // a target that does not exist.
    fs::create_symlink("LOOP.TWK", Linux("LOOP.TWK"));
    for (const char *name : {"DANGLING.TWK", "LOOP.TWK"}) {
        AnswerBoxes(1);
        EXPECT_FALSE(SaveFilesList(Drive(name).c_str())) << name;
        EXPECT_TRUE(fs::is_symlink(Linux(name))) << name;
        EXPECT_EQ(Messages().back(), "Could not write file " + Drive(name) + ". The files list was not saved.");
    }
    EXPECT_FALSE(fs::exists(Linux("lists/MISSING.TWK")));
    EXPECT_FALSE(TempFilesLeft());
}

// The missing file counts in neither total: two files are listed, with 2 + 1 = 3 bytes. The order
// of the list file is kept across the gap.
TEST_F(ListFileTest, OpeningAddsTheNamedFilesAndReportsTheMissingOnes)
{
    std::string a = MakeFile("A.TXT", "aa"), b = MakeFile("SUB/B.TXT", "b");
    WriteBytes("L.TWK", kHeader + Record(a) + Record(Drive("GONE.TXT")) + Record(b) + kZero4);
    AnswerBoxes(1);
    ASSERT_TRUE(OpenFilesList(Drive("L.TWK").c_str()));
    EXPECT_EQ(Paths(), (std::vector<std::string>{a, b}));
    EXPECT_EQ(Messages(), std::vector<std::string>{MissingQuestion(Drive("GONE.TXT"))});
    EXPECT_EQ(listFileCount, 2u);
    EXPECT_EQ(listTotalBytes, 3u);
    EXPECT_EQ(History(0), Drive("L.TWK"));
}

// A list whose folder was renamed: one box per missing file unless the
// user says No, which leaves the rest out with one count at the end; the
// next open asks again.
TEST_F(ListFileTest, MissingFilesOfAListCanBeLeftOutWithoutABoxEach)
{
    std::string a = MakeFile("A.TXT", "aa");
    std::string bytes = kHeader + Record(a);
    for (int i = 0; i < 50; ++i)
        bytes += Record(Drive("GONE" + std::to_string(i) + ".TXT"));
    WriteBytes("L.TWK", bytes + kZero4);

    AnswerMissingBoxes(1, 60);
    ASSERT_TRUE(OpenFilesList(Drive("L.TWK").c_str()));
    // One box for GONE0 that goes on, one for GONE1 that is answered No, and the count at the end:
    // 50 - 2 = 48 files for which no box came up.
    EXPECT_EQ(Boxes(), 3);
    EXPECT_EQ(Messages(), (std::vector<std::string>{MissingQuestion(Drive("GONE0.TXT")),
                                                    MissingQuestion(Drive("GONE1.TXT")),
                                                    "48 more files couldn't be got and were left out."}));
    // The low four bits of a message box style hold its set of buttons; the mask removes icon and
    // default button flags.
    EXPECT_EQ(pm::test::MessageBoxLog().at(0).flStyle & 0xF, ULONG(MB_YESNO));
    EXPECT_EQ(Paths(), std::vector<std::string>{a});
    EXPECT_EQ(listFileCount, 1u);

    pm::test::ClearMessageBoxLog();
    AnswerMissingBoxes(0, 60);
    ASSERT_TRUE(OpenFilesList(Drive("L.TWK").c_str()));
    // This time the first box is answered No, so 49 files are left for the count. The earlier
    // answer has not been remembered.
    EXPECT_EQ(Boxes(), 2);
    EXPECT_EQ(Messages().back(), "49 more files couldn't be got and were left out.");
    // Opening does not clear the list here, so A.TXT is now in it twice.
    EXPECT_EQ(listFileCount, 2u);
}

// A list longer than the batches its records are inserted in, with a
// missing file among them: the order of the list file (or, while the list
// sorts itself, of the sort keys), the missing file reported and left out.
TEST_F(ListFileTest, AListOfManyBatchesKeepsItsOrderAndLeavesOutTheMissing)
{
    constexpr int kFiles = 600;
    std::string bytes = kHeader;
    std::vector<std::string> listed;
    // The files are listed from F599 down to F000, the reverse of their name order, so that a list
    // that keeps the file's order can't be mistaken for a sorted one.
    for (int i = kFiles - 1; i >= 0; --i) {
        char name[16];
        // The leading zeros make text order the same as number order; without them F10 would sort
        // before F9.
        snprintf(name, sizeof name, "F%03d.TXT", i);
        std::string path = i == 300 ? Drive(name) : MakeFile(name, std::string(size_t(i % 3), 'x'));
        bytes += Record(path);
        if (i != 300)
            listed.push_back(path);
    }
    WriteBytes("L.TWK", bytes + kZero4);
    ULONG cbExpected = 0;
    for (int i = 0; i < kFiles; ++i)
        cbExpected += i == 300 ? 0 : ULONG(i % 3);

    // The sort keys and the auto sort flag are in the global winfo, so its old value is kept and
    // put back at the end.
    WINFO saved = winfo;
    const ULONG keys[4] = {SORT_FILENAME, SORT_DIRECTORY, SORT_DATE, SORT_TIME};
    memcpy(winfo.aidSortField, keys, sizeof keys);
    for (bool autoSort : {false, true}) {
        SCOPED_TRACE(autoSort);
        if (autoSort)
            Command(IDM_AUTOSORT);
        // The second round opens the same list again and needs an empty one to start with, or its
        // counts would double.
        RemoveFileRecords(TRUE);
        pm::test::ClearMessageBoxLog();
        AnswerBoxes(1);
        ASSERT_TRUE(OpenFilesList(Drive("L.TWK").c_str()));
        std::vector<std::string> expected = listed;
        if (autoSort)
            std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(Paths(), expected);
        EXPECT_EQ(Messages(), std::vector<std::string>{MissingQuestion(Drive("F300.TXT"))});
        EXPECT_EQ(listFileCount, ULONG(kFiles - 1));
        EXPECT_EQ(listTotalBytes, cbExpected);
    }
    // The command toggles, and the loop leaves auto sort on. It is turned off through the command
    // first, so that the list itself stops sorting too; restoring winfo alone would change just
    // the flag.
    Command(IDM_AUTOSORT);
    winfo = saved;
}

TEST_F(ListFileTest, UnreadableAndForeignFilesAddNothing)
{
    Insert("C:\\", "KEPT.TXT");
    // Longer than the 28 bytes of a header, so it is refused for its magic and not for its size.
    WriteBytes("OTHER.TWK", "Not a list at all, though long enough for a header");
    AnswerBoxes(2);
    EXPECT_FALSE(OpenFilesList(Drive("OTHER.TWK").c_str()));
    EXPECT_FALSE(OpenFilesList(Drive("MISSING.TWK").c_str()));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Not a Quorvane file.", "Could not open file."}));
    EXPECT_EQ(pm::test::MessageBoxLog()[0].hwndOwner, hwndClient);
    EXPECT_EQ(Names(), std::vector<std::string>{"KEPT.TXT"});
    EXPECT_EQ(History(0), "");
}

TEST_F(ListFileTest, AFifoOrDeviceIsRefusedWithoutWaiting)
{
    // A FIFO has no writer here: reading it must not wait for one.
    ASSERT_EQ(mkfifo(Linux("PIPE.TWK").c_str(), 0600), 0);
    // This device delivers zeros without end, so reading up to the end of the file would not
    // return. It is reached through a link, so a check has to look at what the link leads to.
    fs::create_symlink("/dev/zero", Linux("ZERO.TWK"));
    Insert("C:\\", "KEPT.TXT");
    AnswerBoxes(2);
    EXPECT_FALSE(OpenFilesList(Drive("PIPE.TWK").c_str()));
    EXPECT_FALSE(OpenFilesList(Drive("ZERO.TWK").c_str()));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Could not open file.", "Could not open file."}));
    EXPECT_EQ(Names(), std::vector<std::string>{"KEPT.TXT"});
}

TEST_F(ListFileTest, ADamagedListIsReadUpToTheDamageAndSaysSo)
{
    std::string a = MakeFile("A.TXT");
    WriteBytes("CUT.TWK", kHeader + Record(a) + kZero4 + Drive("B.TX"));
    AnswerBoxes(1);
    // A damaged list still counts as opened, with the files before the damage added; the box is
    // what tells the user.
    EXPECT_TRUE(OpenFilesList(Drive("CUT.TWK").c_str()));
    EXPECT_EQ(Paths(), std::vector<std::string>{a});
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("is damaged"), std::string::npos);
}

TEST_F(ListFileTest, AnOverLongPathIsSkippedAloneAndReportedOnce)
{
    std::string readme = MakeFile("readme.TXT");
    // The path has 8 + 392 = 400 characters. It stands on both sides of a sound one, so the reader
    // must find the next record after skipping it.
    std::string tooLong = "C:\\DATA\\" + std::string(392, 'x');
    WriteBytes("LONG.TWK", kHeader + Record(tooLong) + Record(readme) + Record(tooLong) + kZero4);
    AnswerBoxes(1);
    EXPECT_TRUE(OpenFilesList(Drive("LONG.TWK").c_str()));
    EXPECT_EQ(Paths(), std::vector<std::string>{readme});
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("2 files named"), std::string::npos) << Messages()[0];
    EXPECT_NE(Messages()[0].find("longer than 259 characters"), std::string::npos);
    EXPECT_EQ(Messages()[0].find("damaged"), std::string::npos);
}

TEST_F(ListFileTest, HistoryMovesANameToTheTopOnce)
{
    for (int i = 0; i < CHISTORY; ++i)
        strcpy(apszHistory[i], ("C:\\L" + std::to_string(i) + ".TWK").c_str());
    // The return value tells whether the name was already there, without regard to case. The new
    // spelling goes on top and L5's old place closes, so L6 and L7 stay where they were.
    EXPECT_TRUE(AddToHistory(apszHistory, CHISTORY, "c:\\l5.twk"));
    std::vector<std::string> expected = {"c:\\l5.twk", "C:\\L0.TWK", "C:\\L1.TWK", "C:\\L2.TWK",
                                         "C:\\L3.TWK", "C:\\L4.TWK", "C:\\L6.TWK", "C:\\L7.TWK"};
    EXPECT_EQ(std::vector<std::string>(apszHistory, apszHistory + CHISTORY), expected);

    // A new name moves all the others down by one, and L7 is pushed out.
    EXPECT_FALSE(AddToHistory(apszHistory, CHISTORY, "C:\\NEW.TWK"));
    EXPECT_EQ(History(0), "C:\\NEW.TWK");
    EXPECT_EQ(History(1), "c:\\l5.twk");
    EXPECT_EQ(History(7), "C:\\L6.TWK") << "the last entry falls off a full list";

    // FALSE is also the answer for a name that is refused, here one of 260 characters, so it does
    // not mean that the name was added.
    EXPECT_FALSE(AddToHistory(apszHistory, CHISTORY, ("C:\\" + std::string(257, 'x')).c_str()));
    EXPECT_EQ(History(0), "C:\\NEW.TWK") << "a name too long for an entry is not added";

    // Entries given the same name by hand go at once.
    strcpy(apszHistory[2], "C:\\new.twk");
    // Both NEW.TWK at 0 and new.twk at 2 match. Two entries go and one comes in, so the rest move
    // up and the last place is left empty.
    EXPECT_TRUE(AddToHistory(apszHistory, CHISTORY, "C:\\New.Twk"));
    EXPECT_EQ(History(0), "C:\\New.Twk");
    EXPECT_EQ(History(1), "c:\\l5.twk");
    EXPECT_EQ(History(2), "C:\\L1.TWK");
    EXPECT_EQ(History(6), "C:\\L6.TWK");
    EXPECT_EQ(History(7), "");
}

TEST_F(ListFileTest, TheRecentMenuShowsTheEntriesAndGreysTheEmptyOnes)
{
    strcpy(apszHistory[0], "C:\\LISTS\\WORK.TWK");
    strcpy(apszHistory[1], "H:\\home.twk");
    // With a null name the call just renews the menu from the entries; with a name, as further
    // down, it puts that name on top first.
    UpdateRecentMenu(nullptr);
    EXPECT_EQ(MenuText(IDM_HISTORY1), "1. C:\\LISTS\\WORK.TWK \tAlt+1");
    EXPECT_EQ(MenuText(IDM_HISTORY2), "2. H:\\home.twk \tAlt+2");
    EXPECT_EQ(MenuText(IDM_HISTORY8), "8.  \tAlt+8");
    EXPECT_FALSE(MenuAttr(IDM_HISTORY2, MIA_DISABLED));
    EXPECT_TRUE(MenuAttr(IDM_HISTORY3, MIA_DISABLED));

    UpdateRecentMenu("c:\\lists\\work.twk");
    EXPECT_EQ(MenuText(IDM_HISTORY1), "1. c:\\lists\\work.twk \tAlt+1");
    EXPECT_EQ(MenuText(IDM_HISTORY2), "2. H:\\home.twk \tAlt+2");
    EXPECT_TRUE(MenuAttr(IDM_HISTORY3, MIA_DISABLED));
}

// What the Files menu shows for a history item: its Qt text, in which "&"
// would mark a mnemonic and so hide a character.
std::string ShownText(HWND frame, USHORT id)
{
    MENUITEM mi{};
    WinSendMsg(WinWindowFromID(frame, FID_MENU), MM_QUERYITEM, MPFROM2SHORT(IDM_FILES, TRUE), MPFROMP(&mi));
    // The menu handle leads to the Qt object behind it. The test needs that one because the PM
    // menu text could still hold marks that Qt shows differently.
    auto *menu = qobject_cast<QMenu *>(pm::win::Lookup(mi.hwndSubMenu)->peer.data());
    char text[40];
    for (QAction *action : menu->actions()) {
        // Items are found by the number they begin with: IDM_HISTORY3 looks for "3. ". If none
        // does, the empty string returned makes the caller's comparison fail.
        snprintf(text, sizeof text, "%u. ", id - IDM_HISTORY1 + 1);
        if (action->text().startsWith(QString::fromUtf8(text)))
            return action->text().toStdString();
    }
    return "";
}

TEST_F(ListFileTest, TildesInRecentNamesAreShownAsThey)
{
    // Three characters and CCHMAXPATH - 4 tildes fill an entry up to its final NUL. In a PM menu
    // text a tilde marks the mnemonic, so every one of these needs special treatment.
    const std::string tildes = "C:\\" + std::string(CCHMAXPATH - 4, '~');
    strcpy(apszHistory[0], "C:\\~notes\\a~b.twk");
    strcpy(apszHistory[1], "C:\\x~~y\\~");
    strcpy(apszHistory[2], tildes.c_str());
    UpdateRecentMenu(nullptr);
    EXPECT_EQ(ShownText(frame, IDM_HISTORY1), "1. C:\\~notes\\a~b.twk \tAlt+1");
    EXPECT_EQ(ShownText(frame, IDM_HISTORY2), "2. C:\\x~~y\\~ \tAlt+2");
    EXPECT_EQ(ShownText(frame, IDM_HISTORY3), "3. " + tildes + " \tAlt+3");
    EXPECT_STREQ(apszHistory[0], "C:\\~notes\\a~b.twk") << "the entry itself is kept as it is";
}

// ---------------------------------------------------------------------------
// The Files menu commands

TEST_F(ListFileTest, SaveWithoutACurrentNameAsksAsSaveAsDoes)
{
    Insert("C:\\", "A.TXT");
    pm::test::FileDialogView view;
    // The handler is set up before the command, since the dialog runs inside it. The view has to
    // be taken while the dialog is still there.
    pm::test::AnswerNextDialog([&](HWND dlg) {
        view = pm::test::QueryFileDialog(dlg);
        pm::test::TypeFileDialogName(dlg, Drive("NEW.TWK"));
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), 0);
    });
    Command(IDM_SAVELIST);
    // The dialog's handler can be done before the save is, so the wait also asks for the current
    // name, which is set from the answer.
    ASSERT_TRUE(pmtest::RunUntil([] { return pm::test::PendingDialogHandlers() == 0 && szListFile[0]; }));
    EXPECT_EQ(view.title, "Save as");
    EXPECT_EQ(view.nameFilter, "*.twk");
    EXPECT_FALSE(view.multipleSelection);
    EXPECT_EQ(std::string(szListFile), Drive("NEW.TWK"));
    EXPECT_EQ(ReadBytes(Linux("NEW.TWK")), kHeader + Record("C:\\A.TXT") + kZero4);

    // With a current name, Save writes it at once.
    Insert("C:\\", "B.TXT");
    Command(IDM_SAVELIST);
    EXPECT_EQ(ReadBytes(Linux("NEW.TWK")), kHeader + Record("C:\\A.TXT") + Record("C:\\B.TXT") + kZero4);
}

TEST_F(ListFileTest, ListDialogsStartInTheCurrentListsFolderElseWhereTheyWereLastUsed)
{
    Insert("C:\\", "A.TXT");
    // These files are there just to make the two folders exist.
    MakeFile("LISTS/keep");
    MakeFile("OTHER/keep");
    auto startOf = [&](ULONG cmd, const std::string &answer) {
        pm::test::FileDialogView view;
        pm::test::AnswerNextDialog([&](HWND dlg) {
            view = pm::test::QueryFileDialog(dlg);
            pm::test::TypeFileDialogName(dlg, answer);
            WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), 0);
        });
        Command(cmd);
        // The handler refers to this function's own variables, so it must have run before they go
        // out of scope.
        pmtest::RunUntil([] { return pm::test::PendingDialogHandlers() == 0; });
        return view;
    };
    // No current list: Save as starts where it was last used.
    szListFile[0] = '\0';
    // This makes OTHER the folder last used but also makes FIRST.TWK the current list, which is
    // why the name is cleared once more before the next dialog.
    startOf(IDM_SAVEAS, Drive("OTHER/FIRST.TWK"));
    szListFile[0] = '\0';
    pm::test::FileDialogView view = startOf(IDM_SAVEAS, Drive("LISTS/WORK.TWK"));
    EXPECT_EQ(view.driveFolder, Drive("OTHER"));
    EXPECT_EQ(view.lookIn, Drive("OTHER")) << "the Look in box names the folder as the list does";
    EXPECT_EQ(view.nameFilter, "*.twk");
    // With a current list, both dialogs start in its folder.
    ASSERT_EQ(std::string(szListFile), Drive("LISTS/WORK.TWK"));
    AnswerBoxes(1); // C:\A.TXT is not there to be added again
    EXPECT_EQ(startOf(IDM_OPENLIST, Drive("LISTS/WORK.TWK")).driveFolder, Drive("LISTS"));
    EXPECT_EQ(startOf(IDM_SAVEAS, Drive("LISTS/WORK.TWK")).driveFolder, Drive("LISTS"));
}

TEST_F(ListFileTest, AFailedSaveAsKeepsTheCurrentName)
{
    // Only the name is set; no such file exists. After the failed Save as, this name must still be
    // the current one.
    strcpy(szListFile, "C:\\KEEP.TWK");
    WriteBytes("LOCKED.TWK", "old");
    fs::permissions(Linux("LOCKED.TWK"), fs::perms::owner_read);
    pm::test::AnswerNextFileDialog({Drive("LOCKED.TWK")});
    AnswerBoxes(1);
    Command(IDM_SAVEAS);
    EXPECT_STREQ(szListFile, "C:\\KEEP.TWK");
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"Could not write file " + Drive("LOCKED.TWK") + ". The files list was not saved."});
    EXPECT_EQ(ReadBytes(Linux("LOCKED.TWK")), "old");
}

TEST_F(ListFileTest, OpenReplacesTheListUnlessAppendingAndBecomesCurrent)
{
    std::string a = MakeFile("A.TXT");
    WriteBytes("ONE.TWK", kHeader + Record(a) + kZero4);
    Insert("C:\\", "OLD.TXT");
    winfo.flOptions &= ~ULONG(WO_APPEND);
    pm::test::FileDialogView view;
    pm::test::AnswerNextDialog([&](HWND dlg) {
        view = pm::test::QueryFileDialog(dlg);
        pm::test::TypeFileDialogName(dlg, Drive("ONE.TWK"));
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), 0);
    });
    Command(IDM_OPENLIST);
    EXPECT_EQ(view.title, "Open Files File");
    EXPECT_EQ(view.nameFilter, "*.twk");
    // OLD.TXT is gone because appending was turned off before the command.
    EXPECT_EQ(Paths(), std::vector<std::string>{a});
    EXPECT_EQ(std::string(szListFile), Drive("ONE.TWK"));

    // A foreign file: the list was cleared before it was read, and the
    // current name stays.
    WriteBytes("BAD.TWK", "garbage that is no files list");
    pm::test::AnswerNextFileDialog({Drive("BAD.TWK")});
    AnswerBoxes(1);
    Command(IDM_OPENLIST);
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(std::string(szListFile), Drive("ONE.TWK"));

    winfo.flOptions |= WO_APPEND;
    Insert("C:\\", "OLD.TXT");
    pm::test::AnswerNextFileDialog({Drive("ONE.TWK")});
    Command(IDM_OPENLIST);
    // The list was empty after the foreign file, so OLD.TXT is the first record, and the opened
    // list's file follows it.
    EXPECT_EQ(Names(), (std::vector<std::string>{"OLD.TXT", "A.TXT"}));
}

TEST_F(ListFileTest, HistoryItemsOpenTheirEntryEvenWhenItIsGone)
{
    std::string a = MakeFile("A.TXT");
    WriteBytes("FIVE.TWK", kHeader + Record(a) + kZero4);
    for (int i = 0; i < 6; ++i)
        strcpy(apszHistory[i], ("C:\\H" + std::to_string(i) + ".TWK").c_str());
    strcpy(apszHistory[4], Drive("FIVE.TWK").c_str());

    // Item 5 opens the entry at index 4. That entry moves to the top, H0 to H3 move down by one,
    // and H5 keeps its place.
    Command(IDM_HISTORY5);
    EXPECT_EQ(Paths(), std::vector<std::string>{a});
    EXPECT_EQ(std::string(szListFile), Drive("FIVE.TWK"));
    EXPECT_EQ(MenuText(IDM_HISTORY1), "1. " + Drive("FIVE.TWK") + " \tAlt+1");
    EXPECT_EQ(History(4), "C:\\H3.TWK");
    EXPECT_EQ(History(5), "C:\\H5.TWK");

    AnswerBoxes(1);
    Command(IDM_HISTORY3); // C:\H1.TWK does not exist
    EXPECT_EQ(Messages(), std::vector<std::string>{"Could not open file."});
    // Here the name becomes current even though opening failed, unlike in the Open dialog, where a
    // foreign file leaves the current name. The recent entries are not reordered.
    EXPECT_STREQ(szListFile, "C:\\H1.TWK") << "a later save recreates it";
    EXPECT_EQ(History(0), Drive("FIVE.TWK"));

    Command(IDM_HISTORY8); // empty: nothing happens
    EXPECT_STREQ(szListFile, "C:\\H1.TWK");
    EXPECT_EQ(Messages().size(), 1u);
}

} // namespace
