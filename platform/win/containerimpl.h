// Inside the container control: the record store, the details columns, the
// per-window state and the Qt side (model, views, selection) behind them.
// Everything here runs on the window-system thread, except the allocation
// of records (see RecordStore).
#pragma once

#include "win/container.h"
#include "win/internal.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_set>
#include <vector>

class QPoint;

namespace pm::win::cnr {

// The records of one container in item order. Records are allocated here,
// each behind a small hidden head that says where it stands, so that
// finding a record's place is O(1). Removing leaves a hole and inserting
// with a comparator waits in a pending list; Normalize() closes the holes
// and merges the pending records, so that a run of cheap operations pays
// for one pass. Used on the window-system thread, except that Allocate and
// Free of records not inserted may be called from any thread.
class RecordStore {
public:
    explicit RecordStore(size_t cbCore);
    ~RecordStore();
    RecordStore(const RecordStore &) = delete;
    RecordStore &operator=(const RecordStore &) = delete;

    // A zeroed record with cb set, not inserted; NULL when cbExtra is too
    // large or memory runs out.
    PRECORDCORE Allocate(ULONG cbExtra);
    // Frees a record that is not inserted.
    bool Free(PRECORDCORE rec);
    bool IsLoose(PRECORDCORE rec) const;
    bool IsInserted(PRECORDCORE rec) const;
    // Bytes of the record from its start: the core and the caller's fields.
    size_t SizeOf(PRECORDCORE rec) const;
    size_t CoreSize() const { return cbCore_; }

    size_t Count() const { return items_.size() - holes_ + pending_.size() - pendingHoles_; }
    // True when positions are exact: no holes and nothing pending.
    bool Normalized() const { return holes_ == 0 && pending_.empty(); }
    void Normalize();

    // Insertion of a loose record. Append and InsertAt place it at once
    // (InsertAt needs a normalized store); InsertPending leaves it to the
    // comparator at the next Normalize.
    void Append(PRECORDCORE rec);
    void InsertAt(size_t pos, PRECORDCORE rec);
    void InsertPending(PRECORDCORE rec);
    // Where the comparator puts rec: after every record equal to it
    // (normalized store).
    size_t SortedPosition(PRECORDCORE rec) const;
    // Takes an inserted record out; it becomes loose. Erase closes the gap
    // at once (normalized store), Remove leaves a hole.
    void Remove(PRECORDCORE rec);
    void Erase(PRECORDCORE rec);

    // Position of an inserted record (normalized store).
    size_t Position(PRECORDCORE rec) const;
    // The record at a slot (NULL for a hole); slots are positions once the
    // store is normalized.
    PRECORDCORE At(size_t pos) const { return pos < items_.size() ? items_[pos] : nullptr; }
    size_t Slots() const { return items_.size(); }
    // Walks in item order; holes are skipped, pending records are merged
    // first.
    PRECORDCORE First();
    PRECORDCORE Last();
    PRECORDCORE Next(PRECORDCORE rec);
    PRECORDCORE Prev(PRECORDCORE rec);

    // The comparator that places inserted records; changing it places the
    // records pending under the old one first and drops its key function.
    void SetComparator(PFNCNRSORT fn);
    PFNCNRSORT Comparator() const { return compare_; }
    // The comparator's key function, which places many pending records at
    // once; NULL: the comparator alone.
    void SetSortKey(PFNCNRSORTKEY fn) { sortKey_ = fn; }
    // A stable sort of every record, by the comparator alone or by keys.
    void Sort(PFNCNRSORT fn, PVOID storage);
    void Sort(const CNRSORTKEY &key);

    // Every inserted record (order unspecified when not normalized).
    template <typename F> void ForEach(F fn) const
    {
        for (PRECORDCORE r : items_)
            if (r)
                fn(r);
        for (PRECORDCORE r : pending_)
            if (r)
                fn(r);
    }

private:
    void TakeLoose(PRECORDCORE rec);
    bool DropLoose(PRECORDCORE rec);
    void Renumber(size_t from);
    void Compact();
    void MergePending();

    size_t cbCore_;
    std::vector<PRECORDCORE> items_; // item order; nullptr marks a hole
    std::vector<PRECORDCORE> pending_; // waiting for the comparator, in insertion order
    size_t holes_ = 0;
    size_t pendingHoles_ = 0;
    size_t firstLive_ = 0; // no live record before this index
    PFNCNRSORT compare_ = nullptr;
    PFNCNRSORTKEY sortKey_ = nullptr;
    mutable std::mutex looseMu_;
    std::unordered_set<PRECORDCORE> loose_; // allocated here, not inserted; under looseMu_
};

// Puts records in the order of fn by their keys (containersort.cpp): a
// stable sort, as std::stable_sort by fn would give.
void SortByKeys(std::vector<PRECORDCORE> &recs, PFNCNRSORT fn, PFNCNRSORTKEY keyFn, PVOID storage);

// The details columns: every FIELDINFO allocated here and the ones shown,
// in column order. Not thread-safe.
class ColumnSet {
public:
    PFIELDINFO Allocate();
    bool Owns(PFIELDINFO fi) const;
    bool Free(PFIELDINFO fi); // a column not shown
    bool IsShown(PFIELDINFO fi) const { return IndexOf(fi) >= 0; }
    int IndexOf(PFIELDINFO fi) const;
    const std::vector<PFIELDINFO> &Shown() const { return shown_; }
    void Insert(size_t pos, PFIELDINFO fi) { shown_.insert(shown_.begin() + long(pos), fi); }
    void Remove(PFIELDINFO fi);

private:
    std::vector<std::unique_ptr<FIELDINFO>> owned_;
    std::vector<PFIELDINFO> shown_;
};

// The Qt side of a container: the item model over the record store, the
// list view (icon, name and text views), the two panes of the details view
// and the selection model they share. Structural changes that the
// application does not ask to see at once only mark the model stale; it is
// brought up to date in one pass (Flush) when a redraw is asked for, before
// user input reaches a view, or shortly after on a timer.
class CnrView {
public:
    virtual ~CnrView() = default;

    // True when the Qt model shows exactly the store's records.
    virtual bool Clean() const = 0;
    virtual void MarkDirty() = 0;
    virtual void Flush() = 0;
    // One record inserted or removed at a row while the model is clean.
    virtual void BeginInsert(size_t row) = 0;
    virtual void EndInsert(PRECORDCORE rec) = 0;
    virtual void BeginRemove(size_t row) = 0;
    virtual void EndRemove() = 0;
    // Columns at model positions (column i of the set is model column i+1).
    virtual void BeginInsertColumns(size_t pos, size_t count) = 0;
    virtual void EndInsertColumns() = 0;
    virtual void BeginRemoveColumn(size_t pos) = 0;
    virtual void EndRemoveColumn() = 0;
    virtual void ColumnFreed(PFIELDINFO fi) = 0;
    // Records just inserted, whatever the path: their texts widen the
    // columns sized to their contents.
    virtual void RecordsArrived(std::span<const PRECORDCORE> recs) = 0;

    virtual void Arrange() = 0;
    virtual void InvalidateDetails() = 0;
    virtual void InvalidateRecords(std::span<const PRECORDCORE> recs) = 0; // empty: all
    virtual void SelectRecord(PRECORDCORE rec, bool on) = 0;
    virtual void SetCursor(PRECORDCORE rec) = 0;
    virtual void RepaintRecord(PRECORDCORE rec) = 0;

    virtual void ApplyStyle(ULONG style) = 0;
    virtual void ApplyViewAttributes() = 0;
    virtual void ApplySplit() = 0;
    virtual void FontChanged() = 0;

    virtual LONG SplitPosition() = 0;
    virtual LONG ColumnWidth(PFIELDINFO fi) = 0;
    // The record under a point of the peer (Qt coordinates), or NULL.
    virtual PRECORDCORE RecordAt(const QPoint &peerPoint) = 0;
    // Lets go of the widgets when the window is destroyed.
    virtual void Detach() = 0;
};

struct CnrExtra;
// The container's peer widget and its view.
QWidget *MakeContainerPeer(QWidget *parent);
std::unique_ptr<CnrView> MakeContainerView(CnrExtra &cnr, QWidget *peer);

// The state of one container window (its WindowExtra).
struct CnrExtra : WindowExtra {
    CnrExtra(HWND hwnd, ULONG style);
    ~CnrExtra() override;

    HWND hwnd;
    RecordStore store;
    ColumnSet columns;
    // CNRINFO fields kept as the application set them.
    PFIELDINFO splitAfter = nullptr;
    PFIELDINFO fieldObject = nullptr;
    PSZ pszTitle = nullptr;
    ULONG flWindowAttr = CV_ICON;
    POINTL ptlOrigin{0, 0};
    ULONG cDelta = 0;
    SIZEL slBitmapOrIcon{0, 0};
    LONG cyLineSpacing = 0;
    LONG xSplit = -1; // the split bar as set or dragged; negative: natural

    size_t selected = 0; // inserted records carrying CRA_SELECTED
    PRECORDCORE cursored = nullptr;
    PRECORDCORE lastSelected = nullptr; // where single selection looks first
    PRECORDCORE target = nullptr; // carries CRA_TARGET while a drag is over it

    std::unique_ptr<CnrView> view; // none for a container without a peer
    // Expires with the container, so that code that notified the owner
    // can tell whether the container still exists.
    std::shared_ptr<int> life = std::make_shared<int>(0);

    ULONG Style() const;
    // Sends WM_CONTROL with a notification code to the owner.
    MRESULT Notify(USHORT code, MPARAM mp2);
    // Selection and cursor changes the user made in a view: flags first,
    // then one CN_EMPHASIS per record and attribute.
    void UserSelection(std::span<const std::pair<PRECORDCORE, bool>> changes);
    void UserCursor(PRECORDCORE rec);
    // Sets or clears emphasis on a record and notifies; FALSE for a record
    // that is not inserted here.
    BOOL SetEmphasis(PRECORDCORE rec, bool on, ULONG mask);
    // The record's text for list views and its field texts.
    PSZ ViewText(PRECORDCORE rec) const;
};

CnrExtra *CnrOf(HWND hwnd);

// DM_DRAGOVER, DM_DRAGLEAVE and DM_DROP sent to a container (containerdrag.cpp).
MRESULT DragMessage(CnrExtra &c, ULONG msg, PDRAGINFO pdinfo);

// Text of dates and times in the user's country format.
QString CountryDate(const CDATE &date);
QString CountryTime(const CTIME &time);
// The same as UTF-8 bytes, "" for an impossible date or time.
void CountryDateText(const CDATE &date, char (&text)[32]);
void CountryTimeText(const CTIME &time, char (&text)[32]);

// Reads a field of a record at a byte offset, checked against the
// record's size; false when it does not fit.
bool ReadField(const RecordStore &store, PRECORDCORE rec, ULONG off, void *out, size_t size);

} // namespace pm::win::cnr
