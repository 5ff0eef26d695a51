// Graphics: presentation spaces, device contexts, logical fonts and drawing
// onto Qt painters (a window's peer during a paint, or a printer's page).
#pragma once

#include "os2def.h"

#define FACESIZE 32

// Font attributes as a program keeps them; 56 bytes, stored in settings.
typedef struct _FATTRS {
    USHORT usRecordLength;
    USHORT fsSelection;
    LONG lMatch;
    CHAR szFacename[FACESIZE];
    USHORT idRegistry;
    USHORT usCodePage;
    LONG lMaxBaselineExt;
    LONG lAveCharWidth;
    USHORT fsType;
    USHORT fsFontUse;
} FATTRS, *PFATTRS;

static_assert(sizeof(FATTRS) == 56);

#define FATTR_SEL_ITALIC 0x0001
#define FATTR_SEL_UNDERSCORE 0x0002
#define FATTR_SEL_OUTLINE 0x0008
#define FATTR_SEL_STRIKEOUT 0x0010
#define FATTR_SEL_BOLD 0x0020

#define FATTR_TYPE_FIXED 0x0001
#define FATTR_FONTUSE_NOMIX 0x0002
#define FATTR_FONTUSE_OUTLINE 0x0004
#define FATTR_FONTUSE_TRANSFORMABLE 0x0008

typedef struct _FONTMETRICS {
    CHAR szFamilyname[FACESIZE];
    CHAR szFacename[FACESIZE];
    USHORT idRegistry;
    USHORT usCodePage;
    LONG lEmHeight;
    LONG lXHeight;
    LONG lMaxAscender;
    LONG lMaxDescender;
    LONG lLowerCaseAscent;
    LONG lLowerCaseDescent;
    LONG lInternalLeading;
    LONG lExternalLeading;
    LONG lAveCharWidth;
    LONG lMaxCharInc;
    LONG lEmInc;
    LONG lMaxBaselineExt;
    SHORT sCharSlope;
    SHORT sInlineDir;
    SHORT sCharRot;
    USHORT usWeightClass;
    USHORT usWidthClass;
    SHORT sXDeviceRes;
    SHORT sYDeviceRes;
    SHORT sFirstChar;
    SHORT sLastChar;
    SHORT sDefaultChar;
    SHORT sBreakChar;
    SHORT sNominalPointSize;
    SHORT sMinimumPointSize;
    SHORT sMaximumPointSize;
    USHORT fsType;
    USHORT fsDefn;
    USHORT fsSelection;
    USHORT fsCapabilities;
    LONG lSubscriptXSize;
    LONG lSubscriptYSize;
    LONG lSubscriptXOffset;
    LONG lSubscriptYOffset;
    LONG lSuperscriptXSize;
    LONG lSuperscriptYSize;
    LONG lSuperscriptXOffset;
    LONG lSuperscriptYOffset;
    LONG lUnderscoreSize;
    LONG lUnderscorePosition;
    LONG lStrikeoutSize;
    LONG lStrikeoutPosition;
    SHORT sKerningPairs;
    SHORT sFamilyClass;
    LONG lMatch;
    LONG FamilyNameAtom;
    LONG FaceNameAtom;
} FONTMETRICS, *PFONTMETRICS;

typedef struct _SIZEF {
    FIXED cx;
    FIXED cy;
} SIZEF, *PSIZEF;

// ---------------------------------------------------------------------------
// Device contexts and presentation spaces

typedef PSZ *PDEVOPENDATA;

// Driver data of a printer queue; its fields belong to the spooler.
typedef struct _DRIVDATA DRIVDATA, *PDRIVDATA;

// What DevOpenDC reads from its open data: the first lCount fields.
typedef struct _DEVOPENSTRUC {
    PSZ pszLogAddress;
    PSZ pszDriverName;
    PDRIVDATA pdriv;
    PSZ pszDataType;
    PSZ pszComment;
    PSZ pszQueueProcName;
    PSZ pszQueueProcParams;
    PSZ pszSpoolerParams;
    PSZ pszNetworkParams;
} DEVOPENSTRUC, *PDEVOPENSTRUC;

#define OD_QUEUED 2
#define OD_DIRECT 5
#define OD_INFO 6
#define OD_METAFILE 7
#define OD_MEMORY 8

#define DEV_ERROR 0L
#define DEV_OK 1L
#define HDC_ERROR ((HDC)-1L)

#define PU_ARBITRARY 0x0004L
#define PU_PELS 0x0008L
#define PU_LOMETRIC 0x000CL
#define PU_HIMETRIC 0x0010L
#define PU_LOENGLISH 0x0014L
#define PU_HIENGLISH 0x0018L
#define PU_TWIPS 0x001CL
#define GPIF_DEFAULT 0L
#define GPIT_NORMAL 0L
#define GPIT_MICRO 0x1000L
#define GPIA_NOASSOC 0L
#define GPIA_ASSOC 0x4000L

#define CAPS_FAMILY 0L
#define CAPS_WIDTH 3L
#define CAPS_HEIGHT 4L
#define CAPS_WIDTH_IN_CHARS 5L
#define CAPS_HEIGHT_IN_CHARS 6L
#define CAPS_HORIZONTAL_RESOLUTION 8L
#define CAPS_VERTICAL_RESOLUTION 9L
#define CAPS_CHAR_WIDTH 10L
#define CAPS_CHAR_HEIGHT 11L
#define CAPS_HORIZONTAL_FONT_RES 22L
#define CAPS_VERTICAL_FONT_RES 23L

// A device context for a window: drawing goes to its peer during paints
// (WinBeginPaint) and is discarded outside them; queries always work. The
// same window gives the same device context until it is closed.
HDC WinOpenWindowDC(HWND hwnd);
// OD_MEMORY draws into an image in memory (sized by the page size of the
// presentation space, else the screen); OD_INFO answers queries only; both
// are the screen's unless the open data (DEVOPENSTRUC) names a driver other
// than "DISPLAY". Then, and for OD_QUEUED, pszLogAddress names a spooler
// queue (spl/spl.h) and pdriv its driver data (NULL: the queue's defaults):
// OD_QUEUED draws pages of a PDF at 300 dots per inch that DEVESC_ENDDOC
// hands to the queue; OD_INFO answers for that printer. An unknown queue
// or foreign driver data gives DEV_ERROR.
HDC DevOpenDC(HAB hab, LONG lType, PCSZ pszToken, LONG lCount, PDEVOPENDATA pdopData, HDC hdcComp);
// DEV_OK, or DEV_ERROR for an unknown device context or one that a
// presentation space is still associated with.
HDC DevCloseDC(HDC hdc);
// Resolutions are a printer's own, or the screen's logical resolution (pels per metre and dots
// per inch), so that a point is the size the desktop uses; unknown items
// are 0.
BOOL DevQueryCaps(HDC hdc, LONG lStart, LONG lCount, PLONG alArray);
#define DEVESC_ERROR (-1L)
#define DEVESC_NOTIMPLEMENTED 0L
#define DEVESC_STARTDOC 8150L
#define DEVESC_ENDDOC 8151L
#define DEVESC_ABORTDOC 8153L
#define DEVESC_NEWFRAME 16300L
#define DEVESC_QUERYJOB 0x7F00L // this system's own

#define CCHJOBTEXT 1024

// What became of the document of a queued printer device context
// (DEVESC_QUERYJOB, out data), valid from STARTDOC until DevCloseDC.
typedef struct _DEVJOBINFO {
    ULONG ulJob;                 // the job id once ENDDOC has handed it on, else 0
    CHAR szFile[CCHJOBTEXT];     // the built-in queue's PDF file, in drive form where
                                 // a drive holds it: the file written after ENDDOC,
                                 // the one meant when writing failed; empty otherwise
    CHAR szError[CCHJOBTEXT];    // why the last escape failed, in words; empty if none did
} DEVJOBINFO, *PDEVJOBINFO;

// Printer escapes: STARTDOC (in data: the document name, also the job
// title) begins the document; NEWFRAME ends a page and starts the next;
// ENDDOC ends the document and submits it (out data: the job id as a
// USHORT, 0 for an empty document, which is not submitted); ABORTDOC
// discards it, leaving no job and no file; it belongs on the thread that
// drew, as another thread can only give the document up unended (its
// memory is then not reclaimed). DEV_OK, DEVESC_ERROR on a
// device that is not a queued printer or out of order, when the print file
// cannot be made or written whole (nothing of it is left then), or when the
// spooler refused the job; QUERYJOB (out data: a DEVJOBINFO) then says why.
LONG DevEscape(HDC hdc, LONG lCode, LONG lInCount, PBYTE pbInData, PLONG plOutCount, PBYTE pbOutData);

#define HCAPS_CURRENT 0x0001L
#define HCAPS_SELECTABLE 0x0002L

// A form (paper) of a printer: sizes and clip limits in millimetres, the
// printable area in pels.
typedef struct _HCINFO {
    CHAR szFormname[32];
    LONG cx;
    LONG cy;
    LONG xLeftClip;
    LONG yBottomClip;
    LONG xRightClip;
    LONG yTopClip;
    LONG xPels;
    LONG yPels;
    LONG flAttributes;
} HCINFO, *PHCINFO;

// The forms of a printer (its media, turned by the orientation of the
// driver data); the form of the driver data carries HCAPS_CURRENT. With
// lForms 0 the count of forms; else the forms from lStartForm copied and
// their count. DEVESC_ERROR (-1) for a device that is not a printer.
LONG DevQueryHardcopyCaps(HDC hdc, LONG lStartForm, LONG lForms, PHCINFO phciHcInfo);

#define DPDM_ERROR (-1L)
#define DPDM_NONE 0L
#define DPDM_POSTJOBPROP 0L
#define DPDM_CHANGEPROP 1L
#define DPDM_QUERYJOBPROP 2L

// The platform's job-properties dialog for the printer pszName (a queue
// name): copies, paper, orientation and, where the printer has it, two-
// sided printing, edited in pDrivData. DPDM_POSTJOBPROP and
// DPDM_CHANGEPROP show it; DEV_OK when the user pressed OK, DPDM_NONE when
// cancelled (pDrivData unchanged). With pDrivData NULL the size of the
// driver data. DPDM_ERROR for an unknown printer or foreign driver data.
LONG DevPostDeviceModes(HAB hab, PDRIVDATA pDrivData, PCSZ pszDriverName, PCSZ pszDeviceName, PCSZ pszName,
                        ULONG flOptions);
// The job-properties window's id, by which a program's help table gives it
// a panel of its own.
#define DID_JOBPROPS_DIALOG 0xFE01

// Page units are pels (PU_PELS); other units are refused. A page size given
// sizes the drawing surface of a memory device context.
HPS GpiCreatePS(HAB hab, HDC hdc, PSIZEL psizlSize, ULONG flOptions);
// Cached presentation spaces (WinGetPS, WinBeginPaint) are refused.
BOOL GpiDestroyPS(HPS hps);
// NULLHANDLE parts the presentation space from its device context.
BOOL GpiAssociate(HPS hps, HDC hdc);
// NULLHANDLE when none is associated, HDC_ERROR for an unknown space.
HDC GpiQueryDevice(HPS hps);
// A presentation space of the whole screen, for queries; WinReleasePS ends it.
HPS WinGetScreenPS(HWND hwndDesktop);

// ---------------------------------------------------------------------------
// Colours and mixes

#define CLR_NOINDEX (-254L)
#define CLR_ERROR (-255L)

#define FM_ERROR (-1L)
#define FM_DEFAULT 0L
#define FM_OR 1L
#define FM_OVERPAINT 2L
#define FM_XOR 4L
#define FM_LEAVEALONE 5L
#define FM_INVERT 12L

#define BM_ERROR (-1L)
#define BM_DEFAULT 0L
#define BM_OR 1L
#define BM_OVERPAINT 2L
#define BM_XOR 4L
#define BM_LEAVEALONE 5L

#define LCOL_RESET 0x0001L
#define LCOLF_DEFAULT 0L
#define LCOLF_INDRGB 1L
#define LCOLF_CONSECRGB 2L
#define LCOLF_RGB 3L

// One colour for lines, areas and text, as on PM. Colours are indexes
// (CLR_*, SYSCLR_*: the desktop's palette) unless the colour table is in
// RGB mode, where a value of 0 or more is 0xRRGGBB.
BOOL GpiSetColor(HPS hps, LONG lColor);
LONG GpiQueryColor(HPS hps);
// The colour under text and areas where the background mix is BM_OVERPAINT.
BOOL GpiSetBackColor(HPS hps, LONG lColor);
LONG GpiQueryBackColor(HPS hps);
// FM_OVERPAINT, FM_LEAVEALONE, FM_XOR and FM_INVERT; others are refused.
BOOL GpiSetMix(HPS hps, LONG lMixMode);
LONG GpiQueryMix(HPS hps);
// BM_OVERPAINT and BM_LEAVEALONE (the default); others are refused.
BOOL GpiSetBackMix(HPS hps, LONG lMixMode);
LONG GpiQueryBackMix(HPS hps);
// LCOLF_RGB switches to RGB mode; LCOLF_CONSECRGB and LCOLF_INDRGB load
// index entries; LCOL_RESET first returns to the default indexes.
BOOL GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart, LONG lCount, PLONG alTable);

// ---------------------------------------------------------------------------
// Lines, boxes, paths and text

#define DRO_FILL 1L
#define DRO_OUTLINE 2L
#define DRO_OUTLINEFILL 3L

#define GPI_HITS 2L

#define TXTBOX_TOPLEFT 0L
#define TXTBOX_BOTTOMLEFT 1L
#define TXTBOX_TOPRIGHT 2L
#define TXTBOX_BOTTOMRIGHT 3L
#define TXTBOX_CONCAT 4L
#define TXTBOX_COUNT 5L

#define SCP_ALTERNATE 0L
#define SCP_WINDING 2L
#define SCP_AND 4L
#define SCP_RESET 0L
#define SCP_INCL 0L
#define SCP_EXCL 8L

// Points are pels of the device with the origin at its bottom left; a line
// includes both end points and a box both corners.
BOOL GpiMove(HPS hps, const POINTL *pptlPoint);
LONG GpiLine(HPS hps, const POINTL *pptlEndPoint);
LONG GpiPolyLine(HPS hps, LONG lCount, const POINTL *aptlPoints);
// The box from the current position to the corner; lHRound and lVRound are
// the full axes of the corner ellipses. The current position stays.
LONG GpiBox(HPS hps, LONG lControl, const POINTL *pptlPoint, LONG lHRound, LONG lVRound);
BOOL GpiQueryCurrentPosition(HPS hps, PPOINTL pptlPoint);
// Text is UTF-8, counted in bytes; the point is the start of the baseline.
// The current position moves to the end of the text.
LONG GpiCharStringAt(HPS hps, const POINTL *pptlPoint, LONG lCount, PCSZ pchString);
LONG GpiCharString(HPS hps, LONG lCount, PCSZ pchString);
// The corners of the text's box relative to its start point: the top is the
// font's ascender, the bottom its descender; TXTBOX_CONCAT is where the next
// text would start.
BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCSZ pchString, LONG lCount2, PPOINTL aptlPoints);
// Path 1 is the only path; it collects moves, lines, polylines and boxes.
BOOL GpiBeginPath(HPS hps, LONG lPath);
BOOL GpiEndPath(HPS hps);
// Path 1 becomes the clip path (SCP_AND: intersected with the one in force,
// SCP_EXCL: taken out of it) and is used up; path 0 removes clipping.
BOOL GpiSetClipPath(HPS hps, LONG lPath, LONG lOptions);

// Draws one line of text in the rectangle: the whole text up to its first
// line end, or with DT_WORDBREAK the whole words that fit (at least one
// character). Returns the count of bytes used, which with DT_WORDBREAK
// includes the blank or line end at the break so that the rest starts after
// it. DT_QUERYEXTENT returns the text's rectangle in prcl and draws nothing;
// DT_TEXTATTRS takes the presentation space's colours. Drawing is clipped to
// the rectangle.
LONG WinDrawText(HPS hps, LONG cchText, PCSZ lpchText, PRECTL prcl, LONG clrFore, LONG clrBack, ULONG flCmd);

// ---------------------------------------------------------------------------
// Fonts

#define LCID_DEFAULT 0L
#define LCID_ERROR (-1L)
#define FONT_DEFAULT 1L
#define FONT_MATCH 2L
#define GPI_ERROR 0L
#define GPI_OK 1L
#define GPI_ALTERROR (-1L)

#define FM_TYPE_FIXED 0x0001
#define FM_DEFN_OUTLINE 0x0001
#define FM_SEL_ITALIC 0x0001
#define FM_SEL_UNDERSCORE 0x0002
#define FM_SEL_OUTLINE 0x0008
#define FM_SEL_STRIKEOUT 0x0010
#define FM_SEL_BOLD 0x0020

#define LCID_ALL (-1L)

// Logical fonts are matched by face name and attributes to installed fonts;
// classic face names map to the desktop's sans, serif or monospace family,
// and a face name with a style ("DejaVu Sans Bold") to that family's style.
// Without FATTR_FONTUSE_OUTLINE the size is the one whose lMaxBaselineExt
// (and, among equals, lAveCharWidth) matches; with it the character box
// (GpiSetCharBox) sizes the font. Ids are 1 to 254. Returns FONT_MATCH, or
// FONT_DEFAULT when no installed family matched the face name.
LONG GpiCreateLogFont(HPS hps, PVOID pName, LONG lLcid, const FATTRS *pfat);
// The selected font cannot be deleted; LCID_ALL deletes every other one.
BOOL GpiDeleteSetId(HPS hps, LONG lLcid);
// LCID_DEFAULT selects the default font: the window's font (presentation
// parameter or the application font) for a window's spaces, the
// application font elsewhere.
BOOL GpiSetCharSet(HPS hps, LONG llcid);
LONG GpiQueryCharSet(HPS hps);
// The em height and width of outline fonts, in pels; the width stretches.
BOOL GpiSetCharBox(HPS hps, const SIZEF *psizfxBox);
BOOL GpiQueryCharBox(HPS hps, PSIZEF psizfxSize);
// Metrics of the selected font on the space's device, from the font the
// desktop renders: code page 1208 (UTF-8), registry 0, resolutions in dots
// per inch, sNominalPointSize in decipoints of that device. At most
// lMetricsLength bytes are written.
BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics);

// ---------------------------------------------------------------------------
// The font dialog

#define FNTS_CENTER 0x00000001L
#define FNTS_CUSTOM 0x00000002L
#define FNTS_OWNERDRAWPREVIEW 0x00000004L
#define FNTS_HELPBUTTON 0x00000008L
#define FNTS_APPLYBUTTON 0x00000010L
#define FNTS_RESETBUTTON 0x00000020L
#define FNTS_MODELESS 0x00000040L
#define FNTS_INITFROMFATTRS 0x00000080L
#define FNTS_BITMAPONLY 0x00000100L
#define FNTS_VECTORONLY 0x00000200L
#define FNTS_FIXEDWIDTHONLY 0x00000400L
#define FNTS_PROPORTIONALONLY 0x00000800L
#define FNTS_NOSYNTHESIZEDFONTS 0x00001000L

typedef struct _FONTDLG {
    ULONG cbSize;            // sizeof(FONTDLG)
    HPS hpsScreen;           // the fonts' metrics are taken on its device
    HPS hpsPrinter;
    PCSZ pszTitle;
    PCSZ pszPreview;
    PCSZ pszPtSizeList;
    PFNWP pfnDlgProc;
    PSZ pszFamilyname;       // in: the family to show; out: the family chosen
    FIXED fxPointSize;
    ULONG fl;                // FNTS_*
    ULONG flFlags;
    ULONG flType;            // FM_TYPE_* of the chosen font
    ULONG flTypeMask;
    ULONG flStyle;           // FATTR_SEL_* of the chosen font
    ULONG flStyleMask;
    LONG clrFore;
    LONG clrBack;
    ULONG ulUser;
    LONG lReturn;            // DID_OK or DID_CANCEL
    LONG lSRC;
    LONG lEmHeight;
    LONG lXHeight;
    LONG lExternalLeading;
    HMODULE hMod;
    FATTRS fAttrs;
    SHORT sNominalPointSize;
    USHORT usWeight;
    USHORT usWidth;
    SHORT x;
    SHORT y;
    USHORT usDlgId;
    USHORT usFamilyBufLen;
    USHORT usReserved;
} FONTDLG, *PFONTDLG;

// Runs the desktop's font dialog modally (messages keep flowing) and fills
// pfd with the font chosen: fAttrs (an outline font sized by fxPointSize,
// its character box measured on hpsScreen's device), fxPointSize,
// pszFamilyname, flType, flStyle, usWeight, usWidth and the metrics fields.
// Returns 1 when a font was chosen and NULLHANDLE when the user cancelled
// or pfd is unusable (cbSize must be sizeof(FONTDLG)); lReturn tells which.
// The dialog is centred on its owner's window and shows its own sample and
// sizes: x, y, pszPreview, pszPtSizeList, clrFore, clrBack and pfnDlgProc
// are not used.
HWND WinFontDlg(HWND hwndParent, HWND hwndOwner, PFONTDLG pfd);
