// Byte-level helpers shared by the DOCX and EPUB readers, which scan raw
// UTF-8 rather than parse it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace formats::detail {

// Space, tab, LF, VT, FF and CR.
inline bool IsXmlSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void AppendUtf8(std::string& out, char32_t codePoint);

// NUL and surrogates cannot stand in text: they become U+FFFD.
inline char32_t SafeCodePoint(char32_t codePoint) {
  return codePoint == 0 || (codePoint >= 0xD800 && codePoint <= 0xDFFF) ? char32_t{0xFFFD} : codePoint;
}

// The number of a character reference read the way the C library's strtoul
// reads one: leading white space and a sign allowed, digits up to the first
// other character. Nothing when no digit is read or the value passes 32
// bits; a negative value comes back negative.
std::optional<int64_t> ParseCharacterNumber(std::string_view digits, int base);

// The code point at `pos` (advanced past it); false on a malformed or
// truncated sequence.
bool NextUtf8(std::string_view text, size_t& pos, char32_t& codePoint);

// A table's rows (cell texts, "|" not yet escaped) as a Markdown table,
// shorter rows given empty cells; empty without rows. With `headerRow` the
// first row is the header; without, the header row is one of empty cells,
// which the book reads as "no header", and every row is a row of the body.
std::string MarkdownTable(const std::vector<std::vector<std::string>>& rows, bool headerRow);

}  // namespace formats::detail
