// Numbers, dates and times in the country's format, the disk usage text
// and the cutting of panel texts.
#include "os2.h"

#include "app/globals.h"
#include "status/country.h"
#include "status/status.h"

#include "platform/dos/germanlocale.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <string.h>

#include <string>

namespace {

COUNTRYINFO Country(const char *thousands, ULONG dateFmt, const char *dateSep, UCHAR timeFmt,
                    const char *timeSep = ":")
{
    COUNTRYINFO ci{};
    strcpy(ci.szThousandsSeparator, thousands);
    ci.fsDateFmt = dateFmt;
    strcpy(ci.szDateSeparator, dateSep);
    ci.fsTimeFmt = timeFmt;
    strcpy(ci.szTimeSeparator, timeSep);
    return ci;
}

std::string Number(const COUNTRYINFO &ci, ULONG ul)
{
    CHAR sz[CCHFORMATNUMBER];
    EXPECT_TRUE(FormatNumber(&ci, sz, ul));
    return sz;
}

TEST(FormatNumber, GroupsInThreesWithTheCountrysSeparator)
{
    COUNTRYINFO us = Country(",", 0, "/", 0), de = Country(".", 1, ".", 1);
    struct {
        ULONG value;
        const char *us, *de;
    } cases[] = {
        {0, "0", "0"},
        {999, "999", "999"},
        {1000, "1,000", "1.000"},
        {100000, "100,000", "100.000"},
        {1234567, "1,234,567", "1.234.567"},
        {2147483647, "2,147,483,647", "2.147.483.647"},
        // Counts and byte sums are unsigned: past 2147483647 they stay
        // positive and grouped.
        {2147483648u, "2,147,483,648", "2.147.483.648"},
        {4294967295u, "4,294,967,295", "4.294.967.295"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Number(us, c.value), c.us);
        EXPECT_EQ(Number(de, c.value), c.de);
    }
}

TEST(FormatDate, FollowsTheThreeDateOrders)
{
    struct {
        COUNTRYINFO ci;
        LONG year, month, day;
        const char *text;
    } cases[] = {
        {Country(",", 2, "-", 1), 1995, 3, 7, "1995-03-07"},
        {Country(",", 0, "/", 0), 1995, 3, 7, "3/07/1995"},
        {Country(".", 1, ".", 1), 1995, 3, 7, "7.03.1995"},
        {Country(",", 7, "/", 0), 1995, 12, 25, "12/25/1995"}, // unknown orders are month first
        {Country(",", 1, ".", 1), 103, 1, 31, "31.01.103"},    // a list date's year as given
    };
    for (const auto &c : cases) {
        CHAR sz[CCHFORMATDATE];
        EXPECT_TRUE(FormatDate(&c.ci, sz, c.year, c.month, c.day));
        EXPECT_STREQ(sz, c.text);
    }
}

TEST(FormatTime, TwelveAndTwentyFourHourClocks)
{
    COUNTRYINFO twelve = Country(",", 0, "/", 0), day = Country(".", 1, ".", 1), dot = Country(",", 0, "/", 1, ".");
    struct {
        const COUNTRYINFO *ci;
        LONG h, m, s;
        const char *text;
    } cases[] = {
        {&twelve, 14, 5, 9, "2:05:09 PM"}, {&twelve, 0, 30, 0, "12:30:00 AM"}, {&twelve, 12, 0, 0, "12:00:00 PM"},
        {&twelve, 11, 59, 59, "11:59:59 AM"}, {&day, 14, 5, 9, "14:05:09"}, {&day, 0, 0, 0, "0:00:00"},
        {&dot, 9, 7, 3, "9.07.03"},
    };
    for (const auto &c : cases) {
        CHAR sz[CCHFORMATTIME];
        EXPECT_TRUE(FormatTime(c.ci, sz, c.h, c.m, c.s));
        EXPECT_STREQ(sz, c.text);
    }
}

// The country of the process locale, as start-up reads it.
class LocaleFormat : public ::testing::Test {
protected:
    void TearDown() override { setlocale(LC_ALL, "C"); }

    static COUNTRYINFO Current()
    {
        COUNTRYCODE cc = {0, 0};
        COUNTRYINFO ci{};
        ULONG cb = 0;
        EXPECT_EQ(DosQueryCtryInfo(sizeof ci, &cc, &ci, &cb), NO_ERROR);
        return ci;
    }
};

TEST_F(LocaleFormat, UnitedStatesAndGermany)
{
    ASSERT_TRUE(setlocale(LC_ALL, "C"));
    COUNTRYINFO us = Current();
    CHAR szDate[CCHFORMATDATE], szTime[CCHFORMATTIME];
    FormatDate(&us, szDate, 2026, 12, 5);
    FormatTime(&us, szTime, 17, 4, 0);
    EXPECT_EQ(Number(us, 1024000), "1,024,000");
    EXPECT_STREQ(szDate, "12/05/2026");
    EXPECT_STREQ(szTime, "5:04:00 PM");

    std::string why;
    if (!testlocale::SetGermanLocale(&why))
        GTEST_SKIP() << why;
    COUNTRYINFO de = Current();
    FormatDate(&de, szDate, 2026, 12, 5);
    FormatTime(&de, szTime, 17, 4, 0);
    EXPECT_EQ(Number(de, 1024000), "1.024.000");
    EXPECT_STREQ(szDate, "5.12.2026");
    EXPECT_STREQ(szTime, "17:04:00");
}

// ---------------------------------------------------------------------------
// The disk usage text from an allocation record

FSALLOCATE Allocation(ULONG cSectorUnit, USHORT cbSector, ULONG cUnit, ULONG cUnitAvail)
{
    FSALLOCATE fsa{};
    fsa.cSectorUnit = cSectorUnit;
    fsa.cbSector = cbSector;
    fsa.cUnit = cUnit;
    fsa.cUnitAvail = cUnitAvail;
    return fsa;
}

TEST(DiskUsage, SizesInKWithTheFreePercentageRoundedUp)
{
    ctryInfo = Country(",", 0, "/", 0);
    struct {
        FSALLOCATE fsa;
        ULONG disk;
        ULONG totalK, freeK;
        const char *text;
    } cases[] = {
        {Allocation(1, 1024, 3, 2), 3, 3, 2, "C: 3 k - 2 k ( 67% ) free"}, // 1 K used of 3 K
        {Allocation(2, 512, 1024000, 512000), 4, 1024000, 512000, "D: 1,024,000 k - 512,000 k ( 50% ) free"},
        // 8 GB of 4 KB units: the byte counts pass 32 bits on the way.
        {Allocation(8, 512, 2097152, 524288), 5, 8388608, 2097152, "E: 8,388,608 k - 2,097,152 k ( 25% ) free"},
        // Past 4,294,967,295 K the sizes stay at that.
        {Allocation(0xFFFF, 0xFFFF, 0xFFFFFFFF, 0), 8, 0xFFFFFFFF, 0, "H: 4,294,967,295 k - 0 k ( 0% ) free"},
        {Allocation(1, 512, 100, 100), 3, 50, 50, "C: 50 k - 50 k ( 100% ) free"},
        // No space at all: no percentage, no division.
        {Allocation(0, 0, 0, 0), 16, 0, 0, "P: -"},
        {Allocation(8, 512, 0, 0), 1, 0, 0, "A: -"},
    };
    for (const auto &c : cases) {
        CHAR sz[CCHSTATUSTEXT];
        ULONG freeK = 12345;
        EXPECT_EQ(DiskUsageFromAllocation(&c.fsa, c.disk, sz, &freeK), c.totalK) << c.text;
        EXPECT_EQ(freeK, c.freeK) << c.text;
        EXPECT_STREQ(sz, c.text);
    }
}

TEST(StatusText, CutAtAWholeCharacter)
{
    CHAR sz[8];
    CopyCutText(sz, sizeof sz, "abc");
    EXPECT_STREQ(sz, "abc");
    CopyCutText(sz, sizeof sz, "abcdefghij");
    EXPECT_STREQ(sz, "abcdefg");
    // "ab" and three two-byte letters fill 8 bytes: the last one would
    // leave no room for the NUL and is dropped whole.
    CopyCutText(sz, sizeof sz, "ab\xC3\xA4\xC3\xB6\xC3\xBC");
    EXPECT_STREQ(sz, "ab\xC3\xA4\xC3\xB6");
    CopyCutText(sz, sizeof sz, "abcde\xE2\x82\xAC");
    EXPECT_STREQ(sz, "abcde");
}

TEST(StatusText, SecondsInTheClockFormat)
{
    struct {
        const char *format;
        BOOL seconds;
    } cases[] = {
        {"%A, %B %d %Y - %I:%M %p", FALSE}, {"%H:%M:%S", TRUE}, {"%c", TRUE}, {"%X", TRUE},
        {"100%%S", TRUE}, {"%x %H:%M", FALSE}, {"", FALSE}, {"%R", FALSE}, {"%", FALSE}, {"%%", FALSE},
        {"%E", FALSE},
        // Every other conversion that shows seconds, and the forms with
        // flags, a width or a modifier.
        {"%T", TRUE}, {"%r", TRUE}, {"%s", TRUE}, {"%+", TRUE}, {"%-S", TRUE}, {"%_2S", TRUE}, {"%OS", TRUE},
        {"%EX", TRUE}, {"%Ec", TRUE},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatShowsSeconds(c.format), c.seconds) << c.format;
}

} // namespace
