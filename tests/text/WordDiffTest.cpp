// Word diff: tokens, keys, the two-sided interleaving and the one-sided marks.
#include "text/WordDiff.h"

#include <gtest/gtest.h>

#include "platform/TextConvert.h"

namespace text {
namespace {

// "=kept", "-removed", "+added", joined by '|'.
std::string Render(const std::vector<WordDiffToken>& tokens) {
  std::string out;
  for (const auto& token : tokens) {
    // A mark is written for each token, so an empty string here means the first token.
    if (!out.empty()) out += '|';
    out += token.status == kDiffRemoved ? '-' : token.status == kDiffAdded ? '+' : '=';
    out += platform::Utf16ToUtf8(token.text);
  }
  return out;
}

// The texts of the tokens, changed ones in brackets.
std::string RenderMarks(const std::vector<WordDiffToken>& tokens) {
  std::string out;
  for (const auto& token : tokens) {
    const auto text = platform::Utf16ToUtf8(token.text);
    // Reads changed, where Render reads status: ComputeWordDiff reports through the first and
    // WordLcs through the second.
    out += token.changed ? "[" + text + "]" : text;
  }
  return out;
}

// Single blanks stand between the words and none at the end, so n words give 2n - 1 tokens, a
// count the size checks below rely on. A count of zero gives an empty text.
std::u16string Words(size_t count, std::u16string_view word) {
  std::u16string text;
  for (size_t i = 0; i < count; ++i) {
    if (i) text += u' ';
    text += word;
  }
  return text;
}

TEST(WordDiff, TokenizerKindsAndBoundaries) {
  struct Case {
    std::u16string text;
    std::vector<std::pair<std::u16string, int32_t>> tokens;
  };
  // Apostrophes and underscores belong to a word, a hyphen does not. Runs of blanks or of
  // punctuation form one token, but each line break is its own, with the carriage return left out.
  // A no-break space counts as punctuation, and a letter beyond the BMP keeps both its surrogates
  // in one word.
  const Case cases[] = {
      {u"don't stop", {{u"don't", kTokenWord}, {u" ", kTokenSpace}, {u"stop", kTokenWord}}},
      {u"snake_case well-known",
       {{u"snake_case", kTokenWord}, {u" ", kTokenSpace}, {u"well", kTokenWord}, {u"-", kTokenPunctuation},
        {u"known", kTokenWord}}},
      {u"Wait?!...", {{u"Wait", kTokenWord}, {u"?!...", kTokenPunctuation}}},
      {u"a    b\t c", {{u"a", kTokenWord}, {u"    ", kTokenSpace}, {u"b", kTokenWord}, {u"\t ", kTokenSpace},
                       {u"c", kTokenWord}}},
      {u"a\u00A0b", {{u"a", kTokenWord}, {u"\u00A0", kTokenPunctuation}, {u"b", kTokenWord}}},
      {u"x\r\n\r\ny", {{u"x", kTokenWord}, {u"\n", kTokenLineBreak}, {u"\n", kTokenLineBreak}, {u"y", kTokenWord}}},
      {u"\U0001D400bc \u2019tis", {{u"\U0001D400bc", kTokenWord}, {u" ", kTokenSpace}, {u"\u2019tis", kTokenWord}}},
      {u"", {}},
  };
  for (const auto& c : cases) {
    const auto tokens = TokenizeForDiff(c.text, false);
    // Must stop the test on a mismatch, because the loop indexes both lists by the same i.
    ASSERT_EQ(tokens.size(), c.tokens.size()) << platform::Utf16ToUtf8(c.text);
    int32_t significant = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
      EXPECT_EQ(tokens[i].text, c.tokens[i].first) << platform::Utf16ToUtf8(c.text) << " token " << i;
      EXPECT_EQ(tokens[i].kind, c.tokens[i].second) << platform::Utf16ToUtf8(c.text) << " token " << i;
      // Significant tokens are numbered from 0 and the rest carry -1: "don't stop" gives 0, -1, 1.
      // The counter moves only when a significant token is met.
      EXPECT_EQ(tokens[i].significantIndex, tokens[i].significant ? significant++ : -1);
    }
  }
}

TEST(WordDiff, TokenOffsetsPointIntoTheInputAcrossCarriageReturns) {
  const std::u16string text = u"one\r\ntwo,  three";
  std::u16string joined;
  for (const auto& token : TokenizeForDiff(text, false)) {
    // Offsets refer to the original input, not to the text without carriage returns. Here the line
    // feed is at 4 to 5, after the dropped carriage return at 3.
    EXPECT_EQ(text.substr(token.start, token.end - token.start), token.text);
    joined += token.text;
  }
  EXPECT_EQ(joined, u"one\ntwo,  three");
}

TEST(WordDiff, KeysFoldCaseQuotesAndDashesUnlessExact) {
  struct Case {
    std::u16string token, loose, exact;
  };
  // The loose key decides equality only; the tokens keep their own spelling. Curly quotes and long
  // dashes fold to their ASCII forms, while the exact key leaves the token untouched.
  const Case cases[] = {
      {u"Hello", u"hello", u"Hello"},
      {u"Don\u2019t", u"don't", u"Don\u2019t"},
      {u"\u2014", u"-", u"\u2014"},
      {u"\u201C", u"\"", u"\u201C"},
      {u"\u00C9t\u00E9", u"\u00C9t\u00E9", u"\u00C9t\u00E9"},  // only A-Z fold
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormalizeDiffKey(c.token, false), c.loose);
    EXPECT_EQ(NormalizeDiffKey(c.token, true), c.exact);
  }
}

TEST(WordDiff, WordLcsInterleavesBothTexts) {
  struct Case {
    std::u16string first, second;
    std::string expected;
  };
  // At a replaced word the removed token comes before the added one. Whitespace is reported as
  // kept even next to a change, and differing amounts of it do not count. Where words match
  // loosely the first text's spelling is shown, so Hello stays although the second text has hello.
  const Case cases[] = {
      {u"", u"a b", "+a|= |+b"},
      {u"a b", u"", "-a|= |-b"},
      {u"the cat sat", u"the big cat sat", "=the|= |+big|= |=cat|= |=sat"},
      {u"a b", u"a c", "=a|= |-b|= |+c"},
      {u"a b c", u"a c", "=a|= |-b|= |=c"},
      {u"Hello world", u"hello  world", "=Hello|= |=world"},
      {u"it\u2019s \u2014 fine", u"it's - fine", "=it\u2019s|= |=\u2014|= |=fine"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Render(WordLcs(c.first, c.second)), c.expected) << platform::Utf16ToUtf8(c.first);
  }
}

TEST(WordDiff, ComputeWordDiffMarksOnlyTheFirstText) {
  struct Case {
    std::u16string first, second;
    bool exact;
    std::string expected;
  };
  // An empty second text marks every word and punctuation token of the first but no blanks. Words
  // found only in the second text leave no trace here, as the result holds the first text's tokens
  // alone.
  const Case cases[] = {
      {u"the cat sat.", u"", false, "[the] [cat] [sat][.]"},
      {u"", u"anything here", false, ""},
      {u"same text, here", u"same text, here", false, "same text, here"},
      {u"the big cat", u"the cat", false, "the [big] cat"},
      {u"Hello there", u"hello there", false, "Hello there"},
      {u"Hello there", u"hello there", true, "[Hello] there"},
      {u"don\u2019t", u"don't", true, "[don\u2019t]"},
  };
  for (const auto& c : cases) {
    bool tooLarge = false;
    const auto tokens = ComputeWordDiff(c.first, c.second, c.exact, &tooLarge);
    EXPECT_EQ(RenderMarks(tokens), c.expected) << platform::Utf16ToUtf8(c.first);
    EXPECT_FALSE(tooLarge);
    // The status field keeps its kept value even on tokens marked as changed.
    for (const auto& token : tokens) EXPECT_EQ(token.status, kDiffKept);
  }
}

TEST(WordDiff, SizeGuardStopsAtTwoMillionComparedPairs) {
  bool tooLarge = false;
  // 2000 times 1000 is exactly two million pairs, which still passes; one word more on the first
  // side makes 2,001,000.
  const auto atGuard = ComputeWordDiff(Words(2000, u"a"), Words(1000, u"b"), false, &tooLarge);
  EXPECT_FALSE(tooLarge);
  EXPECT_TRUE(atGuard.front().changed);

  const auto over = ComputeWordDiff(Words(2001, u"a"), Words(1000, u"b"), false, &tooLarge);
  EXPECT_TRUE(tooLarge);
  // 2001 words and the 2000 blanks between them. Over the guard the tokens still come back, but
  // unmarked, so a caller has to look at tooLarge to tell this from equal texts.
  EXPECT_EQ(over.size(), 4001u);
  for (const auto& token : over) EXPECT_FALSE(token.changed);
}

// The guard is judged before any token is built, so it must count the
// significant tokens exactly as the tokenizer cuts them: the answer flips
// between kMaxDiffCells / n and one word more on the other side.
TEST(WordDiff, TooLargeCountsTokensAsTheTokenizerCuts) {
  const std::u16string texts[] = {
      u"Plain words, and punctuation;; runs... here!",
      u"wo\rrd split by a carriage return\r\n--next\n\n,line",
      u"\U0001D400\U0001D401 letters outside the BMP, \u00E9t\u00E9 \u2014 dashes",
      u"_under_score don't \u2018quoted\u2019 \t tabs\n.\n.",
  };
  for (const auto& text : texts) {
    size_t n = 0;
    for (const auto& token : TokenizeForDiff(text, true)) n += token.significant;
    ASSERT_GT(n, 0u);
    // Integer division gives the largest word count that still fits. The first text has 10
    // significant tokens, so with a limit of two million 200,000 words fit and 200,001 do not.
    // Both argument orders are tried because the counting must agree on either side.
    const auto fits = Words(kMaxDiffCells / n, u"x");
    const auto over = Words(kMaxDiffCells / n + 1, u"x");
    EXPECT_FALSE(WordDiffTooLarge(text, fits)) << n;
    EXPECT_FALSE(WordDiffTooLarge(fits, text)) << n;
    EXPECT_TRUE(WordDiffTooLarge(text, over)) << n;
    EXPECT_TRUE(WordDiffTooLarge(over, text)) << n;
  }
  // Without a significant token on one side there is nothing to compare.
  const std::u16string many = Words(kMaxDiffCells + 1, u"x");
  EXPECT_FALSE(WordDiffTooLarge(u" \n\r\t ", many));
  EXPECT_FALSE(WordDiffTooLarge(many, u""));
}

// Two long versions of one block that differ in one word: aligning them
// word by word would take a table of tens of gigabytes. Over the guard the
// common ends are matched, which still finds the changed word.
TEST(WordDiff, WordLcsOfTwoLongTextsNeedsNoHugeTable) {
  // Each side has 120,001 words, over 14 billion pairs, so this takes the path over the guard.
  const std::u16string half = Words(60000, u"word");
  const auto tokens = WordLcs(half + u" old " + half, half + u" new " + half);
  std::vector<std::u16string> removed, added;
  for (const auto& token : tokens) {
    if (token.status == kDiffRemoved) removed.push_back(token.text);
    if (token.status == kDiffAdded) added.push_back(token.text);
  }
  EXPECT_EQ(removed, std::vector<std::u16string>{u"old"});
  EXPECT_EQ(added, std::vector<std::u16string>{u"new"});
  // 120,000 shared words, the old and the new word, and 120,001 blanks, one of them between the
  // removed and the added word.
  EXPECT_EQ(tokens.size(), 4 * 60000u + 3);
}

TEST(WordDiff, WordLcsOverTheGuardKeepsTheCommonEnds) {
  // Each side has 2003 significant tokens, about four million pairs, so only the common start and
  // end are matched and the whole middle is replaced.
  const std::u16string first = u"Start " + Words(2000, u"old") + u" end.";
  const std::u16string second = u"Start " + Words(2000, u"new") + u" end.";
  const auto tokens = WordLcs(first, second);
  size_t removed = 0, added = 0, keptWords = 0;
  for (const auto& token : tokens) {
    removed += token.status == kDiffRemoved;
    added += token.status == kDiffAdded;
    // Blanks are kept tokens too and would swamp the count, so they are left out.
    keptWords += token.status == kDiffKept && token.kind != kTokenSpace;
  }
  EXPECT_EQ(removed, 2000u);
  EXPECT_EQ(added, 2000u);
  EXPECT_EQ(keptWords, 3u);  // "Start", "end" and "."
  EXPECT_EQ(tokens.front().text, u"Start");
  EXPECT_EQ(tokens.back().text, u".");
}

}  // namespace
}  // namespace text
