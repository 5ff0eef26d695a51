// The Workplace actions. Files and system folders are handed to the
// Workplace, which opens them; the program never opens them itself.
#include "workplace.h"

#include "ids.h"
#include "app/globals.h"
#include "filelist/filerec.h"
#include "shell/helpers.h"

#include <stdio.h>
#include <string.h>

#define SZ_NOCONNECTION "Error getting Workplace connection."

static const struct {
    USHORT idCommand;
    PCSZ pszObjectId;
} aSystemObjects[] = {
    {IDM_FOLDERSYSTEM, "<WP_OS2SYS>"},  {IDM_FOLDERDRIVES, "<WP_DRIVES>"},   {IDM_FOLDERSTARTUP, "<WP_START>"},
    {IDM_FOLDERSETUP, "<WP_CONFIG>"},   {IDM_FOLDERFONTS, "<WP_FNTPAL>"},    {IDM_FOLDERCOLORS, "<WP_CLRPAL>"},
    {IDM_FOLDERSCHEMES, "<WP_SCHPAL>"}, {IDM_FOLDERPROMPTS, "<WP_PROMPTS>"}, {IDM_FOLDERGAMES, "<WP_GAMES>"},
    {IDM_FOLDERTOOLS, "<WP_TOOLS>"},
};

PCSZ SystemObjectOfCommand(USHORT idCommand)
{
    for (const auto &object : aSystemObjects)
        if (object.idCommand == idCommand)
            return object.pszObjectId;
    return NULL;
}

VOID OpenSystemObject(HWND hwndOwner, PCSZ pszObjectId)
{
    HOBJECT hobj = WinQueryObject(pszObjectId);
    if (hobj == NULLHANDLE)
        MsgError(hwndOwner, SZ_TITLE, SZ_NOCONNECTION);
    else
        WinSetObjectData(hobj, "OPEN=DEFAULT");
}

// The full path is cut to the path buffer's size, as every kept name is.
static VOID QueryFullPath(PFILEREC pRecord, PSZ pszPath)
{
    pszPath[0] = '\0';
    strncat(pszPath, pRecord->pszDirectory, CCHPATHBUF - 1);
    strncat(pszPath, pRecord->pszFileName, CCHPATHBUF - 1 - strlen(pszPath));
}

// A file the Workplace found and could not open, named with the reason;
// the opener's own failure is the one the user can mend.
static VOID ReportNotOpened(HWND hwndOwner, PCSZ pszPath)
{
    LONG lExitStatus = 0;
    CHAR szReason[96];
    switch (WinQueryObjectError(&lExitStatus)) {
    case WPERR_NO_OPENER:
        strcpy(szReason, "no program that opens files is installed.");
        break;
    case WPERR_OPENER_FAILED:
        snprintf(szReason, sizeof szReason, "the program that opens files reported a failure (exit status %ld).",
                 (long)lExitStatus);
        break;
    default:
        strcpy(szReason, "the Workplace could not open it.");
        break;
    }
    CHAR szText[CCHPATHBUF + sizeof szReason + 32];
    snprintf(szText, sizeof szText, "Couldn't open %s: %s", pszPath, szReason);
    MsgError(hwndOwner, SZ_TITLE, szText);
}

VOID OpenSelectedObjects(HWND hwndOwner, USHORT idCommand)
{
    PCSZ pszSetup = idCommand == IDM_WPSSETTINGS ? "OPEN=SETTINGS" : "OPEN=DEFAULT";
    CHAR szPath[CCHPATHBUF];
    for (PFILEREC pRecord = NextSelectedRecord(hwndList, NULL); pRecord;
         pRecord = NextSelectedRecord(hwndList, pRecord)) {
        QueryFullPath(pRecord, szPath);
        HOBJECT hobj = WinQueryObject(szPath);
        if (hobj == NULLHANDLE)
            MsgError(hwndOwner, SZ_TITLE, SZ_NOCONNECTION);
        else if (!WinSetObjectData(hobj, pszSetup))
            ReportNotOpened(hwndOwner, szPath);
    }
}
