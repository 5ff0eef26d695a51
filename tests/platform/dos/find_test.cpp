/*
 * Creates real files, folders, links and a FIFO under a temporary C: and D:, then checks which of
 * them the Dos search calls report. Find runs one whole search, from first call to close, and
 * returns the names as a set that the tests compare with an expected set. One test makes the calls
 * itself to look at a buffer holding several entries, and Walk combines two Find calls per folder
 * into a recursive search.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "platform/dos/rootfixture.h"

using testroot::WriteFile;

namespace {

using DosFind = testroot::RootTest;
using Names = std::set<std::string>;

// Every name a search finds, one entry per call, as the program searches.
Names Find(const std::string &spec, ULONG attributes, APIRET *first = nullptr)
{
    // A set hides both order and repetition: a name reported twice would look the same as one
    // reported once.
    Names names;
    HDIR hdir = HDIR_CREATE;
    FILEFINDBUF3 buffer {};
    ULONG count = 1;
    APIRET rc = DosFindFirst(spec.c_str(), &hdir, attributes, &buffer, sizeof buffer, &count, FIL_STANDARD);
    if (first)
        *first = rc;
    // Leaves before the close at the end, so a caller can tell a failed start from a search
    // without names only through *first.
    if (rc != NO_ERROR)
        return names;
    while (rc == NO_ERROR) {
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(buffer.cchName, strlen(buffer.achName));
        names.insert(buffer.achName);
        // The count goes in as the number of entries wanted and comes back as the number stored,
        // so it is set again before each call.
        count = 1;
        rc = DosFindNext(hdir, &buffer, sizeof buffer, &count);
    }
    // The loop stops at any error; only this code means that the search ran to its end.
    EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
    EXPECT_EQ(DosFindClose(hdir), NO_ERROR);
    return names;
}

class DosFindAttributes : public DosFind {
protected:
    // Gives each attribute an entry of its own: a leading dot stands for hidden, a FIFO for system
    // and mode 0444 for read-only.
    void SetUp() override
    {
        std::string dir = root.c + "/dir";
        std::filesystem::create_directories(dir + "/sub");
        std::filesystem::create_directories(dir + "/.config");
        WriteFile(dir + "/a.txt", "a");
        WriteFile(dir + "/.profile", "p");
        WriteFile(dir + "/ro.txt", "r");
        ASSERT_EQ(chmod((dir + "/ro.txt").c_str(), 0444), 0);
        ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
    }
};

// The FILE_ bits let more entries in and the MUST_HAVE_ bits keep others out. An entry needs every
// one of its special bits allowed: .config is a hidden directory, so FILE_HIDDEN alone brings
// .profile but not .config, while a plain file such as a.txt comes without any bit.
TEST_F(DosFindAttributes, HiddenSystemAndDirectoryEntriesComeOnlyWhenAsked)
{
    struct Case {
        ULONG attributes;
        Names expected;
    } cases[] = {
        {FILE_NORMAL, {"a.txt", "ro.txt"}},
        {FILE_READONLY | FILE_ARCHIVED, {"a.txt", "ro.txt"}},
        {FILE_HIDDEN, {"a.txt", "ro.txt", ".profile"}},
        {FILE_SYSTEM, {"a.txt", "ro.txt", "pipe"}},
        {FILE_DIRECTORY, {"a.txt", "ro.txt", "sub", ".", ".."}},
        {MUST_HAVE_DIRECTORY | FILE_DIRECTORY, {"sub", ".", ".."}},
        {MUST_HAVE_DIRECTORY | FILE_DIRECTORY | FILE_HIDDEN, {"sub", ".config", ".", ".."}},
        {MUST_HAVE_READONLY | FILE_READONLY, {"ro.txt"}},
        {MUST_HAVE_HIDDEN | FILE_HIDDEN | FILE_DIRECTORY, {".profile", ".config"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Find("C:\\dir\\*", c.attributes), c.expected) << std::hex << c.attributes;

    // A drive's root has no "." and "..".
    EXPECT_EQ(Find("C:\\*", MUST_HAVE_DIRECTORY | FILE_DIRECTORY), Names{"dir"});
}

// Matching ignores case, and a mask ending in ".*" also takes a name without a dot, so "README.*"
// finds README. A question mark stands for exactly one character: "a?c" finds abc but not ac, and
// "?.txt" finds Ä.txt although Ä takes two bytes in UTF-8.
TEST_F(DosFind, WildcardsFollowOs2Rules)
{
    std::filesystem::create_directories(root.c + "/w");
    for (const char *name : {"README", "readme.TXT", "a.b.c", "abc", "ac", "abbc", "x.y", "Ä.txt"})
        WriteFile(root.c + "/w/" + name, "");
    struct Case {
        const char *mask;
        Names expected;
    } cases[] = {
        {"*.*", {"README", "readme.TXT", "a.b.c", "abc", "ac", "abbc", "x.y", "Ä.txt"}},
        {"*", {"README", "readme.TXT", "a.b.c", "abc", "ac", "abbc", "x.y", "Ä.txt"}},
        {"*.txt", {"readme.TXT", "Ä.txt"}},
        {"README.*", {"README", "readme.TXT"}},
        {"a?c", {"abc"}},
        {"?.txt", {"Ä.txt"}},
        {"a*c", {"a.b.c", "abc", "ac", "abbc"}},
        {"?.?", {"x.y"}},
        {"ABC", {"abc"}},
        {"*.b.*", {"a.b.c"}},
        {"nothing*", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Find(std::string("C:\\w\\") + c.mask, FILE_NORMAL), c.expected) << c.mask;

    // Both an empty match and a missing folder give an empty set, so the return code is what
    // separates them below.
    APIRET rc = NO_ERROR;
    EXPECT_TRUE(Find("C:\\w\\nothing*", FILE_NORMAL, &rc).empty());
    EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
    // A drive root alone is an empty mask: it finds nothing.
    EXPECT_TRUE(Find("C:\\", FILE_DIRECTORY, &rc).empty());
    EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
    Find("C:\\nodir\\*", FILE_NORMAL, &rc);
    EXPECT_EQ(rc, ERROR_PATH_NOT_FOUND);
}

TEST_F(DosFind, MasksAreRelativeToTheCurrentDirectory)
{
    std::filesystem::create_directories(root.c + "/here");
    std::filesystem::create_directories(root.d + "/there");
    WriteFile(root.c + "/here/one.txt", "");
    WriteFile(root.d + "/there/two.txt", "");
    // Each drive keeps its own current directory, and HERE reaches the folder created as "here".
    ASSERT_EQ(DosSetCurrentDir("C:\\HERE"), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("D:\\there"), NO_ERROR);
    EXPECT_EQ(Find("*.txt", FILE_NORMAL), Names{"one.txt"});
    EXPECT_EQ(Find("D:*.txt", FILE_NORMAL), Names{"two.txt"});
    // Drives count from A as 1, so 4 is D: and a mask without a letter now searches D:\there.
    ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
    EXPECT_EQ(Find("*", FILE_NORMAL), Names{"two.txt"});
    // The parent of D:\there is the drive's root, so no "." or ".." is expected beside "there".
    EXPECT_EQ(Find("..\\*", MUST_HAVE_DIRECTORY | FILE_DIRECTORY), Names{"there"});
}

TEST_F(DosFind, EntriesCarryStatusAndLinkWhenSeveralAreAsked)
{
    std::filesystem::create_directories(root.c + "/many");
    // The size is ten times the digit in the name, so file3.dat holds 30 bytes and an entry can be
    // checked against its own name.
    for (int i = 0; i < 5; ++i)
        WriteFile(root.c + "/many/file" + std::to_string(i) + ".dat", std::string(size_t(i) * 10, 'x'));

    std::vector<BYTE> buffer(4096);
    HDIR hdir = HDIR_CREATE;
    ULONG count = 100;
    ASSERT_EQ(DosFindFirst("C:\\many\\*.dat", &hdir, FILE_NORMAL, buffer.data(), ULONG(buffer.size()), &count,
                           FIL_STANDARD),
              NO_ERROR);
    EXPECT_EQ(count, 5u);
    Names names;
    size_t offset = 0;
    for (ULONG i = 0; i < count; ++i) {
        FILEFINDBUF3 entry {};
        // The entry is copied out because the buffer is only raw bytes. The copy is cut at the
        // buffer's end, since an entry near it may have fewer than sizeof entry bytes after its
        // start.
        memcpy(&entry, buffer.data() + offset, std::min(sizeof entry, buffer.size() - offset));
        EXPECT_EQ(offset % 4, 0u);
        std::string name = entry.achName;
        names.insert(name);
        EXPECT_EQ(entry.cbFile, ULONG(name[4] - '0') * 10);
        EXPECT_EQ(entry.attrFile, ULONG(FILE_NORMAL));
        if (i + 1 < count)
            EXPECT_NE(entry.oNextEntryOffset, 0u);
        else
            EXPECT_EQ(entry.oNextEntryOffset, 0u);
        // The offset counts from the current entry, not from the buffer's start, and is 0 in the
        // last one.
        offset += entry.oNextEntryOffset;
    }
    EXPECT_EQ(names.size(), 5u);
    count = 1;
    EXPECT_EQ(DosFindNext(hdir, buffer.data(), ULONG(buffer.size()), &count), ERROR_NO_MORE_FILES);
    EXPECT_EQ(DosFindClose(hdir), NO_ERROR);
    EXPECT_EQ(DosFindClose(hdir), ERROR_INVALID_HANDLE);

    // A buffer too small for one entry.
    hdir = HDIR_CREATE;
    count = 1;
    EXPECT_EQ(DosFindFirst("C:\\many\\*", &hdir, FILE_NORMAL, buffer.data(), 20, &count, FIL_STANDARD),
              ERROR_BUFFER_OVERFLOW);
}

// The recursive search as the program writes it: files of a directory, then
// its subdirectories, skipping names that begin with a dot.
void Walk(const std::string &dir, std::vector<std::string> &files, int depth)
{
    // A failed ASSERT returns from this call of Walk only; the callers carry on with their
    // remaining names.
    ASSERT_LT(depth, 20) << "the walk followed a loop at " << dir;
    for (const auto &name : Find(dir + "\\*", FILE_NORMAL))
        files.push_back(dir + "\\" + name);
    for (const auto &name : Find(dir + "\\*", MUST_HAVE_DIRECTORY | FILE_DIRECTORY)) {
        // A subdirectory's search also reports "." and "..", and following them would never end.
        if (name[0] != '.')
            Walk(dir + "\\" + name, files, depth + 1);
    }
}

TEST_F(DosFind, RecursiveWalkDoesNotFollowDirectoryLinks)
{
    std::string top = root.c + "/top";
    std::filesystem::create_directories(top + "/a");
    std::filesystem::create_directories(top + "/b");
    WriteFile(top + "/a/file1", "1");
    WriteFile(top + "/b/file2", "2");
    // A relative link is resolved from the folder that holds it, so a/loop leads back to top, as
    // b/up does by its full path.
    ASSERT_EQ(symlink("..", (top + "/a/loop").c_str()), 0);
    ASSERT_EQ(symlink(top.c_str(), (top + "/b/up").c_str()), 0);
    ASSERT_EQ(symlink("b", (top + "/link-to-b").c_str()), 0);
    ASSERT_EQ(symlink("a/file1", (top + "/filelink").c_str()), 0);
    ASSERT_EQ(symlink("missing", (top + "/dangling").c_str()), 0);

    std::vector<std::string> files;
    Walk("C:\\top", files, 0);
    // Walk adds a folder's own files before those below it, so filelink arrives ahead of a\file1
    // until sorted.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"C:\\top\\a\\file1", "C:\\top\\b\\file2", "C:\\top\\filelink"}));

    // Named, a path through a link still works.
    FILESTATUS3 fs {};
    EXPECT_EQ(DosQueryPathInfo("C:\\top\\a\\loop\\b\\file2", FIL_STANDARD, &fs, sizeof fs), NO_ERROR);
    EXPECT_EQ(DosSetCurrentDir("C:\\top\\link-to-b"), NO_ERROR);
    EXPECT_EQ(Find("*", FILE_NORMAL), Names{"file2"});
}

} // namespace
