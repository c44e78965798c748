// Merge engine: sentences, similarity, alignment, segments, the merged text
// and split-position mapping.
#include "blockview/MergeEngine.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/TextConvert.h"

namespace blockview {
namespace {

using Kind = MergeSegmentKind;

std::string U8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

std::u16string MergedWithAll(std::vector<MergeSegment> segments, bool accepted) {
  for (auto& segment : segments) segment.accepted = accepted;
  return BuildMergedText(segments);
}

TEST(MergeSentences, SplitsAtSentenceEndsAndLineFeeds) {
  struct Case {
    std::u16string text;
    std::vector<MergeSentence> sentences;
  };
  const Case cases[] = {
      {u"Hi. There", {{u"Hi.", u"", 0, 3}, {u"There", u" ", 4, 9}}},
      {u"It costs 3.5 pounds, e.g.here.", {{u"It costs 3.5 pounds, e.g.here.", u"", 0, 30}}},
      {u"He said \"Go.\" Then left!", {{u"He said \"Go.\"", u"", 0, 13}, {u"Then left!", u" ", 14, 24}}},
      {u"A.\n\n  B.  ", {{u"A.", u"", 0, 2}, {u"B.", u"\n", 6, 8}}},
      {u"Wait\u2026 what?", {{u"Wait\u2026", u"", 0, 5}, {u"what?", u" ", 6, 11}}},
      {u"One\r\nTwo", {{u"One", u"", 0, 3}, {u"Two", u"\n", 5, 8}}},
      {u"   ", {}},
      {u"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitMergeSentences(c.text), c.sentences) << U8(c.text);
}

TEST(MergeSentences, WordsAndSimilarity) {
  EXPECT_EQ(ExtractWords(u"The cat's 2 DOGS", false), (std::vector<std::u16string>{u"the", u"cat", u"s", u"2", u"dogs"}));
  EXPECT_EQ(ExtractWords(u"The cat's 2 DOGS", true), (std::vector<std::u16string>{u"cat", u"dogs"}));
  for (auto word : {u"the", u"ABOUT", u"ab", u"Should"}) EXPECT_FALSE(IsContentWord(word)) << U8(word);
  for (auto word : {u"cat", u"Storm", u"th\u00E9"}) EXPECT_TRUE(IsContentWord(word)) << U8(word);
  EXPECT_DOUBLE_EQ(DiceSimilarity({u"a", u"a", u"b"}, {u"a"}), 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(DiceSimilarity({}, {}), 0.0);

  struct Case {
    std::u16string a, b;
    double similarity;
  };
  const Case cases[] = {
      {u"...", u"...", 1.0},
      {u"cats like dogs.", u"dogs like cats.", 1.0},
      {u"I like cats.", u"I love cats.", 0.5},
      {u"It is.", u"It was.", 0.5},          // no content words: all words count
      {u"It is.", u"Storms rage.", 0.0},     // content words on one side only
      {u"The sun rose.", u"Rain fell hard.", 0.0},
      {u"...", u"!!!", 0.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(SentenceSimilarity(c.a, c.b), c.similarity) << U8(c.a);
}

TEST(MergeSentences, AlignmentKeepsOrderAndSkipsDissimilarSentences) {
  const auto s = SplitMergeSentences(u"Cats purr softly. Dogs bark loudly. Birds sing sweetly.");
  const auto t = SplitMergeSentences(u"Cats purr softly. Fish swim quietly. Birds sing sweetly here.");
  EXPECT_EQ(AlignSentences(s, t), (std::vector<int>{0, -1, 2}));
  EXPECT_EQ(AlignSentences(s, {}), (std::vector<int>{-1, -1, -1}));
}

TEST(MergeEngine, WordSegmentsOfAChangedWord) {
  const auto segments = MergeVersions(u"I like cats.", u"I love cats.");
  ASSERT_EQ(segments.size(), 3u);
  EXPECT_EQ(segments[0].kind, Kind::Same);
  EXPECT_EQ(segments[0].baseText, u"I");
  EXPECT_EQ(segments[0].prefix, u"");
  EXPECT_EQ(segments[1].kind, Kind::Replaced);
  EXPECT_EQ(segments[1].otherText, u"love");
  EXPECT_EQ(segments[1].baseText, u"like");
  EXPECT_EQ(segments[1].prefix, u" ");
  EXPECT_FALSE(segments[1].wholeSentence);
  EXPECT_EQ(segments[2].kind, Kind::Same);
  EXPECT_EQ(segments[2].otherText, u"cats.");
  EXPECT_EQ(segments[2].prefix, u" ");
  EXPECT_EQ(MergedWithAll(segments, false), u"I like cats.");
  EXPECT_EQ(MergedWithAll(segments, true), u"I love cats.");
}

TEST(MergeEngine, SentenceLevelSegments) {
  struct Case {
    std::u16string base, other;
    std::vector<std::pair<Kind, std::u16string>> tail;  // the last segments: kind and prefix
  };
  const Case cases[] = {
      // Same content words but an overlap of 2/6 after the word diff.
      {u"cats like dogs.", u"dogs like cats.", {{Kind::Replaced, u""}}},
      // Similarity 0: never paired, but they stand at the same place.
      {u"The sun rose.", u"Rain fell hard.", {{Kind::Replaced, u""}}},
      {u"One fish swims.", u"One fish swims. Two birds fly.", {{Kind::Inserted, u" "}}},
      {u"One fish swims.", u"One fish swims.\nTwo birds fly.", {{Kind::Inserted, u"\n"}}},
      {u"One fish swims. Two birds fly.", u"One fish swims.", {{Kind::Deleted, u" "}}},
  };
  for (const auto& c : cases) {
    const auto segments = MergeVersions(c.base, c.other);
    ASSERT_GE(segments.size(), c.tail.size()) << U8(c.base);
    for (size_t i = 0; i < c.tail.size(); ++i) {
      const auto& segment = segments[segments.size() - c.tail.size() + i];
      EXPECT_EQ(segment.kind, c.tail[i].first) << U8(c.base);
      EXPECT_EQ(segment.prefix, c.tail[i].second) << U8(c.base);
      EXPECT_TRUE(segment.wholeSentence) << U8(c.base);
    }
    EXPECT_EQ(MergedWithAll(segments, false), c.base);
    EXPECT_EQ(MergedWithAll(segments, true), c.other);
  }
}

TEST(MergeEngine, PunctuationOnlySentencePairGoesToWordLevel) {
  const auto segments = MergeVersions(u"Well. ... Fine.", u"Well. ... Good.");
  bool sawEllipsis = false;
  for (const auto& segment : segments) {
    if (segment.baseText != u"...") continue;
    sawEllipsis = true;
    EXPECT_EQ(segment.kind, Kind::Same);
    EXPECT_FALSE(segment.wholeSentence);
  }
  EXPECT_TRUE(sawEllipsis);
}

// Unchanged stretches keep their characters: hyphens, decimals, paragraph
// breaks, Markdown marks and outer blanks are never respaced.
TEST(MergeEngine, UnchangedTextComesBackByteForByte) {
  const std::u16string texts[] = {
      u"A well-known fact: 3.5 is half of 7.",
      u"First paragraph.\n\n\nSecond  paragraph,   spaced.",
      u"**bold** and _it_ (quoted) \u201Cword\u201D, said she\u2014twice.",
      u"  leading and trailing  \r\n",
      u"\n\n",
      u"",
  };
  for (const auto& text : texts) {
    const auto segments = MergeVersions(text, text);
    for (const auto& segment : segments) EXPECT_EQ(segment.kind, Kind::Same) << U8(text);
    EXPECT_EQ(MergedWithAll(segments, false), text);
    EXPECT_EQ(MergedWithAll(segments, true), text);

    const std::u16string other = u"Changed opening words. " + text;
    const auto changed = MergeVersions(text, other);
    EXPECT_EQ(MergedWithAll(changed, false), text);
    EXPECT_EQ(MergedWithAll(changed, true), other);
  }
}

TEST(MergeEngine, InvisibleDifferencesAreChangesNotSame) {
  struct Case {
    std::u16string base, other;
  };
  const Case cases[] = {
      {u"Hello world.", u"hello world."},             // case folds only for alignment
      {u"Say \u201Chi\u201D now.", u"Say \"hi\" now."},  // quote style
      {u"one two three.", u"one  two three."},        // spacing
      {u"Line one.\nLine two.", u"Line one. Line two."},  // paragraph joined
      {u"Text.", u"Text.\n"},                         // trailing line feed
  };
  for (const auto& c : cases) {
    const auto segments = MergeVersions(c.base, c.other);
    size_t changes = 0;
    for (const auto& segment : segments) changes += segment.kind != Kind::Same;
    EXPECT_GE(changes, 1u) << U8(c.base);
    EXPECT_EQ(MergedWithAll(segments, false), c.base) << U8(c.base);
    EXPECT_EQ(MergedWithAll(segments, true), c.other) << U8(c.base);
  }
}

TEST(MergeEngine, AcceptingOneChangeTakesOnlyThatChange) {
  auto segments = MergeVersions(u"The old cat sat on the red mat.", u"The young cat sat on the blue mat.");
  for (auto& segment : segments) {
    if (segment.otherText == u"blue") segment.accepted = true;
  }
  EXPECT_EQ(BuildMergedText(segments), u"The old cat sat on the blue mat.");
}

// A block of tens of thousands of words without a sentence end still merges
// within the alignment guard instead of building a huge table.
TEST(MergeEngine, HugeSentenceStaysBounded) {
  std::u16string base, other;
  for (int i = 0; i < 25000; ++i) {
    base += u"word" + platform::Utf8ToUtf16(std::to_string(i % 97)) + u" ";
    other += (i == 12000 ? u"changed " : u"word" + platform::Utf8ToUtf16(std::to_string(i % 97)) + u" ");
  }
  const auto segments = MergeVersions(base, other);
  EXPECT_FALSE(segments.empty());
  EXPECT_EQ(MergedWithAll(segments, false), base);
  EXPECT_EQ(MergedWithAll(segments, true), other);
}

// Random texts from a small vocabulary of words, marks, blanks and breaks:
// a merge that accepts nothing is the base and one that accepts everything
// is the other text, exactly.
TEST(MergeEngine, PropertyMergedTextIsExactAtBothExtremes) {
  const std::u16string vocabulary[] = {
      u"cat", u"Cat", u"dog", u"the", u"storm", u"well", u"known", u"3", u"5", u"don't", u"don\u2019t",
      u".", u",", u"!", u"?", u"-", u"\u2014", u"\"", u"\u201C", u"(", u")", u"\u2026", u"**", u"_",
      u" ", u" ", u" ", u"  ", u"\t", u"\n", u"\r\n", u"\n\n", u". ", u". ", u"? ",
  };
  std::mt19937 random(20240605);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  auto makeText = [&] {
    std::vector<std::u16string> tokens(pick(40));
    for (auto& token : tokens) token = vocabulary[pick(std::size(vocabulary))];
    return tokens;
  };
  auto join = [](const std::vector<std::u16string>& tokens) {
    std::u16string text;
    for (const auto& token : tokens) text += token;
    return text;
  };
  for (int round = 0; round < 400; ++round) {
    const auto baseTokens = makeText();
    auto otherTokens = baseTokens;
    for (size_t edits = pick(4); edits > 0; --edits) {
      const size_t at = otherTokens.empty() ? 0 : pick(otherTokens.size());
      switch (pick(3)) {
        case 0: otherTokens.insert(otherTokens.begin() + at, vocabulary[pick(std::size(vocabulary))]); break;
        case 1: if (!otherTokens.empty()) otherTokens.erase(otherTokens.begin() + at); break;
        default: if (!otherTokens.empty()) otherTokens[at] = vocabulary[pick(std::size(vocabulary))]; break;
      }
    }
    const auto base = join(baseTokens);
    const auto other = join(otherTokens);

    const auto self = MergeVersions(base, base);
    for (const auto& segment : self) ASSERT_EQ(segment.kind, Kind::Same) << U8(base);
    ASSERT_EQ(MergedWithAll(self, false), base);

    const auto segments = MergeVersions(base, other);
    ASSERT_EQ(MergedWithAll(segments, false), base) << U8(base) << " | " << U8(other);
    ASSERT_EQ(MergedWithAll(segments, true), other) << U8(base) << " | " << U8(other);
  }
}

TEST(MergeEngine, MapSplitPosition) {
  const std::u16string live = u"One fish swims. Two birds fly. Three cows moo.";
  const std::u16string other = u"One fish swims! Two birds fly quickly. Three cows moo.";
  struct Case {
    size_t position;
    size_t expected;
  };
  const Case cases[] = {
      {5, 0},                     // inside the first sentence
      {15, 15},                   // after sentence one: its partner's end
      {31, 38},                   // after sentence two
      {live.size(), other.size()},  // at the end of the last sentence
  };
  for (const auto& c : cases) EXPECT_EQ(MapSplitPosition(live, other, c.position), c.expected) << c.position;

  // An unpaired sentence: the position is interpolated between the aligned
  // neighbours and snapped to the nearest sentence start.
  const std::u16string live2 = u"Alpha beta gamma. Zzz qqq. Delta epsilon zeta.";
  const std::u16string other2 = u"Alpha beta gamma. Totally different words here. Delta epsilon zeta.";
  EXPECT_EQ(MapSplitPosition(live2, other2, 26), 48u);
  EXPECT_EQ(MapSplitPosition(u"Cats purr. Dogs bark.", u"Fish swim.", 10), 10u);
  EXPECT_EQ(MapSplitPosition(u"", u"Anything.", 0), 9u);
}

}  // namespace
}  // namespace blockview
