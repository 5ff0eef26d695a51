// Sorting the file list: the text, number, date and time orders, the
// comparator of the four stored keys and the one of the Quick menu, and the
// commands that use them.
#include "sort.h"

#include "filerec.h"
#include "ids.h"
#include "shell/helpers.h"
#include "shell/settings.h"

#define CSORTKEYS 4

// Only A-Z fold: the order must not change with the locale, and bytes above
// 127 (parts of UTF-8 characters) compare as they are.
static inline UCHAR FoldByte(UCHAR ch)
{
    return (ch >= 'A' && ch <= 'Z') ? UCHAR(ch - 'A' + 'a') : ch;
}

SHORT CompareText(PCSZ psz1, PCSZ psz2)
{
    const UCHAR *pb1 = (const UCHAR *)psz1;
    const UCHAR *pb2 = (const UCHAR *)psz2;
    for (;; pb1++, pb2++) {
        UCHAR ch1 = FoldByte(*pb1);
        UCHAR ch2 = FoldByte(*pb2);
        if (ch1 != ch2)
            return SHORT(ch1 - ch2);
        if (ch1 == '\0')
            return 0;
    }
}

static inline SHORT CompareNumbers(ULONG ul1, ULONG ul2)
{
    return ul1 < ul2 ? -1 : ul1 > ul2 ? 1 : 0;
}

SHORT CompareDates(const CDATE *pDate1, const CDATE *pDate2)
{
    if (SHORT s = CompareNumbers(pDate1->year, pDate2->year))
        return s;
    if (SHORT s = CompareNumbers(pDate1->month, pDate2->month))
        return s;
    return CompareNumbers(pDate1->day, pDate2->day);
}

SHORT CompareTimes(const CTIME *pTime1, const CTIME *pTime2)
{
    if (SHORT s = CompareNumbers(pTime1->hours, pTime2->hours))
        return s;
    if (SHORT s = CompareNumbers(pTime1->minutes, pTime2->minutes))
        return s;
    return CompareNumbers(pTime1->seconds, pTime2->seconds);
}

// One key of the stored sort keys; a code that names no key ties, so that
// the next key decides.
static SHORT CompareByKey(const FILEREC *prec1, const FILEREC *prec2, ULONG idKey)
{
    switch (idKey) {
    case SORT_FILENAME:
        return CompareText(prec1->pszFileName, prec2->pszFileName);
    case SORT_DIRECTORY:
        return CompareText(prec1->pszDirectory, prec2->pszDirectory);
    case SORT_SUBJECT:
        return CompareText(prec1->pszSubject, prec2->pszSubject);
    case SORT_KEYPHRASES:
        return CompareText(prec1->pszKeyPhrases, prec2->pszKeyPhrases);
    case SORT_COMMENTS:
        return CompareText(prec1->pszComments, prec2->pszComments);
    case SORT_SIZE:
        return CompareNumbers(prec1->cbFile, prec2->cbFile);
    case SORT_DATE:
        return CompareDates(&prec1->fileDate, &prec2->fileDate);
    case SORT_TIME:
        return CompareTimes(&prec1->fileTime, &prec2->fileTime);
    default:
        return 0;
    }
}

SHORT EXPENTRY CompareSortKeys(PRECORDCORE p1, PRECORDCORE p2, PVOID)
{
    const FILEREC *prec1 = (const FILEREC *)p1;
    const FILEREC *prec2 = (const FILEREC *)p2;
    for (int i = 0; i < CSORTKEYS; i++) {
        SHORT s = CompareByKey(prec1, prec2, winfo.aidSortField[i]);
        if (s != 0)
            return (winfo.afSortDescending[i] & 1) ? SHORT(-s) : s;
    }
    return 0;
}

// The quick sort command ids follow the key codes one hundred higher.
#define QUICK_TO_KEY (IDM_SORTNAME - SORT_FILENAME)

SHORT EXPENTRY CompareQuickKey(PRECORDCORE p1, PRECORDCORE p2, PVOID pStorage)
{
    const FILEREC *prec1 = (const FILEREC *)p1;
    const FILEREC *prec2 = (const FILEREC *)p2;
    ULONG idCommand = pStorage ? *(const ULONG *)pStorage : 0;
    if (idCommand < IDM_SORTNAME || idCommand > IDM_SORTTIME)
        return 0;
    if (idCommand == IDM_SORTDIR) {
        if (SHORT s = CompareText(prec1->pszDirectory, prec2->pszDirectory))
            return s;
        return CompareText(prec1->pszFileName, prec2->pszFileName);
    }
    if (SHORT s = CompareByKey(prec1, prec2, idCommand - QUICK_TO_KEY))
        return s;
    if (SHORT s = CompareText(prec1->pszFileName, prec2->pszFileName))
        return s;
    return CompareText(prec1->pszDirectory, prec2->pszDirectory);
}

VOID SortFileList(HWND hwndCnr)
{
    SetWaitPointer(TRUE);
    WinSendMsg(hwndCnr, CM_SORTRECORD, MPFROMP((PVOID)CompareSortKeys), 0);
    SetWaitPointer(FALSE);
}

VOID QuickSortFileList(HWND hwndCnr, ULONG idCommand)
{
    WinSendMsg(hwndCnr, CM_SORTRECORD, MPFROMP((PVOID)CompareQuickKey), MPFROMP(&idCommand));
}

VOID SetAutoSort(HWND hwndClient, HWND hwndCnr, BOOL fOn)
{
    if (fOn)
        winfo.flOptions |= WO_AUTOSORT;
    else
        winfo.flOptions &= ~ULONG(WO_AUTOSORT);
    SetMenuCheck(hwndClient, IDM_AUTOSORT, fOn);
    if (fOn)
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_SORTFILES), 0);
    CNRINFO ci = {};
    ci.cb = sizeof(CNRINFO);
    ci.pSortRecord = fOn ? (PVOID)CompareSortKeys : NULL;
    WinSendMsg(hwndCnr, CM_SETCNRINFO, &ci, MPFROMLONG(CMA_PSORTRECORD));
}
