// Help libraries: the reader of the text format README.md describes, the
// search for a library by name, and the parsed library as a value. No Qt
// here: the build-time checker links this too.
// Thread-safety: HelpLibrary is a plain value (const use from any number of
// threads is safe); the functions share no state.
#pragma once

#include "dos/result.h"
#include "os2def.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pm::hm {

enum class SpanKind { Text, Emphasis, Strong, Link };

// A run of body text. Links name their target as written (ref) and, once
// the library is read, by panel id (target).
struct Span {
    SpanKind kind = SpanKind::Text;
    std::string text;
    std::string ref;
    USHORT target = 0;
};

using InlineText = std::vector<Span>;

enum class BlockKind { Paragraph, BulletList, NumberedList };

// A paragraph has one item; a list has one per entry.
struct Block {
    BlockKind kind = BlockKind::Paragraph;
    std::vector<InlineText> items;
    unsigned line = 0;
};

struct Panel {
    USHORT id = 0;
    std::string name; // may be empty
    std::string title;
    std::vector<std::string> indexEntries; // beyond the title
    std::vector<Block> body;
    unsigned line = 0;
};

struct IndexEntry {
    std::string text;
    USHORT panel = 0;
};

struct HelpLibrary {
    std::vector<Panel> panels; // in file order
    std::map<USHORT, size_t> byId;
    std::map<std::string, size_t, std::less<>> byName;
    std::vector<IndexEntry> index; // titles and index entries, sorted
    USHORT contentsPanel = 0;      // 0: none named
    USHORT usingHelpPanel = 0;     // 0: none named

    const Panel *Find(USHORT id) const;
    const Panel *FindByName(std::string_view name) const;
};

struct ParseError {
    unsigned line = 0; // 0: the file as a whole
    std::string message;

    std::string Format() const; // "line N: message"
};

struct ParseResult {
    std::optional<HelpLibrary> library;
    ParseError error;
};

// Reads a library from its text; a malformed text gives the first error.
ParseResult ParseHelpLibrary(std::string_view text);

// Larger files are refused rather than read into memory.
inline constexpr size_t kMaxLibraryBytes = 16u << 20;

struct LoadedLibrary {
    HelpLibrary library;
    std::filesystem::path path;
};

// Reads and parses a library file. Errors: HMERR_OPEN_LIB_FILE (missing,
// not a regular file, no access), HMERR_READ_LIB_FILE, HMERR_INVALID_LIB_FILE
// (malformed or too large); *why, when given, gets a readable reason.
Result<LoadedLibrary> LoadHelpLibrary(const std::filesystem::path &path, std::string *why = nullptr);

// Where a library name leads: a name with a '/' is a path (relative ones
// against the current directory); a bare name is looked for beside the
// executable, in ../share/<program>/ from there, in the current directory,
// then along $HELP. Nothing when no
// such regular file exists.
std::optional<std::filesystem::path> LocateHelpLibrary(std::string_view name);

// The ids of the library's panels whose body holds no text (nothing but a
// title, or only blanks), in file order.
std::vector<USHORT> EmptyPanels(const HelpLibrary &library);

// The ids among ids that the library has no panel for, ascending, each once.
std::vector<USHORT> MissingPanels(const HelpLibrary &library, std::span<const USHORT> ids);

} // namespace pm::hm
