// Help tables from compiled resources and from memory.
#include "hm/helptable.h"

#include "res/res.h"

#include <algorithm>
#include <cstdint>

namespace pm::hm {

namespace {

// Bounds on tables in memory, which carry no length of their own: a table
// without its end marker must not walk through the whole address space.
constexpr size_t kMaxEntries = 0x10000;

// The resource id of the 0xFFFF0000 form, whether the value was widened to
// a pointer with or without sign extension.
std::optional<USHORT> ResourceIdOf(const HELPTABLE *table)
{
    auto v = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(table));
    uint64_t high = v >> 32;
    // A table at a real address fails this test. Resource id 0x0123 arrives as 0xFFFF0123 with an
    // upper half of 0, or as 0xFFFFFFFFFFFF0123 when sign-extended, and both give 0x0123.
    if ((v & 0xffff0000u) != 0xffff0000u || (high != 0 && high != 0xffffffffu))
        return std::nullopt;
    return USHORT(v & 0xffff);
}

} // namespace

const HelpTableEntry *HelpTable::Find(USHORT idWindow) const
{
    // When two entries name the same window, the first wins. The pointer returned points into
    // entries, so changing that vector can invalidate it.
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const HelpTableEntry &e) { return e.idWindow == idWindow; });
    return it == entries.end() ? nullptr : &*it;
}

std::vector<USHORT> HelpTable::PanelIds() const
{
    std::vector<USHORT> ids;
    for (const HelpTableEntry &e : entries) {
        if (e.idExtPanel)
            ids.push_back(e.idExtPanel);
        for (const HelpSubitem &s : e.subitems)
            if (s.idPanel)
                ids.push_back(s.idPanel);
    }
    // std::unique drops only adjacent duplicates, so the sort must come first: 30, 10, 30 becomes
    // 10, 30.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

Result<HelpTable> HelpTableFromResources(HMODULE hmod, ULONG idTable)
{
    const RESHELPTABLE *res = ResQueryHelpTable(hmod, idTable);
    if (!res)
        return Fail(HMERR_HELPTABLE_UNDEFINE);
    HelpTable table;
    for (ULONG i = 0; i < res->cItems; ++i) {
        const RESHELPITEM &item = res->aItems[i];
        HelpTableEntry entry{item.idWindow, item.idExtPanel, {}};
        // A subtable id of 0 leaves the entry without subitems; a nonzero id that cannot be found
        // fails the whole load.
        if (item.idSubtable) {
            const RESHELPSUBTABLE *sub = ResQueryHelpSubtable(hmod, item.idSubtable);
            if (!sub)
                return Fail(HMERR_HELPTABLE_UNDEFINE);
            for (ULONG k = 0; k < sub->cItems; ++k)
                entry.subitems.push_back(HelpSubitem{sub->aItems[k].idItem, sub->aItems[k].idPanel});
        }
        table.entries.push_back(std::move(entry));
    }
    return table;
}

Result<HelpTable> HelpTableFromMemory(const HELPTABLE *table)
{
    HelpTable out;
    for (size_t i = 0;; ++i) {
        if (i == kMaxEntries)
            return Fail(HMERR_HELPTABLE_UNDEFINE);
        const HELPTABLE &e = table[i];
        // Tested before the other fields, so the end marker's subtable pointer is never followed.
        if (e.idAppWindow == 0)
            break;
        HelpTableEntry entry{e.idAppWindow, e.idExtPanel, {}};
        if (const USHORT *sub = e.phstHelpSubTable) {
            // The stride in words. At 0 the loop below would never advance, and at 1 item[1] would
            // be the next entry's id.
            USHORT words = sub[0];
            if (words < 2)
                return Fail(HMERR_INVALID_HELPSUBITEM_SIZE);
            for (size_t k = 0;; ++k) {
                if (k == kMaxEntries)
                    return Fail(HMERR_HELPTABLE_UNDEFINE);
                // Skips the size word, then k whole entries: with words 3 and k 2 this is sub + 7.
                // Words after the first two of an entry are ignored.
                const USHORT *item = sub + 1 + k * words;
                if (item[0] == 0)
                    break;
                entry.subitems.push_back(HelpSubitem{item[0], item[1]});
            }
        }
        out.entries.push_back(std::move(entry));
    }
    return out;
}

Result<HelpTable> HelpTableFromInit(const HELPTABLE *table, HMODULE hmod)
{
    if (!table)
        return HelpTable{};
    // Must come before the memory reader, which would dereference the encoded id as an address.
    // The test is for presence, so resource id 0 is also looked up.
    if (auto id = ResourceIdOf(table))
        return HelpTableFromResources(hmod, *id);
    return HelpTableFromMemory(table);
}

} // namespace pm::hm
