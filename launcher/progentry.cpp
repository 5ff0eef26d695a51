// The program list: its entries, the row counts and the strings each entry
// owns. Main thread only.
#include "progentry.h"

#include "progbutton.h"
#include "app/globals.h"
#include "shell/helpers.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Keeps the launcher's entries in a linked list behind a static sentinel and releases the memory
// they own. CreateProgramEntry fills a new entry with default strings, appends it and gives it a
// button; SetProgramEntry then replaces every string but the executable's path. Entries go in at
// progTail, so walking with NextProgramEntry yields them in the order they were created.
PROGENTRY progHead;
PPROGENTRY progTail = &progHead;
LONG cUtilities, cBrowsers;
USHORT cProgIds;

// The status settings stored with the entries (app/globals.h).
ULONG iMonitorDisk;
BOOL fClockSeconds;

PPROGENTRY NextProgramEntry(PPROGENTRY pPrev)
{
    return pPrev ? pPrev->pNext : progHead.pNext;
}

// Also serves a half-built entry: strings not yet copied are NULL from calloc, and free ignores
// NULL.
static VOID FreeEntryStrings(PPROGENTRY pEntry)
{
    PSZ *apsz[] = {&pEntry->pszExe,     &pEntry->pszFileMask, &pEntry->pszParams,  &pEntry->pszWorkDir,
                   &pEntry->pszOpenDir, &pEntry->pszTitle,    &pEntry->pszIconFile};
    for (PSZ *ppsz : apsz) {
        free(*ppsz);
        *ppsz = NULL;
    }
}

// A name past the path limit may well exist, but can never be started:
// the question says which of the two it is, and names it whole.
static BOOL AskDiscardMissing(PCSZ pszExe)
{
    // CCHMAXPATH counts the terminating NUL, so 259 characters still fit and 260 are too many.
    BOOL fTooLong = strlen(pszExe) >= CCHMAXPATH;
    // The longer message adds 73 characters and a NUL to the name, so 96 leaves room to spare.
    size_t cbText = strlen(pszExe) + 96;
    PSZ pszText = (PSZ)malloc(cbText);
    // Without memory for the question the entry is kept, not discarded.
    if (!pszText)
        return FALSE;
    snprintf(pszText, cbText,
             fTooLong ? "%s is longer than 259 characters and cannot be started. Discard this item ?"
                      : "%s does not exist. Discard this item ?",
             pszExe);
    BOOL fDiscard = MsgYesNo(HWND_DESKTOP, SZ_TITLE, pszText);
    free(pszText);
    return fDiscard;
}

static VOID AppendEntry(PPROGENTRY pEntry)
{
    // With an empty list progTail is the sentinel, so the first entry needs no special case and
    // its pPrev is &progHead, not NULL.
    pEntry->pPrev = progTail;
    pEntry->pNext = NULL;
    progTail->pNext = pEntry;
    progTail = pEntry;
    if (pEntry->flEntry & PE_UTILITY)
        cUtilities++;
    else
        cBrowsers++;
}

PPROGENTRY CreateProgramEntry(HWND hwndParent, USHORT idButton, PCSZ pszExe, ULONG flEntry)
{
    if (!PathExists(pszExe) && AskDiscardMissing(pszExe))
        return NULL;
    PPROGENTRY pEntry = (PPROGENTRY)calloc(1, sizeof(PROGENTRY));
    if (!pEntry)
        return NULL;
    pEntry->flEntry = flEntry;
    pEntry->idButton = idButton;
    if (!ReplaceString(&pEntry->pszExe, pszExe) || !ReplaceString(&pEntry->pszTitle, pszExe) ||
        !ReplaceString(&pEntry->pszFileMask, "*") || !ReplaceString(&pEntry->pszParams, "") ||
        !ReplaceString(&pEntry->pszWorkDir, "") || !ReplaceString(&pEntry->pszOpenDir, "") ||
        !ReplaceString(&pEntry->pszIconFile, "")) {
        FreeEntryStrings(pEntry);
        free(pEntry);
        return NULL;
    }
    // Linked and counted only once all strings exist, so the failure path above has nothing to
    // undo in the list.
    AppendEntry(pEntry);
    pEntry->hwndButton = CreateProgramButton(hwndParent, idButton, ButtonIconPath(pEntry), NULLHANDLE);
    NameProgramButton(pEntry);
    SubclassProgramButton(pEntry->hwndButton);
    return pEntry;
}

BOOL SetProgramEntry(PPROGENTRY pEntry, PCSZ pszTitle, PCSZ pszWorkDir, PCSZ pszOpenDir, PCSZ pszFileMask,
                     PCSZ pszParams, PCSZ pszIconFile, USHORT idSession)
{
    BOOL fOk = ReplaceString(&pEntry->pszTitle, pszTitle);
    // The copy stands left of && so that it is still tried after an earlier one failed.
    fOk = ReplaceString(&pEntry->pszFileMask, pszFileMask) && fOk;
    fOk = ReplaceString(&pEntry->pszParams, pszParams) && fOk;
    fOk = ReplaceString(&pEntry->pszWorkDir, pszWorkDir) && fOk;
    fOk = ReplaceString(&pEntry->pszOpenDir, pszOpenDir) && fOk;
    fOk = ReplaceString(&pEntry->pszIconFile, pszIconFile) && fOk;
    pEntry->idSession = idSession;
    // Must follow the copies, since ButtonIconPath reads the new pszIconFile.
    SetButtonIcon(pEntry->hwndButton, ButtonIconPath(pEntry), NULLHANDLE);
    NameProgramButton(pEntry);
    return fOk;
}

PCSZ ButtonIconPath(PPROGENTRY pEntry)
{
    return pEntry->pszIconFile && *pEntry->pszIconFile ? pEntry->pszIconFile : pEntry->pszExe;
}

// Neither unlinks the entry nor lowers its row count; the caller does both.
VOID FreeProgramEntry(PPROGENTRY pEntry)
{
    FreeEntryStrings(pEntry);
    free(pEntry);
}

VOID FreeProgramList(VOID)
{
    PPROGENTRY pEntry = progHead.pNext;
    while (pEntry) {
        // Read before the entry holding it is freed.
        PPROGENTRY pNext = pEntry->pNext;
        FreeEntryStrings(pEntry);
        free(pEntry);
        pEntry = pNext;
    }
    progHead.pNext = NULL;
    progTail = &progHead;
    cUtilities = cBrowsers = 0;
}
