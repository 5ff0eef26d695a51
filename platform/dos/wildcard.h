// Name comparison as the emulated file system does it: without regard to
// ASCII case, and the OS/2 wildcards '*' and '?'. Thread-safe: pure functions.
#pragma once

#include <string_view>

namespace pm::dos {

inline char FoldCase(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// True when the names are equal without regard to ASCII case.
bool EqualNoCase(std::string_view a, std::string_view b);

// True when the mask holds '*' or '?'.
bool HasWildcards(std::string_view mask);

// True when name matches mask: '*' stands for any run of characters (dots
// included), '?' for exactly one character (a whole UTF-8 sequence), other
// characters for themselves without regard to ASCII case. A mask ending in
// ".*" also matches the names that match the part before it ("*.*" and
// "name.*" match "name"). An empty mask matches nothing.
bool MatchWildcard(std::string_view mask, std::string_view name);

} // namespace pm::dos
