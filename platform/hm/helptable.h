// Help tables as the help manager uses them: for each application window,
// its extended-help panel and the panels of its controls and menu items.
// Built from the compiled resources of a module or from a table in memory,
// and copied, so that nothing points into the caller's memory afterwards.
// Thread-safety: a plain value.
#pragma once

#include "dos/result.h"
#include "hm/hm.h"

#include <vector>

namespace pm::hm {

struct HelpSubitem {
    USHORT idItem = 0;
    USHORT idPanel = 0;
};

struct HelpTableEntry {
    USHORT idWindow = 0;
    USHORT idExtPanel = 0; // 0: none
    std::vector<HelpSubitem> subitems;
};

struct HelpTable {
    std::vector<HelpTableEntry> entries;

    const HelpTableEntry *Find(USHORT idWindow) const;
    // Every panel id the table names (extended-help and item panels).
    std::vector<USHORT> PanelIds() const;
};

// The help table resource id of a module, with the subtables its entries
// name. HMERR_HELPTABLE_UNDEFINE when the table or a named subtable is
// missing.
Result<HelpTable> HelpTableFromResources(HMODULE hmod, ULONG idTable);

// A table in memory, ended by an entry whose idAppWindow is 0.
// HMERR_INVALID_HELPSUBITEM_SIZE for a subtable whose entries are shorter
// than two words.
Result<HelpTable> HelpTableFromMemory(const HELPTABLE *table);

// Reads HELPINIT.phtHelpTable: NULL (no table), a resource id in the
// 0xFFFF0000 form, or a table in memory.
Result<HelpTable> HelpTableFromInit(const HELPTABLE *table, HMODULE hmod);

} // namespace pm::hm
