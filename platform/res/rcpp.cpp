// The preprocessor of resource scripts. A script is read for its tokens and
// its directives; a header it #includes is read for its directives only, so
// the C++ declarations around the #define lines never reach the parser.
#include "rcpp.h"

#include <system_error>

namespace pm::rc {

namespace {

// Far more than real headers nest; stops include cycles of unguarded files.
constexpr size_t kMaxIncludeDepth = 64;

// Newline is not among them, because the callers count lines and mark line starts at '\n'
// themselves. '\r' is, so the '\r' of a CRLF line end is passed over like a space.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

bool IsIdentChar(char c)
{
    // Plain ASCII ranges, so the locale has no say and a byte above 127 never belongs to a name. A
    // digit is accepted in first place too; DefineDirective turns such names away itself.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string_view TrimLeft(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

// Cuts the leading run of name characters off s and returns it, leaving s at the character after
// it. With no such run the result is empty and s is unchanged. The result is a view into the same
// text as s.
std::string_view TakeIdent(std::string_view &s)
{
    size_t n = 0;
    while (n < s.size() && IsIdentChar(s[n]))
        ++n;
    std::string_view ident = s.substr(0, n);
    s.remove_prefix(n);
    return ident;
}

// The identity under which onceFiles_ and dependencySet_ remember a file. It works on the path's
// text alone: "res/../a.rc" and "a.rc" give one key, but two links to one file give two.
std::filesystem::path Key(const std::filesystem::path &path)
{
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(path, ec);
    return (ec ? path : abs).lexically_normal();
}

} // namespace

// options, reader and errors are kept by reference, so all three must outlive the preprocessor.
// The define table reports into the same sink.
Preprocessor::Preprocessor(const Options &options, FileReader &reader, ErrorSink &errors)
    : options_(options), reader_(reader), errors_(errors), defines_(errors)
{
    // Lets a header keep C++ away from the resource compiler.
    defines_.Define("RC_INVOKED", "1", Loc{}, false);
}

// Has to come before the first Next, which reports End at once when there is no frame to read
// from.
bool Preprocessor::OpenScript(const std::filesystem::path &path)
{
    std::optional<std::string> text = reader_.Read(path);
    if (!text)
        return errors_.Fail(Loc{}, "cannot read '" + path.string() + "'");
    return Push(path, std::move(*text), false, Loc{});
}

// Puts a file on top of frames_, so that Next reads it to its end before going on with the one
// below. Growing frames_ may move its elements: a Frame reference taken before the call must not
// be used after it.
bool Preprocessor::Push(const std::filesystem::path &path, std::string text, bool header, Loc from)
{
    if (frames_.size() >= kMaxIncludeDepth)
        return errors_.Fail(from, "files included too deeply (an include cycle?)");
    std::filesystem::path key = Key(path);
    if (onceFiles_.count(key))
        return true;
    if (dependencySet_.insert(key).second)
        dependencies_.push_back(key);
    // Every reading gets an entry of its own, even of a file read before. Entries stay after their
    // frame is popped, so the file index in a Loc can still be turned into a name for a message.
    File &file = files_.emplace_back();
    file.name = path.lexically_normal().string();
    file.dir = path.parent_path();
    file.key = key;
    file.text = std::move(text);
    Frame frame;
    frame.file = uint32_t(files_.size() - 1);
    // The view is made from the text in its final place in files_, not from the parameter, which
    // has been moved from.
    frame.cur = Cursor{file.text, 0, 1, frame.file};
    if (file.text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        frame.cur.pos = 3; // a UTF-8 byte order mark is no part of the text
    frame.header = header;
    // Keeps a file from touching its includer's conditions. With two #ifs open at the #include,
    // condBase is 2, and an #endif in the new file is accepted only while conds_ holds more than
    // 2.
    frame.condBase = conds_.size();
    frames_.push_back(frame);
    return true;
}

std::optional<std::pair<std::filesystem::path, std::string>>
Preprocessor::Load(const std::string &name, uint32_t fromFile, bool besideFrom)
{
    std::filesystem::path p(name);
    std::vector<std::filesystem::path> candidates;
    // An absolute name is tried as it stands and nowhere else.
    if (p.is_absolute()) {
        candidates.push_back(p);
    } else {
        if (besideFrom && fromFile < files_.size())
            candidates.push_back(files_[fromFile].dir / p);
        for (const auto &dir : options_.includeDirs)
            candidates.push_back(dir / p);
    }
    // The first candidate that can be read wins. Its path goes back with the text, since Push
    // takes from it the folder in which the file's own includes are looked up.
    for (const auto &candidate : candidates) {
        if (std::optional<std::string> text = reader_.Read(candidate))
            return std::make_pair(candidate, std::move(*text));
    }
    return std::nullopt;
}

bool Preprocessor::IncludeScript(const std::string &name, Loc from)
{
    if (name.empty())
        return errors_.Fail(from, "empty file name");
    auto found = Load(name, from.file, true);
    if (!found)
        return errors_.Fail(from, "cannot find '" + name + "'");
    // The asking script's cursor stays where it is, so its remaining tokens follow once the
    // included script has ended.
    return Push(found->first, std::move(found->second), false, from);
}

bool Preprocessor::ReadEmbedded(const std::string &name, Loc from, std::vector<uint8_t> &out)
{
    if (name.empty())
        return errors_.Fail(from, "empty file name");
    std::filesystem::path p(name);
    // Unlike Load, this tries a single place: a relative name is not searched for in the include
    // folders.
    if (p.is_relative() && from.file < files_.size())
        p = files_[from.file].dir / p;
    std::optional<std::string> bytes = reader_.Read(p);
    if (!bytes)
        return errors_.Fail(from, "cannot read '" + name + "'");
    std::filesystem::path key = Key(p);
    // Reached only after a successful read. The set keeps a file embedded twice from being listed
    // twice, while the vector keeps the order of first use.
    if (dependencySet_.insert(key).second)
        dependencies_.push_back(key);
    out.assign(bytes->begin(), bytes->end());
    return true;
}

// Leaves the cursor on the next character that matters, or at the end. Only a newline outside
// comments sets atLineStart, so a '#' after a block comment that spans lines starts a directive
// only if nothing but blanks and comments came before that comment on its line.
bool Preprocessor::SkipBlanks(Frame &f)
{
    Cursor &c = f.cur;
    while (!c.AtEnd()) {
        char ch = c.Peek();
        if (IsBlank(ch)) {
            ++c.pos;
        } else if (ch == '\n') {
            ++c.pos;
            ++c.line;
            f.atLineStart = true;
        } else if (ch == '/' && c.Peek(1) == '/') {
            while (!c.AtEnd() && c.Peek() != '\n')
                ++c.pos;
        } else if (ch == '/' && c.Peek(1) == '*') {
            // Kept because c.line moves on inside the comment; the error should point to where it
            // opened.
            Loc start{c.file, c.line};
            c.pos += 2;
            for (;;) {
                if (c.AtEnd())
                    return errors_.Fail(start, "unterminated comment");
                if (c.Peek() == '*' && c.Peek(1) == '/') {
                    c.pos += 2;
                    break;
                }
                if (c.Peek() == '\n')
                    ++c.line;
                ++c.pos;
            }
        } else {
            break;
        }
    }
    return true;
}

// Skips what is left of a line that carries no tokens (C++ in a header, or
// a line in a false #if), minding comments so that a "#define" inside one is
// not taken for a directive. Quotes are skipped leniently: they end at the
// end of the line, since such lines are never parsed.
bool Preprocessor::SkipRestOfLine(Frame &f)
{
    Cursor &c = f.cur;
    f.atLineStart = false;
    while (!c.AtEnd() && c.Peek() != '\n') {
        char ch = c.Peek();
        if (ch == '/' && c.Peek(1) == '*') {
            Loc start{c.file, c.line};
            c.pos += 2;
            for (;;) {
                if (c.AtEnd())
                    return errors_.Fail(start, "unterminated comment");
                if (c.Peek() == '*' && c.Peek(1) == '/') {
                    c.pos += 2;
                    break;
                }
                if (c.Peek() == '\n')
                    ++c.line;
                ++c.pos;
            }
        } else if (ch == '/' && c.Peek(1) == '/') {
            while (!c.AtEnd() && c.Peek() != '\n')
                ++c.pos;
        } else if (ch == '"' || ch == '\'') {
            ++c.pos;
            while (!c.AtEnd() && c.Peek() != '\n' && c.Peek() != ch) {
                // A backslash takes the next character with it, so an escaped quote does not end
                // the literal. A newline is left alone, since stepping over it here would lose a
                // line from the count.
                if (c.Peek() == '\\' && c.Peek(1) != '\n')
                    ++c.pos;
                ++c.pos;
            }
            if (!c.AtEnd() && c.Peek() == ch)
                ++c.pos;
        } else {
            ++c.pos;
        }
    }
    return true;
}

// The rest of a directive after its '#': continuation lines joined, comments
// turned into blanks. Stops before the newline that ends it.
bool Preprocessor::ReadDirectiveLine(Frame &f, std::string &line)
{
    Cursor &c = f.cur;
    while (!c.AtEnd()) {
        char ch = c.Peek();
        if (ch == '\n')
            break;
        // Both line endings are recognised: backslash and '\n' take 2 characters, backslash and
        // CRLF take 3. The blank put in their place keeps the words on either side apart.
        if (ch == '\\' && (c.Peek(1) == '\n' || (c.Peek(1) == '\r' && c.Peek(2) == '\n'))) {
            c.pos += c.Peek(1) == '\r' ? 3 : 2;
            ++c.line;
            line += ' ';
        } else if (ch == '/' && c.Peek(1) == '/') {
            while (!c.AtEnd() && c.Peek() != '\n')
                ++c.pos;
        } else if (ch == '/' && c.Peek(1) == '*') {
            Loc start{c.file, c.line};
            c.pos += 2;
            for (;;) {
                if (c.AtEnd())
                    return errors_.Fail(start, "unterminated comment");
                if (c.Peek() == '*' && c.Peek(1) == '/') {
                    c.pos += 2;
                    break;
                }
                if (c.Peek() == '\n')
                    ++c.line;
                ++c.pos;
            }
            line += ' ';
        } else if (ch == '"' || ch == '\'') {
            // Copied whole, so that "//" or "/*" inside a literal stays text.
            line += ch;
            ++c.pos;
            while (!c.AtEnd() && c.Peek() != '\n' && c.Peek() != ch) {
                // The backslash and the character after it are copied as a pair, so in "a\"b" the
                // inner quote does not end the literal.
                if (c.Peek() == '\\' && c.Peek(1) != '\n' && c.pos + 1 < c.text.size()) {
                    line += c.Peek();
                    ++c.pos;
                }
                line += c.Peek();
                ++c.pos;
            }
            if (!c.AtEnd() && c.Peek() == ch) {
                line += ch;
                ++c.pos;
            }
        } else {
            line += ch;
            ++c.pos;
        }
    }
    return true;
}

// Evaluates the text after #if or #elif; the result is set only on success. The stream refers to
// the tokens vector, which therefore has to live until the evaluation is over.
bool Preprocessor::Condition(std::string_view text, Loc loc, bool &result)
{
    std::vector<Token> tokens;
    if (!LexLine(text, loc, tokens, errors_))
        return false;
    if (tokens.empty())
        return errors_.Fail(loc, "#if needs an expression");
    VectorStream stream(tokens, loc);
    Value v;
    if (!defines_.EvalInt(stream, true, v))
        return false;
    // EvalInt stops at the first token that cannot continue the expression, so "1 2" would pass as
    // 1 without this check.
    if (stream.Peek().kind != TokKind::End)
        return errors_.Fail(loc, "unexpected '" + stream.Peek().text + "' in #if");
    result = v.number != 0;
    return true;
}

// Called with the cursor just past the '#'. The whole directive, continuation lines included, is
// read first, so the cursor already stands before the closing newline, or at the end of the text,
// when the directive is acted on.
bool Preprocessor::Directive(Frame &f)
{
    // Taken before the line is read, since continuation lines and comments move cur.line on.
    Loc loc{f.file, f.cur.line};
    std::string line;
    if (!ReadDirectiveLine(f, line))
        return false;
    f.atLineStart = false;
    std::string_view rest = TrimLeft(line);
    std::string name(TakeIdent(rest));
    rest = TrimLeft(rest);
    // A '#' alone on its line is allowed and does nothing; other text without a name is an error
    // only where the code is active.
    if (name.empty()) {
        if (!rest.empty() && Active())
            return errors_.Fail(loc, "bad directive");
        return true;
    }

    if (name == "if" || name == "ifdef" || name == "ifndef") {
        Cond cond;
        cond.loc = loc;
        // The expression is not even evaluated here. The entry is still pushed, so that the
        // matching #endif pops this one and not the outer #if; and since it is inactive, Active()
        // need only look at the top of conds_.
        if (!Active()) {
            cond.done = true; // no branch of an #if inside a skipped one is taken
        } else {
            bool result = false;
            if (name == "if") {
                if (!Condition(rest, loc, result))
                    return false;
            } else {
                std::string_view r = rest;
                std::string ident(TakeIdent(r));
                if (ident.empty())
                    return errors_.Fail(loc, "#" + name + " needs a name");
                // For #ifndef the right side is false, so an undefined name gives false == false,
                // which is true.
                result = defines_.IsDefined(ident) == (name == "ifdef");
            }
            cond.active = cond.done = result;
        }
        conds_.push_back(cond);
        return true;
    }
    if (name == "elif" || name == "elifdef" || name == "elifndef" || name == "else") {
        if (conds_.size() <= f.condBase)
            return errors_.Fail(loc, "#" + name + " without #if");
        if (conds_.back().seenElse)
            return errors_.Fail(loc, "#" + name + " after #else");
        bool result = true;
        // Once a branch has been taken, later #elif expressions are not evaluated, so an error in
        // one goes unreported.
        if (!conds_.back().done && name == "elif" && !Condition(rest, loc, result))
            return false;
        if (!conds_.back().done && (name == "elifdef" || name == "elifndef")) {
            std::string_view r = rest;
            std::string ident(TakeIdent(r));
            if (ident.empty())
                return errors_.Fail(loc, "#" + name + " needs a name");
            result = defines_.IsDefined(ident) == (name == "elifdef");
        }
        Cond &cond = conds_.back();
        // active must be worked out before done is updated. For #if 0, #elif 1, #else: the #elif
        // finds done false and becomes active, which sets done; the #else then finds done true and
        // stays inactive.
        cond.active = !cond.done && result;
        cond.done = cond.done || cond.active;
        cond.seenElse = name == "else";
        return true;
    }
    if (name == "endif") {
        if (conds_.size() <= f.condBase)
            return errors_.Fail(loc, "#endif without #if");
        conds_.pop_back();
        return true;
    }
    // The conditional directives above must be followed in skipped text too, to keep the nesting
    // right. From here on directives have effects, so skipped ones end here, unknown names and
    // #error among them.
    if (!Active())
        return true;

    if (name == "define")
        return DefineDirective(rest, loc);
    if (name == "undef") {
        std::string ident(TakeIdent(rest));
        if (ident.empty())
            return errors_.Fail(loc, "#undef needs a name");
        defines_.Undefine(ident);
        return true;
    }
    if (name == "include")
        return IncludeDirective(f, rest, loc); // may push a frame: f is not used after it
    if (name == "pragma") {
        if (TakeIdent(rest) == "once")
            onceFiles_.insert(files_[f.file].key);
        return true;
    }
    if (name == "error")
        return errors_.Fail(loc, "#error " + std::string(rest));
    if (name == "warning" || name == "line" || name == "ident")
        return true;
    return errors_.Fail(loc, "unknown directive #" + name);
}

bool Preprocessor::DefineDirective(std::string_view rest, Loc loc)
{
    std::string name(TakeIdent(rest));
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return errors_.Fail(loc, "#define needs a name");
    // A function-like macro has no value a script could use; it only counts
    // as defined.
    bool functionLike = !rest.empty() && rest.front() == '(';
    // rest is tested for '(' before it is trimmed, because only a parenthesis touching the name
    // makes a macro function-like: "A(x) x" is one, while "A (1)" is a plain define with the body
    // "(1)".
    std::string body = functionLike ? std::string() : std::string(TrimLeft(rest));
    return defines_.Define(name, std::move(body), loc, functionLike);
}

bool Preprocessor::IncludeDirective(Frame &f, std::string_view rest, Loc loc)
{
    char close;
    if (!rest.empty() && rest.front() == '"')
        close = '"';
    else if (!rest.empty() && rest.front() == '<')
        close = '>';
    else
        return errors_.Fail(loc, "#include expects \"file\" or <file>");
    // The search starts at 1 to pass the opening mark. For "a.h" in quotes the closing one is at
    // 4, and substr(1, 3) gives a.h.
    size_t end = rest.find(close, 1);
    if (end == std::string_view::npos)
        return errors_.Fail(loc, "unterminated #include file name");
    std::string name(rest.substr(1, end - 1));
    if (name.empty())
        return errors_.Fail(loc, "empty file name");
    bool quoted = close == '"';
    auto found = Load(name, f.file, quoted);
    if (!found) {
        // <...> names that are not in our include folders are the compiler's
        // own headers, which hold nothing for resources.
        if (!quoted)
            return true;
        return errors_.Fail(loc, "cannot find include file '" + name + "'");
    }
    return Push(found->first, std::move(found->second), true, loc);
}

// Loops until there is a token to hand out, the input ends or an error occurs. The top frame is
// fetched anew on each pass, since a directive may have pushed a frame and the end of a file pops
// one.
bool Preprocessor::Next(Token &tok)
{
    for (;;) {
        // Nothing is left to read. Further calls give End again, placed where the last file ended.
        if (frames_.empty()) {
            tok = Token{};
            tok.loc = endLoc_;
            return true;
        }
        Frame &f = frames_.back();
        if (!SkipBlanks(f))
            return false;
        if (f.cur.AtEnd()) {
            // Checked before the frame is popped: a file must close its own #ifs, and the
            // innermost open one is named in the error.
            if (conds_.size() > f.condBase)
                return errors_.Fail(conds_.back().loc, "#if without #endif");
            endLoc_ = Loc{f.file, f.cur.line};
            frames_.pop_back();
            continue;
        }
        if (f.atLineStart && f.cur.Peek() == '#') {
            ++f.cur.pos;
            if (!Directive(f))
                return false;
            continue;
        }
        // Directives were dealt with above, so what remains of a header, or of a false branch, is
        // dropped up to the newline and never reaches LexToken.
        if (f.header || !Active()) {
            if (!SkipRestOfLine(f))
                return false;
            continue;
        }
        // From here to the next newline a '#' is left to the lexer and starts no directive.
        f.atLineStart = false;
        return LexToken(f.cur, tok, errors_);
    }
}

} // namespace pm::rc
