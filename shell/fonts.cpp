// Fonts and presentation parameters.
#include "fonts.h"

#include "layout.h"
#include "settings.h"
#include "app/globals.h"

#include <stdio.h>
#include <string.h>

// Carries a font slot, a FATTRS with a point size, from the font dialog to where it is drawn.
// ChooseFont fills the slot; for an outline font SetCharBoxFromPoints stores the character box in
// two FATTRS fields, and CreateLogicalFont reads them back to scale the font. The list window
// instead takes size and face as text. ApplyStatusFont selects the status font and lays out the
// client again.
BOOL ChooseFont(HWND hwndOwner, HPS hpsScreen, HPS hpsPrinter, PFIXED pfx, FATTRS *pfattrs)
{
    PFONTDLG pfd = NULL;
    if (DosAllocMem((PPVOID)&pfd, sizeof(FONTDLG), PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR)
        return FALSE;
    FONTMETRICS fm;
    memset(&fm, 0, sizeof fm);
    GpiQueryFontMetrics(hpsScreen, sizeof fm, &fm);
    CHAR szFamily[CCHMAXPATH];
    // The precision stops the copy at FACESIZE bytes even if the name fills its field without a
    // NUL.
    snprintf(szFamily, sizeof szFamily, "%.*s", FACESIZE, fm.szFamilyname);

    pfd->cbSize = sizeof(FONTDLG);
    pfd->hpsScreen = hpsScreen;
    pfd->hpsPrinter = hpsPrinter;
    pfd->pszTitle = "Set Font";
    pfd->pszPreview = "Font Sample";
    pfd->clrFore = CLR_BLACK;
    pfd->clrBack = CLR_WHITE;
    pfd->pszFamilyname = szFamily;
    pfd->usFamilyBufLen = sizeof szFamily;
    pfd->fxPointSize = *pfx;
    pfd->fl = FNTS_CENTER | FNTS_INITFROMFATTRS;
    pfd->flType = fm.fsType;
    pfd->sNominalPointSize = fm.sNominalPointSize;
    pfd->usWeight = fm.usWeightClass;
    pfd->usWidth = fm.usWidthClass;
    pfd->fAttrs = *pfattrs;

    // A cancelled dialog leaves the slot as it was, whatever it returned.
    BOOL fChosen = WinFontDlg(HWND_DESKTOP, hwndOwner, pfd) == 1 && pfd->lReturn == DID_OK;
    if (fChosen) {
        *pfx = pfd->fxPointSize;
        *pfattrs = pfd->fAttrs;
        // An outline font scales to the chosen size; a bitmap font has its own, in tenths of a
        // point: 120 becomes 12 << 16, and 105 drops to 10.
        if (pfattrs->fsFontUse & FATTR_FONTUSE_OUTLINE)
            SetCharBoxFromPoints(pfd->hpsScreen, *pfx, pfattrs);
        else
            *pfx = (FIXED)((pfd->sNominalPointSize / 10) << 16);
        pfattrs->lMatch = 0;
    }
    DosFreeMem(pfd);
    return fChosen;
}

BOOL SetCharBoxFromPoints(HPS hps, FIXED fx, FATTRS *pfattrs)
{
    HPS hpsUse = hps ? hps : WinGetScreenPS(HWND_DESKTOP);
    LONG alRes[2] = {0, 0}; // CAPS_HORIZONTAL_FONT_RES, CAPS_VERTICAL_FONT_RES
    BOOL fOk = hpsUse && DevQueryCaps(GpiQueryDevice(hpsUse), CAPS_HORIZONTAL_FONT_RES, 2, alRes);
    if (!hps && hpsUse)
        WinReleasePS(hpsUse);
    if (!fOk)
        return FALSE;
    pfattrs->lMaxBaselineExt = CharBoxSide(fx, alRes[1]);
    pfattrs->lAveCharWidth = CharBoxSide(fx, alRes[0]);
    return TRUE;
}

// The box is square in points; only 16 bits of each side are kept.
LONG CharBoxSide(FIXED fx, LONG lDotsPerInch)
{
    // 10 points (655360) give 9102, times 96 is 873792, and the shift leaves 13. The 64-bit
    // product keeps large sizes at printer resolutions from overflowing.
    LONG q = fx / 72;
    return (USHORT)(((long long)q * lDotsPerInch) >> 16);
}

BOOL ApplyListFont(HWND hwnd, FIXED fx, const FATTRS *pfattrs)
{
    // A slot that was never filled names no font: the window keeps its own.
    if (!pfattrs->szFacename[0] || (fx >> 16) <= 0)
        return FALSE;
    CHAR szFont[FACESIZE + 16];
    snprintf(szFont, sizeof szFont, "%d.%.*s", (int)(fx >> 16), FACESIZE, pfattrs->szFacename);
    return WinSetPresParam(hwnd, PP_FONTNAMESIZE, (ULONG)strlen(szFont) + 1, szFont);
}

BOOL CreateLogicalFont(HWND hwnd, HPS hps, FATTRS *pfattrs, LONG lcid)
{
    HPS hpsUse = hps ? hps : WinGetPS(hwnd);
    if (!hpsUse)
        return FALSE;
    // Selecting the id succeeds only when it is in use: free it first.
    if (GpiSetCharSet(hpsUse, lcid)) {
        // A selected font cannot be deleted, so the default takes its place first.
        GpiSetCharSet(hpsUse, LCID_DEFAULT);
        GpiDeleteSetId(hpsUse, lcid);
    }
    pfattrs->lMatch = 0;
    BOOL fOk = GpiCreateLogFont(hpsUse, NULL, lcid, pfattrs) != GPI_ERROR && GpiSetCharSet(hpsUse, lcid);
    if (fOk && (pfattrs->fsFontUse & FATTR_FONTUSE_OUTLINE)) {
        // An outline font takes its size from the character box, whose sides are FIXED: whole pels
        // go in the upper 16 bits.
        SIZEF sizfx = {pfattrs->lAveCharWidth << 16, pfattrs->lMaxBaselineExt << 16};
        fOk = GpiSetCharBox(hpsUse, &sizfx);
    }
    if (!fOk)
        GpiSetCharSet(hpsUse, LCID_DEFAULT);
    if (!hps)
        WinReleasePS(hpsUse);
    return fOk;
}

BOOL ApplyStatusFont(HWND hwndClient)
{
    BOOL fOk = CreateLogicalFont(hwndClient, hpsClient, &winfo.fattrsStatus, LCID_STATUSFONT);
    // LayoutClient stacks the panels by this height, so it is set first; a box 13 high gives 26.
    cyStatusLine = 2 * winfo.fattrsStatus.lMaxBaselineExt;
    LayoutClient(hwndClient);
    WinInvalidateRect(hwndClient, NULL, TRUE);
    return fOk;
}
