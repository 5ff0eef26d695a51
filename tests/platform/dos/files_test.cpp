/*
 * Tests the calls that open, read, write, copy, move and delete files, plus status, disk space,
 * date and memory, by comparing return codes and effects with what Linux shows. Drives C: and D:
 * stand for the directories root.c and root.d of the fixture, so a test can prepare a file on one
 * side and look at it from the other. Handles come from Open, which fills in the arguments the
 * tests do not vary, and a handle that denies sharing has to be closed before a later step expects
 * the file to be free. Several tests of refused calls also check that the files are left as they
 * were.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "dos/dos.h"
#include "platform/dos/rootfixture.h"

using testroot::ReadFile;
using testroot::WriteFile;

namespace {

using DosFiles = testroot::RootTest;

// Despite its name this denies other handles nothing; the sharing conflicts below come from what
// the handle already open denies.
constexpr ULONG kShareNone = OPEN_SHARE_DENYNONE;

// Size, attributes and EAs are fixed here. Without an action pointer the result goes to a local,
// so DosOpen has a place to put it in either case.
APIRET Open(const char *path, HFILE *hf, ULONG flags, ULONG mode, ULONG *action = nullptr)
{
    ULONG ignored = 0;
    return DosOpen(path, hf, action ? action : &ignored, 0, FILE_NORMAL, flags, mode, nullptr);
}

// Gives a time in the zone of the test machine, in which the status calls are expected to answer.
// The arguments are calendar values, so 1994 becomes 94 and March becomes 2.
time_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    struct tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // With -1 mktime finds out whether summer time applied on that date; a fixed 0 would shift
    // summer dates by an hour in zones that have it.
    tm.tm_isdst = -1;
    return mktime(&tm);
}

// Sets access and modification time alike, to a full second. A failed ASSERT leaves only this
// helper, and the calling test goes on.
void SetMtime(const std::string &path, time_t t)
{
    struct timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Runs each pair of flags against a file that is there or not and checks return code, reported
// action and what is on disk afterwards. An open that the flags forbid gives ERROR_OPEN_FAILED,
// even when the file is missing.
TEST_F(DosFiles, OpenActionsFollowTheFlags)
{
    struct Case {
        bool exists;
        ULONG flags;
        APIRET rc;
        ULONG action;
        const char *content; // afterwards; null: no file
    } cases[] = {
        {true, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW, NO_ERROR, FILE_EXISTED, "old"},
        {false, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW, ERROR_OPEN_FAILED, 0, nullptr},
        {false, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW, NO_ERROR, FILE_CREATED, ""},
        {true, OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW, NO_ERROR, FILE_TRUNCATED, ""},
        {true, OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW, ERROR_OPEN_FAILED, 0, "old"},
        {false, OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW, NO_ERROR, FILE_CREATED, ""},
    };
    for (const auto &c : cases) {
        std::string path = root.c + "/f.dat";
        unlink(path.c_str());
        if (c.exists)
            WriteFile(path, "old");
        HFILE hf = 0;
        ULONG action = 0;
        EXPECT_EQ(Open("C:\\f.dat", &hf, c.flags, OPEN_ACCESS_READWRITE | kShareNone, &action), c.rc) << c.flags;
        if (c.rc == NO_ERROR) {
            EXPECT_EQ(action, c.action) << c.flags;
            DosClose(hf);
        }
        if (c.content)
            EXPECT_EQ(ReadFile(path), c.content) << c.flags;
        else
            EXPECT_FALSE(std::filesystem::exists(path)) << c.flags;
    }
    HFILE hf = 0;
    EXPECT_EQ(Open("C:\\nodir\\f", &hf, OPEN_ACTION_CREATE_IF_NEW, OPEN_ACCESS_WRITEONLY | kShareNone),
              ERROR_PATH_NOT_FOUND);
    std::filesystem::create_directories(root.c + "/folder");
    EXPECT_EQ(Open("C:\\folder", &hf, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY | kShareNone),
              ERROR_ACCESS_DENIED);
}

TEST_F(DosFiles, WhatIsNotARegularFileIsRefusedWithoutBlocking)
{
    // Opening a FIFO for reading would wait for a writer forever; nothing
    // here may block, for reading, writing or copying.
    ASSERT_EQ(mkfifo((root.c + "/pipe").c_str(), 0600), 0);
    const ULONG modes[] = {OPEN_ACCESS_READONLY, OPEN_ACCESS_WRITEONLY, OPEN_ACCESS_READWRITE};
    for (ULONG mode : modes) {
        HFILE hf = 0;
        EXPECT_EQ(Open("C:\\pipe", &hf, OPEN_ACTION_OPEN_IF_EXISTS, mode | kShareNone), ERROR_ACCESS_DENIED) << mode;
        EXPECT_EQ(Open("C:\\pipe", &hf, OPEN_ACTION_REPLACE_IF_EXISTS, mode | kShareNone), ERROR_ACCESS_DENIED)
            << mode;
    }
    EXPECT_EQ(DosCopy("C:\\pipe", "D:\\copy", 0), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(std::filesystem::exists(root.d + "/copy"));
    // A character device too.
    std::filesystem::create_symlink("/dev/zero", root.c + "/zero");
    HFILE hf = 0;
    EXPECT_EQ(Open("C:\\zero", &hf, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY | kShareNone),
              ERROR_ACCESS_DENIED);
}

TEST_F(DosFiles, DataWrittenIsReadBack)
{
    // The layout of a files-list file with one entry.
    std::string record("Tarnwick\x01\x00\x01\x00", 12);
    // The record has 12 + 16 + 4 + 8 + 1 + 4 = 45 bytes, many of them NUL, so a call that took the
    // data for a C string would fail the checks below.
    record += std::string(16, '\0') + std::string(4, '\0') + "C:\\A.TXT" + std::string(1, '\0') +
              std::string(4, '\0');
    HFILE hf = 0;
    ASSERT_EQ(Open("C:\\list.twk", &hf, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                   OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE),
              NO_ERROR);
    ULONG done = 0;
    ASSERT_EQ(DosWrite(hf, record.data(), ULONG(record.size()), &done), NO_ERROR);
    EXPECT_EQ(done, record.size());
    char byte;
    EXPECT_EQ(DosRead(hf, &byte, 1, &done), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosResetBuffer(hf), NO_ERROR);
    ASSERT_EQ(DosClose(hf), NO_ERROR);
    EXPECT_EQ(DosClose(hf), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosResetBuffer(hf), ERROR_INVALID_HANDLE);

    ASSERT_EQ(Open("C:\\list.twk", &hf, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY | kShareNone), NO_ERROR);
    FILESTATUS3 fs {};
    ASSERT_EQ(DosQueryFileInfo(hf, FIL_STANDARD, &fs, sizeof fs), NO_ERROR);
    ASSERT_EQ(fs.cbFile, record.size());
    // Ten bytes more than the file holds: asking for 55 gives 45 with NO_ERROR. The end of the
    // file shows only in done, and back is cut to it before comparing.
    std::string back(fs.cbFile + 10, '\0');
    ASSERT_EQ(DosRead(hf, back.data(), ULONG(back.size()), &done), NO_ERROR);
    EXPECT_EQ(done, record.size());
    back.resize(done);
    EXPECT_EQ(back, record);
    EXPECT_EQ(DosWrite(hf, "x", 1, &done), ERROR_ACCESS_DENIED);
    ULONG position = 0;
    // Four bytes back from the end of 45 is position 41. A target before the start of the file is
    // refused.
    ASSERT_EQ(DosSetFilePtr(hf, -4, FILE_END, &position), NO_ERROR);
    EXPECT_EQ(position, record.size() - 4);
    EXPECT_EQ(DosSetFilePtr(hf, -1, FILE_BEGIN, &position), ERROR_NEGATIVE_SEEK);
    DosClose(hf);
}

// A later open has to respect what the handle already open denies: first reading and writing, then
// writing alone. The refusals end when that handle is closed.
TEST_F(DosFiles, ShareModesAreKeptBetweenHandles)
{
    WriteFile(root.c + "/shared.txt", "data");
    HFILE writer = 0, reader = 0, other = 0;
    ASSERT_EQ(Open("C:\\shared.txt", &writer, OPEN_ACTION_OPEN_IF_EXISTS,
                   OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE),
              NO_ERROR);
    EXPECT_EQ(Open("C:\\shared.txt", &reader, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY | kShareNone),
              ERROR_SHARING_VIOLATION);
    // A refused open that would have replaced the file leaves it alone.
    EXPECT_EQ(Open("C:\\shared.txt", &reader, OPEN_ACTION_REPLACE_IF_EXISTS, OPEN_ACCESS_WRITEONLY | kShareNone),
              ERROR_SHARING_VIOLATION);
    EXPECT_EQ(ReadFile(root.c + "/shared.txt"), "data");
    // Deletion respects the open handle too, though Linux itself would unlink the file.
    EXPECT_EQ(DosDelete("C:\\shared.txt"), ERROR_SHARING_VIOLATION);
    DosClose(writer);

    ASSERT_EQ(Open("C:\\shared.txt", &reader, OPEN_ACTION_OPEN_IF_EXISTS,
                   OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE),
              NO_ERROR);
    // Two readers go together, since the first denies only writing. The second is closed at once,
    // so the next refusal is due to reader alone.
    EXPECT_EQ(Open("C:\\shared.txt", &other, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY | kShareNone),
              NO_ERROR);
    DosClose(other);
    EXPECT_EQ(Open("C:\\shared.txt", &other, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READWRITE | kShareNone),
              ERROR_SHARING_VIOLATION);
    DosClose(reader);
    EXPECT_EQ(Open("C:\\shared.txt", &other, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READWRITE | kShareNone),
              NO_ERROR);
    DosClose(other);
}

// The read-only state comes from the Linux mode bits. Linux decides about unlinking by the
// permissions of the directory and not of the file, so the refusal of DosDelete has to come from
// the call itself.
TEST_F(DosFiles, ReadOnlyFileIsNeitherDeletedNorTruncated)
{
    std::string path = root.c + "/ro.txt";
    WriteFile(path, "keep me");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);

    FILESTATUS3 fs {};
    ASSERT_EQ(DosQueryPathInfo("C:\\ro.txt", FIL_STANDARD, &fs, sizeof fs), NO_ERROR);
    EXPECT_EQ(fs.attrFile & FILE_READONLY, ULONG(FILE_READONLY));
    EXPECT_EQ(DosDelete("C:\\ro.txt"), ERROR_ACCESS_DENIED);
    HFILE hf = 0;
    EXPECT_EQ(Open("C:\\ro.txt", &hf, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                   OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadFile(path), "keep me");

    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(DosDelete("C:\\ro.txt"), NO_ERROR);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The code tells what is missing, the file in an existing directory or the directory itself. A
// directory given as the file is refused and stays.
TEST_F(DosFiles, DeleteReportsWhatIsMissing)
{
    std::filesystem::create_directories(root.c + "/dir");
    EXPECT_EQ(DosDelete("C:\\dir"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosDelete("C:\\dir\\missing.txt"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosDelete("C:\\nodir\\missing.txt"), ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(std::filesystem::exists(root.c + "/dir"));
}

TEST_F(DosFiles, SetFileSizeTruncatesAndExtends)
{
    WriteFile(root.c + "/big.txt", std::string(1000, 'x'));
    HFILE hf = 0;
    ASSERT_EQ(Open("C:\\big.txt", &hf, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                   OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE),
              NO_ERROR);
    ASSERT_EQ(DosSetFileSize(hf, 0), NO_ERROR);
    DosClose(hf);
    EXPECT_EQ(std::filesystem::file_size(root.c + "/big.txt"), 0u);

    ASSERT_EQ(Open("C:\\big.txt", &hf, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY | kShareNone), NO_ERROR);
    EXPECT_EQ(DosSetFileSize(hf, 10), ERROR_ACCESS_DENIED);
    DosClose(hf);
    EXPECT_EQ(DosSetFileSize(hf, 10), ERROR_INVALID_HANDLE);
}

// The packed fields count years from 1980 and seconds in pairs: 1994 is kept as 14, and 37 seconds
// as 18, which reads back as 36.
TEST_F(DosFiles, StatusHasLocalTimesInTwoSecondSteps)
{
    WriteFile(root.c + "/dated.txt", "12345");
    SetMtime(root.c + "/dated.txt", LocalTime(1994, 3, 5, 10, 15, 37));
    FILESTATUS3 fs {};
    // A size of 24 is enough and 23, tried below, is not, which fixes the smallest buffer a caller
    // may pass.
    ASSERT_EQ(DosQueryPathInfo("C:\\dated.txt", FIL_STANDARD, &fs, 24), NO_ERROR);
    EXPECT_EQ(fs.fdateLastWrite.year + 1980, 1994);
    EXPECT_EQ(fs.fdateLastWrite.month, 3);
    EXPECT_EQ(fs.fdateLastWrite.day, 5);
    EXPECT_EQ(fs.ftimeLastWrite.hours, 10);
    EXPECT_EQ(fs.ftimeLastWrite.minutes, 15);
    EXPECT_EQ(fs.ftimeLastWrite.twosecs * 2, 36);
    EXPECT_EQ(fs.cbFile, 5u);
    EXPECT_EQ(fs.attrFile, ULONG(FILE_NORMAL));
    EXPECT_EQ(DosQueryPathInfo("C:\\dated.txt", FIL_STANDARD, &fs, 23), ERROR_BUFFER_OVERFLOW);

    // Before 1980 the fields cannot go: the first day they can hold.
    SetMtime(root.c + "/dated.txt", LocalTime(1975, 6, 1, 12, 0, 0));
    ASSERT_EQ(DosQueryPathInfo("C:\\dated.txt", FIL_STANDARD, &fs, sizeof fs), NO_ERROR);
    EXPECT_EQ(fs.fdateLastWrite.year, 0);
    EXPECT_EQ(fs.fdateLastWrite.month, 1);
    EXPECT_EQ(fs.fdateLastWrite.day, 1);

    // A leading dot makes a file hidden, and a directory reports size 0 whatever Linux says of it.
    WriteFile(root.c + "/.hidden", "");
    std::filesystem::create_directories(root.c + "/folder");
    ASSERT_EQ(DosQueryPathInfo("C:\\.hidden", FIL_STANDARD, &fs, sizeof fs), NO_ERROR);
    EXPECT_EQ(fs.attrFile, ULONG(FILE_HIDDEN));
    ASSERT_EQ(DosQueryPathInfo("C:\\folder", FIL_STANDARD, &fs, sizeof fs), NO_ERROR);
    EXPECT_EQ(fs.attrFile, ULONG(FILE_DIRECTORY));
    EXPECT_EQ(fs.cbFile, 0u);
}

TEST_F(DosFiles, CopyKeepsDataEasAndTimes)
{
    std::string source = root.c + "/source.txt";
    WriteFile(source, "annotated data");
    ASSERT_EQ(setxattr(source.c_str(), "user..SUBJECT", "\xFD\xFF\x02\x00hi", 6, 0), 0);
    SetMtime(source, LocalTime(2003, 7, 14, 8, 30, 0));

    ASSERT_EQ(DosCopy("C:\\source.txt", "D:\\copy.txt", DCPY_EXISTING), NO_ERROR);
    std::string target = root.d + "/copy.txt";
    EXPECT_EQ(ReadFile(target), "annotated data");
    char value[16] = {};
    ASSERT_EQ(getxattr(target.c_str(), "user..SUBJECT", value, sizeof value), 6);
    EXPECT_EQ(std::string(value, 6), std::string("\xFD\xFF\x02\x00hi", 6));
    struct stat a {}, b {};
    ASSERT_EQ(stat(source.c_str(), &a), 0);
    ASSERT_EQ(stat(target.c_str(), &b), 0);
    EXPECT_EQ(a.st_mtime, b.st_mtime);

    // An existing target stays as it is unless replacing is asked for.
    WriteFile(target, "other");
    EXPECT_EQ(DosCopy("C:\\source.txt", "D:\\copy.txt", 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadFile(target), "other");
    EXPECT_EQ(DosCopy("C:\\source.txt", "D:\\copy.txt", DCPY_EXISTING), NO_ERROR);
    EXPECT_EQ(ReadFile(target), "annotated data");

    // A file copied onto itself would be lost.
    EXPECT_EQ(DosCopy("C:\\source.txt", "c:\\SOURCE.TXT", DCPY_EXISTING), ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadFile(source), "annotated data");
    EXPECT_EQ(DosCopy("C:\\missing.txt", "D:\\x.txt", 0), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosCopy("C:\\source.txt", "D:\\nodir\\x.txt", 0), ERROR_PATH_NOT_FOUND);
    // Nothing half-written is left beside the targets.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.d), {}), 1);
}

TEST_F(DosFiles, CopyOntoALinkReplacesTheFileItNamesAndKeepsTheLink)
{
    std::filesystem::create_directories(root.d + "/real");
    WriteFile(root.c + "/source.txt", "new");
    WriteFile(root.d + "/real/target.txt", "old");
    ASSERT_EQ(symlink("real/target.txt", (root.d + "/link.txt").c_str()), 0);

    ASSERT_EQ(DosCopy("C:\\source.txt", "D:\\link.txt", DCPY_EXISTING), NO_ERROR);
    // lstat looks at the link itself; stat would report the file behind it and could not show that
    // the link survived.
    struct stat st {};
    ASSERT_EQ(lstat((root.d + "/link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(std::filesystem::read_symlink(root.d + "/link.txt"), "real/target.txt");
    EXPECT_EQ(ReadFile(root.d + "/real/target.txt"), "new");
    // The temporary copy was made beside the target, and is gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.d + "/real"), {}), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.d), {}), 2);

    // A link back to the source is the source itself.
    ASSERT_EQ(symlink((root.c + "/source.txt").c_str(), (root.d + "/back.txt").c_str()), 0);
    EXPECT_EQ(DosCopy("C:\\source.txt", "D:\\back.txt", DCPY_EXISTING), ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadFile(root.c + "/source.txt"), "new");

    // Links that lead nowhere are neither followed nor replaced.
    ASSERT_EQ(symlink("real/missing.txt", (root.d + "/dangling.txt").c_str()), 0);
    ASSERT_EQ(symlink("loop.txt", (root.d + "/loop.txt").c_str()), 0);
    // A dangling link and a link to itself fail with different codes, but both must still be links
    // afterwards.
    const struct {
        const char *name;
        APIRET rc;
    } nowhere[] = {{"dangling.txt", ERROR_PATH_NOT_FOUND}, {"loop.txt", ERROR_ACCESS_DENIED}};
    for (const auto &link : nowhere) {
        std::string drive = std::string("D:\\") + link.name, linux = root.d + "/" + link.name;
        EXPECT_EQ(DosCopy("C:\\source.txt", drive.c_str(), DCPY_EXISTING), link.rc) << link.name;
        ASSERT_EQ(lstat(linux.c_str(), &st), 0) << link.name;
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link.name;
    }
    EXPECT_FALSE(std::filesystem::exists(root.d + "/real/missing.txt"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.d + "/real"), {}), 1);
}

// Within C: a move renames the file. A taken name is refused even when it differs in case, yet a
// pure change of case goes through although both names mean the same file.
TEST_F(DosFiles, MoveRenamesWithinADriveAndRefusesOthers)
{
    std::filesystem::create_directories(root.c + "/dir");
    WriteFile(root.c + "/a.txt", "a");
    ASSERT_EQ(DosMove("C:\\a.txt", "C:\\dir\\b.txt"), NO_ERROR);
    EXPECT_EQ(ReadFile(root.c + "/dir/b.txt"), "a");
    EXPECT_FALSE(std::filesystem::exists(root.c + "/a.txt"));

    // c: and d: lie on one Linux file system, yet they are two devices.
    EXPECT_EQ(DosMove("C:\\dir\\b.txt", "D:\\b.txt"), ERROR_NOT_SAME_DEVICE);
    EXPECT_TRUE(std::filesystem::exists(root.c + "/dir/b.txt"));
    EXPECT_FALSE(std::filesystem::exists(root.d + "/b.txt"));

    WriteFile(root.c + "/dir/taken.txt", "taken");
    EXPECT_EQ(DosMove("C:\\dir\\b.txt", "C:\\dir\\TAKEN.TXT"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadFile(root.c + "/dir/taken.txt"), "taken");

    // A change of case only.
    ASSERT_EQ(DosMove("C:\\dir\\b.txt", "C:\\dir\\B.TXT"), NO_ERROR);
    EXPECT_TRUE(std::filesystem::exists(root.c + "/dir/B.TXT"));
    EXPECT_FALSE(std::filesystem::exists(root.c + "/dir/b.txt"));
    EXPECT_EQ(DosMove("C:\\missing", "C:\\other"), ERROR_FILE_NOT_FOUND);
}

TEST_F(DosFiles, DiskSpaceComesFromTheDrivesFileSystem)
{
    struct statvfs vfs {};
    ASSERT_EQ(statvfs(root.d.c_str(), &vfs), 0);
    uint64_t total = uint64_t(vfs.f_blocks) * vfs.f_frsize;
    uint64_t avail = uint64_t(vfs.f_bavail) * vfs.f_frsize;

    FSALLOCATE fs {};
    ASSERT_EQ(DosQueryFSInfo(4, FSIL_ALLOC, &fs, sizeof fs), NO_ERROR);
    // cUnit has to be the volume size divided by the unit and rounded down, so the product falls
    // short of total by less than one unit. With units of 64 KB, a volume of 100 KB would give
    // cUnit 1. The products are taken in 64 bits, since they can pass 4 GB.
    uint64_t unit = uint64_t(fs.cSectorUnit) * fs.cbSector;
    // Volumes of 4 GB and more (the test machine's) must still add up.
    EXPECT_LE(uint64_t(fs.cUnit) * unit, total);
    EXPECT_GT(uint64_t(fs.cUnit) * unit + unit, total);
    // Other processes may write between the two readings, hence 64 MB of slack besides the
    // rounding by one unit.
    EXPECT_NEAR(double(uint64_t(fs.cUnitAvail) * unit), double(avail), double(unit) + 64.0 * 1024 * 1024);

    // Drives are numbered from 1 for A, so 4 above is D and 17 is Q, which is not mapped. In the
    // next call 17 is the buffer size, and too small.
    EXPECT_EQ(DosQueryFSInfo(17, FSIL_ALLOC, &fs, sizeof fs), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosQueryFSInfo(4, FSIL_ALLOC, &fs, 17), ERROR_BUFFER_OVERFLOW);
    // E is mapped, but to a directory that was not made, which has another code than a drive that
    // is not mapped.
    root.AddDrive('e', root.base + "/gone");
    EXPECT_EQ(DosQueryFSInfo(5, FSIL_ALLOC, &fs, sizeof fs), ERROR_NOT_READY);
}

TEST_F(DosFiles, DateTimeAndMemory)
{
    DATETIME dt {};
    ASSERT_EQ(DosGetDateTime(&dt), NO_ERROR);
    time_t now = time(nullptr);
    struct tm tm {};
    localtime_r(&now, &tm);
    EXPECT_EQ(dt.year, tm.tm_year + 1900);
    EXPECT_EQ(dt.month, tm.tm_mon + 1);
    EXPECT_LT(dt.hundredths, 100);
    // timezone counts minutes west of UTC, the reverse of tm_gmtoff: one hour east is 3600 seconds
    // there and -60 here.
    EXPECT_EQ(dt.timezone, -tm.tm_gmtoff / 60);

    PVOID block = nullptr;
    ASSERT_EQ(DosAllocMem(&block, 168, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
    const auto *bytes = static_cast<const unsigned char *>(block);
    for (int i = 0; i < 168; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(DosFreeMem(block), NO_ERROR);
    // block still holds the old address, and the second call has to recognise that it is no longer
    // allocated.
    EXPECT_EQ(DosFreeMem(block), ERROR_INVALID_ADDRESS);
    // A size of 0 is refused, and so is PAG_COMMIT without any access flag.
    EXPECT_EQ(DosAllocMem(&block, 0, PAG_COMMIT | PAG_READ), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosAllocMem(&block, 16, PAG_COMMIT), ERROR_INVALID_PARAMETER);
}

} // namespace
