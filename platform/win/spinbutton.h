// The spin button (WC_SPINBUTTON): a numeric field with up and down arrows
// over a Qt spin box. It holds a LONG between its limits; a read-only spin
// button changes only by its arrows (and the Up and Down keys). The owner
// hears SPBN_UPARROW or SPBN_DOWNARROW for each step the user asks for,
// SPBN_CHANGE for every change of the value (also one the program makes)
// and SPBN_ENDSPIN when the user lets go of an arrow or a key, as WM_CONTROL.
// Only numeric spin buttons are provided; there is no array of strings and
// no master and servant pairing.
//
// Threads: the spin button runs on the window-system thread; other threads
// reach it with WinSendMsg.
#pragma once

#include "os2def.h"

// ---------------------------------------------------------------------------
// Styles

#define SPBS_ALLCHARACTERS 0x00000000L
#define SPBS_NUMERICONLY 0x00000001L
#define SPBS_READONLY 0x00000002L
#define SPBS_MASTER 0x00000010L
#define SPBS_SERVANT 0x00000000L
#define SPBS_JUSTDEFAULT 0x00000000L
#define SPBS_JUSTLEFT 0x00000008L
#define SPBS_JUSTRIGHT 0x00000004L
#define SPBS_JUSTCENTER 0x0000000CL
#define SPBS_NOBORDER 0x00000020L
#define SPBS_FASTSPIN 0x00000100L
#define SPBS_PADWITHZEROS 0x00000080L

// ---------------------------------------------------------------------------
// Messages

// mp1: upper limit, mp2: lower limit (LONG each). The value is clamped.
#define SPBM_SETLIMITS 0x0200
// mp1: the new value (LONG), clamped to the limits.
#define SPBM_SETCURRENTVALUE 0x0201
// mp1: a LONG to receive the value; mp2: MPFROM2SHORT(0, SPBQ_*). Returns
// TRUE when the text shown is a number within the limits; SPBQ_UPDATEIFVALID
// then also shows that number as the value, SPBQ_ALWAYSUPDATE shows the
// nearest valid value in any case, SPBQ_DONOTUPDATE leaves the field alone.
// An invalid text answers the last valid value.
#define SPBM_QUERYVALUE 0x0202
// mp1: a LONG for the upper limit, mp2: a LONG for the lower (either NULL).
#define SPBM_QUERYLIMITS 0x0203
// Steps the value up (or down) by mp1 steps, as the arrows do.
#define SPBM_SPINUP 0x0204
#define SPBM_SPINDOWN 0x0205

#define SPBQ_UPDATEIFVALID 0
#define SPBQ_ALWAYSUPDATE 1
#define SPBQ_DONOTUPDATE 3

// Notification codes (WM_CONTROL, high word of mp1).
#define SPBN_UPARROW 0x020A
#define SPBN_DOWNARROW 0x020B
#define SPBN_ENDSPIN 0x020C
#define SPBN_CHANGE 0x020D
#define SPBN_SETFOCUS 0x020E
#define SPBN_KILLFOCUS 0x020F
