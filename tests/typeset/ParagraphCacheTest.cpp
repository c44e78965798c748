// The paragraph cache: identity, keys, sweeping, the font-set switch, the
// glyph budget and use from several threads.
#include "typeset/compose/ParagraphCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "TestFontSet.h"

namespace typeset {
namespace {

std::vector<TextRun> Runs(const std::u16string& text, double tracking = 0) {
  return {{text, 0, 11, 0, tracking}};
}

ComposeOptions Options() {
  ComposeOptions options;
  options.measure = 200;
  options.alignment = kAlignJustified;
  options.hyphenate = true;
  return options;
}

TEST(ParagraphCache, EqualRequestsGetTheSameObject) {
  ParagraphCache cache;
  ShapingCache shaping;
  const auto fonts = test::SerifFontSet();
  const auto first = cache.Find(fonts, shaping, Runs(u"a paragraph of prose"), Options());
  const auto second = cache.Find(fonts, shaping, Runs(u"a paragraph of prose"), Options());
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(cache.Hits(), 1u);
  EXPECT_EQ(cache.Misses(), 1u);
  EXPECT_EQ(cache.GlyphTotal(), first->glyphs.size());
  EXPECT_EQ(cache.CachedFontSet(), fonts);
  // Any change of a run or an option is another paragraph.
  const double tiny = std::nextafter(0.0, 1.0);
  EXPECT_NE(cache.Find(fonts, shaping, Runs(u"a paragraph of prose", tiny), Options()).get(), first.get());
  ComposeOptions options = Options();
  options.justification.hyphenationZone = 1;
  EXPECT_NE(cache.Find(fonts, shaping, Runs(u"a paragraph of prose"), options).get(), first.get());
  EXPECT_EQ(cache.Size(), 3u);
}

TEST(ParagraphCache, SweepDropsWhatThePassDidNotUse) {
  ParagraphCache cache;
  ShapingCache shaping;
  const auto fonts = test::SerifFontSet();
  const auto kept = cache.Find(fonts, shaping, Runs(u"kept"), Options());
  const auto dropped = cache.Find(fonts, shaping, Runs(u"dropped paragraph"), Options());
  cache.Sweep();  // both were used by this pass
  EXPECT_EQ(cache.Size(), 2u);
  EXPECT_EQ(cache.Find(fonts, shaping, Runs(u"kept"), Options()).get(), kept.get());
  cache.Sweep();
  EXPECT_EQ(cache.Size(), 1u);
  EXPECT_EQ(cache.GlyphTotal(), kept->glyphs.size());
  EXPECT_NE(cache.Find(fonts, shaping, Runs(u"dropped paragraph"), Options()).get(), dropped.get());
}

// A sweep that hands its removals over: exactly the unused paragraphs, the
// same objects, and the cache's count goes down as with a plain sweep.
TEST(ParagraphCache, SweepCanHandOverWhatItRemoves) {
  ParagraphCache cache;
  ShapingCache shaping;
  const auto fonts = test::SerifFontSet();
  const auto kept = cache.Find(fonts, shaping, Runs(u"kept"), Options());
  const auto dropped = cache.Find(fonts, shaping, Runs(u"dropped paragraph"), Options());
  std::vector<std::shared_ptr<const ComposedParagraph>> removed;
  cache.Sweep(&removed);
  EXPECT_TRUE(removed.empty());
  cache.Find(fonts, shaping, Runs(u"kept"), Options());
  cache.Sweep(&removed);
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].get(), dropped.get());
  EXPECT_EQ(cache.Size(), 1u);
  EXPECT_EQ(cache.GlyphTotal(), kept->glyphs.size());
}

TEST(ParagraphCache, AnotherFontSetEmptiesTheCache) {
  ParagraphCache cache;
  ShapingCache shaping;
  const auto serif = test::SerifFontSet();
  const auto before = cache.Find(serif, shaping, Runs(u"text"), Options());
  const auto sans = cache.Find(test::SansFontSet(), shaping, Runs(u"text"), Options());
  EXPECT_NE(before.get(), sans.get());
  EXPECT_EQ(cache.Size(), 1u);
  EXPECT_EQ(cache.GlyphTotal(), sans->glyphs.size());
  EXPECT_EQ(cache.CachedFontSet(), test::SansFontSet());
  EXPECT_NE(cache.Find(serif, shaping, Runs(u"text"), Options()).get(), before.get());
}

TEST(ParagraphCache, ParagraphsBeyondTheBudgetAreNotKept) {
  ParagraphCache cache;
  EXPECT_EQ(cache.GlyphLimit(), 600000u);
  cache.SetGlyphLimit(10);
  ShapingCache shaping;
  const auto fonts = test::SerifFontSet();
  const auto small = cache.Find(fonts, shaping, Runs(u"tiny"), Options());
  const auto large = cache.Find(fonts, shaping, Runs(u"much longer text"), Options());
  EXPECT_NE(cache.Find(fonts, shaping, Runs(u"much longer text"), Options()).get(), large.get());
  EXPECT_EQ(cache.Find(fonts, shaping, Runs(u"tiny"), Options()).get(), small.get());
  EXPECT_EQ(cache.GlyphTotal(), 4u);
}

TEST(ParagraphCache, KeyHoldsEveryFieldInItsMemoryForm) {
  ComposeOptions options;
  options.perLineIndents = {1, 2};
  const std::vector<TextRun> runs{{u"ab", 3, 9, 4, 0.5}};
  const std::string key = MakeParagraphCacheKey(runs, options);
  // Options: 3 doubles, i32, double, count and 2 indents, 5 bytes, u64; the
  // justification: byte, 10 doubles, u32, 2 doubles, byte; the run count;
  // the run: byte, double, i32, double, length and 2 units.
  EXPECT_EQ(key.size(), 24u + 4 + 8 + 8 + 16 + 5 + 8 + 1 + 80 + 4 + 16 + 1 + 8 + 1 + 8 + 4 + 8 + 8 + 4);
  EXPECT_EQ(key.substr(key.size() - 4), std::string("a\0b\0", 4));
  // Every byte counts, in the words and in the tail.
  for (size_t i = 0; i < key.size(); i += 7) {
    std::string changed = key;
    changed[i] ^= 1;
    EXPECT_NE(HashParagraphCacheKey(changed), HashParagraphCacheKey(key)) << i;
  }
}

// The UI thread and workers ask one cache at once: every answer equals a
// composition made alone, and equal requests end up on one stored object.
TEST(ParagraphCache, SharedBetweenThreads) {
  const auto fonts = test::SerifFontSet();
  const std::u16string texts[] = {u"the first paragraph of a book", u"a second, longer paragraph follows it here",
                                  u"third", u"and a fourth paragraph with hyphenation possibilities"};
  std::vector<ComposedParagraph> expected;
  ShapingCache alone;
  for (const auto& text : texts) expected.push_back(ComposeParagraph(*fonts, alone, Runs(text), Options()));

  ParagraphCache cache;
  ShapingCache shaping;  // shared too
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 100; ++round) {
        const size_t i = size_t(round + t) % std::size(texts);
        const auto p = cache.Find(fonts, shaping, Runs(texts[i]), Options());
        if (p->glyphs.size() != expected[i].glyphs.size() || p->lines.size() != expected[i].lines.size() ||
            p->lines.back().endX != expected[i].lines.back().endX) {
          ++wrong;
        }
        if (t == 0 && round % 25 == 24) cache.Sweep();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  const auto a = cache.Find(fonts, shaping, Runs(texts[0]), Options());
  EXPECT_EQ(cache.Find(fonts, shaping, Runs(texts[0]), Options()).get(), a.get());
  cache.Sweep();
  cache.Sweep();
  EXPECT_EQ(cache.Size(), 0u);
  EXPECT_EQ(cache.GlyphTotal(), 0u);
}

}  // namespace
}  // namespace typeset
