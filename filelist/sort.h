// Ordering the file list: by the four stored sort keys (the Sort files
// command, and every insertion while auto sort is on) or by one key of the
// Quick menu with fixed tie-breaks. Main thread only, like every sort of
// the list.
#pragma once

#include "os2.h"

// Text order of every text key and of the history lists: bytes compared
// unsigned with only A-Z folded to a-z; the difference of the first folded
// pair that differs, so a prefix sorts first.
SHORT CompareText(PCSZ psz1, PCSZ psz2);
// -1, 0 or 1: year, month, day.
SHORT CompareDates(const CDATE *pDate1, const CDATE *pDate2);
// -1, 0 or 1: hours, minutes, seconds.
SHORT CompareTimes(const CTIME *pTime1, const CTIME *pTime2);

// The comparator of the stored keys (WINFO aidSortField, afSortDescending);
// pStorage is not used. A key code outside 1801-1808 compares equal.
SHORT EXPENTRY CompareSortKeys(PRECORDCORE p1, PRECORDCORE p2, PVOID pStorage);
// The comparator of the Quick menu; pStorage points to a ULONG holding the
// command id (1901-1908). Always ascending.
SHORT EXPENTRY CompareQuickKey(PRECORDCORE p1, PRECORDCORE p2, PVOID pStorage);

// The same orders as sort keys for the container (PFNCNRSORTKEY): byte
// strings whose order is the comparator's.
ULONG EXPENTRY MakeSortKeysKey(PRECORDCORE p, PBYTE pbKey, ULONG cbKey, PVOID pStorage);
ULONG EXPENTRY MakeQuickKeyKey(PRECORDCORE p, PBYTE pbKey, ULONG cbKey, PVOID pStorage);

// Command 607: sorts the list by the stored keys under the wait pointer.
VOID SortFileList(HWND hwndCnr);
// Commands 1901-1908: sorts the list once by one key.
VOID QuickSortFileList(HWND hwndCnr, ULONG idCommand);
// Auto sort on or off (command 1024, the settings notebook): the WO_AUTOSORT
// bit, its menu check mark and the list's comparator for insertions.
// Turning it on sorts the list at once through command 607 of the client;
// turning it off leaves the present order.
VOID SetAutoSort(HWND hwndClient, HWND hwndCnr, BOOL fOn);
// The list's comparator for insertions: the stored keys' with auto sort,
// none without.
VOID SetListComparator(HWND hwndCnr, BOOL fAutoSort);
