// Adding files: what a record takes from its file, files that are gone when
// added or refreshed, and the Add files command through the real file
// dialog.
#include "filestest.h"

#include <cstdlib>

namespace {

using filestest::AsciiValue;
using filestest::Bytes;
using filestest::FilesTest;
namespace fs = filestest::fs;
using filestest::MvmtValue;
using filestest::ToBytes;

// The record is checked field by field against a file of known size and date, then a second file
// checks a year past 1999.
TEST_F(FilesTest, ARecordTakesNameDirectorySizeDateAndTimeFromItsFile)
{
    MakeFile("DOCS/REPORT.TXT", "0123456789");
    SetTime("DOCS/REPORT.TXT", 1994, 3, 5, 10, 15, 37);
    AddFileToList(Drive("DOCS/REPORT.TXT").c_str(), TRUE);

    // This has to hold before the record is used: with one name in the list, the NextRecord call
    // that starts from nullptr has a record to return.
    ASSERT_EQ(Names(), std::vector<std::string>{"REPORT.TXT"});
    PFILEREC prec = NextRecord(hwndList, nullptr);
    EXPECT_EQ(std::string(prec->pszDirectory), Drive("DOCS\\"));
    EXPECT_EQ(prec->cbFile, 10u);
    // Years are counted from 1900, so 1994 reads as 94.
    EXPECT_EQ(prec->fileDate.year, 94);
    EXPECT_EQ(prec->fileDate.month, 3);
    EXPECT_EQ(prec->fileDate.day, 5);
    EXPECT_EQ(prec->fileTime.hours, 10);
    EXPECT_EQ(prec->fileTime.minutes, 15);
    EXPECT_EQ(prec->fileTime.seconds, 36) << "the file system keeps two-second times";
    EXPECT_STREQ(prec->recc.pszIcon, "REPORT.TXT");
    EXPECT_NE(prec->hptrFileIcon, NULLHANDLE);
    // The container draws the icon from its own field, which must hold the same handle the record
    // keeps in hptrFileIcon.
    EXPECT_EQ(prec->recc.hptrIcon, prec->hptrFileIcon);
    EXPECT_STREQ(prec->pszSubject, "");
    EXPECT_STREQ(prec->pszComments, "");
    EXPECT_STREQ(prec->pszKeyPhrases, "");
    EXPECT_TRUE(Messages().empty()) << "a file without EAs is no failure";
    EXPECT_EQ(listFileCount, 1u);
    EXPECT_EQ(listTotalBytes, 10u);

    // The year runs on past 99 and does not wrap: 2003 - 1900 = 103.
    MakeFile("NEW.TXT");
    SetTime("NEW.TXT", 2003, 12, 31, 23, 59, 58);
    AddFileToList(Drive("NEW.TXT").c_str(), TRUE);
    EXPECT_EQ(Find("NEW.TXT")->fileDate.year, 103);
}

TEST_F(FilesTest, AFileInARootDirectorySplitsAfterTheDrive)
{
    // The file lies in the root of drive C, outside the test's folder, so the work name is made
    // part of its own name to keep it apart from other files there.
    std::string name = "AUTOEXEC" + work + ".BAT";
    std::ofstream(driveC / name) << "rem";
    std::string path = "C:\\" + name;
    AddFileToList(path.c_str(), TRUE);
    // Removed before the checks, as a failed ASSERT returns at once and would leave the file in
    // the root. The record already holds its strings.
    fs::remove(driveC / name);
    PFILEREC prec = NextRecord(hwndList, nullptr);
    ASSERT_NE(prec, nullptr);
    // The directory part keeps its closing backslash in a root too, so directory and file name
    // join without adding one.
    EXPECT_STREQ(prec->pszDirectory, "C:\\");
    EXPECT_EQ(std::string(prec->pszFileName), name);
}

TEST_F(FilesTest, AnnotationsComeFromTheThreeEasAndNoOthers)
{
    MakeFile("A.TXT", "x");
    SetEa("A.TXT", EA_SUBJECT, AsciiValue("Budget"));
    // Only the EAT_ASCII entry may show. The binary one adds neither text nor a line break, so the
    // comments end at the "\r" of the first entry.
    SetEa("A.TXT", EA_COMMENTS, MvmtValue({{EAT_ASCII, "line one\r"}, {EAT_BINARY, "hidden"}}));
    // Entries are joined by a "\n": "tax\r" and "2024" read as "tax\r\n2024".
    SetEa("A.TXT", EA_KEYPHRASES, MvmtValue({{EAT_ASCII, "tax\r"}, {EAT_ASCII, "2024"}}));
    SetEa("A.TXT", ".subject", AsciiValue("not the subject: names are case-sensitive"));
    SetEa("A.TXT", ".LONGNAME", AsciiValue("other EAs are passed over"));
    AddFileToList(Drive("A.TXT").c_str(), TRUE);

    PFILEREC prec = Find("A.TXT");
    ASSERT_NE(prec, nullptr);
    EXPECT_STREQ(prec->pszSubject, "Budget");
    EXPECT_STREQ(prec->pszComments, "line one\r");
    EXPECT_STREQ(prec->pszKeyPhrases, "tax\r\n2024");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(FilesTest, AFileThatIsGoneIsReportedAndNotCounted)
{
    // A file that does exist goes in first, so the totals checked below are 1 and 5 rather than
    // zeros that an emptied list would show as well.
    MakeFile("KEPT.TXT", "12345");
    EXPECT_TRUE(AddFileToList(Drive("KEPT.TXT").c_str(), TRUE));
    AnswerBoxes(1);
    // The result says whether the file was added: the search counts by it.
    EXPECT_FALSE(AddFileToList(Drive("GONE.TXT").c_str(), TRUE));

    EXPECT_EQ(Messages(), std::vector<std::string>{"Couldn't get file " + Drive("GONE.TXT") + "."});
    EXPECT_EQ(pm::test::MessageBoxLog()[0].caption, "Quorvane");
    EXPECT_EQ(Names(), std::vector<std::string>{"KEPT.TXT"});
    EXPECT_EQ(listFileCount, 1u);
    EXPECT_EQ(listTotalBytes, 5u);
}

TEST_F(FilesTest, RefreshDropsVanishedFilesAndFollowsChangedOnes)
{
    for (int i = 0; i < 10; ++i) {
        std::string name = "F" + std::to_string(i) + ".TXT";
        // Sizes run from 1 to 10 bytes, which makes the total 55 and gives each file a size of its
        // own.
        MakeFile(name, std::string(size_t(i + 1), 'x'));
        AddFileToList(Drive(name).c_str(), FALSE);
    }
    // Both subjects are set after the files were added, so only the refresh can bring them into
    // the records.
    SetEa("F2.TXT", EA_SUBJECT, AsciiValue("old subject"));
    SetEa("F3.TXT", EA_SUBJECT, AsciiValue("removed later"));
    Command(IDM_REFRESH);
    EXPECT_EQ(listFileCount, 10u);
    EXPECT_EQ(listTotalBytes, 55u) << "an unchanged list keeps its totals";
    EXPECT_STREQ(Find("F2.TXT")->pszSubject, "old subject");

    // One file goes, one grows, one changes its subject, one loses it.
    fs::remove(Linux("F4.TXT"));
    MakeFile("F0.TXT", std::string(100, 'y'));
    SetEa("F2.TXT", EA_SUBJECT, AsciiValue("new subject"));
    ASSERT_EQ(removexattr(Linux("F3.TXT").c_str(), "user..SUBJECT"), 0);
    // F5.TXT itself does not change; its selection has to outlast the removal of the record before
    // it.
    WinSendMsg(hwndList, CM_SETRECORDEMPHASIS, Find("F5.TXT"), MPFROM2SHORT(TRUE, CRA_SELECTED));
    AnswerBoxes(1);
    Command(IDM_REFRESH);

    EXPECT_EQ(Messages(), std::vector<std::string>{MissingQuestion(Drive("F4.TXT"))});
    EXPECT_EQ(Find("F4.TXT"), nullptr);
    EXPECT_EQ(Names().size(), 9u);
    EXPECT_EQ(listFileCount, 9u);
    // F4.TXT takes its 5 bytes along, and F0.TXT goes from 1 byte to 100: 55 - 5 - 1 + 100 = 149.
    EXPECT_EQ(listTotalBytes, 55u - 5u - 1u + 100u);
    EXPECT_EQ(Find("F0.TXT")->cbFile, 100u);
    EXPECT_STREQ(Find("F2.TXT")->pszSubject, "new subject");
    EXPECT_STREQ(Find("F3.TXT")->pszSubject, "") << "an annotation the file no longer has is no longer shown";
    EXPECT_EQ(QuerySelectedCount(hwndList), 1u);
}

// Refresh after the files' folder was renamed: No to the first box takes
// out every record without a box each.
TEST_F(FilesTest, RefreshOfAListWhoseFilesAreGoneCanStopTheBoxes)
{
    for (int i = 0; i < 30; ++i) {
        std::string name = "G" + std::to_string(i) + ".TXT";
        MakeFile(name, "x");
        AddFileToList(Drive(name).c_str(), FALSE);
    }
    // Renaming the folder makes all 30 paths fail at once while the files themselves stay whole.
    fs::rename(Linux(""), driveC / (work + "-renamed"));
    AnswerMissingBoxes(0, 40);
    Command(IDM_REFRESH);
    // The folder gets its name back before the checks, so it is in place again whatever they find.
    fs::rename(driveC / (work + "-renamed"), Linux(""));
    // One box asks about G0.TXT and a second sums up the other 30 - 1 = 29.
    EXPECT_EQ(Boxes(), 2);
    EXPECT_EQ(Messages(), (std::vector<std::string>{MissingQuestion(Drive("G0.TXT")),
                                                    "29 more files couldn't be got and were left out."}));
    EXPECT_EQ(Names(), std::vector<std::string>{});
    EXPECT_EQ(listFileCount, 0u);
    EXPECT_EQ(listTotalBytes, 0u);
}

TEST_F(FilesTest, AddFilesCommandReplacesTheListAndRemembersTheLastName)
{
    std::vector<std::string> chosen = {MakeFile("ONE.TXT", "1"), MakeFile("TWO.TXT", "22"),
                                       MakeFile("THREE.TXT", "333")};
    Insert("C:\\OLD\\", "OLD.TXT", 7);
    // With WO_APPEND clear, the new files must replace OLD.TXT, so Paths() below equals the chosen
    // three alone.
    winfo.flOptions &= ~ULONG(WO_APPEND);
    std::string folderShown;
    pm::test::AnswerNextDialog([&](HWND dlg) {
        auto view = pm::test::QueryFileDialog(dlg);
        folderShown = view.driveFolder;
        EXPECT_EQ(view.title, "Add File");
        EXPECT_TRUE(view.multipleSelection);
        pm::test::TypeFileDialogName(dlg, "\"ONE.TXT\" \"TWO.TXT\" \"THREE.TXT\"");
        // Posted rather than sent, so this handler returns before the dialog acts on OK and
        // closes.
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), 0);
    });
    // The dialog takes its starting folder from the directory part of szAddPath; the "*" only
    // stands where a file name would.
    strcpy(szAddPath, (Drive("") + "*").c_str());
    Command(IDM_ADDFILES);

    EXPECT_EQ(folderShown, "C:\\" + work) << "where the last name added was";
    EXPECT_EQ(Paths(), chosen);
    EXPECT_EQ(listFileCount, 3u);
    EXPECT_EQ(listTotalBytes, 6u);
    EXPECT_EQ(std::string(szAddPath), chosen[2]);

    // Appending keeps what is there; Cancel changes nothing.
    winfo.flOptions |= WO_APPEND;
    // ONE.TXT is already listed and is added again all the same: 3 + 1 = 4 records, as appending
    // does not look for duplicates.
    pm::test::AnswerNextFileDialog({Drive("ONE.TXT")});
    Command(IDM_ADDFILES);
    EXPECT_EQ(Names().size(), 4u);
    EXPECT_EQ(std::string(szAddPath), chosen[0]);
    pm::test::AnswerNextFileDialog({});
    Command(IDM_ADDFILES);
    EXPECT_EQ(Names().size(), 4u);
    EXPECT_EQ(std::string(szAddPath), chosen[0]);
}

} // namespace
