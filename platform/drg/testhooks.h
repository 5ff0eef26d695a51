// Hooks for tests only: run a drag that DrgDrag starts under the test's
// hand instead of the mouse, and drop files as another program would.
// Window-system thread only, like the conversation they drive.
#pragma once

#include "drg/drg.h"

#include <functional>
#include <string>
#include <vector>

namespace pm::test {

// The drag under way, as the test moves it. Points are in the coordinates
// of the window they name.
class DragDriver {
public:
    virtual ~DragDriver() = default;
    // DM_DRAGOVER to hwnd (DM_DRAGLEAVE to the window left): its reply.
    virtual MRESULT Over(HWND hwnd, LONG x, LONG y, USHORT usOperation = DO_DEFAULT) = 0;
    // DM_DROP to hwnd; DrgDrag then returns hwnd.
    virtual void Drop(HWND hwnd, LONG x, LONG y) = 0;
    // Another program takes the drop and carries out usOperation (DO_COPY,
    // DO_MOVE) on the files itself, as a file manager does; DrgDrag then
    // returns NULLHANDLE. The test does to the files what that program does.
    virtual void DropOnOtherProgram(USHORT usOperation) = 0;
    // What another program is offered: the file:// URIs of the
    // DRM_OS2FILE items, and the MIME types.
    virtual std::vector<std::string> OfferedUris() const = 0;
    virtual std::vector<std::string> OfferedFormats() const = 0;
};

using DragHandler = std::function<void(DragDriver &drag)>;

// Queues a handler for the next DrgDrag; it moves the drag and drops it or
// returns without a drop (Escape). Without one DrgDrag runs a real Qt drag.
void AnswerNextDrag(DragHandler handler);
size_t PendingDragHandlers();

// Files from another program (Linux paths, offered as text/uri-list)
// dragged over hwnd at (x, y) and dropped there when the window answers
// DOR_DROP: the reply of the drag-over.
MRESULT DropFiles(HWND hwnd, LONG x, LONG y, const std::vector<std::string> &linuxPaths);
// The same with the files named by a text/uri-list as another program
// sends it, read as a drop over a window reads it.
MRESULT DropUriList(HWND hwnd, LONG x, LONG y, const std::string &uriList);

} // namespace pm::test
