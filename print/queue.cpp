// Queue choice and the private copy of the current queue's description.
#include "queue.h"

#include <cstdlib>
#include <cstring>

// Lists the spooler's queues, picks one by name and keeps a deep copy of its record.
// ResolvePrintQueue ties the steps together: it reads the default name, enumerates, chooses,
// copies the chosen record and only then frees the list. CopyQueueInfo overwrites its destination
// without freeing it, so a record already in use must go through FreeQueueInfo first.
CHAR szPrintQueue[CCHQUEUENAME];
CHAR szPrintTitle[CCHPRINTTITLE];
// Starts out zeroed, so FreeQueueInfo may be called on it before any copy was made.
PRQINFO3 prqCurrent;

PPRQINFO3 EnumQueues(PULONG pcQueues)
{
    ULONG cReturned = 0, cTotal = 0, cbNeeded = 0;
    *pcQueues = 0;
    // The first call only learns the size; the spooler answers "more data".
    SplEnumQueue(NULL, 3, NULL, 0, &cReturned, &cTotal, &cbNeeded, NULL);
    if (cTotal == 0 || cbNeeded == 0)
        return NULL;
    PPRQINFO3 pQueues = (PPRQINFO3)malloc(cbNeeded);
    if (!pQueues)
        return NULL;
    // If the list has outgrown the buffer since the size was asked for, this call fails and the
    // result is NULL with a count of 0.
    if (SplEnumQueue(NULL, 3, pQueues, cbNeeded, &cReturned, &cTotal, &cbNeeded, NULL) != 0 || cReturned == 0) {
        free(pQueues);
        return NULL;
    }
    *pcQueues = cReturned;
    return pQueues;
}

VOID FreeQueueList(PPRQINFO3 pQueues)
{
    free(pQueues);
}

// A missing string becomes an empty one, so NULL in a copied record can only mean that memory ran
// out.
static PSZ CopyString(PCSZ psz)
{
    return strdup(psz ? psz : "");
}

// All or nothing: on FALSE the destination is freed and cleared. A source without driver data also
// ends in FALSE.
BOOL CopyQueueInfo(PPRQINFO3 pprqDest, const PRQINFO3 *pprqSrc)
{
    *pprqDest = *pprqSrc;
    pprqDest->pszName = CopyString(pprqSrc->pszName);
    pprqDest->pszSepFile = CopyString(pprqSrc->pszSepFile);
    pprqDest->pszPrProc = CopyString(pprqSrc->pszPrProc);
    pprqDest->pszParms = CopyString(pprqSrc->pszParms);
    pprqDest->pszComment = CopyString(pprqSrc->pszComment);
    pprqDest->pszPrinters = CopyString(pprqSrc->pszPrinters);
    pprqDest->pszDriverName = CopyString(pprqSrc->pszDriverName);
    // Drops the source's pointer taken over by the structure copy; otherwise FreeQueueInfo could
    // free memory the source still owns.
    pprqDest->pDriverData = NULL;
    if (pprqSrc->pDriverData) {
        ULONG cb = (ULONG)pprqSrc->pDriverData->cb;
        pprqDest->pDriverData = (PDRIVDATA)malloc(cb);
        if (pprqDest->pDriverData)
            memcpy(pprqDest->pDriverData, pprqSrc->pDriverData, cb);
    }
    if (!pprqDest->pszName || !pprqDest->pszSepFile || !pprqDest->pszPrProc || !pprqDest->pszParms ||
        !pprqDest->pszComment || !pprqDest->pszPrinters || !pprqDest->pszDriverName || !pprqDest->pDriverData) {
        FreeQueueInfo(pprqDest);
        return FALSE;
    }
    return TRUE;
}

VOID FreeQueueInfo(PPRQINFO3 pprq)
{
    free(pprq->pszName);
    free(pprq->pszSepFile);
    free(pprq->pszPrProc);
    free(pprq->pszParms);
    free(pprq->pszComment);
    free(pprq->pszPrinters);
    free(pprq->pszDriverName);
    free(pprq->pDriverData);
    // Clearing the pointers makes a second call harmless.
    memset(pprq, 0, sizeof *pprq);
}

PSZ CopyDriverName(const PRQINFO3 *pprq)
{
    PSZ pszDriver = strdup(pprq->pszDriverName ? pprq->pszDriverName : "");
    if (!pszDriver)
        return NULL;
    PSZ pszDot = strchr(pszDriver, '.');
    if (pszDot)
        *pszDot = '\0';
    return pszDriver;
}

// The system default queue: "PM_SPOOLER" "QUEUE" without its part after ';'.
static VOID QueryDefaultQueue(PSZ pszDefault, ULONG cb)
{
    PrfQueryProfileString(HINI_PROFILE, "PM_SPOOLER", "QUEUE", NULL, pszDefault, cb);
    PSZ pszSemicolon = strchr(pszDefault, ';');
    if (pszSemicolon)
        *pszSemicolon = '\0';
}

// An exact match ends the search, even after the default was seen. With queues A, B, C, default B
// and an unknown pszQueue, B is copied, its name is written to pszQueue and the result is FALSE.
// pszQueue needs room for CCHQUEUENAME bytes.
BOOL ResolvePrintQueue(PSZ pszQueue, PPRQINFO3 pprq)
{
    CHAR szDefault[CCHQUEUENAME] = "";
    QueryDefaultQueue(szDefault, sizeof szDefault);
    ULONG cQueues = 0;
    PPRQINFO3 pQueues = EnumQueues(&cQueues);
    if (!pQueues) {
        pprq->pDriverData = NULL;
        return FALSE;
    }
    // Index 0 stands when neither name turns up, which makes the first queue the last resort.
    ULONG iChosen = 0;
    BOOL fFound = FALSE;
    BOOL fDefaultSeen = FALSE;
    for (ULONG i = 0; i < cQueues; i++) {
        if (strcmp(pQueues[i].pszName, pszQueue) == 0) {
            iChosen = i;
            fFound = TRUE;
            break;
        }
        if (!fDefaultSeen && strcmp(pQueues[i].pszName, szDefault) == 0) {
            iChosen = i;
            fDefaultSeen = TRUE;
        }
    }
    if (!fFound) {
        strncpy(pszQueue, pQueues[iChosen].pszName, CCHQUEUENAME - 1);
        pszQueue[CCHQUEUENAME - 1] = '\0';
    }
    CopyQueueInfo(pprq, &pQueues[iChosen]);
    FreeQueueList(pQueues);
    return fFound;
}
