// The stored form of the settings record and the two remembered string
// lists in the private profile.
#include "shelltest.h"

#include "shell/helpers.h"
#include "shell/settings.h"

#include <cstring>

namespace {

using shelltest::Bytes;
using shelltest::ProfileValue;
using shelltest::RootTest;
using shelltest::ToBytes;

// Puts the value together from its lowest byte up: the bytes 38 00 give 0x38 = 56. The caller
// keeps off + size within the record and size at 4 or less.
ULONG ReadLE(const Bytes &b, size_t off, size_t size)
{
    ULONG v = 0;
    for (size_t i = 0; i < size; ++i)
        v |= ULONG(b[off + i]) << (8 * i);
    return v;
}

// The vector is sized beforehand because PackWinfo writes CB_WINFO bytes straight into it.
Bytes Pack(const WINFO &w)
{
    Bytes b(CB_WINFO);
    PackWinfo(&w, b.data());
    return b;
}

// Every field with a value of its own, so that a field at a wrong offset
// shows.
WINFO Distinct()
{
    // Starting from zero also fixes the bytes behind the NUL of each face name, which the byte
    // comparisons below include.
    WINFO w{};
    w.swpFrame = SWP{SWP_MAXIMIZE, 480, 640, -7, 12, 0xAA, 0xBB, 0xCC, 0xDD};
    // The base keeps the four fonts apart: lMatch is 101 in the list font and 401 in the spare
    // one, so swapped font records would show.
    auto font = [](FATTRS &f, const char *face, LONG base) {
        f.usRecordLength = 56;
        f.fsSelection = FATTR_SEL_BOLD;
        f.lMatch = base + 1;
        strcpy(f.szFacename, face);
        f.idRegistry = 3;
        f.usCodePage = 1208;
        f.lMaxBaselineExt = base + 2;
        f.lAveCharWidth = base + 3;
        f.fsType = FATTR_TYPE_FIXED;
        f.fsFontUse = FATTR_FONTUSE_OUTLINE;
    };
    font(w.fattrsList, "List Face", 100);
    font(w.fattrsStatus, "Status", 200);
    font(w.fattrsPrint, "Print", 300);
    font(w.fattrsSpare, "Spare", 400);
    w.fxListPointSize = MAKEFIXED(10, 0);
    w.fxStatusPointSize = MAKEFIXED(12, 0);
    // A half in the low word (9.5 points, 0x00098000) shows that the fraction is stored too.
    w.fxPrintPointSize = MAKEFIXED(9, 0x8000);
    w.fxSparePointSize = MAKEFIXED(8, 0);
    w.clrStatusBackground = CLR_PALEGRAY;
    w.clrStatusText = CLR_BLACK;
    w.clrSpare1 = CLR_DARKGRAY;
    w.clrSpare2 = CLR_WHITE;
    w.flOptions = 0x01FE0232;
    w.flView = 0x0001FE08;
    w.cxSplitBar = 213;
    w.idSplitAfter = SPLIT_DIRECTORY;
    for (int i = 0; i < 4; ++i) {
        w.aidSortField[i] = SORT_FILENAME + i;
        w.afSortDescending[i] = i & 1;
    }
    return w;
}

TEST(ShellWinfoRecord, EveryFieldLiesAtItsOffsetLittleEndian)
{
    Bytes b = Pack(Distinct());
    // Each font takes 56 bytes and its point size 4, so the fonts start at 36, 96, 156 and 216 and
    // the colours at 276. Within a font lMaxBaselineExt lies at 44: 36 + 44 = 80 for the list
    // font, 96 + 44 for the status font.
    struct Field {
        size_t offset, size;
        ULONG value;
    } fields[] = {
        {0, 4, SWP_MAXIMIZE}, {4, 4, 480},          {8, 4, 640},          {12, 4, ULONG(-7)},
        {16, 4, 12},          {20, 4, 0xAA},        {32, 4, 0xDD},        {36, 2, 56},
        {38, 2, FATTR_SEL_BOLD}, {40, 4, 101},      {76, 2, 3},           {78, 2, 1208},
        {80, 4, 102},         {84, 4, 103},         {88, 2, FATTR_TYPE_FIXED}, {90, 2, FATTR_FONTUSE_OUTLINE},
        {92, 4, 0x000A0000},  {96 + 44, 4, 202},    {152, 4, 0x000C0000}, {156 + 48, 4, 303},
        {212, 4, 0x00098000}, {216 + 4, 4, 401},    {272, 4, 0x00080000}, {276, 4, 15},
        {280, 4, ULONG(-1)},  {284, 4, 8},          {288, 4, ULONG(-2)},  {292, 4, 0x01FE0232},
        {296, 4, 0x0001FE08}, {300, 4, 213},        {304, 4, 1812},       {308, 4, 1801},
        {320, 4, 1804},       {324, 4, 0},          {328, 4, 1},          {336, 4, 1},
    };
    for (const Field &f : fields)
        EXPECT_EQ(ReadLE(b, f.offset, f.size), f.value) << "offset " << f.offset;
    // The face name lies 8 bytes into its font, at 36 + 8 = 44 and 96 + 8 = 104.
    EXPECT_EQ(std::string((const char *)&b[44], 9), "List Face");
    EXPECT_EQ(std::string((const char *)&b[96 + 8], 6), std::string("Status", 6));
}

TEST(ShellWinfoRecord, UnpackReadsBackWhatPackWrote)
{
    Bytes b = Pack(Distinct());
    WINFO w;
    // A field that UnpackWinfo left alone would keep the 0x5A bytes and spoil the comparison of
    // the packed forms.
    memset(&w, 0x5A, sizeof w);
    UnpackWinfo(b.data(), ULONG(b.size()), &w);
    EXPECT_EQ(Pack(w), b);
    EXPECT_STREQ(w.fattrsPrint.szFacename, "Print");
    EXPECT_EQ(w.swpFrame.y, -7);
}

TEST(ShellWinfoRecord, AShorterRecordLeavesTheRestZero)
{
    Bytes b = Pack(Distinct());
    WINFO w;
    memset(&w, 0x5A, sizeof w);
    // Forty bytes hold the 36 of swpFrame and the first two fields of the list font. lMatch, which
    // starts at 40, is the first to come out zero instead of 0x5A5A5A5A.
    UnpackWinfo(b.data(), 40, &w);
    EXPECT_EQ(w.swpFrame.cx, 640);
    EXPECT_EQ(w.fattrsList.usRecordLength, 56);
    EXPECT_EQ(w.fattrsList.lMatch, 0);
    Bytes expected(CB_WINFO, 0);
    std::copy(b.begin(), b.begin() + 40, expected.begin());
    EXPECT_EQ(Pack(w), expected);
}

TEST(ShellWinfoRecord, AFaceNameWithoutItsNulIsEndedInMemory)
{
    Bytes b = Pack(Distinct());
    // Fills the whole name field and leaves no NUL. Reading gives up the last character for one,
    // so FACESIZE - 1 remain.
    std::fill(b.begin() + 44, b.begin() + 44 + FACESIZE, 'F');
    WINFO w;
    UnpackWinfo(b.data(), ULONG(b.size()), &w);
    EXPECT_EQ(strlen(w.fattrsList.szFacename), size_t(FACESIZE - 1));
}

// ---------------------------------------------------------------------------
// "Hist" and "Find" in a private profile of a root of our own.

class ShellStringListKeyTest : public RootTest {
protected:
    // SaveHistory, LoadHistory and their find counterparts work on the globals hiniPrivate,
    // apszHistory and apszFind, so these are set up here as start-up would. The profile lies on
    // drive C:, which the base class has to make first.
    void SetUp() override
    {
        RootTest::SetUp();
        hiniPrivate = PrfOpenProfile(NULLHANDLE, "C:\\OS2\\Tarnwick.ini");
        ASSERT_NE(hiniPrivate, NULLHANDLE);
        ASSERT_TRUE(NewEmptyBuffers(apszHistory, CHISTORY, CCHPATHBUF));
        ASSERT_TRUE(NewEmptyBuffers(apszFind, CFIND, CCHPATHBUF));
    }
    // The profile is closed before the base class removes the root that holds its file, and the
    // handle is reset so that no later test uses a closed one.
    void TearDown() override
    {
        FreeBuffers(apszHistory, CHISTORY);
        FreeBuffers(apszFind, CFIND);
        PrfCloseProfile(hiniPrivate);
        hiniPrivate = NULLHANDLE;
        RootTest::TearDown();
    }
    static std::vector<std::string> History() { return {apszHistory, apszHistory + CHISTORY}; }
    // Stores raw bytes with an explicit length, so a test can write lists that SaveHistory would
    // not produce.
    static void Store(const char *key, const std::string &block)
    {
        PrfWriteProfileData(hiniPrivate, PRF_APP, key, (PVOID)block.data(), ULONG(block.size()));
    }
};

TEST_F(ShellStringListKeyTest, EmptyListsAreStoredAsNulsOnly)
{
    SaveHistory();
    SaveFindList();
    // Eight history entries and the closing NUL make 9 bytes; twelve find entries make 13.
    EXPECT_EQ(ProfileValue(hiniPrivate, PRF_APP, PRF_KEY_HIST), Bytes(9, 0));
    EXPECT_EQ(ProfileValue(hiniPrivate, PRF_APP, PRF_KEY_FIND), Bytes(13, 0));
}

TEST_F(ShellStringListKeyTest, HistoryRoundTripsThroughTheProfile)
{
    // The value has 17 + 11 characters, eight NULs for the entries and the closing one: 37 bytes.
    // The second NUL in a row after the first path is the empty entry 1.
    strcpy(apszHistory[0], "C:\\lists\\work.twk");
    strcpy(apszHistory[2], "H:\\home.twk");
    SaveHistory();
    EXPECT_EQ(ProfileValue(hiniPrivate, PRF_APP, PRF_KEY_HIST),
              ToBytes(std::string("C:\\lists\\work.twk\0\0H:\\home.twk\0\0\0\0\0\0\0", 37)));
    // The stale texts must all go, also in the entries that were stored empty.
    for (PSZ psz : apszHistory)
        strcpy(psz, "stale");
    LoadHistory();
    EXPECT_EQ(History(), (std::vector<std::string>{"C:\\lists\\work.twk", "", "H:\\home.twk", "", "", "", "", ""}));
}

TEST_F(ShellStringListKeyTest, StoredListsTooShortOrTooLongReadSafely)
{
    std::string longName(300, 'n');
    // The name of 300 characters does not fit and leaves entry 1 empty, yet "third" keeps its
    // place as entry 2. The block ends after three strings without a closing NUL, and the other
    // five entries come out empty.
    Store(PRF_KEY_HIST, std::string("first\0", 6) + longName + '\0' + "third" + '\0');
    LoadHistory();
    EXPECT_EQ(History(), (std::vector<std::string>{"first", "", "third", "", "", "", "", ""}));

    // A missing key keeps the entries as they are.
    strcpy(apszFind[0], "C:\\*.txt");
    LoadFindList();
    EXPECT_STREQ(apszFind[0], "C:\\*.txt");
}

} // namespace
