// The code tables of packed entry texts: eight code classes chosen by the
// number of leading 1 bits of a group's lead byte, a first-character table
// and a successor table of 16 characters per preceding character.
#pragma once

#include <cstdint>

namespace language::detail {

struct PackedCodeClass {
  uint8_t length;     // group length in bytes, lead byte included
  uint8_t chars;      // characters the group produces
  uint8_t shift[7];   // per character, applied to the group read big-endian
  uint8_t mask[7];
};

// Indexed by the number of leading 1 bits of the lead byte minus one.
extern const PackedCodeClass kPackedCodeClasses[8];
// 64 characters, most frequent first.
extern const char kPackedFirstChars[64];
// The character at `index` (0 to 15) of the successors of `previous`.
char PackedSuccessor(uint8_t previous, unsigned index);

}  // namespace language::detail
