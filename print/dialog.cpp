// The Print dialog: idle until OK, then printing with the controls
// disabled and the slider showing progress, until the thread reports the
// job done or failed, or Cancel stops it.
#include "dialog.h"

#include "queue.h"
#include "render.h"
#include "ids.h"
#include "shell/fonts.h"
#include "shell/helpers.h"
#include "shell/presspace.h"
#include "shell/settings.h"
#include "app/globals.h"
#include "filelist/filerec.h"

#include <cstdlib>
#include <cstring>

#define CBPRINTSTACK 1024000
#define MS_PRINTCANCEL 20000

// The queues as the dialog found them, kept while it is open: the list's
// item handles index this array.
static PPRQINFO3 pDlgQueues;
static ULONG cDlgQueues;
static ULONG cPrinted;
// The print thread until it has been waited for; 0 when there is none.
static TID tidPrint;

static VOID ReleaseDialogQueues(VOID)
{
    FreeQueueList(pDlgQueues);
    pDlgQueues = NULL;
    cDlgQueues = 0;
}

static VOID FillQueueList(HWND hwndDlg)
{
    HWND hwndQueues = WinWindowFromID(hwndDlg, ID_PRINTQUEUE);
    pDlgQueues = EnumQueues(&cDlgQueues);
    BOOL fSelected = FALSE;
    for (ULONG i = 0; i < cDlgQueues; i++) {
        PCSZ pszText = pDlgQueues[i].pszComment[0] ? pDlgQueues[i].pszComment : pDlgQueues[i].pszName;
        LONG iItem = LONGFROMMR(WinSendMsg(hwndQueues, LM_INSERTITEM, MPFROMLONG(LIT_END), MPFROMP(pszText)));
        WinSendMsg(hwndQueues, LM_SETITEMHANDLE, MPFROMLONG(iItem), MPFROMLONG(i));
        if (!fSelected && strcmp(pDlgQueues[i].pszName, szPrintQueue) == 0) {
            WinSendMsg(hwndQueues, LM_SELECTITEM, MPFROMLONG(iItem), MPFROMLONG(TRUE));
            fSelected = TRUE;
        }
    }
    if (!fSelected && cDlgQueues > 0)
        WinSendMsg(hwndQueues, LM_SELECTITEM, MPFROMLONG(0), MPFROMLONG(TRUE));
}

// The dialog's queue behind the selected item; NULL when there is none.
static PPRQINFO3 SelectedQueue(HWND hwndDlg)
{
    HWND hwndQueues = WinWindowFromID(hwndDlg, ID_PRINTQUEUE);
    LONG iItem = LONGFROMMR(WinSendMsg(hwndQueues, LM_QUERYSELECTION, MPFROMLONG(LIT_FIRST), 0));
    if (iItem < 0 || !pDlgQueues)
        return NULL;
    ULONG i = LONGFROMMR(WinSendMsg(hwndQueues, LM_QUERYITEMHANDLE, MPFROMLONG(iItem), 0));
    return i < cDlgQueues ? &pDlgQueues[i] : NULL;
}

// Waits up to ms for the print thread to end, answering what it sends
// meanwhile; TRUE when it has wholly ended (or none was running).
static BOOL WaitForPrintThread(ULONG ms)
{
    if (!tidPrint)
        return TRUE;
    if (WinWaitEventSem(hevPrintDone, ms) != NO_ERROR)
        return FALSE;
    DosWaitThread(&tidPrint, DCWW_WAIT);
    tidPrint = 0;
    return TRUE;
}

VOID StopPrinting(VOID)
{
    fPrintRunning = FALSE;
    WaitForPrintThread(SEM_INDEFINITE_WAIT);
}

static MRESULT InitPrintDialog(HWND hwndDlg)
{
    cPrinted = 0;
    PrfQueryProfileString(hiniPrivate, "Tarnwick", "PrtTitle", "Quorvane", szPrintTitle, CCHPRINTTITLE);
    FillQueueList(hwndDlg);
    HWND hwndTitle = WinWindowFromID(hwndDlg, ID_PRINTTITLE);
    WinSendMsg(hwndTitle, EM_SETTEXTLIMIT, MPFROMSHORT(CCHPRINTTITLE - 1), 0);
    WinSetWindowText(hwndTitle, szPrintTitle);
    WinSendMsg(hwndTitle, EM_SETSEL, MPFROM2SHORT(0, CCHPRINTTITLE), 0);
    WinSetFocus(HWND_DESKTOP, hwndTitle);
    // Nothing to print to: only Cancel is of use.
    if (cDlgQueues == 0) {
        WinEnableControl(hwndDlg, DID_OK, FALSE);
        WinEnableControl(hwndDlg, ID_PRINTFONT, FALSE);
        WinEnableControl(hwndDlg, ID_PRINTJOBPROPS, FALSE);
    }
    return (MRESULT)TRUE;
}

static VOID StartPrinting(HWND hwndDlg)
{
    PPRQINFO3 pprq = SelectedQueue(hwndDlg);
    if (!pprq)
        return;
    // A cancelled job whose thread outlived the wait still reads the queue,
    // the title and the font: they stay as they are until it has ended.
    if (!WaitForPrintThread(SEM_IMMEDIATE_RETURN)) {
        MsgError(hwndDlg, SZ_TITLE, "The cancelled print job has not ended yet. Try again in a moment.");
        return;
    }
    ULONG ulPosts;
    DosResetEventSem(hevPrintDone, &ulPosts);
    hwndPrintDlg = hwndDlg;
    WinEnableControl(hwndDlg, DID_OK, FALSE);
    WinEnableControl(hwndDlg, ID_PRINTFONT, FALSE);
    WinEnableControl(hwndDlg, ID_PRINTJOBPROPS, FALSE);
    WinSendMsg(WinWindowFromID(hwndDlg, FID_SYSMENU), MM_SETITEMATTR, MPFROM2SHORT(SC_CLOSE, TRUE),
               MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
    WinQueryDlgItemText(hwndDlg, ID_PRINTTITLE, CCHPRINTTITLE, szPrintTitle);
    // The queue chosen for this job is remembered for the next one.
    strncpy(szPrintQueue, pprq->pszName, CCHQUEUENAME - 1);
    szPrintQueue[CCHQUEUENAME - 1] = '\0';
    BOOL fTitleKept = PrfWriteProfileString(hiniPrivate, "Tarnwick", "PrtTitle", szPrintTitle);
    BOOL fQueueKept = PrfWriteProfileString(hiniPrivate, "Tarnwick", "PrtQueue", szPrintQueue);
    if (!fTitleKept || !fQueueKept)
        ReportSettingsNotWritten(hwndDlg, "the print title and queue");
    FreeQueueInfo(&prqCurrent);
    CopyQueueInfo(&prqCurrent, pprq);
    ReleaseDialogQueues();
    fPrintRunning = TRUE;
    int tid = _beginthread(PrintThread, CBPRINTSTACK, NULL);
    if (tid == -1) {
        fPrintRunning = FALSE;
        MsgError(hwndDlg, SZ_TITLE, "The print job could not be started.");
        WinDismissDlg(hwndDlg, 0);
        return;
    }
    tidPrint = (TID)tid;
}

// Stops a running job: the thread is told and given up to 20 seconds to
// notice; it discards its document itself, as only the thread that drew a
// document can end it. A thread that takes longer is waited for by the
// next job and by the program's end.
static VOID CancelPrinting(HWND hwndDlg)
{
    if (fPrintRunning) {
        fPrintRunning = FALSE;
        WaitForPrintThread(MS_PRINTCANCEL);
    }
    ReleaseDialogQueues();
    WinDismissDlg(hwndDlg, 0);
}

static VOID ChoosePrintFont(HWND hwndDlg)
{
    HPS hps = OpenInfoPS(hwndDlg, &prqCurrent);
    if (ChooseFont(hwndDlg, hpsClient, hps, &winfo.fxPrintPointSize, &winfo.fattrsPrint) &&
        !SaveWindow(hwndClient, hwndList, &winfo))
        ReportSettingsNotWritten(hwndDlg, "the print font settings");
    CloseInfoPS(hps);
}

static VOID EditJobProperties(HWND hwndDlg)
{
    PPRQINFO3 pprq = SelectedQueue(hwndDlg);
    if (!pprq)
        return;
    PSZ pszDriver = strdup(pprq->pszDriverName);
    PSZ pszPrinter = strdup(pprq->pszPrinters);
    if (pszDriver && pszPrinter) {
        PSZ pszDot = strchr(pszDriver, '.');
        PCSZ pszDevice = "";
        if (pszDot) {
            *pszDot = '\0';
            pszDevice = pszDot + 1;
        }
        PSZ pszComma = strchr(pszPrinter, ',');
        if (pszComma)
            *pszComma = '\0';
        DevPostDeviceModes(hab, pprq->pDriverData, pszDriver, pszDevice, pszPrinter, DPDM_POSTJOBPROP);
    }
    free(pszDriver);
    free(pszPrinter);
}

static VOID ShowProgress(HWND hwndDlg)
{
    cPrinted++;
    ULONG ulPosition = listFileCount ? cPrinted * 100 / listFileCount : 100;
    WinSendDlgItemMsg(hwndDlg, ID_PRINTPROGRESS, SLM_SETSLIDERINFO,
                      MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPFROMLONG(ulPosition));
}

// The thread has posted its last message and is ending: once it has, the
// outcome is shown and the dialog closes.
static VOID EndPrintDialog(HWND hwndDlg, ULONG ulResult)
{
    fPrintRunning = FALSE;
    WaitForPrintThread(SEM_INDEFINITE_WAIT);
    if (ulResult == 0)
        MsgError(hwndDlg, SZ_TITLE, szPrintReport);
    else if (szPrintReport[0])
        MsgInfo(hwndDlg, SZ_TITLE, szPrintReport);
    ReleaseDialogQueues();
    WinDismissDlg(hwndDlg, ulResult);
}

MRESULT EXPENTRY PrintDialogProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        return InitPrintDialog(hwndDlg);
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
            StartPrinting(hwndDlg);
            return 0;
        case DID_CANCEL:
            CancelPrinting(hwndDlg);
            return 0;
        case ID_PRINTFONT:
            ChoosePrintFont(hwndDlg);
            return 0;
        case ID_PRINTJOBPROPS:
            EditJobProperties(hwndDlg);
            return 0;
        default:
            return 0;
        }
    case WM_PRINTPROGRESS:
        ShowProgress(hwndDlg);
        return 0;
    case WM_PRINTDONE:
        EndPrintDialog(hwndDlg, 1);
        return 0;
    case WM_PRINTFAILED:
        EndPrintDialog(hwndDlg, 0);
        return 0;
    default:
        return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
    }
}
