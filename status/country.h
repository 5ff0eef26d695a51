// Numbers, dates and times in the country's format: the thousands
// separator, the order and separator of dates, the time separator and the
// 12- or 24-hour clock of a COUNTRYINFO. Every caller passes the copy read
// at start-up (ctryInfo); the caller owns the buffer.
#pragma once

#include "os2.h"

// Longest results, NUL included.
#define CCHFORMATNUMBER 16 // 4,294,967,295
#define CCHFORMATDATE 32
#define CCHFORMATTIME 32

// ulValue grouped in threes from the right with the first character of
// szThousandsSeparator: 2,147,483,647. Counts and byte sums are unsigned,
// so values past 2147483647 come out as the unsigned numbers they are.
BOOL FormatNumber(const COUNTRYINFO *pci, PSZ pszBuffer, ULONG ulValue);
// The year, month and day in the order of fsDateFmt, separated by
// szDateSeparator; the first number without leading zeros, the other two
// with at least two digits. The year is printed as given.
BOOL FormatDate(const COUNTRYINFO *pci, PSZ pszBuffer, LONG lYear, LONG lMonth, LONG lDay);
// Hours (0 to 23), minutes and seconds separated by szTimeSeparator; on a
// 12-hour country (fsTimeFmt 0) the hours are 12, 1 to 11 with " AM" or
// " PM" after the seconds.
BOOL FormatTime(const COUNTRYINFO *pci, PSZ pszBuffer, LONG lHours, LONG lMinutes, LONG lSeconds);
