// File names that a shell, a parameter splitter or a URI would misread
// (blanks, tabs, quotes, semicolons, $(...), line feeds, leading dashes,
// percent signs and bytes that are not UTF-8), made in one folder and taken
// through every operation on the list: adding, sorting, saving and opening
// a files list, launching, and dragging out to another program and back.
// Each name must come out exactly as it went in, and none is ever run.
#include "launchertest.h"

#include "drg/testhooks.h"
#include "filelist/listfile.h"
#include "filelist/sort.h"

#include <algorithm>

namespace {

using launchertest::LauncherTest;
using launchertest::Words;
namespace fs = launchertest::fs;

const std::vector<std::string> kNames = {
    "two  blanks.txt", "tab\there.txt",     "say \"hi\".txt", "it's `x`.txt", "semi;colon & more.txt",
    "$(touch PWNED)",  "line\nfeed.txt",    "-dash.txt",      "--help",       "bad\xff\xfe.txt",
    "caf\xc3\xa9.txt", "fifty%20percent",   "hash#tag.txt",
};

// The bytes a file URI's path names: each %XX one byte.
std::string PathOfUri(const std::string &uri)
{
    std::string path;
    for (size_t i = 7; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size()) {
            path += char(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += uri[i];
        }
    }
    return path;
}

class OddNamesTest : public LauncherTest {
protected:
    void SetUp() override
    {
        LauncherTest::SetUp();
        Start();
        fs::create_directories(DriveC() / "ODD");
        for (const std::string &name : kNames)
            std::ofstream(DriveC() / "ODD" / name, std::ios::binary) << name;
    }

    void TearDown() override
    {
        LauncherTest::TearDown();
        // Nothing was run: no command inside a name made its file.
        EXPECT_FALSE(fs::exists(DriveC() / "BIN" / "PWNED"));
        EXPECT_FALSE(fs::exists(DriveC() / "PWNED"));
        EXPECT_FALSE(fs::exists(root / "PWNED"));
    }

    void AddAll()
    {
        for (const std::string &name : kNames)
            ASSERT_TRUE(AddFileToList(("C:\\ODD\\" + name).c_str(), TRUE));
    }

    static std::vector<std::string> ListNames()
    {
        std::vector<std::string> names;
        for (PFILEREC p = NextRecord(hwndList, nullptr); p; p = NextRecord(hwndList, p)) {
            EXPECT_STREQ(p->pszDirectory, "C:\\ODD\\");
            names.emplace_back(p->pszFileName);
        }
        return names;
    }

    std::vector<std::string> LinuxPaths(const std::vector<std::string> &names) const
    {
        std::vector<std::string> paths;
        for (const std::string &name : names)
            paths.push_back(Linux("ODD/" + name));
        return paths;
    }
};

TEST_F(OddNamesTest, AddingAndSortingKeepEveryNameAndSize)
{
    AddAll();
    EXPECT_EQ(ListNames(), kNames);
    EXPECT_TRUE(MessageTexts().empty());
    for (PFILEREC p = NextRecord(hwndList, nullptr); p; p = NextRecord(hwndList, p))
        EXPECT_EQ(p->cbFile, strlen(p->pszFileName)) << p->pszFileName;

    QuickSortFileList(hwndList, IDM_SORTNAME);
    std::vector<std::string> sorted = ListNames();
    EXPECT_TRUE(std::is_permutation(sorted.begin(), sorted.end(), kNames.begin(), kNames.end()));
    for (size_t i = 1; i < sorted.size(); ++i)
        EXPECT_LE(CompareText(sorted[i - 1].c_str(), sorted[i].c_str()), 0) << i;
}

TEST_F(OddNamesTest, AFilesListRoundTripKeepsEveryName)
{
    AddAll();
    ASSERT_TRUE(SaveFilesList("C:\\ODD.TWK"));
    RemoveFileRecords(TRUE);
    ASSERT_TRUE(OpenFilesList("C:\\ODD.TWK"));
    EXPECT_EQ(ListNames(), kNames);
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(OddNamesTest, LaunchingPassesEachNameAsOneArgument)
{
    AddAll();
    SetAllSelected(TRUE);
    EXPECT_TRUE(LaunchProgram(AddRecorder(PE_BROWSER | PE_PASSALL), LAUNCH_SELECTION));
    EXPECT_TRUE(LaunchProgram(AddRecorder(PE_BROWSER), LAUNCH_SELECTION));
    auto found = WaitForRecords(1 + kNames.size());
    ASSERT_EQ(found.size(), 1 + kNames.size());
    EXPECT_EQ(found[0].Args(), LinuxPaths(kNames));
    for (size_t i = 0; i < kNames.size(); ++i)
        EXPECT_EQ(found[1 + i].Args(), Words{LinuxPaths(kNames)[i]});
}

TEST_F(OddNamesTest, DraggedOutAsUrisAndDroppedBackTheNamesAreTheSame)
{
    AddAll();
    SetAllSelected(TRUE);
    std::vector<std::string> uris;
    pm::test::AnswerNextDrag([&](pm::test::DragDriver &drag) { uris = drag.OfferedUris(); });
    PFILEREC precFirst = NextRecord(hwndList, nullptr);
    CNRDRAGINIT init{hwndList, &precFirst->recc, 0, 0, 0, 0};
    WinSendMsg(hwndClient, WM_CONTROL, MPFROM2SHORT(ID_LISTWND, CN_INITDRAG), &init);

    ASSERT_EQ(uris.size(), kNames.size());
    std::string uriList;
    for (size_t i = 0; i < uris.size(); ++i) {
        // A URI is one line of printable ASCII, whatever the name holds.
        EXPECT_TRUE(std::all_of(uris[i].begin(), uris[i].end(), [](char c) { return c > ' ' && c < 0x7F; }))
            << uris[i];
        EXPECT_EQ(uris[i].substr(0, 7), "file://");
        EXPECT_EQ(PathOfUri(uris[i]), fs::canonical(LinuxPaths(kNames)[i]).string());
        uriList += uris[i] + "\r\n";
    }

    winfo.flOptions &= ~WO_APPEND;
    RemoveFileRecords(TRUE);
    EXPECT_EQ(SHORT1FROMMR(pm::test::DropUriList(hwndList, 5, 5, uriList)), DOR_DROP);
    EXPECT_EQ(ListNames(), kNames);
    EXPECT_TRUE(MessageTexts().empty());
}

} // namespace
