// Tests of sfnt table reading and assembly.
#include "typeset/Sfnt.h"

#include <gtest/gtest.h>

#include "platform/AtomicFile.h"

namespace typeset {
namespace {

// Sfnt numbers are big-endian, so the high byte goes first: 0x012C becomes 01 2C.
void Put16(FontBytes& b, uint16_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void Put32(FontBytes& b, uint32_t v) {
  Put16(b, uint16_t(v >> 16));
  Put16(b, uint16_t(v));
}

// A font file whose directory lists `records` (tag, offset, length) over
// `size` bytes.
FontBytes Directory(std::vector<std::array<uint32_t, 3>> records, size_t size) {
  FontBytes b;
  Put32(b, 0x00010000);
  Put16(b, uint16_t(records.size()));
  Put16(b, 0), Put16(b, 0), Put16(b, 0);
  for (const auto& r : records) Put32(b, r[0]), Put32(b, 0), Put32(b, r[1]), Put32(b, r[2]);
  // Grows the file but never cuts into the directory, even when size is smaller than it.
  b.resize(std::max(b.size(), size), 0xAB);
  return b;
}

struct NameEntry {
  uint16_t platform, encoding, language, nameId;
  std::string bytes;
};

// Builds a format 0 name table: a 6-byte header, 12 bytes per record, then all strings joined. The
// header gives the start of the strings, 18 for one record, and each record's offset counts from
// there.
FontTable NameTable(const std::vector<NameEntry>& entries) {
  FontBytes b;
  Put16(b, 0);
  Put16(b, uint16_t(entries.size()));
  Put16(b, uint16_t(6 + 12 * entries.size()));
  std::string strings;
  for (const NameEntry& e : entries) {
    Put16(b, e.platform), Put16(b, e.encoding), Put16(b, e.language), Put16(b, e.nameId);
    // The offset is the length joined so far, so it must be read before this entry is appended.
    Put16(b, uint16_t(e.bytes.size())), Put16(b, uint16_t(strings.size()));
    strings += e.bytes;
  }
  b.insert(b.end(), strings.begin(), strings.end());
  return {MakeTableTag('n', 'a', 'm', 'e'), b};
}

std::string Utf16Be(std::string_view ascii) {
  std::string out;
  for (char c : ascii) out += '\0', out += c;
  return out;
}

TEST(Sfnt, ParseRejectsBrokenFiles) {
  const uint32_t kGlyf = MakeTableTag('g', 'l', 'y', 'f');
  // Two records need 12 + 2 * 16 = 44 bytes, so 40 hold just the first. In the next case the
  // second table ends at 48 + 10 = 58, past 52. In the last, offset plus length wraps to 0x10 in
  // 32 bits, so the bounds check must not add them that way.
  const struct {
    FontBytes file;
    const char* error;
    size_t tablesKept;
  } cases[] = {
      {FontBytes(5, 0), "truncated sfnt header", 0},
      {FontBytes{'t', 't', 'c', 'f', 0, 1, 0, 0}, "font collection, not a single font", 0},
      {Directory({}, 12), "bad table count", 0},
      {[] { auto b = Directory({}, 12); b[4] = 0x01, b[5] = 0x2C; return b; }(), "bad table count", 0},
      {[] { auto b = Directory({{1, 0, 0}, {2, 0, 0}}, 0); b.resize(40); return b; }(),
       "truncated table directory", 1},
      {Directory({{kGlyf, 44, 4}, {kGlyf, 48, 10}}, 52), "table outside the file", 1},
      {Directory({{kGlyf, 0xFFFFFFF0u, 0x20}}, 40), "table outside the file", 0},
  };
  for (const auto& c : cases) {
    // Starts with a stale entry, so a count of 0 shows that Parse empties the list first. Tables
    // read before the error stay in it.
    std::vector<FontTable> tables{{1, {}}};
    std::string error;
    EXPECT_FALSE(SfntFile::Parse(c.file, tables, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(tables.size(), c.tablesKept) << c.error;
  }
}

TEST(Sfnt, WriteSortsTablesAndSetsChecksumAdjustment) {
  std::vector<FontTable> tables;
  for (const char* tag : {"post", "head", "OS/2", "cmap", "glyf"}) {
    // Lengths 54 and 7 are not multiples of four, so every table needs padding. The fill also puts
    // non-zero bytes where head keeps its checksum adjustment.
    FontTable t{MakeTableTag(tag[0], tag[1], tag[2], tag[3]), FontBytes(std::string_view(tag) == "head" ? 54 : 7, 0)};
    for (size_t i = 0; i < t.bytes.size(); ++i) t.bytes[i] = uint8_t(i * 37 + tag[0]);
    tables.push_back(t);
  }
  const FontBytes file = WriteSfnt(tables, false);
  // The adjustment in head is chosen to bring the sum over the whole file to this constant.
  EXPECT_EQ(SfntTableChecksum(file), 0xB1B0AFBAu);
  EXPECT_EQ(file.size() % 4, 0u);
  // For five tables the largest power of two that fits is 4, giving 4 * 16 = 64, its exponent 2,
  // and 5 * 16 - 64 = 16 for the rest.
  const FontBytes expectedHeader = {0, 1, 0, 0, 0, 5, 0, 64, 0, 2, 0, 16};
  EXPECT_EQ(FontBytes(file.begin(), file.begin() + 12), expectedHeader);

  std::vector<FontTable> back;
  ASSERT_TRUE(SfntFile::Parse(file, back));
  ASSERT_EQ(back.size(), 5u);
  for (size_t i = 1; i < back.size(); ++i) EXPECT_LT(back[i - 1].tag, back[i].tag);
  const FontTable* post = FindFontTable(back, MakeTableTag('p', 'o', 's', 't'));
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(post->bytes, tables[0].bytes);  // unpadded length kept

  const FontBytes cff = WriteSfnt({tables[0]}, true);
  EXPECT_EQ(std::string(cff.begin(), cff.begin() + 4), "OTTO");
}

TEST(Sfnt, ChecksumPadsLastWord) {
  EXPECT_EQ(SfntTableChecksum(FontBytes{}), 0u);
  // The odd byte counts as 0x80000000, padded with zeros on the right.
  EXPECT_EQ(SfntTableChecksum(FontBytes{0, 0, 0, 1, 0x80}), 0x80000001u);
  // The sum wraps at 32 bits: 0xFFFFFFFF + 2 = 1.
  EXPECT_EQ(SfntTableChecksum(FontBytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 2}), 1u);
}

TEST(Sfnt, ReadPostScriptName) {
  const auto name = [](std::vector<NameEntry> entries) {
    return ReadPostScriptName({NameTable(entries)});
  };
  EXPECT_EQ(name({{1, 0, 0, 6, "Mac Name-1"}}), "MacName-1");
  // A Windows entry wins over a Mac one that stands earlier; a blank one, as in the next case, is
  // passed over.
  EXPECT_EQ(name({{1, 0, 0, 6, "Mac"}, {3, 1, 0x409, 6, Utf16Be("Win Name")}}), "WinName");
  EXPECT_EQ(name({{3, 1, 0x409, 6, Utf16Be("  ")}, {0, 3, 0, 6, Utf16Be("Uni")}}), "Uni");
  EXPECT_EQ(name({{1, 0, 0, 6, "First"}, {1, 0, 0, 6, "Second"}}), "First");
  EXPECT_EQ(name({{3, 1, 0x409, 1, Utf16Be("Family")}}), "");
  EXPECT_EQ(ReadPostScriptName({}), "");
  // A record count larger than the table ends the search with nothing.
  FontTable cut = NameTable({{1, 0, 0, 6, "Mac"}});
  // Byte 3 is the low half of the record count. Two records would need 30 bytes, but the table has
  // 21, so even the intact first record is not used.
  cut.bytes[3] = 2;
  EXPECT_EQ(ReadPostScriptName({cut}), "");
}

TEST(Sfnt, ReadFamilyName) {
  const auto family = [](std::vector<NameEntry> entries) { return ReadFamilyName({NameTable(entries)}); };
  // Language 0x409 is preferred; failing that, the first Windows entry is taken.
  EXPECT_EQ(family({{3, 1, 0x40C, 1, Utf16Be("French")}, {3, 1, 0x409, 1, Utf16Be("English")}}), u"English");
  EXPECT_EQ(family({{3, 1, 0x40C, 1, Utf16Be("French")}, {3, 1, 0x407, 1, Utf16Be("German")}}), u"French");
  EXPECT_EQ(family({{1, 0, 0, 1, "Mac"}, {3, 10, 0x409, 1, Utf16Be("Ucs4")}}), u"");
  // Seven bytes hold three units; the odd last byte is dropped.
  EXPECT_EQ(family({{3, 0, 0x409, 1, Utf16Be("Sym") + "x"}}), u"Sym");
}

TEST(Sfnt, ReadsRealFontFile) {
  const auto bytes = platform::ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  std::vector<FontTable> tables;
  ASSERT_TRUE(SfntFile::Parse(bytes, tables));
  HeadTableInfo head;
  ASSERT_TRUE(ReadHeadTable(tables, head));
  EXPECT_EQ(head.unitsPerEm, 2048);
  EXPECT_EQ(ReadPostScriptName(tables), "DejaVuSans");
  EXPECT_EQ(ReadFamilyName(tables), u"DejaVu Sans");
  std::vector<uint32_t> loca;
  ASSERT_TRUE(ReadLocaOffsets(tables, loca));
  // loca has one offset more than there are glyphs, and the last marks the end of glyf.
  EXPECT_EQ(loca.back(), FindFontTable(tables, MakeTableTag('g', 'l', 'y', 'f'))->bytes.size());

  const FontBytes rebuilt = WriteSfnt(tables, false);
  EXPECT_EQ(SfntTableChecksum(rebuilt), 0xB1B0AFBAu);
  std::vector<FontTable> again;
  ASSERT_TRUE(SfntFile::Parse(rebuilt, again));
  EXPECT_EQ(again.size(), tables.size());
}

TEST(Sfnt, ReadLocaOffsetsRejectsBadTables) {
  auto font = [](int16_t format, FontBytes loca, size_t glyfSize, uint16_t glyphs) {
    FontBytes head(54, 0);
    // Fills in the fields that matter: the offset format at byte 50 of head and the glyph count at
    // byte 4 of maxp.
    head[50] = uint8_t(format >> 8), head[51] = uint8_t(format);
    FontBytes maxp = {0, 0, 0x50, 0, uint8_t(glyphs >> 8), uint8_t(glyphs)};
    return std::vector<FontTable>{{MakeTableTag('h', 'e', 'a', 'd'), head},
                                  {MakeTableTag('m', 'a', 'x', 'p'), maxp},
                                  {MakeTableTag('l', 'o', 'c', 'a'), loca},
                                  {MakeTableTag('g', 'l', 'y', 'f'), FontBytes(glyfSize, 0)}};
  };
  std::vector<uint32_t> offsets;
  // Short offsets are stored halved: 5 and 6 stand for 10 and 12.
  ASSERT_TRUE(ReadLocaOffsets(font(0, {0, 0, 0, 5, 0, 6}, 12, 2), offsets));
  EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 10, 12}));
  ASSERT_TRUE(ReadLocaOffsets(font(1, {0, 0, 0, 0, 0, 1, 0, 0}, 65536, 1), offsets));
  EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 65536}));
  EXPECT_FALSE(ReadLocaOffsets(font(0, {0, 0, 0, 5}, 12, 2), offsets));        // loca too short
  EXPECT_FALSE(ReadLocaOffsets(font(0, {0, 0, 0, 7}, 12, 1), offsets));        // beyond glyf
  EXPECT_FALSE(ReadLocaOffsets(font(0, {0, 4, 0, 2, 0, 3}, 12, 2), offsets));  // going back
  // glyf is the last table in the list, so pop_back removes it.
  auto noGlyf = font(0, {0, 0, 0, 0}, 0, 1);
  noGlyf.pop_back();
  EXPECT_FALSE(ReadLocaOffsets(noGlyf, offsets));
}

}  // namespace
}  // namespace typeset
