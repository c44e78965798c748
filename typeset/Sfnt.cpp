// Reading and assembling sfnt font programs.
#include "typeset/Sfnt.h"

#include <algorithm>

namespace typeset {
namespace {

// The readers and writers here do no bounds check of their own: the caller must have made sure
// that two bytes (four for the 32-bit ones) exist from `at` on.
uint16_t U16(std::span<const uint8_t> b, size_t at) { return uint16_t((b[at] << 8) | b[at + 1]); }
uint32_t U32(std::span<const uint8_t> b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}
void PutU16(FontBytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}
void PutU32(FontBytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

// Always answers false, so that a caller can set the cause and leave in one statement; a null
// `error` drops the text.
bool Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

constexpr uint32_t kHead = MakeTableTag('h', 'e', 'a', 'd');
constexpr uint32_t kName = MakeTableTag('n', 'a', 'm', 'e');
// Bounds the work on a table that claims more records; those beyond the limit are ignored, not
// treated as an error.
constexpr size_t kMaxNameRecords = 4096;

// One name record, with its string located in the table (or not).
struct NameRecord {
  uint16_t platform, encoding, language, nameId;
  bool stringInside;
  std::span<const uint8_t> string;
};

// Walks the name records of the name table, calling `visit` for each until it
// answers false. Answers false when a record does not fit in the table.
template <typename Visit>
bool WalkNameRecords(const std::vector<FontTable>& tables, Visit visit) {
  const FontTable* name = FindFontTable(tables, kName);
  // A name table that is absent or shorter than its 6-byte header counts as one without records,
  // hence true and not false.
  if (!name || name->bytes.size() < 6) return true;
  std::span<const uint8_t> t(name->bytes);
  const size_t count = std::min<size_t>(U16(t, 2), kMaxNameRecords);
  const size_t stringOffset = U16(t, 4);
  for (size_t i = 0; i < count; ++i) {
    // Records of 12 bytes follow the 6-byte header, so record 2 starts at 6 + 24 = 30.
    const size_t at = 6 + 12 * i;
    if (at + 12 > t.size()) return false;
    NameRecord r{U16(t, at), U16(t, at + 2), U16(t, at + 4), U16(t, at + 6), false, {}};
    const size_t length = U16(t, at + 8);
    const size_t start = stringOffset + U16(t, at + 10);
    // A string that leaves the table does not end the walk: the record is still visited with
    // stringInside false, and the visitor must test that before using `string`.
    if (start + length <= t.size()) {
      r.stringInside = true;
      r.string = t.subspan(start, length);
    }
    if (!visit(r)) break;
  }
  return true;
}

}  // namespace

bool SfntFile::Parse(std::span<const uint8_t> file, std::vector<FontTable>& tables, std::string* error) {
  tables.clear();
  // Six bytes reach just past the table count. The rest of the 12-byte header is not read, and the
  // check of each directory entry covers a file that ends inside it.
  if (file.size() < 6) return Fail(error, "truncated sfnt header");
  if (U32(file, 0) == MakeTableTag('t', 't', 'c', 'f')) return Fail(error, "font collection, not a single font");
  const size_t count = U16(file, 4);
  if (count < 1 || count > 256) return Fail(error, "bad table count");
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 12 + 16 * i;
    if (at + 16 > file.size()) return Fail(error, "truncated table directory");
    const size_t offset = U32(file, at + 8);
    const size_t length = U32(file, at + 12);
    // The length is compared with the room left after `offset`, because offset + length could wrap
    // where size_t has 32 bits. The first test keeps the subtraction from going below zero.
    if (offset > file.size() || length > file.size() - offset) return Fail(error, "table outside the file");
    const auto bytes = file.subspan(offset, length);
    // The bytes are copied, so the tables stay valid after the caller releases `file`.
    tables.push_back({U32(file, at), FontBytes(bytes.begin(), bytes.end())});
  }
  return true;
}

const FontTable* FindFontTable(const std::vector<FontTable>& tables, uint32_t tag) {
  for (const FontTable& t : tables) {
    if (t.tag == tag) return &t;
  }
  return nullptr;
}

bool ReadHeadTable(const std::vector<FontTable>& tables, HeadTableInfo& info) {
  const FontTable* head = FindFontTable(tables, kHead);
  if (!head || head->bytes.size() < 54) return false;
  std::span<const uint8_t> b(head->bytes);
  info.unitsPerEm = U16(b, 18);
  info.xMin = int16_t(U16(b, 36));
  info.yMin = int16_t(U16(b, 38));
  info.xMax = int16_t(U16(b, 40));
  info.yMax = int16_t(U16(b, 42));
  info.indexToLocFormat = int16_t(U16(b, 50));
  return true;
}

bool ReadLocaOffsets(const std::vector<FontTable>& tables, std::vector<uint32_t>& offsets) {
  offsets.clear();
  const FontTable* loca = FindFontTable(tables, MakeTableTag('l', 'o', 'c', 'a'));
  const FontTable* glyf = FindFontTable(tables, MakeTableTag('g', 'l', 'y', 'f'));
  const FontTable* maxp = FindFontTable(tables, MakeTableTag('m', 'a', 'x', 'p'));
  HeadTableInfo head;
  if (!loca || !glyf || !maxp || maxp->bytes.size() < 6 || !ReadHeadTable(tables, head)) return false;
  // One more than the glyph count, since glyph i spans offsets i to i + 1 and the last glyph needs
  // an end too.
  const size_t count = size_t(U16(maxp->bytes, 4)) + 1;
  const bool longOffsets = head.indexToLocFormat != 0;
  std::span<const uint8_t> l(loca->bytes);
  if (count * (longOffsets ? 4 : 2) > l.size()) return false;
  offsets.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // The short format stores half of each offset, so a stored 0x0010 means byte 32.
    const uint32_t offset = longOffsets ? U32(l, 4 * i) : uint32_t(U16(l, 2 * i)) * 2;
    // Equal neighbours pass, as they mark a glyph without an outline. Only a step backwards or
    // past glyf rejects the table, and then no partial list is left.
    if (offset > glyf->bytes.size() || (!offsets.empty() && offset < offsets.back())) {
      offsets.clear();
      return false;
    }
    offsets.push_back(offset);
  }
  return true;
}

std::string ReadPostScriptName(const std::vector<FontTable>& tables) {
  std::string unicodeName;
  std::string macName;
  const bool fits = WalkNameRecords(tables, [&](const NameRecord& r) {
    if (r.nameId != 6 || !r.stringInside) return true;
    if (r.platform == 3 || r.platform == 0) {
      if (r.string.size() < 2) return true;
      // Big-endian UTF-16 units; an odd last byte is ignored.
      for (size_t i = 0; i + 1 < r.string.size(); i += 2) {
        const uint16_t unit = U16(r.string, i);
        if (unit >= 33 && unit <= 126) unicodeName += char(unit);
      }
      // The walk stops at the first record that yields a usable character; one that is filtered
      // down to nothing lets later records try.
      return unicodeName.empty();
    }
    // The Macintosh name is only kept in reserve and the walk goes on, because a Windows or
    // Unicode record may still follow.
    if (r.platform == 1 && macName.empty()) {
      for (uint8_t b : r.string) {
        if (b >= 33 && b <= 126) macName += char(b);
      }
    }
    return true;
  });
  // A cut-off record reached before the walk stops also discards a Macintosh name found earlier.
  if (!fits) return {};
  return unicodeName.empty() ? macName : unicodeName;
}

std::u16string ReadFamilyName(const std::vector<FontTable>& tables) {
  std::u16string first;
  std::u16string english;
  bool foundEnglish = false;
  const bool fits = WalkNameRecords(tables, [&](const NameRecord& r) {
    if (r.nameId != 1 || r.platform != 3 || (r.encoding != 0 && r.encoding != 1) || !r.stringInside) return true;
    std::u16string text;
    for (size_t i = 0; i + 1 < r.string.size(); i += 2) text += char16_t(U16(r.string, i));
    if (r.language == 0x0409) {
      english = std::move(text);
      foundEnglish = true;
      return false;
    }
    // Kept while looking further for US English (0x0409), which ends the walk at once.
    if (first.empty()) first = std::move(text);
    return true;
  });
  if (!fits) return {};
  return foundEnglish ? english : first;
}

uint32_t SfntTableChecksum(std::span<const uint8_t> bytes) {
  // The sum wraps modulo 2^32, as the format defines it. The bytes 00 00 00 01 80 give 1 +
  // 0x80000000 = 0x80000001.
  uint32_t sum = 0;
  size_t i = 0;
  for (; i + 4 <= bytes.size(); i += 4) sum += U32(bytes, i);
  if (i < bytes.size()) {
    uint8_t last[4] = {0, 0, 0, 0};
    std::copy(bytes.begin() + i, bytes.end(), last);
    sum += U32(last, 0);
  }
  return sum;
}

FontBytes WriteSfnt(std::vector<FontTable> tables, bool cffOutlines) {
  // Stable, so tables that share a tag keep the order they were given in.
  std::stable_sort(tables.begin(), tables.end(),
                   [](const FontTable& a, const FontTable& b) { return a.tag < b.tag; });
  if (tables.size() > 256) tables.resize(256);
  const uint16_t count = uint16_t(tables.size());
  // Ends as the whole part of log2(count). For 10 tables selector is 3, searchRange 16 * 8 = 128
  // and the last header field 160 - 128 = 32.
  uint16_t selector = 0;
  while (count >= (2u << selector)) ++selector;
  const uint16_t searchRange = count ? uint16_t(16u << selector) : 16;

  size_t size = 12 + 16 * size_t(count);
  // Each table takes a multiple of four bytes, so 5 bytes occupy 8; the zero fill of `out`
  // supplies the padding.
  for (const FontTable& t : tables) size += (t.bytes.size() + 3) & ~size_t(3);
  FontBytes out(size, 0);
  PutU32(out, 0, cffOutlines ? MakeTableTag('O', 'T', 'T', 'O') : 0x00010000u);
  PutU16(out, 4, count);
  PutU16(out, 6, searchRange);
  PutU16(out, 8, selector);
  PutU16(out, 10, uint16_t(16 * count - searchRange));

  size_t offset = 12 + 16 * size_t(count);
  size_t headOffset = 0;
  for (size_t i = 0; i < count; ++i) {
    FontTable& t = tables[i];
    const bool isHead = t.tag == kHead && t.bytes.size() >= 12;
    if (isHead) {
      // Both the head table's own checksum and that of the whole file are defined with this field
      // at zero, so it is cleared before either is taken.
      std::fill(t.bytes.begin() + 8, t.bytes.begin() + 12, 0);
      headOffset = offset;
    }
    const size_t at = 12 + 16 * i;
    PutU32(out, at, t.tag);
    PutU32(out, at + 4, SfntTableChecksum(t.bytes));
    PutU32(out, at + 8, uint32_t(offset));
    // The directory holds the true length, without the padding.
    PutU32(out, at + 12, uint32_t(t.bytes.size()));
    std::copy(t.bytes.begin(), t.bytes.end(), out.begin() + offset);
    offset += (t.bytes.size() + 3) & ~size_t(3);
  }
  // Must come last, as the sum covers the header, the directory and every table. With the
  // adjustment stored, the whole file sums to 0xB1B0AFBA. Zero can stand for "no head table"
  // because table data never starts before byte 28.
  if (headOffset) PutU32(out, headOffset + 8, 0xB1B0AFBAu - SfntTableChecksum(out));
  return out;
}

}  // namespace typeset
