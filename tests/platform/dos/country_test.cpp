#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "dos/dos.h"

namespace {

static_assert(sizeof(COUNTRYINFO) == 44, "the record is 44 bytes");

COUNTRYINFO Query()
{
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

    COUNTRYCODE other {49, 0};
    ULONG cb = 0;
    EXPECT_EQ(DosQueryCtryInfo(sizeof ci, &other, &ci, &cb), ERROR_NLS_NO_CTRY_CODE);
    // A shorter buffer gets the front of the record.
    COUNTRYCODE current {0, 0};
    char head[12];
    ASSERT_EQ(DosQueryCtryInfo(sizeof head, &current, reinterpret_cast<PCOUNTRYINFO>(head), &cb), NO_ERROR);
    EXPECT_EQ(cb, sizeof head);
}

// A locale compiled for the test, so that it does not depend on what the
// machine has generated.
TEST_F(DosCountry, GermanLocaleGivesDayMonthYearAndTheTwentyFourHourClock)
{
    std::string dir = std::filesystem::temp_directory_path().string() + "/quorvane-locale-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir.data()));
    std::string command = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (system(command.c_str()) != 0 || !std::filesystem::exists(dir + "/de_DE.UTF-8")) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "localedef or the de_DE locale sources (Debian package locales) are missing";
    }
    setenv("LOCPATH", dir.c_str(), 1);
    bool set = setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    unsetenv("LOCPATH");
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(set);

    COUNTRYINFO ci = Query();
    EXPECT_EQ(ci.country, 49u);
    EXPECT_EQ(ci.fsDateFmt, 1u);
    EXPECT_STREQ(ci.szDateSeparator, ".");
    EXPECT_STREQ(ci.szTimeSeparator, ":");
    EXPECT_EQ(ci.fsTimeFmt, 1);
    EXPECT_STREQ(ci.szThousandsSeparator, ".");
    EXPECT_STREQ(ci.szDecimal, ",");
    EXPECT_STREQ(ci.szDataSeparator, ";");
    EXPECT_STREQ(ci.szCurrency, "\xE2\x82\xAC");
    EXPECT_EQ(ci.fsCurrencyFmt, 3); // after the amount, with a blank
    EXPECT_EQ(ci.cDecimalPlace, 2);
}

} // namespace
