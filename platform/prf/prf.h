// The profile calls (Prf*) on Linux. A profile is a text file that keeps
// applications, each with keys and their values; any bytes round-trip. Every
// change is written at once: the whole file goes to a temporary file beside
// it, is flushed to disk and renamed over the old one while a lock file
// (".<name>.lock") is held, so that neither a crash nor a second process
// ever leaves a torn file, and a file changed by another process since it
// was read is read again first, so that both processes keep their keys. A
// file that cannot be parsed is never overwritten.
//
// HINI_USERPROFILE is <root>/drive_c/OS2/OS2.INI and HINI_SYSTEMPROFILE
// <root>/drive_c/OS2/OS2SYS.INI (see dos/drives.h for the root).
// HINI_PROFILE, which is also what a failed PrfOpenProfile returns (0),
// reads the user profile and then the system profile, and writes to the
// user profile. Application and key names are compared with regard to case.
//
// With pszApp NULL a query answers the list of application names, with
// pszKey NULL the list of the application's keys: each name with its NUL,
// then one more NUL.
//
// All calls are thread-safe.
#pragma once

#include "os2def.h"

#define HINI_PROFILE ((HINI)0)
#define HINI_USERPROFILE ((HINI)-1)
#define HINI_SYSTEMPROFILE ((HINI)-2)
#define HINI_USER HINI_USERPROFILE
#define HINI_SYSTEM HINI_SYSTEMPROFILE

// Opens the profile at a drive-form path. A missing file is created by the
// first write (its folder must exist); a file that cannot be parsed is
// refused and left exactly as it is. Returns NULLHANDLE on failure.
HINI PrfOpenProfile(HAB hab, PCSZ pszFileName);

// Closes a handle of PrfOpenProfile; the system profiles cannot be closed.
BOOL PrfCloseProfile(HINI hini);

// Copies a value as a string (up to its first NUL, at most cchBufferMax - 1
// bytes, then a NUL), or pszDefault when the key is missing. Returns the
// length copied including the NUL; 0 when the key is missing and pszDefault
// is NULL.
ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer,
                            ULONG cchBufferMax);

// The value as a decimal number: optional blanks, an optional sign, digits,
// then nothing but NULs. Anything else (binary data, text, a number too large
// for a LONG) and a missing key give sDefault.
LONG PrfQueryProfileInt(HINI hini, PCSZ pszApp, PCSZ pszKey, LONG sDefault);

// The size of a value (or of a name list) in bytes; FALSE when it is missing.
BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulReqLen);

// Copies a value; *pulBufferLength is the buffer size in and the bytes copied
// out. A value larger than the buffer gives FALSE and copies nothing.
BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pulBufferLength);

// Writes pszData with its NUL; pszData NULL deletes the key, pszKey NULL
// the whole application. FALSE when the file could not be written.
BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData);

// Writes cchDataLen bytes; pData NULL deletes the key, pszKey NULL the whole
// application. FALSE when the file could not be written.
BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pData, ULONG cchDataLen);
