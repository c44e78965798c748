// Unicode character classes and case mapping, independent of the C locale.
// Every rule of the program that asks "is this a letter" or "what is its
// upper case" asks here, so the answers never depend on the user's locale.
#pragma once

#include <string>
#include <string_view>

namespace platform::unicode {

bool IsLetter(char32_t c);
bool IsDigit(char32_t c);          // decimal digits of any script (Nd)
bool IsAlphaNumeric(char32_t c);
bool IsUpper(char32_t c);
bool IsLower(char32_t c);
bool IsSpace(char32_t c);          // white space: Zs, tab, line ends, and the Unicode line and paragraph separators
bool IsPunctuation(char32_t c);    // general categories Pc, Pd, Ps, Pe, Pi, Pf, Po
bool IsMark(char32_t c);           // combining marks (Mn, Mc, Me)

char32_t ToUpper(char32_t c);
char32_t ToLower(char32_t c);

// Simple (one-to-one) case mapping over whole strings, surrogate pairs
// decoded; the result has the same length in UTF-16 units unless a mapping
// crosses the BMP boundary.
std::u16string ToUpper(std::u16string_view text);
std::u16string ToLower(std::u16string_view text);

}  // namespace platform::unicode
