// Merge engine: sentences, similarity, alignment, segments, the merged text
// and split-position mapping.
#include "blockview/MergeEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/TextConvert.h"
#include "tests/support/DistinctSentences.h"

namespace blockview {
namespace {

using Kind = MergeSegmentKind;
using testing_support::DistinctSentence;
using testing_support::Edited;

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

// The alignment as a table of every pair's similarity and a longest chain
// of similar pairs, traced from the start with ties advancing the first text.
std::vector<int> AlignByFullTable(const std::vector<MergeSentence>& s, const std::vector<MergeSentence>& t) {
  const size_t n = s.size(), m = t.size();
  std::vector<std::vector<bool>> similar(n, std::vector<bool>(m));
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < m; ++j) similar[i][j] = SentenceSimilarity(s[i].text, t[j].text) >= 0.5;
  }
  std::vector<std::vector<int>> chain(n + 1, std::vector<int>(m + 1, 0));
  for (size_t i = n; i-- > 0;) {
    for (size_t j = m; j-- > 0;) {
      chain[i][j] = similar[i][j] ? chain[i + 1][j + 1] + 1 : std::max(chain[i + 1][j], chain[i][j + 1]);
    }
  }
  std::vector<int> partners(n, -1);
  for (size_t i = 0, j = 0; i < n && j < m;) {
    if (similar[i][j] && chain[i][j] == chain[i + 1][j + 1] + 1) {
      partners[i++] = static_cast<int>(j++);
    } else if (chain[i + 1][j] < chain[i][j + 1]) {
      ++j;
    } else {
      ++i;
    }
  }
  return partners;
}

std::vector<MergeSentence> Sentences(const std::vector<std::u16string>& texts) {
  std::vector<MergeSentence> sentences;
  for (const auto& text : texts) sentences.push_back({text, u" ", 0, 0});
  return sentences;
}

TEST(MergeSentences, AlignmentWithinTheTableBoundIsTheFullTable) {
  const std::u16string words[] = {u"cat", u"dogs", u"storm", u"rain", u"the", u"was", u"it", u"is", u"sea", u"..."};
  std::mt19937 random(20250611);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  auto makeSentences = [&] {
    std::vector<std::u16string> texts(pick(14));
    for (auto& text : texts) {
      for (size_t count = 1 + pick(4); count > 0; --count) text += words[pick(std::size(words))] + u" ";
      text.back() = u'.';
    }
    return Sentences(texts);
  };
  for (int round = 0; round < 500; ++round) {
    const auto s = makeSentences();
    const auto t = makeSentences();
    ASSERT_EQ(AlignSentences(s, t), AlignByFullTable(s, t)) << round;
  }

  // 2,000 by 1,000 sentences is exactly at the bound, where the table still
  // decides: each sentence of the second is similar to two neighbours in the
  // first and pairs with the earlier one, up to the last.
  std::vector<std::u16string> first, second;
  for (size_t j = 0; j < 1000; ++j) {
    const auto sentence = DistinctSentence(j);
    first.push_back(sentence);
    first.push_back(sentence.substr(0, sentence.rfind(u' ')) + u" otherwise.");
    second.push_back(Edited(sentence));
  }
  const auto partners = AlignSentences(Sentences(first), Sentences(second));
  for (size_t j = 0; j < 1000; ++j) {
    ASSERT_EQ(partners[2 * j], static_cast<int>(j)) << j;
    ASSERT_EQ(partners[2 * j + 1], -1) << j;
  }
}

// Two long versions built sentence by sentence, and for each sentence of
// the first the sentence of the second it stays as unchanged (-1: none).
struct LongVersions {
  std::vector<std::u16string> base, other;
  std::vector<int> kept;

  void Keep(size_t i) {
    kept[i] = static_cast<int>(other.size());
    other.push_back(base[i]);
  }
};

// Every seventh sentence edited, every eleventh deleted, a new sentence
// after every thirteenth.
LongVersions SpreadEdits(std::vector<std::u16string> base) {
  LongVersions v{std::move(base), {}, {}};
  v.kept.assign(v.base.size(), -1);
  for (size_t i = 0; i < v.base.size(); ++i) {
    if (i % 11 == 5) continue;
    if (i % 7 == 3) v.other.push_back(Edited(v.base[i]));
    else v.Keep(i);
    if (i % 13 == 8) v.other.push_back(DistinctSentence(1'000'000 + i));
  }
  return v;
}

std::u16string JoinSentences(const std::vector<std::u16string>& sentences) {
  std::u16string text;
  for (size_t i = 0; i < sentences.size(); ++i) text += (i == 0 ? u"" : i % 5 == 0 ? u"\n" : u" ") + sentences[i];
  return text;
}

// Above the table's bound the alignment still pairs every unchanged
// sentence with its copy, keeps the order, pairs only similar sentences and
// serves the split of a block. 60,000 sentences each would take a table of
// 3.6 billion pairs.
TEST(MergeSentences, LongVersionsPairEveryUnchangedSentence) {
  std::vector<std::u16string> distinct20k, distinct3k, repeated, same(60'000, u"Yes.");
  for (size_t i = 0; i < 20'000; ++i) distinct20k.push_back(DistinctSentence(i));
  for (size_t i = 0; i < 3'000; ++i) distinct3k.push_back(DistinctSentence(i));
  const std::u16string stock[] = {u"He nodded.", u"\u201CYes.\u201D", u"She smiled."};
  for (size_t i = 0; i < 3'000; ++i) repeated.push_back(i % 4 == 0 ? stock[(i / 4) % 3] : DistinctSentence(i));

  LongVersions moved{distinct3k, {}, std::vector<int>(3'000, -1)};
  for (size_t i = 0; i < 3'000; ++i) {
    const size_t at = i < 1'000 ? i : i < 2'800 ? i + 200 : i - 1'800;  // 1,000..1,199 moved to the end
    if (at % 9 == 4) moved.other.push_back(Edited(distinct3k[at]));
    else if (at < 1'000 || at >= 1'200) moved.Keep(at);
    else moved.other.push_back(distinct3k[at]);
  }
  LongVersions identical{same, same, {}};
  identical.other.push_back(u"Yes.");
  for (size_t i = 0; i < same.size(); ++i) identical.kept.push_back(static_cast<int>(i));
  // A stretch of 3,000 sentences rewritten whole between unchanged ones.
  LongVersions gap{{}, {}, {}};
  for (size_t i = 0; i < 6'000; ++i) {
    gap.base.push_back(DistinctSentence(i));
    gap.kept.push_back(-1);
    if (i < 1'500 || i >= 4'500) gap.Keep(i);
    else gap.other.push_back(DistinctSentence(20'000 + i));
  }

  const std::pair<const char*, LongVersions> cases[] = {
      {"edits spread through", SpreadEdits(distinct20k)},
      {"a moved block", moved},
      {"repeated sentences", SpreadEdits(repeated)},
      {"all identical", identical},
      {"one large rewritten stretch", gap},
  };
  for (const auto& [name, v] : cases) {
    const std::u16string baseText = JoinSentences(v.base), otherText = JoinSentences(v.other);
    const auto s = SplitMergeSentences(baseText);
    const auto t = SplitMergeSentences(otherText);
    ASSERT_EQ(s.size(), v.base.size()) << name;
    ASSERT_EQ(t.size(), v.other.size()) << name;
    ASSERT_GT(s.size() * t.size(), 2'000'000u) << name;
    const auto partners = AlignSentences(s, t);
    ASSERT_EQ(partners.size(), s.size()) << name;
    int previous = -1;
    for (size_t i = 0; i < s.size(); ++i) {
      if (v.kept[i] >= 0) {
        ASSERT_GE(partners[i], 0) << name << ": unchanged sentence " << i << " left out";
        ASSERT_EQ(t[static_cast<size_t>(partners[i])].text, s[i].text) << name << ": sentence " << i;
      }
      if (partners[i] < 0) continue;
      ASSERT_GT(partners[i], previous) << name << ": sentence " << i << " out of order";
      previous = partners[i];
      const auto& partner = t[static_cast<size_t>(previous)].text;
      if (partner != s[i].text) {
        ASSERT_GE(SentenceSimilarity(s[i].text, partner), 0.5) << name << ": " << i;
      }
    }
    const size_t split = s.size() / 3;
    if (partners[split] >= 0) {
      EXPECT_EQ(MapSplitPosition(baseText, otherText, s[split].end), t[static_cast<size_t>(partners[split])].end)
          << name;
    }
  }
}

// Long versions that share no sentence: nothing identical to anchor on, and
// still no table of every pair (20,000 sentences each).
TEST(MergeSentences, LongVersionsWithoutASharedSentence) {
  std::vector<std::u16string> base, strangers, edited, editedAfterANewOne{DistinctSentence(500'000)};
  for (size_t i = 0; i < 20'000; ++i) {
    base.push_back(DistinctSentence(i));
    strangers.push_back(DistinctSentence(100'000 + i));
    edited.push_back(Edited(base.back()));
    editedAfterANewOne.push_back(edited.back());
  }
  const auto s = Sentences(base);
  const auto alone = AlignSentences(s, Sentences(strangers));
  EXPECT_EQ(std::count(alone.begin(), alone.end(), -1), 20'000);
  const auto pairs = AlignSentences(s, Sentences(edited));
  const auto pairsAfter = AlignSentences(s, Sentences(editedAfterANewOne));
  for (size_t i = 0; i < base.size(); ++i) {
    ASSERT_EQ(pairs[i], static_cast<int>(i)) << i;
    ASSERT_EQ(pairsAfter[i], static_cast<int>(i + 1)) << i;
  }
}

// Above the bound the stretches between anchors share one table's worth of
// pairs, smallest first: of stretches needing 1,000,000, 1,000,000 and
// 250,000 pairs, the first and the last get their table, the second pairs
// only its similar ends (none here).
TEST(MergeSentences, StretchTablesShareTheBound) {
  std::vector<std::u16string> base, other;
  size_t number = 0;
  std::vector<std::pair<size_t, size_t>> stretches;  // first and last base sentence of each
  for (const size_t length : {1000, 1000, 500}) {
    base.push_back(DistinctSentence(number));  // an anchor
    other.push_back(DistinctSentence(number++));
    other.push_back(DistinctSentence(900'000 + number));  // neither end pairs
    stretches.emplace_back(base.size(), base.size() + length - 1);
    for (size_t k = 0; k < length; ++k) {
      base.push_back(DistinctSentence(number));
      if (k + 2 < length) other.push_back(Edited(DistinctSentence(number)));
      ++number;
    }
    other.push_back(DistinctSentence(900'000 + number));
  }
  base.push_back(DistinctSentence(number));
  other.push_back(DistinctSentence(number));
  const auto partners = AlignSentences(Sentences(base), Sentences(other));
  std::vector<size_t> paired;
  for (const auto& [from, to] : stretches) {
    paired.push_back(static_cast<size_t>(std::count_if(partners.begin() + from, partners.begin() + to + 1,
                                                       [](int partner) { return partner >= 0; })));
  }
  EXPECT_EQ(paired, (std::vector<size_t>{998, 0, 498}));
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

// The same over versions too long for one alignment table: sentences
// repeated and unique, odd spacing and paragraph breaks, and sentences
// edited, deleted, inserted and rejoined.
TEST(MergeEngine, PropertyMergedTextIsExactAtBothExtremesForLongVersions) {
  const std::u16string stock[] = {u"He nodded.", u"\u201CYes.\u201D", u"She smiled.", u"Well\u2026"};
  const std::u16string separators[] = {u" ", u" ", u" ", u"  ", u"\n", u"\n\n", u" \t", u"\r\n"};
  for (const uint32_t seed : {7u, 8u}) {
    std::mt19937 random(seed);
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    std::vector<std::u16string> base;
    for (size_t i = 0; i < 2'500; ++i) {
      base.push_back(pick(5) == 0 ? stock[pick(std::size(stock))] : DistinctSentence(i));
    }
    std::u16string baseText, otherText;
    for (const auto& sentence : base) {
      baseText += sentence + separators[pick(std::size(separators))];
      switch (pick(12)) {
        case 0:  // deleted
          break;
        case 1:
          otherText += Edited(sentence) + u" ";
          break;
        case 2:  // joined to the next
          otherText += sentence.substr(0, sentence.size() - 1) + u", ";
          break;
        case 3:  // one inserted before it
          otherText += DistinctSentence(100'000 + pick(1'000)) + u"\n" + sentence + u" ";
          break;
        case 4:  // respaced
          otherText += sentence + separators[pick(std::size(separators))];
          break;
        default:
          otherText += sentence + u" ";
          break;
      }
    }
    ASSERT_GT(SplitMergeSentences(baseText).size() * SplitMergeSentences(otherText).size(), 2'000'000u);

    const auto self = MergeVersions(baseText, baseText);
    for (const auto& segment : self) ASSERT_EQ(segment.kind, Kind::Same) << seed;
    ASSERT_EQ(MergedWithAll(self, false), baseText);

    const auto segments = MergeVersions(baseText, otherText);
    ASSERT_EQ(MergedWithAll(segments, false), baseText) << seed;
    ASSERT_EQ(MergedWithAll(segments, true), otherText) << seed;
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
