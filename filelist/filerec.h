// The file list: its records, the container that shows them, the views and
// columns, the selection count and the running totals.
#pragma once

#include "os2.h"

#include <atomic>

// One file of the list: the container's record followed by the file's own
// fields. It lives in memory only, so the extra bytes asked of the
// container come from sizeof. The record owns six heap strings: the five
// below and the one copy of the name that pszIcon, pszText and pszName of
// the core all point to; whoever removes a record frees them first.
typedef struct _FILEREC {
    RECORDCORE recc;
    HPOINTER hptrFileIcon; // as the workplace gave it for the full path; not a copy
    PSZ pszFileName;       // without directory
    PSZ pszDirectory;      // drive and directory with a trailing backslash
    PSZ pszSubject;        // "" when the file has none
    PSZ pszComments;       // lines joined by line feeds
    PSZ pszKeyPhrases;     // lines joined by line feeds
    ULONG cbFile;
    CDATE fileDate;        // last write; the year counts from 1900 (2003 is 103)
    CTIME fileTime;
} FILEREC, *PFILEREC;

#define CB_FILEREC_EXTRA ((ULONG)(sizeof(FILEREC) - sizeof(RECORDCORE)))

// The nine details columns, in column order.
#define COL_ICON 0
#define COL_FILE 1
#define COL_DIRECTORY 2
#define COL_SUBJECT 3
#define COL_KEYPHRASES 4
#define COL_COMMENTS 5
#define COL_SIZE 6
#define COL_DATE 7
#define COL_TIME 8
#define CCOLUMNS 9

// A column of the details view, kept for the life of the list whether it
// is shown or not.
typedef struct _COLUMNENTRY {
    PFIELDINFO column;
    BOOL shown;     // inserted in the container now
    ULONG showBit;  // the WO_COL_* bit of flOptions that keeps it shown
    ULONG printBit; // the WV_PRINT_* bit of flView that prints it
} COLUMNENTRY, *PCOLUMNENTRY;

extern COLUMNENTRY aColumns[CCOLUMNS];

// The "Split After" id of a column is SPLIT_BASE plus its index (the Icon
// column has none).
#define SPLIT_BASE 1810

// The list's own state, kept in the container's QWL_USER word.
#define CNR_SUMMARYUPDATES 0x10000000
typedef struct _CNRSTATE {
    ULONG flags;
    ULONG cSelected;   // records carrying CRA_SELECTED
    PFNWP pfnOldProc;  // the container's procedure under the counter
} CNRSTATE, *PCNRSTATE;

// Files in the list and the sum of their sizes; whoever changes the list
// keeps them equal to the records and invalidates the summary panel. The
// search thread changes them while the main thread shows them.
extern std::atomic<ULONG> listFileCount;
extern std::atomic<ULONG> listTotalBytes;

// Creates the file list (window id 258) as a child of the main client.
HWND CreateFileList(HWND hwndClient);
PFIELDINFO AddDetailColumn(HWND hwndCnr, PCSZ pszTitle, ULONG flTitle, ULONG flData, ULONG offStruct);
// The left window of the split details view ends after pfiLast, x pixels wide.
BOOL SetSplitColumn(HWND hwndCnr, PFIELDINFO pfiLast, LONG x);
// Shows or hides a details column by toggling its WO_COL_* bit; a hidden
// split column hands the split to the nearest shown column on its left.
BOOL ToggleDetailColumn(HWND hwndCnr, ULONG iColumn);
// The present width in pixels of a shown column, 0 for a hidden one.
LONG QueryColumnWidth(HWND hwndCnr, PFIELDINFO pfi);

// The first record for NULL, else the one after prev in item order.
PFILEREC NextRecord(HWND hwndCnr, PFILEREC prev);
// The first selected record for NULL, else the next selected after prev.
PFILEREC NextSelectedRecord(HWND hwndCnr, PFILEREC prev);
ULONG CountSelectedRecords(HWND hwndCnr);
ULONG QuerySelectedCount(HWND hwndCnr);

// The summary-updates bit: cleared while many records change at once.
// Suspend and Resume return the flags as they were.
ULONG SuspendSummaryUpdates(HWND hwndCnr);
ULONG ResumeSummaryUpdates(HWND hwndCnr);
BOOL SummaryUpdatesOn(HWND hwndCnr);
// Counts a selection change from the list's notifications; TRUE when the
// notification was CN_EMPHASIS.
BOOL NoteEmphasisChange(HWND hwndCnr, USHORT usCode, MPARAM mp2);

// A new record, not inserted, with the name and directory copied and
// empty annotations; NULL when memory runs out.
PFILEREC NewFileRecord(HWND hwndCnr, PCSZ pszDirectory, PCSZ pszFileName);
// Frees the strings a record owns and clears its pointers.
VOID FreeRecordStrings(PFILEREC prec);
// Inserts a record at the end (in comparator order when the list sorts
// itself) and adds it to the totals.
BOOL InsertFileRecord(HWND hwndCnr, PFILEREC prec, BOOL fInvalidate);
// Inserts cRecords records chained by recc.preccNextRecord, in chain order,
// with one container message, and adds them all to the totals.
BOOL InsertFileRecords(HWND hwndCnr, PFILEREC precFirst, ULONG cRecords, BOOL fInvalidate);
// Invalidates the summary panel on the list's parent, the main client.
VOID InvalidateSummary(HWND hwndCnr, BOOL fIncludeChildren);

// The full path of a record (directory and name) in a buffer of CCHMAXPATH
// bytes; FALSE when it does not fit a path.
BOOL QueryRecordPath(const FILEREC *prec, PSZ pszPath);
// Takes one record out of the totals and the list, freeing what it owns;
// the caller arranges the list afterwards.
VOID RemoveOneRecord(HWND hwndCnr, PFILEREC prec);
// Removes every record of the list (fAll) or the selected ones.
VOID RemoveFileRecords(BOOL fAll);
// Selects or deselects every record of the list.
VOID SetAllSelected(BOOL fSelect);
// The view commands: sets the view bit of flView and the container's view.
VOID SetListView(HWND hwndCnr, ULONG idCommand);
// Turns single selection on or off with its menu check mark; records
// selected before stay selected.
VOID ToggleSingleSelection(HWND hwndCnr);
