// The print queue of the program: the remembered queue name ("PrtQueue"),
// the print title ("PrtTitle") and a private copy of the current queue's
// description, which the print thread prints to.
#pragma once

#include "os2.h"

#define CCHQUEUENAME 256
#define CCHPRINTTITLE 128

extern CHAR szPrintQueue[CCHQUEUENAME]; // remembered queue name
extern CHAR szPrintTitle[CCHPRINTTITLE];
extern PRQINFO3 prqCurrent;             // pDriverData NULL while there is no queue

// Start-up: chooses the queue named pszQueue, else the system default
// queue, else the first; copies it into *pprq. When the remembered name was
// not found, the chosen queue's name replaces it. TRUE when it was found;
// FALSE, with pprq->pDriverData NULL, when there is no queue at all.
BOOL ResolvePrintQueue(PSZ pszQueue, PPRQINFO3 pprq);
// A deep copy of a queue record: heap copies of its strings and driver data.
BOOL CopyQueueInfo(PPRQINFO3 pprqDest, const PRQINFO3 *pprqSrc);
// Frees what CopyQueueInfo allocated and clears the record.
VOID FreeQueueInfo(PPRQINFO3 pprq);
// A heap copy of the queue's driver name without its ".device" part, as
// DevOpenDC wants it; NULL when memory runs out.
PSZ CopyDriverName(const PRQINFO3 *pprq);
// Every queue as SplEnumQueue level 3 gives them, in one heap block that
// FreeQueueList releases; NULL (and *pcQueues 0) when there is none.
PPRQINFO3 EnumQueues(PULONG pcQueues);
VOID FreeQueueList(PPRQINFO3 pQueues);
