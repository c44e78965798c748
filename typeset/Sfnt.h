// TrueType/OpenType font programs as lists of tables: reading a file's table
// directory, the head, loca and name readers, table checksums, and assembling
// a list of tables back into a standalone font file. Pure functions on bytes;
// every read is bounds-checked; safe on any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace typeset {

using FontBytes = std::vector<uint8_t>;

// Tag of a table from its four letters, equal to the big-endian value stored
// in a table directory.
constexpr uint32_t MakeTableTag(char a, char b, char c, char d) {
  return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
         uint32_t(uint8_t(d));
}

struct FontTable {
  uint32_t tag = 0;
  FontBytes bytes;
};

struct HeadTableInfo {
  uint16_t unitsPerEm = 0;
  int16_t xMin = 0;
  int16_t yMin = 0;
  int16_t xMax = 0;
  int16_t yMax = 0;
  int16_t indexToLocFormat = 0;
};

// The bytes of one font file.
class SfntFile {
 public:
  // Reads the table directory of `file` into `tables` (emptied first), in
  // directory order. On failure answers false with the cause in `error`
  // ("truncated sfnt header", "font collection, not a single font", "bad table
  // count", "truncated table directory", "table outside the file"); tables
  // read before the failure stay in the list.
  static bool Parse(std::span<const uint8_t> file, std::vector<FontTable>& tables,
                    std::string* error = nullptr);
};

// The first table with that tag, or nullptr.
const FontTable* FindFontTable(const std::vector<FontTable>& tables, uint32_t tag);

// False when there is no head table of at least 54 bytes.
bool ReadHeadTable(const std::vector<FontTable>& tables, HeadTableInfo& info);

// numGlyphs + 1 byte offsets into glyf; false unless head, maxp, loca and glyf
// are present and every offset lies in loca, within glyf and not below the
// one before.
bool ReadLocaOffsets(const std::vector<FontTable>& tables, std::vector<uint32_t>& offsets);

// Name ID 6, printable ASCII (33-126) only; Windows and Unicode records win
// over a Macintosh one. Empty when there is none.
std::string ReadPostScriptName(const std::vector<FontTable>& tables);

// Name ID 1 of a Windows record (encoding 0 or 1); US English wins, else the
// first non-empty one. Empty when there is none.
std::u16string ReadFamilyName(const std::vector<FontTable>& tables);

// Sum of big-endian 32-bit words, a last partial word padded with zeros.
uint32_t SfntTableChecksum(std::span<const uint8_t> bytes);

// A standalone font file of at most 256 tables sorted by tag, with correct
// table checksums and the head table's checkSumAdjustment. `cffOutlines`
// selects the "OTTO" version tag.
FontBytes WriteSfnt(std::vector<FontTable> tables, bool cffOutlines);

}  // namespace typeset
