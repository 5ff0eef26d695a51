// Ids shared by the test script and the test code.
#pragma once

#define ID_MAIN 256
#define ID_POPUP 262
#define ID_DLG 1600
#define ID_HELPTABLE 261
#define ID_BITMAP 300

#define IDM_FILE 0x100
#define IDM_OPEN (IDM_FILE + 1)
// The low bits of IDM_FILE are clear, so the | adds: 0x100 | 0x02 is 0x102.
#define IDM_EXIT (IDM_FILE | 0x02)
#define IDM_OPTIONS 0x200
#define IDM_APPEND (IDM_OPTIONS + 1)
#define IDM_SORT (IDM_OPTIONS + 2)
#define IDM_VIEW (IDM_OPTIONS + 3)
// Built on an id that is itself derived: (0x200 + 3) * 2 is 0x406, or 1030.
#define IDM_ICONS (IDM_VIEW * 2)
#define IDM_HELP 990
#define IDM_HELPINDEX 991
#define IDM_HIST1 650
#define IDM_DELETE 603

#define ID_PATTERN 1601
#define ID_SUBDIRS 1602
#define ID_SPIN 1603
#define ID_INNER 1604
#define ID_INNERBTN 1605
#define ID_LIST 1606

#define IDS_TABS 1
#define IDS_CONCAT 2
#define IDS_INCLUDED 3
