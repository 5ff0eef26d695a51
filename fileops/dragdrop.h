// Drag and drop in both directions. The list takes files dragged from
// other windows and programs (DRM_OS2FILE) and adds them; its own files can
// be dragged out: onto a folder of this program the program copies or
// moves them itself when asked to render (DM_RENDER), onto a printer the
// printer prints them (DM_PRINTOBJECT), onto the shredder the program
// deletes them after asking (DM_DISCARDOBJECT); a file manager copies or
// moves them itself. Main thread only.
#pragma once

#include "os2.h"

#include "filelist/filerec.h"

// The DRAGINFO of the drag or drop under way, from access to free.
extern PDRAGINFO pdinfoCurrent;

// CN_DRAGOVER: DOR_DROP for files from elsewhere, DOR_NEVERDROP for the
// list's own files or items that are not files; the operation is DO_COPY.
MRESULT DragOverList(PCNRDRAGINFO pcdi);
// CN_DROP: adds every dropped file to the list. 0.
MRESULT DropOnList(PCNRDRAGINFO pcdi);
// CN_INITDRAG: drags the selected records, or the record under the pointer
// when none is selected. 0.
MRESULT StartListDrag(PCNRDRAGINIT pcdi);
// DM_ENDCONVERSATION of a dragged record: when another program moved its
// file itself (the drag's operation DO_MOVE, DMFL_TARGETSUCCESSFUL), the
// record leaves the list and its totals. 0.
MRESULT EndDraggedItem(PFILEREC prec, ULONG flResult);
// DM_RENDER: copies or moves the item's file to the render-to name and
// tells the target by DM_RENDERCOMPLETE. FALSE.
MRESULT RenderDraggedFile(PDRAGTRANSFER pdxfer);
// DM_PRINTOBJECT: gives the item its source name so that the printer can
// find the file. DRR_TARGET.
MRESULT PrepareDraggedPrint(PDRAGITEM pditem);
// DM_DISCARDOBJECT: deletes the dragged files after asking. TRUE.
MRESULT DiscardDraggedFiles(PDRAGINFO pdinfo);
