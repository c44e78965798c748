/*
 * Converts between UTF-8 bytes and code points, reads the number of a character reference, and
 * writes table rows as Markdown. The functions share no state: the decoder hands its position back
 * through its arguments, the encoder appends to the caller's string, and the other two return a
 * fresh value. The two readers report malformed input by a false or empty result, not an
 * exception, so the caller decides what to put in its place.
 */
#include "formats/detail/XmlText.h"

#include <algorithm>

namespace formats::detail {

// The ranges pick one to four bytes: U+20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::optional<int64_t> ParseCharacterNumber(std::string_view text, int base) {
  size_t i = 0;
  while (i < text.size() && IsXmlSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t value = 0;
  size_t digits = 0;
  for (; i < text.size(); ++i, ++digits) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      break;
    }
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    // Checked after each digit, so the value fits 32 bits before the next multiplication and the
    // 64-bit sum cannot wrap.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

// `pos` must be below text.size(), as the lead byte is read unchecked. On false `pos` has not
// moved, so a caller that goes on must step forward itself.
bool NextUtf8(std::string_view text, size_t& pos, char32_t& cp) {
  const auto c = static_cast<unsigned char>(text[pos]);
  size_t follow;
  if (c < 0x80) {
    cp = c;
    ++pos;
    return true;
  } else if ((c & 0xE0) == 0xC0) {
    follow = 1, cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    follow = 2, cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    follow = 3, cp = c & 0x07;
  } else {
    return false;
  }
  if (text.size() - pos <= follow) return false;
  for (size_t k = 1; k <= follow; ++k) {
    const auto b = static_cast<unsigned char>(text[pos + k]);
    if ((b & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (b & 0x3F);
  }
  pos += follow + 1;
  return true;
}

std::string MarkdownTable(const std::vector<std::vector<std::string>>& rows, bool headerRow) {
  size_t columns = 0;
  for (const auto& row : rows) columns = std::max(columns, row.size());
  if (rows.empty() || columns == 0) return {};
  auto rowMarkdown = [columns](const std::vector<std::string>& row) {
    std::string line = "|";
    for (size_t c = 0; c < columns; ++c) {
      line += ' ';
      if (c < row.size())
        for (char ch : row[c]) line += ch == '|' ? std::string("\\|") : std::string(1, ch);
      line += " |";
    }
    return line;
  };
  // Without a header row an empty vector is padded to blank cells, and the body starts at row 0
  // instead of 1.
  std::string out = rowMarkdown(headerRow ? rows[0] : std::vector<std::string>()) + "\n|";
  for (size_t c = 0; c < columns; ++c) out += " --- |";
  for (size_t r = headerRow ? 1 : 0; r < rows.size(); ++r) out += "\n" + rowMarkdown(rows[r]);
  return out;
}

}  // namespace formats::detail
