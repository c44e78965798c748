// Tests of glyf subsetting and PDF font descriptors.
#include "typeset/pdf/FontSubset.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "TestFonts.h"
#include "typeset/SystemFonts.h"

namespace typeset {
namespace {

// Runs real installed fonts through SubsetGlyfFont and parses the bytes it returns, so the checks
// look at the finished font rather than at the subsetter's own state. Each test reads its tables
// from disk again and shares nothing with the others. The failure cases damage copies of those
// tables in memory before subsetting. The descriptor test needs no font: it fills in metrics by
// hand and compares the PDF text written from them.
std::vector<FontTable> ReadTables(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The parentheses around the first iterator keep this from being parsed as a function
  // declaration. Stream buffer iterators copy raw bytes and skip no whitespace.
  const FontBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<FontTable> tables;
  EXPECT_TRUE(SfntFile::Parse(bytes, tables)) << path;
  return tables;
}

// The glyph ids that have outline data in a font.
std::vector<uint16_t> GlyphsWithData(const FontBytes& font) {
  std::vector<FontTable> tables;
  EXPECT_TRUE(SfntFile::Parse(font, tables));
  std::vector<uint32_t> offsets;
  EXPECT_TRUE(ReadLocaOffsets(tables, offsets));
  std::vector<uint16_t> glyphs;
  // The table has one offset more than there are glyphs. Writing g + 1 on the left also keeps an
  // empty list from wrapping below zero.
  for (size_t g = 0; g + 1 < offsets.size(); ++g) {
    // Equal neighbouring offsets mean a glyph without an outline.
    if (offsets[g + 1] > offsets[g]) glyphs.push_back(uint16_t(g));
  }
  return glyphs;
}

// Reads exactly four characters, so shorter tags must be padded with spaces, as in "cvt ".
uint32_t Tag(const char* t) { return MakeTableTag(t[0], t[1], t[2], t[3]); }

TEST(FontSubset, KeepsCompositeComponentsAndNotdef) {
  const auto tables = ReadTables(test::InstalledFonts() / "LiberationSerif-Regular.ttf");
  FontBytes subset;
  std::string error;
  // 171 is eacute, a composite of e (72) and acute (118); 60000 is past the end.
  ASSERT_TRUE(SubsetGlyfFont(tables, {171, 60000}, subset, &error)) << error;
  // Glyphs keep their original ids, and the unused ones between them become empty entries. The id
  // past the end is ignored without failing the call.
  EXPECT_EQ(GlyphsWithData(subset), (std::vector<uint16_t>{72, 118, 171}));  // .notdef is empty here

  std::vector<FontTable> out;
  ASSERT_TRUE(SfntFile::Parse(subset, out));
  std::vector<uint32_t> tags;
  for (const FontTable& t : out) tags.push_back(t.tag);
  for (const char* kept : {"OS/2", "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "post", "prep"}) {
    EXPECT_NE(FindFontTable(out, Tag(kept)), nullptr) << kept;
  }
  for (const char* dropped : {"cmap", "name", "kern", "GSUB", "GPOS"}) {
    EXPECT_EQ(FindFontTable(out, Tag(dropped)), nullptr) << dropped;
  }
  HeadTableInfo head;
  ASSERT_TRUE(ReadHeadTable(out, head));
  EXPECT_EQ(head.indexToLocFormat, 0);  // small enough for the short form
  const FontTable* post = FindFontTable(out, Tag("post"));
  // A post table of version 3 is a bare 32-byte header without glyph names. The size is asserted
  // first because the next check indexes into the bytes.
  ASSERT_EQ(post->bytes.size(), 32u);
  EXPECT_EQ(post->bytes[1], 3);
  // hmtx keeps every advance.
  EXPECT_EQ(FindFontTable(out, Tag("hmtx"))->bytes, FindFontTable(tables, Tag("hmtx"))->bytes);
  EXPECT_LT(subset.size(), 60000u);  // of about 400 KB

  // .notdef is kept even when nothing is asked for.
  FontBytes notdef;
  ASSERT_TRUE(SubsetGlyfFont(ReadTables(test::InstalledFonts() / "DejaVuSans.ttf"), {}, notdef));
  EXPECT_EQ(GlyphsWithData(notdef), std::vector<uint16_t>{0});
}

TEST(FontSubset, LargeSubsetUsesLongLoca) {
  const auto tables = ReadTables(test::InstalledFonts() / "DejaVuSans.ttf");
  std::vector<uint16_t> all(6253);
  for (size_t g = 0; g < all.size(); ++g) all[g] = uint16_t(g);
  FontBytes subset;
  ASSERT_TRUE(SubsetGlyfFont(tables, all, subset));
  std::vector<FontTable> out;
  ASSERT_TRUE(SfntFile::Parse(subset, out));
  HeadTableInfo head;
  ASSERT_TRUE(ReadHeadTable(out, head));
  EXPECT_EQ(head.indexToLocFormat, 1);
  // Short offsets are stored halved in 16 bits and reach at most 2 x 65535 = 0x1FFFE, so glyph
  // data of this size needs the long form.
  EXPECT_GE(FindFontTable(out, Tag("glyf"))->bytes.size(), 0x20000u);
  // 6253 glyphs need 6254 four-byte offsets, the last marking the end of the data.
  EXPECT_EQ(FindFontTable(out, Tag("loca"))->bytes.size(), 4u * 6254);
}

TEST(FontSubset, RefusesWhatItCannotSubset) {
  const auto base = ReadTables(test::InstalledFonts() / "LiberationSerif-Regular.ttf");
  const struct {
    const char* what;
    const char* table;  // removed, or for "composite" cut short
    const char* error;
  } cases[] = {
      {"no glyf", "glyf", "not a glyf-based font, or its head/maxp/loca/glyf are malformed"},
      {"no maxp", "maxp", "not a glyf-based font, or its head/maxp/loca/glyf are malformed"},
      {"no hmtx", "hmtx", "missing hhea or hmtx"},
      {"no hhea", "hhea", "missing hhea or hmtx"},
  };
  for (const auto& c : cases) {
    auto tables = base;
    std::erase_if(tables, [&](const FontTable& t) { return t.tag == Tag(c.table); });
    // Starts out filled, so that finding it empty shows a failed call clears its output.
    FontBytes out{1, 2, 3};
    std::string error;
    EXPECT_FALSE(SubsetGlyfFont(tables, {36}, out, &error)) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }

  // A composite glyph whose second component record is cut off: the loca
  // entry of glyph 171 is moved to 12 bytes before glyph 172, where a header
  // and one flags word with "more components" are written.
  auto tables = base;
  std::vector<uint32_t> offsets;
  // Read before the loop, which overwrites loca; both edits below rely on the original start of
  // glyph 172.
  ASSERT_TRUE(ReadLocaOffsets(tables, offsets));
  for (FontTable& t : tables) {
    if (t.tag == Tag("glyf")) {
      // The leading 0xFFFF is a contour count of -1, which marks a composite. Ten header bytes and
      // the two of flags use up all twelve, leaving no room for a component's glyph id.
      const uint8_t glyph[12] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x20};
      std::copy(std::begin(glyph), std::end(glyph), t.bytes.begin() + offsets[172] - 12);
    }
    if (t.tag == Tag("loca")) {  // long form
      const uint32_t at = offsets[172] - 12;
      // Offsets are big-endian: i = 0 writes the top byte, i = 3 the lowest.
      for (int i = 0; i < 4; ++i) t.bytes[4 * 171 + i] = uint8_t(at >> (24 - 8 * i));
    }
  }
  FontBytes out;
  std::string error;
  EXPECT_FALSE(SubsetGlyfFont(tables, {171}, out, &error));
  EXPECT_EQ(error, "malformed composite glyph");
}

TEST(FontSubset, DescriptorValues) {
  FaceMetrics regular;
  regular.unitsPerEm = 2048;
  regular.ascent = 1854;
  regular.descent = 434;
  regular.capHeight = 0;
  regular.weight = 400;
  regular.xMin = -1100;
  regular.yMin = -512;
  regular.xMax = 2048;
  regular.yMax = 2000;
  const PdfFontDescriptorValues v = MakePdfFontDescriptorValues(regular);
  // Metrics are scaled by 1000 / 2048, so 1854 becomes 905.27, and the positive descent is written
  // negated. A cap height of 0 is replaced by 0.7 of the ascent, 633.69. Object number 0 leaves
  // out /FontFile2.
  EXPECT_EQ(WritePdfFontDescriptor(v, "Serif", 0),
            "<< /Type /FontDescriptor /FontName /Serif /Flags 32 /FontBBox [-537.11 -250.00 1000.00 976.56]"
            " /ItalicAngle 0.00 /Ascent 905.27 /Descent -211.91 /CapHeight 633.69 /StemV 80 >>");

  FaceMetrics bold = regular;
  bold.unitsPerEm = 0;  // counts as 1000
  bold.weight = 700;
  bold.capHeight = 650;
  bold.italicAngle = -12;
  bold.fixedPitch = true;
  // Flags 97 is 1 for fixed pitch, 32 for nonsymbolic and 64 for italic. At 1000 units per em the
  // metrics pass through unscaled, and the given cap height is used as it is.
  EXPECT_EQ(WritePdfFontDescriptor(MakePdfFontDescriptorValues(bold), "ABCDEF+Serif", 7),
            "<< /Type /FontDescriptor /FontName /ABCDEF+Serif /Flags 97 /FontBBox [-1100.00 -512.00 2048.00 2000.00]"
            " /ItalicAngle -12.00 /Ascent 1854.00 /Descent -434.00 /CapHeight 650.00 /StemV 140 /FontFile2 7 0 R >>");
}

}  // namespace
}  // namespace typeset
