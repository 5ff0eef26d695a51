// Reading help libraries: UTF-8 checking, the line-by-line directives, the
// block and inline structure of panel bodies, then the checks that need the
// whole file (link targets, the index).
#include "hm/helplib.h"

#include "hm/hm.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>
#include <system_error>
#include <tuple>

namespace pm::hm {

namespace {

// Turns the text of a help library into panels of parsed blocks, name and id lookups and a sorted
// index, and finds and loads such files. LoadHelpLibrary reads a bounded amount and passes it to
// ParseHelpLibrary, which runs a new Parser. The parser checks the encoding, splits the text into
// lines, and gathers raw block text that FlushBlock turns into spans. References stay as written
// until the last panel is finished, because a link may point forward; then Resolve fills in the
// ids and BuildIndex collects titles and entries. The first error ends the parse, and no partial
// library is returned.
constexpr size_t kMaxNameBytes = 64;

// The view points into the text given to Run, so a Line must not outlive it. Numbers start at 1;
// errors use 0 for no particular line.
struct Line {
    std::string_view text;
    unsigned number;
};

bool IsBlank(std::string_view s)
{
    return s.find_first_not_of(" \t") == std::string_view::npos;
}

// Strips blanks and tabs only and returns a view into the argument, so that argument's storage
// must still be alive when the result is used.
std::string_view Trim(std::string_view s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos)
        return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

bool IsAsciiPunct(char c)
{
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Checks that text is well-formed UTF-8 without control characters other
// than tab and line ends; on failure returns the line of the first fault.
std::optional<ParseError> CheckEncoding(std::string_view text)
{
    unsigned line = 1;
    size_t i = 0;
    auto fail = [&](const char *what) { return ParseError{line, what}; };
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c == '\n')
                ++line;
            else if (c < 0x20 && c != '\t' && c != '\r')
                return fail("control character in text");
            else if (c == 0x7f)
                return fail("control character in text");
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        // Lead bytes 0xc0 and 0xc1 could only begin overlong forms and those above 0xf4 only
        // values past U+10FFFF, so these ranges leave them out.
        if (c >= 0xc2 && c <= 0xdf) {
            len = 2;
            cp = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            len = 3;
            cp = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return fail("invalid UTF-8");
        }
        // Checked before the continuation bytes are read, so a sequence cut off by the end of the
        // text does not read past it.
        if (text.size() - i < len)
            return fail("invalid UTF-8");
        for (size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xc0) != 0x80)
                return fail("invalid UTF-8");
            // Each continuation byte adds six bits. For e2 82 ac the value goes 0x2, 0x82, 0x20ac,
            // the euro sign.
            cp = (cp << 6) | (cc & 0x3f);
        }
        // Two-byte forms need no test, since a lead byte of 0xc2 already gives at least 0x80. The
        // next test also rejects the surrogate range, which UTF-8 does not allow.
        bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
        if (overlong || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return fail("invalid UTF-8");
        i += len;
    }
    return std::nullopt;
}

// Five digits at most keep the sum at 99999 or below, so it cannot overflow before the range
// check. Leading zeros are accepted: "00012" is 12. Zero is refused, which leaves it free to mark
// a link that has no target yet.
std::optional<USHORT> ParseId(std::string_view s)
{
    if (s.empty() || s.size() > 5)
        return std::nullopt;
    ULONG v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + ULONG(c - '0');
    }
    if (v == 0 || v > 0xffff)
        return std::nullopt;
    return USHORT(v);
}

// The leading letter is what lets ResolveRef tell a name from an id by its first character.
bool IsValidName(std::string_view s)
{
    if (s.empty() || s.size() > kMaxNameBytes)
        return false;
    if (!((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')))
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
               c == '-';
    });
}

// Splits text into its inline runs. Escapes: a backslash before ASCII
// punctuation stands for that character.
std::optional<ParseError> ParseInline(std::string_view s, unsigned line, InlineText &out)
{
    std::string text;
    auto flush = [&] {
        // Empty text makes no span, so adjacent markers leave no blank runs between them.
        if (!text.empty())
            out.push_back(Span{SpanKind::Text, std::move(text), {}, 0});
        // A moved-from string has an unspecified value, so it is cleared before more text is
        // gathered.
        text.clear();
    };
    // Reads up to the closing delimiter, undoing escapes; npos when absent.
    auto readUntil = [&](size_t from, std::string_view close, std::string &dest) -> size_t {
        for (size_t j = from; j < s.size();) {
            // Tested before the delimiter, so an escaped asterisk or bracket becomes text and does
            // not close the run.
            if (s[j] == '\\' && j + 1 < s.size() && IsAsciiPunct(s[j + 1])) {
                dest += s[j + 1];
                j += 2;
            } else if (s.substr(j, close.size()) == close) {
                // The position of the delimiter itself; the caller steps over it.
                return j;
            } else {
                dest += s[j++];
            }
        }
        return std::string_view::npos;
    };

    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        // A backslash before anything else falls through to the last branch and stays in the text.
        if (c == '\\' && i + 1 < s.size() && IsAsciiPunct(s[i + 1])) {
            text += s[i + 1];
            i += 2;
        } else if (c == '*') {
            // Two asterisks are tried before one, so "**a**" is one strong run. The inner text is
            // taken as plain characters: a link or other emphasis inside it is not parsed.
            std::string_view marker = (i + 1 < s.size() && s[i + 1] == '*') ? "**" : "*";
            std::string inner;
            size_t end = readUntil(i + marker.size(), marker, inner);
            if (end == std::string_view::npos)
                return ParseError{line, "emphasis '" + std::string(marker) + "' is not closed"};
            // Also catches "****", where the closing pair follows the opening one directly.
            if (Trim(inner).empty())
                return ParseError{line, "empty emphasis"};
            flush();
            out.push_back(Span{marker.size() == 2 ? SpanKind::Strong : SpanKind::Emphasis, std::move(inner), {}, 0});
            i = end + marker.size();
        } else if (c == '[') {
            std::string label;
            size_t close = readUntil(i + 1, "]", label);
            if (close == std::string_view::npos)
                return ParseError{line, "link '[' is not closed"};
            // The parenthesis must follow the bracket at once, so a literal "[" in running text
            // has to be escaped.
            if (close + 1 >= s.size() || s[close + 1] != '(')
                return ParseError{line, "link text must be followed by (panel)"};
            // The target runs to the first closing parenthesis, with no escapes undone.
            size_t refEnd = s.find(')', close + 2);
            if (refEnd == std::string_view::npos)
                return ParseError{line, "link target '(' is not closed"};
            std::string_view ref = Trim(s.substr(close + 2, refEnd - close - 2));
            if (ref.empty())
                return ParseError{line, "link without a target"};
            flush();
            // The label may be empty here; Resolve then puts the target panel's title in its
            // place. The target id stays 0 until then.
            out.push_back(Span{SpanKind::Link, std::string(Trim(label)), std::string(ref), 0});
            i = refEnd + 1;
        } else {
            text += c;
            ++i;
        }
    }
    flush();
    return std::nullopt;
}

// The marker of a list line, with the text after it.
std::optional<std::pair<BlockKind, std::string_view>> ListMarker(std::string_view s)
{
    // A blank must follow the dash, so "-5" or a lone dash in a trimmed line is ordinary text.
    if (s.size() >= 2 && s[0] == '-' && (s[1] == ' ' || s[1] == '\t'))
        return std::pair{BlockKind::BulletList, Trim(s.substr(2))};
    size_t d = 0;
    while (d < s.size() && d < 9 && s[d] >= '0' && s[d] <= '9')
        ++d;
    // For "12. Save" d is 2, the dot is at 2, the blank at 3, and the item text starts at 4. "3.5
    // cm" is no marker because a digit follows the dot. The number itself is not kept.
    if (d > 0 && d + 1 < s.size() && s[d] == '.' && (s[d + 1] == ' ' || s[d + 1] == '\t'))
        return std::pair{BlockKind::NumberedList, Trim(s.substr(d + 2))};
    return std::nullopt;
}

// A reference to a panel as written, kept until every panel is known.
struct PendingRef {
    std::string ref;
    unsigned line;
};

// One parse of one text; not shared between threads or reused.
class Parser {
public:
    ParseResult Run(std::string_view text);

private:
    std::optional<ParseError> Directive(const Line &line);
    std::optional<ParseError> BodyLine(const Line &line);
    std::optional<ParseError> FlushBlock();
    std::optional<ParseError> FinishPanel();
    std::optional<ParseError> Resolve();
    std::optional<USHORT> ResolveRef(std::string_view ref) const;
    void BuildIndex();

    HelpLibrary lib_;
    // Points at the last element of lib_.panels, or is null between panels. Growing the vector may
    // move its elements, so the pointer is dropped before a panel is added and taken afresh
    // afterwards.
    Panel *panel_ = nullptr;
    bool panelTitleSeen_ = false;
    // The block being gathered: its kind, start line and the raw text of
    // each item.
    std::optional<BlockKind> blockKind_;
    // Errors in inline text and unknown link targets are reported at this line, where the block
    // starts, since joined lines no longer carry their own numbers.
    unsigned blockLine_ = 0;
    // A paragraph has a single item, a list one for each marker.
    std::vector<std::string> blockItems_;
    std::optional<PendingRef> contentsRef_, usingHelpRef_;
};

// Splits the line after the "@" into a word and a trimmed argument, then acts on the word. Run
// sends only lines with "@" in the first column, so an indented one is body text.
std::optional<ParseError> Parser::Directive(const Line &line)
{
    std::string_view rest = line.text.substr(1);
    size_t sp = rest.find_first_of(" \t");
    std::string_view word = rest.substr(0, sp);
    std::string_view arg = sp == std::string_view::npos ? std::string_view{} : Trim(rest.substr(sp));
    auto fail = [&](std::string msg) { return ParseError{line.number, std::move(msg)}; };

    // Run consumes the real header before any directive arrives here, so this one must be a
    // second.
    if (word == "helplibrary")
        return fail("@helplibrary appears twice");
    if (word == "contents" || word == "usinghelp") {
        if (!lib_.panels.empty())
            return fail("@" + std::string(word) + " must come before the first @panel");
        auto &slot = word == "contents" ? contentsRef_ : usingHelpRef_;
        if (slot)
            return fail("@" + std::string(word) + " appears twice");
        // Only the form is checked now. Whether the panel exists is known after the last line,
        // when Resolve looks it up.
        if (arg.empty() || arg.find_first_of(" \t") != std::string_view::npos)
            return fail("@" + std::string(word) + " takes one panel id or name");
        slot = PendingRef{std::string(arg), line.number};
        return std::nullopt;
    }
    if (word == "panel") {
        // Ends the previous panel first, so that its faults are reported before those of the new
        // line and panel_ is null before the vector grows.
        if (auto err = FinishPanel())
            return err;
        // For "@panel 12 intro" the id text is "12" and the name "intro". Without a blank the
        // whole argument is the id and the name stays empty.
        size_t sp2 = arg.find_first_of(" \t");
        std::string_view idText = arg.substr(0, sp2);
        std::string_view name = sp2 == std::string_view::npos ? std::string_view{} : Trim(arg.substr(sp2));
        auto id = ParseId(idText);
        if (!id)
            return fail("@panel needs an id from 1 to 65535");
        if (lib_.byId.count(*id))
            return fail("panel " + std::to_string(*id) + " is defined twice");
        if (!name.empty()) {
            if (!IsValidName(name))
                return fail("bad panel name '" + std::string(name) + "'");
            if (lib_.byName.count(name))
                return fail("panel name '" + std::string(name) + "' is used twice");
        }
        // Before the push the size is the index the new panel will have. Indexes are stored
        // because they remain right when the vector grows or the library is moved.
        lib_.byId[*id] = lib_.panels.size();
        if (!name.empty())
            lib_.byName.emplace(std::string(name), lib_.panels.size());
        lib_.panels.push_back(Panel{*id, std::string(name), {}, {}, {}, line.number});
        panel_ = &lib_.panels.back();
        panelTitleSeen_ = false;
        return std::nullopt;
    }
    if (word == "title" || word == "index") {
        if (!panel_)
            return fail("@" + std::string(word) + " outside a panel");
        // Ends the open block, so text before and after the directive does not run together into
        // one paragraph.
        if (auto err = FlushBlock())
            return err;
        if (arg.empty())
            return fail("@" + std::string(word) + " without text");
        if (word == "title") {
            if (panelTitleSeen_)
                return fail("panel " + std::to_string(panel_->id) + " has two titles");
            panel_->title = std::string(arg);
            panelTitleSeen_ = true;
        } else {
            // Entries may repeat here; BuildIndex removes the duplicates.
            panel_->indexEntries.emplace_back(arg);
        }
        return std::nullopt;
    }
    return fail("unknown directive @" + std::string(word));
}

std::optional<ParseError> Parser::BodyLine(const Line &line)
{
    if (!panel_)
        return ParseError{line.number, "text before the first @panel"};
    std::string_view s = Trim(line.text);
    if (auto marker = ListMarker(s)) {
        // An empty optional compares unequal to a value, so this opens the first list as well as
        // switching from a paragraph or the other kind of list. Markers of the same kind add items
        // to the open block.
        if (blockKind_ != marker->first) {
            if (auto err = FlushBlock())
                return err;
            blockKind_ = marker->first;
            blockLine_ = line.number;
        }
        blockItems_.emplace_back(marker->second);
        return std::nullopt;
    }
    if (!blockKind_) {
        blockKind_ = BlockKind::Paragraph;
        blockLine_ = line.number;
        // Starts with one empty item, because the code below appends to the last one.
        blockItems_.emplace_back();
    }
    // A line that is not a list marker continues the paragraph or the
    // current list item.
    std::string &item = blockItems_.back();
    // Source lines are joined by one blank, so emphasis may span them: "a *b" and "c*" become "a
    // *b c*".
    if (!item.empty())
        item += ' ';
    item += s;
    return std::nullopt;
}

// Inline parsing waits until here because an item is complete only when its block ends. With no
// block open nothing happens, so repeated blank lines add no empty blocks. After an error the
// gathered state is left as it is, since Run stops there.
std::optional<ParseError> Parser::FlushBlock()
{
    if (!blockKind_)
        return std::nullopt;
    Block block{*blockKind_, {}, blockLine_};
    for (const std::string &raw : blockItems_) {
        InlineText inl;
        if (auto err = ParseInline(raw, blockLine_, inl))
            return err;
        block.items.push_back(std::move(inl));
    }
    panel_->body.push_back(std::move(block));
    blockKind_.reset();
    blockItems_.clear();
    return std::nullopt;
}

// Flushes the last block while panel_ still says where it belongs, then requires a title. A
// missing title is reported at the @panel line. With no panel open it succeeds, which covers the
// first @panel and a file without panels.
std::optional<ParseError> Parser::FinishPanel()
{
    if (!panel_)
        return std::nullopt;
    if (auto err = FlushBlock())
        return err;
    if (!panelTitleSeen_)
        return ParseError{panel_->line, "panel " + std::to_string(panel_->id) + " has no @title"};
    panel_ = nullptr;
    return std::nullopt;
}

std::optional<USHORT> Parser::ResolveRef(std::string_view ref) const
{
    // A leading digit means an id, so "007" finds panel 7, and a malformed or undefined number is
    // not tried as a name.
    if (!ref.empty() && ref[0] >= '0' && ref[0] <= '9') {
        auto id = ParseId(ref);
        if (id && lib_.byId.count(*id))
            return id;
        return std::nullopt;
    }
    auto it = lib_.byName.find(ref);
    if (it == lib_.byName.end())
        return std::nullopt;
    return lib_.panels[it->second].id;
}

std::optional<ParseError> Parser::Resolve()
{
    // The pairs hold pointers so that the ids are written into lib_ itself. A directive that was
    // not given leaves its slot untouched.
    for (auto [pending, slot] : {std::pair{&contentsRef_, &lib_.contentsPanel},
                                 std::pair{&usingHelpRef_, &lib_.usingHelpPanel}}) {
        if (!*pending)
            continue;
        auto id = ResolveRef((*pending)->ref);
        if (!id)
            return ParseError{(*pending)->line, "no panel '" + (*pending)->ref + "'"};
        *slot = *id;
    }
    for (Panel &p : lib_.panels)
        for (Block &b : p.body)
            for (InlineText &item : b.items)
                for (Span &span : item) {
                    if (span.kind != SpanKind::Link)
                        continue;
                    // Ids and names alike end up as a panel id, so the written reference is not
                    // needed to follow the link.
                    auto id = ResolveRef(span.ref);
                    if (!id)
                        return ParseError{b.line, "link to unknown panel '" + span.ref + "'"};
                    span.target = *id;
                    // FinishPanel has made sure that each panel has a title by now, and the id was
                    // just found, so the lookup cannot give null.
                    if (span.text.empty())
                        span.text = lib_.Find(*id)->title;
                }
    return std::nullopt;
}

// Each panel contributes its title and its own entries, all pointing at its id.
void Parser::BuildIndex()
{
    for (const Panel &p : lib_.panels) {
        lib_.index.push_back(IndexEntry{p.title, p.id});
        for (const std::string &e : p.indexEntries)
            lib_.index.push_back(IndexEntry{e, p.id});
    }
    // Folds ASCII letters only; other bytes keep their value, so accented letters sort by their
    // UTF-8 bytes.
    auto key = [](const std::string &s) {
        std::string k(s);
        std::transform(k.begin(), k.end(), k.begin(), AsciiLower);
        return k;
    };
    std::stable_sort(lib_.index.begin(), lib_.index.end(), [&](const IndexEntry &a, const IndexEntry &b) {
        // Folded text comes first, so "copy" sorts before "Zoom". Exact text and panel id then
        // break ties, which puts identical entries side by side for the removal below.
        return std::tuple(key(a.text), a.text, a.panel) < std::tuple(key(b.text), b.text, b.panel);
    });
    // Removes only neighbours, hence the sort first. An entry that repeats its panel's title is
    // listed once, while the same text for two panels stays twice.
    lib_.index.erase(std::unique(lib_.index.begin(), lib_.index.end(),
                                 [](const IndexEntry &a, const IndexEntry &b) {
                                     return a.text == b.text && a.panel == b.panel;
                                 }),
                     lib_.index.end());
}

// The stages depend on each other: encoding, lines, header, directives and body, last panel,
// references, index.
ParseResult Parser::Run(std::string_view text)
{
    auto failed = [](ParseError e) { return ParseResult{std::nullopt, std::move(e)}; };
    // A UTF-8 byte order mark is skipped, as it would otherwise stand before the header and make
    // it fail to match.
    if (text.substr(0, 3) == "\xef\xbb\xbf")
        text.remove_prefix(3);
    if (auto err = CheckEncoding(text))
        return failed(*err);

    std::vector<Line> lines;
    unsigned number = 0;
    // Runs up to and including the end position, so text ending in a line feed yields a last empty
    // line: "a\n" gives "a" and "". Empty text gives one empty line.
    for (size_t pos = 0; pos <= text.size();) {
        size_t nl = text.find('\n', pos);
        std::string_view l = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        // Accepts CR LF line ends by dropping the carriage return.
        if (!l.empty() && l.back() == '\r')
            l.remove_suffix(1);
        lines.push_back(Line{l, ++number});
        if (nl == std::string_view::npos)
            break;
        pos = nl + 1;
    }

    bool headerSeen = false;
    for (const Line &line : lines) {
        // Comments count only in the first column. They are passed over without flushing, so a
        // paragraph continues across one.
        bool comment = line.text.substr(0, 2) == "@#";
        if (!headerSeen) {
            if (IsBlank(line.text) || comment)
                continue;
            // Surrounding blanks are allowed, but the words must match exactly, with a single
            // blank between them.
            if (Trim(line.text) != "@helplibrary 1")
                return failed(ParseError{line.number, "a help library starts with '@helplibrary 1'"});
            headerSeen = true;
            continue;
        }
        if (comment)
            continue;
        std::optional<ParseError> err;
        // Directives are taken by their first column; a blank line ends the open block, or does
        // nothing before the first panel; the rest is body text.
        if (!line.text.empty() && line.text[0] == '@')
            err = Directive(line);
        else if (IsBlank(line.text))
            err = panel_ ? FlushBlock() : std::nullopt;
        else
            err = BodyLine(line);
        if (err)
            return failed(*err);
    }
    if (!headerSeen)
        return failed(ParseError{0, "a help library starts with '@helplibrary 1'"});
    // The last panel has no following @panel to end it. This must come before Resolve, which walks
    // the finished blocks.
    if (auto err = FinishPanel())
        return failed(*err);
    if (lib_.panels.empty())
        return failed(ParseError{0, "the library has no panels"});
    if (auto err = Resolve())
        return failed(*err);
    BuildIndex();
    return ParseResult{std::move(lib_), {}};
}

// The error_code overload does not throw for a missing or unreachable path; such a path counts as
// not found. A symbolic link to a regular file is accepted.
std::optional<std::filesystem::path> RegularFile(const std::filesystem::path &p)
{
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec))
        return p;
    return std::nullopt;
}

} // namespace

// The pointer leads into the library's own vector and is good only while that library lives and
// its panels are unchanged. Null means no such id.
const Panel *HelpLibrary::Find(USHORT id) const
{
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : &panels[it->second];
}

const Panel *HelpLibrary::FindByName(std::string_view name) const
{
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : &panels[it->second];
}

std::string ParseError::Format() const
{
    return line ? "line " + std::to_string(line) + ": " + message : message;
}

ParseResult ParseHelpLibrary(std::string_view text)
{
    return Parser().Run(text);
}

// Each failure gives an HMERR code and, if why is not null, the path with the reason; on success
// why is not written.
Result<LoadedLibrary> LoadHelpLibrary(const std::filesystem::path &path, std::string *why)
{
    auto fail = [&](APIRET rc, std::string reason) {
        if (why)
            *why = path.string() + ": " + std::move(reason);
        return Fail(rc);
    };
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    // Turns away directories, pipes and devices before opening, as reading a pipe could wait
    // without end.
    if (ec || !std::filesystem::is_regular_file(status))
        return fail(HMERR_OPEN_LIB_FILE, "no such file");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail(HMERR_OPEN_LIB_FILE, "cannot be opened");
    // One byte past the limit tells a file at the limit from a larger one
    // without trusting a size read before the data.
    std::string text(kMaxLibraryBytes + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    // A file shorter than the buffer ends the read with the fail and end bits set, which is the
    // usual case. Only the bad bit means a read error, and gcount tells how much arrived.
    if (in.bad())
        return fail(HMERR_READ_LIB_FILE, "read error");
    text.resize(size_t(in.gcount()));
    if (text.size() > kMaxLibraryBytes)
        return fail(HMERR_INVALID_LIB_FILE, "larger than " + std::to_string(kMaxLibraryBytes) + " bytes");
    ParseResult parsed = ParseHelpLibrary(text);
    if (!parsed.library)
        return fail(HMERR_INVALID_LIB_FILE, parsed.error.Format());
    return LoadedLibrary{std::move(*parsed.library), path};
}

// A name with a slash is used as a path and nothing is searched. Otherwise the program's folder,
// its share folder, the current directory and the HELP entries are tried in that order, and the
// first regular file wins.
std::optional<std::filesystem::path> LocateHelpLibrary(std::string_view name)
{
    namespace fs = std::filesystem;
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    std::error_code ec;
    if (name.find('/') != std::string_view::npos) {
        fs::path p(name);
        if (p.is_relative())
            p = fs::current_path(ec) / p;
        return RegularFile(p);
    }
    std::vector<fs::path> dirs;
    // A program at /opt/x/bin/app adds /opt/x/bin and then /opt/x/share/app. If the link cannot be
    // read, both are left out.
    if (fs::path exe = fs::read_symlink("/proc/self/exe", ec); !ec) {
        dirs.push_back(exe.parent_path());
        // Installed: <prefix>/bin/<program> and <prefix>/share/<program>/.
        dirs.push_back(exe.parent_path().parent_path() / "share" / exe.filename());
    }
    if (fs::path cwd = fs::current_path(ec); !ec)
        dirs.push_back(cwd);
    if (const char *help = std::getenv("HELP")) {
        std::string_view rest(help);
        while (!rest.empty()) {
            // Colon and semicolon both separate entries, so "a:b;c" gives three folders.
            size_t sep = rest.find_first_of(":;");
            std::string_view dir = rest.substr(0, sep);
            // An empty entry is not the current directory: that was searched
            // already, and a stray separator should not widen the search.
            if (!dir.empty())
                dirs.emplace_back(dir);
            if (sep == std::string_view::npos)
                break;
            rest.remove_prefix(sep + 1);
        }
    }
    for (const fs::path &dir : dirs)
        if (auto p = RegularFile(dir / fs::path(name)))
            return p;
    return std::nullopt;
}

// The set puts the ids in ascending order and drops repeats: if neither 7 nor 3 exists, {7, 3, 7}
// gives {3, 7}.
std::vector<USHORT> MissingPanels(const HelpLibrary &library, std::span<const USHORT> ids)
{
    std::set<USHORT> missing;
    for (USHORT id : ids)
        if (!library.Find(id))
            missing.insert(id);
    return {missing.begin(), missing.end()};
}

std::vector<USHORT> EmptyPanels(const HelpLibrary &library)
{
    std::vector<USHORT> empty;
    for (const Panel &panel : library.panels) {
        // Becomes true at the first span with a visible character or the first link with a target.
        // The title is not counted, so a panel with only a title and index entries is listed.
        bool text = false;
        for (const Block &block : panel.body)
            for (const InlineText &item : block.items)
                for (const Span &span : item)
                    text = text || span.text.find_first_not_of(" \t") != std::string::npos ||
                           (span.kind == SpanKind::Link && span.target != 0);
        if (!text)
            empty.push_back(panel.id);
    }
    return empty;
}

} // namespace pm::hm
