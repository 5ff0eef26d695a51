// Sorting: the text, date and time orders, the stored keys with their
// directions, the quick keys with their tie-breaks, and the sort commands
// with auto sort on the list itself.
#include "filestest.h"

#include <algorithm>
#include <array>

namespace {

using filestest::FilesTest;

// The comparators may return any positive or negative number, so results are reduced to 1, 0 or -1
// before they are compared: a difference of 25 gives 1 - 0 = 1.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

// The underscore rows show the direction of folding: 0x5F lies before 'a' but after 'A', so
// folding to upper case would turn their sign around.
TEST(SortOrder, TextFoldsOnlyAsciiLettersAndAPrefixComesFirst)
{
    struct Case {
        const char *a, *b;
        int sign;
    } cases[] = {
        {"readme.TXT", "README.txt", 0},
        {"_x", "a", -1},             // 0x5F before the folded letters
        {"_x", "A", -1},
        {"Zeta", "alpha", 1},
        {"abc", "abcd", -1},
        {"", "a", -1},
        {"\xC3\xA9t\xC3\xA9", "zoo", 1}, // bytes above 127 compare unsigned
        {"\xC3\x89", "\xC3\xA9", -1},     // and are not folded
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Sign(CompareText(c.a, c.b)), c.sign) << c.a << " / " << c.b;
        // Swapping the arguments must turn the sign around. A sort relies on that, and it fails
        // easily when bytes are compared as signed on one side.
        EXPECT_EQ(Sign(CompareText(c.b, c.a)), -c.sign) << c.b << " / " << c.a;
    }
    // The result is the difference of the folded bytes, 1 here; without folding it would be 66 -
    // 97 = -31.
    EXPECT_EQ(CompareText("B", "a"), 'b' - 'a');
}

TEST(SortOrder, DatesAndTimesCompareFieldByField)
{
    // The fields are day, month and year, with the year counted from 1900. The first of January
    // 2003 comes after the last day of 1999, although its day and month are smaller.
    CDATE d1999{31, 12, 99}, d2003{1, 1, 103}, dMar{5, 3, 94}, dApr{1, 4, 94};
    EXPECT_EQ(CompareDates(&d2003, &d1999), 1);
    EXPECT_EQ(CompareDates(&dMar, &dApr), -1);
    EXPECT_EQ(CompareDates(&dMar, &dMar), 0);
    // 10:15:36 comes before 10:16:00 because the minutes decide before the seconds are looked at.
    CTIME t1{10, 15, 36, 0}, t2{10, 16, 0, 0}, t3{9, 59, 58, 0};
    EXPECT_EQ(CompareTimes(&t1, &t2), -1);
    EXPECT_EQ(CompareTimes(&t1, &t3), 1);
    EXPECT_EQ(CompareTimes(&t1, &t1), 0);
}

// Records on their own, outside any list.
class SortRecords : public ::testing::Test {
protected:
    // The record just points at the caller's strings, which are literals here and outlive it.
    // Nothing in it may be freed, so it must not be handed to a list that owns its records.
    FILEREC Rec(const char *dir, const char *name, ULONG cb = 0, CDATE date = {1, 1, 100})
    {
        FILEREC r{};
        r.pszDirectory = const_cast<PSZ>(dir);
        r.pszFileName = const_cast<PSZ>(name);
        r.pszSubject = r.pszComments = r.pszKeyPhrases = const_cast<PSZ>("");
        r.cbFile = cb;
        r.fileDate = date;
        return r;
    }
    // No keys are passed in; CompareSortKeys takes them from winfo. Quick gives its command id
    // through the storage pointer instead.
    static int Keys(FILEREC &a, FILEREC &b) { return Sign(CompareSortKeys(&a.recc, &b.recc, nullptr)); }
    static int Quick(FILEREC &a, FILEREC &b, ULONG id) { return Sign(CompareQuickKey(&a.recc, &b.recc, &id)); }

    // These tests overwrite the sort keys in the global winfo, so the old value is put back after
    // each one.
    void SetUp() override { saved = winfo; }
    void TearDown() override { winfo = saved; }
    WINFO saved{};
};

TEST_F(SortRecords, StoredKeysApplyInTurnWithTheirDirections)
{
    FILEREC oldB = Rec("C:\\", "b.txt", 0, {1, 1, 90}), newB = Rec("C:\\", "B.TXT", 0, {1, 1, 110}),
            a = Rec("C:\\", "a.txt", 0, {1, 1, 100});
    ULONG keys[4] = {SORT_FILENAME, SORT_DATE, 0, 0};
    memcpy(winfo.aidSortField, keys, sizeof keys);
    ULONG desc[4] = {1, 0, 0, 0};
    memcpy(winfo.afSortDescending, desc, sizeof desc);
    EXPECT_EQ(Keys(oldB, a), -1) << "names descending";
    // The names differ in case alone and so tie. The second key decides, ascending, since the
    // direction of the first does not carry over: 1990 before 2000 and later.
    EXPECT_EQ(Keys(oldB, newB), -1) << "equal names: oldest first";
    winfo.afSortDescending[0] = 2; // only bit 0 counts
    EXPECT_EQ(Keys(oldB, a), 1);

    // A code that names no key passes the decision on; all tied is 0.
    ULONG unknown[4] = {0, 4711, SORT_SIZE, SORT_DIRECTORY};
    memcpy(winfo.aidSortField, unknown, sizeof unknown);
    memset(winfo.afSortDescending, 0, sizeof winfo.afSortDescending);
    FILEREC small = Rec("C:\\Z\\", "x", 1), big = Rec("C:\\A\\", "x", 2), same = Rec("c:\\z\\", "y", 1);
    // 0 and 4711 are passed over and the size decides, 1 before 2, although the directories would
    // give the opposite order.
    EXPECT_EQ(Keys(small, big), -1);
    // Sizes are equal and so are the directories when folded. The names differ but are not among
    // the keys, so the result is a tie.
    EXPECT_EQ(Keys(small, same), 0);
}

TEST_F(SortRecords, QuickKeysBreakTiesByNameThenDirectory)
{
    FILEREC r1 = Rec("C:\\B\\", "same.txt", 10), r2 = Rec("C:\\A\\", "SAME.TXT", 10), r3 = Rec("C:\\A\\", "z", 10),
            r4 = Rec("C:\\A\\", "a", 20);
    EXPECT_EQ(Quick(r3, r4, IDM_SORTSIZE), -1);
    EXPECT_EQ(Quick(r1, r3, IDM_SORTSIZE), -1) << "equal sizes: by name";
    EXPECT_EQ(Quick(r1, r2, IDM_SORTSIZE), 1) << "equal names too: by directory";
    EXPECT_EQ(Quick(r1, r2, IDM_SORTNAME), 1);
    EXPECT_EQ(Quick(r2, r3, IDM_SORTDIR), -1) << "directory, then name";
    EXPECT_EQ(Quick(r1, r3, IDM_SORTDIR), 1);
    FILEREC twin = Rec("c:\\b\\", "SAME.txt", 10);
    EXPECT_EQ(Quick(r1, twin, IDM_SORTNAME), 0) << "left to the container";
    // These ids stand for no quick key, so the result is 0 although the two records differ in both
    // name and size.
    EXPECT_EQ(Quick(r3, r4, 1900), 0);
    EXPECT_EQ(Quick(r3, r4, 1909), 0);
}

class SortListTest : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        // Set after the base SetUp and before each test, so that all of them start with file name
        // as the first key.
        ULONG keys[4] = {SORT_FILENAME, SORT_DIRECTORY, SORT_DATE, SORT_TIME};
        memcpy(winfo.aidSortField, keys, sizeof keys);
    }
    void TearDown() override
    {
        // The command toggles, so it is sent only while auto sort is on. It comes before the base
        // TearDown because it works on the list.
        if (winfo.flOptions & WO_AUTOSORT)
            Command(IDM_AUTOSORT);
        FilesTest::TearDown();
    }
};

TEST_F(SortListTest, SortCommandsOrderTheListOnce)
{
    Insert("C:\\B\\", "b", 3);
    Insert("C:\\A\\", "c", 1);
    Insert("C:\\A\\", "a", 3);
    Command(IDM_SORTFILES);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
    Command(IDM_SORTSIZE);
    // c has size 1; a and b both have 3 and are placed by name.
    EXPECT_EQ(Names(), (std::vector<std::string>{"c", "a", "b"}));
    Command(IDM_SORTDIR);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"C:\\A\\a", "C:\\A\\c", "C:\\B\\b"}));
    // "0" would come first by name and by size, so finding it last shows that the earlier sort is
    // not applied again.
    Insert("C:\\A\\", "0", 0);
    EXPECT_EQ(Names().back(), "0") << "no auto sort: new records go to the end";
}

TEST_F(SortListTest, AutoSortSortsAtOnceAndPlacesLaterRecords)
{
    Insert("C:\\", "m");
    Insert("C:\\", "c");
    Command(IDM_AUTOSORT);
    EXPECT_TRUE(winfo.flOptions & WO_AUTOSORT);
    EXPECT_TRUE(MenuAttr(IDM_AUTOSORT, MIA_CHECKED));
    EXPECT_EQ(Names(), (std::vector<std::string>{"c", "m"}));
    Insert("C:\\", "a");
    Insert("C:\\", "x");
    Insert("C:\\", "d");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c", "d", "m", "x"}));

    Command(IDM_AUTOSORT);
    EXPECT_FALSE(winfo.flOptions & WO_AUTOSORT);
    EXPECT_FALSE(MenuAttr(IDM_AUTOSORT, MIA_CHECKED));
    Insert("C:\\", "b");
    // Turning auto sort off leaves the order as it is, and the new record is simply put at the
    // end.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c", "d", "m", "x", "b"}));
}

TEST_F(SortListTest, AListCreatedWithAutoSortSortsItsInsertions)
{
    // The window is made anew with the flag already set, so that sorting comes from creating the
    // list and not from the command.
    WinDestroyWindow(frame);
    winfo.flOptions |= WO_AUTOSORT;
    SetUpWindow();
    CNRINFO ci{};
    WinSendMsg(hwndList, CM_QUERYCNRINFO, &ci, MPFROMSHORT(sizeof ci));
    EXPECT_EQ(ci.pSortRecord, reinterpret_cast<PVOID>(CompareSortKeys));
    Insert("C:\\", "b");
    Insert("C:\\", "a");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
}

// The list sorts by keys made from the records; whatever the keys, the
// order must be the one the comparators give as a stable sort. Records
// with every kind of tie and near-tie: names equal but for case, the
// underscore, UTF-8 bytes, prefixes, long names that agree past the bytes
// the container keeps of a key, the year 2000, sizes at byte boundaries.
class SortKeysTest : public SortListTest {
protected:
    // Two such names agree in their first 300 bytes, so a key that keeps fewer can't tell them
    // apart and the comparator has to decide.
    static std::string LongName(char last) { return std::string(300, 'n') + last; }

    // Returns them in the order they were inserted.
    std::vector<PFILEREC> InsertTrickyRecords()
    {
        std::vector<PFILEREC> inserted;
        const std::string names[] = {"readme.TXT", "README.txt", "_x", "a", "A", "abc", "abcd", "ab",
                                     "\xC3\xA9t\xC3\xA9", "\xC3\x89t\xC3\xA9", "zoo", LongName('b'), LongName('a'),
                                     std::string(255, 'n'), std::string(256, 'n'), std::string(257, 'n')};
        const char *dirs[] = {"C:\\A\\", "c:\\a\\", "C:\\A\\B\\", "D:\\"};
        const ULONG sizes[] = {0, 1, 255, 256, 65536, 0xFFFFFFFF};
        const CDATE dates[] = {{31, 12, 99}, {1, 1, 103}, {5, 3, 94}, {1, 4, 94}, {1, 1, 100}};
        const CTIME times[] = {{10, 15, 36, 0}, {10, 16, 0, 0}, {9, 59, 58, 0}, {0, 0, 0, 0}};
        const char *texts[] = {"", "Subject", "subject", "line one\nline two", "\xC3\xA4"};
        for (int i = 0; i < 160; ++i) {
            // The fields step through their tables at different rates, so ties in one field meet
            // differences in the others.
            PFILEREC p = Insert(dirs[(i / 3) % 4], names[i % 16].c_str(), sizes[(i * 5) % 6]);
            // This field and those below are filled in after the insertion. With auto sort on,
            // nobody may look at the list's order before they are set, or records would be placed
            // by unfinished values.
            p->fileDate = dates[(i * 3) % 5];
            p->fileTime = times[(i / 2) % 4];
            SetText(&p->pszSubject, texts[i % 5]);
            SetText(&p->pszComments, texts[(i / 5) % 5]);
            SetText(&p->pszKeyPhrases, texts[(i * 7) % 5]);
            inserted.push_back(p);
        }
        return inserted;
    }
    static void SetText(PSZ *ppsz, const char *text)
    {
        // The record owns its texts as heap blocks, so the old one is freed and the new one copied
        // with strdup.
        free(*ppsz);
        *ppsz = strdup(text);
    }

    std::vector<PFILEREC> Records() const
    {
        std::vector<PFILEREC> recs;
        for (PFILEREC p = NextRecord(hwndList, nullptr); p; p = NextRecord(hwndList, p))
            recs.push_back(p);
        return recs;
    }
    // Takes its own copy of the records and leaves the caller's alone. Ties keep the order they
    // came in, which is what the list has to match.
    static std::vector<PFILEREC> StableSorted(std::vector<PFILEREC> recs, PFNCNRSORT fn, PVOID storage)
    {
        std::stable_sort(recs.begin(), recs.end(),
                         [&](PFILEREC a, PFILEREC b) { return fn(&a->recc, &b->recc, storage) < 0; });
        return recs;
    }
    void SetKeys(std::array<ULONG, 4> keys, std::array<ULONG, 4> descending)
    {
        memcpy(winfo.aidSortField, keys.data(), sizeof winfo.aidSortField);
        memcpy(winfo.afSortDescending, descending.data(), sizeof winfo.afSortDescending);
    }
};

TEST_F(SortKeysTest, EveryCommandGivesTheComparatorsStableOrder)
{
    InsertTrickyRecords();
    struct Keys {
        std::array<ULONG, 4> keys, descending;
    } stored[] = {
        {{SORT_FILENAME, SORT_DIRECTORY, SORT_DATE, SORT_TIME}, {0, 0, 0, 0}},
        {{SORT_FILENAME, SORT_DATE, 0, 0}, {1, 0, 0, 0}},
        {{SORT_SIZE, SORT_SUBJECT, SORT_COMMENTS, SORT_KEYPHRASES}, {1, 0, 0, 1}},
        {{0, 4711, SORT_DIRECTORY, SORT_TIME}, {0, 1, 1, 1}},
        {{SORT_DATE, SORT_TIME, SORT_SIZE, SORT_FILENAME}, {2, 1, 0, 1}},
        {{SORT_COMMENTS, SORT_DIRECTORY, SORT_FILENAME, 0}, {1, 1, 1, 0}},
    };
    for (const Keys &k : stored) {
        SCOPED_TRACE(::testing::Message() << k.keys[0] << "," << k.keys[1] << "," << k.keys[2] << "," << k.keys[3]);
        SetKeys(k.keys, k.descending);
        // Each sort starts from the order the one before left, so the expected order has to be
        // taken from the list before the command runs.
        std::vector<PFILEREC> expected = StableSorted(Records(), CompareSortKeys, nullptr);
        Command(IDM_SORTFILES);
        // Records are compared by address, so two that look alike but have changed places still
        // fail. The check stops the test, as later rounds build on this order.
        ASSERT_EQ(Records(), expected);
    }
    // Relies on the quick key ids following one another from IDM_SORTNAME to IDM_SORTTIME.
    for (ULONG id = IDM_SORTNAME; id <= IDM_SORTTIME; ++id) {
        SCOPED_TRACE(id);
        std::vector<PFILEREC> expected = StableSorted(Records(), CompareQuickKey, &id);
        Command(USHORT(id));
        ASSERT_EQ(Records(), expected);
    }
}

TEST_F(SortKeysTest, AutoSortPlacesABatchOfInsertionsAsTheComparatorDoes)
{
    SetKeys({SORT_DIRECTORY, SORT_SIZE, SORT_FILENAME, 0}, {1, 0, 0, 0});
    Command(IDM_AUTOSORT);
    // Inserted one by one without a look at the list in between, so that
    // they are placed together.
    std::vector<PFILEREC> inserted = InsertTrickyRecords();
    // The expected order starts from the order of insertion, so ties must come out as they were
    // inserted, also when the whole batch is placed at once.
    EXPECT_EQ(Records(), StableSorted(inserted, CompareSortKeys, nullptr));
}

} // namespace
