// Country-aware formatting of numbers, dates and times.
#include "country.h"

#include <stdio.h>
#include <string.h>

// Builds number, date and time texts from the separators and format codes of the COUNTRYINFO
// passed in; the functions keep no state and return TRUE on every path.
BOOL FormatNumber(const COUNTRYINFO *pci, PSZ pszBuffer, ULONG ulValue)
{
    CHAR szDigits[CCHFORMATNUMBER];
    int cDigits = snprintf(szDigits, sizeof szDigits, "%u", (unsigned)ulValue);
    // A NUL here turns grouping off. With a comma, 1234567 gets one before i = 1 and i = 4, where
    // 6 and 3 digits remain: 1,234,567.
    CHAR chSep = pci->szThousandsSeparator[0];
    PSZ psz = pszBuffer;
    for (int i = 0; i < cDigits; i++) {
        // A separator goes before every group of three that is not the first.
        if (i > 0 && (cDigits - i) % 3 == 0 && chSep)
            *psz++ = chSep;
        *psz++ = szDigits[i];
    }
    *psz = '\0';
    return TRUE;
}

BOOL FormatDate(const COUNTRYINFO *pci, PSZ pszBuffer, LONG lYear, LONG lMonth, LONG lDay)
{
    LONG alOrder[3];
    switch (pci->fsDateFmt) {
    case 1:
        alOrder[0] = lDay, alOrder[1] = lMonth, alOrder[2] = lYear;
        break;
    case 2:
        alOrder[0] = lYear, alOrder[1] = lMonth, alOrder[2] = lDay;
        break;
    // Any code but 1 and 2 gives month, day, year.
    default:
        alOrder[0] = lMonth, alOrder[1] = lDay, alOrder[2] = lYear;
        break;
    }
    PCSZ pszSep = pci->szDateSeparator;
    // The precision bounds each separator to its field, so one that fills it needs no NUL.
    snprintf(pszBuffer, CCHFORMATDATE, "%d%.*s%.2d%.*s%.2d", (int)alOrder[0], (int)sizeof pci->szDateSeparator,
             pszSep, (int)alOrder[1], (int)sizeof pci->szDateSeparator, pszSep, (int)alOrder[2]);
    return TRUE;
}

BOOL FormatTime(const COUNTRYINFO *pci, PSZ pszBuffer, LONG lHours, LONG lMinutes, LONG lSeconds)
{
    BOOL fTwelve = pci->fsTimeFmt == 0;
    LONG lShown = lHours;
    // Hours 0 and 12 both show as 12, and 13 as 1, so the suffix below is chosen from lHours.
    if (fTwelve)
        lShown = lHours % 12 == 0 ? 12 : lHours % 12;
    PCSZ pszSep = pci->szTimeSeparator;
    int cchSep = (int)sizeof pci->szTimeSeparator;
    snprintf(pszBuffer, CCHFORMATTIME, "%d%.*s%.2d%.*s%.2d%s", (int)lShown, cchSep, pszSep, (int)lMinutes, cchSep,
             pszSep, (int)lSeconds, fTwelve ? (lHours < 12 ? " AM" : " PM") : "");
    return TRUE;
}
