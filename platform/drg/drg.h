// Direct manipulation (Drg*): the PM drag conversation between windows of
// this process, carried by Qt's drag and drop, and the bridge to the Linux
// desktop.
//
// A drag that DrgDrag starts is a Qt drag: the windows of this process that
// the pointer crosses get DM_DRAGOVER, DM_DRAGLEAVE and DM_DROP with the
// source's DRAGINFO, and may then talk to the source with the DM_ messages
// of source rendering. The items of mechanism DRM_OS2FILE are also offered
// to other programs as text/uri-list (and x-special/gnome-copied-files), so
// that a file manager copies or moves the files itself; such a drop ends
// DrgDrag with NULLHANDLE, as no window of this process took it, after each
// such item's window has heard DM_ENDCONVERSATION (DMFL_TARGETSUCCESSFUL)
// with the DRAGINFO's usOperation set to what that program did (DO_COPY,
// DO_MOVE). Another program never says where it put the files.
// Files dropped from another program (text/uri-list) reach the window under
// the pointer as a DRAGINFO of DRM_OS2FILE items with no source window:
// container name = the folder in drive form with its trailing backslash,
// source name = the file name. A file on no drive letter is refused with a
// message box naming it, shown once the drop is over.
//
// String handles and DRAGINFO blocks live in this process's memory; ulItemID
// is pointer-sized, so that an item can name a record. A DRAGINFO is freed
// when every party that allocated or accessed it has freed it.
//
// Threads: string handles may be used from any thread; DrgDrag and the
// DRAGINFO calls belong on the window-system thread, where the conversation
// runs.
#pragma once

#include "os2def.h"

typedef LHANDLE HSTR;

// ---------------------------------------------------------------------------
// Messages of the conversation

#define DM_DISCARDOBJECT 0x031f
#define DM_PRINTOBJECT 0x0320
#define DM_DRAGOVERNOTIFY 0x0321
#define DM_RENDERFILE 0x0322
#define DM_FILERENDERED 0x0323
#define DM_DRAGERROR 0x0324
#define DM_EMPHASIZETARGET 0x0325
#define DM_DRAGFILECOMPLETE 0x0326
#define DM_RENDERPREPARE 0x0327
#define DM_RENDERCOMPLETE 0x0328
#define DM_RENDER 0x0329
#define DM_PRINT 0x032a
#define DM_ENDCONVERSATION 0x032b
#define DM_DROPHELP 0x032c
#define DM_DRAGLEAVE 0x032d
#define DM_DRAGOVER 0x032e
#define DM_DROP 0x032f

// Answers to DM_DRAGOVER (low word; the operation in the high word).
#define DOR_NODROP 0x0000
#define DOR_DROP 0x0001
#define DOR_NODROPOP 0x0002
#define DOR_NEVERDROP 0x0003

// Operations (DRAGINFO.usOperation, DRAGTRANSFER.usOperation).
#define DO_DEFAULT 0xbffe
#define DO_UNKNOWN 0xbfff
#define DO_COPY 0x0010
#define DO_MOVE 0x0020
#define DO_LINK 0x0018
#define DO_CREATE 0x0040

// DRAGITEM.fsSupportedOps.
#define DO_COPYABLE 0x0001
#define DO_MOVEABLE 0x0002
#define DO_LINKABLE 0x0004

// DRAGITEM.fsControl.
#define DC_OPEN 0x0001
#define DC_REF 0x0002
#define DC_GROUP 0x0004
#define DC_CONTAINER 0x0008
#define DC_PREPARE 0x0010
#define DC_REMOVEABLEMEDIA 0x0020

// Answers to DM_PRINTOBJECT and DM_DISCARDOBJECT: who does the work.
#define DRR_SOURCE 1
#define DRR_TARGET 2
#define DRR_ABORT 3

// Flags of DM_ENDCONVERSATION and DM_RENDERCOMPLETE (mp2).
#define DMFL_TARGETSUCCESSFUL 0x0001
#define DMFL_TARGETFAIL 0x0002
#define DMFL_NATIVERENDER 0x0004
#define DMFL_RENDERRETRY 0x0008
#define DMFL_RENDEROK 0x0010
#define DMFL_RENDERFAIL 0x0020

// DRAGIMAGE.fl.
#define DRG_ICON 0x00000001L
#define DRG_BITMAP 0x00000002L
#define DRG_POLYGON 0x00000004L
#define DRG_STRETCH 0x00000008L
#define DRG_TRANSPARENT 0x00000010L
#define DRG_CLOSED 0x00000020L


// ---------------------------------------------------------------------------
// Structures

typedef struct _DRAGITEM {
    HWND hwndItem;      // the source window that answers for the item
    uintptr_t ulItemID; // the source's own name for the item
    HSTR hstrType;
    HSTR hstrRMF;       // "<mechanism,format>" pairs or "(m,m)x(f,f)" products
    HSTR hstrContainerName;
    HSTR hstrSourceName;
    HSTR hstrTargetName;
    SHORT cxOffset;
    SHORT cyOffset;
    USHORT fsControl;       // DC_*
    USHORT fsSupportedOps;  // DO_COPYABLE, DO_MOVEABLE, DO_LINKABLE
} DRAGITEM, *PDRAGITEM;

// The drag's header; its cditem DRAGITEMs follow it in the same block.
typedef struct _DRAGINFO {
    ULONG cbDraginfo;
    USHORT cbDragitem;
    USHORT usOperation; // DO_DEFAULT, DO_COPY, DO_MOVE, DO_LINK
    HWND hwndSource;    // NULLHANDLE for files from another program
    SHORT xDrop;        // the pointer on the desktop, PM coordinates
    SHORT yDrop;
    USHORT cditem;
    USHORT usReserved;
} DRAGINFO, *PDRAGINFO;

typedef struct _DRAGIMAGE {
    ULONG cb;
    USHORT cptl;
    LHANDLE hImage; // an icon (DRG_ICON) or bitmap handle
    SIZEL sizlStretch;
    ULONG fl;
    SHORT cxOffset;
    SHORT cyOffset;
} DRAGIMAGE, *PDRAGIMAGE;

typedef struct _DRAGTRANSFER {
    ULONG cb;
    HWND hwndClient;    // the target window, which hears DM_RENDERCOMPLETE
    PDRAGITEM pditem;
    HSTR hstrSelectedRMF;
    HSTR hstrRenderToName;
    ULONG ulTargetInfo;
    USHORT usOperation;
    USHORT fsReply;
} DRAGTRANSFER, *PDRAGTRANSFER;

// ---------------------------------------------------------------------------
// String handles

// A handle to a copy of the string; NULLHANDLE for NULL.
HSTR DrgAddStrHandle(PCSZ psz);
BOOL DrgDeleteStrHandle(HSTR hstr);
// Copies the string into the buffer, cut to cbBuffer - 1 bytes at a whole
// character and ended with a NUL: the bytes copied. 0 (and an empty buffer)
// for NULLHANDLE or an unknown handle.
ULONG DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer);
// The string's length in bytes, 0 for an unknown handle.
ULONG DrgQueryStrNameLen(HSTR hstr);

// ---------------------------------------------------------------------------
// DRAGINFO and DRAGITEM

// A zeroed DRAGINFO with cditem items, hwndSource unset; the caller holds
// one reference.
PDRAGINFO DrgAllocDraginfo(ULONG cditem);
// Takes one more reference to a DRAGINFO this process knows; FALSE otherwise.
BOOL DrgAccessDraginfo(PDRAGINFO pdinfo);
// Gives up one reference; the block is freed with the last one.
BOOL DrgFreeDraginfo(PDRAGINFO pdinfo);
// Deletes the string handles of every item.
BOOL DrgDeleteDraginfoStrHandles(PDRAGINFO pdinfo);
// The item at index i, NULL past the end.
PDRAGITEM DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG i);
ULONG DrgQueryDragitemCount(PDRAGINFO pdinfo);
// Copies cbBuffer bytes (at most one DRAGITEM) into the item at iItem.
BOOL DrgSetDragitem(PDRAGINFO pdinfo, PDRAGITEM pditem, ULONG cbBuffer, ULONG iItem);
// Copies the item at iItem into the buffer.
BOOL DrgQueryDragitem(PDRAGINFO pdinfo, ULONG cbBuffer, PDRAGITEM pditem, ULONG iItem);
// Whether the item's rendering mechanisms and formats hold the pair; NULL
// stands for any mechanism or any format.
BOOL DrgVerifyRMF(PDRAGITEM pditem, PCSZ pszMech, PCSZ pszFmt);
// Whether the item's type list holds the type (types separated by commas).
BOOL DrgVerifyType(PDRAGITEM pditem, PCSZ pszType);

// ---------------------------------------------------------------------------
// Transfer

// cdxfer zeroed DRAGTRANSFER blocks, each with cb set; freed together.
PDRAGTRANSFER DrgAllocDragtransfer(ULONG cdxfer);
BOOL DrgFreeDragtransfer(PDRAGTRANSFER pdxfer);
// Sends a message of the conversation; NULL for NULLHANDLE (an item from
// another program has no window to tell).
MRESULT DrgSendTransferMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Runs the drag until the mouse button is released or Escape is pressed:
// the window of this process that took the drop, or NULLHANDLE when none
// did (nothing dropped, or dropped on another program). A window that took
// the drop takes over the source's reference to the DRAGINFO (it accessed
// the block and frees it when done); with NULLHANDLE the source frees it.
// Messages sent to the window-system thread are answered meanwhile.
HWND DrgDrag(HWND hwndSource, PDRAGINFO pdinfo, PDRAGIMAGE pdimg, ULONG cdimg, LONG vkTerminate,
             PVOID pRsvd);
