// The program entries of the launcher: one record per utility or browser,
// all of them in one list that starts at the sentinel progHead. The order of
// the utilities in the list is the order of their buttons in the first row,
// and likewise the browsers in the second.
#pragma once

#include "os2.h"

// flEntry: exactly one of PE_UTILITY and PE_BROWSER is set in every entry
// the program makes.
#define PE_UTILITY 0x00000001
#define PE_BROWSER 0x00000002
#define PE_PASSALL 0x00000004 // a browser starts once with all its files

// Button ids (and command ids) are IDB_PROGRAM plus a counter, given anew at
// every start.
#define IDB_PROGRAM 7000

// One entry. Every string is a heap block of its own that the entry owns.
typedef struct _PROGENTRY {
    struct _PROGENTRY *pPrev; // set when appended; not kept up afterwards
    struct _PROGENTRY *pNext; // NULL for the last entry
    PSZ pszExe;
    PSZ pszFileMask;  // the browser's file-dialog mask; "*" for a new entry
    PSZ pszParams;    // may hold one prompt part in square brackets
    PSZ pszWorkDir;   // empty: none given
    PSZ pszOpenDir;   // where the browser's file dialog opens
    PSZ pszTitle;
    PSZ pszIconFile;  // empty: the executable's own icon
    ULONG flEntry;
    HWND hwndButton;
    USHORT idButton;  // window id and command id of the button
    USHORT idSession; // session kind, as the id of its radio button
} PROGENTRY, *PPROGENTRY;

// The sentinel of the program list: no content, its pNext is the first
// entry. progTail is the last entry, or &progHead while the list is empty.
extern PROGENTRY progHead;
extern PPROGENTRY progTail;
// The entries of each kind: the buttons of the first and the second row.
extern LONG cUtilities, cBrowsers;

// The counter of the ids handed out at this start.
extern USHORT cProgIds;

// The entry after pPrev in list order, the first for NULL; NULL at the end.
PPROGENTRY NextProgramEntry(PPROGENTRY pPrev);

// Appends a new entry for the executable pszExe with its button (a child
// of hwndParent, id idButton) and counts it in its row. A missing
// executable brings up the question whether to discard the entry; NULL
// when the user discards it or memory runs out. The new entry's title is
// the executable, its file mask "*", its other strings empty.
PPROGENTRY CreateProgramEntry(HWND hwndParent, USHORT idButton, PCSZ pszExe, ULONG flEntry);

// Copies the strings into the entry, sets its session kind and gives its
// button the icon of pszIconFile, or of the executable while that is empty.
// FALSE when memory ran out; the strings not copied keep their old text.
BOOL SetProgramEntry(PPROGENTRY pEntry, PCSZ pszTitle, PCSZ pszWorkDir, PCSZ pszOpenDir, PCSZ pszFileMask,
                     PCSZ pszParams, PCSZ pszIconFile, USHORT idSession);

// The file whose icon the entry's button shows.
PCSZ ButtonIconPath(PPROGENTRY pEntry);

// Frees every entry (their buttons go with the main window) and empties the
// list and the row counts.
VOID FreeProgramList(VOID);
// Frees one entry that is no longer in the list (its button already gone).
VOID FreeProgramEntry(PPROGENTRY pEntry);
