// Tests of HarfBuzz faces, the empty face and font-set slot resolution.
#include "typeset/FontFace.h"

#include <gtest/gtest.h>

#include <thread>

#include "TestFonts.h"
#include "typeset/SystemFonts.h"

namespace typeset {
namespace {

std::shared_ptr<FontFace> Installed(const char* file) {
  auto face = LoadFaceFromFile(test::InstalledFonts() / file);
  // An ASSERT cannot be used in a function that returns a value, so a failed load is only recorded
  // here. Callers that go on to use the face check it again to stop in time.
  EXPECT_NE(face, nullptr) << file;
  return face;
}

TEST(FontFace, MetricsFollowWindowsRules) {
  auto face = Installed("LiberationSerif-Regular.ttf");
  ASSERT_TRUE(face);
  const FaceMetrics& m = face->Metrics();
  EXPECT_EQ(m.unitsPerEm, 2048);
  EXPECT_EQ(m.ascent, 1825);  // OS/2 usWinAscent, not the typo ascender
  EXPECT_GT(m.descent, 0);
  EXPECT_EQ(m.weight, 400);
  EXPECT_FALSE(m.bold);
  EXPECT_FALSE(m.italic);
  EXPECT_TRUE(m.trueTypeOutlines);
  EXPECT_EQ(m.postScriptName, "LiberationSerif");
  EXPECT_EQ(m.familyName, u"Liberation Serif");
  EXPECT_GT(m.capHeight, 0);
  EXPECT_GT(m.glyphCount, 100);
  EXPECT_TRUE(face->loadedFromFile);

  const auto boldItalic = Installed("LiberationSerif-BoldItalic.ttf");
  const FaceMetrics& italic = boldItalic->Metrics();
  EXPECT_TRUE(italic.bold);
  EXPECT_TRUE(italic.italic);
  // The angle is negative for a face that leans to the right, as in the font's own post table.
  EXPECT_LT(italic.italicAngle, 0);
  EXPECT_TRUE(italic.italicSelection);

  EXPECT_FALSE(Installed("CffSerif.otf")->Metrics().trueTypeOutlines);
  // The embedding bits come through as the font file has them; 2 is the restricted licence value.
  EXPECT_EQ(Installed("RestrictedSerif.ttf")->Metrics().fsType, 2);
}

TEST(FontFace, ZeroUnitsPerEmReadsAs1000) {
  auto face = LoadFaceFromFile(test::FontFiles() / "ZeroEm.ttf");
  ASSERT_TRUE(face);
  // Sizes are scaled by dividing by the units per em, so a zero from the file must not get
  // through. The replacement equals the value EmptyFace reports.
  EXPECT_EQ(face->Metrics().unitsPerEm, 1000);
}

TEST(FontFace, FilesThatAreNotFontsGiveNoFace) {
  EXPECT_EQ(LoadFaceFromFile(test::FontFiles() / "NotAFont.ttf"), nullptr);
  // A folder, like a damaged or missing file, gives a null face and no exception.
  EXPECT_EQ(LoadFaceFromFile(test::FontFiles()), nullptr);
  EXPECT_EQ(LoadFaceFromFile(test::FontFiles() / "Missing.ttf"), nullptr);
}

TEST(FontFace, GlyphIndexAdvanceAndBounds) {
  auto face = Installed("LiberationSerif-Regular.ttf");
  ASSERT_TRUE(face);
  const uint16_t h = face->GlyphIndex('H');
  EXPECT_NE(h, 0);
  // A code point the font does not cover gives glyph 0, and that miss must be remembered as
  // correctly as a hit.
  EXPECT_EQ(face->GlyphIndex(0xE0FFF), 0);
  EXPECT_EQ(face->GlyphIndex(0xE0FFF), 0);  // answered again from the cache
  EXPECT_EQ(face->Advance(h), 1479);
  EXPECT_EQ(face->Advance(h), 1479);
  // Glyph indices run from 0 to glyphCount - 1, so this is the first one out of range, and it
  // gives 0.
  EXPECT_EQ(face->Advance(face->Metrics().glyphCount), 0);

  const GlyphBox box = face->GlyphBounds(h);
  EXPECT_FALSE(box.empty);
  // The letter stands on the baseline, which is y = 0, and y grows upward.
  EXPECT_DOUBLE_EQ(box.yMin, 0);
  EXPECT_GT(box.yMax, 1000);
  EXPECT_GT(box.xMax, box.xMin);
  EXPECT_TRUE(face->GlyphBounds(face->GlyphIndex(' ')).empty);
  // Two loads of the same file give two ids, so an id stands for a face object and not for a file.
  EXPECT_NE(face->Id(), Installed("LiberationSerif-Regular.ttf")->Id());
}

TEST(FontFace, ShapeClustersAndLigatures) {
  auto face = Installed("DejaVuSans.ttf");
  ASSERT_TRUE(face);
  // The vector starts with a stale glyph to show that Shape replaces its contents and does not
  // append, even for empty text.
  std::vector<ShapedGlyph> glyphs{{1, 1, 1, 1, 1}};
  face->Shape(u"", 0, glyphs);
  EXPECT_TRUE(glyphs.empty());

  const std::u16string ligature = u"xfiy";
  face->Shape(ligature.data(), ligature.size(), glyphs);
  // Four units give three glyphs. The ligature takes the cluster of its f, 1, and y keeps its text
  // index, 3, so clusters can skip numbers.
  ASSERT_EQ(glyphs.size(), 3u);
  EXPECT_EQ(glyphs[1].cluster, 1);
  EXPECT_EQ(glyphs[2].cluster, 3);
  EXPECT_NE(glyphs[1].glyph, face->GlyphIndex('f'));

  // There is no single character for q with an acute, so the mark stays a separate glyph. It
  // shares cluster 0 with its letter, and z follows at 2.
  const std::u16string marked = u"q\u0301z";
  face->Shape(marked.data(), marked.size(), glyphs);
  ASSERT_EQ(glyphs.size(), 3u);
  EXPECT_EQ(glyphs[0].cluster, 0);
  EXPECT_EQ(glyphs[1].cluster, 0);
  EXPECT_EQ(glyphs[2].cluster, 2);
  EXPECT_EQ(glyphs[2].advance, face->Advance(glyphs[2].glyph));

  const std::u16string missing = u"\u4E00";
  face->Shape(missing.data(), missing.size(), glyphs);
  // A missing character still yields one glyph, number 0, so the text does not silently lose it.
  ASSERT_EQ(glyphs.size(), 1u);
  EXPECT_EQ(glyphs[0].glyph, 0);
}

// A run longer than one shaping call takes is shaped in pieces: every unit
// reaches the output, and the cut never separates a mark from its letter.
TEST(FontFace, LongRunsAreShapedWhole) {
  auto face = Installed("DejaVuSans.ttf");
  ASSERT_TRUE(face);
  const size_t limit = 1048576;
  // The text is ten units over the limit, so it cannot go through in one call.
  std::u16string text(limit + 10, u'a');
  text[limit - 1] = u'q';
  text[limit] = u'\u0301';  // the mark would start the second piece
  std::vector<ShapedGlyph> glyphs;
  face->Shape(text.data(), text.size(), glyphs);
  // None of these letters combine, so there is one glyph for each unit. A lost or repeated piece
  // would change the count.
  ASSERT_EQ(glyphs.size(), text.size());
  // Clusters must count from the start of the whole text and not from the start of the second
  // piece.
  EXPECT_EQ(glyphs.back().cluster, int32_t(text.size() - 1));
  // ASSERT stops at the first wrong pair; with over a million glyphs, EXPECT could flood the log.
  for (size_t i = 1; i < glyphs.size(); ++i) ASSERT_LE(glyphs[i - 1].cluster, glyphs[i].cluster) << i;
  EXPECT_EQ(glyphs[limit].cluster, int32_t(limit - 1));  // the mark joins the q's cluster
  EXPECT_EQ(glyphs[limit - 1].glyph, face->GlyphIndex('q'));
}

TEST(FontFace, RightProfile) {
  auto face = Installed("LiberationSans-Regular.ttf");
  ASSERT_TRUE(face);
  const uint16_t l = face->GlyphIndex('L');
  const GlyphProfile profile = face->RightProfile(l, 128);
  ASSERT_EQ(profile.rightEdges.size(), 128u);
  EXPECT_DOUBLE_EQ(profile.bottom, 0);
  const GlyphBox box = face->GlyphBounds(l);
  // The bands split the height of the glyph's box evenly, starting at its bottom edge, so the
  // first band is the foot.
  EXPECT_NEAR(profile.bandHeight * 128, box.yMax - box.yMin, 1e-6);
  // An L reaches its full width only at the foot.
  EXPECT_NEAR(profile.rightEdges.front(), box.xMax, 1e-6);
  // The top band crosses only the upright stem, which lies in the left half of the box.
  EXPECT_LT(profile.rightEdges.back(), box.xMin + (box.xMax - box.xMin) / 2);

  // The gap between the two parts of a colon has no ink.
  const GlyphProfile colon = face->RightProfile(face->GlyphIndex(':'), 64);
  // Band 32 of 64 lies at mid-height, between the two dots.
  EXPECT_EQ(colon.rightEdges[32], GlyphProfile::kNoInk);

  for (int32_t bands : {0, -3}) EXPECT_TRUE(face->RightProfile(l, bands).rightEdges.empty());
  const GlyphProfile space = face->RightProfile(face->GlyphIndex(' '), 128);
  EXPECT_TRUE(space.rightEdges.empty());
  EXPECT_EQ(space.bandHeight, 0);
  // 70000 and 70000 - 65536 = 4464 are equal in their low 16 bits. If the band count were cut to
  // 16 bits, for instance in a cache key, one request would get the other's profile.
  EXPECT_EQ(face->RightProfile(l, 70000).rightEdges.size(), 70000u);
  EXPECT_EQ(face->RightProfile(l, 70000 - 65536).rightEdges.size(), 70000u - 65536u);
}

TEST(FontFace, FontFileBytesRebuildsAStandaloneProgram) {
  auto face = Installed("LiberationSerif-Regular.ttf");
  ASSERT_TRUE(face);
  const FontBytes* program = nullptr;
  std::vector<std::thread> threads;
  std::vector<const FontBytes*> seen(4);
  // Four threads ask for the program at once, and all must receive the same pointer. Each writes
  // only its own element of seen, and i is captured by value because the loop goes on changing it.
  for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { seen[i] = face->FontFileBytes(); });
  for (auto& t : threads) t.join();
  program = seen[0];
  ASSERT_NE(program, nullptr);
  for (const FontBytes* p : seen) EXPECT_EQ(p, program);
  std::vector<FontTable> tables;
  ASSERT_TRUE(SfntFile::Parse(*program, tables));
  // The sfnt format sets an adjustment in the head table so that the whole file sums to this
  // constant. Any byte changed after that step would break the match.
  EXPECT_EQ(SfntTableChecksum(*program), 0xB1B0AFBAu);
  EXPECT_NE(FindFontTable(tables, MakeTableTag('g', 'l', 'y', 'f')), nullptr);
  // The outlines stay but the substitution table is dropped, so the program is not a plain copy of
  // the font file.
  EXPECT_EQ(FindFontTable(tables, MakeTableTag('G', 'S', 'U', 'B')), nullptr);
  auto rebuilt = LoadFaceFromFile(test::InstalledFonts() / "LiberationSerif-Regular.ttf");
  EXPECT_EQ(rebuilt->Metrics().postScriptName, "LiberationSerif");
}

TEST(FontFace, EmptyFace) {
  const EmptyFace& face = EmptyFace::Instance();
  EXPECT_EQ(face.Metrics().unitsPerEm, 1000);
  EXPECT_EQ(face.Metrics().weight, 400);
  EXPECT_EQ(face.FontFileBytes(), nullptr);
  std::vector<ShapedGlyph> glyphs;
  face.Shape(u"abc", 3, glyphs);
  ASSERT_EQ(glyphs.size(), 3u);
  // The empty face does no real shaping: each unit becomes glyph 0 with its own index as cluster.
  EXPECT_EQ(glyphs[2].cluster, 2);
  EXPECT_EQ(glyphs[2].glyph, 0);
  EXPECT_TRUE(face.GlyphBounds(0).empty);
  // Glyph 0 has no box, but other indices do, and their profile below has its right edge at 0 in
  // every band.
  EXPECT_FALSE(face.GlyphBounds(5).empty);
  EXPECT_TRUE(face.RightProfile(0, 8).rightEdges.empty());
  EXPECT_EQ(face.RightProfile(5, 8).rightEdges, std::vector<double>(8, 0.0));
}

TEST(FontSet, ResolveSlot) {
  // Any face that is not null marks a slot as loaded, so one shared object can fill them all.
  const auto face = std::make_shared<EmptyFace>();
  // A loaded slot answers for itself; otherwise each slot has its own order of substitutes, ending
  // at 0. Slot 3 prefers 1 to 2, and slot 9 takes 2 but never 7, so {0, 7} gives 0. Slot 10 tries
  // 9 before 2, and slot 12 tries 11 before 1. Numbers without a rule, such as 15 and 255, go to
  // 0.
  const struct {
    std::vector<uint8_t> loaded;
    uint8_t asked;
    uint8_t answer;
  } cases[] = {
      {{}, 0, 0},         {{}, 3, 0},           {{0, 2}, 3, 2},       {{0, 1, 2}, 3, 1},
      {{0}, 5, 0},        {{0, 5}, 5, 5},       {{0}, 255, 0},        {{0}, 15, 0},
      {{0, 2}, 9, 2},     {{0, 7}, 8, 7},       {{0, 2, 7}, 9, 2},    {{0, 7}, 9, 0},
      {{0, 7, 9}, 10, 9}, {{0, 2, 7}, 10, 2},   {{0, 7, 10}, 10, 10}, {{0, 1, 11}, 12, 11},
      {{0, 1}, 12, 1},    {{0, 1, 2, 3}, 14, 3},
  };
  for (const auto& c : cases) {
    FontSet s;
    for (uint8_t slot : c.loaded) s.slots[slot] = face;
    EXPECT_EQ(s.ResolveSlot(c.asked), c.answer) << int(c.asked);
  }
  FontSet empty;
  // With nothing loaded, Face returns the shared empty face itself, so callers get a usable
  // reference for any of these slots.
  for (uint8_t slot = 0; slot < 20; ++slot) EXPECT_EQ(&empty.Face(slot), &EmptyFace::Instance());
}

}  // namespace
}  // namespace typeset
