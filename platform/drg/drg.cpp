// The drag manager's bookkeeping: string handles, DRAGINFO and DRAGTRANSFER
// blocks, items and their rendering mechanisms, and the conversation that
// carries one drag over this process's windows.
#include "drg/drgsystem.h"

#include "dos/dos.h"
#include "dos/drives.h"
#include "win/internal.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace pm::drg {

namespace {

// Rounds the header up to a multiple of 8: a header of 28 bytes would put the first item at offset
// 32.
constexpr size_t kInfoSize = (sizeof(DRAGINFO) + 7) & ~size_t(7); // items start aligned

// Checks nothing: pdinfo must be a block from DragSystem::Allocate that is still alive, so callers
// ask Knows first.
PDRAGITEM ItemsOf(PDRAGINFO pdinfo)
{
    return reinterpret_cast<PDRAGITEM>(reinterpret_cast<std::byte *>(pdinfo) + kInfoSize);
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The parts are views into s and last only as long as its text. Empty parts are kept: "a, b,"
// gives "a", "b" and "", and an empty list gives one empty part.
std::vector<std::string_view> SplitList(std::string_view s)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Runs one step past the last character, so that the end of the text closes the final part as
    // a comma would.
    for (size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == ',') {
            parts.push_back(Trim(s.substr(start, i - start)));
            start = i + 1;
        }
    return parts;
}

// Every (mechanism, format) pair of a rendering list: "<m,f>" pairs and
// "(m,m)x(f,f)" products, separated by commas. What cannot be read ends
// the list.
std::vector<std::pair<std::string_view, std::string_view>> ParseRMF(std::string_view rmf)
{
    // The pairs are views into rmf, so the caller must keep that string alive while using them.
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    size_t i = 0;
    auto skip = [&] {
        while (i < rmf.size() && (rmf[i] == ' ' || rmf[i] == ',' || rmf[i] == '\t'))
            ++i;
    };
    // Reads one bracketed group at i and moves i past it. On failure i stays put, which lets the
    // loop try '<' first and then '(' at the same place. Groups do not nest: the first closing
    // character ends one.
    auto group = [&](char open, char close, std::string_view &out) {
        if (i >= rmf.size() || rmf[i] != open)
            return false;
        size_t end = rmf.find(close, i + 1);
        if (end == std::string_view::npos)
            return false;
        out = rmf.substr(i + 1, end - i - 1);
        i = end + 1;
        return true;
    };
    for (skip(); i < rmf.size(); skip()) {
        std::string_view body;
        if (group('<', '>', body)) {
            auto parts = SplitList(body);
            // Needs exactly a mechanism and a format; "<A>" or "<A,B,C>" stops the reading, and
            // the pairs found so far are kept.
            if (parts.size() != 2)
                break;
            pairs.emplace_back(parts[0], parts[1]);
            continue;
        }
        std::string_view mechs, fmts;
        if (!group('(', ')', mechs))
            break;
        while (i < rmf.size() && rmf[i] == ' ')
            ++i;
        if (i >= rmf.size() || (rmf[i] != 'x' && rmf[i] != 'X'))
            break;
        ++i;
        while (i < rmf.size() && rmf[i] == ' ')
            ++i;
        if (!group('(', ')', fmts))
            break;
        // Each mechanism goes with each format: "(A,B)x(F,G)" gives A-F, A-G, B-F and B-G.
        for (std::string_view m : SplitList(mechs))
            for (std::string_view f : SplitList(fmts))
                pairs.emplace_back(m, f);
    }
    return pairs;
}

} // namespace

// ---------------------------------------------------------------------------
// DragSystem

DragSystem &DragSystem::Get()
{
    // Never deleted, so code that runs while the process shuts down can still use it.
    static DragSystem *system = new DragSystem; // lives as long as the process
    return *system;
}

// Adding the same text twice gives two handles, each of which needs its own delete.
HSTR DragSystem::AddString(std::string text)
{
    std::lock_guard lock(mu_);
    HSTR h = nextString_++;
    strings_.emplace(h, std::move(text));
    return h;
}

bool DragSystem::DeleteString(HSTR hstr)
{
    std::lock_guard lock(mu_);
    return strings_.erase(hstr) != 0;
}

bool DragSystem::QueryString(HSTR hstr, std::string &out) const
{
    std::lock_guard lock(mu_);
    auto it = strings_.find(hstr);
    if (it == strings_.end())
        return false;
    // Copied under the lock, so the caller's text outlasts a delete of the handle from another
    // thread. An unknown handle leaves out unchanged.
    out = it->second;
    return true;
}

PDRAGINFO DragSystem::Allocate(ULONG cditem)
{
    // The count must fit the USHORT field cditem, so 65535 items is the limit; a request for none
    // fails too.
    if (cditem == 0 || cditem > 0xffff)
        return nullptr;
    size_t cb = kInfoSize + cditem * sizeof(DRAGITEM);
    Block block{std::make_unique<std::byte[]>(cb)};
    std::memset(block.bytes.get(), 0, cb);
    auto *pdinfo = reinterpret_cast<PDRAGINFO>(block.bytes.get());
    pdinfo->cbDraginfo = ULONG(cb);
    pdinfo->cbDragitem = USHORT(sizeof(DRAGITEM));
    pdinfo->usOperation = DO_DEFAULT;
    pdinfo->cditem = USHORT(cditem);
    std::lock_guard lock(mu_);
    // The key is the address of the block's own bytes. Moving the Block moves only the owning
    // pointer, so the address stays good.
    infos_.emplace(pdinfo, std::move(block));
    return pdinfo;
}

bool DragSystem::Access(PDRAGINFO pdinfo)
{
    std::lock_guard lock(mu_);
    auto it = infos_.find(pdinfo);
    if (it == infos_.end())
        return false;
    ++it->second.refs;
    return true;
}

bool DragSystem::Release(PDRAGINFO pdinfo)
{
    std::lock_guard lock(mu_);
    auto it = infos_.find(pdinfo);
    if (it == infos_.end())
        return false;
    // With one Access after Allocate, the first Release leaves one reference and the second frees
    // the block. The items' string handles are not deleted with it.
    if (--it->second.refs == 0)
        infos_.erase(it);
    return true;
}

// Only compares the address and never reads through it, so it can be asked about a block that was
// already freed. The answer holds only until someone releases the block.
bool DragSystem::Knows(PDRAGINFO pdinfo) const
{
    std::lock_guard lock(mu_);
    return infos_.count(pdinfo) != 0;
}

PDRAGTRANSFER DragSystem::AllocateTransfers(ULONG count)
{
    if (count == 0 || count > 0xffff)
        return nullptr;
    auto blocks = std::make_unique<DRAGTRANSFER[]>(count);
    for (ULONG i = 0; i < count; ++i) {
        blocks[i] = DRAGTRANSFER{};
        blocks[i].cb = sizeof(DRAGTRANSFER);
    }
    PDRAGTRANSFER first = blocks.get();
    std::lock_guard lock(mu_);
    // The whole array is filed under its first element, so FreeTransfers accepts only that pointer
    // and frees all elements at once; a pointer to a later element is refused.
    transfers_.emplace(first, std::move(blocks));
    return first;
}

bool DragSystem::FreeTransfers(PDRAGTRANSFER pdxfer)
{
    std::lock_guard lock(mu_);
    return transfers_.erase(pdxfer) != 0;
}

// ---------------------------------------------------------------------------
// Conversation

void Conversation::Place(POINTL desktop, USHORT usOperation)
{
    // Written into the shared DRAGINFO before a message is sent, as that block is how the window
    // learns the position and the operation.
    pdinfo_->xDrop = SHORT(desktop.x);
    pdinfo_->yDrop = SHORT(desktop.y);
    pdinfo_->usOperation = usOperation;
}

MRESULT Conversation::Over(HWND hwnd, POINTL desktop, USHORT usOperation)
{
    Place(desktop, usOperation);
    // The window left behind hears DM_DRAGLEAVE before the new one hears DM_DRAGOVER, and finds
    // the new position in the DRAGINFO. Repeated calls for the same window send no leave.
    if (hwnd != over_)
        Leave();
    over_ = hwnd;
    // Over no window there is nobody to ask, so the answer is made up here.
    if (!hwnd)
        return MRFROM2SHORT(DOR_NEVERDROP, 0);
    return WinSendMsg(hwnd, DM_DRAGOVER, MPFROMP(pdinfo_), MPFROM2SHORT(desktop.x, desktop.y));
}

void Conversation::Leave()
{
    if (over_)
        WinSendMsg(over_, DM_DRAGLEAVE, MPFROMP(pdinfo_), 0);
    // Forgetting the window makes a second Leave do nothing.
    over_ = NULLHANDLE;
}

void Conversation::Drop(HWND hwnd, POINTL desktop)
{
    // A drop on a window other than the last one crossed still ends the visit to that last one
    // first.
    if (hwnd != over_)
        Leave();
    over_ = NULLHANDLE; // a drop ends the visit without a leave
    // Only the position is renewed; usOperation stays as the last Over set it.
    pdinfo_->xDrop = SHORT(desktop.x);
    pdinfo_->yDrop = SHORT(desktop.y);
    dropped_ = hwnd;
    WinSendMsg(hwnd, DM_DROP, MPFROMP(pdinfo_), 0);
}

// ---------------------------------------------------------------------------
// Files from other programs

PDRAGINFO MakeFileDraginfo(const std::vector<std::string> &linuxPaths, RefusedFiles &refused)
{
    std::vector<std::string> drivePaths;
    for (const std::string &path : linuxPaths) {
        auto drive = pm::dos::ToDrivePath(path);
        // Keeps only paths with a backslash, since the split below relies on finding one. A drive
        // path without one ends up in offDrive, as does any error not named here.
        if (drive && drive->find('\\') != std::string::npos)
            drivePaths.push_back(*drive);
        else if (!drive && drive.error() == ERROR_FILENAME_EXCED_RANGE)
            refused.tooLong.push_back(path);
        else if (!drive && drive.error() == ERROR_INVALID_NAME)
            refused.backslash.push_back(path);
        else
            refused.offDrive.push_back(path);
    }
    // When every file was refused the count is 0 and the allocation fails, so the caller gets
    // nullptr with the reasons in refused.
    PDRAGINFO pdinfo = DrgAllocDraginfo(ULONG(drivePaths.size()));
    if (!pdinfo)
        return nullptr;
    pdinfo->hwndSource = NULLHANDLE;
    for (size_t i = 0; i < drivePaths.size(); ++i) {
        const std::string &path = drivePaths[i];
        // The backslash stays with the folder: for "C:\docs\a.txt" it is found at 7, so cut is 8,
        // the container "C:\docs\" and the name "a.txt".
        size_t cut = path.rfind('\\') + 1;
        DRAGITEM item{};
        // Each item gets handles of its own, even for equal text, because
        // DrgDeleteDraginfoStrHandles deletes them item by item.
        item.hstrType = DrgAddStrHandle("Unknown");
        item.hstrRMF = DrgAddStrHandle("<DRM_OS2FILE,DRF_UNKNOWN>");
        item.hstrContainerName = DrgAddStrHandle(path.substr(0, cut).c_str());
        item.hstrSourceName = DrgAddStrHandle(path.substr(cut).c_str());
        item.hstrTargetName = DrgAddStrHandle(path.substr(cut).c_str());
        item.fsSupportedOps = DO_COPYABLE | DO_MOVEABLE;
        DrgSetDragitem(pdinfo, &item, sizeof item, ULONG(i));
    }
    return pdinfo;
}

// One paragraph of the refusal: its heading, then one path a line.
static void AppendRefused(std::string &text, const char *heading, const std::vector<std::string> &paths)
{
    if (paths.empty())
        return;
    // The blank line goes only between paragraphs, so whichever reason comes first starts the
    // message.
    if (!text.empty())
        text += "\n\n";
    text += heading;
    for (const std::string &path : paths)
        text += "\n" + path;
}

void ReportRefusedFiles(HWND hwndTarget, const RefusedFiles &refused)
{
    if (refused.empty())
        return;
    std::string text;
    AppendRefused(text,
                  refused.offDrive.size() == 1 ? "This file lies on no drive letter and cannot be dropped here:"
                                               : "These files lie on no drive letter and cannot be dropped here:",
                  refused.offDrive);
    AppendRefused(text,
                  refused.tooLong.size() == 1
                      ? "This file's name is longer than 259 characters on its drive and cannot be dropped here:"
                      : "These files' names are longer than 259 characters on their drives and cannot be dropped "
                        "here:",
                  refused.tooLong);
    AppendRefused(text,
                  refused.backslash.size() == 1
                      ? "This file's name holds a backslash, which a drive path cannot hold, and cannot be dropped here:"
                      : "These files' names hold a backslash, which a drive path cannot hold, and cannot be dropped "
                        "here:",
                  refused.backslash);
    // Stays empty when the target has no top-level window to take a title from.
    std::string title;
    if (pm::win::Window *top = pm::win::TopLevelOf(pm::win::Lookup(hwndTarget)))
        title = top->text;
    WinMessageBox(HWND_DESKTOP, hwndTarget, text.c_str(), title.c_str(), 0, MB_OK | MB_WARNING | MB_MOVEABLE);
}

} // namespace pm::drg

using namespace pm::drg;

// ---------------------------------------------------------------------------
// The PM face

HSTR DrgAddStrHandle(PCSZ psz)
{
    // NULL must be caught here, as a std::string cannot be built from it.
    return psz ? DragSystem::Get().AddString(psz) : NULLHANDLE;
}

BOOL DrgDeleteStrHandle(HSTR hstr)
{
    return DragSystem::Get().DeleteString(hstr);
}

ULONG DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer)
{
    if (!pBuffer || cbBuffer == 0)
        return 0;
    // Done before the lookup, so that a failed one leaves an empty string in the buffer.
    pBuffer[0] = '\0';
    std::string text;
    if (!hstr || !DragSystem::Get().QueryString(hstr, text))
        return 0;
    // Leaves room for the NUL. For "aé", which is 3 bytes, a 3-byte buffer gives n = 2; byte 2 is
    // the second half of "é", so n drops to 1 and only "a" is copied.
    size_t n = std::min<size_t>(text.size(), cbBuffer - 1);
    // A cut never splits a UTF-8 character.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xc0) == 0x80)
        --n;
    std::memcpy(pBuffer, text.data(), n);
    pBuffer[n] = '\0';
    return ULONG(n);
}

// Does not count the NUL, so a buffer for DrgQueryStrName needs one byte more.
ULONG DrgQueryStrNameLen(HSTR hstr)
{
    std::string text;
    return hstr && DragSystem::Get().QueryString(hstr, text) ? ULONG(text.size()) : 0;
}

PDRAGINFO DrgAllocDraginfo(ULONG cditem)
{
    return DragSystem::Get().Allocate(cditem);
}

BOOL DrgAccessDraginfo(PDRAGINFO pdinfo)
{
    return pdinfo && DragSystem::Get().Access(pdinfo);
}

BOOL DrgFreeDraginfo(PDRAGINFO pdinfo)
{
    return pdinfo && DragSystem::Get().Release(pdinfo);
}

// Must run before the last reference is given up, because freeing the block leaves the strings
// behind. The fields are cleared as well, so no item keeps a handle that is gone.
BOOL DrgDeleteDraginfoStrHandles(PDRAGINFO pdinfo)
{
    if (!pdinfo || !DragSystem::Get().Knows(pdinfo))
        return FALSE;
    for (ULONG i = 0; i < pdinfo->cditem; ++i) {
        DRAGITEM &item = ItemsOf(pdinfo)[i];
        for (HSTR *ph : {&item.hstrType, &item.hstrRMF, &item.hstrContainerName, &item.hstrSourceName,
                         &item.hstrTargetName}) {
            DrgDeleteStrHandle(*ph);
            *ph = NULLHANDLE;
        }
    }
    return TRUE;
}

PDRAGITEM DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG i)
{
    // A freed DRAGINFO must not be read: ask for it before its count.
    if (!pdinfo || !DragSystem::Get().Knows(pdinfo) || i >= pdinfo->cditem)
        return nullptr;
    return &ItemsOf(pdinfo)[i];
}

ULONG DrgQueryDragitemCount(PDRAGINFO pdinfo)
{
    return pdinfo && DragSystem::Get().Knows(pdinfo) ? pdinfo->cditem : 0;
}

BOOL DrgSetDragitem(PDRAGINFO pdinfo, PDRAGITEM pditem, ULONG cbBuffer, ULONG iItem)
{
    PDRAGITEM target = DrgQueryDragitemPtr(pdinfo, iItem);
    if (!target || !pditem)
        return FALSE;
    // A shorter buffer replaces only the item's leading bytes and leaves the rest as they were; a
    // longer one is cut to one item.
    std::memcpy(target, pditem, std::min<size_t>(cbBuffer, sizeof(DRAGITEM)));
    return TRUE;
}

BOOL DrgQueryDragitem(PDRAGINFO pdinfo, ULONG cbBuffer, PDRAGITEM pditem, ULONG iItem)
{
    PDRAGITEM source = DrgQueryDragitemPtr(pdinfo, iItem);
    if (!source || !pditem)
        return FALSE;
    // Writes no more than cbBuffer bytes, so a short buffer gets only the first fields.
    std::memcpy(pditem, source, std::min<size_t>(cbBuffer, sizeof(DRAGITEM)));
    return TRUE;
}

BOOL DrgVerifyRMF(PDRAGITEM pditem, PCSZ pszMech, PCSZ pszFmt)
{
    std::string rmf;
    if (!pditem || !DragSystem::Get().QueryString(pditem->hstrRMF, rmf))
        return FALSE;
    // Both names must match within one pair: "<A,F>,<B,G>" does not hold A with G. The comparison
    // is of whole names and minds case. The pairs point into rmf, which outlives the loop.
    for (const auto &[mech, fmt] : ParseRMF(rmf))
        if ((!pszMech || mech == pszMech) && (!pszFmt || fmt == pszFmt))
            return TRUE;
    return FALSE;
}

BOOL DrgVerifyType(PDRAGITEM pditem, PCSZ pszType)
{
    std::string types;
    if (!pditem || !pszType || !DragSystem::Get().QueryString(pditem->hstrType, types))
        return FALSE;
    // Types are compared whole and with regard to case, after the blanks around each are trimmed.
    for (std::string_view t : SplitList(types))
        if (t == pszType)
            return TRUE;
    return FALSE;
}

PDRAGTRANSFER DrgAllocDragtransfer(ULONG cdxfer)
{
    return DragSystem::Get().AllocateTransfers(cdxfer);
}

BOOL DrgFreeDragtransfer(PDRAGTRANSFER pdxfer)
{
    return pdxfer && DragSystem::Get().FreeTransfers(pdxfer);
}

MRESULT DrgSendTransferMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return hwnd ? WinSendMsg(hwnd, msg, mp1, mp2) : nullptr;
}
