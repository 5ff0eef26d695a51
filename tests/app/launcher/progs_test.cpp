// The program list in "Progs": the default list of a first start, the
// record read and written byte for byte, damaged records, entries whose
// program has gone, and the status settings stored beside the entries.
#include "launchertest.h"

#include <algorithm>

namespace {

using launchertest::LauncherTest;
using launchertest::ProgsRecord;
using launchertest::StoredEntry;
namespace fs = launchertest::fs;

// With no list stored, Start() builds the three defaults itself and shows no message box. The test
// then follows the same data twice: as entries in memory with their buttons, and as the bytes
// found in the profile after Close().
TEST_F(LauncherTest, AFirstStartMakesTheSystemProgramsWithoutAsking)
{
    Start();
    auto entries = Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(pm::test::MessageBoxLog().empty());
    const struct {
        const char *title, *exe, *workDir, *openDir, *mask, *params;
        ULONG flEntry;
        USHORT idSession;
    } expected[] = {
        {"OS/2 Command Window", "C:\\OS2\\CMD.EXE", "", "", "", "/K", PE_UTILITY, ID_SESSDEFAULT},
        {"OS/2 System Editor", "C:\\OS2\\E.EXE", "C:\\OS2", "C:\\", "*", "", PE_BROWSER, ID_SESSPM},
        {"Icon Editor", "C:\\OS2\\ICONEDIT.EXE", "", "C:\\", "*.ICO", "", PE_BROWSER, ID_SESSPM},
    };
    for (size_t i = 0; i < 3; ++i) {
        PPROGENTRY p = entries[i];
        EXPECT_STREQ(p->pszTitle, expected[i].title);
        EXPECT_STREQ(p->pszExe, expected[i].exe);
        EXPECT_STREQ(p->pszWorkDir, expected[i].workDir);
        EXPECT_STREQ(p->pszOpenDir, expected[i].openDir);
        EXPECT_STREQ(p->pszFileMask, expected[i].mask);
        EXPECT_STREQ(p->pszParams, expected[i].params);
        EXPECT_STREQ(p->pszIconFile, "");
        EXPECT_EQ(p->flEntry, expected[i].flEntry);
        EXPECT_EQ(p->idSession, expected[i].idSession);
        // Ids run on from IDB_PROGRAM in list order, across utilities and browsers alike, and the
        // button window has to carry the same id as its entry, because FindProgramEntry looks
        // entries up by that id.
        EXPECT_EQ(p->idButton, IDB_PROGRAM + i);
        EXPECT_EQ(WinQueryWindowUShort(p->hwndButton, QWS_ID), IDB_PROGRAM + i);
    }
    EXPECT_EQ(cUtilities, 1);
    EXPECT_EQ(cBrowsers, 2);
    EXPECT_EQ(msRefresh, 10000u);
    EXPECT_EQ(iMonitorDisk, 3u);
    EXPECT_STREQ(szMonitorFile, "");
    EXPECT_STREQ(szDateTimeFormat, "%A, %B %d %Y - %I:%M %p");
    // The default format has %I, %M and %p but nothing that prints seconds, so the seconds flag
    // stays off.
    EXPECT_FALSE(fClockSeconds);
    EXPECT_STREQ(findPattern, "C:\\");

    // The saved record: zero reserved bytes, the header, the three entries.
    Close();
    auto stored = StoredProgs();
    ASSERT_TRUE(stored);
    // The fields stand in a different order here than in the table above: mask and parameters come
    // before the working and open directories. A new row has to follow this order or its strings
    // land in the wrong fields.
    std::vector<StoredEntry> rows = {
        {"OS/2 Command Window", "C:\\OS2\\CMD.EXE", "", "/K", "", "", "", PE_UTILITY, ID_SESSDEFAULT},
        {"OS/2 System Editor", "C:\\OS2\\E.EXE", "*", "", "C:\\OS2", "C:\\", "", PE_BROWSER, ID_SESSPM},
        {"Icon Editor", "C:\\OS2\\ICONEDIT.EXE", "*.ICO", "", "", "C:\\", "", PE_BROWSER, ID_SESSPM},
    };
    EXPECT_EQ(*stored, ProgsRecord(rows, "", "%A, %B %d %Y - %I:%M %p", 10000, 3, 0));
}

// Runs a first start for three combinations of installed calculators. The PM program wins when
// both exist, the Windows one is the fallback, and with neither the entry is left out without a
// question.
TEST_F(LauncherTest, TheCalculatorIsTheWindowsOneOnlyWhereThePmOneIsMissing)
{
    const struct {
        bool pmCalc, winCalc;
        const char *title; // the second utility, or nullptr for none
        USHORT idSession;
    } cases[] = {
        {false, true, "Calculator", ID_SESSWINCOMMON},
        {true, true, "PM Calculator", ID_SESSPM},
        {false, false, nullptr, 0},
    };
    for (const auto &c : cases) {
        // Each pass has to be a first start again. Without removing the profile, the list saved by
        // the previous Close() would be loaded and the files present now would not decide
        // anything; leftover calculators would likewise leak into the next case.
        fs::remove_all(DriveC() / "OS2" / "APPS");
        fs::remove_all(DriveC() / "OS2" / "MDOS");
        fs::remove(Profile());
        for (auto [present, rel] : {std::pair{c.pmCalc, "OS2/APPS/PMDCALC.EXE"}, std::pair{c.winCalc, "OS2/MDOS/WINOS2/CALC.EXE"}}) {
            if (!present)
                continue;
            fs::create_directories((DriveC() / rel).parent_path());
            // Two bytes are enough, since the file only has to exist to be offered in the list;
            // the test does not start it.
            std::ofstream(DriveC() / rel) << "MZ";
        }
        Start();
        auto entries = Entries();
        // The calculator is put at index 1, after the command window and before the two browsers,
        // so the list grows from three to four entries and the utilities from one to two.
        ASSERT_EQ(entries.size(), c.title ? 4u : 3u);
        if (c.title) {
            EXPECT_STREQ(entries[1]->pszTitle, c.title);
            EXPECT_EQ(entries[1]->flEntry, ULONG(PE_UTILITY));
            EXPECT_EQ(entries[1]->idSession, c.idSession);
            EXPECT_STREQ(entries[1]->pszFileMask, "");
        }
        EXPECT_EQ(cUtilities, c.title ? 2 : 1);
        Close();
    }
}

// A default entry goes through the same existence check as a stored one. The answer has to be set
// up before Start(), because the question comes while the list is being built.
TEST_F(LauncherTest, AMissingSystemProgramIsOfferedAndMayBeDiscarded)
{
    fs::remove(DriveC() / "OS2" / "E.EXE");
    std::vector<std::string> asked;
    pm::test::AnswerNextMessageBox([&](const pm::test::MessageBoxRecord &box) {
        asked.push_back(box.text);
        return ULONG(MBID_YES);
    });
    Start();
    EXPECT_EQ(asked, std::vector<std::string>{"C:\\OS2\\E.EXE does not exist. Discard this item ?"});
    auto entries = Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_STREQ(entries[1]->pszTitle, "Icon Editor");
    // The editor would have had IDB_PROGRAM + 1. After it is discarded the Icon Editor moves up
    // and takes that id, so the ids have no hole.
    EXPECT_EQ(entries[1]->idButton, IDB_PROGRAM + 1);
}

// Utilities and browsers alternate on purpose. They are shown in separate rows, but the list must
// keep the stored order, or the record written at close would come back grouped by kind and differ
// from the one loaded.
TEST_F(LauncherTest, ARecordSurvivesLoadAndSaveByteForByteWithTheRowsInterleaved)
{
    // The icon file exists but holds no picture. Its path must still be written back unchanged.
    std::ofstream(DriveC() / "ICON.PNG") << "not really";
    std::vector<StoredEntry> rows = {
        {"Util one", "C:\\BIN\\RECORD.EXE", "", "/K [Name]", "C:\\BIN", "", "", PE_UTILITY, ID_SESSDEFAULT},
        {"Browse one", "C:\\BIN\\RECORD.EXE", "*.TXT", "-v", "", "C:\\", "C:\\ICON.PNG", PE_BROWSER | PE_PASSALL, ID_SESSPM},
        {"Util two", "C:\\OS2\\CMD.EXE", "", "", "", "", "", PE_UTILITY, ID_SESSWINDOW},
        {"Browse two", "C:\\OS2\\E.EXE", "*", "", "C:\\OS2", "C:\\OS2", "", PE_BROWSER, ID_SESSWINCOMMON},
    };
    launchertest::Bytes record = ProgsRecord(rows, "C:\\WATCH.LOG", "%H:%M:%S", 2500, 4);
    StoreProgs(record);
    Start();
    auto entries = Entries();
    ASSERT_EQ(entries.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_STREQ(entries[i]->pszTitle, rows[i].title.c_str());
        EXPECT_EQ(entries[i]->flEntry, rows[i].flEntry);
        EXPECT_EQ(entries[i]->idButton, IDB_PROGRAM + i);
    }
    EXPECT_EQ(cUtilities, 2);
    EXPECT_EQ(cBrowsers, 2);
    EXPECT_STREQ(szMonitorFile, "C:\\WATCH.LOG");
    EXPECT_STREQ(szDateTimeFormat, "%H:%M:%S");
    EXPECT_EQ(msRefresh, 2500u);
    EXPECT_EQ(iMonitorDisk, 4u);
    // The flag is not among the values handed to ProgsRecord; it follows from the %S in the loaded
    // format.
    EXPECT_TRUE(fClockSeconds);
    Close();
    EXPECT_EQ(StoredProgs(), record);
}

TEST_F(LauncherTest, AnEmptyListIsTheHeaderAlone)
{
    launchertest::Bytes record = ProgsRecord({}, "", "%c");
    // A header with two empty strings takes 34 bytes, their two terminators included. The two
    // characters of %c bring it to 36, and no entry count or end mark follows.
    EXPECT_EQ(record.size(), 34u + 2u);
    StoreProgs(record);
    Start();
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(cUtilities + cBrowsers, 0);
    EXPECT_TRUE(fClockSeconds);
    Close();
    EXPECT_EQ(StoredProgs(), record);
}

TEST_F(LauncherTest, ADeletedProgramIsAskedForAndYesClosesTheGapInTheIds)
{
    std::vector<StoredEntry> rows = {
        {"one", "C:\\BIN\\RECORD.EXE"}, {"gone", "C:\\BIN\\GONE.EXE"}, {"three", "C:\\BIN\\RECORD.EXE"}};
    // The same three rows are loaded once for each answer. Yes drops the middle row for good, No
    // keeps an entry whose program does not exist, and what is saved at close has to match the
    // answer.
    for (ULONG answer : {ULONG(MBID_YES), ULONG(MBID_NO)}) {
        StoreProgs(ProgsRecord(rows));
        std::vector<std::string> asked;
        pm::test::AnswerNextMessageBox([&](const pm::test::MessageBoxRecord &box) {
            asked.push_back(box.text);
            return answer;
        });
        Start();
        EXPECT_EQ(asked, std::vector<std::string>{"C:\\BIN\\GONE.EXE does not exist. Discard this item ?"});
        auto entries = Entries();
        if (answer == MBID_YES) {
            ASSERT_EQ(entries.size(), 2u);
            EXPECT_STREQ(entries[1]->pszTitle, "three");
            EXPECT_EQ(entries[1]->idButton, IDB_PROGRAM + 1);
            // With two entries left the ids end at IDB_PROGRAM + 1, so the id that the third entry
            // would have had must find nothing.
            EXPECT_EQ(FindProgramEntry(IDB_PROGRAM + 2), nullptr);
        } else {
            ASSERT_EQ(entries.size(), 3u);
            EXPECT_STREQ(entries[1]->pszTitle, "gone");
        }
        Close();
        // The expected record is built from the original rows, so the surviving entries are also
        // checked to be written back without any change.
        auto kept = rows;
        if (answer == MBID_YES)
            kept.erase(kept.begin() + 1);
        EXPECT_EQ(StoredProgs(), ProgsRecord(kept)) << "answer " << answer;
    }
}

// Stored programs at the path limit: one of 259 characters starts; one of
// 260 is asked about as too long (it exists, but no start can name it).
TEST_F(LauncherTest, AStoredProgramOf259CharactersStartsAndOneOf260IsNamedAsTooLong)
{
    // Makes a runnable copy of RECORD.EXE whose full path has exactly cch characters. The fixed
    // parts take 9 of them, 3 for the drive and 6 for the file name. For 259 the folders need 250:
    // 100, a slash, 100, a slash and then 48. Pieces of at most 100 keep each folder name within
    // what file systems allow.
    auto copyRecorder = [&](size_t cch) { // "C:\\" + folders + "\\R.EXE"
        std::string rel;
        while (rel.size() < cch - 9) {
            if (!rel.empty())
                rel += '/';
            rel += std::string(std::min<size_t>(100, cch - 9 - rel.size()), 'r');
        }
        fs::create_directories(DriveC() / rel);
        fs::copy_file(DriveC() / "BIN" / "RECORD.EXE", DriveC() / rel / "R.EXE");
        std::string drive = "C:\\" + rel + "\\R.EXE";
        // The path was built with forward slashes for the host's file calls; the stored form needs
        // backslashes. The length does not change.
        std::replace(drive.begin(), drive.end(), '/', '\\');
        return drive;
    };
    std::string p259 = copyRecorder(259), p260 = copyRecorder(260);
    ASSERT_EQ(p260.size(), 260u);
    StoreProgs(ProgsRecord({{"fits", p259}, {"over", p260}}));
    std::vector<std::string> asked;
    pm::test::AnswerNextMessageBox([&](const pm::test::MessageBoxRecord &box) {
        asked.push_back(box.text);
        return ULONG(MBID_YES);
    });
    Start();
    // Comparing the whole vector also proves that the 259-character path raised no question of its
    // own.
    EXPECT_EQ(asked, std::vector<std::string>{
                         p260 + " is longer than 259 characters and cannot be started. Discard this item ?"});
    auto entries = Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(std::string(entries[0]->pszExe), p259);
    EXPECT_TRUE(LaunchProgram(entries[0], LAUNCH_PLAIN));
    EXPECT_EQ(WaitForRecords(1).size(), 1u);
    // The single message is the question asked during Start(). A failed launch would have added a
    // second one.
    EXPECT_EQ(MessageTexts().size(), 1u) << "no start failed";
}

// Has to be called before Start(), since the damage message is raised while the record is being
// loaded.
static void AnswerOk()
{
    pm::test::AnswerNextMessageBox([](const pm::test::MessageBoxRecord &) { return ULONG(MBID_OK); });
}

// A record that cannot be read whole is shown up to its last whole entry,
// the user is told once, and it is never overwritten by the part that was
// read: not by the notebook, not at close.
TEST_F(LauncherTest, ADamagedRecordIsReadUpToItsLastWholeEntryAndKept)
{
    std::vector<StoredEntry> rows = {{"one", "C:\\BIN\\RECORD.EXE"}, {"two", "C:\\BIN\\RECORD.EXE", "", "", "", "", "", PE_BROWSER}};
    launchertest::Bytes whole = ProgsRecord(rows);
    launchertest::Bytes sound = ProgsRecord({rows[0]});
    launchertest::Bytes trailing = sound;
    trailing.push_back('x');
    // Cut inside the second entry's strings, inside its ten last bytes, and
    // a stray byte after the last entry.
    for (size_t cut : {sound.size() + 5, whole.size() - 3, size_t(0)}) {
        // A cut of 0 is not a length but selects the record with the stray byte. The other two
        // values keep that many bytes of the two-entry record.
        launchertest::Bytes damaged = cut ? launchertest::Bytes(whole.begin(), whole.begin() + long(cut)) : trailing;
        StoreProgs(damaged);
        // The log carries over from pass to pass, so without clearing it the count of one message
        // would fail from the second pass on.
        pm::test::ClearMessageBoxLog();
        AnswerOk();
        Start();
        auto entries = Entries();
        ASSERT_EQ(entries.size(), 1u) << cut;
        EXPECT_STREQ(entries[0]->pszTitle, "one");
        auto texts = MessageTexts();
        ASSERT_EQ(texts.size(), 1u) << cut;
        EXPECT_EQ(texts[0], "The program list in the settings file C:\\OS2\\Tarnwick.ini cannot be read whole. It is left as "
                            "it is: changes to the program list and the status settings are not saved in this session.");
        // Saving reports success although nothing is written, so callers do not treat the
        // protected record as an error. The comparison after Close() shows that the bytes stayed
        // as they were.
        EXPECT_TRUE(SaveProgramList());
        Close();
        EXPECT_EQ(StoredProgs(), damaged) << cut;
        EXPECT_EQ(MessageTexts().size(), 1u) << cut; // nothing more at close
    }
}

// When the header fails, none of its values is taken over: the refresh time stays at 1000, the
// format stays empty and no entry is tried. The four records are empty, cut at 30 bytes, one byte
// short, and complete but with an overlong string.
TEST_F(LauncherTest, AnUnreadableHeaderKeepsTheStartValuesAndTheRecord)
{
    launchertest::Bytes header = ProgsRecord({});
    launchertest::Bytes longMonitor = header;
    // A monitored file longer than a path buffer holds.
    longMonitor.insert(longMonitor.begin() + CB_PROGSRESERVED, 300, 'M');
    for (launchertest::Bytes record : {launchertest::Bytes{}, launchertest::Bytes(header.begin(), header.begin() + 30),
                                       launchertest::Bytes(header.begin(), header.end() - 1), longMonitor}) {
        StoreProgs(record);
        pm::test::ClearMessageBoxLog();
        if (!record.empty())
            AnswerOk();
        Start();
        EXPECT_TRUE(Entries().empty()) << record.size();
        EXPECT_EQ(msRefresh, 1000u) << record.size();
        EXPECT_STREQ(szDateTimeFormat, "");
        // An empty record holds nothing to lose: it is replaced silently.
        EXPECT_EQ(MessageTexts().size(), record.empty() ? 0u : 1u) << record.size();
        Close();
        if (record.empty())
            EXPECT_EQ(StoredProgs().value_or(launchertest::Bytes{}).size(), CB_PROGSRESERVED + 2u + CB_PROGSNUMBERS);
        else
            EXPECT_EQ(StoredProgs(), record) << record.size();
    }
}

// The flag is worked out from the format on each load. Besides %S, the locale forms %c and %X
// count because they include the time with seconds. An empty format has none.
TEST_F(LauncherTest, TheClockShowsSecondsForFormatsWithSeconds)
{
    const struct {
        const char *format;
        bool seconds;
    } cases[] = {
        {"%H:%M:%S", true}, {"%c", true}, {"at %X", true}, {"%A, %B %d %Y - %I:%M %p", false}, {"%%S", true}, {"", false},
    };
    for (const auto &c : cases) {
        StoreProgs(ProgsRecord({}, "", c.format));
        Start();
        EXPECT_EQ(bool(fClockSeconds), c.seconds) << c.format;
        Close();
    }
}

// Tries each prefix of a one-entry record, from 0 bytes to the full length. The header must be
// readable from cbHeader bytes on and the entry only at the full length, so a partly read entry is
// never reported as read.
TEST(ProgsReader, NothingIsReadPastTheEndOfTheRecord)
{
    launchertest::Bytes record = ProgsRecord({{"t", "C:\\X.EXE", "*", "p", "w", "o", "i", PE_BROWSER, 1510}});
    const size_t cbHeader = ProgsRecord({}).size();
    for (size_t cb = 0; cb <= record.size(); ++cb) {
        // A copy of exactly cb bytes, so that a read past it is caught by the sanitizers.
        std::vector<BYTE> copy(record.begin(), record.begin() + long(cb));
        PROGSREADER reader = {copy.data(), ULONG(cb), 0};
        PROGSHEADER header;
        PROGFIELDS fields;
        bool headerRead = ReadProgsHeader(&reader, &header);
        EXPECT_EQ(headerRead, cb >= cbHeader) << cb;
        bool entryRead = headerRead && ReadProgsEntry(&reader, &fields);
        EXPECT_EQ(entryRead, cb == record.size()) << cb;
        if (entryRead) {
            EXPECT_STREQ(fields.pszIconFile, "i");
            EXPECT_EQ(fields.flEntry, ULONG(PE_BROWSER));
            EXPECT_EQ(fields.idSession, 1510);
            // The reader now stands at the end of the record, and a further call must say so by
            // returning false; that is what ends a loop over the entries.
            EXPECT_FALSE(ReadProgsEntry(&reader, &fields));
        }
    }
}

} // namespace
