// Drawing the printed table: text placed, clipped and wrapped in
// rectangles, the column widths and the frame of each page.
#include "render.h"

#include "queue.h"

#include "app/globals.h"
#include "filelist/filerec.h"
#include "status/country.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The factor that scales the columns not held at their minimum into what
// the held ones leave.
static float FreeFactor(LONG cxAvailable, ULONG cColumns, const LONG alWidths[], const LONG alMinimums[],
                        const BOOL afHeld[])
{
    LONG cxFree = cxAvailable, cxNatural = 0;
    for (ULONG i = 0; i < cColumns; i++) {
        if (afHeld[i])
            cxFree -= alMinimums[i];
        else
            cxNatural += alWidths[i];
    }
    return cxNatural > 0 ? (float)cxFree / (float)cxNatural : 0.0f;
}

// Rewrites alWidths in place and returns their new sum, or 0 with the widths untouched when there
// is nothing to scale. For 200 available, widths 10, 90, 100 and minimums 30, 20, 20, the first
// factor is 1. That leaves the first column below 30, so it is held; the other two share 170 at a
// factor of about 0.895 and become 80 and 89. The sum is 199, as fractions are cut off.
LONG ScaleColumnWidths(LONG cxAvailable, ULONG cColumns, PLONG alWidths, const LONG alMinimums[])
{
    // afHeld has room for CCOLUMNS entries, so a larger count must not get past here.
    if (cColumns == 0 || cColumns > CCOLUMNS)
        return 0;
    LONG lSum = 0, lMinSum = 0;
    BOOL afHeld[CCOLUMNS] = {FALSE};
    for (ULONG i = 0; i < cColumns; i++) {
        // A column of no width of its own keeps its minimum, its title's.
        afHeld[i] = alWidths[i] == 0;
        lSum += afHeld[i] ? alMinimums[i] : alWidths[i];
        lMinSum += alMinimums[i];
    }
    if (lSum <= 0)
        return 0;
    float factor;
    if (lMinSum >= cxAvailable) {
        // Too many columns for the page: all of them shrink alike.
        for (ULONG i = 0; i < cColumns; i++)
            if (afHeld[i]) {
                // The shared factor below applies only to columns that are not held, so a column
                // without a width takes its minimum as its width and is released. With 100
                // available, widths 0 and 150 and minimums 50 and 100, the factor is 100 / 200 and
                // the result 25 and 75: minimums are not kept in this branch.
                alWidths[i] = alMinimums[i];
                afHeld[i] = FALSE;
            }
        factor = (float)cxAvailable / (float)lSum;
    } else {
        // A column that its share would make narrower than its minimum is
        // held there, and the others share the rest, until none is too
        // narrow; columns wide enough keep their proportions.
        BOOL fChanged = TRUE;
        // Holding a column changes what is left for the others, so the factor is computed again
        // after each pass that held one. Columns are never released here, which bounds the number
        // of passes.
        do {
            factor = FreeFactor(cxAvailable, cColumns, alWidths, alMinimums, afHeld);
            fChanged = FALSE;
            for (ULONG i = 0; i < cColumns; i++)
                if (!afHeld[i] && (LONG)((float)alWidths[i] * factor) < alMinimums[i])
                    afHeld[i] = fChanged = TRUE;
        } while (fChanged);
    }
    LONG lNewSum = 0;
    for (ULONG i = 0; i < cColumns; i++) {
        alWidths[i] = afHeld[i] ? alMinimums[i] : (LONG)((float)alWidths[i] * factor);
        lNewSum += alWidths[i];
    }
    return lNewSum;
}

// Measures to the point where a following string would start, so trailing blanks count towards the
// width.
LONG QueryTextWidth(HPS hps, PCSZ pszText)
{
    POINTL aptl[TXTBOX_COUNT];
    GpiQueryTextBox(hps, (LONG)strlen(pszText), pszText, TXTBOX_COUNT, aptl);
    return aptl[TXTBOX_CONCAT].x - aptl[TXTBOX_BOTTOMLEFT].x;
}

// Gives the start of the text's baseline, with y growing upwards. PT_RIGHT wins over PT_CENTER and
// PT_BOTTOM over PT_VCENTER; without flags the text goes to the top left. Text wider than the
// rectangle starts left of it when centred or right-aligned, and relies on the caller's clipping.
VOID TextPosition(HPS hps, PCSZ pszText, const RECTL *prcl, const FONTMETRICS *pfm, PPOINTL pptl, ULONG flFlags,
                  BOOL fInset)
{
    LONG cxText = QueryTextWidth(hps, pszText);
    LONG xLeft = prcl->xLeft, xRight = prcl->xRight;
    if (fInset) {
        xLeft += pfm->lAveCharWidth;
        xRight -= pfm->lAveCharWidth;
    }
    if (flFlags & PT_RIGHT)
        pptl->x = xRight - cxText;
    else if (flFlags & PT_CENTER)
        pptl->x = xLeft + (xRight - xLeft) / 2 - cxText / 2;
    else
        pptl->x = xLeft;
    // The baseline lies a descender above the bottom edge, or an ascender below the top one. With
    // yTop 1000, lMaxBaselineExt 20 and lMaxDescender 4, the top case gives 984.
    if (flFlags & PT_BOTTOM)
        pptl->y = prcl->yBottom + pfm->lMaxDescender;
    else if (flFlags & PT_VCENTER)
        pptl->y = prcl->yBottom + (prcl->yTop - prcl->yBottom) / 2 - pfm->lMaxDescender;
    else
        pptl->y = prcl->yTop + pfm->lMaxDescender - pfm->lMaxBaselineExt;
}

static VOID DrawOutline(HPS hps, const RECTL *prcl)
{
    POINTL ptl = {prcl->xLeft, prcl->yBottom};
    GpiMove(hps, &ptl);
    ptl.x = prcl->xRight;
    ptl.y = prcl->yTop;
    GpiBox(hps, DRO_OUTLINE, &ptl, 0, 0);
}

// The rectangle serves as clip path while the text is drawn. The reset afterwards removes clipping
// altogether, so a clip path set by the caller does not survive this call.
VOID DrawClippedText(HPS hps, PCSZ pszText, const RECTL *prcl, const FONTMETRICS *pfm, ULONG flFlags, BOOL fInset,
                     BOOL fBox)
{
    POINTL ptl;
    TextPosition(hps, pszText, prcl, pfm, &ptl, flFlags, fInset);
    // Between begin and end the outline is recorded as path 1 instead of being drawn.
    GpiBeginPath(hps, 1);
    DrawOutline(hps, prcl);
    GpiEndPath(hps);
    GpiSetClipPath(hps, 1, SCP_AND);
    GpiCharStringAt(hps, &ptl, (LONG)strlen(pszText), pszText);
    GpiSetClipPath(hps, 0, SCP_RESET);
    if (fBox)
        DrawOutline(hps, prcl);
}

// The bytes of one line that are drawn: a blank or line end at the break is
// not, every other character is.
static LONG ShownLength(PCSZ pch, LONG cchUsed, LONG cchRest)
{
    if (cchUsed <= 0)
        return 0;
    CHAR ch = pch[cchUsed - 1];
    // A blank that ends the whole text is kept. "ab cd" broken after 3 bytes shows 2, while a
    // final "cd " shows all 3.
    if (ch == '\r' || ch == '\n' || (ch == ' ' && cchUsed < cchRest))
        return cchUsed - 1;
    return cchUsed;
}

// Draws as many lines as fit, from the top down, each clipped and, with fBox, boxed on its own.
// The return value counts the bytes used up and *pcLeft those remaining, so a caller can go on
// from that offset elsewhere. *plLastBottom is set only when a line is drawn.
LONG DrawWrappedText(HPS hps, PCSZ pszText, const RECTL *prcl, const FONTMETRICS *pfm, PLONG plLastBottom,
                     PLONG pcLeft, ULONG flFlags, BOOL fInset, BOOL fBox, BOOL fFlatten)
{
    LONG cchText = (LONG)strlen(pszText);
    PSZ pszCopy = NULL;
    // Each CR or LF becomes one blank, so the length stays the same and the returned count also
    // fits the caller's own text. If the copy cannot be made, the text is drawn with its line
    // ends.
    if (fFlatten) {
        pszCopy = strdup(pszText);
        if (pszCopy) {
            for (PSZ p = pszCopy; *p; p++)
                if (*p == '\r' || *p == '\n')
                    *p = ' ';
            pszText = pszCopy;
        }
    }
    RECTL rclMeasure = *prcl;
    if (fInset) {
        rclMeasure.xLeft += pfm->lAveCharWidth;
        rclMeasure.xRight -= pfm->lAveCharWidth;
    }
    RECTL rclLine = *prcl;
    rclLine.yBottom = prcl->yTop - pfm->lMaxBaselineExt;
    LONG cchConsumed = 0;
    CHAR szLine[CCHPATHBUF];
    // Only whole lines are drawn: a rectangle from 0 to 50 with a line height of 20 takes lines
    // with bottoms at 30 and 10, and stops at -10.
    while (rclLine.yBottom >= prcl->yBottom && cchConsumed < cchText) {
        PCSZ pch = pszText + cchConsumed;
        LONG cchRest = cchText - cchConsumed;
        // Measured, not drawn: the query gives the bytes of whole words that
        // fit, the blank or line end at the break included.
        RECTL rclQuery = rclMeasure;
        LONG cchUsed = WinDrawText(hps, cchRest, pch, &rclQuery, 0, 0, DT_WORDBREAK | DT_QUERYEXTENT);
        // Without progress the loop would never end.
        if (cchUsed <= 0)
            break;
        LONG cchShown = ShownLength(pch, cchUsed, cchRest);
        // DrawClippedText needs a terminated string, so the line is copied; the heap is used only
        // when line and terminator do not fit szLine.
        PSZ pszLine = cchShown < (LONG)sizeof szLine ? szLine : (PSZ)malloc(cchShown + 1);
        if (!pszLine)
            break;
        memcpy(pszLine, pch, cchShown);
        pszLine[cchShown] = '\0';
        DrawClippedText(hps, pszLine, &rclLine, pfm, flFlags, fInset, fBox);
        if (pszLine != szLine)
            free(pszLine);
        *plLastBottom = rclLine.yBottom;
        rclLine.yTop -= pfm->lMaxBaselineExt;
        rclLine.yBottom -= pfm->lMaxBaselineExt;
        // Advances by the bytes used, not those shown, so the blank dropped at a break does not
        // start the next line.
        cchConsumed += cchUsed;
        // A line end is one new line: CR LF counts as one.
        if (pch[cchUsed - 1] == '\r' && cchConsumed < cchText && pszText[cchConsumed] == '\n')
            cchConsumed++;
    }
    free(pszCopy);
    *pcLeft = cchText - cchConsumed;
    return cchConsumed;
}

// Each id is a single bit; a combination of bits gives "Error". The strings are constants and must
// not be freed.
PCSZ ColumnTitle(ULONG ulId)
{
    switch (ulId) {
    case 0x00010000: return "Icon";
    case 0x00020000: return "File";
    case 0x00040000: return "Directory";
    case 0x00080000: return "Subject";
    case 0x00100000: return "Key Phrases";
    case 0x00200000: return "Comments";
    case 0x00400000: return "Size";
    case 0x00800000: return "Date";
    case 0x01000000: return "Time";
    default: return "Error";
    }
}

// aulIds and arclTitles run in parallel, with cColumns entries each. fNewPage ejects the current
// page first, so it must be FALSE while that page is still to be drawn on.
VOID DrawPageFrame(HPS hps, PCSZ pszTitle, const RECTL *prclPage, BOOL fNewPage, ULONG iPage,
                   const FONTMETRICS *pfm, ULONG cColumns, const ULONG aulIds[], const RECTL arclTitles[])
{
    if (fNewPage)
        DevEscape(GpiQueryDevice(hps), DEVESC_NEWFRAME, 0, NULL, NULL, NULL);
    DrawClippedText(hps, pszTitle, prclPage, pfm, 0, FALSE, FALSE);
    DATETIME dt;
    DosGetDateTime(&dt);
    CHAR szDate[CCHFORMATDATE];
    FormatDate(&ctryInfo, szDate, dt.year, dt.month, dt.day);
    DrawClippedText(hps, szDate, prclPage, pfm, PT_RIGHT, FALSE, FALSE);
    CHAR szPage[32];
    sprintf(szPage, "-  %lu  -", (unsigned long)iPage);
    DrawClippedText(hps, szPage, prclPage, pfm, PT_CENTER | PT_BOTTOM, FALSE, FALSE);

    // Four line heights stay free above the body and two below it: on a page from 0 to 1000 with a
    // line height of 20, the body spans 40 to 920.
    LONG yTitleBottom = prclPage->yTop - 4 * pfm->lMaxBaselineExt;
    LONG yBodyBottom = prclPage->yBottom + 2 * pfm->lMaxBaselineExt;
    RECTL rclBody = {prclPage->xLeft, yBodyBottom, prclPage->xRight, yTitleBottom};
    DrawOutline(hps, &rclBody);
    for (ULONG i = 0; i < cColumns; i++) {
        DrawClippedText(hps, ColumnTitle(aulIds[i]), &arclTitles[i], pfm, PT_CENTER | PT_VCENTER, FALSE, TRUE);
        // The column's left edge is ruled through the full height of the body.
        POINTL ptl = {arclTitles[i].xLeft, yTitleBottom};
        GpiMove(hps, &ptl);
        ptl.y = yBodyBottom;
        GpiLine(hps, &ptl);
    }
}
