// "Progs": a header (24 reserved bytes, the monitored file, the date/time
// format, the refresh interval, the monitored disk) and then the entries
// until the record ends; no count, no version. Every integer little-endian.
#include "progstore.h"

#include "ids.h"
#include "progentry.h"
#include "app/globals.h"
#include "shell/helpers.h"
#include "shell/settings.h"
#include "status/status.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static BYTE abProgsReserved[CB_PROGSRESERVED];
// The stored record could not be read whole: it is never overwritten by
// the part of it that was read.
static BOOL fKeepStoredList;

#define MS_REFRESH_DEFAULT 10000
#define SZ_DATETIME_DEFAULT "%A, %B %d %Y - %I:%M %p"

// ---------------------------------------------------------------------------
// Reading

// The string at the read position: its NUL must lie inside the record.
static PCSZ ReadString(PPROGSREADER pr)
{
    if (pr->ib >= pr->cb)
        return NULL;
    const BYTE *pbNul = (const BYTE *)memchr(pr->pb + pr->ib, '\0', pr->cb - pr->ib);
    if (!pbNul)
        return NULL;
    PCSZ psz = (PCSZ)(pr->pb + pr->ib);
    pr->ib = (ULONG)(pbNul - pr->pb) + 1;
    return psz;
}

static BOOL ReadPathString(PPROGSREADER pr, PCSZ *ppsz)
{
    *ppsz = ReadString(pr);
    return *ppsz && strlen(*ppsz) < CCHPATHBUF;
}

BOOL ReadProgsHeader(PPROGSREADER pr, PPROGSHEADER ph)
{
    if (pr->cb - pr->ib < CB_PROGSRESERVED)
        return FALSE;
    memcpy(ph->abReserved, pr->pb + pr->ib, CB_PROGSRESERVED);
    pr->ib += CB_PROGSRESERVED;
    if (!ReadPathString(pr, &ph->pszMonitorFile) || !ReadPathString(pr, &ph->pszDateTimeFormat))
        return FALSE;
    if (pr->cb - pr->ib < CB_PROGSNUMBERS)
        return FALSE;
    ph->msRefresh = GetULong(pr->pb, pr->ib);
    ph->iMonitorDisk = GetULong(pr->pb, pr->ib + 4);
    pr->ib += CB_PROGSNUMBERS;
    return TRUE;
}

BOOL ReadProgsEntry(PPROGSREADER pr, PPROGFIELDS pf)
{
    PCSZ *appsz[] = {&pf->pszTitle,  &pf->pszExe,     &pf->pszFileMask, &pf->pszParams,
                     &pf->pszWorkDir, &pf->pszOpenDir, &pf->pszIconFile};
    for (PCSZ *ppsz : appsz)
        if (!(*ppsz = ReadString(pr)))
            return FALSE;
    if (pr->cb - pr->ib < CB_PROGENTRYFIXED)
        return FALSE;
    pf->flEntry = GetULong(pr->pb, pr->ib);
    pf->idSession = GetUShort(pr->pb, pr->ib + 4);
    pr->ib += CB_PROGENTRYFIXED;
    return TRUE;
}

static VOID TakeHeader(const PROGSHEADER *ph)
{
    memcpy(abProgsReserved, ph->abReserved, CB_PROGSRESERVED);
    strcpy(szMonitorFile, ph->pszMonitorFile);
    strcpy(szDateTimeFormat, ph->pszDateTimeFormat);
    msRefresh = ph->msRefresh;
    iMonitorDisk = ph->iMonitorDisk;
}

// An entry the user discards keeps its id free for the next one.
static VOID AddStoredEntry(HWND hwndClient, const PROGFIELDS *pf)
{
    PPROGENTRY pEntry = CreateProgramEntry(hwndClient, USHORT(IDB_PROGRAM + cProgIds), pf->pszExe, pf->flEntry);
    if (!pEntry)
        return;
    SetProgramEntry(pEntry, pf->pszTitle, pf->pszWorkDir, pf->pszOpenDir, pf->pszFileMask, pf->pszParams,
                    pf->pszIconFile, pf->idSession);
    cProgIds++;
}

// A header that cannot be read leaves the settings as start-up set them and
// the list empty. FALSE when the record was not read to its end.
static BOOL TakeRecord(HWND hwndClient, const BYTE *pb, ULONG cb)
{
    PROGSREADER reader = {pb, cb, 0};
    PROGSHEADER header;
    if (!ReadProgsHeader(&reader, &header))
        return FALSE;
    TakeHeader(&header);
    PROGFIELDS fields;
    while (ReadProgsEntry(&reader, &fields))
        AddStoredEntry(hwndClient, &fields);
    return reader.ib == reader.cb;
}

static VOID ReportDamagedRecord(VOID)
{
    CHAR szText[CCHPATHBUF + 320];
    snprintf(szText, sizeof szText,
             "The program list in the settings file %s cannot be read whole. It is left as it is: changes to the "
             "program list and the status settings are not saved in this session.",
             szProfilePath);
    MsgError(HWND_DESKTOP, SZ_TITLE, szText);
}

static BOOL ReadStoredPrograms(HWND hwndClient, ULONG cb)
{
    PBYTE pb = (PBYTE)malloc(cb ? cb : 1);
    if (!pb)
        return FALSE;
    ULONG cbRead = cb;
    BOOL fRead = PrfQueryProfileData(hiniPrivate, PRF_APP, PRF_KEY_PROGS, pb, &cbRead);
    if (fRead && cbRead > 0) {
        fKeepStoredList = !TakeRecord(hwndClient, pb, cbRead < cb ? cbRead : cb);
        fClockSeconds = FormatShowsSeconds(szDateTimeFormat);
    } else if (!fRead) {
        fKeepStoredList = TRUE;
    }
    free(pb);
    if (fKeepStoredList)
        ReportDamagedRecord();
    return fRead;
}

BOOL LoadProgramList(HWND hwndClient)
{
    SetWaitPointer(TRUE);
    cProgIds = 0;
    progTail = &progHead;
    fKeepStoredList = FALSE;
    ULONG cb = 0;
    BOOL fOk;
    if (!PrfQueryProfileSize(hiniPrivate, PRF_APP, PRF_KEY_PROGS, &cb))
        fOk = BuildDefaultPrograms(hwndClient);
    else
        fOk = ReadStoredPrograms(hwndClient, cb);
    SetWaitPointer(FALSE);
    return fOk;
}

// ---------------------------------------------------------------------------
// Writing

static ULONG PutString(PBYTE pb, ULONG ib, PCSZ psz)
{
    size_t cb = strlen(psz) + 1;
    memcpy(pb + ib, psz, cb);
    return ib + (ULONG)cb;
}

static ULONG EntrySize(PPROGENTRY pEntry)
{
    return (ULONG)(strlen(pEntry->pszTitle) + strlen(pEntry->pszExe) + strlen(pEntry->pszFileMask) +
                   strlen(pEntry->pszParams) + strlen(pEntry->pszWorkDir) + strlen(pEntry->pszOpenDir) +
                   strlen(pEntry->pszIconFile) + 7 + CB_PROGENTRYFIXED);
}

static ULONG PutEntry(PBYTE pb, ULONG ib, PPROGENTRY pEntry)
{
    PCSZ apsz[] = {pEntry->pszTitle,   pEntry->pszExe,     pEntry->pszFileMask, pEntry->pszParams,
                   pEntry->pszWorkDir, pEntry->pszOpenDir, pEntry->pszIconFile};
    for (PCSZ psz : apsz)
        ib = PutString(pb, ib, psz);
    PutULong(pb, ib, pEntry->flEntry);
    PutUShort(pb, ib + 4, pEntry->idSession);
    PutULong(pb, ib + 6, 0);
    return ib + CB_PROGENTRYFIXED;
}

static PBYTE BuildRecord(PULONG pcb)
{
    ULONG cb = CB_PROGSRESERVED + (ULONG)strlen(szMonitorFile) + 1 + (ULONG)strlen(szDateTimeFormat) + 1 +
               CB_PROGSNUMBERS;
    for (PPROGENTRY pEntry = NextProgramEntry(NULL); pEntry; pEntry = NextProgramEntry(pEntry))
        cb += EntrySize(pEntry);
    PBYTE pb = (PBYTE)malloc(cb);
    if (!pb)
        return NULL;
    memcpy(pb, abProgsReserved, CB_PROGSRESERVED);
    ULONG ib = PutString(pb, CB_PROGSRESERVED, szMonitorFile);
    ib = PutString(pb, ib, szDateTimeFormat);
    PutULong(pb, ib, msRefresh);
    PutULong(pb, ib + 4, iMonitorDisk);
    ib += CB_PROGSNUMBERS;
    for (PPROGENTRY pEntry = NextProgramEntry(NULL); pEntry; pEntry = NextProgramEntry(pEntry))
        ib = PutEntry(pb, ib, pEntry);
    *pcb = cb;
    return pb;
}

// A list that cannot be put together for want of memory is not written, so
// that the stored one stays whole; nor is one read from a damaged record
// (the user was told at start-up).
BOOL SaveProgramList(VOID)
{
    if (fKeepStoredList)
        return TRUE;
    SetWaitPointer(TRUE);
    ULONG cb = 0;
    PBYTE pb = BuildRecord(&cb);
    BOOL fSaved = pb && PrfWriteProfileData(hiniPrivate, PRF_APP, PRF_KEY_PROGS, pb, cb);
    free(pb);
    SetWaitPointer(FALSE);
    return fSaved;
}

// ---------------------------------------------------------------------------
// A damaged record copied aside

// Names tried beside the settings file before a copy is given up.
#define CASIDENAMES 100

BOOL IsStoredListKept(VOID)
{
    return fKeepStoredList;
}

// "<settings file>.Progs-damaged", then "-2", "-3" and on; FALSE when the
// name would not fit a path.
static BOOL MakeAsideName(ULONG i, PSZ pszAside)
{
    int cch = i ? snprintf(pszAside, CCHPATHBUF, "%s.Progs-damaged-%lu", szProfilePath, (unsigned long)(i + 1))
                : snprintf(pszAside, CCHPATHBUF, "%s.Progs-damaged", szProfilePath);
    return cch > 0 && cch < CCHPATHBUF;
}

// A new file (never one that is there already) holding the bytes, on the
// disk before this answers; one that could not be written whole is deleted.
// ERROR_OPEN_FAILED when the name is taken.
static APIRET WriteNewFile(PCSZ pszName, const BYTE *pb, ULONG cb)
{
    HFILE hf = NULLHANDLE;
    ULONG ulAction = 0;
    APIRET rc = DosOpen(pszName, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                        OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE, NULL);
    if (rc != NO_ERROR)
        return rc;
    ULONG cbDone = 0;
    rc = DosWrite(hf, pb, cb, &cbDone);
    if (rc == NO_ERROR && cbDone != cb)
        rc = ERROR_DISK_FULL;
    if (rc == NO_ERROR)
        rc = DosResetBuffer(hf);
    APIRET rcClose = DosClose(hf);
    if (rc == NO_ERROR)
        rc = rcClose;
    if (rc != NO_ERROR)
        DosDelete(pszName);
    return rc;
}

// The record is read anew, so that what is copied is what a save would
// replace.
BOOL SetAsideStoredList(PSZ pszAside)
{
    ULONG cb = 0;
    if (!PrfQueryProfileSize(hiniPrivate, PRF_APP, PRF_KEY_PROGS, &cb))
        return FALSE;
    PBYTE pb = (PBYTE)malloc(cb ? cb : 1);
    if (!pb)
        return FALSE;
    ULONG cbRead = cb;
    BOOL fRead = PrfQueryProfileData(hiniPrivate, PRF_APP, PRF_KEY_PROGS, pb, &cbRead) && cbRead == cb;
    APIRET rc = ERROR_OPEN_FAILED;
    for (ULONG i = 0; fRead && i < CASIDENAMES && rc == ERROR_OPEN_FAILED; i++)
        rc = MakeAsideName(i, pszAside) ? WriteNewFile(pszAside, pb, cb) : ERROR_FILENAME_EXCED_RANGE;
    free(pb);
    if (!fRead || rc != NO_ERROR)
        return FALSE;
    fKeepStoredList = FALSE;
    return TRUE;
}

// ---------------------------------------------------------------------------
// The default list

#define DP_ASK 0      // always offered: a missing program brings the question
#define DP_PRESENT 1  // made only when the program exists
#define DP_NOCALC 2   // made only when it exists and the row before it (whose program is missing) was not

typedef struct _DEFAULTPROG {
    PCSZ pszTitle;
    PCSZ pszExe;      // after "X:"
    ULONG flEntry;
    USHORT idSession;
    PCSZ pszWorkDir;  // after "X:", or NULL for none
    PCSZ pszOpenDir;
    PCSZ pszFileMask;
    PCSZ pszParams;
    ULONG ulMade;
} DEFAULTPROG;

static const DEFAULTPROG aDefaultProgs[] = {
    {"OS/2 Command Window", "\\OS2\\CMD.EXE", PE_UTILITY, ID_SESSDEFAULT, NULL, NULL, "", "/K", DP_ASK},
    {"PM Scan & Seek", "\\OS2\\APPS\\PMSEEK.EXE", PE_UTILITY, ID_SESSPM, NULL, NULL, "", "", DP_PRESENT},
    {"IBM WorkFrame", "\\IBMWF\\BIN\\WF.EXE", PE_UTILITY, ID_SESSPM, NULL, NULL, "", "", DP_PRESENT},
    {"PM Pulse", "\\OS2\\APPS\\PULSE.EXE", PE_UTILITY, ID_SESSPM, NULL, NULL, "", "", DP_PRESENT},
    {"PM Calculator", "\\OS2\\APPS\\PMDCALC.EXE", PE_UTILITY, ID_SESSPM, NULL, NULL, "", "", DP_PRESENT},
    {"Calculator", "\\OS2\\MDOS\\WINOS2\\CALC.EXE", PE_UTILITY, ID_SESSWINCOMMON, NULL, NULL, "", "", DP_NOCALC},
    {"Windows", "\\OS2\\MDOS\\WINOS2\\PROGMAN.EXE", PE_UTILITY, ID_SESSWINCOMMON, NULL, NULL, "", "", DP_PRESENT},
    {"DOS Window", "\\OS2\\MDOS\\COMMAND.COM", PE_UTILITY, ID_SESSDOSWINDOW, NULL, NULL, "", "", DP_PRESENT},
    {"OS/2 System Editor", "\\OS2\\E.EXE", PE_BROWSER, ID_SESSPM, "\\OS2", "\\", "*", "", DP_ASK},
    {"Icon Editor", "\\OS2\\ICONEDIT.EXE", PE_BROWSER, ID_SESSPM, NULL, "\\", "*.ICO", "", DP_ASK},
    {"PM Chart", "\\OS2\\APPS\\PMCHART.EXE", PE_BROWSER, ID_SESSPM, "\\OS2\\APPS", NULL, "*.Grf", "", DP_PRESENT},
    {"OS/2 Extended Editor", "\\OS2\\APPS\\EPM.EXE", PE_BROWSER, ID_SESSPM, NULL, NULL, "*", "", DP_PRESENT},
    {"Write", "\\OS2\\MDOS\\WINOS2\\WRITE.EXE", PE_BROWSER, ID_SESSWINCOMMON, NULL, NULL, "*.Wri", "", DP_PRESENT},
    {"Paint Brush", "\\OS2\\MDOS\\WINOS2\\PBRUSH.EXE", PE_BROWSER, ID_SESSWINCOMMON, NULL, NULL, "*.Bmp", "",
     DP_PRESENT},
};

// "X:" and the rest, or empty for none.
static VOID OnBootDrive(PSZ pszOut, ULONG cbOut, PCSZ pszRest)
{
    if (pszRest)
        snprintf(pszOut, cbOut, "%c:%s", QueryBootDriveLetter(), pszRest);
    else
        pszOut[0] = '\0';
}

BOOL BuildDefaultPrograms(HWND hwndClient)
{
    // Nothing reads the reserved bytes; a list built here has them zero.
    memset(abProgsReserved, 0, sizeof abProgsReserved);
    BOOL fPrevMade = FALSE;
    for (const DEFAULTPROG &row : aDefaultProgs) {
        CHAR szExe[CCHPATHBUF], szWorkDir[CCHPATHBUF], szOpenDir[CCHPATHBUF];
        OnBootDrive(szExe, sizeof szExe, row.pszExe);
        OnBootDrive(szWorkDir, sizeof szWorkDir, row.pszWorkDir);
        OnBootDrive(szOpenDir, sizeof szOpenDir, row.pszOpenDir);
        BOOL fSkip = (row.ulMade == DP_PRESENT && !PathExists(szExe)) ||
                     (row.ulMade == DP_NOCALC && (fPrevMade || !PathExists(szExe)));
        PPROGENTRY pEntry = NULL;
        if (!fSkip)
            pEntry = CreateProgramEntry(hwndClient, USHORT(IDB_PROGRAM + cProgIds), szExe, row.flEntry);
        if (pEntry) {
            SetProgramEntry(pEntry, row.pszTitle, szWorkDir, szOpenDir, row.pszFileMask, row.pszParams, "",
                            row.idSession);
            cProgIds++;
        }
        fPrevMade = pEntry != NULL;
    }
    msRefresh = MS_REFRESH_DEFAULT;
    iMonitorDisk = QueryBootDrive();
    strcpy(findPattern, "C:\\");
    szMonitorFile[0] = '\0';
    strcpy(szDateTimeFormat, SZ_DATETIME_DEFAULT);
    fClockSeconds = FALSE;
    return TRUE;
}
