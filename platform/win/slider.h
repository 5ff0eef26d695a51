// The slider control (WC_SLIDER): a value chosen on a scale of increments.
// Read-only with a ribbon strip (SLS_READONLY | SLS_RIBBONSTRIP) it is a
// progress bar (QProgressBar), the arm's position filled from the home
// end; otherwise the user moves the arm (QSlider) and the owner hears of it
// as WM_CONTROL SLN_CHANGE. The scale has usScale1Increments positions,
// 0 to usScale1Increments - 1, from the control data (SLDCDATA).
//
// Threads: the slider runs on the window-system thread; other threads move
// it with WinSendMsg or WinPostMsg.
#pragma once

#include "os2def.h"

// ---------------------------------------------------------------------------
// Styles

#define SLS_HORIZONTAL 0x00000000L
#define SLS_VERTICAL 0x00000001L
#define SLS_CENTER 0x00000000L
#define SLS_BOTTOM 0x00000002L
#define SLS_TOP 0x00000004L
#define SLS_SNAPTOINCREMENT 0x00000008L
#define SLS_HOMELEFT 0x00000000L
#define SLS_HOMERIGHT 0x00000040L
#define SLS_READONLY 0x00000100L
#define SLS_RIBBONSTRIP 0x00000200L

// ---------------------------------------------------------------------------
// Messages and notifications

#define SLM_QUERYSLIDERINFO 0x036c
#define SLM_SETSLIDERINFO 0x0371

// The part of SLM_SETSLIDERINFO / SLM_QUERYSLIDERINFO (low word of mp1)
// and the unit of its value (high word): only the arm's position is
// supported, and the range of this slider is its increments, so both
// units give the same position.
#define SMA_SLIDERARMPOSITION 0x0001
#define SMA_RANGEVALUE 0x0000
#define SMA_INCREMENTVALUE 0x0001

#define SLN_CHANGE 1
#define SLN_SLIDERTRACK 2

// Control data: the count of increments of the primary scale. The spacing
// fields are not used; the scale fills the control.
typedef struct _SLDCDATA {
    ULONG cbSize;             // sizeof(SLDCDATA)
    USHORT usScale1Increments;
    USHORT usScale1Spacing;
    USHORT usScale2Increments;
    USHORT usScale2Spacing;
} SLDCDATA, *PSLDCDATA;
