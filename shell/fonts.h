// Fonts: the list font as a presentation parameter of the list window, the
// status and print fonts as logical font 7 of a presentation space, and the
// conversion of a point size into a character box.
#pragma once

#include "os2.h"

// The logical font id of the status font (client) and the print font
// (printer).
#define LCID_STATUSFONT 7

// The font dialog on one font slot: *pfx and *pfattrs change only when the
// user chose a font (TRUE). hpsScreen gives the dialog its starting family;
// hpsPrinter, when given, is the device whose fonts the dialog offers too.
BOOL ChooseFont(HWND hwndOwner, HPS hpsScreen, HPS hpsPrinter, PFIXED pfx, FATTRS *pfattrs);
// Sets lMaxBaselineExt and lAveCharWidth for the point size fx on the
// device of hps (the screen for NULLHANDLE). FALSE, with pfattrs untouched,
// when the device's font resolution cannot be read.
BOOL SetCharBoxFromPoints(HPS hps, FIXED fx, FATTRS *pfattrs);
// One side of that box in pels at a font resolution: 10 points at 96 dpi
// give 13.
LONG CharBoxSide(FIXED fx, LONG lDotsPerInch);
// Gives hwnd the font as "points.face" (PP_FONTNAMESIZE).
BOOL ApplyListFont(HWND hwnd, FIXED fx, const FATTRS *pfattrs);
// Creates logical font lcid from pfattrs and selects it in hps (a cached
// presentation space of hwnd for NULLHANDLE); an older font of that id is
// deleted first. On failure the default font stays selected.
BOOL CreateLogicalFont(HWND hwnd, HPS hps, FATTRS *pfattrs, LONG lcid);
// The status font of WINFO made logical font LCID_STATUSFONT of the client
// presentation space, the panels as high as two of its lines, the client
// laid out and repainted at once. FALSE when the font could not be
// created: the panels then use the default font.
BOOL ApplyStatusFont(HWND hwndClient);
