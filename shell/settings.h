// The settings record WINFO and the profile keys: loaded at start-up,
// changed in place by the menus, the notebook and the Print dialog, and
// written only by the explicit saves.
#pragma once

#include "os2.h"

// The 340-byte settings record. In memory it is this structure; in the
// profile it is written and read field by field, little-endian.
typedef struct _WINFO {
    SWP swpFrame;
    FATTRS fattrsList;
    FIXED fxListPointSize;
    FATTRS fattrsStatus;
    FIXED fxStatusPointSize;
    FATTRS fattrsPrint;
    FIXED fxPrintPointSize;
    FATTRS fattrsSpare;
    FIXED fxSparePointSize;
    LONG clrStatusBackground;
    LONG clrStatusText;
    LONG clrSpare1;
    LONG clrSpare2;
    ULONG flOptions;
    ULONG flView;
    LONG cxSplitBar;
    ULONG idSplitAfter;
    ULONG aidSortField[4];
    ULONG afSortDescending[4];
} WINFO, *PWINFO;

#define CB_WINFO 340

// flOptions: options, status panels, detail columns.
#define WO_PROMPTBROWSERS 0x00000001
#define WO_APPEND 0x00000002
#define WO_AUTOSORT 0x00000004
#define WO_DATETIME 0x00000010
#define WO_DISKUSAGE 0x00000020
#define WO_DISKGRAPH 0x00000040
#define WO_MONITOR 0x00000080
#define WO_SINGLESEL 0x00000100
#define WO_SUMMARY 0x00000200
#define WO_COL_ICON 0x00010000
#define WO_COL_FILE 0x00020000
#define WO_COL_DIRECTORY 0x00040000
#define WO_COL_SUBJECT 0x00080000
#define WO_COL_KEYPHRASES 0x00100000
#define WO_COL_COMMENTS 0x00200000
#define WO_COL_SIZE 0x00400000
#define WO_COL_DATE 0x00800000
#define WO_COL_TIME 0x01000000

// flView: the list view (exactly one of the six low bits) and print columns.
#define WV_ICON 0x00000001
#define WV_NAME 0x00000002
#define WV_TEXT 0x00000004
#define WV_DETAILS 0x00000008
#define WV_NAMEFLOWED 0x00000010
#define WV_TEXTFLOWED 0x00000020
#define WV_VIEWKEEP 0x000000C0 // reserved bits kept when the view changes
#define WV_PRINT_FILE 0x00000200
#define WV_PRINT_DIRECTORY 0x00000400
#define WV_PRINT_SUBJECT 0x00000800
#define WV_PRINT_KEYPHRASES 0x00001000
#define WV_PRINT_COMMENTS 0x00002000
#define WV_PRINT_SIZE 0x00004000
#define WV_PRINT_DATE 0x00008000
#define WV_PRINT_TIME 0x00010000

// Sort fields (aidSortField) and split columns (idSplitAfter).
#define SORT_FILENAME 1801
#define SORT_DIRECTORY 1802
#define SORT_SUBJECT 1803
#define SORT_KEYPHRASES 1804
#define SORT_COMMENTS 1805
#define SORT_SIZE 1806
#define SORT_DATE 1807
#define SORT_TIME 1808
#define SPLIT_FILENAME 1811
#define SPLIT_DIRECTORY 1812
#define SPLIT_SUBJECT 1813
#define SPLIT_KEYPHRASES 1814
#define SPLIT_COMMENTS 1815
#define SPLIT_SIZE 1816
#define SPLIT_DATE 1817
#define SPLIT_TIME 1818

#define VERREL_CURRENT 0x00010001

extern WINFO winfo;      // the one settings record of the run
extern ULONG ulVersion;  // the version word, written into files-list files

// Profile application and keys of the private profile.
#define PRF_APP "Tarnwick"
#define PRF_KEY_WINFO "Winfo"
#define PRF_KEY_VERREL "VerRel"
#define PRF_KEY_PROGS "Progs"
#define PRF_KEY_HIST "Hist"
#define PRF_KEY_FIND "Find"
#define PRF_KEY_PRTQUEUE "PrtQueue"
#define PRF_KEY_PRTTITLE "PrtTitle"
#define PRF_KEY_INILOC "INILoc"

VOID LoadSettings(HWND hwndClient, PWINFO pwinfo);
// Stores the window's settings in "Winfo"; FALSE when they could not be
// written.
BOOL SaveWindow(HWND hwndClient, HWND hwndList, PWINFO pwinfo);
// Tells the user that pszLost (a plural noun phrase, as "the window
// settings") could not be written to the private profile.
VOID ReportSettingsNotWritten(HWND hwndOwner, PCSZ pszLost);
BOOL QueryFontDefaults(HWND hwnd, FATTRS *pfattrs, PFIXED pfxPointSize);
VOID LoadHistory(VOID);
BOOL SaveHistory(VOID);
VOID LoadFindList(VOID);
BOOL SaveFindList(VOID);

// The stored form of WINFO: exactly CB_WINFO bytes, little-endian.
VOID PackWinfo(const WINFO *pwinfo, BYTE *pb);
VOID UnpackWinfo(const BYTE *pb, ULONG cb, PWINFO pwinfo);
