// Small routines every part of the program shares: message boxes that keep
// the caller's pointer, the wait pointer, tests on paths, the path buffers
// in which every kept file or directory name lives, and the packing of a
// fixed number of strings into one profile value.
#pragma once

#include "os2.h"

// A path buffer holds at most CCHMAXPATH - 1 bytes of text and its NUL.

// Warning box with OK, titled pszTitle; shown with the arrow pointer, and
// the pointer shown before comes back afterwards.
VOID MsgError(HWND hwndOwner, PCSZ pszTitle, PCSZ pszText);
// Information box with OK, shown as MsgError shows its box.
VOID MsgInfo(HWND hwndOwner, PCSZ pszTitle, PCSZ pszText);
// Question box with Yes and No; TRUE only for Yes.
BOOL MsgYesNo(HWND hwndOwner, PCSZ pszTitle, PCSZ pszText);
// The wait pointer, or the arrow back; there is no nesting count.
VOID SetWaitPointer(BOOL fOn);

// Whether the program is asked to end (a WM_QUIT waits, as after SIGTERM):
// a long loop of the main thread asks between units of work and stops.
BOOL QuitRequested(VOID);
// Checks or clears item idItem (in any submenu) of the menu of the main
// client hwndClient's frame.
VOID SetMenuCheck(HWND hwndClient, USHORT idItem, BOOL fChecked);

// TRUE when the path can be made the current directory; the current drive
// and the current directories are the same afterwards as before.
BOOL DirectoryExists(PCSZ pszPath);
BOOL PathExists(PCSZ pszPath);
// The file's size in bytes; 0 when the path cannot be queried.
ULONG QueryFileSize(PCSZ pszPath);

// A new path buffer holding a copy of pszText, or empty for NULL. NULL when
// the memory is not there, and also when the text does not fit (CCHMAXPATH
// bytes or more): a path cut short would name another file.
PSZ NewPathBuffer(PCSZ pszText);
// Fills apsz with c new empty buffers of cb bytes each. On a failed
// allocation it returns FALSE at once; the buffers made so far stay in
// apsz and the later pointers are left as they were.
BOOL NewEmptyBuffers(PSZ apsz[], SHORT c, ULONG cb);
// Frees c buffers of apsz and sets each pointer to NULL.
VOID FreeBuffers(PSZ apsz[], SHORT c);

// Replaces a string that a record owns (a heap block, or NULL) with a copy
// of psz (NULL counts as empty) in a block of its length plus one; FALSE,
// the old text kept, when memory runs out.
BOOL ReplaceString(PSZ *ppsz, PCSZ psz);

// Little-endian integers at byte offset ib of a stored record.
VOID PutUShort(BYTE *pb, ULONG ib, USHORT us);
VOID PutULong(BYTE *pb, ULONG ib, ULONG ul);
USHORT GetUShort(const BYTE *pb, ULONG ib);
ULONG GetULong(const BYTE *pb, ULONG ib);

// The boot drive: its number (1 = A) and its letter.
ULONG QueryBootDrive(VOID);
CHAR QueryBootDriveLetter(VOID);

// A string list block: the c strings (NULL counts as empty) each with its
// NUL, then one more NUL. Returns a malloc'ed block the caller frees, with
// its length in *pcb; NULL when the memory is not there.
PBYTE PackStringList(PSZ apsz[], SHORT c, PULONG pcb);
// Copies the strings of a block of cb bytes into c path buffers. A string
// missing from the block, one without its NUL before the block ends and one
// too long for a path buffer come out empty. Returns how many entries are
// not empty.
SHORT UnpackStringList(PSZ apsz[], SHORT c, const BYTE *pb, ULONG cb);
