// Base types of the PM-compatible platform: the integer widths, handles,
// message parameters and small geometry records every service shares.
// ULONG and LONG are 32 bits; handles are 32 bits; MPARAM and MRESULT are
// pointer-sized so that a pointer travels in a message parameter.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint16_t USHORT;
typedef int16_t SHORT;
typedef uint8_t UCHAR;
typedef uint8_t BYTE;
typedef char CHAR;
typedef ULONG BOOL;
typedef ULONG BOOL32;
typedef void VOID;
typedef ULONG APIRET;
typedef LONG FIXED;

typedef ULONG *PULONG;
typedef LONG *PLONG;
typedef USHORT *PUSHORT;
typedef SHORT *PSHORT;
typedef UCHAR *PUCHAR;
typedef BYTE *PBYTE;
typedef CHAR *PCHAR;
typedef CHAR *PSZ;
typedef const CHAR *PCSZ;
typedef void *PVOID;
typedef PVOID *PPVOID;
typedef BOOL *PBOOL;
typedef FIXED *PFIXED;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define NULLHANDLE ((LHANDLE)0)

typedef ULONG LHANDLE;
typedef LHANDLE HWND, HAB, HMQ, HPS, HDC, HPOINTER, HBITMAP, HINI, HMODULE,
    HEV, HDIR, HFILE, HAPP, HSWITCH, HOBJECT, HSTR, HMF, HRGN, HPROGRAM, HSPL;
typedef HWND *PHWND;
typedef HFILE *PHFILE;
typedef HDIR *PHDIR;
typedef HEV *PHEV;
typedef ULONG PID, TID;
typedef PID *PPID;
typedef TID *PTID;

typedef void *MPARAM;
typedef void *MRESULT;
typedef MRESULT (*PFNWP)(HWND, ULONG, MPARAM, MPARAM);

#define MPVOID ((MPARAM)0)
#define MPFROMP(p) ((MPARAM)(p))
#define MPFROMHWND(h) ((MPARAM)(uintptr_t)(ULONG)(h))
#define MPFROMCHAR(c) ((MPARAM)(uintptr_t)(UCHAR)(c))
#define MPFROMSHORT(s) ((MPARAM)(uintptr_t)(USHORT)(s))
#define MPFROM2SHORT(s1, s2) ((MPARAM)(uintptr_t)(((ULONG)(USHORT)(s1)) | ((ULONG)(USHORT)(s2) << 16)))
#define MPFROMLONG(l) ((MPARAM)(uintptr_t)(ULONG)(l))
#define PVOIDFROMMP(mp) ((PVOID)(mp))
#define HWNDFROMMP(mp) ((HWND)(uintptr_t)(mp))
#define CHAR1FROMMP(mp) ((UCHAR)(uintptr_t)(mp))
#define SHORT1FROMMP(mp) ((USHORT)(uintptr_t)(mp))
#define SHORT2FROMMP(mp) ((USHORT)((ULONG)(uintptr_t)(mp) >> 16))
#define LONGFROMMP(mp) ((ULONG)(uintptr_t)(mp))

#define MRFROMP(p) ((MRESULT)(p))
#define MRFROMSHORT(s) ((MRESULT)(uintptr_t)(USHORT)(s))
#define MRFROM2SHORT(s1, s2) ((MRESULT)MPFROM2SHORT(s1, s2))
#define MRFROMLONG(l) ((MRESULT)(uintptr_t)(ULONG)(l))
#define PVOIDFROMMR(mr) ((PVOID)(mr))
#define SHORT1FROMMR(mr) ((USHORT)(uintptr_t)(mr))
#define SHORT2FROMMR(mr) ((USHORT)((ULONG)(uintptr_t)(mr) >> 16))
#define LONGFROMMR(mr) ((ULONG)(uintptr_t)(mr))

#define MAKEULONG(l, h) ((ULONG)(((USHORT)(l)) | ((ULONG)((USHORT)(h))) << 16))
#define MAKELONG(l, h) ((LONG)MAKEULONG(l, h))
#define MAKEUSHORT(l, h) (((USHORT)(l)) | ((USHORT)(h)) << 8)
#define LOUSHORT(l) ((USHORT)((ULONG)(l)))
#define HIUSHORT(l) ((USHORT)(((ULONG)(l) >> 16) & 0xffff))
#define MAKEFIXED(intpart, fractpart) MAKELONG(fractpart, intpart)
#define FIXEDINT(fx) ((SHORT)HIUSHORT(fx))
#define FIXEDFRAC(fx) (LOUSHORT(fx))

typedef struct _POINTL {
    LONG x;
    LONG y;
} POINTL, *PPOINTL;

typedef struct _RECTL {
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
} RECTL, *PRECTL;

typedef struct _SIZEL {
    LONG cx;
    LONG cy;
} SIZEL, *PSIZEL;

// File date and time as the file system keeps them: the year counts from
// 1980, the seconds in units of two.
typedef struct _FDATE {
    USHORT day : 5;
    USHORT month : 4;
    USHORT year : 7;
} FDATE, *PFDATE;

typedef struct _FTIME {
    USHORT twosecs : 5;
    USHORT minutes : 6;
    USHORT hours : 5;
} FTIME, *PFTIME;

// Colour indexes shared by the window and graphics services.
#define CLR_FALSE (-5L)
#define CLR_TRUE (-4L)
#define CLR_DEFAULT (-3L)
#define CLR_WHITE (-2L)
#define CLR_BLACK (-1L)
#define CLR_BACKGROUND 0L
#define CLR_BLUE 1L
#define CLR_RED 2L
#define CLR_PINK 3L
#define CLR_GREEN 4L
#define CLR_CYAN 5L
#define CLR_YELLOW 6L
#define CLR_NEUTRAL 7L
#define CLR_DARKGRAY 8L
#define CLR_DARKBLUE 9L
#define CLR_DARKRED 10L
#define CLR_DARKPINK 11L
#define CLR_DARKGREEN 12L
#define CLR_DARKCYAN 13L
#define CLR_BROWN 14L
#define CLR_PALEGRAY 15L

// System colours: the desktop's palette. Button faces and their edges
// carry the values that settings may hold.
#define SYSCLR_WINDOW (-20L)
#define SYSCLR_WINDOWTEXT (-21L)
#define SYSCLR_DIALOGBACKGROUND (-22L)
#define SYSCLR_BUTTONDARK (-39L)
#define SYSCLR_BUTTONMIDDLE (-40L)
#define SYSCLR_BUTTONLIGHT (-41L)

// Calling-convention marker of window procedures; nothing on this platform.
#define EXPENTRY
#define APIENTRY
