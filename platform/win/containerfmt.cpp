// Dates and times of details columns in the user's country format: the
// country information's date order and separator, time separator and 12- or
// 24-hour clock, as the rest of the system formats them.
#include "win/containerimpl.h"

#include "dos/dos.h"

#include <cstdio>

namespace pm::win::cnr {

namespace {

const COUNTRYINFO &Country()
{
    static const COUNTRYINFO info = [] {
        COUNTRYCODE cc{0, 0};
        COUNTRYINFO ci{};
        ULONG cb = 0;
        if (DosQueryCtryInfo(sizeof ci, &cc, &ci, &cb) != 0) {
            ci = COUNTRYINFO{};
            ci.szDateSeparator[0] = '/';
            ci.szTimeSeparator[0] = ':';
        }
        return ci;
    }();
    return info;
}

} // namespace

void CountryDateText(const CDATE &date, char (&text)[32])
{
    text[0] = '\0';
    // Years below 1900 count from 1900 (a file date's year 94 is 1994,
    // 103 is 2003).
    int year = date.year < 1900 ? date.year + 1900 : date.year;
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31)
        return;
    const COUNTRYINFO &ci = Country();
    const char *sep = ci.szDateSeparator;
    // The first number as it is, the other two with at least two digits:
    // the rule of the program's other dates, so that the list, the status
    // area and a printout show a date alike.
    switch (ci.fsDateFmt) {
    case 1:
        std::snprintf(text, sizeof text, "%d%s%.2d%s%.2d", date.day, sep, date.month, sep, year);
        break;
    case 2:
        std::snprintf(text, sizeof text, "%d%s%.2d%s%.2d", year, sep, date.month, sep, date.day);
        break;
    default:
        std::snprintf(text, sizeof text, "%d%s%.2d%s%.2d", date.month, sep, date.day, sep, year);
        break;
    }
}

QString CountryDate(const CDATE &date)
{
    char text[32];
    CountryDateText(date, text);
    return QString::fromUtf8(text);
}

void CountryTimeText(const CTIME &time, char (&text)[32])
{
    text[0] = '\0';
    if (time.hours > 23 || time.minutes > 59 || time.seconds > 59)
        return;
    const COUNTRYINFO &ci = Country();
    const char *sep = ci.szTimeSeparator;
    if (ci.fsTimeFmt == 0) {
        int hours = time.hours % 12 == 0 ? 12 : time.hours % 12;
        std::snprintf(text, sizeof text, "%d%s%.2d%s%.2d %s", hours, sep, time.minutes, sep, time.seconds,
                      time.hours < 12 ? "AM" : "PM");
    } else {
        std::snprintf(text, sizeof text, "%d%s%.2d%s%.2d", time.hours, sep, time.minutes, sep, time.seconds);
    }
}

QString CountryTime(const CTIME &time)
{
    char text[32];
    CountryTimeText(time, text);
    return QString::fromUtf8(text);
}

} // namespace pm::win::cnr
