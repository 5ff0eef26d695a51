/*
 * Turns stored annotation values into text and chooses, for comments and key phrases, between the
 * EA and the desktop's copy. AnnotationsOf looks the values up by name; MultiLineAnnotation
 * decodes the EA, encodes that text again with DesktopCopy and compares the result with the copy
 * that is stored. Decoder and encoder must therefore stay in step: a change to how either treats
 * lines makes an untouched copy look edited.
 */
#include "dos/annotations.h"

#include <algorithm>
#include <cstdint>

#include "dos/dos.h"

namespace pm::dos {

namespace {

// The caller makes sure that at + 1 lies inside v. The casts keep a byte above 0x7F from being
// sign-extended: DF FF reads as 0xFFDF.
uint16_t Word(std::string_view v, size_t at)
{
    return uint16_t(uint8_t(v[at]) | uint8_t(v[at + 1]) << 8);
}

// The length word is believed only as far as the value's own bytes go.
std::string AsciiText(std::string_view v)
{
    if (v.size() < 4)
        return {};
    return std::string(v.substr(4, std::min<size_t>(Word(v, 2), v.size() - 4)));
}

// The count word, the entries and the value's end each stop the decoding;
// a cut entry gives what it has.
std::string MvmtText(std::string_view v)
{
    std::string text;
    if (v.size() < 6)
        return text;
    size_t count = Word(v, 4);
    size_t at = 6;
    // The subtraction cannot wrap: at starts at 6 in a value of at least 6 bytes and moves on by
    // no more than what is left.
    for (size_t i = 0; i < count && v.size() - at >= 4 && Word(v, at) == EAT_ASCII; ++i) {
        size_t cbEntry = Word(v, at + 2);
        size_t cb = std::min(cbEntry, v.size() - at - 4);
        // Testing i, not text, keeps an empty first entry as a blank line.
        if (i > 0)
            text += '\n';
        text.append(v.substr(at + 4, cb));
        if (cb < cbEntry)
            break;
        at += 4 + cb;
    }
    return text;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string TagLines(std::string_view v)
{
    std::string text;
    for (size_t at = 0; at < v.size();) {
        // The last tag has no comma, so its end is the value's end. " a , ,b" gives "a" and "b",
        // the blank tag being dropped.
        size_t end = std::min(v.find(',', at), v.size());
        std::string_view tag = v.substr(at, end - at);
        while (!tag.empty() && IsBlank(tag.front()))
            tag.remove_prefix(1);
        while (!tag.empty() && IsBlank(tag.back()))
            tag.remove_suffix(1);
        if (!tag.empty()) {
            if (!text.empty())
                text += '\n';
            text.append(tag);
        }
        at = end + 1;
    }
    return text;
}

// The pointer goes into eas and lasts only as long as that entry; null tells a missing EA from an
// empty one.
const std::string *ValueOf(const EaList &eas, std::string_view name)
{
    for (const auto &ea : eas)
        if (ea.name == name)
            return &ea.value;
    return nullptr;
}

std::string MultiLineAnnotation(const EaList &eas, std::string_view eaName, std::string_view copyName, bool tags)
{
    const std::string *value = ValueOf(eas, eaName);
    std::string text = value ? MvmtText(*value) : std::string();
    const std::string *copy = ValueOf(eas, copyName);
    // An equal copy yields to the EA, which may hold more: the single phrase "red, blue" would
    // decode from the copy as two. Without the EA, text is empty and a non-empty copy wins.
    if (copy && *copy != DesktopCopy(text, tags))
        return DecodeAnnotation(*copy, tags ? AnnotationForm::DesktopTags : AnnotationForm::DesktopComment);
    return text;
}

} // namespace

std::string DecodeAnnotation(std::string_view value, AnnotationForm form)
{
    switch (form) {
    case AnnotationForm::Ascii: return AsciiText(value);
    case AnnotationForm::Mvmt: return MvmtText(value);
    case AnnotationForm::DesktopComment: return std::string(value);
    case AnnotationForm::DesktopTags: return TagLines(value);
    }
    return {};
}

std::string DesktopCopy(std::string_view text, bool tags)
{
    // A line runs to the next line feed; the whole run of CR and LF after
    // it is passed, as when the text is stored as entries.
    std::string copy;
    bool first = true;
    for (size_t at = 0; at < text.size();) {
        size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Tags drop empty lines, while a comment can keep a leading one, which is why first is
        // tracked apart from copy being empty. "a\r\n\r\nb\n" gives "a,b" as tags.
        if (!tags || !line.empty()) {
            if (!first)
                copy += tags ? ',' : '\n';
            copy.append(line);
            first = false;
        }
        at = text.find_first_not_of("\r\n", end);
        if (at == std::string_view::npos)
            break;
    }
    return copy;
}

Annotations AnnotationsOf(const EaList &eas)
{
    Annotations a;
    if (const std::string *subject = ValueOf(eas, EA_SUBJECT))
        a.subject = AsciiText(*subject);
    a.comments = MultiLineAnnotation(eas, EA_COMMENTS, EA_DESKTOPCOMMENT, false);
    a.keyPhrases = MultiLineAnnotation(eas, EA_KEYPHRASES, EA_DESKTOPTAGS, true);
    return a;
}

} // namespace pm::dos
