// Adding files to the list and reading what a record shows of its file:
// size, last-write date and time, icon and the three annotations kept in
// the file's extended attributes (EA_SUBJECT, EA_COMMENTS, EA_KEYPHRASES,
// read with the desktop's copies as DosQueryAnnotations reads them).
//
// Threads: AddFileToList runs on the main thread and on the search thread;
// it reaches the list only through container messages, which the main
// thread carries out. The rest is main-thread only.
#pragma once

#include "os2.h"

#include "filerec.h"

// Adds the file at the full drive path pszPath to the list, placed at the
// end or by the sort keys while auto sort is on, and counts it in the
// totals. A file that cannot be queried is reported and left out: FALSE
// then, TRUE when the file was added. A caller passing fInvalidate FALSE
// arranges and redraws the list when its batch is done.
BOOL AddFileToList(PCSZ pszPath, BOOL fInvalidate);

// The first half of AddFileToList: a new record of the file at pszPath,
// read but not inserted; NULL when the file cannot be queried (reported).
// A caller adding many files chains such records by recc.preccNextRecord
// and inserts them together (InsertFileRecords), or frees them.
PFILEREC ReadNewFileRecord(PCSZ pszPath);
// Frees cRecords records chained by recc.preccNextRecord that are not
// inserted, with their strings.
VOID FreeFileRecords(PFILEREC precFirst, ULONG cRecords);

// Records read and chained in order, waiting to go to the list in one
// insert: one container message and one summary update for many files.
typedef struct _RECORDBATCH {
    PFILEREC precFirst;
    PFILEREC precLast;
    ULONG cRecords;
} RECORDBATCH, *PRECORDBATCH;
// Chains a record read with ReadNewFileRecord to the end of the batch.
VOID AddToBatch(PRECORDBATCH pbatch, PFILEREC prec);
// Inserts the batch at the end of the list (in comparator order when the
// list sorts itself) and empties it; records the list refuses are freed.
// The records inserted: all of the batch or none.
ULONG InsertBatch(PRECORDBATCH pbatch);

// TRUE when a name found in a folder can stand in a drive path: not empty,
// not "." or "..", and free of the separators '\\' and '/'. A Linux name
// holding a backslash would name another file there (name\x.txt is the
// file x.txt of the folder name), so whoever joins a folder and a name it
// was given checks the name here first.
BOOL IsDriveName(PCSZ pszName);

// Reads the record's file again: icon, size, date, time and annotations.
// fInList says whether the record is counted in the totals already (a
// refresh): its size change goes into them, and when the file cannot be
// queried it is taken out of them (the caller removes the record). A new
// record is counted when it is inserted. FALSE when the file cannot be
// queried (reported); EAs that cannot be read are reported and the record
// keeps the annotations it had.
BOOL ReadFileRecord(PFILEREC prec, BOOL fInList);

// Reads the three annotations of pszPath into the heap strings given, each
// replaced by what the file holds now ("" for one it lacks). FALSE (the
// strings unchanged) when the EAs could not be read.
BOOL ReadAnnotations(PCSZ pszPath, PSZ *ppszSubject, PSZ *ppszComments, PSZ *ppszKeyPhrases);

// Between these, a file that cannot be got is reported with a question
// ("Couldn't get file %s." and whether to report the next ones too); after
// a No the others are left out without a box, and the end tells how many.
// Opening a files list and refreshing are such batches. Main thread only.
VOID BeginMissingFileReports(VOID);
VOID EndMissingFileReports(VOID);

// Command 616: reads every record's file again and removes the records of
// files that are gone, as one batch of reports. An ending program (WM_QUIT
// waiting) stops it at once. The caller shows the wait pointer.
VOID RefreshAllRecords(VOID);

// Command 602: the Add File dialog, then each chosen file added; the list
// is cleared first unless files are appended. The last name added becomes
// the dialog's next starting name (szAddPath).
VOID AddFilesFromDialog(HWND hwndClient);
