// The #define table and C integer expressions over it. Values are 64-bit
// while computed; the parser checks that each fits the field it goes to.
#include "rcpp.h"

#include <limits>

namespace pm::rc {

namespace {

// Deep enough for any real header; keeps hostile input off the stack.
constexpr int kMaxDepth = 200;

// Turns each run of blanks into one space and drops those at both ends, so that Define can compare
// bodies regardless of spacing. A blank is only written once another character follows: "  1   +
// 2 " becomes "1 + 2".
std::string NormalizeBlanks(std::string_view body)
{
    std::string out;
    bool blank = false;
    for (char c : body) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            blank = true;
            continue;
        }
        if (blank && !out.empty())
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// A higher prec binds tighter. Values start at 1 because PrecedenceOf returns 0 for a token that
// is no binary operator.
struct BinaryOp {
    std::string_view op;
    int prec;
};

// C's precedence, loosest first (the ternary is handled above these).
constexpr BinaryOp kBinaryOps[] = {
    {"||", 1}, {"&&", 2}, {"|", 3},  {"^", 4},  {"&", 5},  {"==", 6}, {"!=", 6},
    {"<", 7},  {">", 7},  {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9},
    {"-", 9},  {"*", 10}, {"/", 10}, {"%", 10},
};

int PrecedenceOf(const Token &tok)
{
    if (tok.kind != TokKind::Punct)
        return 0;
    for (const auto &b : kBinaryOps)
        if (tok.text == b.op)
            return b.prec;
    return 0;
}

// Sums, products and left shifts are computed unsigned, where overflow wraps instead of being
// undefined, and come back to signed here.
int64_t Wrap(uint64_t v)
{
    return static_cast<int64_t>(v);
}

} // namespace

// Repeating a define with the same body and kind is accepted and keeps the first location; a
// different one is an error until Undefine removes the name.
bool Defines::Define(const std::string &name, std::string body, Loc loc, bool functionLike)
{
    std::string normal = NormalizeBlanks(body);
    auto it = map_.find(name);
    if (it != map_.end()) {
        if (it->second.body == normal && it->second.functionLike == functionLike)
            return true;
        return errors_.Fail(loc, "'" + name + "' redefined with another value");
    }
    Entry entry;
    entry.body = std::move(normal);
    entry.loc = loc;
    entry.functionLike = functionLike;
    map_.emplace(name, std::move(entry));
    // Makes all cached values stale, since any of them may depend on the changed name.
    ++generation_;
    return true;
}

void Defines::Undefine(const std::string &name)
{
    if (map_.erase(name))
        ++generation_;
}

bool Defines::EvalBody(Entry &entry, const std::string &name, Value &out)
{
    std::vector<Token> tokens;
    if (!LexLine(entry.body, entry.loc, tokens, errors_))
        return false;
    // Has to come before the string test, which an empty token list would pass.
    if (tokens.empty())
        return errors_.Fail(entry.loc, "'" + name + "' has no value");
    bool allStrings = true;
    for (const Token &t : tokens)
        allStrings = allStrings && t.kind == TokKind::String;
    // Adjacent strings are joined as in C: "ab" "cd" gives abcd.
    if (allStrings) {
        out = Value{};
        out.isString = true;
        for (const Token &t : tokens)
            out.text += t.text;
        return true;
    }
    VectorStream stream(tokens, entry.loc);
    // Handled apart from other expressions because Primary rejects a name that stands for a
    // string.
    if (stream.Peek().kind == TokKind::Ident && tokens.size() == 1) {
        // An alias of another define, which may be a string.
        return Resolve(tokens[0].text, tokens[0].loc, inCondition_, out);
    }
    if (!Ternary(stream, out))
        return false;
    // Catches leftovers: for a body of 1 2 the expression ends after 1, with 2 still unread.
    if (stream.Peek().kind != TokKind::End)
        return errors_.Fail(entry.loc, "the value of '" + name + "' is not a number or a string");
    return true;
}

// Looks a name up and evaluates its body on demand, so a define may use names that are defined
// after it. EvalBody and Primary call back into this for the names inside a body.
bool Defines::Resolve(const std::string &name, Loc use, bool inCondition, Value &out)
{
    auto it = map_.find(name);
    if (it == map_.end()) {
        // In a condition an unknown name is no error and yields a default Value.
        if (inCondition) {
            out = Value{};
            return true;
        }
        return errors_.Fail(use, "unknown name '" + name + "'");
    }
    Entry &entry = it->second;
    if (entry.functionLike)
        return errors_.Fail(use, "'" + name + "' takes arguments and has no value of its own");
    // Still set when evaluation comes back to the same entry: with A defined as B and B as A,
    // resolving A reaches A again and stops here instead of recursing on.
    if (entry.evaluating)
        return errors_.Fail(entry.loc, "'" + name + "' is defined in terms of itself");
    // Results from conditions are neither stored nor reused: an unknown name inside the body is
    // accepted there, but the same body must fail elsewhere.
    bool cacheable = !inCondition;
    // The generation has to match too. If A is B + 1 and B is undefined and defined anew, the old
    // value of A no longer counts.
    if (cacheable && entry.cached && entry.cachedGeneration == generation_) {
        out = entry.cache;
        return true;
    }
    // depth_ is shared with the nesting of ternaries, unary operators and parentheses, so the
    // limit holds for their sum. Each path out has to undo its own increment.
    if (++depth_ > kMaxDepth) {
        --depth_;
        return errors_.Fail(use, "defines nested too deeply");
    }
    // Names inside the body are evaluated in the mode of this call; the outer mode is put back
    // afterwards.
    bool savedCondition = inCondition_;
    inCondition_ = inCondition;
    entry.evaluating = true;
    bool ok = EvalBody(entry, name, out);
    // The table cannot change while evaluating, so `entry` is still valid.
    entry.evaluating = false;
    inCondition_ = savedCondition;
    --depth_;
    if (ok && cacheable) {
        entry.cache = out;
        entry.cached = true;
        entry.cachedGeneration = generation_;
    }
    return ok;
}

// False for unknown and function-like names without reporting anything. Evaluating the body can
// still record an error, which EvalOperand checks for.
bool Defines::IsStringDefine(const std::string &name, Loc use)
{
    auto it = map_.find(name);
    if (it == map_.end() || it->second.functionLike)
        return false;
    Value v;
    return Resolve(name, use, false, v) && v.isString;
}

bool Defines::EvalInt(TokenStream &in, bool inCondition, Value &out)
{
    bool saved = inCondition_;
    inCondition_ = inCondition;
    bool ok = Ternary(in, out);
    inCondition_ = saved;
    return ok;
}

// Accepts either a string, given as literals or by a define, or an integer expression;
// out.isString tells the caller which it was.
bool Defines::EvalOperand(TokenStream &in, Value &out)
{
    const Token &first = in.Peek();
    if (first.kind == TokKind::String) {
        out = Value{};
        out.isString = true;
        while (in.Peek().kind == TokKind::String) {
            out.text += in.Peek().text;
            if (!in.Advance())
                return false;
        }
        return true;
    }
    if (first.kind == TokKind::Ident && IsStringDefine(first.text, first.loc)) {
        if (!Resolve(first.text, first.loc, false, out))
            return false;
        return in.Advance();
    }
    // IsStringDefine may have returned false because the define's body is broken. Stopping here
    // avoids evaluating it a second time.
    if (errors_.Failed())
        return false;
    return EvalInt(in, false, out);
}

bool Defines::Ternary(TokenStream &in, Value &out)
{
    if (!Binary(in, 1, out))
        return false;
    if (!in.Peek().Is("?"))
        return true;
    Loc loc = in.Peek().loc;
    if (++depth_ > kMaxDepth) {
        --depth_;
        return errors_.Fail(loc, "expression nested too deeply");
    }
    Value yes, no;
    bool ok = in.Advance() && Ternary(in, yes);
    if (ok && !in.Peek().Is(":"))
        ok = errors_.Fail(loc, "'?' without ':'");
    // The last branch is a full ternary again, which groups to the right: a ? b : c ? d : e reads
    // as a ? b : (c ? d : e).
    ok = ok && in.Advance() && Ternary(in, no);
    --depth_;
    if (!ok)
        return false;
    bool isLong = out.isLong || yes.isLong || no.isLong;
    out = out.number ? yes : no;
    out.isLong = isLong;
    return true;
}

// Precedence climbing: reads one operand, then takes operators of at least minPrec. In 1 + 2 * 3
// the right side of + is read with minimum 10, takes in the * and gives 6, so the result is 7.
bool Defines::Binary(TokenStream &in, int minPrec, Value &out)
{
    if (!Unary(in, out))
        return false;
    for (;;) {
        const Token &opTok = in.Peek();
        int prec = PrecedenceOf(opTok);
        if (prec == 0 || prec < minPrec)
            return true;
        // Text and location are copied because opTok may no longer describe the operator once
        // Advance has moved the stream.
        std::string op = opTok.text;
        Loc loc = opTok.loc;
        Value rhs;
        // The + 1 makes operators of equal precedence group to the left: in 10 - 4 - 3 the right
        // side stops at 4, and the loop goes on with 6 - 3.
        if (!in.Advance() || !Binary(in, prec + 1, rhs))
            return false;
        int64_t a = out.number, b = rhs.number;
        uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
        int64_t r = 0;
        if (op == "||") r = (a || b);
        else if (op == "&&") r = (a && b);
        else if (op == "|") r = a | b;
        else if (op == "^") r = a ^ b;
        else if (op == "&") r = a & b;
        else if (op == "==") r = (a == b);
        else if (op == "!=") r = (a != b);
        else if (op == "<") r = (a < b);
        else if (op == ">") r = (a > b);
        else if (op == "<=") r = (a <= b);
        else if (op == ">=") r = (a >= b);
        else if (op == "+") r = Wrap(ua + ub);
        else if (op == "-") r = Wrap(ua - ub);
        else if (op == "*") r = Wrap(ua * ub);
        else if (op == "<<" || op == ">>") {
            // C++ leaves shifts of a 64-bit value by a negative count or by 64 and more undefined,
            // so they are refused.
            if (b < 0 || b > 63)
                return errors_.Fail(loc, "shift count out of range");
            // The left shift works on the unsigned value, the right shift on the signed one, which
            // keeps the sign: -8 >> 1 is -4.
            r = op == "<<" ? Wrap(ua << b) : (a >> b);
        } else { // "/" or "%"
            if (b == 0)
                return errors_.Fail(loc, "division by zero");
            // The one quotient that does not fit into 64 bits; computing it, or its remainder,
            // would be undefined.
            if (a == std::numeric_limits<int64_t>::min() && b == -1)
                return errors_.Fail(loc, "value out of range");
            r = op == "/" ? a / b : a % b;
        }
        out.number = r;
        out.isLong = out.isLong || rhs.isLong;
    }
}

bool Defines::Unary(TokenStream &in, Value &out)
{
    const Token &tok = in.Peek();
    if (tok.kind == TokKind::Punct && (tok.text == "-" || tok.text == "+" || tok.text == "~" || tok.text == "!")) {
        char op = tok.text[0];
        Loc loc = tok.loc;
        if (++depth_ > kMaxDepth) {
            --depth_;
            return errors_.Fail(loc, "expression nested too deeply");
        }
        bool ok = in.Advance() && Unary(in, out);
        --depth_;
        if (!ok)
            return false;
        if (out.isString)
            return errors_.Fail(loc, "a string is not a number");
        uint64_t u = static_cast<uint64_t>(out.number);
        switch (op) {
        // Subtracting from 0 unsigned is defined even for the smallest int64_t, which stays as it
        // is.
        case '-': out.number = Wrap(0 - u); break;
        case '~': out.number = Wrap(~u); break;
        case '!': out.number = !out.number; break;
        default: break;
        }
        return true;
    }
    return Primary(in, out);
}

bool Defines::Primary(TokenStream &in, Value &out)
{
    const Token &tok = in.Peek();
    Loc loc = tok.loc;
    switch (tok.kind) {
    case TokKind::Number:
        out = Value{};
        out.number = tok.value;
        out.isLong = tok.isLong;
        return in.Advance();
    case TokKind::Ident: {
        std::string name = tok.text;
        // Handled before Resolve so that the name after it is only looked up, not evaluated. Both
        // defined X and defined(X) are accepted, and outside conditions the word is an ordinary
        // name.
        if (inCondition_ && name == "defined") {
            if (!in.Advance())
                return false;
            bool paren = in.Peek().Is("(");
            if (paren && !in.Advance())
                return false;
            if (in.Peek().kind != TokKind::Ident)
                return errors_.Fail(loc, "'defined' needs a name");
            out = Value{};
            out.number = IsDefined(in.Peek().text) ? 1 : 0;
            if (!in.Advance())
                return false;
            if (paren) {
                if (!in.Peek().Is(")"))
                    return errors_.Fail(loc, "missing ')'");
                return in.Advance();
            }
            return true;
        }
        if (!Resolve(name, loc, inCondition_, out))
            return false;
        if (out.isString)
            return errors_.Fail(loc, "'" + name + "' is a string, not a number");
        return in.Advance();
    }
    case TokKind::Punct:
        if (tok.text == "(") {
            if (++depth_ > kMaxDepth) {
                --depth_;
                return errors_.Fail(loc, "expression nested too deeply");
            }
            bool ok = in.Advance() && Ternary(in, out);
            // Undone before the result is tested, so success and failure both leave the count
            // balanced.
            --depth_;
            if (!ok)
                return false;
            if (!in.Peek().Is(")"))
                return errors_.Fail(loc, "missing ')'");
            return in.Advance();
        }
        return errors_.Fail(loc, "expected a number, found '" + tok.text + "'");
    case TokKind::String:
        return errors_.Fail(loc, "expected a number, found a string");
    // Reached when the input stops where an operand is due, as in "1 +".
    case TokKind::End:
    default:
        return errors_.Fail(loc, "expected a number");
    }
}

} // namespace pm::rc
