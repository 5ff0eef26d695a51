// The values of the status panels and their refresh. A refresh never
// paints: it invalidates the panels whose value changed.
#include "status.h"

#include "country.h"
#include "testhooks.h"
#include "filelist/filerec.h"
#include "shell/layout.h"
#include "shell/settings.h"
#include "app/globals.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

CHAR szDateTimeText[CCHSTATUSTEXT];
CHAR szDiskUsageText[CCHSTATUSTEXT];
CHAR szMonitorText[CCHSTATUSTEXT];
LONG lLastSecond = 99, lLastMinute = 99;
ULONG ulDiskTotalK;
ULONG ulDiskFreeK;
ULONG ulMonitorSize;

// What the monitor text was made from besides ulMonitorSize: a new file
// name, or the file appearing or going, rewrites it even at the same size.
static CHAR szMonitorShown[CCHPATHBUF];
static BOOL fMonitorFound;

#define ULONG_CAP 0xFFFFFFFFull

VOID ResetStatusValues(VOID)
{
    szDateTimeText[0] = szDiskUsageText[0] = szMonitorText[0] = '\0';
    lLastSecond = lLastMinute = 99;
    ulDiskTotalK = ulDiskFreeK = ulMonitorSize = 0;
    szMonitorShown[0] = '\0';
    fMonitorFound = FALSE;
}

// Every conversion whose text carries the seconds: %S itself, the time
// forms %T, %r and %X, the date-and-time forms %c and %+, and %s, the
// seconds since the epoch. A clock showing any of them must change each
// second.
#define SZ_SECONDSCONVERSIONS "STrXc+s"

BOOL FormatShowsSeconds(PCSZ pszFormat)
{
    // Every '%' is read as the start of a conversion, the second one of
    // "%%" too, so "%%S" counts. The C library's flags, field width and
    // E or O modifier may stand between the '%' and the conversion.
    for (PCSZ psz = strchr(pszFormat, '%'); psz; psz = strchr(psz + 1, '%')) {
        PCSZ pszConv = psz + 1 + strspn(psz + 1, "_-0^#");
        pszConv += strspn(pszConv, "0123456789");
        if (*pszConv == 'E' || *pszConv == 'O')
            pszConv++;
        if (*pszConv && strchr(SZ_SECONDSCONVERSIONS, *pszConv))
            return TRUE;
    }
    return FALSE;
}

VOID CopyCutText(PSZ pszBuffer, ULONG cbBuffer, PCSZ pszText)
{
    size_t cch = strlen(pszText);
    if (cch >= cbBuffer) {
        cch = cbBuffer - 1;
        // Back up over continuation bytes to the start of the character
        // that does not fit whole.
        while (cch > 0 && ((UCHAR)pszText[cch] & 0xC0) == 0x80)
            cch--;
    }
    memcpy(pszBuffer, pszText, cch);
    pszBuffer[cch] = '\0';
}

VOID FormatSummary(PSZ pszBuffer, ULONG cbBuffer)
{
    CHAR szBytes[CCHFORMATNUMBER];
    FormatNumber(&ctryInfo, szBytes, listTotalBytes);
    snprintf(pszBuffer, cbBuffer, "%u files, %s bytes - %u files selected", (unsigned)listFileCount, szBytes,
             (unsigned)QuerySelectedCount(hwndList));
}

// ---------------------------------------------------------------------------
// The disk

// Bytes in units of cbUnit, in K, computed in 64 bits and capped to what a
// ULONG holds.
static ULONG KFromUnits(unsigned long long cbUnit, ULONG cUnits)
{
    if (cUnits && cbUnit > ~0ull / cUnits)
        return (ULONG)ULONG_CAP;
    unsigned long long ullK = cbUnit * cUnits / 1024;
    return (ULONG)(ullK > ULONG_CAP ? ULONG_CAP : ullK);
}

ULONG DiskUsageFromAllocation(const FSALLOCATE *pfsa, ULONG iDisk, PSZ pszText, PULONG pulFreeK)
{
    unsigned long long cbUnit = (unsigned long long)pfsa->cSectorUnit * pfsa->cbSector;
    ULONG ulTotalK = KFromUnits(cbUnit, pfsa->cUnit);
    ULONG ulFreeK = KFromUnits(cbUnit, pfsa->cUnitAvail);
    if (ulFreeK > ulTotalK)
        ulFreeK = ulTotalK;
    CHAR chDrive = iDisk >= 1 && iDisk <= 26 ? (CHAR)('A' - 1 + iDisk) : '?';
    if (pszText && ulTotalK == 0)
        snprintf(pszText, CCHSTATUSTEXT, "%c: -", chDrive);
    else if (pszText) {
        // Rounded up: 1 K used of 3 K leaves 67% free.
        ULONG ulPercent = (ULONG)(100 - (unsigned long long)(ulTotalK - ulFreeK) * 100 / ulTotalK);
        CHAR szTotal[CCHFORMATNUMBER], szFree[CCHFORMATNUMBER];
        FormatNumber(&ctryInfo, szTotal, ulTotalK);
        FormatNumber(&ctryInfo, szFree, ulFreeK);
        snprintf(pszText, CCHSTATUSTEXT, "%c: %s k - %s k ( %u%% ) free", chDrive, szTotal, szFree,
                 (unsigned)ulPercent);
    }
    *pulFreeK = ulFreeK;
    return ulTotalK;
}

ULONG QueryDiskUsage(ULONG iDisk, PSZ pszText, PULONG pulFreeK)
{
    status::test::CountDiskQuery();
    FSALLOCATE fsa;
    memset(&fsa, 0, sizeof fsa);
    // A disk without medium, or one that went away, reads as no space.
    if (DosQueryFSInfo(iDisk, FSIL_ALLOC, &fsa, sizeof fsa) != NO_ERROR)
        memset(&fsa, 0, sizeof fsa);
    return DiskUsageFromAllocation(&fsa, iDisk, pszText, pulFreeK);
}

static VOID RefreshDisk(HWND hwnd)
{
    CHAR szText[CCHSTATUSTEXT];
    ULONG ulFreeK = 0;
    ULONG ulTotalK = QueryDiskUsage(iMonitorDisk, szText, &ulFreeK);
    // Another disk with the same free space still has another letter.
    BOOL fTextChanged = strcmp(szText, szDiskUsageText) != 0;
    BOOL fSpaceChanged = ulFreeK != ulDiskFreeK || ulTotalK != ulDiskTotalK;
    strcpy(szDiskUsageText, szText);
    ulDiskTotalK = ulTotalK;
    ulDiskFreeK = ulFreeK;
    if ((winfo.flOptions & WO_DISKUSAGE) && (fTextChanged || fSpaceChanged))
        WinInvalidateRect(hwnd, &rclDiskUsage, TRUE);
    if ((winfo.flOptions & WO_DISKGRAPH) && fSpaceChanged)
        WinInvalidateRect(hwnd, &rclDiskGraph, TRUE);
}

// ---------------------------------------------------------------------------
// The monitored file

static VOID RefreshMonitor(HWND hwnd)
{
    status::test::CountFileQuery();
    FILESTATUS3 fs3;
    BOOL fFound = szMonitorFile[0] && DosQueryPathInfo(szMonitorFile, FIL_STANDARD, &fs3, sizeof fs3) == NO_ERROR;
    ULONG cbFile = fFound ? fs3.cbFile : 0;
    if (cbFile == ulMonitorSize && fFound == fMonitorFound && strcmp(szMonitorFile, szMonitorShown) == 0)
        return;
    ulMonitorSize = cbFile;
    fMonitorFound = fFound;
    strcpy(szMonitorShown, szMonitorFile);
    // A file that is not there shows its name alone.
    CHAR szText[CCHPATHBUF + CCHFORMATNUMBER + 8];
    CHAR szSize[CCHFORMATNUMBER];
    FormatNumber(&ctryInfo, szSize, cbFile);
    if (fFound)
        snprintf(szText, sizeof szText, "%s : %s", szMonitorFile, szSize);
    else
        snprintf(szText, sizeof szText, "%s", szMonitorFile);
    CopyCutText(szMonitorText, sizeof szMonitorText, szText);
    WinInvalidateRect(hwnd, &rclMonitor, TRUE);
}

// ---------------------------------------------------------------------------
// The clock

static VOID ShowTime(HWND hwnd, const struct tm *ptm)
{
    lLastSecond = ptm->tm_sec;
    lLastMinute = ptm->tm_min;
    // strftime gives nothing at all when the text does not fit: format into
    // room enough, then cut to the panel's buffer.
    CHAR szText[4 * CCHSTATUSTEXT];
    if (strftime(szText, sizeof szText, szDateTimeFormat, ptm) == 0)
        szText[0] = '\0';
    CopyCutText(szDateTimeText, sizeof szDateTimeText, szText);
    WinInvalidateRect(hwnd, &rclDateTime, TRUE);
}

static VOID RefreshClock(HWND hwnd)
{
    time_t t = status::test::Now();
    struct tm *ptm = localtime(&t);
    if (!ptm)
        return;
    if (fClockSeconds && ptm->tm_sec != lLastSecond)
        ShowTime(hwnd, ptm);
    if (ptm->tm_min != lLastMinute)
        ShowTime(hwnd, ptm);
}

MRESULT RefreshStatus(HWND hwnd)
{
    status::test::CountRefresh();
    if (winfo.flOptions & WO_DATETIME)
        RefreshClock(hwnd);
    if (winfo.flOptions & (WO_DISKUSAGE | WO_DISKGRAPH))
        RefreshDisk(hwnd);
    if (winfo.flOptions & WO_MONITOR)
        RefreshMonitor(hwnd);
    return 0;
}

// ---------------------------------------------------------------------------
// Counts for tests

namespace {

struct Counts {
    ULONG cDiskQueries = 0;
    ULONG cFileQueries = 0;
    ULONG cRefreshes = 0;
    ULONG acPaints[32] = {};
};

Counts counts;
std::function<time_t()> clockInUse;

int PanelBit(ULONG flPanel)
{
    for (int i = 0; i < 32; i++)
        if (flPanel == (1ul << i))
            return i;
    return -1;
}

} // namespace

namespace status::test {

ULONG PaintCount(ULONG flPanel)
{
    int i = PanelBit(flPanel);
    return i < 0 ? 0 : counts.acPaints[i];
}

ULONG DiskQueryCount()
{
    return counts.cDiskQueries;
}

ULONG FileQueryCount()
{
    return counts.cFileQueries;
}

ULONG RefreshCount()
{
    return counts.cRefreshes;
}

void ResetCounts()
{
    counts = Counts{};
}

void UseClock(std::function<time_t()> clock)
{
    clockInUse = std::move(clock);
}

time_t Now()
{
    return clockInUse ? clockInUse() : time(NULL);
}

void CountPaint(ULONG flPanel)
{
    if (int i = PanelBit(flPanel); i >= 0)
        counts.acPaints[i]++;
}

void CountDiskQuery()
{
    counts.cDiskQueries++;
}

void CountFileQuery()
{
    counts.cFileQueries++;
}

void CountRefresh()
{
    counts.cRefreshes++;
}

} // namespace status::test
