// Tokens of resource scripts and of #define values: C's identifiers,
// integer and character constants, string literals and operators.
#include "rcpp.h"

#include <cstdio>

namespace pm::rc {

// The first error wins: later calls leave the stored location and message alone, so callers that
// add their own report while unwinding cannot hide the cause. It returns false in both cases,
// which lets a failing function end with "return errors.Fail(...)".
bool ErrorSink::Fail(Loc loc, std::string message)
{
    if (!failed_) {
        failed_ = true;
        loc_ = loc;
        message_ = std::move(message);
    }
    return false;
}

namespace {

bool IsIdentStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsIdentChar(char c)
{
    return IsIdentStart(c) || IsDigit(c);
}

// Returns -1 for anything that is not a hex digit. LexNumber uses it for every base and compares
// the result with the base itself.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string Printable(char c)
{
    // The cast keeps a byte above 0x7f from being sign-extended where char is signed: byte 0xE9
    // prints as 0xE9, not 0xFFFFFFE9.
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f)
        return std::string("'") + c + "'";
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%02X", u);
    return buf;
}

// Reads one escape sequence after its backslash; \xhh takes at most two hex
// digits and \ooo at most three octal ones, so text after them stays text.
bool LexEscape(Cursor &cur, Loc loc, std::string &out, ErrorSink &errors)
{
    char c = cur.Peek();
    ++cur.pos;
    switch (c) {
    case 'n': out += '\n'; return true;
    case 't': out += '\t'; return true;
    case 'r': out += '\r'; return true;
    case 'a': out += '\a'; return true;
    case 'b': out += '\b'; return true;
    case 'f': out += '\f'; return true;
    case 'v': out += '\v'; return true;
    case '\\': out += '\\'; return true;
    case '"': out += '"'; return true;
    case '\'': out += '\''; return true;
    case '?': out += '?'; return true;
    case 'x': {
        int value = 0, digits = 0;
        // With \x414 the loop stops after 41, giving 'A', and the last 4 is read as ordinary text.
        while (digits < 2 && HexValue(cur.Peek()) >= 0) {
            value = value * 16 + HexValue(cur.Peek());
            ++cur.pos;
            ++digits;
        }
        if (digits == 0)
            return errors.Fail(loc, "\\x needs a hex digit");
        out += static_cast<char>(value);
        return true;
    }
    default:
        if (c >= '0' && c <= '7') {
            int value = c - '0', digits = 1;
            while (digits < 3 && cur.Peek() >= '0' && cur.Peek() <= '7') {
                value = value * 8 + (cur.Peek() - '0');
                ++cur.pos;
                ++digits;
            }
            // Three octal digits can reach 511 (\777), and \377 is the last that fits a byte. Two
            // hex digits cannot exceed 255, so the \x case has no such check.
            if (value > 255)
                return errors.Fail(loc, "octal escape out of range");
            out += static_cast<char>(value);
            return true;
        }
        if (c == '\0' || c == '\n')
            return errors.Fail(loc, "unterminated string");
        return errors.Fail(loc, "unknown escape sequence \\" + std::string(1, c));
    }
}

// Appends the decoded bytes to out, without the quotes. The other kind of quote is plain text
// inside, and errors point at loc, where the literal opened, rather than at the spot where reading
// stopped.
bool LexQuoted(Cursor &cur, char quote, Loc loc, std::string &out, ErrorSink &errors)
{
    ++cur.pos; // the opening quote
    for (;;) {
        if (cur.AtEnd() || cur.Peek() == '\n')
            return errors.Fail(loc, quote == '"' ? "unterminated string" : "unterminated character constant");
        char c = cur.Peek();
        if (c == quote) {
            ++cur.pos;
            return true;
        }
        if (c == '\\') {
            ++cur.pos;
            if (!LexEscape(cur, loc, out, errors))
                return false;
            continue;
        }
        out += c;
        ++cur.pos;
    }
}

// An integer constant: decimal, 0x hex, 0b binary or 0 octal, as in C, with
// any of the u/U/l/L/ll/LL suffixes.
bool LexNumber(Cursor &cur, Token &tok, ErrorSink &errors)
{
    // Takes the whole run of letters, digits and dots first, so 12abc or 1.5 is reported as one
    // bad number instead of splitting into several tokens.
    size_t start = cur.pos;
    while (IsIdentChar(cur.Peek()) || cur.Peek() == '.')
        ++cur.pos;
    std::string_view spelling = cur.text.substr(start, cur.pos - start);
    tok.kind = TokKind::Number;
    tok.text = std::string(spelling);
    auto bad = [&] { return errors.Fail(tok.loc, "bad number '" + tok.text + "'"); };

    size_t end = spelling.size();
    bool isLong = false;
    int suffixChars = 0;
    // Suffix letters are stripped from the end before the base is known. Neither u nor l is a hex
    // digit, so 0xFFL still leaves 0xFF.
    while (end > 0 && (spelling[end - 1] == 'u' || spelling[end - 1] == 'U' || spelling[end - 1] == 'l' ||
                       spelling[end - 1] == 'L')) {
        if (spelling[end - 1] == 'l' || spelling[end - 1] == 'L')
            isLong = true;
        --end;
        ++suffixChars;
    }
    if (suffixChars > 3)
        return bad();
    std::string_view digits = spelling.substr(0, end);
    unsigned base = 10;
    // The length test keeps a plain 0 decimal. A bare prefix such as 0x ends up with no digits and
    // is rejected below.
    if (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    } else if (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'b' || digits[1] == 'B')) {
        base = 2;
        digits.remove_prefix(2);
    } else if (digits.size() > 1 && digits[0] == '0') {
        base = 8;
        digits.remove_prefix(1);
    }
    if (digits.empty())
        return bad();
    uint64_t value = 0;
    for (char c : digits) {
        int d = HexValue(c);
        // The base check is what refuses 09: the leading 0 selects base 8, and 9 is not below 8.
        if (d < 0 || unsigned(d) >= base)
            return bad();
        // Tests before multiplying, since unsigned arithmetic would wrap silently: value * base +
        // d fits exactly when value <= (max - d) / base.
        if (value > (UINT64_MAX - unsigned(d)) / base)
            return bad();
        value = value * base + unsigned(d);
    }
    // Token values are signed, so 0x7FFFFFFFFFFFFFFF is the largest constant accepted, whatever
    // its suffix.
    if (value > uint64_t(INT64_MAX))
        return bad();
    tok.value = int64_t(value);
    tok.isLong = isLong;
    return true;
}

} // namespace

// Reads one token starting exactly at the cursor. Blanks must already be skipped, as LexLine does;
// a space here is an unexpected character.
bool LexToken(Cursor &cur, Token &tok, ErrorSink &errors)
{
    tok = Token{};
    tok.loc = Loc{cur.file, cur.line};
    char c = cur.Peek();
    if (IsIdentStart(c)) {
        size_t start = cur.pos;
        while (IsIdentChar(cur.Peek()))
            ++cur.pos;
        tok.kind = TokKind::Ident;
        tok.text = std::string(cur.text.substr(start, cur.pos - start));
        return true;
    }
    if (IsDigit(c))
        return LexNumber(cur, tok, errors);
    if (c == '"') {
        tok.kind = TokKind::String;
        return LexQuoted(cur, '"', tok.loc, tok.text, errors);
    }
    if (c == '\'') {
        std::string bytes;
        if (!LexQuoted(cur, '\'', tok.loc, bytes, errors))
            return false;
        // The length is counted after escapes are decoded, so '\x41' passes while '' and 'ab'
        // fail.
        if (bytes.size() != 1)
            return errors.Fail(tok.loc, "a character constant holds one character");
        tok.kind = TokKind::Number;
        tok.text = "'" + bytes + "'";
        // Going through unsigned char makes '\xff' 255 rather than -1.
        tok.value = static_cast<unsigned char>(bytes[0]);
        return true;
    }
    static constexpr std::string_view twoChar[] = {"<<", ">>", "<=", ">=", "==", "!=", "&&", "||"};
    // Two-character operators are tried first; otherwise << would come out as two < tokens.
    for (std::string_view op : twoChar) {
        if (cur.text.substr(cur.pos, 2) == op) {
            tok.kind = TokKind::Punct;
            tok.text = std::string(op);
            cur.pos += 2;
            return true;
        }
    }
    static constexpr std::string_view oneChar = "+-*/%&|^~!<>(),{}?:";
    if (c != '\0' && oneChar.find(c) != std::string_view::npos) {
        tok.kind = TokKind::Punct;
        tok.text = std::string(1, c);
        ++cur.pos;
        return true;
    }
    return errors.Fail(tok.loc, "unexpected character " + Printable(c));
}

// Appends to out without clearing it, and on failure the tokens read so far stay there. Newlines
// are not among the blanks skipped, so one in the text is an error.
bool LexLine(std::string_view text, Loc loc, std::vector<Token> &out, ErrorSink &errors)
{
    Cursor cur{text, 0, loc.line, loc.file};
    for (;;) {
        while (!cur.AtEnd() && (cur.Peek() == ' ' || cur.Peek() == '\t' || cur.Peek() == '\r' ||
                                cur.Peek() == '\f' || cur.Peek() == '\v'))
            ++cur.pos;
        if (cur.AtEnd())
            return true;
        Token tok;
        if (!LexToken(cur, tok, errors))
            return false;
        tok.loc.line = loc.line; // a directive's continuation lines report its first line
        out.push_back(std::move(tok));
    }
}

VectorStream::VectorStream(const std::vector<Token> &tokens, Loc endLoc) : tokens_(tokens)
{
    // Gives the end token a position, so an error about missing tokens can still name a line.
    end_.loc = endLoc;
}

const Token &VectorStream::Peek()
{
    return index_ < tokens_.size() ? tokens_[index_] : end_;
}

bool VectorStream::Advance()
{
    // The index stops at the size, so advancing at the end is harmless and Peek keeps returning
    // the end token.
    if (index_ < tokens_.size())
        ++index_;
    return true;
}

} // namespace pm::rc
