// The profile text format: reading, writing and the data it holds.
#include <algorithm>
#include <set>

#include "prf/profile.h"

namespace pm::prf {

namespace {

// Length of the valid UTF-8 sequence of two or more bytes at s[i], or 0.
size_t Utf8Length(std::string_view s, size_t i)
{
    // Reading past the end gives 0, which fails the continuation test, so a sequence cut off at
    // the end of s is refused without a separate length check.
    auto byte = [&](size_t k) { return k < s.size() ? (unsigned char)s[k] : 0u; };
    unsigned c = byte(i);
    auto continuation = [&](size_t k) { return (byte(k) & 0xC0) == 0x80; };
    // C0 and C1 could only start overlong forms, so two-byte leads begin at C2. C3 A9 gives 2,
    // while C3 followed by "(" gives 0.
    if (c >= 0xC2 && c <= 0xDF)
        return continuation(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        unsigned c1 = byte(i + 1);
        if (!continuation(i + 1) || !continuation(i + 2))
            return 0;
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0)) // overlong, surrogate
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        unsigned c1 = byte(i + 1);
        if (!continuation(i + 1) || !continuation(i + 2) || !continuation(i + 3))
            return 0;
        if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90)) // overlong, above U+10FFFF
            return 0;
        return 4;
    }
    // ASCII bytes, stray continuation bytes and impossible leads end here. Callers test for c >=
    // 0x80 first, so to them 0 means an invalid byte.
    return 0;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Callers spot a bad digit by testing for a negative result. Both letter cases are read,
    // though AppendHexByte writes upper case only.
    return -1;
}

void AppendHexByte(std::string &out, unsigned char b)
{
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 15];
}

// True when the value is text with one NUL at its end, shown as "...".
bool IsText(std::string_view value)
{
    // An empty value has no closing NUL, so it is not text and is written as a bare "hex". A value
    // of a single NUL is text and is written as "".
    if (value.empty() || value.back() != '\0')
        return false;
    value.remove_suffix(1);
    for (size_t i = 0; i < value.size(); ++i) {
        unsigned char c = (unsigned char)value[i];
        if (c >= 0x80) {
            size_t n = Utf8Length(value, i);
            if (n == 0)
                return false;
            i += n - 1;
        } else if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) {
            // A NUL inside the value lands here too, being below 0x20, so the bytes a, NUL, b, NUL
            // are written as hex.
            return false;
        }
    }
    return true;
}

// Reads one line of the text format.
class LineReader {
public:
    explicit LineReader(std::string_view line) : line_(line) {}

    bool AtEnd() const { return pos_ >= line_.size(); }
    // Does no bounds check: call it only after AtEnd() has returned false.
    char Peek() const { return line_[pos_]; }
    void Advance(size_t n = 1) { pos_ += n; }
    bool StartsWith(std::string_view word) const { return line_.substr(pos_, word.size()) == word; }

    size_t SkipBlanks()
    {
        size_t start = pos_;
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t'))
            ++pos_;
        return pos_ - start;
    }

    // Decodes a quoted string from the current position and stops just after the closing quote. On
    // failure out may hold partly decoded text, so callers must look at the result first.
    bool Quoted(std::string *out, std::string *error)
    {
        out->clear();
        if (AtEnd() || Peek() != '"')
            return Failed(error, "expected '\"'");
        ++pos_;
        for (;;) {
            if (AtEnd())
                return Failed(error, "text without its closing '\"'");
            unsigned char c = (unsigned char)line_[pos_];
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c == '\\') {
                if (++pos_ >= line_.size())
                    return Failed(error, "'\\' at the end of the line");
                char e = line_[pos_++];
                switch (e) {
                case '\\':
                case '"':
                    *out += e;
                    break;
                case 'n':
                    *out += '\n';
                    break;
                case 'r':
                    *out += '\r';
                    break;
                case 't':
                    *out += '\t';
                    break;
                case 'x': {
                    // Each digit has its own bounds check, and a missing one counts as invalid.
                    // "\x4" fails because the closing quote is no hex digit.
                    int hi = pos_ < line_.size() ? HexValue(line_[pos_]) : -1;
                    int lo = pos_ + 1 < line_.size() ? HexValue(line_[pos_ + 1]) : -1;
                    if (hi < 0 || lo < 0)
                        return Failed(error, "\\x needs two hex digits");
                    *out += char(hi * 16 + lo);
                    pos_ += 2;
                    break;
                }
                default:
                    return Failed(error, "unknown escape \\" + std::string(1, e));
                }
                continue;
            }
            // Raw tabs are refused as well: inside quotes a tab has to be written as \t, although
            // SkipBlanks accepts it between tokens.
            if (c < 0x20 || c == 0x7F)
                return Failed(error, "a control character in text (write it as \\xHH)");
            if (c >= 0x80) {
                // Only valid UTF-8 may stand raw. Other bytes must come as \xHH, which is how
                // QuoteText writes them, so its output reads back unchanged.
                size_t n = Utf8Length(line_, pos_);
                if (n == 0)
                    return Failed(error, "invalid UTF-8 in text (write the byte as \\xHH)");
                out->append(line_.substr(pos_, n));
                pos_ += n;
                continue;
            }
            *out += char(c);
            ++pos_;
        }
    }

    // Reads the rest of the line after "hex": " 41 00" gives the bytes 0x41 and 0x00, and nothing
    // at all gives an empty value.
    bool HexBytes(std::string *out, std::string *error)
    {
        out->clear();
        for (;;) {
            // A blank is required before the first byte too, so "hex41" fails. Trailing blanks are
            // fine because the end is tested before the count.
            size_t blanks = SkipBlanks();
            if (AtEnd())
                return true;
            if (blanks == 0)
                return Failed(error, "hex bytes must be separated by blanks");
            int hi = HexValue(Peek());
            int lo = pos_ + 1 < line_.size() ? HexValue(line_[pos_ + 1]) : -1;
            // The pair must be followed by a blank or the end of the line, so "414" is reported as
            // a bad byte rather than as a missing blank.
            bool single = pos_ + 2 >= line_.size() || line_[pos_ + 2] == ' ' || line_[pos_ + 2] == '\t';
            if (hi < 0 || lo < 0 || !single)
                return Failed(error, "expected a byte as two hex digits");
            *out += char(hi * 16 + lo);
            pos_ += 2;
        }
    }

private:
    static bool Failed(std::string *error, std::string message)
    {
        *error = std::move(message);
        return false;
    }

    // A view, not a copy: the text behind it must outlive the reader.
    std::string_view line_;
    size_t pos_ = 0;
};

} // namespace

// ---------------------------------------------------------------------------
// ProfileData

const ProfileApp *ProfileData::FindApp(std::string_view app) const
{
    for (const auto &a : apps_) {
        if (a.name == app)
            return &a;
    }
    return nullptr;
}

// The pointer goes into the stored data, so a later Set or removal on this object can change or
// invalidate it. Null means that the application or the key is absent.
const std::string *ProfileData::Find(std::string_view app, std::string_view key) const
{
    const ProfileApp *a = FindApp(app);
    if (!a)
        return nullptr;
    for (const auto &k : a->keys) {
        if (k.name == key)
            return &k.value;
    }
    return nullptr;
}

// Returns whether the data changed, so storing an equal value gives false. New applications and
// keys go at the end, and a changed value keeps its place; operator== depends on that order.
bool ProfileData::Set(std::string_view app, std::string_view key, std::string_view value)
{
    auto a = std::find_if(apps_.begin(), apps_.end(), [&](const ProfileApp &x) { return x.name == app; });
    if (a == apps_.end()) {
        apps_.push_back({std::string(app), {{std::string(key), std::string(value)}}});
        return true;
    }
    for (auto &k : a->keys) {
        if (k.name == key) {
            if (k.value == value)
                return false;
            k.value.assign(value);
            return true;
        }
    }
    a->keys.push_back({std::string(key), std::string(value)});
    return true;
}

bool ProfileData::RemoveKey(std::string_view app, std::string_view key)
{
    auto a = std::find_if(apps_.begin(), apps_.end(), [&](const ProfileApp &x) { return x.name == app; });
    if (a == apps_.end())
        return false;
    auto k = std::find_if(a->keys.begin(), a->keys.end(), [&](const ProfileKey &x) { return x.name == key; });
    if (k == a->keys.end())
        return false;
    // Erasing from a->keys leaves the iterator a valid, so it can still be used below to drop the
    // application.
    a->keys.erase(k);
    // An application exists only while it has keys.
    if (a->keys.empty())
        apps_.erase(a);
    return true;
}

bool ProfileData::RemoveApp(std::string_view app)
{
    auto a = std::find_if(apps_.begin(), apps_.end(), [&](const ProfileApp &x) { return x.name == app; });
    if (a == apps_.end())
        return false;
    apps_.erase(a);
    return true;
}

// Compares position by position, so the same entries in another order count as different.
bool ProfileData::operator==(const ProfileData &other) const
{
    if (apps_.size() != other.apps_.size())
        return false;
    for (size_t i = 0; i < apps_.size(); ++i) {
        const auto &a = apps_[i];
        const auto &b = other.apps_[i];
        if (a.name != b.name || a.keys.size() != b.keys.size())
            return false;
        for (size_t k = 0; k < a.keys.size(); ++k) {
            if (a.keys[k].name != b.keys[k].name || a.keys[k].value != b.keys[k].value)
                return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// The text

std::string QuoteText(std::string_view text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = (unsigned char)text[i];
        switch (c) {
        case '\\':
            out += "\\\\";
            continue;
        case '"':
            out += "\\\"";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\t':
            out += "\\t";
            continue;
        default:
            break;
        }
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
            continue;
        }
        // Valid UTF-8 is copied whole, and i moves on by n - 1 because the loop adds the last step
        // itself.
        size_t n = c >= 0x80 ? Utf8Length(text, i) : 0;
        if (n) {
            out.append(text.substr(i, n));
            i += n - 1;
            continue;
        }
        // Control characters without a short escape, 0x7F and bytes outside valid UTF-8 end up
        // here. Exactly two digits are written and read, so a digit that follows in the text is
        // not swallowed: byte 0x01 and then "2" gives \x012.
        out += "\\x";
        AppendHexByte(out, c);
    }
    out += '"';
    return out;
}

std::string FormatValue(std::string_view value)
{
    // The closing NUL is dropped here and put back by ParseProfile. Text that IsText refuses still
    // survives as hex: "\x01" in a file is stored as 01 00 and written back as hex 01 00.
    if (IsText(value))
        return QuoteText(value.substr(0, value.size() - 1));
    std::string out = "hex";
    out.reserve(3 + value.size() * 3);
    for (unsigned char b : value) {
        out += ' ';
        AppendHexByte(out, b);
    }
    return out;
}

std::string SerializeProfile(const ProfileData &data)
{
    std::string out = "; Quorvane profile: [\"application\"], then \"key\" = \"text\" or hex bytes.\n";
    for (const auto &app : data.Apps()) {
        // A header without keys would read back as nothing, since ParseProfile creates an
        // application only when it stores a key.
        if (app.keys.empty())
            continue;
        out += '\n';
        out += '[';
        out += QuoteText(app.name);
        out += "]\n";
        for (const auto &key : app.keys) {
            out += QuoteText(key.name);
            out += " = ";
            out += FormatValue(key.value);
            out += '\n';
        }
    }
    return out;
}

ParseResult ParseProfile(std::string_view text)
{
    ParseResult result;
    // Entries gather here and move to the result only after the last line, so a failed parse hands
    // back none of them.
    ProfileData data;
    // Kept apart from data because a header without keys leaves no trace there, yet its second
    // appearance must still be an error.
    std::set<std::string, std::less<>> appsSeen;
    std::set<std::string, std::less<>> keysSeen;
    std::optional<std::string> app;
    std::string name, value, error;

    size_t lineNumber = 0;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        bool unended = end == std::string_view::npos;
        if (unended)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // For a last line without a newline this is text.size() + 1, which ends the loop.
        pos = end + 1;
        // Blank and comment lines count as well, so the number in an error matches the line in the
        // file.
        ++lineNumber;
        auto fail = [&](std::string message) {
            result.error = {lineNumber, std::move(message)};
            return result;
        };

        LineReader reader(line);
        reader.SkipBlanks();
        // Tested before the missing newline, so a file may end in a comment or blanks without one.
        if (reader.AtEnd() || reader.Peek() == ';' || reader.Peek() == '#')
            continue;
        // Every line written ends with a newline: a last line without one
        // is a file cut short, whose last value may have lost bytes.
        if (unended)
            return fail("the line has no end: the file was cut short");

        if (reader.Peek() == '[') {
            reader.Advance();
            reader.SkipBlanks();
            if (!reader.Quoted(&name, &error))
                return fail(error);
            reader.SkipBlanks();
            if (reader.AtEnd() || reader.Peek() != ']')
                return fail("expected ']' after the application name");
            reader.Advance();
            reader.SkipBlanks();
            if (!reader.AtEnd())
                return fail("unexpected text after ']'");
            // The NUL test is needed because the escape \x00 can put one into a decoded name.
            if (name.empty() || name.find('\0') != std::string::npos)
                return fail("an application name must be non-empty and hold no NUL byte");
            if (!appsSeen.insert(name).second)
                return fail("application \"" + name + "\" appears twice");
            app = name;
            // Key names have to be unique only within their application.
            keysSeen.clear();
            continue;
        }

        if (reader.Peek() != '"')
            return fail("expected an application in brackets, a quoted key or a comment");
        if (!app)
            return fail("a key before the first application");
        if (!reader.Quoted(&name, &error))
            return fail(error);
        if (name.empty() || name.find('\0') != std::string::npos)
            return fail("a key name must be non-empty and hold no NUL byte");
        reader.SkipBlanks();
        if (reader.AtEnd() || reader.Peek() != '=')
            return fail("expected '=' after the key");
        reader.Advance();
        reader.SkipBlanks();
        if (!reader.AtEnd() && reader.Peek() == '"') {
            if (!reader.Quoted(&value, &error))
                return fail(error);
            // Text is stored with its closing NUL, the mark by which IsText tells it from plain
            // bytes.
            value += '\0';
            reader.SkipBlanks();
            if (!reader.AtEnd())
                return fail("unexpected text after the value");
        } else if (reader.StartsWith("hex")) {
            reader.Advance(3);
            if (!reader.HexBytes(&value, &error))
                return fail(error);
        } else {
            return fail("expected a quoted value or hex bytes");
        }
        // Set would silently replace the earlier value, so a repeated key has to be caught before
        // it is called.
        if (!keysSeen.insert(name).second)
            return fail("key \"" + name + "\" appears twice");
        data.Set(*app, name, value);
    }
    result.data = std::move(data);
    return result;
}

} // namespace pm::prf
