// The container's record store and column set: allocation, item order,
// comparator placement and sorting.
#include "win/containerimpl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pm::win::cnr {

namespace {

// In front of every record: its place in the store. Kept to 8 bytes so
// that the record itself stays pointer-aligned.
struct RecordHead {
    // Zero while the record is loose. Otherwise kInserted plus an index, with kPending telling
    // which list it indexes: 0x80000003 is items_[3], 0xC0000003 is pending_[3].
    uint32_t slot;
    uint32_t cbExtra;
};
static_assert(sizeof(RecordHead) == 8);

constexpr uint32_t kInserted = 0x80000000u;
constexpr uint32_t kPending = 0x40000000u;
constexpr uint32_t kIndexMask = 0x3fffffffu;
constexpr ULONG kMaxExtra = 0x00ffffffu;
// Few pending records are placed one by one; many are sorted and merged.
constexpr size_t kDirectPlacement = 16;

RecordHead *HeadOf(PRECORDCORE rec)
{
    return reinterpret_cast<RecordHead *>(reinterpret_cast<char *>(rec) - sizeof(RecordHead));
}

void Release(PRECORDCORE rec)
{
    std::free(HeadOf(rec));
}

} // namespace

RecordStore::RecordStore(size_t cbCore) : cbCore_(cbCore) {}

// A record sits in one of the three containers at a time, so each block is freed once. Nulls in
// the two lists are holes left by Remove.
RecordStore::~RecordStore()
{
    for (PRECORDCORE r : items_)
        if (r)
            Release(r);
    for (PRECORDCORE r : pending_)
        if (r)
            Release(r);
    for (PRECORDCORE r : loose_)
        Release(r);
}

PRECORDCORE RecordStore::Allocate(ULONG cbExtra)
{
    if (cbExtra > kMaxExtra)
        return nullptr;
    // One zeroed block holds head, core and extra bytes, so the slot starts at 0, meaning not
    // inserted. The caller gets the address just past the head, which HeadOf steps back from.
    void *block = std::calloc(1, sizeof(RecordHead) + cbCore_ + cbExtra);
    if (!block)
        return nullptr;
    auto *head = static_cast<RecordHead *>(block);
    head->cbExtra = cbExtra;
    auto *rec = reinterpret_cast<PRECORDCORE>(head + 1);
    rec->cb = ULONG(cbCore_);
    TakeLoose(rec);
    return rec;
}

bool RecordStore::Free(PRECORDCORE rec)
{
    // The erase is both the test and the claim, made under one lock: an inserted record, or one
    // already freed, is not in the set and is refused.
    if (!DropLoose(rec))
        return false;
    Release(rec);
    return true;
}

bool RecordStore::IsLoose(PRECORDCORE rec) const
{
    std::lock_guard lock(looseMu_);
    return loose_.count(rec) != 0;
}

void RecordStore::TakeLoose(PRECORDCORE rec)
{
    // The mutex covers the loose set alone; the functions here change items_ and pending_ without
    // it.
    std::lock_guard lock(looseMu_);
    loose_.insert(rec);
}

bool RecordStore::DropLoose(PRECORDCORE rec)
{
    std::lock_guard lock(looseMu_);
    return loose_.erase(rec) != 0;
}

bool RecordStore::IsInserted(PRECORDCORE rec) const
{
    if (!rec || IsLoose(rec))
        return false;
    uint32_t slot = HeadOf(rec)->slot;
    if (!(slot & kInserted))
        return false;
    size_t i = slot & kIndexMask;
    const auto &list = (slot & kPending) ? pending_ : items_;
    // The slot is only a claim until the list is seen to hold this very pointer at that index.
    return i < list.size() && list[i] == rec;
}

size_t RecordStore::SizeOf(PRECORDCORE rec) const
{
    return cbCore_ + HeadOf(rec)->cbExtra;
}

// Must follow whatever shifts items_, from the lowest index moved. Writing the whole slot also
// clears kPending from records that have just been merged.
void RecordStore::Renumber(size_t from)
{
    for (size_t i = from; i < items_.size(); ++i)
        if (items_[i])
            HeadOf(items_[i])->slot = kInserted | uint32_t(i);
}

void RecordStore::Compact()
{
    if (holes_ == 0)
        return;
    // Closing the holes keeps the order but moves records, hence the renumbering from 0.
    items_.erase(std::remove(items_.begin(), items_.end(), nullptr), items_.end());
    holes_ = 0;
    firstLive_ = 0;
    Renumber(0);
}

void RecordStore::MergePending()
{
    if (pending_.empty())
        return;
    // If pending_ held nothing but holes it is empty after this, and the branch below then changes
    // nothing.
    if (pendingHoles_) {
        pending_.erase(std::remove(pending_.begin(), pending_.end(), nullptr), pending_.end());
        pendingHoles_ = 0;
    }
    auto less = [fn = compare_](PRECORDCORE a, PRECORDCORE b) { return fn(a, b, nullptr) < 0; };
    if (pending_.size() <= kDirectPlacement) {
        // Slots are rewritten once, from the lowest place used. Newcomers put at 4 and then at 2
        // give lowest = 2, and records 0 and 1 keep their slots.
        size_t lowest = items_.size();
        for (PRECORDCORE rec : pending_) {
            size_t pos = size_t(std::upper_bound(items_.begin(), items_.end(), rec, less) - items_.begin());
            items_.insert(items_.begin() + long(pos), rec);
            lowest = std::min(lowest, pos);
        }
        pending_.clear();
        Renumber(lowest);
        return;
    }
    // A stable sort of the newcomers and a merge that takes the old record
    // first on ties gives the order of placing them one at a time, each
    // after the records equal to it.
    if (sortKey_)
        SortByKeys(pending_, compare_, sortKey_, nullptr);
    else
        std::stable_sort(pending_.begin(), pending_.end(), less);
    // The merge is written out rather than std::merge: the records already
    // in the list need not be in the comparator's order (a sort with
    // another comparator may have reordered them), and a newcomer is then
    // still placed before the first record that it compares below.
    std::vector<PRECORDCORE> merged;
    merged.reserve(items_.size() + pending_.size());
    auto in = items_.begin();
    for (PRECORDCORE rec : pending_) {
        // Because the newcomers are sorted, the walk never turns back. With 10, 30, 20 in the list
        // and 15, 25 arriving, the result is 10, 15, 25, 30, 20.
        while (in != items_.end() && !less(rec, *in))
            merged.push_back(*in++);
        merged.push_back(rec);
    }
    merged.insert(merged.end(), in, items_.end());
    items_.swap(merged);
    pending_.clear();
    Renumber(0);
}

void RecordStore::Normalize()
{
    // Holes go first, since the merge hands entries of items_ to the comparator. With no
    // comparator set, pending records stay where they are.
    Compact();
    if (!pending_.empty() && compare_)
        MergePending();
}

void RecordStore::Append(PRECORDCORE rec)
{
    DropLoose(rec);
    HeadOf(rec)->slot = kInserted | uint32_t(items_.size());
    items_.push_back(rec);
}

void RecordStore::InsertAt(size_t pos, PRECORDCORE rec)
{
    DropLoose(rec);
    pos = std::min(pos, items_.size());
    items_.insert(items_.begin() + long(pos), rec);
    // A record put among leading holes becomes the first live one, so the mark must move back to
    // it.
    firstLive_ = std::min(firstLive_, pos);
    Renumber(pos);
}

void RecordStore::InsertPending(PRECORDCORE rec)
{
    DropLoose(rec);
    HeadOf(rec)->slot = kInserted | kPending | uint32_t(pending_.size());
    pending_.push_back(rec);
}

// Gives the place after any equal records, or the end without a comparator. Holes must be closed
// beforehand, or the search would pass nulls to the comparator.
size_t RecordStore::SortedPosition(PRECORDCORE rec) const
{
    if (!compare_)
        return items_.size();
    auto less = [fn = compare_](PRECORDCORE a, PRECORDCORE b) { return fn(a, b, nullptr) < 0; };
    return size_t(std::upper_bound(items_.begin(), items_.end(), rec, less) - items_.begin());
}

// Leaves a null instead of closing the gap, so the other records' slots stay valid without
// renumbering. The record becomes loose again, and Free will then accept it.
void RecordStore::Remove(PRECORDCORE rec)
{
    uint32_t slot = HeadOf(rec)->slot;
    size_t i = slot & kIndexMask;
    if (slot & kPending) {
        pending_[i] = nullptr;
        ++pendingHoles_;
    } else {
        items_[i] = nullptr;
        ++holes_;
        // Trailing holes go at once, so that the end stays cheap to find.
        while (!items_.empty() && !items_.back()) {
            items_.pop_back();
            --holes_;
        }
        if (i == firstLive_)
            while (firstLive_ < items_.size() && !items_[firstLive_])
                ++firstLive_;
        // Popping can leave the mark past the end: with two holes and then the last record at 2,
        // the list empties and the mark drops from 2 to 0.
        firstLive_ = std::min(firstLive_, items_.size());
        // Keep walks over holes short: once most slots are holes, close them.
        if (holes_ > 1024 && holes_ * 2 > items_.size())
            Compact();
    }
    HeadOf(rec)->slot = 0;
    TakeLoose(rec);
}

// Unlike Remove, closes the gap at once and renumbers what follows. The index is used on items_,
// so the record must not be pending.
void RecordStore::Erase(PRECORDCORE rec)
{
    size_t pos = Position(rec);
    items_.erase(items_.begin() + long(pos));
    Renumber(pos);
    HeadOf(rec)->slot = 0;
    TakeLoose(rec);
}

size_t RecordStore::Position(PRECORDCORE rec) const
{
    // For a pending record this is its place in pending_, not in the item order.
    return HeadOf(rec)->slot & kIndexMask;
}

PRECORDCORE RecordStore::First()
{
    if (!pending_.empty())
        Normalize();
    for (size_t i = firstLive_; i < items_.size(); ++i)
        if (items_[i])
            return items_[i];
    return nullptr;
}

PRECORDCORE RecordStore::Last()
{
    if (!pending_.empty())
        Normalize();
    for (size_t i = items_.size(); i-- > 0;)
        if (items_[i])
            return items_[i];
    return nullptr;
}

PRECORDCORE RecordStore::Next(PRECORDCORE rec)
{
    if (!pending_.empty())
        Normalize();
    // The position is read after Normalize, which may have moved the record.
    for (size_t i = Position(rec) + 1; i < items_.size(); ++i)
        if (items_[i])
            return items_[i];
    return nullptr;
}

PRECORDCORE RecordStore::Prev(PRECORDCORE rec)
{
    if (!pending_.empty())
        Normalize();
    for (size_t i = Position(rec); i-- > 0;)
        if (items_[i])
            return items_[i];
    return nullptr;
}

void RecordStore::SetComparator(PFNCNRSORT fn)
{
    // Waiting records are merged under the old comparator before it is replaced; items already in
    // the list are not sorted again. The sort key belonged to the old comparator, so it is
    // dropped.
    Normalize();
    compare_ = fn;
    sortKey_ = nullptr;
}

void RecordStore::Sort(PFNCNRSORT fn, PVOID storage)
{
    Normalize();
    std::stable_sort(items_.begin(), items_.end(),
                     [fn, storage](PRECORDCORE a, PRECORDCORE b) { return fn(a, b, storage) < 0; });
    // Slots must match the new order, or Position, Next and Remove would act on other records.
    Renumber(0);
}

void RecordStore::Sort(const CNRSORTKEY &key)
{
    Normalize();
    SortByKeys(items_, key.pfnCompare, key.pfnKey, key.pStorage);
    Renumber(0);
}

bool ReadField(const RecordStore &store, PRECORDCORE rec, ULONG off, void *out, size_t size)
{
    size_t total = store.SizeOf(rec);
    // Testing size first keeps total - size from wrapping below zero. With total 64 and size 8,
    // offset 56 is read and 57 refused, leaving out untouched.
    if (size > total || off > total - size)
        return false;
    std::memcpy(out, reinterpret_cast<const char *>(rec) + off, size);
    return true;
}

// ---------------------------------------------------------------------------

PFIELDINFO ColumnSet::Allocate()
{
    auto fi = std::make_unique<FIELDINFO>();
    fi->cb = sizeof(FIELDINFO);
    // Each column has its own heap block, so the pointer handed out stays valid as owned_ grows.
    owned_.push_back(std::move(fi));
    return owned_.back().get();
}

bool ColumnSet::Owns(PFIELDINFO fi) const
{
    return fi && std::any_of(owned_.begin(), owned_.end(), [fi](const auto &p) { return p.get() == fi; });
}

bool ColumnSet::Free(PFIELDINFO fi)
{
    // shown_ holds plain pointers, so a column still shown must be removed from it before it can
    // be freed.
    if (IsShown(fi))
        return false;
    auto it = std::find_if(owned_.begin(), owned_.end(), [fi](const auto &p) { return p.get() == fi; });
    if (it == owned_.end())
        return false;
    owned_.erase(it);
    return true;
}

int ColumnSet::IndexOf(PFIELDINFO fi) const
{
    auto it = std::find(shown_.begin(), shown_.end(), fi);
    return it == shown_.end() ? -1 : int(it - shown_.begin());
}

void ColumnSet::Remove(PFIELDINFO fi)
{
    // Only the display list changes; owned_ keeps the column until Free.
    shown_.erase(std::remove(shown_.begin(), shown_.end(), fi), shown_.end());
}

} // namespace pm::win::cnr
