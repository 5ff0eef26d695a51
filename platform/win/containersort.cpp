// Sorting records by their keys (PFNCNRSORTKEY): each record's key is made
// once and kept with the others in a few compact arrays, so that the sort
// compares integers and short byte runs that lie together in memory
// instead of calling the comparator on records and their strings, spread
// over the heap, some n log n times.
#include "win/containerimpl.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

namespace pm::win::cnr {

namespace {

// Bytes of a key kept; longer keys that agree this far go to the comparator.
constexpr size_t kKeyKept = 256;
// Leading key bytes held as integers in the sorted entries themselves.
constexpr size_t kHeadBytes = 16;

struct KeyedRecord {
    uint64_t head[2]; // the first 16 key bytes, big-endian, zero-padded
    uint32_t offRest; // the kept bytes after them, in the arena
    uint16_t cbKept; // bytes kept, head included
    bool whole; // the key ended within what was kept
    uint32_t index; // place before the sort, which decides among equals
};

uint64_t BigEndian(const unsigned char *pb)
{
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i)
        v = (v << 8) | pb[i];
    return v;
}

class KeyedOrder {
public:
    KeyedOrder(const std::vector<PRECORDCORE> &recs, PFNCNRSORT fn, PVOID storage)
        : recs_(recs), fn_(fn), storage_(storage)
    {
    }

    void MakeKeys(PFNCNRSORTKEY keyFn)
    {
        keyed_.resize(recs_.size());
        arena_.reserve(recs_.size() * 16);
        unsigned char key[kKeyKept];
        for (uint32_t i : InMemoryOrder()) {
            ULONG cbWhole = keyFn(recs_[i], key, ULONG(kKeyKept), storage_);
            size_t cbKept = std::min<size_t>(cbWhole, kKeyKept);
            if (cbKept < kHeadBytes)
                std::memset(key + cbKept, 0, kHeadBytes - cbKept);
            KeyedRecord &k = keyed_[i];
            k.head[0] = BigEndian(key);
            k.head[1] = BigEndian(key + 8);
            k.offRest = uint32_t(arena_.size());
            k.cbKept = uint16_t(cbKept);
            k.whole = cbWhole <= kKeyKept;
            k.index = uint32_t(i);
            if (cbKept > kHeadBytes)
                arena_.insert(arena_.end(), key + kHeadBytes, key + cbKept);
        }
    }

    // Positions of the records by their addresses. A record and its
    // strings were mostly allocated together, so that making the keys in
    // this order reads memory nearly in sequence, where the list's order
    // (after an earlier sort) would jump about it, missing the cache on
    // nearly every record.
    std::vector<uint32_t> InMemoryOrder() const
    {
        std::vector<uint32_t> order(recs_.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = uint32_t(i);
        std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
            return std::less<PRECORDCORE>()(recs_[a], recs_[b]);
        });
        return order;
    }

    // Records in key order, equals in their old order.
    std::vector<PRECORDCORE> Sorted()
    {
        std::sort(keyed_.begin(), keyed_.end(), [this](const KeyedRecord &a, const KeyedRecord &b) {
            return Less(a, b);
        });
        std::vector<PRECORDCORE> out;
        out.reserve(keyed_.size());
        for (const KeyedRecord &k : keyed_)
            out.push_back(recs_[k.index]);
        return out;
    }

private:
    // A strict order that breaks every tie by the old place: with it an
    // unstable sort gives the stable sort's order.
    bool Less(const KeyedRecord &a, const KeyedRecord &b) const
    {
        if (a.head[0] != b.head[0])
            return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1])
            return a.head[1] < b.head[1];
        int c = CompareRest(a, b);
        if (c == 0 && !(a.whole && b.whole))
            c = a.whole ? -1 : b.whole ? 1 : fn_(recs_[a.index], recs_[b.index], storage_);
        if (c != 0)
            return c < 0;
        return a.index < b.index;
    }

    // The kept bytes past the head; when one key is the start of the other
    // the shorter comes first.
    int CompareRest(const KeyedRecord &a, const KeyedRecord &b) const
    {
        size_t cbA = a.cbKept > kHeadBytes ? a.cbKept - kHeadBytes : 0;
        size_t cbB = b.cbKept > kHeadBytes ? b.cbKept - kHeadBytes : 0;
        if (int c = std::memcmp(arena_.data() + a.offRest, arena_.data() + b.offRest, std::min(cbA, cbB)))
            return c;
        if (a.cbKept != b.cbKept)
            return a.cbKept < b.cbKept ? -1 : 1;
        return 0;
    }

    const std::vector<PRECORDCORE> &recs_;
    PFNCNRSORT fn_;
    PVOID storage_;
    std::vector<KeyedRecord> keyed_;
    std::vector<unsigned char> arena_;
};

} // namespace

void SortByKeys(std::vector<PRECORDCORE> &recs, PFNCNRSORT fn, PFNCNRSORTKEY keyFn, PVOID storage)
{
    try {
        KeyedOrder order(recs, fn, storage);
        order.MakeKeys(keyFn);
        recs = order.Sorted();
    } catch (const std::bad_alloc &) {
        // Without room for the keys the comparator alone sorts, slower.
        std::stable_sort(recs.begin(), recs.end(),
                         [fn, storage](PRECORDCORE a, PRECORDCORE b) { return fn(a, b, storage) < 0; });
    }
}

} // namespace pm::win::cnr
