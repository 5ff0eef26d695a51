// The shared helpers: string lists, path buffers, path tests on a root of
// our own, and message boxes that keep the caller's pointer.
#include "shelltest.h"

#include "shell/helpers.h"

#include <cstring>
#include <memory>

namespace {

using shelltest::Bytes;
using shelltest::RootTest;
using shelltest::ToBytes;

// Owns path buffers made by NewEmptyBuffers.
struct Buffers {
    // The vector gets its full size first, because NewEmptyBuffers writes c pointers through
    // apsz.data(). ASSERT cannot be used in a constructor, so a failed allocation is reported and
    // the test goes on.
    explicit Buffers(SHORT c) : apsz(c, nullptr) { EXPECT_TRUE(NewEmptyBuffers(apsz.data(), c, CCHMAXPATH)); }
    ~Buffers() { FreeBuffers(apsz.data(), SHORT(apsz.size())); }
    // Copies the text up to the NUL of each buffer, so that tests compare contents and not
    // pointers. A null entry must not be left in the list.
    std::vector<std::string> Texts() const { return {apsz.begin(), apsz.end()}; }
    std::vector<PSZ> apsz;
};

// Runs PackStringList over the list and copies its block, cb bytes long, into a vector. The block
// comes from malloc and belongs to the caller, hence the free here. The vector parameter copies
// the pointers, not the texts.
Bytes Pack(std::vector<PSZ> strings)
{
    ULONG cb = 0;
    PBYTE pb = PackStringList(strings.data(), SHORT(strings.size()), &cb);
    Bytes out(pb, pb + cb);
    free(pb);
    return out;
}

TEST(ShellStringList, PacksEachStringWithItsNulAndOneMore)
{
    char a[] = "a", empty[] = "", b[] = "bc";
    // The packed size is the sum of the lengths, one NUL per string and one more at the end: "a",
    // "", "bc" give 1 + 0 + 2 + 3 + 1 = 7 bytes. A null pointer packs like an empty string. The
    // expected texts need explicit lengths because they hold NULs.
    struct Case {
        std::vector<PSZ> strings;
        std::string packed;
    } cases[] = {
        {{empty, empty, empty}, std::string(4, '\0')},
        {{a, empty, b}, std::string("a\0\0bc\0\0", 7)},
        {{nullptr, a}, std::string("\0a\0\0", 4)},
        {std::vector<PSZ>(8, empty), std::string(9, '\0')},
        {std::vector<PSZ>(12, empty), std::string(13, '\0')},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Pack(c.strings), ToBytes(c.packed)) << c.packed.size();
}

TEST(ShellStringList, UnpackCountsTheEntriesThatAreNotEmpty)
{
    Buffers out(3);
    // Six bytes: "a" and its NUL, the lone NUL of the empty entry, "b" and its NUL, and the
    // closing NUL. Three entries are filled, but the result is 2 because the empty one is not
    // counted.
    std::string block("a\0\0b\0\0", 6);
    EXPECT_EQ(UnpackStringList(out.apsz.data(), 3, (const BYTE *)block.data(), ULONG(block.size())), 2);
    EXPECT_EQ(out.Texts(), (std::vector<std::string>{"a", "", "b"}));
}

TEST(ShellStringList, UnpackNeverReadsPastTheBlockNorWritesPastABuffer)
{
    // A buffer has CCHMAXPATH (260) bytes: 259 characters and the NUL just fit, 260 characters do
    // not.
    std::string long259(259, 'x'), long260(260, 'y');
    // What cannot be taken comes out empty and is not cut: "tw" without its NUL is dropped, and so
    // is the text of 260 characters. The string after a dropped one still lands in its own entry,
    // so "z" stays second.
    struct Case {
        const char *what;
        std::string block;
        std::vector<std::string> expected;
    } cases[] = {
        {"fewer strings than entries", std::string("one\0", 4), {"one", "", ""}},
        {"last string without its NUL", std::string("one\0tw", 6), {"one", "", ""}},
        {"empty block", std::string(), {"", "", ""}},
        {"the longest path is kept", long259 + '\0' + "z" + '\0', {long259, "z", ""}},
        {"a longer string comes out empty", long260 + '\0' + "z" + '\0', {"", "z", ""}},
    };
    for (const Case &c : cases) {
        Buffers out(3);
        // Old text in the buffers shows whether unpacking also empties the entries for which the
        // block has no string.
        for (PSZ psz : out.apsz)
            strcpy(psz, "old");
        // An exact-size copy, so that a read past it is a read past an allocation.
        auto block = std::make_unique<BYTE[]>(c.block.size() + 1);
        memcpy(block.get(), c.block.data(), c.block.size());
        UnpackStringList(out.apsz.data(), 3, block.get(), ULONG(c.block.size()));
        EXPECT_EQ(out.Texts(), c.expected) << c.what;
    }
}

TEST(ShellStringList, RoundTripsEightHistoryEntries)
{
    // Entries 0 and 5 are set and the six others stay empty, so the block has 17 + 10 + 8 + 1 = 36
    // bytes. The gaps must come back at the same positions, while the count is 2.
    Buffers in(8), out(8);
    strcpy(in.apsz[0], "C:\\lists\\work.twk");
    strcpy(in.apsz[5], "H:\\old.twk");
    Bytes block = Pack(in.apsz);
    EXPECT_EQ(UnpackStringList(out.apsz.data(), 8, block.data(), ULONG(block.size())), 2);
    EXPECT_EQ(out.Texts(), in.Texts());
}

TEST(ShellPathBuffer, CopiesTextsThatFitAndRefusesLongerOnes)
{
    std::string fits(259, 'p'), tooLong(260, 'p');
    // A null text gives an empty buffer and not a null pointer; null is kept for a text that does
    // not fit. The buffers are released with free, so the smart pointer needs that deleter.
    std::unique_ptr<char, decltype(&free)> empty(NewPathBuffer(nullptr), free);
    std::unique_ptr<char, decltype(&free)> full(NewPathBuffer(fits.c_str()), free);
    ASSERT_TRUE(empty && full);
    EXPECT_STREQ(empty.get(), "");
    EXPECT_EQ(full.get(), fits);
    EXPECT_EQ(NewPathBuffer(tooLong.c_str()), nullptr);
}

TEST(ShellPathBuffer, NewEmptyBuffersFillsEveryEntry)
{
    // Twelve is the length of the find list, the longer of the two stored lists.
    Buffers buffers(12);
    for (PSZ psz : buffers.apsz) {
        ASSERT_NE(psz, nullptr);
        EXPECT_STREQ(psz, "");
    }
}

// ---------------------------------------------------------------------------
// Paths, on a root with drives C: and H: as the dos service lays them out.

class ShellPathTest : public RootTest {
protected:
    // The base class must run first, since it makes the root that DriveC() names. The stream is a
    // temporary, closed at the end of its statement, so the file has its 1234 bytes before a test
    // asks. Disk 3 is C:, counted from A: as 1.
    void SetUp() override
    {
        RootTest::SetUp();
        shelltest::fs::create_directories(DriveC() / "Work" / "Deep");
        std::ofstream(DriveC() / "Work" / "file.txt") << std::string(1234, 'x');
        ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
    }

    // DosQueryCurrentDir gives the directory without drive and leading backslash, so both are put
    // in front: disk 3 becomes 'A' + 2 = 'C', and "Work" becomes "C:\Work". Drive 0 means the
    // default drive.
    static std::string CurrentDir()
    {
        ULONG disk = 0, drives = 0;
        DosQueryCurrentDisk(&disk, &drives);
        char dir[CCHMAXPATH] = "";
        ULONG cb = sizeof dir;
        DosQueryCurrentDir(0, (PBYTE)dir, &cb);
        return std::string(1, char('A' + disk - 1)) + ":\\" + dir;
    }
};

TEST_F(ShellPathTest, DirectoryExistsOnlyForDirectoriesThatCanBeMadeCurrent)
{
    struct Case {
        const char *path;
        BOOL exists;
    } cases[] = {
        {"C:\\Work", TRUE},       {"c:\\work\\deep", TRUE}, {"C:\\", TRUE},
        {"C:\\Work\\file.txt", FALSE}, {"C:\\Missing", FALSE}, {"Q:\\", FALSE},
        {"", FALSE},
    };
    // DirectoryExists must leave the current directory alone whatever its answer, so a known one
    // is set here and compared after each case.
    ASSERT_EQ(DosSetCurrentDir("C:\\Work"), NO_ERROR);
    for (const Case &c : cases) {
        EXPECT_EQ(DirectoryExists(c.path), c.exists) << c.path;
        EXPECT_EQ(CurrentDir(), "C:\\Work") << c.path;
    }
}

TEST_F(ShellPathTest, DirectoryExistsLeavesEveryDriveItsCurrentDirectory)
{
    // Here the directory asked about is already the current one, and it must still be current
    // afterwards.
    ASSERT_EQ(DosSetCurrentDir("C:\\Work\\Deep"), NO_ERROR);
    EXPECT_TRUE(DirectoryExists("C:\\Work\\Deep"));
    EXPECT_EQ(CurrentDir(), "C:\\Work\\Deep");

    // A directory of another drive: that drive keeps its own current one.
    char before[CCHMAXPATH] = "", after[CCHMAXPATH] = "";
    // Drive 8 is H:. The length is both input and output of DosQueryCurrentDir, so it is set again
    // before the second call.
    ULONG cb = sizeof before;
    DosQueryCurrentDir(8, (PBYTE)before, &cb);
    EXPECT_TRUE(DirectoryExists("H:\\"));
    cb = sizeof after;
    DosQueryCurrentDir(8, (PBYTE)after, &cb);
    EXPECT_STREQ(after, before);
    EXPECT_EQ(CurrentDir(), "C:\\Work\\Deep");
}

TEST_F(ShellPathTest, PathExistsAndQueryFileSize)
{
    EXPECT_TRUE(PathExists("C:\\Work\\file.txt"));
    EXPECT_TRUE(PathExists("C:\\Work"));
    EXPECT_FALSE(PathExists("C:\\Work\\none.txt"));
    // A missing file also has the size 0, so a caller that must tell it from an empty file has to
    // ask PathExists as well.
    EXPECT_EQ(QueryFileSize("C:\\Work\\file.txt"), 1234u);
    EXPECT_EQ(QueryFileSize("C:\\Work\\none.txt"), 0u);
}

// ---------------------------------------------------------------------------
// Message boxes and the pointer.

class ShellMessageBoxTest : public ::testing::Test {
protected:
    // The queue is made on the anchor block, so WinInitialize comes first. Handlers and the log
    // outlive a test and are cleared, so that the counts below start from nothing.
    void SetUp() override
    {
        hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(hab, 0);
        pm::test::ClearHandlers();
        pm::test::ClearMessageBoxLog();
    }
    // FALSE asks for the shared system pointer and not for a copy, so that handles can be compared
    // for equality.
    static HPOINTER Sys(LONG id) { return WinQuerySysPointer(HWND_DESKTOP, id, FALSE); }
};

TEST_F(ShellMessageBoxTest, MsgErrorShowsTheArrowAndGivesTheWaitPointerBack)
{
    SetWaitPointer(TRUE);
    ASSERT_EQ(WinQueryPointer(HWND_DESKTOP), Sys(SPTR_WAIT));
    HPOINTER during = NULLHANDLE;
    // The handler answers in place of a person while the box is up, which is the moment to read
    // the pointer the user would see.
    pm::test::AnswerNextMessageBox([&](const pm::test::MessageBoxRecord &) {
        during = WinQueryPointer(HWND_DESKTOP);
        return ULONG(MBID_OK);
    });
    MsgError(HWND_DESKTOP, "Quorvane", "Something failed.");
    EXPECT_EQ(during, Sys(SPTR_ARROW));
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), Sys(SPTR_WAIT));
    SetWaitPointer(FALSE);
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), Sys(SPTR_ARROW));

    auto log = pm::test::MessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].caption, "Quorvane");
    EXPECT_EQ(log[0].text, "Something failed.");
    EXPECT_EQ(log[0].flStyle, 0x4020u);
}

TEST_F(ShellMessageBoxTest, MsgYesNoIsTrueOnlyForYes)
{
    // Cancel and a box that failed (MBID_ERROR) both count as No, so a caller goes ahead on a real
    // Yes and on nothing else.
    struct Case {
        ULONG answer;
        BOOL result;
    } cases[] = {{MBID_YES, TRUE}, {MBID_NO, FALSE}, {MBID_CANCEL, FALSE}, {MBID_ERROR, FALSE}};
    for (const Case &c : cases) {
        pm::test::AnswerNextMessageBox([&](const pm::test::MessageBoxRecord &) { return c.answer; });
        EXPECT_EQ(MsgYesNo(HWND_DESKTOP, "Quorvane", "Go on?"), c.result) << c.answer;
    }
    EXPECT_EQ(pm::test::MessageBoxLog().back().flStyle, 0x4014u);
}

} // namespace
