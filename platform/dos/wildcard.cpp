#include "dos/wildcard.h"

namespace pm::dos {

namespace {

// Length of the UTF-8 sequence that starts with byte c; a stray continuation
// or invalid byte counts as one character.
size_t SequenceLength(unsigned char c)
{
    if (c >= 0xF0 && c <= 0xF4)
        return 4;
    if (c >= 0xE0)
        return c <= 0xEF ? 3 : 1;
    if (c >= 0xC2)
        return 2;
    return 1;
}

size_t CharLength(std::string_view s, size_t i)
{
    size_t n = SequenceLength((unsigned char)s[i]);
    if (i + n > s.size())
        return 1;
    for (size_t k = 1; k < n; ++k) {
        if (((unsigned char)s[i + k] & 0xC0) != 0x80)
            return 1;
    }
    return n;
}

// Iterative matching with one backtracking point per '*': linear in
// practice and never exponential, whatever the mask.
bool Match(std::string_view mask, std::string_view name)
{
    size_t m = 0, n = 0;
    size_t starMask = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starMask = ++m;
            starName = n;
        } else if (m < mask.size() && mask[m] == '?') {
            ++m;
            n += CharLength(name, n);
        } else if (m < mask.size() && FoldCase(mask[m]) == FoldCase(name[n])) {
            ++m;
            ++n;
        } else if (starMask != std::string_view::npos) {
            m = starMask;
            starName += CharLength(name, starName);
            n = starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

} // namespace

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    }
    return true;
}

bool HasWildcards(std::string_view mask)
{
    return mask.find_first_of("*?") != std::string_view::npos;
}

bool MatchWildcard(std::string_view mask, std::string_view name)
{
    if (mask.empty())
        return false;
    if (Match(mask, name))
        return true;
    // "x.*" also stands for names without an extension.
    if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*")
        return Match(mask.substr(0, mask.size() - 2), name);
    return false;
}

} // namespace pm::dos
