// Values of the packed-text code tables.
#include "language/detail/EntryPacking.h"

namespace language::detail {

// Data bits of each class sit below its header (the leading 1 bits and the 0
// after them); the first character takes the high field, each successor four
// bits. Classes 5 to 8 trade characters for a wider first field.
const PackedCodeClass kPackedCodeClasses[8] = {
    {1, 1, {0}, {0x3F}},                                                   // 10xxxxxx
    {2, 3, {8, 4, 0}, {0x1F, 0xF, 0xF}},                                   // 110xxxxx +1
    {3, 5, {16, 12, 8, 4, 0}, {0xF, 0xF, 0xF, 0xF, 0xF}},                  // 1110xxxx +2
    {4, 7, {24, 20, 16, 12, 8, 4, 0}, {0x7, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF}},  // 11110xxx +3
    {2, 2, {4, 0}, {0x3F, 0xF}},                                           // 111110xx +1
    {3, 4, {12, 8, 4, 0}, {0x1F, 0xF, 0xF, 0xF}},                          // 1111110x +2
    {4, 5, {18, 14, 10, 6, 2}, {0x3F, 0xF, 0xF, 0xF, 0xF}},                // 11111110 +3
    {4, 6, {20, 16, 12, 8, 4, 0}, {0xF, 0xF, 0xF, 0xF, 0xF, 0xF}},         // 11111111 +3
};

const char kPackedFirstChars[64] = {
    ' ', 'e', 't', 'a', 'o', 'i', 'n', 's', 'r', 'h', 'l', 'd', 'c', 'u', 'm', 'f',
    'p', 'g', 'w', 'y', 'b', 'v', 'k', 'x', 'j', 'q', 'z', ',', '-', '\'', '.', '(',
    'E', 'T', 'A', 'O', 'I', 'N', 'S', 'R', 'H', 'L', 'D', 'C', 'U', 'M', 'F', 'P',
    'G', 'W', 'Y', 'B', 'V', 'K', 'X', 'J', 'Q', 'Z', ')', '0', '1', '2', '/', '&',
};

char PackedSuccessor(uint8_t previous, unsigned index) {
  // A word list is mostly lower-case words separated by ", ": after a blank
  // or a separator come the usual first letters of words, after anything else
  // the usual letters inside words and the separators.
  static const char kAfterSeparator[17] = "tscapbdmfrhgliew";
  static const char kInsideWord[17] = "e, aionrtslcdhug";
  const bool separator = previous == ' ' || previous == ',' || previous == '-' || previous == '(';
  return (separator ? kAfterSeparator : kInsideWord)[index & 0xF];
}

}  // namespace language::detail
