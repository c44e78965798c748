// Tests of the editors' quote rules: the byte map, what typing a quote or a
// letter after a prime does, what a paste curls, the problem at the caret
// with kept marks, and flipping.
#include "language/QuoteEditing.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/TextConvert.h"
#include "tests/support/QuoteWriteCases.h"

namespace language {
namespace {

QuoteSettings Style(uint8_t style, bool fontHasPrime = true) {
  QuoteSettings settings;
  settings.style = style;
  settings.fontHasPrime = fontHasPrime;
  return settings;
}

TEST(QuoteByteOffsets, CountsUtf8BytesPerUnit) {
  // a, é (2 bytes), ’ (3 bytes), U+1F600 (4 bytes on its high surrogate), b
  const std::u16string text = u"a\u00e9\u2019\U0001F600b";
  const std::vector<size_t> expected{0, 1, 3, 6, 10, 10, 11};
  EXPECT_EQ(QuoteByteOffsets(text), expected);
  EXPECT_EQ(QuoteIndexFromByte(expected, 0), 0u);
  EXPECT_EQ(QuoteIndexFromByte(expected, 3), 2u);
  EXPECT_EQ(QuoteIndexFromByte(expected, 2), 2u);  // inside é: the next unit
  EXPECT_EQ(QuoteIndexFromByte(expected, 10), 4u);
  EXPECT_EQ(QuoteIndexFromByte(expected, 99), 6u);
  EXPECT_EQ(QuoteByteOffsets(u""), std::vector<size_t>{0});
}

// The text as it stands right after the last character was typed, with the
// caret after it.
struct TypingCase {
  const char16_t* text;
  uint8_t style;
  bool fontHasPrime;
  std::optional<QuoteReplacement> expected;
};

TEST(QuoteForTypedCharacter, StraightQuotesBecomeTheRightMarks) {
  const TypingCase cases[] = {
      {u"\"", kQuoteStyleUs, true, QuoteReplacement{0, u'\u201C'}},           // paragraph start, US
      {u"\"", kQuoteStyleBritish, true, QuoteReplacement{0, u'\u201C'}},      // the typed kind is kept
      {u"\"", kQuoteStyleStraight, true, std::nullopt},                       // straight book: stays
      {u"\u201CWell, hi\"", kQuoteStyleUs, true, QuoteReplacement{9, u'\u201D'}},  // closes the open quotation
      {u"He said \"", kQuoteStyleUs, true, QuoteReplacement{8, u'\u201C'}},
      {u">\"", kQuoteStyleUs, true, QuoteReplacement{1, u'\u201C'}},         // a block quote's line start
      {u"> \u201CDear,\n>\n>\"", kQuoteStyleUs, true, QuoteReplacement{12, u'\u201C'}},  // reopens it
      {u"don'", kQuoteStyleUs, true, QuoteReplacement{3, u'\u2019'}},          // after a letter
      {u"Height 5'", kQuoteStyleUs, true, QuoteReplacement{8, u'\u2032'}},     // after a digit: a prime
      {u"Height 5'", kQuoteStyleUs, false, std::nullopt},                      // the font has no prime
      {u"Height 5'11\"", kQuoteStyleUs, true, QuoteReplacement{11, u'\u2033'}},
      {u"x", kQuoteStyleUs, true, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::u16string text = c.text;
    EXPECT_EQ(QuoteForTypedCharacter(text, text.size(), text.back(), Style(c.style, c.fontHasPrime), {}), c.expected)
        << std::string(text.begin(), text.end());
  }
}

TEST(QuoteForTypedCharacter, ALetterAfterAPrimeMakesItAnApostrophe) {
  const auto settings = Style(kQuoteStyleUs);
  std::u16string text = u"The 5\u2032s";  // 5, then ' (made ′), then s
  EXPECT_EQ(QuoteForTypedCharacter(text, text.size(), u's', settings, {}), (QuoteReplacement{5, u'\u2019'}));
  text = u"5\u2032 tall";  // a space typed: nothing
  EXPECT_EQ(QuoteForTypedCharacter(text, 3, u' ', settings, {}), std::nullopt);
  text = u"x";
  EXPECT_EQ(QuoteForTypedCharacter(text, 1, u'x', settings, {}), std::nullopt);
  // The character before the caret must be the one typed.
  text = u"ab\"";
  EXPECT_EQ(QuoteForTypedCharacter(text, 2, u'"', settings, {}), std::nullopt);
}

TEST(QuoteFixesInRange, ChangesOnlyTheMarksInTheRange) {
  const auto settings = Style(kQuoteStyleUs);
  // Outside the range a straight pair stays; inside, every mark takes the
  // mark of its reading: a paired quote, an apostrophe, a prime, a curly
  // closing one and the unclosed ' that opens a quotation.
  const std::u16string before = u"Old \"one\". ";
  const std::u16string pasted = u"She said \"it's 5' tall,\" and \u201Dhere 'maybe";
  const std::u16string text = before + pasted;
  const auto fixes = QuoteFixesInRange(text, before.size(), text.size(), settings, {}, {});
  std::set<std::pair<uint64_t, char16_t>> got;
  for (const auto& fix : fixes) got.insert({fix.position, fix.character});
  const size_t at = before.size();
  const std::set<std::pair<uint64_t, char16_t>> expected{{at + 9, u'\u201C'},  {at + 12, u'\u2019'},
                                                         {at + 16, u'\u2032'}, {at + 23, u'\u201D'},
                                                         {at + 29, u'\u201C'}, {at + 35, u'\u2018'}};
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(QuoteFixesInRange(text, 5, 5, settings, {}, {}).empty());
  EXPECT_TRUE(QuoteFixesInRange(u"\"hi\"", 0, 4, Style(kQuoteStyleStraight), {}, {}).empty());
  // A straight-style book straightens what is pasted.
  EXPECT_EQ(QuoteFixesInRange(u"\u201Chi\u201D", 0, 4, Style(kQuoteStyleStraight), {}, {}),
            (std::vector<QuoteReplacement>{{0, u'"'}, {3, u'"'}}));
  // The depth decides the kind: an outer single pair becomes a double one.
  const auto single = QuoteFixesInRange(u"'hi' there", 0, 10, Style(kQuoteStyleUs), {}, {});
  ASSERT_EQ(single.size(), 2u);
  EXPECT_EQ(single[0].character, u'\u201C');
  EXPECT_EQ(single[1].character, u'\u201D');
}

// A paste after a paragraph's own text changes the pasted marks as every
// other write into the book does.
TEST(QuoteFixesInRange, PastedTextsFollowTheBooksRule) {
  auto settings = Style(kQuoteStyleUs);
  settings.apostropheWords = testing_support::kQuoteWriteApostropheWords;
  const std::u16string before = u"Kept 'as' it was. ";
  for (const auto& c : testing_support::kQuoteWriteCases) {
    std::u16string text = before + std::u16string(c.text);
    for (const auto& fix : QuoteFixesInRange(text, before.size(), text.size(), settings, {}, {})) {
      text[fix.position] = fix.character;
    }
    EXPECT_EQ(platform::Utf16ToUtf8(text), platform::Utf16ToUtf8(before + std::u16string(c.expected))) << c.name;
  }
}

// A dropped h written with the right apostrophe reads, to the analysis, as
// quotations opened and never closed; a paste must not turn those correct
// marks into opening quotes.
TEST(QuoteFixesInRange, CorrectApostrophesOfAPasteStay) {
  const std::u16string before = u"Kept. ";
  const std::u16string pasted = u"He said \u2019ello to \u2019er, \u2019appy as can be.";
  const std::u16string text = before + pasted;
  for (const uint8_t style : {kQuoteStyleUs, kQuoteStyleBritish}) {
    EXPECT_TRUE(QuoteFixesInRange(text, before.size(), text.size(), Style(style), {}, {}).empty()) << int(style);
  }
}

TEST(QuoteProblemAt, LooksAtTheMarkAndTheOneBeforeUnlessKept) {
  const auto settings = Style(kQuoteStyleUs);
  const std::u16string text = u"A \"b\" c";
  const QuoteAnalysis analysis = AnalyzeQuoteMarks(text, settings, {}, {});
  ASSERT_EQ(analysis.marks.size(), 2u);
  const auto none = [](uint64_t) { return false; };
  EXPECT_EQ(QuoteProblemAt(text, analysis, 2, none), 0u);
  EXPECT_EQ(QuoteProblemAt(text, analysis, 3, none), 0u);  // just after the mark
  EXPECT_EQ(QuoteProblemAt(text, analysis, 5, none), 1u);
  EXPECT_EQ(QuoteProblemAt(text, analysis, 0, none), std::nullopt);
  EXPECT_EQ(QuoteProblemAt(text, analysis, 2, [](uint64_t ordinal) { return ordinal == 0; }), std::nullopt);
  EXPECT_EQ(QuoteOrdinal(text, 4), 1u);
  // A mark with no problem is not offered.
  const std::u16string curly = u"A \u201Cb\u201D c";
  EXPECT_EQ(QuoteProblemAt(curly, AnalyzeQuoteMarks(curly, settings, {}, {}), 2, none), std::nullopt);
}

TEST(FindCurlyQuoteAt, AtOrJustBeforeTheCaret) {
  const std::u16string text = u"\u201Chi\u201D and \"x\"";
  EXPECT_EQ(FindCurlyQuoteAt(text, 0), 0u);
  EXPECT_EQ(FindCurlyQuoteAt(text, 4), 3u);  // right after ”
  EXPECT_EQ(FindCurlyQuoteAt(text, 2), std::nullopt);
  EXPECT_EQ(FindCurlyQuoteAt(text, 10), std::nullopt);  // after a straight quote
  EXPECT_EQ(FindCurlyQuoteAt(u"5\u2032", 2), std::nullopt);  // primes are never flipped
  EXPECT_EQ(MirroredQuote(u'\u201D'), u'\u201C');
  EXPECT_EQ(MirroredQuote(u'\u2018'), u'\u2019');
  EXPECT_EQ(MirroredQuote(u'"'), u'"');
}

}  // namespace
}  // namespace language
