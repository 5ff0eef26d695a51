// Shared helpers: message boxes, the wait pointer, path tests, path buffers
// and string lists.
#include "helpers.h"

#include "app/globals.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

// The three message boxes differ only in style and share ShowMessage, which puts the caller's
// pointer back. DirectoryExists tests a path by really changing to it, so it saves the drive and
// directories first and restores them after. Strings move between separate buffers and one flat
// block through PackStringList and UnpackStringList, which must agree on the format. Running out
// of memory is reported through the return value, without a message.
#define MB_ERRORSTYLE (MB_OK | MB_WARNING | MB_MOVEABLE)
#define MB_QUESTIONSTYLE (MB_YESNO | MB_QUERY | MB_MOVEABLE)
#define MB_INFOSTYLE (MB_OK | MB_INFORMATION | MB_MOVEABLE)

static ULONG ShowMessage(HWND hwndOwner, PCSZ pszTitle, PCSZ pszText, ULONG flStyle)
{
    // A caller in the middle of a long operation shows the wait pointer; the
    // box itself is used with the arrow, and the wait comes back after it.
    HPOINTER hptrBefore = WinQueryPointer(HWND_DESKTOP);
    SetWaitPointer(FALSE);
    ULONG ulResult = WinMessageBox(HWND_DESKTOP, hwndOwner, pszText, pszTitle, 0, flStyle);
    WinSetPointer(HWND_DESKTOP, hptrBefore);
    return ulResult;
}

VOID MsgError(HWND hwndOwner, PCSZ pszTitle, PCSZ pszText)
{
    ShowMessage(hwndOwner, pszTitle, pszText, MB_ERRORSTYLE);
}

VOID MsgInfo(HWND hwndOwner, PCSZ pszTitle, PCSZ pszText)
{
    ShowMessage(hwndOwner, pszTitle, pszText, MB_INFOSTYLE);
}

BOOL MsgYesNo(HWND hwndOwner, PCSZ pszTitle, PCSZ pszText)
{
    return ShowMessage(hwndOwner, pszTitle, pszText, MB_QUESTIONSTYLE) == MBID_YES;
}

VOID SetWaitPointer(BOOL fOn)
{
    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, fOn ? SPTR_WAIT : SPTR_ARROW, FALSE));
}

BOOL QuitRequested(VOID)
{
    QMSG qmsg;
    // The WM_QUIT stays queued for the message loop, so asking again gives the same answer.
    return WinPeekMsg(hab, &qmsg, NULLHANDLE, WM_QUIT, WM_QUIT, PM_NOREMOVE);
}

VOID SetMenuCheck(HWND hwndClient, USHORT idItem, BOOL fChecked)
{
    // The menu is a sibling of the client under the frame. TRUE below makes the search include
    // submenus.
    HWND hwndMenu = WinWindowFromID(WinQueryWindow(hwndClient, QW_PARENT), FID_MENU);
    WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(idItem, TRUE),
               MPFROM2SHORT(MIA_CHECKED, fChecked ? MIA_CHECKED : 0));
}

// The current directory of a drive in absolute form ("\dir"), so that it can
// be made current again whatever the current drive is by then.
static BOOL QueryAbsoluteDir(ULONG ulDisk, PSZ pszDir)
{
    // The system returns the directory without its leading backslash, so that is put first and one
    // byte less is offered.
    ULONG cb = CCHMAXPATH - 1;
    pszDir[0] = '\\';
    return DosQueryCurrentDir(ulDisk, (PBYTE)pszDir + 1, &cb) == NO_ERROR;
}

// Makes "X:" + pszDir current on drive ulDisk again.
static VOID RestoreDir(ULONG ulDisk, PCSZ pszDir)
{
    CHAR szPath[CCHMAXPATH + 2];
    szPath[0] = (CHAR)('A' + ulDisk - 1);
    szPath[1] = ':';
    strcpy(szPath + 2, pszDir);
    DosSetCurrentDir(szPath);
}

BOOL DirectoryExists(PCSZ pszPath)
{
    if (!pszPath || !*pszPath)
        return FALSE;
    ULONG ulDisk = 0, ulDrives = 0;
    CHAR szDir[CCHMAXPATH];
    if (DosQueryCurrentDisk(&ulDisk, &ulDrives) != NO_ERROR || !QueryAbsoluteDir(ulDisk, szDir))
        return FALSE;

    // Trying the path changes the current directory of the drive it names,
    // which need not be the current drive: that one is restored as well.
    ULONG ulPathDisk = ulDisk;
    CHAR szPathDriveDir[CCHMAXPATH];
    BOOL fOk = TRUE;
    if (pszPath[1] == ':') {
        // 'c' becomes 'C', and 67 - 64 = 3. The range check comes before the drive is used, and
        // its directory is saved before anything there changes.
        ulPathDisk = (ULONG)(toupper((unsigned char)pszPath[0]) - 64);
        fOk = ulPathDisk >= 1 && ulPathDisk <= 26 && QueryAbsoluteDir(ulPathDisk, szPathDriveDir) &&
              DosSetDefaultDisk(ulPathDisk) == NO_ERROR;
    }
    if (fOk)
        fOk = DosSetCurrentDir(pszPath) == NO_ERROR;

    // fOk is tested because a failed attempt changed no directory, and szPathDriveDir may then
    // hold nothing usable.
    if (ulPathDisk != ulDisk && fOk)
        RestoreDir(ulPathDisk, szPathDriveDir);
    DosSetDefaultDisk(ulDisk);
    RestoreDir(ulDisk, szDir);
    return fOk;
}

BOOL PathExists(PCSZ pszPath)
{
    FILESTATUS3 fs3;
    return pszPath && DosQueryPathInfo(pszPath, FIL_STANDARD, &fs3, sizeof fs3) == NO_ERROR;
}

ULONG QueryFileSize(PCSZ pszPath)
{
    FILESTATUS3 fs3;
    if (!pszPath || DosQueryPathInfo(pszPath, FIL_STANDARD, &fs3, sizeof fs3) != NO_ERROR)
        return 0;
    return fs3.cbFile;
}

PSZ NewPathBuffer(PCSZ pszText)
{
    if (pszText && strlen(pszText) >= CCHMAXPATH)
        return NULL;
    // The block has full path size whatever the text's length, so UnpackStringList can later write
    // any path that fits into it.
    PSZ psz = (PSZ)malloc(CCHMAXPATH);
    if (!psz)
        return NULL;
    strcpy(psz, pszText ? pszText : "");
    return psz;
}

BOOL NewEmptyBuffers(PSZ apsz[], SHORT c, ULONG cb)
{
    for (SHORT i = 0; i < c; i++) {
        apsz[i] = (PSZ)malloc(cb ? cb : 1);
        if (!apsz[i])
            return FALSE;
        apsz[i][0] = '\0';
    }
    return TRUE;
}

VOID FreeBuffers(PSZ apsz[], SHORT c)
{
    for (SHORT i = 0; i < c; i++) {
        // free accepts NULL, so an array that NewEmptyBuffers filled in part can be passed here if
        // its pointers were NULL beforehand.
        free(apsz[i]);
        apsz[i] = NULL;
    }
}

PBYTE PackStringList(PSZ apsz[], SHORT c, PULONG pcb)
{
    // The 1 is the closing NUL: "AB", NULL and "C" need 1 + 3 + 1 + 2 = 7 bytes.
    ULONG cb = 1;
    for (SHORT i = 0; i < c; i++)
        cb += (apsz[i] ? (ULONG)strlen(apsz[i]) : 0) + 1;
    PBYTE pb = (PBYTE)malloc(cb);
    if (!pb)
        return NULL;
    ULONG ib = 0;
    for (SHORT i = 0; i < c; i++) {
        ULONG cch = apsz[i] ? (ULONG)strlen(apsz[i]) : 0;
        if (cch)
            memcpy(pb + ib, apsz[i], cch);
        pb[ib + cch] = '\0';
        ib += cch + 1;
    }
    pb[ib] = '\0';
    *pcb = cb;
    return pb;
}

SHORT UnpackStringList(PSZ apsz[], SHORT c, const BYTE *pb, ULONG cb)
{
    SHORT cFilled = 0;
    ULONG ib = 0;
    // Position identifies a string: an empty one takes its slot, and the loop runs on past the
    // block's end to clear the remaining buffers.
    for (SHORT i = 0; i < c; i++) {
        apsz[i][0] = '\0';
        if (!pb || ib >= cb)
            continue;
        const BYTE *pbEnd = (const BYTE *)memchr(pb + ib, '\0', cb - ib);
        if (!pbEnd) {
            ib = cb;
            continue;
        }
        ULONG cch = (ULONG)(pbEnd - (pb + ib));
        if (cch < CCHMAXPATH) {
            memcpy(apsz[i], pb + ib, cch + 1);
            if (cch)
                cFilled++;
        }
        // A string too long for its buffer is still stepped over, so those after it keep their
        // index.
        ib += cch + 1;
    }
    return cFilled;
}

VOID PutUShort(BYTE *pb, ULONG ib, USHORT us)
{
    pb[ib] = (BYTE)us;
    pb[ib + 1] = (BYTE)(us >> 8);
}

VOID PutULong(BYTE *pb, ULONG ib, ULONG ul)
{
    for (int i = 0; i < 4; i++)
        pb[ib + i] = (BYTE)(ul >> (8 * i));
}

USHORT GetUShort(const BYTE *pb, ULONG ib)
{
    return (USHORT)(pb[ib] | (pb[ib + 1] << 8));
}

ULONG GetULong(const BYTE *pb, ULONG ib)
{
    // The casts come before the shifts, since a high byte of 0x80 or more shifted by 24 would not
    // fit an int.
    return (ULONG)pb[ib] | ((ULONG)pb[ib + 1] << 8) | ((ULONG)pb[ib + 2] << 16) | ((ULONG)pb[ib + 3] << 24);
}

ULONG QueryBootDrive(VOID)
{
    // Drive 3 (C) stands if the query stores nothing; its return code is not looked at.
    ULONG ulBoot = 3;
    DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &ulBoot, sizeof ulBoot);
    return ulBoot;
}

CHAR QueryBootDriveLetter(VOID)
{
    return (CHAR)('A' + QueryBootDrive() - 1);
}

BOOL ReplaceString(PSZ *ppsz, PCSZ psz)
{
    if (!psz)
        psz = "";
    // Reallocating the block could invalidate psz when both are the same; psz must not point
    // further inside it either.
    if (psz == *ppsz)
        return TRUE;
    size_t cb = strlen(psz) + 1;
    PSZ pszNew = (PSZ)realloc(*ppsz, cb);
    if (!pszNew)
        return FALSE;
    memcpy(pszNew, psz, cb);
    *ppsz = pszNew;
    return TRUE;
}
