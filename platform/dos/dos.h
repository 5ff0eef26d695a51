// The control-program calls (Dos*) on Linux: drives and paths, files and
// their extended attributes, directory search, disk space, date and time,
// memory, threads and event semaphores, and the country information.
//
// Drives are the symbolic links in the root's dosdevices/ folder (see
// dos/drives.h); a path is "X:\dir\name" with at most 259 bytes, '/' is
// accepted as a separator, and a path without a drive or not starting with
// a backslash resolves against the emulated current drive and that drive's
// own current directory (process-wide state, never the Linux chdir). Names
// are looked up exactly first and then component by component without regard
// to ASCII case; created names keep the case given.
//
// Every call returns NO_ERROR or one of the ERROR_* codes below. All calls are
// thread-safe; a file or search handle is meant to be used by one thread at a
// time, as on OS/2.
#pragma once

#include "os2def.h"

// ---------------------------------------------------------------------------
// Error codes
// ---------------------------------------------------------------------------
#define NO_ERROR 0
#define ERROR_INVALID_FUNCTION 1       // the call does not apply to this object
#define ERROR_FILE_NOT_FOUND 2         // the last component of the path does not exist
#define ERROR_PATH_NOT_FOUND 3         // a directory of the path does not exist or is a file
#define ERROR_TOO_MANY_OPEN_FILES 4    // the process ran out of file descriptors
#define ERROR_ACCESS_DENIED 5          // no permission, a read-only file, a directory where a file is needed
#define ERROR_INVALID_HANDLE 6         // not a handle of an open file, search or semaphore
#define ERROR_NOT_ENOUGH_MEMORY 8      // an allocation failed
#define ERROR_INVALID_ACCESS 12        // an open mode that does not exist
#define ERROR_INVALID_DATA 13          // a stored file (a profile) whose text cannot be parsed
#define ERROR_INVALID_DRIVE 15         // no such drive letter in the root's dosdevices/
#define ERROR_NOT_SAME_DEVICE 17       // a move between two drive letters or two Linux file systems
#define ERROR_NO_MORE_FILES 18         // the search has no (more) matching entries
#define ERROR_WRITE_PROTECT 19         // the file system is mounted read-only
#define ERROR_NOT_READY 21             // the drive's target folder does not exist
#define ERROR_GEN_FAILURE 31           // an input/output error of the file system
#define ERROR_SHARING_VIOLATION 32     // another handle of this process denies the access
#define ERROR_NOT_SUPPORTED 50         // a feature this platform does not emulate
#define ERROR_BAD_NETPATH 53           // a UNC name (\\server\share): there is no network redirector
#define ERROR_CANNOT_MAKE 82           // a file could not be created
#define ERROR_INVALID_PARAMETER 87     // a null pointer, a flag that does not exist, a bad size
#define ERROR_TOO_MANY_SEMAPHORES 100  // the process holds 65535 event semaphores
#define ERROR_OPEN_FAILED 110          // DosOpen: the open action forbids this case (exists / new)
#define ERROR_BUFFER_OVERFLOW 111      // the caller's buffer is too small for one entry or the result
#define ERROR_DISK_FULL 112            // no space left (or the quota is used up)
#define ERROR_NO_MORE_SEARCH_HANDLES 113 // too many open searches
#define ERROR_INVALID_NAME 123         // an empty name or one that cannot be expressed
#define ERROR_INVALID_LEVEL 124        // an information level this call does not know
#define ERROR_NEGATIVE_SEEK 131        // DosSetFilePtr before the start of the file
#define ERROR_DIR_NOT_EMPTY 145        // a directory still holds entries
#define ERROR_FILENAME_EXCED_RANGE 206 // the path (or its full form) is longer than 259 bytes
#define ERROR_INVALID_EA_NAME 254      // an EA name that is empty or longer than 250 bytes
#define ERROR_EA_LIST_INCONSISTENT 255 // an FEA2LIST or GEA2LIST whose lengths do not add up
#define ERROR_EAS_DIDNT_FIT 275        // the file system has no room for the EA (or the value is over 65535 bytes)
#define ERROR_EAS_NOT_SUPPORTED 282    // the file system has no user extended attributes
#define ERROR_TOO_MANY_POSTS 298       // an event semaphore was posted 65535 times without reset
#define ERROR_ALREADY_POSTED 299       // DosPostEventSem: it was posted already (the post still counts)
#define ERROR_ALREADY_RESET 300        // DosResetEventSem: it was not posted
#define ERROR_SEM_BUSY 301             // DosCloseEventSem while a thread waits on it
#define ERROR_INVALID_THREADID 309     // DosWaitThread: no thread of _beginthread has that id, or it is the caller
#define ERROR_THREAD_NOT_TERMINATED 294 // DosWaitThread with DCWW_NOWAIT: the thread still runs
#define ERROR_NLS_NO_CTRY_CODE 396     // DosQueryCtryInfo for a country other than the current one
#define ERROR_INVALID_ADDRESS 487      // DosFreeMem of a block DosAllocMem did not give
#define ERROR_TIMEOUT 640              // DosWaitEventSem: the time ran out

// ---------------------------------------------------------------------------
// Limits and shared records
// ---------------------------------------------------------------------------
#define CCHMAXPATH 260     // a full path including its NUL
#define CCHMAXPATHCOMP 256 // one name component including its NUL

// File attributes; the MUST_HAVE_ bits select by attribute in DosFindFirst.
#define FILE_NORMAL 0x0000
#define FILE_READONLY 0x0001 // the user cannot write the file (its permission bits)
#define FILE_HIDDEN 0x0002   // the name begins with '.'
#define FILE_SYSTEM 0x0004   // not a regular file or directory: a device, socket or pipe
#define FILE_DIRECTORY 0x0010
#define FILE_ARCHIVED 0x0020
#define MUST_HAVE_READONLY (FILE_READONLY << 8)
#define MUST_HAVE_HIDDEN (FILE_HIDDEN << 8)
#define MUST_HAVE_SYSTEM (FILE_SYSTEM << 8)
#define MUST_HAVE_DIRECTORY (FILE_DIRECTORY << 8)
#define MUST_HAVE_ARCHIVED (FILE_ARCHIVED << 8)

// Information levels.
#define FIL_STANDARD 1         // FILESTATUS3 / FILEFINDBUF3
#define FIL_QUERYEASIZE 2      // FILESTATUS4; with DosSetPathInfo: set EAs from an EAOP2
#define FIL_QUERYEASFROMLIST 3 // EAOP2: GEA2LIST in, FEA2LIST out
#define FIL_QUERYFULLNAME 5    // DosQueryPathInfo: the fully qualified drive form of the path

typedef struct _FILESTATUS3 {
    FDATE fdateCreation; // Linux keeps no creation time: the last-write time
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;      // 0xFFFFFFFF for files of 4 GB and more
    ULONG cbFileAlloc; // bytes the file occupies on disk, likewise capped
    ULONG attrFile;
} FILESTATUS3, *PFILESTATUS3;

typedef struct _FILESTATUS4 {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
    ULONG cbList; // bytes of an FEA2LIST holding every EA of the file with its value
} FILESTATUS4, *PFILESTATUS4;

// One entry of a directory search. With more than one entry per call the
// entries follow each other, each starting on a 4-byte boundary and linked by
// oNextEntryOffset (0 in the last).
typedef struct _FILEFINDBUF3 {
    ULONG oNextEntryOffset;
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
    UCHAR cchName;
    CHAR achName[CCHMAXPATHCOMP];
} FILEFINDBUF3, *PFILEFINDBUF3;

// ---------------------------------------------------------------------------
// Extended attributes: each EA is the Linux extended attribute "user." + its
// name, holding the EA's value bytes unchanged (type word first). Lists are
// variable-length records that start on 4-byte boundaries and are linked by
// oNextEntryOffset (0 in the last); cbList counts the whole list.
// ---------------------------------------------------------------------------
#define EAT_BINARY 0xFFFE
#define EAT_ASCII 0xFFFD
#define EAT_BITMAP 0xFFFB
#define EAT_METAFILE 0xFFFA
#define EAT_ICON 0xFFF9
#define EAT_EA 0xFFEE
#define EAT_MVMT 0xFFDF
#define EAT_MVST 0xFFDE
#define EAT_ASN1 0xFFDD

#define FEA_NEEDEA 0x80 // accepted and not kept: Linux has no such flag

typedef struct _FEA2 {
    ULONG oNextEntryOffset;
    BYTE fEA;
    BYTE cbName;   // name length without its NUL
    USHORT cbValue; // with DosSetPathInfo, 0 removes the EA
    CHAR szName[1]; // the name, its NUL, then cbValue bytes of value
} FEA2, *PFEA2;

typedef struct _FEA2LIST {
    ULONG cbList;
    FEA2 list[1];
} FEA2LIST, *PFEA2LIST;

typedef struct _GEA2 {
    ULONG oNextEntryOffset;
    BYTE cbName;
    CHAR szName[1];
} GEA2, *PGEA2;

typedef struct _GEA2LIST {
    ULONG cbList;
    GEA2 list[1];
} GEA2LIST, *PGEA2LIST;

// On input fpFEA2List->cbList is the size of the caller's buffer; on output it
// is the size used. oError receives the offset of a failing list entry.
typedef struct _EAOP2 {
    PGEA2LIST fpGEA2List;
    PFEA2LIST fpFEA2List;
    ULONG oError;
} EAOP2, *PEAOP2;

typedef FEA2 DENA2; // an entry of DosEnumAttribute; at ENUMEA_LEVEL_NO_VALUE without its value
typedef DENA2 *PDENA2;

#define ENUMEA_REFTYPE_FHANDLE 0 // pvFile points to an HFILE
#define ENUMEA_REFTYPE_PATH 1    // pvFile is a path
#define ENUMEA_LEVEL_NO_VALUE 1

#define DSPI_WRTTHRU 0x10 // accepted: attributes are written through at once anyway

// ---------------------------------------------------------------------------
// Drives and current directories
// ---------------------------------------------------------------------------

// Number (A: = 1) of the current emulated drive; *pulLogical gets one bit per
// drive letter of dosdevices/ (bit 0 = A:).
APIRET DosQueryCurrentDisk(PULONG pulDisk, PULONG pulLogical);

// This platform's own call: whether the data root could be prepared when
// the drives were first used. ROOT_NODRIVES: its folders or its drive links
// could not be made (a read-only file system, one without symbolic links,
// a full disk), so there is no drive letter at all. ROOT_NOSYSPROGRAMS: the
// system programs could not all be written into drive C's OS2 folder.
// pszText (cbText bytes, may be 0) gets what failed, with the Linux path
// and the system's reason, or "" when the state is ROOT_READY.
#define ROOT_READY 0
#define ROOT_NODRIVES 1
#define ROOT_NOSYSPROGRAMS 2
APIRET DosQueryRootState(PULONG pulState, PSZ pszText, ULONG cbText);

// This platform's own call: the drive form of an existing folder given by
// its absolute Linux path, on the drive whose link target is the longest
// prefix of the folder's real location (/home/ann/x gives H:\x when h:
// stands for /home/ann and z: for /). ERROR_PATH_NOT_FOUND when the folder
// does not exist or no drive holds it; ERROR_INVALID_NAME when a name on
// the way holds a backslash; ERROR_FILENAME_EXCED_RANGE when the drive form
// would exceed 259 bytes; ERROR_BUFFER_OVERFLOW when it does not fit in
// cbDrivePath bytes.
APIRET DosQueryDriveFolder(PCSZ pszLinuxFolder, PSZ pszDrivePath, ULONG cbDrivePath);

// Makes drive ulDisk (A: = 1) current; ERROR_INVALID_DRIVE for a letter
// without a link in dosdevices/.
APIRET DosSetDefaultDisk(ULONG ulDisk);

// The current directory of drive ulDisk (0 = the current drive), without the
// drive and without the leading backslash ("" at the root). *pcbBuf is the
// buffer size in; on ERROR_BUFFER_OVERFLOW it is set to the size needed.
APIRET DosQueryCurrentDir(ULONG ulDisk, PBYTE pBuf, PULONG pcbBuf);

// Sets the current directory of the path's drive (not the current drive) to
// an existing directory; a file or a missing directory gives
// ERROR_PATH_NOT_FOUND.
APIRET DosSetCurrentDir(PCSZ pszDir);

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------
#define FILE_EXISTED 1
#define FILE_CREATED 2
#define FILE_TRUNCATED 3

#define OPEN_ACTION_FAIL_IF_EXISTS 0x0000
#define OPEN_ACTION_OPEN_IF_EXISTS 0x0001
#define OPEN_ACTION_REPLACE_IF_EXISTS 0x0002
#define OPEN_ACTION_FAIL_IF_NEW 0x0000
#define OPEN_ACTION_CREATE_IF_NEW 0x0010

#define OPEN_ACCESS_READONLY 0x0000
#define OPEN_ACCESS_WRITEONLY 0x0001
#define OPEN_ACCESS_READWRITE 0x0002
#define OPEN_SHARE_DENYREADWRITE 0x0010
#define OPEN_SHARE_DENYWRITE 0x0020
#define OPEN_SHARE_DENYREAD 0x0030
#define OPEN_SHARE_DENYNONE 0x0040
#define OPEN_FLAGS_NOINHERIT 0x0080
#define OPEN_FLAGS_SEQUENTIAL 0x0100
#define OPEN_FLAGS_RANDOM 0x0200
#define OPEN_FLAGS_RANDOMSEQUENTIAL 0x0300
#define OPEN_FLAGS_NO_CACHE 0x1000
#define OPEN_FLAGS_FAIL_ON_ERROR 0x2000
#define OPEN_FLAGS_WRITE_THROUGH 0x4000

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

// Opens or creates a file. The share mode is honoured between the handles of
// this process only (Linux has no mandatory sharing with other processes).
// A file the user cannot write (FILE_READONLY) is refused for write access
// with ERROR_ACCESS_DENIED even for root. ulAttribute FILE_READONLY on
// creation removes the write permission once the file exists; peaop2, when
// given, holds EAs to set on a created or replaced file. A missing file with
// OPEN_ACTION_FAIL_IF_NEW, or an existing one with FAIL_IF_EXISTS, gives
// ERROR_OPEN_FAILED. Only regular files open, without ever blocking: a
// directory, FIFO, socket or device gives ERROR_ACCESS_DENIED. Handles are
// not inherited by started programs.
APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
               ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2);

APIRET DosRead(HFILE hf, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);
APIRET DosWrite(HFILE hf, const void *pBuffer, ULONG cbWrite, PULONG pcbActual);
APIRET DosClose(HFILE hf);
// Writes what the file holds out to the disk (fsync) before it answers.
APIRET DosResetBuffer(HFILE hf);

// Moves the file pointer; the resulting position must lie within 0 ... 4 GB - 1.
APIRET DosSetFilePtr(HFILE hf, LONG ib, ULONG method, PULONG pibActual);

// FIL_STANDARD (FILESTATUS3) or FIL_QUERYEASIZE (FILESTATUS4) of an open file.
APIRET DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf);

// Truncates or extends (with zero bytes) a file open for writing.
APIRET DosSetFileSize(HFILE hf, ULONG cbSize);

// FIL_STANDARD (FILESTATUS3, 24 bytes), FIL_QUERYEASIZE (FILESTATUS4),
// FIL_QUERYEASFROMLIST (EAOP2; the EAOP2 may be given as its original 12
// bytes) or FIL_QUERYFULLNAME (the drive form, NUL-terminated). Dates and
// times are local, seconds in units of two. A missing EA in the GEA2LIST
// comes back with cbValue 0; a file system without user extended attributes
// has no EAs (cbList 4). FIL_QUERYEASIZE reads all of the file's EAs at
// once: DosEnumAttribute and FIL_QUERYEASFROMLIST for the same path on the
// same thread within the next 100 ms answer from that reading (EA changes
// made through this process are seen at once).
APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf);

// FIL_QUERYEASIZE with an EAOP2 whose FEA2LIST holds the EAs to set (cbValue
// 0 removes one). A file system without user extended attributes gives
// ERROR_EAS_NOT_SUPPORTED. Other levels give ERROR_INVALID_LEVEL.
APIRET DosSetPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf,
                      ULONG flOptions);

// Lists the EA names of a path (ENUMEA_REFTYPE_PATH, pvFile the path) or an
// open file (ENUMEA_REFTYPE_FHANDLE, pvFile points to the HFILE) from entry
// ulEntry (1 = first). *pulCount is the number wanted in (-1: as many as fit)
// and the number returned out; each DENA2 carries cbValue but no value.
APIRET DosEnumAttribute(ULONG ulRefType, PVOID pvFile, ULONG ulEntry, PVOID pvBuf, ULONG cbBuf,
                        PULONG pulCount, ULONG ulInfoLevel);

// Annotations: the subject, comments and key phrases of a file are its EAs
// EA_SUBJECT (EAT_ASCII: type word, length word, text) and EA_COMMENTS and
// EA_KEYPHRASES (EAT_MVMT: type word, code page word, entry count word,
// then entries of type word, length word and text; read as their EAT_ASCII
// entries joined by line feeds, up to the first entry of another type), all
// words 16-bit little-endian. Linux desktops keep a
// comment and tags of their own, the EAs EA_DESKTOPCOMMENT (lines joined by
// line feeds) and EA_DESKTOPTAGS (comma-separated), which are given a copy
// of the comments and key phrases. A desktop copy that differs from the
// copy of its annotation was changed by another program since: it is read
// in place of the annotation, as it is where the annotation is missing.
#define EA_SUBJECT ".SUBJECT"
#define EA_COMMENTS ".COMMENTS"
#define EA_KEYPHRASES ".KEYPHRASES"
#define EA_DESKTOPCOMMENT "xdg.comment"
#define EA_DESKTOPTAGS "xdg.tags"

// Replaces the three heap strings (malloc) with the file's annotations, ""
// for one it lacks; on failure none of them changes. A file system without
// user extended attributes holds none. Like DosEnumAttribute, it answers
// from this thread's FIL_QUERYEASIZE reading of the path of the last 100 ms.
APIRET DosQueryAnnotations(PCSZ pszPath, PSZ *ppszSubject, PSZ *ppszComments, PSZ *ppszKeyPhrases);

// Writes the desktop copy of a comments or key-phrases text (lines ending
// in CR LF or LF); EA_SUBJECT has none (NO_ERROR). A copy that cannot be
// written is removed, so that the old one is not read as another program's
// change, and the write's error is returned.
APIRET DosSetDesktopCopy(PCSZ pszPath, PCSZ pszEAName, PCSZ pszText);

// Deletes a file. A read-only file, a directory or a file this process has
// open gives ERROR_ACCESS_DENIED or ERROR_SHARING_VIOLATION.
APIRET DosDelete(PCSZ pszFile);

#define DCPY_EXISTING 0x0001 // replace an existing target
#define DCPY_APPEND 0x0002   // append the source's data to the target
#define DCPY_FAILEAS 0x0004  // fail when the target's file system cannot take the EAs

// Copies one file: its data, its EAs, its times and its permissions. The
// target is written under a temporary name beside it, flushed when it
// replaces a file, and renamed into place, so a failed copy never leaves a
// half-written target. A target that is a link to a file is written
// through: the file it names is replaced and the link stays; a dangling link
// gives ERROR_PATH_NOT_FOUND and one in a loop ERROR_ACCESS_DENIED, and
// either stays as it was. An existing target without DCPY_EXISTING, a
// read-only target, a source that is not a regular file (a directory, FIFO,
// socket or device), a directory as target and a copy of a file onto itself
// give ERROR_ACCESS_DENIED.
APIRET DosCopy(PCSZ pszSource, PCSZ pszTarget, ULONG ulOptions);

// Renames a file or directory within one drive letter; an existing target
// gives ERROR_ACCESS_DENIED. Between two drive letters it fails with
// ERROR_NOT_SAME_DEVICE even when both lie on one Linux file system.
APIRET DosMove(PCSZ pszOld, PCSZ pszNew);

// ---------------------------------------------------------------------------
// Directory search
// ---------------------------------------------------------------------------
#define HDIR_SYSTEM 1
#define HDIR_CREATE ((HDIR)0xFFFFFFFF)

// Starts a search for pszFileSpec (a directory path and a last component
// with the wildcards '*' and '?', matched without regard to ASCII case; "*.*"
// and "*" match every name, and a mask ending in ".*" also matches names
// without a dot). Hidden, system and directory entries come only when their
// bit is in flAttribute; the MUST_HAVE_ bits require attributes. A symbolic
// link to a directory is never returned, so a tree walk never follows one.
// "." and ".." are returned in directories other than a drive's root, as on
// OS/2. *pcFileNames is the number of entries wanted in and found out. When
// nothing matches the result is ERROR_NO_MORE_FILES and no handle stays open.
APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                    PULONG pcFileNames, ULONG ulInfoLevel);
APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbBuf, PULONG pcFileNames);
APIRET DosFindClose(HDIR hDir);

// ---------------------------------------------------------------------------
// Disk space, system values, date and time, process, memory
// ---------------------------------------------------------------------------
#define FSIL_ALLOC 1

// The members are those of the original record; in memory they keep native
// alignment (sizeof is 20), and DosQueryFSInfo writes the 18 bytes of fields.
typedef struct _FSALLOCATE {
    ULONG idFileSystem;
    ULONG cSectorUnit;
    ULONG cUnit;
    ULONG cUnitAvail;
    USHORT cbSector;
} FSALLOCATE, *PFSALLOCATE;

// FSIL_ALLOC from statvfs of the drive's target folder (ulDisk 0 = current
// drive). Volumes of 4 GB and more are described with larger allocation
// units so that the counts fit 32 bits; cUnitAvail is the space available to
// the user (not root's reserve). A drive whose target is missing gives
// ERROR_NOT_READY.
APIRET DosQueryFSInfo(ULONG ulDisk, ULONG ulInfoLevel, PVOID pBuf, ULONG cbBuf);

#define QSV_MAX_PATH_LENGTH 1
#define QSV_BOOT_DRIVE 5
#define QSV_PAGE_SIZE 10
#define QSV_VERSION_MAJOR 11
#define QSV_VERSION_MINOR 12
#define QSV_VERSION_REVISION 13
#define QSV_MS_COUNT 14
#define QSV_TIME_LOW 15
#define QSV_TIME_HIGH 16
#define QSV_TOTPHYSMEM 17
#define QSV_TOTAVAILMEM 19
#define QSV_MAX_COMP_LENGTH 23

// System values iStart ... iLast as consecutive ULONGs. The boot drive is C:
// (3); the version is 20.45; QSV_MS_COUNT counts milliseconds since the
// machine started; QSV_TIME_LOW/HIGH are the seconds since 1970. An index
// not listed above gives ERROR_INVALID_PARAMETER.
APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf);

typedef struct _DATETIME {
    UCHAR hours;
    UCHAR minutes;
    UCHAR seconds;
    UCHAR hundredths;
    UCHAR day;
    UCHAR month;
    USHORT year;
    SHORT timezone; // minutes west of UTC
    UCHAR weekday;  // 0 = Sunday
} DATETIME, *PDATETIME;

// The local date and time of the Linux clock.
APIRET DosGetDateTime(PDATETIME pdt);

#define EXIT_THREAD 0
#define EXIT_PROCESS 1

// EXIT_PROCESS ends the process with exit(ulResult) (static destructors and
// atexit handlers run); EXIT_THREAD ends the calling thread, or the process
// when called on the main thread.
[[noreturn]] void DosExit(ULONG ulAction, ULONG ulResult);

// The process information block: the ids of this process and its parent
// (read afresh at each call, so a forked child sees its own); the other
// fields are 0. This platform keeps no thread block: *pptib gets NULL.
typedef struct _PIB {
    PID pib_ulpid;
    PID pib_ulppid;
    ULONG pib_hmte;
    PCHAR pib_pchcmd;
    PCHAR pib_pchenv;
    ULONG pib_flstatus;
    ULONG pib_ultype;
} PIB, *PPIB;
typedef struct _TIB TIB, *PTIB;
// Either pointer may be NULL. The block belongs to the calling thread.
APIRET DosGetInfoBlocks(PTIB *pptib, PPIB *pppib);

#define ERROR_INVALID_PROCID 303
// NO_ERROR when a process of id pid runs on this machine (tid is not
// looked at), ERROR_INVALID_PROCID when none does.
APIRET DosVerifyPidTid(PID pid, TID tid);

#define PAG_READ 0x0001
#define PAG_WRITE 0x0002
#define PAG_EXECUTE 0x0004
#define PAG_GUARD 0x0008
#define PAG_COMMIT 0x0010
#define OBJ_TILE 0x0040

// A zero-filled heap block; the PAG_ protection bits are checked for sense
// but not applied (the block is always readable and writable).
APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag);
APIRET DosFreeMem(PVOID pb);

// ---------------------------------------------------------------------------
// Threads and event semaphores
// ---------------------------------------------------------------------------

// Starts a detached POSIX thread running pfnStart(pArg). cbStack is a lower
// bound: the thread gets at least 1 MB, since the platform below a thread
// needs more stack than an OS/2 program asked for. Returns the thread's id
// (the main thread is 1) or -1 when no thread could be started.
int _beginthread(void (*pfnStart)(void *), unsigned cbStack, void *pArg);

#define DCWW_WAIT 0
#define DCWW_NOWAIT 1

// Waits until the thread *ptid of _beginthread has wholly ended, its
// thread-local data released (DCWW_WAIT), or only asks whether it has
// (DCWW_NOWAIT: ERROR_THREAD_NOT_TERMINATED while it runs). A thread is
// waited for once: afterwards its id is unknown (ERROR_INVALID_THREADID),
// as is any id of a thread no one waited for once a later _beginthread has
// found it ended. *ptid 0 (any thread) is not supported.
APIRET DosWaitThread(PTID ptid, ULONG option);

#define DC_SEM_SHARED 0x01
#define SEM_INDEFINITE_WAIT ((ULONG)-1)
#define SEM_IMMEDIATE_RETURN 0

// Creates an unnamed event semaphore, posted when fState is TRUE. Named
// semaphores would have to be shared with other processes, which this
// platform does not do: a name gives ERROR_NOT_SUPPORTED. DC_SEM_SHARED is
// accepted.
APIRET DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG flAttr, BOOL32 fState);
APIRET DosCloseEventSem(HEV hev);

// Clears the post count, returning the count it had in *pulPostCt (may be
// NULL); ERROR_ALREADY_RESET when it was not posted.
APIRET DosResetEventSem(HEV hev, PULONG pulPostCt);

// Posts: every waiter wakes; ERROR_ALREADY_POSTED when it was posted already.
APIRET DosPostEventSem(HEV hev);

// Waits until the semaphore is posted, at most ulTimeout milliseconds
// (SEM_INDEFINITE_WAIT: no limit); ERROR_TIMEOUT when the time ran out.
APIRET DosWaitEventSem(HEV hev, ULONG ulTimeout);

APIRET DosQueryEventSem(HEV hev, PULONG pulPostCt);

// ---------------------------------------------------------------------------
// Country information
// ---------------------------------------------------------------------------
typedef struct _COUNTRYCODE {
    ULONG country;  // 0: the current country
    ULONG codepage; // 0: the current code page
} COUNTRYCODE, *PCOUNTRYCODE;

typedef struct _COUNTRYINFO {
    ULONG country;   // the international dialling code of the locale's territory (1 for C)
    ULONG codepage;  // 1208: text is UTF-8
    ULONG fsDateFmt; // 0 month-day-year, 1 day-month-year, 2 year-month-day
    CHAR szCurrency[5];
    CHAR szThousandsSeparator[2];
    CHAR szDecimal[2];
    CHAR szDateSeparator[2];
    CHAR szTimeSeparator[2];
    UCHAR fsCurrencyFmt; // bit 0: symbol after the amount; bit 1: a space between
    UCHAR cDecimalPlace;
    UCHAR fsTimeFmt; // 0 12-hour clock, 1 24-hour clock
    USHORT abReserved1[2];
    CHAR szDataSeparator[2];
    USHORT abReserved2[5];
} COUNTRYINFO, *PCOUNTRYINFO;

// The current country's conventions, read from the process locale
// (LC_TIME, LC_NUMERIC, LC_MONETARY as setlocale has set them). The C and
// POSIX locales give the United States values: month-day-year with "/",
// ":" for time, "," for thousands, "." for decimals and the 12-hour clock.
// A separator that is not one ASCII character in the locale is replaced by
// the nearest ASCII one (a blank for the no-break spaces). Only country 0 or
// the current country is known; others give ERROR_NLS_NO_CTRY_CODE.
APIRET DosQueryCtryInfo(ULONG cb, PCOUNTRYCODE pcc, PCOUNTRYINFO pci, PULONG pcbActual);

// Sizes programs pass as constants.
static_assert(sizeof(FILESTATUS3) == 24);
static_assert(sizeof(FILESTATUS4) == 28);
static_assert(sizeof(COUNTRYINFO) == 44);
static_assert(sizeof(((FILEFINDBUF3 *)0)->achName) == CCHMAXPATHCOMP);
