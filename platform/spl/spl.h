// The spooler: the print queues are the CUPS destinations (through libcups)
// and one built-in queue, "PDF", that writes each job as a PDF file into
// the folder PDF/ of the root, so that printing works with no print server.
// A queue's job properties live in its DRIVDATA (layout below), which the
// device contexts read (DevOpenDC) and the job-properties dialog edits
// (DevPostDeviceModes).
//
// Thread-safety: every call may be made from any thread.
#pragma once

#include "os2def.h"

typedef ULONG SPLERR;

#define NERR_BufTooSmall 2123
#define ERROR_MORE_DATA 234

// The built-in queue.
#define SPL_PDFQUEUE "PDF"
#define SPL_PDFQUEUE_COMMENT "Print to PDF file"

#define DRIVDATA_VERSION 1
#define CCHFORMNAME 64

#define DRIV_PORTRAIT 0
#define DRIV_LANDSCAPE 1

#define DRIV_SIMPLEX 0
#define DRIV_DUPLEX_LONG 1  // bound at the long edge
#define DRIV_DUPLEX_SHORT 2 // bound at the short edge

// Driver data of a queue: the job properties. cb is sizeof(DRIVDATA); a
// DRIVDATA whose cb or lVersion differ is refused by DevOpenDC.
typedef struct _DRIVDATA {
    LONG cb;
    LONG lVersion;
    CHAR szDeviceName[32];   // the device part of the queue's driver name
    LONG cCopies;            // 1 to 999
    LONG lOrientation;       // DRIV_PORTRAIT or DRIV_LANDSCAPE
    LONG lDuplex;            // DRIV_SIMPLEX, DRIV_DUPLEX_LONG, DRIV_DUPLEX_SHORT
    LONG fDuplexCapable;     // the printer can print both sides
    CHAR szForm[CCHFORMNAME]; // the paper: a PWG media name ("iso_a4_210x297mm")
} DRIVDATA, *PDRIVDATA;

// One queue as level 3 describes it. Strings point into the caller's
// buffer; unused ones are empty strings, never NULL.
typedef struct _PRQINFO3 {
    PSZ pszName;        // the CUPS destination name, or "PDF"
    USHORT uPriority;
    USHORT uStartTime;
    USHORT uUntilTime;
    USHORT fsType;
    PSZ pszSepFile;
    PSZ pszPrProc;
    PSZ pszParms;
    PSZ pszComment;     // printer-info, or the built-in queue's comment
    USHORT fsStatus;
    USHORT cJobs;
    PSZ pszPrinters;    // the printer behind the queue: its own name here
    PSZ pszDriverName;  // "driver.device": "CUPS.<make and model>" or "PDF.PDF file"
    PDRIVDATA pDriverData;
} PRQINFO3, *PPRQINFO3;

// Level 3 only: an array of PRQINFO3 followed by their strings and driver
// data. With a buffer too small (or none) nothing is copied, *pcbNeeded
// says how much is needed and the result is ERROR_MORE_DATA; call again
// with that size. pszComputerName must be NULL (this machine). A print
// server that does not answer within a few seconds, or none at all,
// leaves the built-in queue alone.
SPLERR SplEnumQueue(PCSZ pszComputerName, ULONG ulLevel, PVOID pBuf, ULONG cbBuf, PULONG pcReturned,
                    PULONG pcTotal, PULONG pcbNeeded, PVOID pReserved);
