// The Workplace actions. Files and system folders are handed to the
// Workplace, which opens them; the program never opens them itself.
#include "workplace.h"

#include "ids.h"
#include "app/globals.h"
#include "filelist/filerec.h"
#include "shell/helpers.h"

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
        else
            WinSetObjectData(hobj, pszSetup);
    }
}
