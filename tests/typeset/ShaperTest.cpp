// The shaper's items and glyph records, and the shaping cache.
#include "typeset/compose/Shaper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "TestFontSet.h"
#include "platform/TextConvert.h"
#include "typeset/CombiningMarks.h"
#include "typeset/compose/ShapingCache.h"

namespace typeset {
namespace {

// Copies of what a Shaper leaves behind, so that a test can read them after the shaper and its
// cache are gone. items and glyphs are read by the same index, and the glyphs hold their text as
// ranges of clusterText.
struct Shaped {
  std::vector<ShapedItem> items;
  std::vector<ItemGlyph> glyphs;
  std::vector<bool> hyphenAfter;
  int32_t missingCount = 0;
  std::vector<uint32_t> missing;
  double maxFontSize = 0;
  std::u16string clusterText;

  // The view points into this object's clusterText and ends with it.
  std::u16string_view Text(const ItemGlyph& glyph) const {
    return std::u16string_view(clusterText).substr(glyph.textStart, glyph.textLength);
  }
};

// Each call starts with an empty cache, so no result depends on an earlier test. The values
// returned must follow the order of Shaped's fields.
Shaped Shape(const std::vector<TextRun>& runs, const ComposeOptions& options = {},
             const std::vector<uint8_t>* hyphenAfterUnit = nullptr,
             std::shared_ptr<const FontSet> fonts = test::SerifFontSet()) {
  ShapingCache cache;
  Shaper shaper(*fonts, cache, runs, options, hyphenAfterUnit);
  shaper.Run();
  return {shaper.items,        shaper.glyphs,           shaper.hyphenAfter,
          shaper.missingCount, shaper.missingCodePoints, shaper.maxFontSize,
          shaper.clusterText};
}

std::u16string CodePoints(const Shaped& s) {
  std::u16string out;
  for (const auto& item : s.items) out += char16_t(item.codePoint);
  return out;
}

TEST(CombiningMarks, WholeBlocksAndNothingBesideThem) {
  // Each block is tried at its first and last character and just outside. 0x10300 would pass for
  // 0x0300 if it were cut to 16 bits.
  const struct {
    char32_t c;
    bool mark;
  } cases[] = {
      {0x02FF, false}, {0x0300, true},  {0x036F, true},  {0x0370, false}, {0x1AAF, false}, {0x1AB0, true},
      {0x1AFF, true},  {0x1B00, false}, {0x1DBF, false}, {0x1DC0, true},  {0x1DFF, true},  {0x1E00, false},
      {0x20CF, false}, {0x20D0, true},  {0x20F0, true},  {0x20F1, true},  {0x20FF, true},  {0x2100, false},
      {0xFE1F, false}, {0xFE20, true},  {0xFE2F, true},  {0xFE30, false}, {u'e', false},  {0x10300, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsCombiningMark(c.c), c.mark) << std::hex << uint32_t(c.c);
}

TEST(Shaper, CollapsesSpacesOnlyWhenAsked) {
  // Leading spaces vanish entirely, and the pair in the middle becomes one.
  const std::vector<TextRun> runs{{u"  a  b", 0, 12, 0, 0}};
  EXPECT_EQ(CodePoints(Shape(runs)), u"a b");
  ComposeOptions keep;
  keep.collapseSpaces = false;
  EXPECT_EQ(CodePoints(Shape(runs, keep)), u"  a  b");
}

TEST(Shaper, TabIsOneSpaceOrFour) {
  const std::vector<TextRun> runs{{u"a\tb", 0, 10, 0, 0}};
  const Shaped collapsed = Shape(runs);
  ASSERT_EQ(collapsed.items.size(), 3u);
  EXPECT_EQ(collapsed.items[1].codePoint, 0x20u);
  EXPECT_EQ(collapsed.Text(collapsed.glyphs[1]), u" ");
  EXPECT_TRUE(collapsed.glyphs[1].isSpace);
  EXPECT_DOUBLE_EQ(collapsed.items[1].advance, collapsed.items[1].spaceWidth);
  ComposeOptions keep;
  keep.collapseSpaces = false;
  const Shaped kept = Shape(runs, keep);
  // With spaces kept the tab is still a single item, four spaces wide.
  EXPECT_DOUBLE_EQ(kept.items[1].advance, 4 * kept.items[1].spaceWidth);
  EXPECT_NEAR(kept.items[1].spaceWidth, 2.5, 0.01);  // Liberation Serif's space is 0.25 em
}

TEST(Shaper, FallbackFaceKeepsTheMarkAfterIt) {
  // The combining arrow U+20D7 goes with the sun sign before it, since a mark must come from its
  // base's face to sit on it; y returns to the body face.
  const Shaped s = Shape({{u"x\u2600\u20D7y", 0, 12, 0, 0}});
  ASSERT_EQ(s.items.size(), 4u);
  EXPECT_EQ(s.glyphs[0].faceSlot, kBodyRegular);
  EXPECT_EQ(s.glyphs[1].faceSlot, kSymbolFallback);
  EXPECT_NE(s.glyphs[1].glyph, 0);
  EXPECT_EQ(s.glyphs[2].faceSlot, kSymbolFallback);
  EXPECT_EQ(s.glyphs[3].faceSlot, kBodyRegular);
  EXPECT_EQ(s.missingCount, 0);
}

TEST(Shaper, NoBreakSpaceIsAnOrdinaryGlyph) {
  const Shaped s = Shape({{u"a\u00A0b", 0, 12, 0, 0}});
  ASSERT_EQ(s.items.size(), 3u);
  // A line may not break here, so it must not count as a space, yet the text it stands for stays
  // U+00A0.
  EXPECT_FALSE(s.glyphs[1].isSpace);
  EXPECT_FALSE(IsBreakingSpace(s.items[1].codePoint));
  EXPECT_EQ(s.Text(s.glyphs[1]), u"\u00A0");
}

TEST(Shaper, LigatureIsOneItemWithBothLetters) {
  const Shaped s = Shape({{u"fix", 0, 10, 0, 0}}, {}, nullptr, test::SansFontSet());
  // Three letters give two items, because the sans face joins f and i. The item takes the code
  // point of the first letter, and the glyph record the text of both.
  ASSERT_EQ(s.items.size(), 2u);
  EXPECT_EQ(s.items[0].codePoint, uint32_t('f'));
  EXPECT_EQ(s.Text(s.glyphs[0]), u"fi");
  const FontFace& face = test::SansFontSet()->Face(0);
  EXPECT_NE(s.glyphs[0].glyph, face.GlyphIndex('f'));
  EXPECT_DOUBLE_EQ(s.items[0].advance, face.Advance(s.glyphs[0].glyph) * 10.0 / face.Metrics().unitsPerEm);
}

TEST(Shaper, ClusterOfTwoGlyphsTracksOnlyItsLastGlyph) {
  const Shaped s = Shape({{u"q\u0301z", 0, 10, 0, 0.1}});
  // q with an acute has no single character, so the cluster takes two glyphs. All its text hangs
  // on the first and the second has none, so the text is not counted twice. Tracking goes after
  // the last glyph, 0.1 * 10 = 1, so that base and mark are not pulled apart.
  ASSERT_EQ(s.items.size(), 3u);
  EXPECT_EQ(s.items[0].codePoint, uint32_t('q'));
  EXPECT_EQ(s.items[1].codePoint, uint32_t('q'));
  EXPECT_EQ(s.Text(s.glyphs[0]), u"q\u0301");
  EXPECT_EQ(s.Text(s.glyphs[1]), u"");
  EXPECT_EQ(s.glyphs[0].letterSpacing, 0);
  EXPECT_DOUBLE_EQ(s.glyphs[1].letterSpacing, 1.0);
  EXPECT_DOUBLE_EQ(s.glyphs[2].letterSpacing, 1.0);
}

TEST(Shaper, SoftHyphenHasNoWidthTextOrTracking) {
  const Shaped s = Shape({{u"ab\u00ADcd", 0, 10, 0, 0.1}});
  // The soft hyphen stays as an item of its own, which keeps its place between b and c.
  ASSERT_EQ(s.items.size(), 5u);
  EXPECT_EQ(s.items[2].codePoint, 0xADu);
  EXPECT_EQ(s.items[2].advance, 0);
  EXPECT_EQ(s.Text(s.glyphs[2]), u"");
  EXPECT_EQ(s.glyphs[2].letterSpacing, 0);
}

TEST(Shaper, SizeZeroIsTwelveAndEmptyRunsGiveNothing) {
  const Shaped s = Shape({{u"a", 0, 0, 0, 0}, {u"b", 0, 9, 0, 0}});
  // A size of 0 is replaced before the maximum is taken: the result is 12, not 9.
  EXPECT_EQ(s.items[0].fontSize, 12);
  EXPECT_EQ(s.maxFontSize, 12);
  const Shaped none = Shape({});
  EXPECT_TRUE(none.items.empty());
  EXPECT_EQ(none.maxFontSize, 0);
}

TEST(Shaper, MissingCharactersAreListedButInvisibleOnesAreNot) {
  const Shaped s = Shape({{u"a\u4E00b\u4E00\u200B", 0, 12, 0, 0}});
  // Counted once for each occurrence, not once for each character; the zero-width space U+200B is
  // left out.
  EXPECT_EQ(s.missingCount, 2);
  EXPECT_EQ(s.missing, (std::vector<uint32_t>{0x4E00, 0x4E00}));
}

TEST(Shaper, RunsOfOneFaceAndSizeShapeTogetherAndKeepTheirRuns) {
  const Shaped s = Shape({{u"ab", 0, 12, 0, 0}, {u"cd", 0, 12, 0, 0.5}, {u"ef", 0, 14, 0, 0}});
  ASSERT_EQ(s.items.size(), 6u);
  // The first two runs share face and size and differ only in tracking; each glyph still points to
  // its own run and takes that run's spacing, 0.5 * 12 = 6.
  const uint32_t runs[] = {0, 0, 1, 1, 2, 2};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(s.glyphs[i].runIndex, runs[i]) << i;
  EXPECT_EQ(s.glyphs[3].letterSpacing, 6);
  EXPECT_EQ(s.items[4].fontSize, 14);
}

TEST(Shaper, HyphenationBitsFollowTheirClusters) {
  const std::vector<TextRun> runs{{u"xx", 0, 12, 0, 0}, {u"abcd", 0, 12, 0, 0}};
  // Indexed by UTF-16 unit over all runs joined: unit 3 is the b of abcd, after the two units of
  // xx.
  const std::vector<uint8_t> hyphenAfterUnit{0, 0, 0, 1, 0, 0};
  const Shaped s = Shape(runs, {}, &hyphenAfterUnit);
  EXPECT_EQ(s.hyphenAfter, (std::vector<bool>{false, false, false, true, false, false}));
}

// A word of one run takes a shorter way through the shaper than a word whose
// runs meet inside it; both ways must give the same items and records.
TEST(Shaper, WordOfOneRunShapesAsTheSameWordSplitOverTwoRuns) {
  const struct {
    std::u16string text;
    // For example 5 cuts "xx abcdef" into "xx ab" and "cdef", inside the second word.
    size_t split;  // where the second run starts
  } cases[] = {
      {u"xx abcdef", 5}, {u"hyphenation", 4}, {u"a\u4E00bc", 2}, {u"qu\u00E9bec x", 3}, {u"x \u00E9t\u00E9", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.text));
    std::vector<uint8_t> hyphenAfterUnit(c.text.size());
    // Marks every odd unit, so that a bit shifted by one would show.
    for (size_t i = 1; i < hyphenAfterUnit.size(); i += 2) hyphenAfterUnit[i] = 1;
    const Shaped whole = Shape({{c.text, 0, 12, 0, 0.05}}, {}, &hyphenAfterUnit);
    const Shaped split = Shape({{c.text.substr(0, c.split), 0, 12, 0, 0.05}, {c.text.substr(c.split), 0, 12, 0, 0.05}},
                               {}, &hyphenAfterUnit);
    ASSERT_EQ(whole.items.size(), split.items.size());
    for (size_t i = 0; i < whole.items.size(); ++i) {
      const ShapedItem& a = whole.items[i];
      const ShapedItem& b = split.items[i];
      EXPECT_EQ(a.codePoint, b.codePoint) << i;
      // Exact equality of the advances: both ways must reach the same value, not merely come
      // close.
      EXPECT_EQ(a.advance, b.advance) << i;
      EXPECT_EQ(a.spaceWidth, b.spaceWidth) << i;
      EXPECT_EQ(a.hyphenWidth, b.hyphenWidth) << i;
      const ItemGlyph& g = whole.glyphs[i];
      const ItemGlyph& h = split.glyphs[i];
      EXPECT_EQ(g.glyph, h.glyph) << i;
      EXPECT_EQ(g.isSpace, h.isSpace) << i;
      EXPECT_EQ(g.offsetX, h.offsetX) << i;
      EXPECT_EQ(g.letterSpacing, h.letterSpacing) << i;
      EXPECT_EQ(whole.Text(g), split.Text(h)) << i;
    }
    EXPECT_EQ(whole.hyphenAfter, split.hyphenAfter);
    EXPECT_EQ(whole.missing, split.missing);
  }
}

TEST(ShapingCache, EmptiesWholeWhenFull) {
  ShapingCache cache;
  const FontFace& face = test::SerifFontSet()->Face(0);
  std::vector<ShapedGlyph> glyphs;
  // Fills the cache to its limit with different words: w followed by the digits of i in reverse,
  // so 12 gives w21 and 0 just w.
  for (size_t i = 0; i < ShapingCache::kEntryLimit; ++i) {
    std::u16string word = u"w";
    for (size_t n = i; n; n /= 10) word += char16_t(u'0' + n % 10);
    cache.Shape(face, word, glyphs);
  }
  EXPECT_EQ(cache.Size(), ShapingCache::kEntryLimit);
  cache.Shape(face, u"a", glyphs);
  EXPECT_EQ(cache.Size(), 1u);  // emptied before the new entry went in
  cache.Shape(face, u"a", glyphs);
  EXPECT_EQ(cache.Hits(), 1u);
  // One miss for each word of the loop and one for a; the repeated a was the hit.
  EXPECT_EQ(cache.Misses(), ShapingCache::kEntryLimit + 1);
  cache.Clear();
  EXPECT_EQ(cache.Size(), 0u);
  // Clear drops the entries but keeps the counts.
  EXPECT_EQ(cache.Hits(), 1u);
}

// A stored shaping is found again only for its own face and exact text:
// texts that share a beginning, or differ past a multiple of four units, and
// one text in two faces are kept apart.
TEST(ShapingCache, FindsOnlyTheSameFaceAndText) {
  const FontFace& serif = test::SerifFontSet()->Face(0);
  const FontFace& sans = test::SansFontSet()->Face(0);
  // abcde and abcdx part after four units, abcdefgh and abcdefgi in the eighth.
  const std::u16string texts[] = {u"a", u"ab", u"abcd", u"abcde", u"abcdx", u"abcdefgh", u"abcdefgi", u"office"};
  ShapingCache cache;
  // The first round stores, the second finds: 2 faces times 8 texts give 16 entries and 16 hits.
  for (int round = 0; round < 2; ++round) {
    for (const FontFace* face : {&serif, &sans}) {
      for (const std::u16string& text : texts) {
        std::vector<ShapedGlyph> expected, cached;
        face->Shape(text.data(), text.size(), expected);
        cache.Shape(*face, text, cached);
        ASSERT_EQ(cached.size(), expected.size()) << platform::Utf16ToUtf8(text);
        for (size_t i = 0; i < expected.size(); ++i) {
          EXPECT_EQ(cached[i].glyph, expected[i].glyph);
          EXPECT_EQ(cached[i].advance, expected[i].advance);
          EXPECT_EQ(cached[i].cluster, expected[i].cluster);
        }
      }
    }
  }
  EXPECT_EQ(cache.Size(), 2 * std::size(texts));
  EXPECT_EQ(cache.Hits(), 2 * std::size(texts));
}

// Threads shaping the same words at once through one cache get what shaping
// alone gives.
TEST(ShapingCache, SharedBetweenThreads) {
  const FontFace& face = test::SerifFontSet()->Face(0);
  const std::u16string words[] = {u"alpha", u"beta", u"gamma", u"delta", u"fjord", u"office"};
  std::vector<std::vector<ShapedGlyph>> expected;
  for (const auto& word : words) {
    expected.emplace_back();
    face.Shape(word.data(), word.size(), expected.back());
  }
  ShapingCache cache;
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      std::vector<ShapedGlyph> glyphs;
      for (int round = 0; round < 500; ++round) {
        for (size_t w = 0; w < std::size(words); ++w) {
          cache.Shape(face, words[w], glyphs);
          if (glyphs.size() != expected[w].size() || glyphs.front().glyph != expected[w].front().glyph) ++wrong;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  // Two threads may both miss a word at once, but it is stored once. So the entry count is fixed,
  // and hits and misses only in their sum: 4 * 500 * 6 = 12000.
  EXPECT_EQ(cache.Size(), std::size(words));
  EXPECT_EQ(cache.Hits() + cache.Misses(), 4u * 500 * std::size(words));
}

// `count` different words, and what shaping each with `face` alone gives.
struct ShapedWords {
  std::vector<std::u16string> words;
  std::vector<std::vector<ShapedGlyph>> expected;
};

ShapedWords ShapeNumberedWords(const FontFace& face, int count) {
  ShapedWords shaped;
  for (int i = 0; i < count; ++i) {
    // Counts in base 26 with the lowest place first: 27 gives wbba. The letters stay within a to z
    // for i below 17576.
    shaped.words.push_back(u"w" + std::u16string{char16_t(u'a' + i % 26), char16_t(u'a' + i / 26 % 26),
                                                 char16_t(u'a' + i / 676)});
    shaped.expected.emplace_back();
    face.Shape(shaped.words.back().data(), shaped.words.back().size(), shaped.expected.back());
  }
  return shaped;
}

// Three threads look every word of `shaped` up `rounds` times, each a third
// of the words (first prefetching the word three ahead, as the shaper does,
// when `prefetch`), while another thread empties the cache whenever
// `clearNow` says. Returns how many lookups gave other glyphs than shaping
// alone.
int ShapeWhileClearing(ShapingCache& cache, const FontFace& face, const ShapedWords& shaped, int rounds, bool prefetch,
                       const std::function<bool()>& clearNow) {
  const std::vector<std::u16string>& words = shaped.words;
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    // t is captured by value because the loop changes it while threads are starting.
    threads.emplace_back([&, t] {
      std::vector<ShapedGlyph> glyphs;
      for (int round = 0; round < rounds; ++round) {
        // Thread 0 takes words 0, 3, 6 and so on, so each word is looked up once per round.
        for (size_t w = size_t(t); w < words.size(); w += 3) {
          // The word three ahead is this thread's next one; at the end of the list the index wraps
          // round.
          if (prefetch) cache.PrefetchEntry(cache.PrefetchSlot(face, words[(w + 3) % words.size()]));
          cache.Shape(face, words[w], glyphs);
          const std::vector<ShapedGlyph>& expected = shaped.expected[w];
          if (glyphs.size() != expected.size() || glyphs.back().glyph != expected.back().glyph) ++wrong;
        }
      }
    });
  }
  std::thread clearer([&] {
    // Runs until the workers are joined. done is set after that, so emptying can go on through all
    // their lookups, and the clearer is joined last because it waits for done.
    while (!done) {
      if (clearNow()) cache.Clear();
      std::this_thread::yield();
    }
  });
  for (auto& thread : threads) thread.join();
  done = true;
  clearer.join();
  return wrong.load();
}

// Emptying the cache while other threads look words up and store them
// leaves every lookup with what shaping alone gives.
TEST(ShapingCache, ClearedWhileThreadsShape) {
  const FontFace& face = test::SerifFontSet()->Face(0);
  const ShapedWords shaped = ShapeNumberedWords(face, 200);
  ShapingCache cache;
  constexpr int kRounds = 300;
  EXPECT_EQ(ShapeWhileClearing(cache, face, shaped, kRounds, false, [] { return true; }), 0);
  // Clearing leaves the counts alone, so every lookup is in the sum: 300 * 200 = 60000.
  EXPECT_EQ(cache.Hits() + cache.Misses(), kRounds * shaped.words.size());
}

// Prefetching the words ahead, as the shaper does, while other threads
// store words, grow the tables and empty the cache, reads only memory that
// stays valid, and changes no lookup or count.
TEST(ShapingCache, PrefetchedWhileTablesGrowAndEmpty) {
  const FontFace& face = test::SerifFontSet()->Face(0);
  // Enough words for every shard's table to grow twice.
  const ShapedWords shaped = ShapeNumberedWords(face, 3000);
  ShapingCache cache;
  constexpr int kRounds = 20;
  // Clears only once all 3000 words are stored, so the tables have grown to full size before each
  // emptying.
  const auto full = [&] { return cache.Size() == shaped.words.size(); };
  EXPECT_EQ(ShapeWhileClearing(cache, face, shaped, kRounds, true, full), 0);
  // 20 * 3000 lookups; prefetches count as neither hit nor miss.
  EXPECT_EQ(cache.Hits() + cache.Misses(), kRounds * shaped.words.size());
}

}  // namespace
}  // namespace typeset
