// Adding files to the list and reading what a record shows of its file:
// size, last-write date and time, icon and the three annotations kept in
// the file's extended attributes.
//
// The annotations are the EAs ".SUBJECT" (EAT_ASCII: type word, length
// word, text) and ".COMMENTS" and ".KEYPHRASES" (EAT_MVMT: type word, code
// page word, entry count word, then entries of type word, length word and
// text), all words 16-bit little-endian. The multi-valued ones read as
// their EAT_ASCII entries joined by line feeds, up to the first entry of
// another type.
//
// Threads: AddFileToList runs on the main thread and on the search thread;
// it reaches the list only through container messages, which the main
// thread carries out. The rest is main-thread only.
#pragma once

#include "os2.h"

#include "filerec.h"

#define EA_SUBJECT ".SUBJECT"
#define EA_COMMENTS ".COMMENTS"
#define EA_KEYPHRASES ".KEYPHRASES"

// Adds the file at the full drive path pszPath to the list, placed at the
// end or by the sort keys while auto sort is on, and counts it in the
// totals. A file that cannot be queried is reported and left out. Always
// TRUE. A caller passing fInvalidate FALSE arranges and redraws the list
// when its batch is done.
BOOL AddFileToList(PCSZ pszPath, BOOL fInvalidate);

// Reads the record's file again: icon, size, date, time and annotations.
// fInList says whether the record is counted in the totals already (a
// refresh): its size change goes into them, and when the file cannot be
// queried it is taken out of them (the caller removes the record). A new
// record is counted when it is inserted. FALSE when the file cannot be
// queried (reported); EAs that cannot be read are reported and the record
// keeps what was read.
BOOL ReadFileRecord(PFILEREC prec, BOOL fInList);

// Reads the three annotations of pszPath into the heap strings given,
// replacing each one the file carries and leaving the others as they are.
// A file without ".COMMENTS" or ".KEYPHRASES" shows its desktop comment
// (user.xdg.comment) or tags (user.xdg.tags) there instead.
// FALSE when the EAs could not be listed or read.
BOOL ReadAnnotations(PCSZ pszPath, PSZ *ppszSubject, PSZ *ppszComments, PSZ *ppszKeyPhrases);

// The forms of a stored annotation value.
#define ANN_ASCII 0   // EAT_ASCII
#define ANN_MVMT 1    // EAT_MVMT
#define ANN_DESKTOP 2 // a desktop comment: the text's bytes alone
#define ANN_TAGS 3    // desktop tags: comma-separated, read as one per line

// Decodes an annotation's stored value (cbValue bytes, type word first in
// the EA forms) into *ppsz, reallocated to fit; never reads past cbValue.
// FALSE (the old text kept) when memory runs out.
BOOL DecodeAnnotation(const BYTE *pbValue, ULONG cbValue, ULONG ulForm, PSZ *ppsz);

// Command 616: reads every record's file again and removes the records of
// files that are gone. The caller shows the wait pointer.
VOID RefreshAllRecords(VOID);

// Command 602: the Add File dialog, then each chosen file added; the list
// is cleared first unless files are appended. The last name added becomes
// the dialog's next starting name (szAddPath).
VOID AddFilesFromDialog(HWND hwndClient);
