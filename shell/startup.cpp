// Start-up, the location of the private profile, the message loop and
// shutdown: the program's spine. The start-up steps run in a fixed order,
// numbered as the program has always numbered them, because later steps
// rely on what earlier ones made. Everything here runs on the main thread.
#include "startup.h"

#include "app/globals.h"

#include "client.h"
#include "fonts.h"
#include "helpers.h"
#include "ids.h"
#include "layout.h"
#include "presspace.h"
#include "settings.h"
#include "filelist/filerec.h"
#include "filelist/find.h"
#include "filelist/listfile.h"
#include "launcher/launch.h"
#include "launcher/progentry.h"
#include "launcher/progstore.h"
#include "print/dialog.h"
#include "print/queue.h"
#include "status/status.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

HAB hab;
HMQ hmq;
HWND hwndFrame;
HWND hwndClient;
HWND hwndMenu;
HWND hwndList;
HWND hwndHelp;
HPS hpsClient;
HINI hiniPrivate;
CHAR szProfilePath[CCHPATHBUF];

PSZ szListFile;
PSZ szStartDir;
ULONG ulStartDisk;
PSZ findPattern;
PSZ findWork;
PSZ szMonitorFile;
PSZ szDateTimeFormat;
PSZ szAddUtilityPath;
PSZ szAddBrowserPath;
PSZ szAddPath;
PSZ apszHistory[CHISTORY];
PSZ apszFind[CFIND];

ULONG msRefresh;
LONG cyHScroll;
BOOL searchSubdirs;
HEV hevPrintDone;
std::atomic<BOOL> fPrintRunning;
std::atomic<HWND> hwndPrintDlg;
COUNTRYINFO ctryInfo;
PFNWP pfnOldFrameProc;
FILEDLG fdlgShared;

static_assert(CCHPATHBUF == CCHMAXPATH, "path buffers hold one platform path");

#define SZ_CLIENTCLASS "TarnwickClient"
#define SZ_REMOVEWORD "REMOVE_TRWK_NOW"
#define SZ_PROFILEFILE "\\Tarnwick.ini"
#define SZ_HELPLIBRARY "Tarnwick.hlp"
// The directory, SZ_PROFILEFILE and the NUL fill one path buffer.
#define CCHPROFILEDIRMAX (CCHPATHBUF - 1 - (sizeof SZ_PROFILEFILE - 1))

#define FCF_MAINFRAME                                                                                   \
    (FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON | FCF_TASKLIST | \
     FCF_NOBYTEALIGN | FCF_ICON | FCF_ACCELTABLE)
static_assert(FCF_MAINFRAME == 0xD83F, "no FCF_SHELLPOSITION: the stored position places the frame");
static_assert(CCHPROFILEDIRMAX == 246);

// Every path buffer but the two history lists, with its initial text.
static const struct {
    PSZ *ppsz;
    PCSZ pszInitial;
} aPathBuffers[] = {
    {&szListFile, NULL},       {&szStartDir, NULL},       {&findWork, NULL},
    {&szMonitorFile, NULL},    {&findPattern, "C:\\"},    {&szAddUtilityPath, "*.exe"},
    {&szAddBrowserPath, "*.exe"}, {&szAddPath, "*"},      {&szDateTimeFormat, NULL},
};

// ---------------------------------------------------------------------------
// Buffers and process-wide state

static BOOL AllocatePathBuffers(VOID)
{
    for (const auto &buffer : aPathBuffers) {
        *buffer.ppsz = NewPathBuffer(buffer.pszInitial);
        if (!*buffer.ppsz)
            return FALSE;
    }
    return TRUE;
}

static VOID FreePathBuffers(VOID)
{
    FreeBuffers(apszHistory, CHISTORY);
    FreeBuffers(apszFind, CFIND);
    for (const auto &buffer : aPathBuffers)
        FreeBuffers(buffer.ppsz, 1);
}

static VOID ResetCounters(VOID)
{
    msRefresh = 1000;
    listFileCount = 0;
    listTotalBytes = 0;
    cyHScroll = WinQuerySysValue(HWND_DESKTOP, SV_CYHSCROLL);
    cUtilities = cBrowsers = 0;
    iFirstUtility = iFirstBrowser = 0;
    searchSubdirs = TRUE;
    ResetStatusValues();
}

static VOID ClearProgramList(VOID)
{
    memset(&progHead, 0, sizeof progHead);
    progTail = &progHead;
}

// The start directory as the current drive's current directory: no drive
// and no leading backslash. The drive is kept beside it, so that a launch
// finds the same directory whichever drive is current by then.
static VOID ReadStartDirectory(VOID)
{
    ULONG ulDrives = 0;
    if (DosQueryCurrentDisk(&ulStartDisk, &ulDrives) != NO_ERROR)
        ulStartDisk = QueryBootDrive();
    ULONG cb = CCHPATHBUF;
    if (DosQueryCurrentDir(0, (PBYTE)szStartDir, &cb) != NO_ERROR)
        szStartDir[0] = '\0';
    findPattern[0] = QueryBootDriveLetter();
}

static VOID QueryCountry(VOID)
{
    COUNTRYCODE cc = {0, 0};
    ULONG cb = 0;
    DosQueryCtryInfo(sizeof ctryInfo, &cc, &ctryInfo, &cb);
}

// ---------------------------------------------------------------------------
// The command line

static BOOL IsRemoveWord(PCSZ pszArg)
{
    PCSZ pszWord = SZ_REMOVEWORD;
    while (*pszArg && toupper((unsigned char)*pszArg) == *pszWord) {
        pszArg++;
        pszWord++;
    }
    return *pszArg == '\0' && *pszWord == '\0';
}

static VOID ShowUsage(VOID)
{
    fputs("Usage: quorvane [OPTION]... [FILE]\n"
          "A file list, a program launcher and a status area in one window.\n"
          "\n"
          "  FILE              a files-list file (.twk) to open at start; only the\n"
          "                    first FILE is opened\n"
          "  REMOVE_TRWK_NOW   remove Quorvane's entry from the system user profile,\n"
          "                    after asking, and end\n"
          "  -h, --help        show this help and end\n"
          "  -V, --version     show the version and end\n"
          "  --                end of options: a FILE after it may begin with '-'\n"
          "\n"
          "Qt's own options (-style, -stylesheet, -platform, -reverse,\n"
          "-qwindowgeometry and the like) are taken by Qt.\n"
          "The settings file Tarnwick.ini lives in the folder that the system user\n"
          "profile names; the data root is $QUORVANE_ROOT, else $XDG_DATA_HOME/quorvane.\n"
          "See quorvane(1).\n",
          stdout);
}

// Answers the usual options of a desktop program and refuses any other,
// before anything is made: FALSE ends the program with *pulExitCode. What
// is left in argv from 1 on are files, "--" taken out.
static BOOL ReadOptions(int *pargc, char *argv[], PULONG pulExitCode)
{
    int cKept = 1;
    BOOL fOptions = TRUE;
    for (int i = 1; i < *pargc; i++) {
        PCSZ pszArg = argv[i];
        if (!fOptions || pszArg[0] != '-' || pszArg[1] == '\0') {
            argv[cKept++] = argv[i];
        } else if (strcmp(pszArg, "--") == 0) {
            fOptions = FALSE;
        } else if (strcmp(pszArg, "--version") == 0 || strcmp(pszArg, "-V") == 0) {
            fputs("Quorvane " QUORVANE_VERSION "\n", stdout);
            return FALSE;
        } else if (strcmp(pszArg, "--help") == 0 || strcmp(pszArg, "-h") == 0) {
            ShowUsage();
            return FALSE;
        } else {
            fprintf(stderr, "quorvane: unknown option '%s'\nTry 'quorvane --help' for more information.\n", pszArg);
            *pulExitCode = 2;
            return FALSE;
        }
    }
    *pargc = cKept;
    argv[cKept] = NULL;
    return TRUE;
}

// Only one files list opens; the user learns which of the other files
// named on the command line were left alone.
static VOID ReportFilesNotOpened(int cFiles, char *apszFiles[])
{
    static const char szIntro[] = "Quorvane opens one files list at a time. These were not opened:";
    size_t cbText = sizeof szIntro;
    for (int i = 0; i < cFiles; i++)
        cbText += strlen(apszFiles[i]) + 1;
    PSZ pszText = (PSZ)malloc(cbText);
    if (!pszText)
        return;
    strcpy(pszText, szIntro);
    for (int i = 0; i < cFiles; i++) {
        strcat(pszText, "\n");
        strcat(pszText, apszFiles[i]);
    }
    MsgInfo(hwndClient, SZ_TITLE, pszText);
    free(pszText);
}

// Removes the program's entry from the system user profile when the user
// agrees. The private profile itself stays where it is.
static BOOL RemoveSettings(VOID)
{
    if (!MsgYesNo(HWND_DESKTOP, SZ_TITLE, "Remove Quorvane Settings ?"))
        return FALSE;
    PrfWriteProfileData(HINI_USERPROFILE, PRF_APP, NULL, NULL, 0);
    return TRUE;
}

// A name that cannot be a path is refused rather than cut to another name.
static BOOL TakeListFileArgument(PCSZ pszArg)
{
    size_t cchArg = strlen(pszArg);
    if (cchArg >= CCHPATHBUF) {
        size_t cbText = cchArg + 112;
        PSZ pszText = (PSZ)malloc(cbText);
        if (pszText) {
            snprintf(pszText, cbText,
                     "The files list named on the command line is not opened: its name is longer than 259 "
                     "characters:\n%s",
                     pszArg);
            MsgError(hwndClient, SZ_TITLE, pszText);
            free(pszText);
        }
        return FALSE;
    }
    strcpy(szListFile, pszArg);
    return TRUE;
}

// ---------------------------------------------------------------------------
// The data root

// Room for what the platform says went wrong: a sentence and a Linux path.
#define CCHROOTPROBLEM 1024

// A data root that could not be prepared is named before anything is looked
// for in it. Without drive letters nothing can be found or stored, so the
// program ends; without the system programs it may go on if the user wants
// to. TRUE when start-up goes on.
static BOOL AcceptDataRoot(VOID)
{
    ULONG ulState = ROOT_READY;
    CHAR szProblem[CCHROOTPROBLEM];
    if (DosQueryRootState(&ulState, szProblem, sizeof szProblem) != NO_ERROR || ulState == ROOT_READY)
        return TRUE;
    CHAR szText[CCHROOTPROBLEM + 256];
    if (ulState == ROOT_NODRIVES) {
        snprintf(szText, sizeof szText,
                 "Quorvane cannot prepare its data folder: %s.\n\nThe data folder must be on a file system that "
                 "can be written and holds symbolic links. Quorvane ends.",
                 szProblem);
        MsgError(HWND_DESKTOP, SZ_TITLE, szText);
        return FALSE;
    }
    snprintf(szText, sizeof szText,
             "Quorvane cannot prepare its data folder: %s.\n\nThe programs that a first start lists may be "
             "missing, and settings may not be stored.\n\nEnd Quorvane now?",
             szProblem);
    return !MsgYesNo(HWND_DESKTOP, SZ_TITLE, szText);
}

// ---------------------------------------------------------------------------
// The profile location dialog. The caller's buffer only ever holds the
// proposal or a directory that passed the checks, so that Escape after a
// refused entry still keeps the proposal.

static VOID InitProfileLocation(HWND hwnd, PSZ pszDir)
{
    WinSetWindowPtr(hwnd, QWL_USER, pszDir);
    WinSetDlgItemText(hwnd, ID_PROFILEDIR, pszDir);
    WinSendDlgItemMsg(hwnd, ID_PROFILEDIR, EM_SETSEL, MPFROM2SHORT(0, CCHPATHBUF), 0);
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, ID_PROFILEDIR));
}

static VOID AcceptProfileLocation(HWND hwnd)
{
    CHAR szText[CCHPATHBUF];
    WinQueryDlgItemText(hwnd, ID_PROFILEDIR, sizeof szText, szText);
    if (strlen(szText) > CCHPROFILEDIRMAX) {
        MsgError(HWND_DESKTOP, SZ_TITLE, "The directory name is too long: it may have at most 246 characters.");
        return;
    }
    if (!DirectoryExists(szText)) {
        MsgError(HWND_DESKTOP, SZ_TITLE, "Path does not exist");
        return;
    }
    strcpy((PSZ)WinQueryWindowPtr(hwnd, QWL_USER), szText);
    WinDismissDlg(hwnd, TRUE);
}

static MRESULT EXPENTRY ProfileLocationDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        InitProfileLocation(hwnd, (PSZ)PVOIDFROMMP(mp2));
        return (MRESULT)TRUE;
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == DID_OK)
            AcceptProfileLocation(hwnd);
        else if (SHORT1FROMMP(mp1) == DID_CANCEL)
            WinDismissDlg(hwnd, FALSE);
        return 0;
    case WM_HELP:
        WinSendMsg(hwndHelp, HM_DISPLAY_HELP, MPFROMSHORT(DLG_PROFILELOC), MPFROMSHORT(HM_RESOURCEID));
        return 0;
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

// ---------------------------------------------------------------------------
// The private profile

static BOOL QueryStoredProfileDir(PSZ pszDir)
{
    PrfQueryProfileString(HINI_USERPROFILE, PRF_APP, PRF_KEY_INILOC, "", pszDir, CCHPATHBUF);
    return *pszDir && strlen(pszDir) <= CCHPROFILEDIRMAX && DirectoryExists(pszDir);
}

// Whatever the dialog's answer, the directory it leaves is remembered.
static VOID AskProfileDir(PSZ pszDir)
{
    WinDlgBox(HWND_DESKTOP, hwndClient, ProfileLocationDlgProc, NULLHANDLE, DLG_PROFILELOC, pszDir);
    PrfWriteProfileString(HINI_USERPROFILE, PRF_APP, PRF_KEY_INILOC, pszDir);
}

// No separator is added or taken away: the directory is used as typed.
static HINI OpenProfileIn(PCSZ pszDir, PSZ pszPath)
{
    if (strlen(pszDir) > CCHPROFILEDIRMAX)
        return NULLHANDLE;
    strcpy(pszPath, pszDir);
    strcat(pszPath, SZ_PROFILEFILE);
    return PrfOpenProfile(hab, pszPath);
}

// A profile that cannot be opened is never replaced by another one: the
// user picks another directory or ends the program.
static BOOL AskAfterFailedOpen(PCSZ pszPath)
{
    CHAR szText[CCHPATHBUF + 256];
    snprintf(szText, sizeof szText,
             "The settings file %s cannot be used: it is damaged or cut short, it is not a file, or it cannot "
             "be read. The file is left as it is.\n\nChoose another directory for the settings?",
             pszPath);
    return MsgYesNo(HWND_DESKTOP, SZ_TITLE, szText);
}

static BOOL OpenPrivateProfile(VOID)
{
    CHAR szDir[CCHPATHBUF];
    CHAR szPath[CCHPATHBUF];
    BOOL fAsk = !QueryStoredProfileDir(szDir);
    if (fAsk)
        snprintf(szDir, sizeof szDir, "%c:\\OS2", QueryBootDriveLetter());
    for (;;) {
        if (fAsk)
            AskProfileDir(szDir);
        hiniPrivate = OpenProfileIn(szDir, szPath);
        if (hiniPrivate) {
            strcpy(szProfilePath, szPath);
            return TRUE;
        }
        if (!AskAfterFailedOpen(szPath))
            return FALSE;
        fAsk = TRUE;
    }
}

// ---------------------------------------------------------------------------
// The main window

// The window cannot be dragged smaller than two program buttons by three.
static MRESULT EXPENTRY FrameSubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    MRESULT mr = pfnOldFrameProc(hwnd, msg, mp1, mp2);
    if (msg != WM_QUERYTRACKINFO || !mp2)
        return mr;
    PTRACKINFO pti = (PTRACKINFO)mp2;
    pti->ptlMinTrackSize.x = 2 * cxButton;
    pti->ptlMinTrackSize.y = 3 * cyButton;
    return (MRESULT)TRUE;
}

static BOOL CreateMainWindow(VOID)
{
    WinRegisterClass(hab, SZ_CLIENTCLASS, MainClientProc, CS_SIZEREDRAW, 4);
    ULONG flFrame = FCF_MAINFRAME;
    hwndFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &flFrame, SZ_CLIENTCLASS, "", 0, NULLHANDLE, ID_MAINWND,
                                   &hwndClient);
    return hwndFrame != NULLHANDLE;
}

// Without help the program runs on; later help requests go nowhere.
static VOID CreateHelp(VOID)
{
    HELPINIT hi;
    memset(&hi, 0, sizeof hi);
    hi.cb = sizeof hi;
    hi.phtHelpTable = HMT_RESOURCE_TABLE(ID_HELPTABLE);
    hi.pszHelpWindowTitle = (PSZ)"Quorvane Help";
    hi.fShowPanelId = CMIC_HIDE_PANEL_ID;
    hi.pszHelpLibraryName = (PSZ)SZ_HELPLIBRARY;
    hwndHelp = WinCreateHelpInstance(hab, &hi);
    if (hwndHelp) {
        WinAssociateHelpInstance(hwndHelp, hwndFrame);
        return;
    }
    WinAlarm(HWND_DESKTOP, WA_NOTE);
    MsgError(HWND_DESKTOP, SZ_TITLE,
             "The help system could not be initialised: the help library " SZ_HELPLIBRARY
             " is missing or cannot be read. Quorvane runs on without help.");
}

// Help in a file dialog is the panel of the command or page that opened it,
// which that sets in ulUser with the rest of the record.
static MRESULT EXPENTRY FileDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg != WM_HELP)
        return WinDefFileDlgProc(hwnd, msg, mp1, mp2);
    PFILEDLG pfdlg = (PFILEDLG)WinQueryWindowPtr(hwnd, QWL_USER);
    WinSendMsg(hwndHelp, HM_DISPLAY_HELP, MPFROMSHORT(pfdlg->ulUser), MPFROMSHORT(HM_RESOURCEID));
    return 0;
}

// Every file dialog starts from this record; each use sets its title,
// flags and starting name.
static VOID InitFileDialog(VOID)
{
    memset(&fdlgShared, 0, sizeof fdlgShared);
    fdlgShared.cbSize = FILEDLG_CB_32BIT;
    fdlgShared.fl = FDS_OPEN_DIALOG | FDS_CENTER;
    fdlgShared.pszTitle = (PSZ) "Open";
    fdlgShared.pszOKButton = (PSZ) "OK";
    fdlgShared.pfnDlgProc = FileDialogProc;
}

// ---------------------------------------------------------------------------
// Ending

// Releases whatever start-up made so far; safe at any point of it.
static VOID ReleaseAll(VOID)
{
    if (hiniPrivate)
        PrfCloseProfile(hiniPrivate);
    hiniPrivate = NULLHANDLE;
    FreePathBuffers();
    CloseInfoPS(hpsClient);
    hpsClient = NULLHANDLE;
    if (hobjSeamless)
        WinDestroyObject(hobjSeamless);
    hobjSeamless = NULLHANDLE;
    FreeQueueInfo(&prqCurrent);
    if (hwndHelp)
        WinDestroyHelpInstance(hwndHelp);
    hwndHelp = NULLHANDLE;
    if (hwndFrame)
        WinDestroyWindow(hwndFrame);
    hwndFrame = hwndClient = hwndList = hwndMenu = NULLHANDLE;
    FreeProgramList();
    if (hevPrintDone)
        DosCloseEventSem(hevPrintDone);
    hevPrintDone = NULLHANDLE;
    if (hevFindDone)
        DosCloseEventSem(hevFindDone);
    hevFindDone = NULLHANDLE;
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    hmq = NULLHANDLE;
    hab = NULLHANDLE;
}

static BOOL EndStartUp(PULONG pulExitCode, ULONG ulExitCode)
{
    ReleaseAll();
    *pulExitCode = ulExitCode;
    return FALSE;
}

static BOOL FailStartUp(PULONG pulExitCode, PCSZ pszText)
{
    MsgError(HWND_DESKTOP, SZ_TITLE, pszText);
    return EndStartUp(pulExitCode, 1);
}

// ---------------------------------------------------------------------------
// The program's life

BOOL StartUp(int argc, char *argv[], PULONG pulExitCode)
{
    *pulExitCode = 0;
    WinTakeSystemOptions(&argc, argv);
    if (!ReadOptions(&argc, argv, pulExitCode))
        return FALSE;
    // 1
    hab = WinInitialize(0);
    if (!hab) {
        *pulExitCode = 1;
        return FALSE;
    }
    hmq = WinCreateMsgQueue(hab, 0);
    // 2: the remove word counts only as the one argument.
    PCSZ pszArgument = argc >= 2 ? argv[1] : NULL;
    if (argc == 2 && IsRemoveWord(pszArgument) && RemoveSettings())
        return EndStartUp(pulExitCode, 0);
    if (!AcceptDataRoot())
        return EndStartUp(pulExitCode, 1);
    // 3 to 9
    if (!AllocatePathBuffers())
        return FailStartUp(pulExitCode, "Not enough memory to start Quorvane.");
    ResetCounters();
    // The search's event is posted while no search thread runs.
    if (DosCreateEventSem(NULL, &hevPrintDone, 0, FALSE) != NO_ERROR ||
        DosCreateEventSem(NULL, &hevFindDone, 0, TRUE) != NO_ERROR)
        return FailStartUp(pulExitCode, "Quorvane could not create its event semaphores.");
    ClearProgramList();
    if (!NewEmptyBuffers(apszHistory, CHISTORY, CCHPATHBUF) || !NewEmptyBuffers(apszFind, CFIND, CCHPATHBUF))
        return FailStartUp(pulExitCode, "Not enough memory to start Quorvane.");
    ReadStartDirectory();
    QueryCountry();
    // 10, 11: the client's WM_CREATE runs inside.
    if (!CreateMainWindow())
        return FailStartUp(pulExitCode, "Quorvane could not create its main window.");
    // 12
    WinSetWindowText(hwndFrame, SZ_TITLE);
    // 28, early: the Profile Location dialog of step 13 has a help panel.
    CreateHelp();
    // 13
    if (!OpenPrivateProfile())
        return EndStartUp(pulExitCode, 1);
    // 14 to 20
    hpsClient = OpenInfoPS(hwndClient, NULL);
    LoadSettings(hwndClient, &winfo);
    hwndList = CreateFileList(hwndClient);
    cyStatusLine = 2 * winfo.fattrsStatus.lMaxBaselineExt;
    ApplyListFont(hwndList, winfo.fxListPointSize, &winfo.fattrsList);
    CreateLogicalFont(hwndClient, hpsClient, &winfo.fattrsStatus, LCID_STATUSFONT);
    PlaceFrame(hwndFrame, &winfo.swpFrame, FALSE);
    // 21
    LoadProgramList(hwndClient);
    // 22 to 26
    LayoutClient(hwndClient);
    WinStartTimer(hab, hwndClient, TID_REFRESH, msRefresh);
    WinSetWindowPos(hwndFrame, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE);
    pfnOldFrameProc = WinSubclassWindow(hwndFrame, FrameSubclassProc);
    hwndMenu = WinWindowFromID(hwndFrame, FID_MENU);
    // 27
    PrfQueryProfileString(hiniPrivate, "Tarnwick", "PrtQueue", "", szPrintQueue, CCHQUEUENAME);
    ResolvePrintQueue(szPrintQueue, &prqCurrent);
    // 29
    InitFileDialog();
    // 30, 31
    LoadHistory();
    UpdateRecentMenu(NULL);
    LoadFindList();
    // 32
    WinSendMsg(hwndClient, WM_TIMER, 0, 0);
    // 33, 34: the name stays the current one even when it cannot be read.
    if (pszArgument && TakeListFileArgument(pszArgument))
        OpenFilesList(szListFile);
    if (argc > 2)
        ReportFilesNotOpened(argc - 2, argv + 2);
    return TRUE;
}

// 35
VOID RunMessageLoop(VOID)
{
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &qmsg);
}

// Names what could not be stored and in which file, so that a user whose
// settings file cannot be written learns it before the session's changes
// are gone.
static VOID ReportUnsavedSettings(BOOL fPrograms, BOOL fHistory, BOOL fFind)
{
    PCSZ apszLost[3];
    int cLost = 0;
    if (!fPrograms)
        apszLost[cLost++] = "the program list and status settings";
    if (!fHistory)
        apszLost[cLost++] = "the recent files lists";
    if (!fFind)
        apszLost[cLost++] = "the find patterns";
    CHAR szLost[160] = "";
    for (int i = 0; i < cLost; i++) {
        strcat(szLost, i == 0 ? "" : i == cLost - 1 ? " and " : ", ");
        strcat(szLost, apszLost[i]);
    }
    strcat(szLost, " of this session");
    ReportSettingsNotWritten(HWND_DESKTOP, szLost);
}

ULONG ShutDown(VOID)
{
    // A job the program's end cuts short is discarded, and a search still
    // walking (the session ended with its dialog up) is stopped: each
    // thread has ended before anything it reads is freed.
    StopPrinting();
    StopSearchThread();
    BOOL fPrograms = ProgramListSavedAtClose();
    BOOL fHistory = SaveHistory();
    BOOL fFind = SaveFindList();
    BOOL fSaved = fPrograms && fHistory && fFind;
    if (!fSaved)
        ReportUnsavedSettings(fPrograms, fHistory, fFind);
    ReleaseAll();
    return fSaved ? 0 : 1;
}
