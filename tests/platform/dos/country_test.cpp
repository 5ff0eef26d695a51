/*
 * Checks that the country record follows the C locale in force: date order, clock, separators and
 * currency. Query fetches the whole record and both locale tests compare its fields. The locale is
 * shared by the whole process, so the fixture sets it back after each test.
 */
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "dos/dos.h"
#include "germanlocale.h"

namespace {

static_assert(sizeof(COUNTRYINFO) == 44, "the record is 44 bytes");

COUNTRYINFO Query()
{
    // Country 0 and code page 0 ask for the current ones.
    COUNTRYCODE cc {0, 0};
    COUNTRYINFO ci {};
    ULONG cb = 0;
    EXPECT_EQ(DosQueryCtryInfo(sizeof ci, &cc, &ci, &cb), NO_ERROR);
    EXPECT_EQ(cb, sizeof ci);
    return ci;
}

// Restores the C locale however a test ends.
class DosCountry : public ::testing::Test {
protected:
    void TearDown() override { setlocale(LC_ALL, "C"); }
};

TEST_F(DosCountry, CLocaleGivesUnitedStatesValues)
{
    ASSERT_TRUE(setlocale(LC_ALL, "C"));
    COUNTRYINFO ci = Query();
    EXPECT_EQ(ci.country, 1u);
    EXPECT_EQ(ci.codepage, 1208u);
    EXPECT_EQ(ci.fsDateFmt, 0u);
    EXPECT_STREQ(ci.szDateSeparator, "/");
    EXPECT_STREQ(ci.szTimeSeparator, ":");
    EXPECT_STREQ(ci.szThousandsSeparator, ",");
    EXPECT_STREQ(ci.szDecimal, ".");
    EXPECT_EQ(ci.fsTimeFmt, 0);
    EXPECT_STREQ(ci.szCurrency, "$");

    // Asking for a country other than that of the locale is refused; the record is not made up for
    // it.
    COUNTRYCODE other {49, 0};
    ULONG cb = 0;
    EXPECT_EQ(DosQueryCtryInfo(sizeof ci, &other, &ci, &cb), ERROR_NLS_NO_CTRY_CODE);
    // A shorter buffer gets the front of the record.
    COUNTRYCODE current {0, 0};
    // Twelve of the 44 bytes fit. The call still succeeds, and cb tells the bytes written, not the
    // size of the full record.
    char head[12];
    ASSERT_EQ(DosQueryCtryInfo(sizeof head, &current, reinterpret_cast<PCOUNTRYINFO>(head), &cb), NO_ERROR);
    EXPECT_EQ(cb, sizeof head);
}

TEST_F(DosCountry, GermanLocaleGivesDayMonthYearAndTheTwentyFourHourClock)
{
    std::string why;
    // A system may have no German locale installed, so its absence skips the test and does not
    // fail it.
    if (!testlocale::SetGermanLocale(&why))
        GTEST_SKIP() << why;

    COUNTRYINFO ci = Query();
    EXPECT_EQ(ci.country, 49u);
    EXPECT_EQ(ci.fsDateFmt, 1u);
    EXPECT_STREQ(ci.szDateSeparator, ".");
    EXPECT_STREQ(ci.szTimeSeparator, ":");
    EXPECT_EQ(ci.fsTimeFmt, 1);
    EXPECT_STREQ(ci.szThousandsSeparator, ".");
    EXPECT_STREQ(ci.szDecimal, ",");
    EXPECT_STREQ(ci.szDataSeparator, ";");
    // The euro sign as its three UTF-8 bytes.
    EXPECT_STREQ(ci.szCurrency, "\xE2\x82\xAC");
    EXPECT_EQ(ci.fsCurrencyFmt, 3); // after the amount, with a blank
    EXPECT_EQ(ci.cDecimalPlace, 2);
}

} // namespace
