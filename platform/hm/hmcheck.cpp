// hmcheck: fails when a help library lacks a panel that a help table of a
// resource script names, or has a panel without text, so that a missing or
// empty panel breaks the build instead of reaching a user. Also fails on a
// malformed library, or a table that names a subtable the script does not
// define.
//
// Usage: hmcheck [--table ID] [-I DIR]... [--stamp FILE [--depfile FILE]]
//                SCRIPT.rc LIBRARY
// Exit status: 0 all panels present and with text; 1 panels missing or
// empty; 2 any other error.
#include "hm/helplib.h"
#include "hm/helptable.h"
#include "rc.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

void Usage()
{
    std::fprintf(stderr,
                 "usage: hmcheck [--table ID] [-I DIR]... [--stamp FILE [--depfile FILE]] SCRIPT.rc LIBRARY\n");
}

bool WriteFile(const std::filesystem::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out.flush());
}

std::string IdList(const std::vector<USHORT> &ids)
{
    std::string list;
    for (USHORT id : ids)
        list += (list.empty() ? "" : ", ") + std::to_string(id);
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    namespace fs = std::filesystem;
    pm::rc::Options options;
    std::optional<uint32_t> tableId;
    fs::path stamp, depfile;
    std::vector<fs::path> positional;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "-I" && hasValue) {
            options.includeDirs.emplace_back(argv[++i]);
        } else if (a == "--table" && hasValue) {
            char *end = nullptr;
            unsigned long v = std::strtoul(argv[++i], &end, 0);
            if (!end || *end || v == 0 || v > 0xffff) {
                Usage();
                return 2;
            }
            tableId = uint32_t(v);
        } else if (a == "--stamp" && hasValue) {
            stamp = argv[++i];
        } else if (a == "--depfile" && hasValue) {
            depfile = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            Usage();
            return 2;
        } else {
            positional.emplace_back(a);
        }
    }
    if (positional.size() != 2 || (!depfile.empty() && stamp.empty())) {
        Usage();
        return 2;
    }
    const fs::path &scriptPath = positional[0];
    const fs::path &libraryPath = positional[1];
    // A stamp left by an earlier pass must not outlive a failing check.
    if (!stamp.empty()) {
        std::error_code ec;
        fs::remove(stamp, ec);
    }

    pm::rc::DiskReader reader;
    pm::rc::CompileResult compiled = pm::rc::CompileScript(scriptPath, options, reader);
    if (!compiled.script) {
        std::fprintf(stderr, "%s\n", compiled.error.Format().c_str());
        return 2;
    }
    const pm::rc::Script &script = *compiled.script;

    pm::hm::HelpTable table;
    bool anyTable = false;
    for (const pm::rc::HelpTable &t : script.helpTables) {
        if (tableId && t.id != *tableId)
            continue;
        anyTable = true;
        for (const pm::rc::HelpItem &item : t.items) {
            pm::hm::HelpTableEntry entry{item.idWindow, item.idExtPanel, {}};
            if (item.idSubtable) {
                const pm::rc::HelpSubtable *sub = nullptr;
                for (const pm::rc::HelpSubtable &s : script.helpSubtables)
                    if (s.id == item.idSubtable)
                        sub = &s;
                if (!sub) {
                    std::fprintf(stderr, "%s: help table %u names help subtable %u, which is not defined\n",
                                 scriptPath.string().c_str(), unsigned(t.id), unsigned(item.idSubtable));
                    return 2;
                }
                for (const pm::rc::HelpSubitem &s : sub->items)
                    entry.subitems.push_back(pm::hm::HelpSubitem{s.idItem, s.idPanel});
            }
            table.entries.push_back(std::move(entry));
        }
    }
    if (tableId && !anyTable) {
        std::fprintf(stderr, "%s: no help table %u\n", scriptPath.string().c_str(), unsigned(*tableId));
        return 2;
    }

    std::string why;
    auto loaded = pm::hm::LoadHelpLibrary(libraryPath, &why);
    if (!loaded) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 2;
    }
    std::vector<USHORT> ids = table.PanelIds();
    std::vector<USHORT> missing = pm::hm::MissingPanels(loaded->library, ids);
    if (!missing.empty()) {
        std::fprintf(stderr, "%s: no panel for help panel id%s %s\n", libraryPath.string().c_str(),
                     missing.size() > 1 ? "s" : "", IdList(missing).c_str());
        return 1;
    }
    // A panel with a title and nothing under it tells a reader nothing.
    std::vector<USHORT> empty = pm::hm::EmptyPanels(loaded->library);
    if (!empty.empty()) {
        std::fprintf(stderr, "%s: no text in help panel%s %s\n", libraryPath.string().c_str(),
                     empty.size() > 1 ? "s" : "", IdList(empty).c_str());
        return 1;
    }

    if (!stamp.empty()) {
        if (!WriteFile(stamp, "")) {
            std::fprintf(stderr, "hmcheck: cannot write '%s'\n", stamp.string().c_str());
            return 2;
        }
        if (!depfile.empty()) {
            std::vector<fs::path> deps = script.dependencies;
            deps.push_back(libraryPath);
            if (!WriteFile(depfile, pm::rc::DepfileText(stamp, deps))) {
                std::fprintf(stderr, "hmcheck: cannot write '%s'\n", depfile.string().c_str());
                return 2;
            }
        }
    }
    return 0;
}
