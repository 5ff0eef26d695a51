// The program list in the private profile: the "Progs" record, which also
// keeps the four status settings, and the default list of a first start.
// Main thread only.
#pragma once

#include "os2.h"

// The reserved bytes at the head of "Progs", kept as read.
#define CB_PROGSRESERVED 24
// The fixed part of the header besides the reserved bytes and the two
// strings: the refresh interval and the monitored disk.
#define CB_PROGSNUMBERS 8
// The fixed part of an entry besides its seven strings.
#define CB_PROGENTRYFIXED 10

// Reads "Progs" and creates the entries with their buttons (children of
// hwndClient), or builds the default list when there is no "Progs". A record
// that cannot be read whole (its header, or an entry cut or too long) is read
// up to its last complete entry, the user is told, and SaveProgramList leaves
// it as it is for the rest of the session. FALSE when the record could not
// be read.
BOOL LoadProgramList(HWND hwndClient);
// Writes the list and the status settings to "Progs"; FALSE when they
// could not be stored. TRUE without writing when the stored record was
// damaged at load.
BOOL SaveProgramList(VOID);
// TRUE while the stored record is damaged and kept as it is: nothing is
// saved over it.
BOOL IsStoredListKept(VOID);
// Copies the stored record, as the settings file holds it now, into a new
// file beside the settings file (never over an existing one), written out to
// the disk; its drive-form name goes to pszAside (CCHPATHBUF bytes). From
// then on the list is saved again. FALSE, the record still kept, when it
// could not be read or copied whole.
BOOL SetAsideStoredList(PSZ pszAside);
// The default list, made of the system's programs that exist, and the
// default status settings.
BOOL BuildDefaultPrograms(HWND hwndClient);

// One entry as the record holds it; the strings point into the record.
typedef struct _PROGFIELDS {
    PCSZ pszTitle;
    PCSZ pszExe;
    PCSZ pszFileMask;
    PCSZ pszParams;
    PCSZ pszWorkDir;
    PCSZ pszOpenDir;
    PCSZ pszIconFile;
    ULONG flEntry;
    USHORT idSession;
} PROGFIELDS, *PPROGFIELDS;

// The head of the record; the strings point into the record.
typedef struct _PROGSHEADER {
    BYTE abReserved[CB_PROGSRESERVED];
    PCSZ pszMonitorFile;
    PCSZ pszDateTimeFormat;
    ULONG msRefresh;
    ULONG iMonitorDisk;
} PROGSHEADER, *PPROGSHEADER;

// A read position in a record of cb bytes; nothing past cb is ever read.
typedef struct _PROGSREADER {
    const BYTE *pb;
    ULONG cb;
    ULONG ib;
} PROGSREADER, *PPROGSREADER;

// Reads the head; FALSE when the record is too short for it or a string
// lacks its NUL or is longer than a path buffer holds.
BOOL ReadProgsHeader(PPROGSREADER pr, PPROGSHEADER ph);
// Reads the next entry; FALSE at the end of the record or when the rest of
// it is no whole entry.
BOOL ReadProgsEntry(PPROGSREADER pr, PPROGFIELDS pf);
