// Sorting the file list: the text, number, date and time orders, the
// comparator of the four stored keys and the one of the Quick menu, and the
// commands that use them.
#include "sort.h"

#include "filerec.h"
#include "ids.h"
#include "shell/helpers.h"
#include "shell/settings.h"

#include <string.h>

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

// ---------------------------------------------------------------------------
// Sort keys: the comparators above written out as byte strings, so that the
// container can sort by keys made once per record (PFNCNRSORTKEY). Each key
// adds its bytes in turn: a text its folded bytes and its NUL (nothing in
// the text is smaller, so a prefix still sorts first), a number its bytes
// from the most significant; a descending key adds them complemented.

typedef struct _KEYWRITER {
    PBYTE pbKey;
    ULONG cbKey;  // room in pbKey
    ULONG cbWhole; // bytes of the whole key so far, written or not
} KEYWRITER;

static inline VOID PutKeyByte(KEYWRITER *pkw, UCHAR b, BOOL fDescending)
{
    if (pkw->cbWhole < pkw->cbKey)
        pkw->pbKey[pkw->cbWhole] = fDescending ? UCHAR(~b) : b;
    pkw->cbWhole++;
}

static VOID PutKeyText(KEYWRITER *pkw, PCSZ psz, BOOL fDescending)
{
    const UCHAR *pb = (const UCHAR *)psz;
    for (; *pb && pkw->cbWhole < pkw->cbKey; pb++)
        PutKeyByte(pkw, FoldByte(*pb), fDescending);
    // Past the room only the length counts.
    pkw->cbWhole += ULONG(strlen((PCSZ)pb));
    PutKeyByte(pkw, 0, fDescending);
}

static VOID PutKeyNumber(KEYWRITER *pkw, ULONG ul, int cBytes, BOOL fDescending)
{
    for (int i = cBytes - 1; i >= 0; i--)
        PutKeyByte(pkw, UCHAR(ul >> (8 * i)), fDescending);
}

// The bytes of one key; CompareByKey is the order they keep.
static VOID PutKey(KEYWRITER *pkw, const FILEREC *prec, ULONG idKey, BOOL fDescending)
{
    switch (idKey) {
    case SORT_FILENAME:
        PutKeyText(pkw, prec->pszFileName, fDescending);
        break;
    case SORT_DIRECTORY:
        PutKeyText(pkw, prec->pszDirectory, fDescending);
        break;
    case SORT_SUBJECT:
        PutKeyText(pkw, prec->pszSubject, fDescending);
        break;
    case SORT_KEYPHRASES:
        PutKeyText(pkw, prec->pszKeyPhrases, fDescending);
        break;
    case SORT_COMMENTS:
        PutKeyText(pkw, prec->pszComments, fDescending);
        break;
    case SORT_SIZE:
        PutKeyNumber(pkw, prec->cbFile, 4, fDescending);
        break;
    case SORT_DATE:
        PutKeyNumber(pkw, prec->fileDate.year, 2, fDescending);
        PutKeyNumber(pkw, prec->fileDate.month, 1, fDescending);
        PutKeyNumber(pkw, prec->fileDate.day, 1, fDescending);
        break;
    case SORT_TIME:
        PutKeyNumber(pkw, prec->fileTime.hours, 1, fDescending);
        PutKeyNumber(pkw, prec->fileTime.minutes, 1, fDescending);
        PutKeyNumber(pkw, prec->fileTime.seconds, 1, fDescending);
        break;
    default: // ties, as in CompareByKey
        break;
    }
}

ULONG EXPENTRY MakeSortKeysKey(PRECORDCORE p, PBYTE pbKey, ULONG cbKey, PVOID)
{
    KEYWRITER kw = {pbKey, cbKey, 0};
    for (int i = 0; i < CSORTKEYS; i++)
        PutKey(&kw, (const FILEREC *)p, winfo.aidSortField[i], winfo.afSortDescending[i] & 1);
    return kw.cbWhole;
}

ULONG EXPENTRY MakeQuickKeyKey(PRECORDCORE p, PBYTE pbKey, ULONG cbKey, PVOID pStorage)
{
    const FILEREC *prec = (const FILEREC *)p;
    KEYWRITER kw = {pbKey, cbKey, 0};
    ULONG idCommand = pStorage ? *(const ULONG *)pStorage : 0;
    if (idCommand < IDM_SORTNAME || idCommand > IDM_SORTTIME)
        return 0;
    if (idCommand == IDM_SORTDIR) {
        PutKeyText(&kw, prec->pszDirectory, FALSE);
        PutKeyText(&kw, prec->pszFileName, FALSE);
        return kw.cbWhole;
    }
    // By name, the tie-break by name would only repeat the key.
    if (idCommand != IDM_SORTNAME)
        PutKey(&kw, prec, idCommand - QUICK_TO_KEY, FALSE);
    PutKeyText(&kw, prec->pszFileName, FALSE);
    PutKeyText(&kw, prec->pszDirectory, FALSE);
    return kw.cbWhole;
}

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

// The container sorts by the keys; the comparator decides only between
// keys too long for it to keep whole.
static VOID SortByKeys(HWND hwndCnr, PFNCNRSORT pfnCompare, PFNCNRSORTKEY pfnKey, PVOID pStorage)
{
    CNRSORTKEY sk = {sizeof(CNRSORTKEY), pfnCompare, pfnKey, pStorage};
    WinSendMsg(hwndCnr, CM_SORTRECORDBYKEY, MPFROMP(&sk), 0);
}

VOID SortFileList(HWND hwndCnr)
{
    SetWaitPointer(TRUE);
    SortByKeys(hwndCnr, CompareSortKeys, MakeSortKeysKey, NULL);
    SetWaitPointer(FALSE);
}

VOID QuickSortFileList(HWND hwndCnr, ULONG idCommand)
{
    SortByKeys(hwndCnr, CompareQuickKey, MakeQuickKeyKey, &idCommand);
}

VOID SetListComparator(HWND hwndCnr, BOOL fAutoSort)
{
    CNRINFO ci = {};
    ci.cb = sizeof(CNRINFO);
    ci.pSortRecord = fAutoSort ? (PVOID)CompareSortKeys : NULL;
    WinSendMsg(hwndCnr, CM_SETCNRINFO, &ci, MPFROMLONG(CMA_PSORTRECORD));
    if (fAutoSort)
        WinSendMsg(hwndCnr, CM_SETSORTKEY, MPFROMP((PVOID)MakeSortKeysKey), 0);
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
    SetListComparator(hwndCnr, fOn);
}
