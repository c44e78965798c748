// Synthetic shaped items for the line-breaker tests: every letter 5 pt wide,
// every space 3 pt (its space width 3 pt), hyphens 2 pt, size 10 pt.
#pragma once

#include <string>
#include <vector>

#include "typeset/compose/LineBreaking.h"
#include "typeset/compose/Shaper.h"

namespace typeset::test {

inline std::vector<ShapedItem> LineItems(std::u16string_view text) {
  std::vector<ShapedItem> items;
  for (const char16_t c : text) {
    ShapedItem item{c, 5, 3, 10, 2, false};
    if (c == u' ') item.advance = 3;
    if (c == 0xAD || c == 0x2028) item.advance = 0;
    items.push_back(item);
  }
  return items;
}

// Hyphenation bits from marks: '|' in `marks` after a letter allows a hyphen
// after it; the marks are removed from the text.
inline std::vector<bool> HyphenMarks(std::u16string& text) {
  std::vector<bool> bits;
  std::u16string plain;
  for (const char16_t c : text) {
    if (c == u'|') {
      if (!bits.empty()) bits.back() = true;
      continue;
    }
    plain += c;
    bits.push_back(false);
  }
  text = plain;
  return bits;
}

inline LineWidthFunction Width(double w) {
  return [w](size_t) { return w; };
}

}  // namespace typeset::test
