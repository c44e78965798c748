// The combining marks that stay with the character before them: the blocks
// of combining diacritical marks (U+0300–U+036F, its extended and
// supplement blocks, the marks for symbols U+20D0–U+20FF and the half marks
// U+FE20–U+FE2F). Shaping keeps them in their base's cluster and pieces,
// and a drop cap is never split from one.
#pragma once

namespace typeset {

// Most text is below the first block, and is answered by one comparison.
constexpr bool IsCombiningMark(char32_t c) {
  return c >= 0x0300 && (c <= 0x036F || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
                         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F));
}

}  // namespace typeset
