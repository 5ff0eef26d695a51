// Inside the resource compiler: tokens, the #define table with its
// expression evaluator, and the preprocessor that turns a script and the
// headers it includes into one stream of tokens. Not thread-safe: one
// compile owns one of each.
#pragma once

#include "rc.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pm::rc {

struct Loc {
    uint32_t file = 0;
    uint32_t line = 0;
};

enum class TokKind { End, Ident, Number, String, Punct };

struct Token {
    TokKind kind = TokKind::End;
    std::string text;     // identifier, punctuator, number as written, or string bytes
    int64_t value = 0;    // of a Number
    bool isLong = false;  // a Number written with an L suffix
    Loc loc;

    bool Is(std::string_view punctOrIdent) const
    {
        return (kind == TokKind::Punct || kind == TokKind::Ident) && text == punctOrIdent;
    }
};

// Keeps the first error of a compile: the ones after it mostly follow from it.
class ErrorSink {
public:
    // Always false, so that a caller can `return errors.Fail(...)`.
    bool Fail(Loc loc, std::string message);
    bool Failed() const { return failed_; }
    Loc Where() const { return loc_; }
    const std::string &Message() const { return message_; }

private:
    bool failed_ = false;
    Loc loc_;
    std::string message_;
};

// Text positions the lexer walks over; line counts from 1.
struct Cursor {
    std::string_view text;
    size_t pos = 0;
    uint32_t line = 1;
    uint32_t file = 0;

    bool AtEnd() const { return pos >= text.size(); }
    char Peek(size_t ahead = 0) const { return pos + ahead < text.size() ? text[pos + ahead] : '\0'; }
};

// Lexes the token that starts at the cursor (blanks already skipped).
bool LexToken(Cursor &cur, Token &tok, ErrorSink &errors);

// Lexes a whole line of text (a directive or a #define value) into tokens.
bool LexLine(std::string_view text, Loc loc, std::vector<Token> &out, ErrorSink &errors);

// Where the evaluator takes its tokens from: the script, or a define's value.
class TokenStream {
public:
    virtual ~TokenStream() = default;
    virtual const Token &Peek() = 0;
    virtual bool Advance() = 0; // false after an error
};

class VectorStream final : public TokenStream {
public:
    VectorStream(const std::vector<Token> &tokens, Loc endLoc);
    const Token &Peek() override;
    bool Advance() override;

private:
    const std::vector<Token> &tokens_;
    size_t index_ = 0;
    Token end_;
};

// The value of an expression or a define: an integer or a string.
struct Value {
    bool isString = false;
    int64_t number = 0;
    bool isLong = false; // some number in it was written with an L suffix
    std::string text;
};

class Defines {
public:
    explicit Defines(ErrorSink &errors) : errors_(errors) {}

    // Adds an object-like (or, with functionLike, a function-like) define;
    // fails on a redefinition with a different value.
    bool Define(const std::string &name, std::string body, Loc loc, bool functionLike);
    void Undefine(const std::string &name);
    bool IsDefined(const std::string &name) const { return map_.count(name) != 0; }

    // The value of a define, evaluated from its text on first use. In #if
    // (inCondition) an unknown name counts as 0, as C does.
    bool Resolve(const std::string &name, Loc use, bool inCondition, Value &out);

    // An integer expression. `,` `BEGIN` and anything that is not an operator
    // ends it, and is left in the stream.
    bool EvalInt(TokenStream &in, bool inCondition, Value &out);

    // A string: adjacent literals, or a define whose value is a string.
    // Other operands are integer expressions.
    bool EvalOperand(TokenStream &in, Value &out);

    bool IsStringDefine(const std::string &name, Loc use);

private:
    struct Entry {
        std::string body;
        Loc loc;
        bool functionLike = false;
        bool evaluating = false;
        uint64_t cachedGeneration = 0;
        bool cached = false;
        Value cache;
    };

    bool Ternary(TokenStream &in, Value &out);
    bool Binary(TokenStream &in, int minPrec, Value &out);
    bool Unary(TokenStream &in, Value &out);
    bool Primary(TokenStream &in, Value &out);
    bool EvalBody(Entry &entry, const std::string &name, Value &out);

    ErrorSink &errors_;
    std::unordered_map<std::string, Entry> map_;
    uint64_t generation_ = 1;
    bool inCondition_ = false;
    int depth_ = 0;
};

// Reads the script and what it includes and hands out the script's tokens.
// #include reads a header for its #define lines only; RCINCLUDE (through
// IncludeScript) reads another script.
class Preprocessor {
public:
    Preprocessor(const Options &options, FileReader &reader, ErrorSink &errors);

    bool OpenScript(const std::filesystem::path &path);
    // The next script token: End after the last file; false after an error.
    bool Next(Token &tok);
    // Continues with another script from the next token on; the name is
    // looked up beside the file of `from`, then in the include folders.
    bool IncludeScript(const std::string &name, Loc from);
    // The bytes of a file the script embeds, looked up beside its script.
    bool ReadEmbedded(const std::string &name, Loc from, std::vector<uint8_t> &out);

    Defines &Defs() { return defines_; }
    const std::string &FileName(uint32_t file) const { return files_[file].name; }
    const std::vector<std::filesystem::path> &Dependencies() const { return dependencies_; }

private:
    struct File {
        std::string name; // as shown in messages
        std::filesystem::path dir;
        std::filesystem::path key; // absolute and normal: identifies the file
        std::string text;
    };
    struct Cond {
        bool active = false; // this branch is taken
        bool done = false;   // some branch of this #if was taken already
        bool seenElse = false;
        Loc loc;
    };
    struct Frame {
        uint32_t file = 0;
        Cursor cur;
        bool header = false;
        bool atLineStart = true;
        size_t condBase = 0; // conds_ index where this file's own #ifs begin
    };

    bool Push(const std::filesystem::path &path, std::string text, bool header, Loc from);
    // Finds and reads a file named by the file `fromFile` (looked up beside
    // it first when besideFrom), then in the include folders.
    std::optional<std::pair<std::filesystem::path, std::string>> Load(const std::string &name,
                                                                      uint32_t fromFile, bool besideFrom);
    bool Active() const { return conds_.empty() || conds_.back().active; }
    bool SkipBlanks(Frame &f);
    bool SkipRestOfLine(Frame &f);
    bool ReadDirectiveLine(Frame &f, std::string &line);
    bool Directive(Frame &f);
    bool IncludeDirective(Frame &f, std::string_view rest, Loc loc);
    bool DefineDirective(std::string_view rest, Loc loc);
    bool Condition(std::string_view text, Loc loc, bool &result);

    const Options &options_;
    FileReader &reader_;
    ErrorSink &errors_;
    Defines defines_;
    std::deque<File> files_; // deque: frames keep views into the texts
    std::vector<Frame> frames_;
    std::vector<Cond> conds_;
    std::set<std::filesystem::path> onceFiles_;
    std::set<std::filesystem::path> dependencySet_;
    std::vector<std::filesystem::path> dependencies_;
    Loc endLoc_;
};

} // namespace pm::rc
