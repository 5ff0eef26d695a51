// Files-list files (".twk") and the most-recent-first lists: saving the
// list's paths, opening a saved list again, the eight recent lists of the
// Files menu, and the commands that use them.
//
// A files-list file, integers little-endian: the magic "Tarnwick" (8 bytes,
// no NUL), the version word 0x00010001, 16 zero bytes; then per file 4 zero
// bytes and its full path with a NUL; then 4 zero bytes. An empty list is
// 32 bytes.
//
// Main thread only.
#pragma once

#include "os2.h"

#define LISTFILE_MAGIC "Tarnwick"
#define CB_LISTFILE_MAGIC 8
#define CB_LISTFILE_HEADER 28
#define CB_LISTFILE_RESERVED 4

// What ParseFilesList found.
#define LISTFILE_READ 0      // every record read
#define LISTFILE_NOTALIST 1  // no magic: nothing read
#define LISTFILE_DAMAGED 2   // the last path has no NUL: read up to it

// Called with each path of a files-list file, in file order.
typedef VOID (*PFNLISTPATH)(PCSZ pszPath, PVOID pArg);

// Reads the cb bytes of a files-list file, calling pfnPath for each path;
// never reads past cb. Empty paths are no files and are passed over; a
// path too long for a path buffer is passed over too and counted in
// *pcTooLong (which may be NULL), since its NUL still marks where the next
// record starts.
ULONG ParseFilesList(const BYTE *pb, ULONG cb, PFNLISTPATH pfnPath, PVOID pArg, PULONG pcTooLong);
// The bytes of a files-list file naming every record of the list in item
// order: a malloc'ed block the caller frees, its length in *pcb; NULL when
// the memory is not there.
PBYTE BuildFilesList(HWND hwndCnr, PULONG pcb);

// Writes the list to pszName whole, replacing an existing file only once
// the new one is complete; a failure leaves the old file as it was and is
// reported. On success the name goes to the top of the recent lists.
BOOL SaveFilesList(PCSZ pszName);
// Adds the files named in a files-list file to the list; failures are
// reported. TRUE when the file was read (a damaged one as far as it is
// sound); the name then goes to the top of the recent lists.
BOOL OpenFilesList(PCSZ pszName);

// Puts pszName first in a most-recent-first list of c path buffers, taking
// out the entries equal to it without regard to case; the last entry falls
// off when the list is full. TRUE when it was there already. A name that
// does not fit a path buffer is not added.
BOOL AddToHistory(PSZ apsz[], SHORT c, PCSZ pszName);
// With a name, adds it to the recent lists first; then labels the eight
// history items of the Files menu, disabling the empty ones.
VOID UpdateRecentMenu(PCSZ pszName);

// Command 601: a files list chosen in the file dialog is opened and becomes
// the current one.
VOID OpenListFromDialog(HWND hwndClient);
// Command 605: saves to the current files list, or asks for a name as
// Save as does when there is none.
VOID SaveCurrentList(HWND hwndClient);
// Command 606: saves to a name chosen in the file dialog, which becomes the
// current files list.
VOID SaveListAs(HWND hwndClient);
// Commands 650-657: opens entry iEntry of the recent lists; it becomes the
// current files list even when it cannot be read.
VOID OpenRecentList(HWND hwndClient, ULONG iEntry);
