// Launching programs. Parameters are built up in one growing string: the
// expanded parameters, then per file its path (quoted where the platform
// would split it) and, when all files go to one start, a blank after each.
#include "launch.h"

#include "ids.h"
#include "app/globals.h"
#include "filelist/filerec.h"
#include "shell/helpers.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

HOBJECT hobjSeamless;

#define SZ_STARTFAILED "Couldn't run the program."

// A string that grows as text is appended; psz NULL once memory ran out.
typedef struct _TEXTBUF {
    PSZ psz;
    ULONG cch;
    ULONG cbAlloc;
} TEXTBUF, *PTEXTBUF;

static BOOL StartText(PTEXTBUF ptb)
{
    ptb->psz = NewPathBuffer(NULL);
    ptb->cch = 0;
    ptb->cbAlloc = ptb->psz ? CCHPATHBUF : 0;
    return ptb->psz != NULL;
}

static BOOL AppendChars(PTEXTBUF ptb, PCSZ pch, ULONG cch)
{
    if (!ptb->psz)
        return FALSE;
    if (ptb->cch + cch + 1 > ptb->cbAlloc) {
        ULONG cbNew = ptb->cbAlloc;
        while (ptb->cch + cch + 1 > cbNew)
            cbNew *= 2;
        PSZ psz = (PSZ)realloc(ptb->psz, cbNew);
        if (!psz) {
            free(ptb->psz);
            ptb->psz = NULL;
            return FALSE;
        }
        ptb->psz = psz;
        ptb->cbAlloc = cbNew;
    }
    memcpy(ptb->psz + ptb->cch, pch, cch);
    ptb->cch += cch;
    ptb->psz[ptb->cch] = '\0';
    return TRUE;
}

static BOOL AppendText(PTEXTBUF ptb, PCSZ psz)
{
    return AppendChars(ptb, psz, (ULONG)strlen(psz));
}

static VOID CutText(PTEXTBUF ptb, ULONG cch)
{
    if (ptb->psz && cch < ptb->cch) {
        ptb->cch = cch;
        ptb->psz[cch] = '\0';
    }
}

// ---------------------------------------------------------------------------
// The parameter prompt

static VOID InitParamsDialog(HWND hwnd, PPARAMPROMPT pPrompt)
{
    WinSetWindowPtr(hwnd, QWL_USER, pPrompt);
    PPROGENTRY pEntry = pPrompt->pEntry;
    WinSetDlgItemText(hwnd, ID_PARAMSTITLE, *pEntry->pszTitle ? pEntry->pszTitle : pEntry->pszExe);
    WinSetDlgItemText(hwnd, ID_PARAMSPROMPT, pPrompt->pszPrompt);
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, ID_PARAMSTEXT));
}

static VOID AcceptParams(HWND hwnd)
{
    PPARAMPROMPT pPrompt = (PPARAMPROMPT)WinQueryWindowPtr(hwnd, QWL_USER);
    LONG cch = WinQueryDlgItemTextLength(hwnd, ID_PARAMSTEXT);
    PSZ psz = (PSZ)malloc((size_t)cch + 1);
    if (!psz) {
        MsgError(hwnd, SZ_TITLE, "Not enough memory for the parameters.");
        return;
    }
    WinQueryDlgItemText(hwnd, ID_PARAMSTEXT, cch + 1, psz);
    pPrompt->pszTyped = psz;
    WinDismissDlg(hwnd, TRUE);
}

MRESULT EXPENTRY ParamsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        InitParamsDialog(hwnd, (PPARAMPROMPT)PVOIDFROMMP(mp2));
        return (MRESULT)TRUE;
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == DID_OK)
            AcceptParams(hwnd);
        else if (SHORT1FROMMP(mp1) == DID_CANCEL)
            WinDismissDlg(hwnd, FALSE);
        return 0;
    case WM_HELP:
        WinSendMsg(hwndHelp, HM_DISPLAY_HELP, MPFROMSHORT(DLG_PARAMS), MPFROMSHORT(HM_RESOURCEID));
        return 0;
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

// The typed text, or NULL for Cancel.
static PSZ AskForParameters(PPROGENTRY pEntry, PCSZ pszPrompt)
{
    PARAMPROMPT prompt = {pEntry, pszPrompt, NULL};
    if (WinDlgBox(HWND_DESKTOP, hwndClient, ParamsDlgProc, NULLHANDLE, DLG_PARAMS, &prompt) != TRUE) {
        free(prompt.pszTyped);
        return NULL;
    }
    return prompt.pszTyped;
}

// Only the first bracket pair is a prompt; the rest of the text stays as it
// is, later brackets included.
PSZ ExpandParameters(PPROGENTRY pEntry)
{
    TEXTBUF tb;
    if (!StartText(&tb))
        return NULL;
    PCSZ pszParams = pEntry->pszParams;
    PCSZ pszOpen = strchr(pszParams, '[');
    PCSZ pszClose = pszOpen ? strchr(pszOpen + 1, ']') : NULL;
    if (!pszClose) {
        AppendText(&tb, pszParams);
    } else {
        AppendChars(&tb, pszParams, (ULONG)(pszOpen - pszParams));
        CHAR szPrompt[CCHPATHBUF];
        snprintf(szPrompt, sizeof szPrompt, "%.*s", (int)(pszClose - pszOpen - 1), pszOpen + 1);
        PSZ pszTyped = AskForParameters(pEntry, szPrompt);
        if (!pszTyped) {
            free(tb.psz);
            return NULL;
        }
        AppendText(&tb, pszTyped);
        free(pszTyped);
        AppendText(&tb, pszClose + 1);
    }
    AppendText(&tb, " ");
    return tb.psz;
}

// ---------------------------------------------------------------------------
// Starting

static ULONG ProgramType(USHORT idSession)
{
    switch (idSession) {
    case ID_SESSDEFAULT: return PROG_DEFAULT;
    case ID_SESSPM: return PROG_PM;
    case ID_SESSWINDOW: return PROG_WINDOWABLEVIO;
    case ID_SESSFULLSCREEN: return PROG_FULLSCREEN;
    case ID_SESSDOSWINDOW: return PROG_WINDOWEDVDM;
    case ID_SESSDOSFULL: return PROG_VDM;
    case ID_SESSWINCOMMON: return PROG_31_ENHSEAMLESSCOMMON;
    case ID_SESSWINSEPARATE: return PROG_31_ENHSEAMLESSVDM;
    default: return PROG_DEFAULT;
    }
}

// The start-up directory kept at start has no drive: it lies on the drive
// that was current then, whichever drive is current when a program is
// launched.
static VOID FillDetails(PPROGDETAILS pDetails, PPROGENTRY pEntry, PSZ pszStartDir, ULONG cbStartDir)
{
    memset(pDetails, 0, sizeof *pDetails);
    pDetails->Length = 72;
    pDetails->progt.progc = ProgramType(pEntry->idSession);
    pDetails->progt.fbVisible = SHE_VISIBLE;
    pDetails->pszTitle = pEntry->pszTitle;
    pDetails->pszExecutable = pEntry->pszExe;
    if (*pEntry->pszWorkDir)
        snprintf(pszStartDir, cbStartDir, "%s", pEntry->pszWorkDir);
    else
        snprintf(pszStartDir, cbStartDir, "%c:\\%s", (CHAR)('A' + ulStartDisk - 1), szStartDir);
    pDetails->pszStartupDir = pszStartDir;
    pDetails->pszIcon = pEntry->pszIconFile;
    pDetails->swpInitial.fl = SWP_ACTIVATE;
    pDetails->swpInitial.hwndInsertBehind = HWND_TOP;
    pDetails->swpInitial.hwnd = HWND_DESKTOP;
}

static BOOL IsSeamless(ULONG progc)
{
    return progc == PROG_31_ENHSEAMLESSCOMMON || progc == PROG_31_ENHSEAMLESSVDM;
}

// A value inside a setup string: its semicolons and carets escaped, so that
// a file name cannot end the value and set another key.
static BOOL AppendSetupValue(PTEXTBUF ptb, PCSZ psz)
{
    for (; *psz; psz++) {
        if ((*psz == ';' || *psz == '^') && !AppendChars(ptb, "^", 1))
            return FALSE;
        if (!AppendChars(ptb, psz, 1))
            return FALSE;
    }
    return TRUE;
}

// A seamless Windows program starts through a program object; the object
// of the previous such start goes first, so there is never more than one.
static ULONG StartSeamless(PPROGDETAILS pDetails, PCSZ pszParams)
{
    if (hobjSeamless) {
        WinDestroyObject(hobjSeamless);
        hobjSeamless = NULLHANDLE;
    }
    TEXTBUF tb;
    if (!StartText(&tb))
        return 0;
    AppendText(&tb, "EXENAME=");
    AppendSetupValue(&tb, pDetails->pszExecutable);
    AppendText(&tb, ";PARAMETERS=");
    AppendSetupValue(&tb, pszParams);
    AppendText(&tb, pDetails->progt.progc == PROG_31_ENHSEAMLESSCOMMON ? ";PROGTYPE=ENHSEAMLESSCOMMON"
                                                                       : ";PROGTYPE=ENHSEAMLESSVDM");
    if (!tb.psz)
        return 0;
    hobjSeamless = WinCreateObject("WPProgram", pDetails->pszTitle, tb.psz, "<WP_NOWHERE>", CO_REPLACEIFEXISTS);
    BOOL fOpened = hobjSeamless && AppendText(&tb, ";OPEN=DEFAULT") && WinSetObjectData(hobjSeamless, tb.psz);
    free(tb.psz);
    return fOpened ? 1 : 0;
}

ULONG StartProgram(PPROGDETAILS pDetails, PCSZ pszParams)
{
    if (!IsSeamless(pDetails->progt.progc))
        return WinStartApp(NULLHANDLE, pDetails, pszParams, NULL, 0);
    return StartSeamless(pDetails, pszParams);
}

// The failure is named with what the system says it lacked, such as a
// terminal emulator for a text session, so that the user can install it.
static VOID ReportStartFailure(VOID)
{
    CHAR szWhy[512];
    CHAR szText[sizeof szWhy + sizeof SZ_STARTFAILED + 2];
    if (!WinQueryStartFailure(szWhy, sizeof szWhy)) {
        MsgError(hwndClient, SZ_TITLE, SZ_STARTFAILED);
        return;
    }
    snprintf(szText, sizeof szText, "%s\n\n%s", SZ_STARTFAILED, szWhy);
    MsgError(hwndClient, SZ_TITLE, szText);
}

static VOID StartOrReport(PPROGDETAILS pDetails, PCSZ pszParams)
{
    if (!pszParams)
        MsgError(hwndClient, SZ_TITLE, SZ_STARTFAILED);
    else if (!StartProgram(pDetails, pszParams))
        ReportStartFailure();
}

static VOID AppendDoublingQuotes(PTEXTBUF ptb, PCSZ psz)
{
    for (; *psz; psz++) {
        AppendChars(ptb, psz, 1);
        if (*psz == '"')
            AppendChars(ptb, psz, 1);
    }
}

// A path that holds a blank or a tab (the platform splits words at both) or
// a double quote goes between double quotes, a quote inside doubled.
static VOID AppendPath(PTEXTBUF ptb, PCSZ pszDir, PCSZ pszName)
{
    BOOL fQuote = strpbrk(pszDir, " \t\"") || strpbrk(pszName, " \t\"");
    if (fQuote)
        AppendText(ptb, "\"");
    AppendDoublingQuotes(ptb, pszDir);
    AppendDoublingQuotes(ptb, pszName);
    if (fQuote)
        AppendText(ptb, "\"");
}

// One file of a browser launch: added to the one start, or started alone
// with the parameters cut back to their expanded length.
static VOID AddFile(PTEXTBUF ptb, ULONG cchParams, PPROGDETAILS pDetails, ULONG flEntry, PCSZ pszDir, PCSZ pszName)
{
    if (flEntry & PE_PASSALL) {
        AppendPath(ptb, pszDir, pszName);
        AppendText(ptb, " ");
        return;
    }
    CutText(ptb, cchParams);
    AppendPath(ptb, pszDir, pszName);
    StartOrReport(pDetails, ptb->psz);
}

static VOID LaunchWithSelection(PTEXTBUF ptb, PPROGDETAILS pDetails, PPROGENTRY pEntry, PFILEREC pRecord)
{
    ULONG cchParams = ptb->cch;
    for (; pRecord; pRecord = NextSelectedRecord(hwndList, pRecord))
        AddFile(ptb, cchParams, pDetails, pEntry->flEntry, pRecord->pszDirectory, pRecord->pszFileName);
    if (pEntry->flEntry & PE_PASSALL)
        StartOrReport(pDetails, ptb->psz);
}

// The browser's file dialog opens in its open directory with its mask; a
// name too long for the dialog starts from the mask alone.
static BOOL AskForFiles(PPROGENTRY pEntry)
{
    fdlgShared.pszTitle = (PSZ) "Use Files";
    fdlgShared.fl = FDS_OPEN_DIALOG | FDS_MULTIPLESEL | FDS_CENTER;
    fdlgShared.ulUser = IDH_USEFILES;
    PCSZ pszDir = pEntry->pszOpenDir;
    size_t cchDir = strlen(pszDir);
    PCSZ pszSep = cchDir && pszDir[cchDir - 1] == '\\' ? "" : "\\";
    int cch = snprintf(fdlgShared.szFullFile, sizeof fdlgShared.szFullFile, "%s%s%s", pszDir, pszSep,
                       pEntry->pszFileMask);
    if (cch < 0 || (size_t)cch >= sizeof fdlgShared.szFullFile)
        snprintf(fdlgShared.szFullFile, sizeof fdlgShared.szFullFile, "%s", pEntry->pszFileMask);
    return WinFileDlg(HWND_DESKTOP, hwndClient, &fdlgShared) && fdlgShared.lReturn == DID_OK;
}

static VOID LaunchWithChosenFiles(PTEXTBUF ptb, PPROGDETAILS pDetails, PPROGENTRY pEntry)
{
    if (!AskForFiles(pEntry))
        return;
    ULONG cchParams = ptb->cch;
    ULONG cFiles = fdlgShared.papszFQFilename ? fdlgShared.ulFQFCount : 1;
    for (ULONG i = 0; i < cFiles; i++) {
        PCSZ pszFile = fdlgShared.papszFQFilename ? (*fdlgShared.papszFQFilename)[i] : fdlgShared.szFullFile;
        AddFile(ptb, cchParams, pDetails, pEntry->flEntry, "", pszFile);
    }
    WinFreeFileDlgList(fdlgShared.papszFQFilename);
    fdlgShared.papszFQFilename = NULL;
    if (pEntry->flEntry & PE_PASSALL)
        StartOrReport(pDetails, ptb->psz);
}

BOOL LaunchProgram(PPROGENTRY pEntry, ULONG ulMode)
{
    SetWaitPointer(TRUE);
    PROGDETAILS details;
    CHAR szStartup[CCHPATHBUF + 3];
    FillDetails(&details, pEntry, szStartup, sizeof szStartup);
    PFILEREC pFirst = NULL;
    if (ulMode == LAUNCH_SELECTION) {
        pFirst = NextSelectedRecord(hwndList, NULL);
        if (!pFirst)
            ulMode = LAUNCH_FILEDIALOG;
    }
    TEXTBUF tb;
    tb.psz = ExpandParameters(pEntry);
    if (!tb.psz) {
        SetWaitPointer(FALSE);
        return FALSE;
    }
    tb.cch = (ULONG)strlen(tb.psz);
    tb.cbAlloc = tb.cch + 1;
    if (ulMode == LAUNCH_SELECTION)
        LaunchWithSelection(&tb, &details, pEntry, pFirst);
    else if (ulMode == LAUNCH_FILEDIALOG)
        LaunchWithChosenFiles(&tb, &details, pEntry);
    else
        StartOrReport(&details, tb.psz);
    free(tb.psz);
    SetWaitPointer(FALSE);
    return TRUE;
}
