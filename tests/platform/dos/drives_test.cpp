/*
 * Checks how drive letters, kept as links in the root's dosdevices folder, turn into Linux paths
 * and back, and how the Dos calls keep a current disk and a current directory for each drive. Most
 * tests run on the fixture's small root with C: and D:, while one lets a fresh root be made. The
 * root, the current disk and the directories are state of the whole process, which is why a
 * changed root is followed by ResetForTests.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "dos/dos.h"
#include "dos/drives.h"
#include "platform/dos/rootfixture.h"

using testroot::ReadFile;
using testroot::WriteFile;

namespace {

// Gives the directory as the call reports it, without drive letter or leading backslash:
// "work\sub". Disk 0 means the current drive.
std::string CurrentDir(ULONG disk)
{
    BYTE buffer[CCHMAXPATH];
    ULONG cb = sizeof buffer;
    EXPECT_EQ(DosQueryCurrentDir(disk, buffer, &cb), NO_ERROR);
    return reinterpret_cast<char *>(buffer);
}

// Disk numbers count from 1 for A, so C is 3 and D is 4.
ULONG CurrentDisk()
{
    ULONG disk = 0, logical = 0;
    EXPECT_EQ(DosQueryCurrentDisk(&disk, &logical), NO_ERROR);
    return disk;
}

using DosDrives = testroot::RootTest;

TEST(DosRoot, FreshRootGetsStandardLayout)
{
    // mkdtemp needs the six X at the end and writes the real name over them in this very string.
    std::string base = std::filesystem::temp_directory_path().string() + "/quorvane-fresh-XXXXXX";
    ASSERT_TRUE(mkdtemp(base.data()));
    // Neither new nor root exists yet, so the parent folders have to be made as well.
    std::string root = base + "/new/root";
    setenv("QUORVANE_ROOT", root.c_str(), 1);
    pm::dos::ResetForTests();

    EXPECT_EQ(pm::dos::RootFolder(), root);
    // readlink adds no closing zero. The cleared buffer and the size less one make sure there is
    // one, and clearing it again before each later link removes the rest of a longer target.
    char target[4096] = {};
    ASSERT_GT(readlink((root + "/dosdevices/c:").c_str(), target, sizeof target - 1), 0);
    // The target is relative to dosdevices, so the link does not name the root's own location.
    EXPECT_STREQ(target, "../drive_c");
    memset(target, 0, sizeof target);
    ASSERT_GT(readlink((root + "/dosdevices/z:").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "/");
    memset(target, 0, sizeof target);
    ASSERT_GT(readlink((root + "/dosdevices/h:").c_str(), target, sizeof target - 1), 0);
    if (const char *home = getenv("HOME")) {
        EXPECT_STREQ(target, home);
    }
    for (const char *profile : {"OS2.INI", "OS2SYS.INI"}) {
        struct stat st {};
        ASSERT_EQ(stat((root + "/drive_c/OS2/" + profile).c_str(), &st), 0) << profile;
        EXPECT_EQ(st.st_size, 0) << profile;
    }
    auto drives = pm::dos::ListDrives();
    // The three letters made are C, H and Z, listed in the order of the alphabet.
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[0].letter, 'C');
    EXPECT_EQ(drives[0].target, root + "/drive_c");

    std::filesystem::remove_all(base);
    pm::dos::ResetForTests();
}

TEST_F(DosDrives, ExistingRootIsUsedAsItIs)
{
    auto drives = pm::dos::ListDrives();
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].letter, 'C');
    EXPECT_EQ(drives[0].target, root.c);
    EXPECT_EQ(drives[1].letter, 'D');
    // A root that already has its drive links gets no standard folders added.
    EXPECT_FALSE(std::filesystem::exists(root.root + "/drive_c"));
    ULONG disk = 0, logical = 0;
    ASSERT_EQ(DosQueryCurrentDisk(&disk, &logical), NO_ERROR);
    // In the drive map bit 0 is A, so C and D are bits 2 and 3, which makes 12.
    EXPECT_EQ(logical, (1u << 2) | (1u << 3));
}

TEST_F(DosDrives, BootDriveIsC)
{
    ULONG values[2] = {};
    ASSERT_EQ(DosQuerySysInfo(QSV_MAX_PATH_LENGTH, QSV_MAX_PATH_LENGTH, values, sizeof(ULONG)), NO_ERROR);
    // The 260 counts the closing zero, so the longest usable path has 259 bytes.
    EXPECT_EQ(values[0], 260u);
    ASSERT_EQ(DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, values, sizeof(ULONG)), NO_ERROR);
    EXPECT_EQ(values[0], 3u);
    // Two values are asked for but there is room for one, so the call fails and does not give just
    // the first.
    EXPECT_EQ(DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE + 1, values, sizeof(ULONG)), ERROR_BUFFER_OVERFLOW);
}

TEST_F(DosDrives, EachDriveKeepsItsOwnCurrentDirectory)
{
    std::filesystem::create_directories(root.d + "/work/sub");
    std::filesystem::create_directories(root.c + "/os2");

    ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
    EXPECT_EQ(CurrentDisk(), 4u);
    ASSERT_EQ(DosSetCurrentDir("work"), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("sub"), NO_ERROR);
    EXPECT_EQ(CurrentDir(0), "work\\sub");
    // Dots are worked out from the drive's current directory: from work\sub, "..\." leads to work.
    ASSERT_EQ(DosSetCurrentDir("..\\."), NO_ERROR);
    EXPECT_EQ(CurrentDir(4), "work");

    // Another drive's directory changes without making that drive current.
    ASSERT_EQ(DosSetCurrentDir("C:\\os2"), NO_ERROR);
    EXPECT_EQ(CurrentDisk(), 4u);
    EXPECT_EQ(CurrentDir(3), "os2");
    EXPECT_EQ(CurrentDir(4), "work");

    // A path with only a drive letter is relative to that drive's directory.
    WriteFile(root.c + "/os2/note.txt", "x");
    FILESTATUS3 fs {};
    EXPECT_EQ(DosQueryPathInfo("C:note.txt", FIL_STANDARD, &fs, sizeof fs), NO_ERROR);
    // D is still current, so the bare name is looked up in D:\work, where there is no such file.
    // Once C is made current, the same name is found in C:\os2.
    EXPECT_EQ(DosQueryPathInfo("note.txt", FIL_STANDARD, &fs, sizeof fs), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
    EXPECT_EQ(DosQueryPathInfo("note.txt", FIL_STANDARD, &fs, sizeof fs), NO_ERROR);
    EXPECT_EQ(DosQueryPathInfo("\\os2\\note.txt", FIL_STANDARD, &fs, sizeof fs), NO_ERROR);
}

TEST_F(DosDrives, SetCurrentDirRefusesWhatIsNoDirectory)
{
    std::filesystem::create_directories(root.c + "/dir");
    WriteFile(root.c + "/file.txt", "x");
    ASSERT_EQ(DosSetCurrentDir("C:\\dir"), NO_ERROR);

    // A failed change must leave the old directory in place, so dir is checked again after each
    // case.
    struct Case {
        const char *path;
        APIRET rc;
    } cases[] = {
        {"C:\\file.txt", ERROR_PATH_NOT_FOUND},
        {"C:\\missing", ERROR_PATH_NOT_FOUND},
        {"C:\\missing\\deeper", ERROR_PATH_NOT_FOUND},
        {"Q:\\", ERROR_INVALID_DRIVE},
        {"\\\\server\\share", ERROR_BAD_NETPATH},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DosSetCurrentDir(c.path), c.rc) << c.path;
        EXPECT_EQ(CurrentDir(3), "dir") << c.path;
    }
    // Disk 17 is Q, which has no link. Disk 0 stands for the current drive in a query but cannot
    // be chosen as the default.
    EXPECT_EQ(DosSetDefaultDisk(17), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosSetDefaultDisk(0), ERROR_INVALID_DRIVE);
    EXPECT_EQ(CurrentDisk(), 3u);
}

TEST_F(DosDrives, QueryCurrentDirReportsTheSizeNeeded)
{
    std::filesystem::create_directories(root.c + "/abcdef");
    ASSERT_EQ(DosSetCurrentDir("C:\\abcdef"), NO_ERROR);
    BYTE small[4];
    ULONG cb = sizeof small;
    EXPECT_EQ(DosQueryCurrentDir(3, small, &cb), ERROR_BUFFER_OVERFLOW);
    // On an overflow the size comes back through cb: six letters and the closing zero make 7.
    EXPECT_EQ(cb, 7u);
    EXPECT_EQ(DosQueryCurrentDir(17, small, &cb), ERROR_INVALID_DRIVE);
}

TEST_F(DosDrives, NamesAreFoundWithoutRegardToCase)
{
    std::filesystem::create_directories(root.c + "/Docs/Old");
    WriteFile(root.c + "/Docs/ReadMe.TXT", "hello");

    FILESTATUS3 fs {};
    ASSERT_EQ(DosQueryPathInfo("c:\\DOCS\\readme.txt", FIL_STANDARD, &fs, sizeof fs), NO_ERROR);
    EXPECT_EQ(fs.cbFile, 5u);

    // The current directory is kept as the disk spells it.
    ASSERT_EQ(DosSetCurrentDir("C:\\docs\\OLD"), NO_ERROR);
    EXPECT_EQ(CurrentDir(3), "Docs\\Old");

    auto existing = pm::dos::ToLinuxPath("C:\\DOCS\\README.txt");
    ASSERT_TRUE(existing);
    EXPECT_EQ(*existing, root.c + "/Docs/ReadMe.TXT");
    // Only the last part may be missing. The folder takes its spelling from the disk, so DOCS
    // becomes Docs, while the new name stays as given; a missing folder in the middle is an error,
    // as the next check shows.
    auto missing = pm::dos::ToLinuxPath("C:\\DOCS\\NewFile.Txt");
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, root.c + "/Docs/NewFile.Txt");
    EXPECT_EQ(pm::dos::ToLinuxPath("C:\\nodir\\file").error(), ERROR_PATH_NOT_FOUND);

    // A created name keeps the case it was given.
    HFILE hf = 0;
    ULONG action = 0;
    ASSERT_EQ(DosOpen("C:\\docs\\NewFile.Txt", &hf, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr),
              NO_ERROR);
    DosClose(hf);
    EXPECT_TRUE(std::filesystem::exists(root.c + "/Docs/NewFile.Txt"));
}

TEST_F(DosDrives, PathLengthAndFormIsChecked)
{
    std::filesystem::create_directories(root.c + "/dir");
    // "C:\dir\" has 7 bytes, and 252 more make 259, the longest path accepted: it fails only
    // because the file is not there. One byte more is refused for its length.
    std::string at259 = "C:\\dir\\" + std::string(252, 'a');
    std::string at260 = at259 + "a";
    ASSERT_EQ(DosSetCurrentDir("C:\\dir"), NO_ERROR);
    std::string relativeTooLong = std::string(253, 'b'); // "C:\dir\" and 253 bytes: 260

    struct Case {
        std::string path;
        APIRET rc;
    } cases[] = {
        {at259, ERROR_FILE_NOT_FOUND},
        {at260, ERROR_FILENAME_EXCED_RANGE},
        {relativeTooLong, ERROR_FILENAME_EXCED_RANGE},
        {"\\\\server\\share\\file", ERROR_BAD_NETPATH},
        {"//server/share/file", ERROR_BAD_NETPATH},
        {"1:\\file", ERROR_INVALID_DRIVE},
        {"Q:\\file", ERROR_INVALID_DRIVE},
        {"", ERROR_INVALID_NAME},
    };
    FILESTATUS3 fs {};
    // The message gives the length of the path and not its text, as the long ones differ only in
    // that.
    for (const auto &c : cases)
        EXPECT_EQ(DosQueryPathInfo(c.path.c_str(), FIL_STANDARD, &fs, sizeof fs), c.rc) << c.path.size();
}

TEST_F(DosDrives, FullNamesResolveDotsAndSeparators)
{
    std::filesystem::create_directories(root.d + "/a");
    ASSERT_EQ(DosSetCurrentDir("D:\\a"), NO_ERROR);
    // Names are worked out as text, and none of the files needs to exist. Going up stops at the
    // root, so C:\a\..\..\b is C:\b. D:x\y starts from D:\a, while \top takes the current drive,
    // which is still C although D's directory was set.
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"C:\\a\\..\\..\\b", "C:\\b"},
        {"C:/a/./b/", "C:\\a\\b"},
        {"c:\\a\\\\b", "C:\\a\\b"},
        {"D:x\\y", "D:\\a\\x\\y"},
        {"d:..", "D:\\"},
        {"\\top", "C:\\top"},
    };
    for (const auto &c : cases) {
        char full[CCHMAXPATH];
        ASSERT_EQ(DosQueryPathInfo(c.in, FIL_QUERYFULLNAME, full, sizeof full), NO_ERROR) << c.in;
        EXPECT_STREQ(full, c.out) << c.in;
    }
}

TEST_F(DosDrives, LinuxPathsMapToTheDriveOfTheLongestPrefix)
{
    std::filesystem::create_directories(root.c + "/inner/deep");
    WriteFile(root.c + "/inner/deep/f.txt", "x");
    WriteFile(root.c + "/top.txt", "x");
    // E: lies inside the folder of C:, so files below inner fit both drives. The longer prefix
    // decides, which gives E:\deep\f.txt and not C:\inner\deep\f.txt.
    root.AddDrive('e', root.c + "/inner");
    pm::dos::ResetForTests();

    EXPECT_EQ(*pm::dos::ToDrivePath(root.c + "/top.txt"), "C:\\top.txt");
    EXPECT_EQ(*pm::dos::ToDrivePath(root.c + "/inner/deep/f.txt"), "E:\\deep\\f.txt");
    EXPECT_EQ(*pm::dos::ToDrivePath(root.c), "C:\\");
    // A name still to be created in an existing folder.
    EXPECT_EQ(*pm::dos::ToDrivePath(root.c + "/inner/new.twk"), "E:\\new.twk");
    // Through a link, the real location decides.
    ASSERT_EQ(symlink((root.c + "/inner/deep").c_str(), (root.d + "/link").c_str()), 0);
    EXPECT_EQ(*pm::dos::ToDrivePath(root.d + "/link/f.txt"), "E:\\deep\\f.txt");

    // The fixture's root has no drive for the whole Linux tree, so a path outside its drives has
    // no drive form, even if it exists.
    EXPECT_EQ(pm::dos::ToDrivePath("/usr/bin").error(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(pm::dos::ToDrivePath(root.c + "/no/such").error(), ERROR_PATH_NOT_FOUND);
    // A backslash is an ordinary character in a Linux name but would read as a separator in a
    // drive path, so such a name is refused.
    WriteFile(root.c + "/back\\slash", "x");
    EXPECT_EQ(pm::dos::ToDrivePath(root.c + "/back\\slash").error(), ERROR_INVALID_NAME);
}

// Command-line arguments: a Linux path of an existing file in drive form,
// whole even past 259 characters (the program refuses it by its length),
// never left as a Linux path that would read as a path on drive C:.
TEST_F(DosDrives, ArgumentsThatAreLinuxPathsComeInDriveFormWhateverTheirLength)
{
    // Makes a file whose drive path has exactly cch characters: "C:\" and "\f" take 5, the folders
    // the rest. For 259 that is 254, made of names of 100, 100 and 52 with two slashes between
    // them. The pieces stay short because Linux file systems commonly limit a single name to 255
    // bytes.
    auto fileOfDriveLength = [&](size_t cch) { // "C:\\" + folders + "\\f"
        std::string rel;
        while (rel.size() < cch - 5) {
            if (!rel.empty())
                rel += '/';
            rel += std::string(std::min<size_t>(100, cch - 5 - rel.size()), 'd');
        }
        std::filesystem::create_directories(root.c + "/" + rel);
        WriteFile(root.c + "/" + rel + "/f", "x");
        return rel;
    };
    for (size_t cch : {259u, 260u}) {
        std::string rel = fileOfDriveLength(cch);
        std::string drive = "C:\\" + rel + "\\f";
        std::replace(drive.begin(), drive.end(), '/', '\\');
        std::string arg = pm::dos::ArgumentInDriveForm((root.c + "/" + rel + "/f").c_str());
        EXPECT_EQ(arg, drive) << cch;
        EXPECT_EQ(arg.size(), cch);
    }
    // What is no absolute Linux path of an existing file comes back unchanged: drive paths,
    // relative names, options, an empty argument, and a Linux path that leads nowhere.
    for (const char *same : {"C:\\LIST.TWK", "list.twk", "/no/such/file", "--help", ""})
        EXPECT_EQ(pm::dos::ArgumentInDriveForm(same), same);
}

TEST_F(DosDrives, LettersAddedOrRepointedAreSeen)
{
    std::filesystem::create_directories(root.base + "/e1");
    std::filesystem::create_directories(root.base + "/e2");
    WriteFile(root.base + "/e2/only-in-e2", "x");
    EXPECT_EQ(DosSetDefaultDisk(5), ERROR_INVALID_DRIVE);

    // A new letter has to work at the very next call, without a reset or a wait, though the call
    // just before found no such drive.
    root.AddDrive('e', root.base + "/e1");
    EXPECT_EQ(DosSetDefaultDisk(5), NO_ERROR);

    root.AddDrive('e', root.base + "/e2");
    FILESTATUS3 fs {};
    // Re-pointed links are noticed once the drives look at the links again
    // (every half a second); only a hang takes a minute.
    APIRET rc = ERROR_FILE_NOT_FOUND;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The loop asks again every 50 milliseconds and stops as soon as the file that exists only in
    // e2 is found, so the long limit costs time only in a failing run.
    while (rc != NO_ERROR && std::chrono::steady_clock::now() < end) {
        rc = DosQueryPathInfo("E:\\only-in-e2", FIL_STANDARD, &fs, sizeof fs);
        if (rc != NO_ERROR)
            usleep(50000);
    }
    EXPECT_EQ(rc, NO_ERROR);
}

} // namespace
