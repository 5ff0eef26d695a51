// The statements of a resource script, parsed into a Script. Every symbolic
// value, including the style bits that statements imply (MIS_TEXT for a
// MENUITEM, BS_PUSHBUTTON for a PUSHBUTTON...), is looked up by name among
// the script's defines, so the window system's header stays the one place
// those values live.
#include "rc.h"
#include "rcpp.h"

#include <cstdint>
#include <map>

namespace pm::rc {

namespace {

// Far deeper than any dialog or menu; keeps hostile input off the stack.
constexpr int kMaxNesting = 64;

// Menu separators carry no command; this id matches no command either.
constexpr uint16_t kSeparatorId = 0xFFFF;

// The class and styles are names of defines, not values. They are resolved only when a statement
// with this keyword is parsed.
struct Shorthand {
    std::string_view keyword;
    const char *className;                   // a define naming a class string
    std::initializer_list<const char *> style; // defines OR-ed into the default style
};

// A script that never uses NOTEBOOK therefore need not define WC_NOTEBOOK. A new shorthand control
// needs only a row here, because ShorthandStatement handles them all. The rows are searched after
// the window keywords and CONTROL.
const Shorthand kShorthands[] = {
    {"LTEXT", "WC_STATIC", {"SS_TEXT", "DT_LEFT", "DT_TOP", "WS_GROUP", "WS_VISIBLE"}},
    {"RTEXT", "WC_STATIC", {"SS_TEXT", "DT_RIGHT", "DT_TOP", "WS_GROUP", "WS_VISIBLE"}},
    {"CTEXT", "WC_STATIC", {"SS_TEXT", "DT_CENTER", "DT_TOP", "WS_GROUP", "WS_VISIBLE"}},
    {"GROUPBOX", "WC_STATIC", {"SS_GROUPBOX", "WS_GROUP", "WS_VISIBLE"}},
    {"ICON", "WC_STATIC", {"SS_ICON", "WS_VISIBLE"}},
    {"PUSHBUTTON", "WC_BUTTON", {"BS_PUSHBUTTON", "WS_TABSTOP", "WS_VISIBLE"}},
    {"DEFPUSHBUTTON", "WC_BUTTON", {"BS_PUSHBUTTON", "BS_DEFAULT", "WS_TABSTOP", "WS_VISIBLE"}},
    {"AUTOCHECKBOX", "WC_BUTTON", {"BS_AUTOCHECKBOX", "WS_TABSTOP", "WS_VISIBLE"}},
    {"AUTORADIOBUTTON", "WC_BUTTON", {"BS_AUTORADIOBUTTON", "WS_TABSTOP", "WS_VISIBLE"}},
    {"ENTRYFIELD", "WC_ENTRYFIELD", {"ES_LEFT", "WS_TABSTOP", "WS_VISIBLE"}},
    {"LISTBOX", "WC_LISTBOX", {"WS_TABSTOP", "WS_VISIBLE"}},
    {"COMBOBOX", "WC_COMBOBOX", {"WS_TABSTOP", "WS_VISIBLE"}},
    {"MLE", "WC_MLE", {"WS_TABSTOP", "WS_VISIBLE"}},
    {"SPINBUTTON", "WC_SPINBUTTON", {"WS_TABSTOP", "WS_VISIBLE"}},
    {"NOTEBOOK", "WC_NOTEBOOK", {"WS_TABSTOP", "WS_VISIBLE"}},
    {"CONTAINER", "WC_CONTAINER", {"WS_TABSTOP", "WS_VISIBLE"}},
    {"SLIDER", "WC_SLIDER", {"WS_TABSTOP", "WS_VISIBLE"}},
};

struct AccelFlag {
    std::string_view keyword;
    const char *define;
};

// Keywords accepted after an accelerator's command. AccelEntry compares them with the token before
// trying a number, so a bare ALT means AF_ALT here.
const AccelFlag kAccelFlags[] = {
    {"ALT", "AF_ALT"},           {"CONTROL", "AF_CONTROL"},       {"SHIFT", "AF_SHIFT"},
    {"CHAR", "AF_CHAR"},         {"VIRTUALKEY", "AF_VIRTUALKEY"}, {"SCANCODE", "AF_SCANCODE"},
    {"LONEKEY", "AF_LONEKEY"},   {"HELP", "AF_HELP"},             {"SYSCOMMAND", "AF_SYSCOMMAND"},
};

bool IsMemoryOption(const Token &t)
{
    return t.kind == TokKind::Ident &&
           (t.text == "LOADONCALL" || t.text == "MOVEABLE" || t.text == "DISCARDABLE" || t.text == "PRELOAD" ||
            t.text == "FIXED");
}

// Writes the low bytes of v, lowest first: 0x1234 with bytes = 2 gives 34 12. Higher bits are
// dropped, so callers check the range first.
void AppendLE(std::vector<uint8_t> &out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// A recursive-descent parser with one token of lookahead, cur_. A parsing method starts with cur_
// on its first token and leaves it on the token after its last. A false result means that parsing
// must stop, so callers just pass it up. It is also a TokenStream so that the expression evaluator
// can read operands from the same position.
class Parser final : public TokenStream {
public:
    Parser(Preprocessor &pp, ErrorSink &errors, Script &out) : pp_(pp), errors_(errors), out_(out) {}

    const Token &Peek() override { return cur_; }
    // Overwrites cur_, so text or a location that is needed later must be copied before calling
    // this.
    bool Advance() override { return pp_.Next(cur_); }

    bool ParseAll()
    {
        // Loads the first token; the loop and the statement methods all assume cur_ is already
        // filled.
        if (!Advance())
            return false;
        while (cur_.kind != TokKind::End) {
            if (cur_.kind != TokKind::Ident)
                return Fail(cur_.loc, "expected a resource statement, found " + Describe(cur_));
            // Copied because the statement methods advance past the keyword, while BinaryStatement
            // still needs its spelling and the others its location.
            std::string keyword = cur_.text;
            Loc loc = cur_.loc;
            bool ok;
            if (keyword == "MENU")
                ok = MenuStatement(loc);
            else if (keyword == "ACCELTABLE")
                ok = AccelStatement(loc);
            else if (keyword == "DLGTEMPLATE" || keyword == "WINDOWTEMPLATE")
                ok = DialogStatement(loc);
            else if (keyword == "HELPTABLE")
                ok = HelpTableStatement(loc);
            else if (keyword == "HELPSUBTABLE")
                ok = HelpSubtableStatement(loc);
            else if (keyword == "STRINGTABLE")
                ok = StringTableStatement();
            else if (keyword == "ICON" || keyword == "POINTER" || keyword == "BITMAP")
                ok = BinaryStatement(keyword, loc);
            else if (keyword == "RCINCLUDE")
                ok = RcIncludeStatement();
            else
                return Fail(loc, "unknown statement '" + keyword + "'");
            if (!ok)
                return false;
        }
        return true;
    }

private:
    bool Fail(Loc loc, std::string message) { return errors_.Fail(loc, std::move(message)); }

    // Names a token for "found ..." messages. A string's contents are left out, as they may be
    // long or hold control characters.
    static std::string Describe(const Token &t)
    {
        switch (t.kind) {
        case TokKind::End: return "the end of the file";
        case TokKind::String: return "a string";
        default: return "'" + t.text + "'";
        }
    }

    std::string Where(Loc loc) const { return pp_.FileName(loc.file) + ":" + std::to_string(loc.line); }

    bool Expect(std::string_view what)
    {
        if (!cur_.Is(what))
            return Fail(cur_.loc, "expected '" + std::string(what) + "', found " + Describe(cur_));
        return Advance();
    }

    bool Comma() { return Expect(","); }

    // The result says whether reading went well, not whether a comma was there; that is in
    // accepted. A missing comma is no error and consumes nothing.
    bool AcceptComma(bool &accepted)
    {
        accepted = cur_.Is(",");
        return !accepted || Advance();
    }

    bool IsBlockEnd() const { return cur_.Is("END") || cur_.Is("}"); }

    // Hands back where the block opened, so that BlockEnds can report a missing END at its BEGIN
    // instead of at the end of the input.
    bool OpenBlock(Loc &begin)
    {
        begin = cur_.loc;
        if (!cur_.Is("BEGIN") && !cur_.Is("{"))
            return Fail(cur_.loc, "expected BEGIN, found " + Describe(cur_));
        return Advance();
    }

    // True at the END of the block opened at `begin` (consumed); fails at the
    // end of the input.
    bool BlockEnds(Loc begin, bool &ended)
    {
        ended = false;
        if (cur_.kind == TokKind::End)
            return Fail(begin, "missing END for this BEGIN");
        if (!IsBlockEnd())
            return true;
        ended = true;
        return Advance();
    }

    // Parses a BEGIN ... END block, calling entry for each item inside; TRUE
    // once its END is consumed.
    template <typename F>
    bool Block(F entry)
    {
        Loc begin;
        if (!OpenBlock(begin))
            return false;
        // The end is tested before each entry, so an empty block is accepted. An entry must
        // consume at least one token or fail, or this loop would never finish.
        for (;;) {
            bool ended;
            if (!BlockEnds(begin, ended))
                return false;
            if (ended)
                return true;
            if (!entry())
                return false;
        }
    }

    // Accepts any number of the options, in any order and repeated, and stores none of them.
    bool SkipMemoryOptions()
    {
        while (IsMemoryOption(cur_))
            if (!Advance())
                return false;
        return true;
    }

    // A value the script names through a define that the statement implies.
    bool Lookup(const char *name, Loc use, uint32_t &out)
    {
        Value v;
        // Checked first so that a forgotten header gets a message that says so. The location is
        // that of the statement using the name, since the name itself does not appear in the
        // script.
        if (!pp_.Defs().IsDefined(name))
            return Fail(use, std::string("unknown name '") + name + "' (#include the header that defines it)");
        if (!pp_.Defs().Resolve(name, use, false, v))
            return false;
        if (v.isString)
            return Fail(use, std::string("'") + name + "' is a string, not a number");
        // Both signed and unsigned 32-bit spellings fit: -1 becomes 0xFFFFFFFF, while 0x100000000
        // is refused.
        if (v.number < INT32_MIN || v.number > int64_t(UINT32_MAX))
            return Fail(use, std::string("'") + name + "' is out of range: " + std::to_string(v.number));
        out = uint32_t(v.number);
        return true;
    }

    // The same, for names a statement only consults when they exist.
    bool LookupOptional(const char *name, Loc use, uint32_t &out)
    {
        // An undefined name gives 0, so a later test against its bits is never true and OR-ing it
        // changes nothing. A name that is defined but not a usable number is still an error.
        out = 0;
        return !pp_.Defs().IsDefined(name) || Lookup(name, use, out);
    }

    bool LookupString(const char *name, Loc use, std::string &out)
    {
        Value v;
        if (!pp_.Defs().IsDefined(name))
            return Fail(use, std::string("unknown name '") + name + "' (#include the header that defines it)");
        if (!pp_.Defs().Resolve(name, use, false, v))
            return false;
        if (!v.isString)
            return Fail(use, std::string("'") + name + "' is not a string");
        out = v.text;
        return true;
    }

    // Evaluates an integer expression and checks it against lo and hi, both inclusive. The
    // evaluator reads through this parser's Peek and Advance, which moves cur_, so the location is
    // saved first for the range message.
    bool Integer(int64_t lo, int64_t hi, std::string_view what, int64_t &out)
    {
        Loc loc = cur_.loc;
        Value v;
        if (!pp_.Defs().EvalInt(*this, false, v))
            return false;
        if (v.number < lo || v.number > hi)
            return Fail(loc, std::string(what) + " out of range: " + std::to_string(v.number));
        out = v.number;
        return true;
    }

    // 16-bit fields; -1 and the like are kept as their 16-bit pattern.
    bool UShort(std::string_view what, uint16_t &out)
    {
        int64_t v;
        // -1 is stored as 65535 and -32768 as 32768; 65536 is refused rather than wrapped to 0.
        if (!Integer(-32768, 65535, what, v))
            return false;
        out = uint16_t(v);
        return true;
    }

    // Accepts the union of the signed and unsigned 32-bit ranges, so a style may be written as
    // 0x80000000 or as a negative number with the same bits.
    bool ULong(std::string_view what, uint32_t &out)
    {
        int64_t v;
        if (!Integer(INT32_MIN, UINT32_MAX, what, v))
            return false;
        out = uint32_t(v);
        return true;
    }

    // For signed fields such as coordinates: 0x80000000 is out of range here, though ULong takes
    // it.
    bool Long(std::string_view what, int32_t &out)
    {
        int64_t v;
        if (!Integer(INT32_MIN, INT32_MAX, what, v))
            return false;
        out = int32_t(v);
        return true;
    }

    // Unlike UShort, this refuses negative numbers: -1 is an error, not 65535.
    bool ResourceId(uint32_t &out)
    {
        int64_t v;
        if (!Integer(0, 65535, "resource id", v))
            return false;
        out = uint32_t(v);
        return true;
    }

    // Texts go out as C strings, which a NUL would cut short.
    bool CheckText(Loc loc, const std::string &text)
    {
        if (text.find('\0') != std::string::npos)
            return Fail(loc, "a text cannot hold a NUL character");
        return true;
    }

    // For places where a number makes no sense; Text is the variant that also takes a resource id.
    bool StringOnly(std::string_view what, std::string &out)
    {
        Loc loc = cur_.loc;
        Value v;
        if (!pp_.Defs().EvalOperand(*this, v))
            return false;
        if (!v.isString)
            return Fail(loc, std::string(what) + " must be a string");
        out = std::move(v.text);
        return CheckText(loc, out);
    }

    // A window or item text; a number stands for a resource id ("#256"),
    // which is how a static shows an icon or a menu item a bitmap.
    bool Text(std::string &out)
    {
        Loc loc = cur_.loc;
        Value v;
        if (!pp_.Defs().EvalOperand(*this, v))
            return false;
        // The result is plain text in both cases: the number 256 and the string "#256" give the
        // same field.
        if (v.isString) {
            out = std::move(v.text);
            return CheckText(loc, out);
        }
        if (v.number < 0 || v.number > 65535)
            return Fail(loc, "resource id out of range: " + std::to_string(v.number));
        out = "#" + std::to_string(v.number);
        return true;
    }

    // Records the id with its location, or fails naming the first use. emplace leaves an existing
    // entry untouched, so it->second is still the earlier location. Each resource kind passes its
    // own map, so a MENU and an ACCELTABLE may share an id.
    bool CheckDuplicate(std::map<uint32_t, Loc> &seen, uint32_t id, Loc loc, std::string_view kind)
    {
        auto [it, inserted] = seen.emplace(id, loc);
        if (!inserted)
            return Fail(loc, "duplicate " + std::string(kind) + " id " + std::to_string(id) + " (first at " +
                                 Where(it->second) + ")");
        return true;
    }

    // ---- MENU

    bool MenuStatement(Loc loc)
    {
        Menu menu;
        // The order follows the syntax: keyword, id, memory options. The duplicate check consumes
        // nothing and reports at the keyword, through loc.
        if (!Advance() || !ResourceId(menu.id) || !SkipMemoryOptions() ||
            !CheckDuplicate(menuIds_, menu.id, loc, "MENU"))
            return false;
        if (!MenuBody(menu, 0))
            return false;
        // Added only once the whole body has parsed, so the script never holds half a menu.
        out_.menus.push_back(std::move(menu));
        return true;
    }

    // MIS_TEXT goes with every item except those a given style makes
    // something else (a separator, a bitmap, an owner-drawn item).
    bool ItemStyle(Loc loc, uint32_t given, bool isSubmenu, uint16_t &out)
    {
        uint32_t separator, bitmap, ownerdraw, submenu, text;
        // These three are optional because a script that uses none of them may lack the defines.
        // An absent one reads as 0 and cannot match a bit of the given style.
        if (!LookupOptional("MIS_SEPARATOR", loc, separator) || !LookupOptional("MIS_BITMAP", loc, bitmap) ||
            !LookupOptional("MIS_OWNERDRAW", loc, ownerdraw))
            return false;
        uint32_t style = given;
        if (isSubmenu) {
            // Required here, since a SUBMENU cannot be expressed without the bit; for a MENUITEM
            // it is looked up only to refuse it.
            if (!Lookup("MIS_SUBMENU", loc, submenu))
                return false;
            style |= submenu;
        } else {
            if (!LookupOptional("MIS_SUBMENU", loc, submenu))
                return false;
            // The window system would look for a submenu that is not there.
            if (given & submenu)
                return Fail(loc, "MIS_SUBMENU belongs to SUBMENU statements");
        }
        if (!(given & (separator | bitmap | ownerdraw))) {
            if (!Lookup("MIS_TEXT", loc, text))
                return false;
            style |= text;
        }
        // The given style already fits 16 bits, so only an implied define can push the result past
        // them.
        if (style > 0xFFFF)
            return Fail(loc, "menu item style out of range");
        out = uint16_t(style);
        return true;
    }

    // `"text", id [, style [, attribute]]` of MENUITEM and SUBMENU.
    bool ItemFields(MenuItem &item, uint32_t &style)
    {
        bool more;
        style = 0;
        if (!Text(item.text) || !Comma() || !UShort("item id", item.id) || !AcceptComma(more))
            return false;
        if (!more)
            return true;
        // An empty style ("id, , attribute") leaves only what the statement implies.
        if (!cur_.Is(",")) {
            uint16_t s;
            if (!UShort("menu item style", s))
                return false;
            style = s;
        }
        // For "Open", 100, , 4 the first comma is already consumed and cur_ is the second, so the
        // style stays 0; this call takes that comma and 4 is read as the attribute.
        if (!AcceptComma(more))
            return false;
        return !more || UShort("menu item attribute", item.afAttribute);
    }

    // Parses one block of items and calls itself for each SUBMENU. The outermost body has depth 0
    // and depth 64 is the last accepted. Since the check precedes the block, recursion stops
    // before more input is read.
    bool MenuBody(Menu &menu, int depth)
    {
        if (depth > kMaxNesting)
            return Fail(cur_.loc, "menus nested too deeply");
        return Block([&] {
            // Taken before the keyword is consumed, so problems with implied styles are reported
            // at the item's first line.
            Loc loc = cur_.loc;
            MenuItem item;
            if (cur_.Is("MENUITEM")) {
                if (!Advance())
                    return false;
                if (cur_.Is("SEPARATOR")) {
                    uint32_t separator;
                    // A separator takes no text, id or style, so ItemFields is skipped and
                    // MIS_SEPARATOR must be defined.
                    if (!Lookup("MIS_SEPARATOR", loc, separator) || !Advance())
                        return false;
                    item.afStyle = uint16_t(separator);
                    item.id = kSeparatorId;
                } else {
                    uint32_t style;
                    if (!ItemFields(item, style) || !ItemStyle(loc, style, false, item.afStyle))
                        return false;
                }
            } else if (cur_.Is("SUBMENU")) {
                uint32_t style;
                if (!Advance() || !ItemFields(item, style) || !ItemStyle(loc, style, true, item.afStyle))
                    return false;
                item.submenu = std::make_unique<Menu>();
                // The nested menu takes its item's id. It does not go through menuIds_, so it may
                // repeat the id of a MENU statement or of another submenu.
                item.submenu->id = item.id;
                if (!MenuBody(*item.submenu, depth + 1))
                    return false;
            } else {
                return Fail(loc, "expected MENUITEM, SUBMENU or END, found " + Describe(cur_));
            }
            // Moved, because the item owns its submenu through a unique_ptr. Items keep the order
            // of the script.
            menu.items.push_back(std::move(item));
            return true;
        });
    }

    // ---- ACCELTABLE

    bool AccelStatement(Loc loc)
    {
        AccelTable table;
        if (!Advance() || !ResourceId(table.id) || !SkipMemoryOptions() ||
            !CheckDuplicate(accelIds_, table.id, loc, "ACCELTABLE"))
            return false;
        bool parsed = Block([&] {
            Accel accel;
            if (!AccelEntry(accel))
                return false;
            table.accels.push_back(accel);
            return true;
        });
        if (!parsed)
            return false;
        out_.accelTables.push_back(std::move(table));
        return true;
    }

    // Parses key, command [, flag]... where the key is a character, a caret form or a number.
    // Flags collect in a 32-bit fs and are checked against 16 bits only at the end, when the
    // implied ones are in.
    bool AccelEntry(Accel &accel)
    {
        Loc loc = cur_.loc;
        Value key;
        if (!pp_.Defs().EvalOperand(*this, key))
            return false;
        uint32_t fs = 0;
        if (key.isString) {
            const std::string &s = key.text;
            // "^c" stores the letter c itself with AF_CONTROL set, not a control code. A lone "^"
            // has length 1 and so falls to the next case as an ordinary key.
            if (s.size() == 2 && s[0] == '^') {
                uint32_t control;
                if (!Lookup("AF_CONTROL", loc, control))
                    return false;
                fs |= control;
                accel.key = static_cast<unsigned char>(s[1]);
            } else if (s.size() == 1) {
                // Through unsigned char, so a character above 0x7f becomes 128 to 255 instead of a
                // sign-extended value.
                accel.key = static_cast<unsigned char>(s[0]);
            } else {
                return Fail(loc, "an accelerator key is one character (or ^ and one character)");
            }
        } else {
            if (key.number < 0 || key.number > 0xFFFF)
                return Fail(loc, "accelerator key out of range: " + std::to_string(key.number));
            accel.key = uint16_t(key.number);
        }
        if (!Comma() || !UShort("accelerator command", accel.cmd))
            return false;
        // Each comma brings one more flag, either a keyword from kAccelFlags or a 16-bit number,
        // and all of them are OR-ed, so their order does not matter.
        for (;;) {
            bool more;
            if (!AcceptComma(more))
                return false;
            if (!more)
                break;
            const AccelFlag *flag = nullptr;
            for (const auto &f : kAccelFlags)
                if (cur_.kind == TokKind::Ident && cur_.text == f.keyword)
                    flag = &f;
            uint32_t bits;
            if (flag) {
                // The lookup precedes Advance because its error location is the flag's own token,
                // still in cur_.
                if (!Lookup(flag->define, cur_.loc, bits) || !Advance())
                    return false;
            } else {
                uint16_t given;
                if (!UShort("accelerator flags", given))
                    return false;
                bits = given;
            }
            fs |= bits;
        }
        // A key given as a string is a character unless VIRTUALKEY says otherwise. A numeric key
        // implies no flag at all, so the script has to state what the number means. If
        // AF_VIRTUALKEY is undefined its bits are 0, and AF_CHAR is added.
        if (key.isString) {
            uint32_t virtualKey, charFlag;
            if (!LookupOptional("AF_VIRTUALKEY", loc, virtualKey))
                return false;
            if (!(fs & virtualKey)) {
                if (!Lookup("AF_CHAR", loc, charFlag))
                    return false;
                fs |= charFlag;
            }
        }
        if (fs > 0xFFFF)
            return Fail(loc, "accelerator flags out of range");
        accel.fs = uint16_t(fs);
        return true;
    }

    // ---- DLGTEMPLATE

    bool DialogStatement(Loc loc)
    {
        // DLGTEMPLATE and WINDOWTEMPLATE both come here and share dialogIds_, so one of each with
        // the same id is a duplicate.
        DlgTemplate tmpl;
        if (!Advance() || !ResourceId(tmpl.id) || !SkipMemoryOptions() ||
            !CheckDuplicate(dialogIds_, tmpl.id, loc, "DLGTEMPLATE"))
            return false;
        Loc begin;
        if (!OpenBlock(begin))
            return false;
        // The block is opened by hand instead of with Block, as it must hold exactly one window.
        // Checking for the end of the input first reports a missing END at its BEGIN; an empty
        // block fails on the next test.
        if (cur_.kind == TokKind::End)
            return Fail(begin, "missing END for this BEGIN");
        if (!IsWindowKeyword())
            return Fail(cur_.loc, "expected DIALOG, WINDOW or FRAME, found " + Describe(cur_));
        if (!WindowItem(tmpl.dialog, 0))
            return false;
        bool ended;
        if (!BlockEnds(begin, ended))
            return false;
        if (!ended)
            return Fail(cur_.loc, "a DLGTEMPLATE holds one DIALOG; expected END, found " + Describe(cur_));
        out_.dialogs.push_back(std::move(tmpl));
        return true;
    }

    bool IsWindowKeyword() const { return cur_.Is("DIALOG") || cur_.Is("WINDOW") || cur_.Is("FRAME"); }

    bool Geometry(DlgItem &item)
    {
        return Long("x", item.x) && Comma() && Long("y", item.y) && Comma() && Long("cx", item.cx) && Comma() &&
               Long("cy", item.cy);
    }

    // ORs the named defines together. All of them must exist; a missing one is reported at the
    // statement's location.
    bool StyleFromNames(Loc loc, std::initializer_list<const char *> names, uint32_t &out)
    {
        out = 0;
        for (const char *name : names) {
            uint32_t bits;
            if (!Lookup(name, loc, bits))
                return false;
            out |= bits;
        }
        return true;
    }

    // DIALOG, WINDOW or FRAME: "title", id, x, y, cx, cy [, style [, fcf]];
    // a given style replaces the default.
    bool WindowItem(DlgItem &item, int depth)
    {
        Loc loc = cur_.loc;
        bool more;
        if (!Advance() || !Text(item.text) || !Comma() || !ControlId(item.id) || !Comma() || !Geometry(item) ||
            !AcceptComma(more))
            return false;
        // Looking up a define consumes no tokens, so this can sit between the comma and the style
        // that follows it.
        if (!LookupString("WC_FRAME", loc, item.className))
            return false;
        if (more) {
            if (!ULong("style", item.flStyle) || !AcceptComma(more))
                return false;
            if (more && !ULong("frame flags", item.flCreateFlags))
                return false;
        } else if (!StyleFromNames(loc, {"WS_SAVEBITS", "FS_DLGBORDER"}, item.flStyle)) {
            return false;
        }
        return Trailers(item, depth);
    }

    // Window ids are 16-bit although the field is 32: -1 is stored as 0x0000FFFF, not 0xFFFFFFFF.
    bool ControlId(uint32_t &out)
    {
        uint16_t id;
        if (!UShort("window id", id))
            return false;
        out = id;
        return true;
    }

    // Takes a quoted string or a define that evaluates to one; a number is refused, and so is an
    // empty name.
    bool ClassName(std::string &out)
    {
        Loc loc = cur_.loc;
        Value v;
        if (!pp_.Defs().EvalOperand(*this, v))
            return false;
        if (!v.isString)
            return Fail(loc, "a window class is a string (a WC_* name or a registered class)");
        if (v.text.empty())
            return Fail(loc, "empty window class");
        out = std::move(v.text);
        return CheckText(loc, out);
    }

    // CONTROL "text", id, x, y, cx, cy, class [, style]: a given style
    // replaces the default WS_VISIBLE.
    bool ControlStatement(DlgItem &item, int depth)
    {
        Loc loc = cur_.loc;
        bool more;
        if (!Advance() || !Text(item.text) || !Comma() || !ControlId(item.id) || !Comma() || !Geometry(item) ||
            !Comma() || !ClassName(item.className) || !AcceptComma(more))
            return false;
        if (more) {
            if (!ULong("style", item.flStyle))
                return false;
        } else if (!StyleFromNames(loc, {"WS_VISIBLE"}, item.flStyle)) {
            return false;
        }
        return Trailers(item, depth);
    }

    // LTEXT, PUSHBUTTON...: text, id, x, y, cx, cy [, style]; a given style
    // is OR-ed into the statement's own.
    bool ShorthandStatement(const Shorthand &kind, DlgItem &item, int depth)
    {
        Loc loc = cur_.loc;
        bool more;
        if (!Advance() || !Text(item.text) || !Comma() || !ControlId(item.id) || !Comma() || !Geometry(item) ||
            !AcceptComma(more))
            return false;
        // The statement's own bits go in before the given style is read. Since that style is only
        // OR-ed in, it can add bits but not remove one: a control that must start without
        // WS_VISIBLE has to be written as CONTROL.
        if (!LookupString(kind.className, loc, item.className) || !StyleFromNames(loc, kind.style, item.flStyle))
            return false;
        if (more) {
            uint32_t given;
            if (!ULong("style", given))
                return false;
            item.flStyle |= given;
        }
        return Trailers(item, depth);
    }

    // Dispatches on the keyword in cur_ without consuming it; the chosen method does that. Each of
    // them ends in Trailers, which calls back here for children with depth + 1, so this one check
    // bounds the nesting of all kinds of windows.
    bool DialogItem(DlgItem &item, int depth)
    {
        if (depth > kMaxNesting)
            return Fail(cur_.loc, "controls nested too deeply");
        if (IsWindowKeyword())
            return WindowItem(item, depth);
        if (cur_.Is("CONTROL"))
            return ControlStatement(item, depth);
        for (const auto &kind : kShorthands)
            if (cur_.kind == TokKind::Ident && cur_.text == kind.keyword)
                return ShorthandStatement(kind, item, depth);
        return Fail(cur_.loc, "expected a control or END, found " + Describe(cur_));
    }

    // CTLDATA, PRESPARAMS and the block of child windows after a window.
    bool Trailers(DlgItem &item, int depth)
    {
        for (;;) {
            if (cur_.Is("CTLDATA")) {
                // ctlData is set as soon as the keyword is seen, which is what marks a second one
                // as a duplicate. PRESPARAMS may repeat, each adding an entry, and the two may
                // come in any order.
                if (item.ctlData)
                    return Fail(cur_.loc, "a second CTLDATA for the same window");
                item.ctlData.emplace();
                if (!Advance() || !CtlData(*item.ctlData))
                    return false;
            } else if (cur_.Is("PRESPARAMS")) {
                PresParam pp;
                if (!Advance() || !PresParams(pp))
                    return false;
                item.presParams.push_back(std::move(pp));
            } else {
                break;
            }
        }
        // The child block is optional for every window, controls included. Without it the next
        // token belongs to the enclosing block.
        if (!cur_.Is("BEGIN") && !cur_.Is("{"))
            return true;
        return Block([&] {
            DlgItem child;
            if (!DialogItem(child, depth + 1))
                return false;
            item.children.push_back(std::move(child));
            return true;
        });
    }

    // Numbers are 16-bit words unless written with an L suffix (32-bit);
    // strings are their bytes and a NUL. All little-endian.
    bool CtlData(std::vector<uint8_t> &bytes)
    {
        for (;;) {
            Loc loc = cur_.loc;
            Value v;
            if (!pp_.Defs().EvalOperand(*this, v))
                return false;
            if (v.isString) {
                // Values are packed with no padding: "AB", 5, 5L gives 41 42 00, then 05 00, then
                // 05 00 00 00.
                bytes.insert(bytes.end(), v.text.begin(), v.text.end());
                bytes.push_back(0);
            } else if (v.isLong) {
                // The suffix decides the width, not the size of the number, so 70000 without L is
                // an error rather than quietly four bytes.
                if (v.number < INT32_MIN || v.number > int64_t(UINT32_MAX))
                    return Fail(loc, "CTLDATA value out of range: " + std::to_string(v.number));
                AppendLE(bytes, uint32_t(v.number), 4);
            } else {
                if (v.number < -32768 || v.number > 65535)
                    return Fail(loc, "CTLDATA word out of range: " + std::to_string(v.number) +
                                         " (write a 32-bit value with an L suffix)");
                // For -1 the cast gives 0xFFFFFFFF, of which the two low bytes, FF FF, are
                // written.
                AppendLE(bytes, uint32_t(v.number), 2);
            }
            bool more;
            if (!AcceptComma(more))
                return false;
            if (!more)
                return true;
        }
    }

    // PRESPARAMS id, value...: strings with their NUL, numbers as 32 bits.
    bool PresParams(PresParam &pp)
    {
        Loc loc = cur_.loc;
        if (!ULong("presentation parameter id", pp.id))
            return false;
        // Ensures that the loop below reads at least one value, since it would otherwise accept an
        // id alone.
        if (!cur_.Is(","))
            return Fail(loc, "PRESPARAMS needs a value");
        for (;;) {
            bool more;
            if (!AcceptComma(more))
                return false;
            if (!more)
                return true;
            Loc vloc = cur_.loc;
            Value v;
            if (!pp_.Defs().EvalOperand(*this, v))
                return false;
            if (v.isString) {
                pp.bytes.insert(pp.bytes.end(), v.text.begin(), v.text.end());
                pp.bytes.push_back(0);
            } else {
                if (v.number < INT32_MIN || v.number > int64_t(UINT32_MAX))
                    return Fail(vloc, "PRESPARAMS value out of range: " + std::to_string(v.number));
                // Four bytes with or without an L suffix, unlike CTLDATA: 5 gives 05 00 00 00.
                AppendLE(pp.bytes, uint32_t(v.number), 4);
            }
        }
    }

    // ---- HELPTABLE, HELPSUBTABLE

    bool HelpTableStatement(Loc loc)
    {
        HelpTable table;
        if (!Advance() || !ResourceId(table.id) || !SkipMemoryOptions() ||
            !CheckDuplicate(helpTableIds_, table.id, loc, "HELPTABLE"))
            return false;
        bool parsed = Block([&] {
            if (!cur_.Is("HELPITEM"))
                return Fail(cur_.loc, "expected HELPITEM or END, found " + Describe(cur_));
            HelpItem item;
            // All three numbers are required. They are only range-checked: whether the named
            // subtable exists in the script is not looked at.
            if (!Advance() || !UShort("window id", item.idWindow) || !Comma() ||
                !UShort("help subtable id", item.idSubtable) || !Comma() ||
                !UShort("extended help panel", item.idExtPanel))
                return false;
            table.items.push_back(item);
            return true;
        });
        if (!parsed)
            return false;
        out_.helpTables.push_back(std::move(table));
        return true;
    }

    // SUBITEMSIZE n gives each HELPSUBITEM n words: the item, its panel, and
    // words of the application's own that the help lookup does not use.
    bool HelpSubtableStatement(Loc loc)
    {
        HelpSubtable table;
        if (!Advance() || !ResourceId(table.id))
            return false;
        // Two words, the item and its panel, when SUBITEMSIZE is not given.
        int64_t size = 2;
        // SUBITEMSIZE and the memory options may be mixed in any order; if the size is repeated,
        // the last one counts.
        for (;;) {
            if (cur_.Is("SUBITEMSIZE")) {
                if (!Advance() || !Integer(2, 64, "SUBITEMSIZE", size))
                    return false;
            } else if (IsMemoryOption(cur_)) {
                if (!Advance())
                    return false;
            } else {
                break;
            }
        }
        if (!CheckDuplicate(helpSubtableIds_, table.id, loc, "HELPSUBTABLE"))
            return false;
        bool parsed = Block([&] {
            if (!cur_.Is("HELPSUBITEM"))
                return Fail(cur_.loc, "expected HELPSUBITEM or END, found " + Describe(cur_));
            HelpSubitem item;
            if (!Advance() || !UShort("item id", item.idItem) || !Comma() || !UShort("help panel", item.idPanel))
                return false;
            // The extra words are parsed and range-checked, then dropped. Size 2 reads none and
            // size 4 reads two; with too few, Comma fails on the next token.
            for (int64_t i = 2; i < size; ++i) {
                uint16_t extra;
                if (!Comma() || !UShort("help subitem word", extra))
                    return false;
            }
            // Without this, a surplus word would surface as a puzzling "expected HELPSUBITEM" at
            // the comma.
            if (cur_.Is(","))
                return Fail(cur_.loc, "more words than SUBITEMSIZE " + std::to_string(size));
            table.items.push_back(item);
            return true;
        });
        if (!parsed)
            return false;
        out_.helpSubtables.push_back(std::move(table));
        return true;
    }

    // ---- STRINGTABLE

    bool StringTableStatement()
    {
        if (!Advance() || !SkipMemoryOptions())
            return false;
        // Strings go straight into the script's single list, and stringIds_ lasts for the whole
        // parse, so an id must be unique across all STRINGTABLE statements, not just within one.
        return Block([&] {
            Loc loc = cur_.loc;
            StringEntry entry;
            bool comma;
            // The comma between id and text is optional: both 1 "Open" and 1, "Open" are accepted.
            if (!ResourceId(entry.id) || !AcceptComma(comma) || !StringOnly("a STRINGTABLE text", entry.text) ||
                !CheckDuplicate(stringIds_, entry.id, loc, "string"))
                return false;
            out_.strings.push_back(std::move(entry));
            return true;
        });
    }

    // ---- ICON, POINTER, BITMAP, RCINCLUDE

    bool BinaryStatement(const std::string &keyword, Loc loc)
    {
        Binary binary;
        binary.type = keyword == "BITMAP" ? 2 : 1; // RT_BITMAP, RT_POINTER
        std::string file;
        if (!Advance() || !ResourceId(binary.id) || !SkipMemoryOptions())
            return false;
        Loc fileLoc = cur_.loc;
        // Checked before evaluating, so an unquoted name such as app.ico gets a message about
        // quotes instead of an expression error. A define is accepted if it stands for a string.
        bool named = cur_.kind == TokKind::String ||
                     (cur_.kind == TokKind::Ident && pp_.Defs().IsStringDefine(cur_.text, fileLoc));
        // An error already in the sink stays the one reported.
        if (!named)
            return errors_.Failed() ? false : Fail(fileLoc, "expected a file name in quotes, found " + Describe(cur_));
        if (!StringOnly("a file name", file))
            return false;
        // ICON and POINTER are stored with the same type, so they share one set of ids; bitmaps
        // have their own.
        auto &seen = binary.type == 2 ? bitmapIds_ : pointerIds_;
        // Done before the file is read, so a duplicate is reported even when its file is missing.
        if (!CheckDuplicate(seen, binary.id, loc, binary.type == 2 ? "BITMAP" : "ICON/POINTER"))
            return false;
        if (!pp_.ReadEmbedded(file, fileLoc, binary.bytes))
            return false;
        if (binary.bytes.size() > UINT32_MAX)
            return Fail(fileLoc, "file too large");
        out_.binaries.push_back(std::move(binary));
        return true;
    }

    bool RcIncludeStatement()
    {
        if (!Advance())
            return false;
        // Only a literal string is taken here; unlike BinaryStatement, a define that names a
        // string is not accepted.
        if (cur_.kind != TokKind::String)
            return Fail(cur_.loc, "RCINCLUDE needs a file name in quotes");
        // Copied before IncludeScript runs. The parser must not advance first: the token after the
        // name would then already be in cur_, ahead of the included script's tokens.
        std::string name = cur_.text;
        Loc loc = cur_.loc;
        // The included script's tokens come next, before the rest of this one.
        return pp_.IncludeScript(name, loc) && Advance();
    }

    Preprocessor &pp_;
    ErrorSink &errors_;
    Script &out_;
    Token cur_;
    std::map<uint32_t, Loc> menuIds_, accelIds_, dialogIds_, helpTableIds_, helpSubtableIds_, stringIds_,
        pointerIds_, bitmapIds_;
};

} // namespace

// Opens the script, parses it and returns either the finished script or the first error. The
// preprocessor and the parser report into the same ErrorSink, so whichever failed first decides
// the message.
CompileResult CompileScript(const std::filesystem::path &scriptPath, const Options &options, FileReader &reader)
{
    ErrorSink errors;
    Preprocessor pp(options, reader, errors);
    Script script;
    bool ok = pp.OpenScript(scriptPath);
    if (ok) {
        Parser parser(pp, errors, script);
        ok = parser.ParseAll();
    }
    CompileResult result;
    // Both are tested, so an error recorded without a false return still fails the compile. A
    // partly filled script is never handed out.
    if (ok && !errors.Failed()) {
        // Read after parsing, once the files pulled in along the way are known.
        script.dependencies = pp.Dependencies();
        result.script = std::move(script);
        return result;
    }
    Loc loc = errors.Where();
    bool known = errors.Failed() && (loc.line != 0);
    result.error.file = known ? pp.FileName(loc.file) : scriptPath.string();
    result.error.line = known ? loc.line : 0;
    // The fallback covers a step that returned false without recording anything, so the message is
    // not left blank.
    result.error.message = errors.Failed() ? errors.Message() : "compile failed";
    return result;
}

} // namespace pm::rc
