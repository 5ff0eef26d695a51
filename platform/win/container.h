// The container control (WC_CONTAINER): records that the application
// allocates through the container and fills, shown in icon, name, text or
// details view over Qt item views. What the user does reaches the owner as
// WM_CONTROL notifications (CN_* in the high word of mp1), so that a
// subclass procedure of the container sees the messages and the owner the
// notifications as on PM.
//
// Records and FIELDINFO blocks live in memory only and use native pointers:
// the application's own fields follow the RECORDCORE (or MINIRECORDCORE,
// with CCS_MINIRECORDCORE) at offsets taken from sizeof, and
// FIELDINFO.offStruct counts from the start of the record. The structures
// carry the fields of the list, icon and details views; there is no tree
// view.
//
// Threads: the container runs on the window-system thread; records may be
// allocated and inserted from another thread with WinSendMsg. CM_ALLOCRECORD
// from another thread is answered on that thread, without a round trip: it
// does not pass through the window's procedure chain (a subclass sees the
// records when they are inserted).
#pragma once

#include "os2def.h"
#include "drg/drg.h"

// ---------------------------------------------------------------------------
// Styles

#define CCS_EXTENDSEL 0x00000001L
#define CCS_MULTIPLESEL 0x00000002L
#define CCS_SINGLESEL 0x00000004L
#define CCS_AUTOPOSITION 0x00000008L
#define CCS_VERIFYPOINTERS 0x00000010L
#define CCS_READONLY 0x00000020L
#define CCS_MINIRECORDCORE 0x00000040L

// ---------------------------------------------------------------------------
// Messages

#define CM_ALLOCDETAILFIELDINFO 0x0330
#define CM_ALLOCRECORD 0x0331
#define CM_ARRANGE 0x0332
#define CM_FREEDETAILFIELDINFO 0x0335
#define CM_FREERECORD 0x0336
#define CM_INSERTDETAILFIELDINFO 0x0338
#define CM_INSERTRECORD 0x0339
#define CM_INVALIDATEDETAILFIELDINFO 0x033a
#define CM_INVALIDATERECORD 0x033b
#define CM_QUERYCNRINFO 0x033d
#define CM_QUERYDETAILFIELDINFO 0x033e
#define CM_QUERYRECORD 0x0340
#define CM_QUERYRECORDEMPHASIS 0x0341
#define CM_REMOVEDETAILFIELDINFO 0x0345
#define CM_REMOVERECORD 0x0346
#define CM_SETCNRINFO 0x0349
#define CM_SETRECORDEMPHASIS 0x034a
#define CM_SORTRECORD 0x034b
// Our own: sorting by keys (see CNRSORTKEY).
#define CM_SORTRECORDBYKEY 0x03a0
#define CM_SETSORTKEY 0x03a1

// Notification codes (WM_CONTROL, high word of mp1).
#define CN_DRAGAFTER 101
#define CN_DRAGLEAVE 102
#define CN_DRAGOVER 103
#define CN_DROP 104
#define CN_DROPHELP 105
#define CN_ENTER 106
#define CN_INITDRAG 107
#define CN_EMPHASIS 108
#define CN_KILLFOCUS 109
#define CN_SETFOCUS 110
#define CN_SCROLL 111
#define CN_HELP 115
#define CN_CONTEXTMENU 116

// ---------------------------------------------------------------------------
// Command words

// Positions (RECORDINSERT.pRecordOrder, FIELDINFOINSERT.pFieldInfoOrder,
// CM_QUERYRECORD, CM_QUERYRECORDEMPHASIS, CM_QUERYDETAILFIELDINFO).
#define CMA_TOP 0x0001
#define CMA_BOTTOM 0x0002
#define CMA_FIRST 0x0010
#define CMA_LAST 0x0020
#define CMA_END 0x0040
#define CMA_PREV 0x0080
#define CMA_NEXT 0x0100
// CM_QUERYDETAILFIELDINFO: the column's present width in pixels instead of
// a column.
#define CMA_FIELDWIDTH 0x0200

// CM_QUERYRECORD search order.
#define CMA_ITEMORDER 0x0001
#define CMA_ZORDER 0x0008

// CM_REMOVERECORD, CM_REMOVEDETAILFIELDINFO.
#define CMA_FREE 0x0001
#define CMA_INVALIDATE 0x0002

// CM_INVALIDATERECORD.
#define CMA_ERASE 0x0001
#define CMA_REPOSITION 0x0002
#define CMA_NOREPOSITION 0x0004
#define CMA_TEXTCHANGED 0x0008

// CM_SETCNRINFO: which CNRINFO fields to take.
#define CMA_CNRTITLE 0x0001
#define CMA_DELTA 0x0002
#define CMA_FLWINDOWATTR 0x0004
#define CMA_LINESPACING 0x0008
#define CMA_PFIELDINFOLAST 0x0010
#define CMA_PSORTRECORD 0x0020
#define CMA_PTLORIGIN 0x0040
#define CMA_SLBITMAPORICON 0x0080
#define CMA_XVERTSPLITBAR 0x0100
#define CMA_PFIELDINFOOBJECT 0x0200

// ---------------------------------------------------------------------------
// Record attributes (RECORDCORE.flRecordAttr)

#define CRA_SELECTED 0x00000001L
#define CRA_TARGET 0x00000002L
#define CRA_CURSORED 0x00000004L
#define CRA_INUSE 0x00000008L
#define CRA_FILTERED 0x00000010L
#define CRA_DROPONABLE 0x00000020L
#define CRA_RECORDREADONLY 0x00000040L
#define CRA_DISABLED 0x00001000L
#define CRA_SOURCE 0x00004000L

// ---------------------------------------------------------------------------
// Views and window attributes (CNRINFO.flWindowAttr)

#define CV_TEXT 0x00000001L
#define CV_NAME 0x00000002L
#define CV_ICON 0x00000004L
#define CV_DETAIL 0x00000008L
#define CV_FLOW 0x00000010L
#define CV_MINI 0x00000020L

#define CA_CONTAINERTITLE 0x00000200L
#define CA_TITLESEPARATOR 0x00000400L
#define CA_TITLELEFT 0x00000800L
#define CA_TITLERIGHT 0x00001000L
#define CA_TITLECENTER 0x00002000L
#define CA_OWNERDRAW 0x00004000L
#define CA_DETAILSVIEWTITLES 0x00008000L
#define CA_ORDEREDTARGETEMPH 0x00010000L
#define CA_MIXEDTARGETEMPH 0x00200000L

// ---------------------------------------------------------------------------
// Details columns (FIELDINFO.flData and flTitle)

#define CFA_LEFT 0x00000001L
#define CFA_RIGHT 0x00000002L
#define CFA_CENTER 0x00000004L
#define CFA_TOP 0x00000008L
#define CFA_VCENTER 0x00000010L
#define CFA_BOTTOM 0x00000020L
#define CFA_INVISIBLE 0x00000040L
#define CFA_BITMAPORICON 0x00000100L
#define CFA_SEPARATOR 0x00000200L
#define CFA_HORZSEPARATOR 0x00000400L
#define CFA_STRING 0x00000800L
#define CFA_OWNER 0x00001000L
#define CFA_DATE 0x00002000L
#define CFA_TIME 0x00004000L
#define CFA_FIREADONLY 0x00008000L
#define CFA_FITITLEREADONLY 0x00010000L
#define CFA_ULONG 0x00020000L

// ---------------------------------------------------------------------------
// Records and structures

typedef struct _CDATE {
    UCHAR day;
    UCHAR month;
    USHORT year;
} CDATE, *PCDATE;

typedef struct _CTIME {
    UCHAR hours;
    UCHAR minutes;
    UCHAR seconds;
    UCHAR ucReserved;
} CTIME, *PCTIME;

// The head of every record of a container without CCS_MINIRECORDCORE.
// pszIcon is the text of icon view, pszName of name view, pszText of text
// view.
typedef struct _RECORDCORE {
    ULONG cb;
    ULONG flRecordAttr;
    POINTL ptlIcon;
    struct _RECORDCORE *preccNextRecord;
    PSZ pszIcon;
    HPOINTER hptrIcon;
    HPOINTER hptrMiniIcon;
    PSZ pszText;
    PSZ pszName;
} RECORDCORE, *PRECORDCORE;

// The head of every record of a container with CCS_MINIRECORDCORE: the
// first fields of RECORDCORE; pszIcon is the text of every view.
typedef struct _MINIRECORDCORE {
    ULONG cb;
    ULONG flRecordAttr;
    POINTL ptlIcon;
    struct _MINIRECORDCORE *preccNextRecord;
    PSZ pszIcon;
    HPOINTER hptrIcon;
} MINIRECORDCORE, *PMINIRECORDCORE;

typedef struct _RECORDINSERT {
    ULONG cb;
    PRECORDCORE pRecordOrder; // CMA_FIRST, CMA_END or the record to follow
    PRECORDCORE pRecordParent; // NULL: there is no tree view
    ULONG fInvalidateRecord;
    ULONG zOrder;
    ULONG cRecordsInsert;
} RECORDINSERT, *PRECORDINSERT;

// One details column. pTitleData is a string (or an icon handle with
// CFA_BITMAPORICON in flTitle); cxWidth 0 sizes the column to its contents.
typedef struct _FIELDINFO {
    ULONG cb;
    ULONG flData;
    ULONG flTitle;
    PVOID pTitleData;
    ULONG offStruct;
    PVOID pUserData;
    struct _FIELDINFO *pNextFieldInfo;
    ULONG cxWidth;
} FIELDINFO, *PFIELDINFO;

typedef struct _FIELDINFOINSERT {
    ULONG cb;
    PFIELDINFO pFieldInfoOrder; // CMA_FIRST, CMA_END or the column to follow
    ULONG fInvalidateFieldInfo;
    ULONG cFieldInfoInsert;
} FIELDINFOINSERT, *PFIELDINFOINSERT;

// Compares two records for CM_SORTRECORD and CNRINFO.pSortRecord: below 0
// when the first belongs before the second, 0 when equal.
typedef SHORT(EXPENTRY *PFNCNRSORT)(PRECORDCORE p1, PRECORDCORE p2, PVOID pStorage);

// The sort key of a record under a comparator, as strxfrm's key goes with
// strcoll: a byte string whose order (bytes compared unsigned, a prefix
// first) is the comparator's order, so that a sort compares keys kept side
// by side instead of calling the comparator on records spread over memory.
// Writes at most cbKey bytes of the key to pbKey and returns its whole
// length; keys that agree as far as they were kept go to the comparator.
typedef ULONG(EXPENTRY *PFNCNRSORTKEY)(PRECORDCORE p, PBYTE pbKey, ULONG cbKey, PVOID pStorage);

// A comparator and its key function; pStorage is passed to both.
typedef struct _CNRSORTKEY {
    ULONG cb;
    PFNCNRSORT pfnCompare;
    PFNCNRSORTKEY pfnKey;
    PVOID pStorage;
} CNRSORTKEY, *PCNRSORTKEY;

// The container's settings. xVertSplitbar is the width in pixels of the
// left window of the split details view (the columns up to pFieldInfoLast);
// a negative value sizes it to those columns. Without the tree fields the
// record is small enough that a byte count of 92 covers it whole.
typedef struct _CNRINFO {
    ULONG cb;
    PVOID pSortRecord; // a PFNCNRSORT or NULL
    PFIELDINFO pFieldInfoLast;
    PFIELDINFO pFieldInfoObject;
    PSZ pszCnrTitle;
    ULONG flWindowAttr;
    POINTL ptlOrigin;
    ULONG cDelta;
    ULONG cRecords;
    SIZEL slBitmapOrIcon;
    LONG cyLineSpacing;
    ULONG cFields;
    LONG xVertSplitbar;
} CNRINFO, *PCNRINFO;

// mp2 of CN_EMPHASIS: one notification per record and attribute changed.
typedef struct _NOTIFYRECORDEMPHASIS {
    HWND hwndCnr;
    PRECORDCORE pRecord;
    ULONG fEmphasisMask;
} NOTIFYRECORDEMPHASIS, *PNOTIFYRECORDEMPHASIS;

// mp2 of CN_ENTER: fKey TRUE for the Enter key (the cursored record),
// FALSE for a double click (the record under the pointer, or NULL).
typedef struct _NOTIFYRECORDENTER {
    HWND hwndCnr;
    ULONG fKey;
    PRECORDCORE pRecord;
} NOTIFYRECORDENTER, *PNOTIFYRECORDENTER;

// mp2 of CN_INITDRAG: the user began to drag with the mouse over pRecord
// (NULL over empty space); x and y are the pointer on the desktop, cx and
// cy its offset from the record's corner.
typedef struct _CNRDRAGINIT {
    HWND hwndCnr;
    PRECORDCORE pRecord;
    LONG x;
    LONG y;
    LONG cx;
    LONG cy;
} CNRDRAGINIT, *PCNRDRAGINIT;

// mp2 of CN_DRAGOVER, CN_DRAGAFTER, CN_DRAGLEAVE and CN_DROP: the drag and
// the record under the pointer (NULL over empty space).
typedef struct _CNRDRAGINFO {
    PDRAGINFO pDragInfo;
    PRECORDCORE pRecord;
} CNRDRAGINFO, *PCNRDRAGINFO;

// Message parameters, for reference:
//  CM_ALLOCRECORD          mp1 extra bytes, mp2 count: the first record,
//                          the others linked by preccNextRecord; zeroed
//                          but for cb.
//  CM_FREERECORD           mp1 array of records not inserted, mp2 count.
//  CM_INSERTRECORD         mp1 first record, mp2 PRECORDINSERT: the record
//                          count, 0 on error. With a comparator set (CNRINFO
//                          pSortRecord) each record is placed after the
//                          records that compare equal to it, whatever the
//                          order asked for.
//  CM_REMOVERECORD         mp1 array of records, mp2 (count, CMA_FREE |
//                          CMA_INVALIDATE); count 0 removes every record:
//                          the records left, -1 on error. No CN_EMPHASIS
//                          follows the removal of a selected record.
//  CM_QUERYRECORD          mp1 reference record, mp2 (CMA_FIRST | CMA_LAST |
//                          CMA_NEXT | CMA_PREV, CMA_ITEMORDER): a record or
//                          NULL (also for a reference that is not here).
//  CM_QUERYRECORDEMPHASIS  mp1 CMA_FIRST or the record to search after, mp2
//                          attributes: the next record carrying them all.
//  CM_SETRECORDEMPHASIS    mp1 record, mp2 (TRUE or FALSE, attributes): a
//                          CN_EMPHASIS for each record whose attributes
//                          changed; with CCS_SINGLESEL selecting a record
//                          deselects the one selected before.
//  CM_INVALIDATERECORD     mp1 array of records, mp2 (count, CMA_*): count 0
//                          redraws every record.
//  CM_SORTRECORD           mp1 PFNCNRSORT, mp2 storage passed to it: a
//                          stable sort.
//  CM_SORTRECORDBYKEY      mp1 PCNRSORTKEY: the order CM_SORTRECORD gives
//                          with its pfnCompare and pStorage, found by keys.
//  CM_SETSORTKEY           mp1 PFNCNRSORTKEY or NULL: the key function of
//                          the present CNRINFO pSortRecord (pStorage NULL),
//                          used to place many inserted records at once;
//                          setting pSortRecord again drops it.
//  CM_ARRANGE              lays the records out anew.
//  CM_SETCNRINFO           mp1 PCNRINFO, mp2 CMA_* of the fields to take.
//  CM_QUERYCNRINFO         mp1 PCNRINFO, mp2 byte count: bytes copied.
//  CM_ALLOCDETAILFIELDINFO mp1 count: the first FIELDINFO, the others
//                          linked by pNextFieldInfo.
//  CM_INSERTDETAILFIELDINFO mp1 first FIELDINFO, mp2 PFIELDINFOINSERT: the
//                          column count, 0 on error.
//  CM_REMOVEDETAILFIELDINFO mp1 array of FIELDINFO, mp2 (count, CMA_FREE |
//                          CMA_INVALIDATE): the columns left, -1 on error;
//                          without CMA_FREE the FIELDINFO can be inserted
//                          again.
//  CM_FREEDETAILFIELDINFO  mp1 array of FIELDINFO not inserted, mp2 count.
//  CM_INVALIDATEDETAILFIELDINFO redraws the details view with the present
//                          record values and column widths.
//  CM_QUERYDETAILFIELDINFO mp1 reference column, mp2 CMA_FIRST | CMA_LAST |
//                          CMA_NEXT | CMA_PREV: a column or NULL;
//                          CMA_FIELDWIDTH: the width of mp1 in pixels.
//
// Notifications: CN_EMPHASIS (PNOTIFYRECORDEMPHASIS), CN_ENTER
// (PNOTIFYRECORDENTER; the Enter key goes on to the dialog that holds the
// container unless the owner answers TRUE), CN_CONTEXTMENU (the record
// under the pointer, or the cursored record from the keyboard; NULL over
// empty space), CN_HELP (the cursored record or NULL).
//
// Drag and drop: a left-button drag that begins on a record sends
// CN_INITDRAG (PCNRDRAGINIT); the owner starts DrgDrag if it wants. A drag
// over the container (DM_DRAGOVER) asks the owner with CN_DRAGOVER, or
// CN_DRAGAFTER with CA_ORDEREDTARGETEMPH (PCNRDRAGINFO), whose reply is the
// container's; the record under the pointer shows target emphasis
// (CRA_TARGET) meanwhile. DM_DRAGLEAVE gives CN_DRAGLEAVE and DM_DROP
// gives CN_DROP.
//
// Dates (CFA_DATE) and times (CFA_TIME) follow the country information
// (DosQueryCtryInfo). A date is its three numbers in the country's order
// (fsDateFmt 0 month-day-year, 1 day-month-year, 2 year-month-day) joined
// by szDateSeparator; the first number is shown as it is and the other two
// with at least two digits (3/05/1999, 12/15/2026, 5.03.1999, 1999-03-05),
// the rule the application's own dates follow; a CDATE year below 1900
// counts from 1900. A time is hours, minutes and seconds
// joined by szTimeSeparator, minutes and seconds with two digits; fsTimeFmt
// 0 gives the 12-hour clock (hours 1 to 12 unpadded, " AM" or " PM"),
// any other value the 24-hour clock with unpadded hours.
