// Inside the drag manager: the one object that owns the string handles and
// the DRAGINFO blocks of this process, and the conversation of one drag
// over this process's windows. Nothing here is visible to the application.
#pragma once

#include "drg/drg.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class QMimeData;
class QWidget;

namespace pm::drg {

// String handles and DRAGINFO blocks. Thread-safe through mu_; a DRAGINFO
// is handed out as a pointer into a block owned here.
class DragSystem {
public:
    static DragSystem &Get();

    HSTR AddString(std::string text);
    bool DeleteString(HSTR hstr);
    // The string of a handle; false for an unknown one.
    bool QueryString(HSTR hstr, std::string &out) const;

    PDRAGINFO Allocate(ULONG cditem);
    bool Access(PDRAGINFO pdinfo);
    bool Release(PDRAGINFO pdinfo);
    bool Knows(PDRAGINFO pdinfo) const;

    PDRAGTRANSFER AllocateTransfers(ULONG count);
    bool FreeTransfers(PDRAGTRANSFER pdxfer);

private:
    struct Block {
        std::unique_ptr<std::byte[]> bytes;
        int refs = 1;
    };
    mutable std::mutex mu_;
    std::unordered_map<HSTR, std::string> strings_;
    HSTR nextString_ = 1;
    std::unordered_map<PDRAGINFO, Block> infos_;
    std::unordered_map<PDRAGTRANSFER, std::unique_ptr<DRAGTRANSFER[]>> transfers_;
};

// One drag over the windows of this process: DM_DRAGOVER to the window
// under the pointer (DM_DRAGLEAVE to the one it left), DM_DROP where it is
// let go. Window-system thread only.
class Conversation {
public:
    explicit Conversation(PDRAGINFO pdinfo) : pdinfo_(pdinfo) {}
    ~Conversation() { Leave(); }
    Conversation(const Conversation &) = delete;
    Conversation &operator=(const Conversation &) = delete;

    // The target's answer (DOR_* low word, DO_* high word) at a desktop
    // point; usOperation is what the keys ask for (DO_DEFAULT, DO_COPY,
    // DO_MOVE).
    MRESULT Over(HWND hwnd, POINTL desktop, USHORT usOperation);
    void Leave();
    // Sends DM_DROP to hwnd, the target that answered DOR_DROP last.
    void Drop(HWND hwnd, POINTL desktop);
    HWND Target() const { return over_; }
    HWND DroppedOn() const { return dropped_; }
    PDRAGINFO Info() const { return pdinfo_; }

private:
    void Place(POINTL desktop, USHORT usOperation);

    PDRAGINFO pdinfo_;
    HWND over_ = NULLHANDLE;
    HWND dropped_ = NULLHANDLE;
};

// Files from another program that cannot be dropped, by Linux path: those
// on no drive letter, those whose drive form would pass 259 bytes, and
// those whose names hold a backslash.
struct RefusedFiles {
    std::vector<std::string> offDrive;
    std::vector<std::string> tooLong;
    std::vector<std::string> backslash; // a name holding one: its drive form would name another file
    bool empty() const { return offDrive.empty() && tooLong.empty() && backslash.empty(); }
};

// The DRAGINFO of files from another program: one DRM_OS2FILE item per
// file on a drive letter, with no source window. The others go to refused.
// NULL when no file can be dropped.
PDRAGINFO MakeFileDraginfo(const std::vector<std::string> &linuxPaths, RefusedFiles &refused);
// Tells the user which files from another program cannot be dropped and
// why; the box is owned by hwndTarget's window and titled by its frame.
void ReportRefusedFiles(HWND hwndTarget, const RefusedFiles &refused);

// The Linux paths of the local files that a drop from another program
// names (its text/uri-list), byte for byte as the URIs name them (a name
// need not be UTF-8); other URIs are left out.
std::vector<std::string> DroppedFiles(const QMimeData *mime);

// The file:// URIs of the DRM_OS2FILE items, for other programs.
std::vector<std::string> FileUrisOf(PDRAGINFO pdinfo);

// The drags this process has under way and the drops it routes: frames
// call this for their top-level widget, which then takes drops and hands
// them to the PM window under the pointer.
void WatchDrops(QWidget *topLevel);

} // namespace pm::drg
