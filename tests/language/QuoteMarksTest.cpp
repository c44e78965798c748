// Tests of the quote checker on single texts: roles, fixes, problems, the
// repair loop, carries between paragraphs, problem texts and style detection.
#include "language/QuoteMarks.h"

#include <gtest/gtest.h>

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

// One token per mark: role (O opening, C closing, A apostrophe, P prime),
// the fix, then "/problem" and "?" for an uncertain one.
std::string Summary(const QuoteAnalysis& analysis) {
  std::u16string out;
  for (const auto& mark : analysis.marks) {
    if (!out.empty()) out += u' ';
    out += u"OCAP"[mark.role];
    out += mark.fix;
    if (mark.problem != 0) {
      out += u'/';
      out += platform::Utf8ToUtf16(std::to_string(mark.problem));
    }
    if (mark.certainty == kQuoteUncertain) out += u'?';
  }
  return platform::Utf16ToUtf8(out);
}

std::string Summary(std::u16string_view text, const QuoteSettings& settings) {
  return Summary(AnalyzeQuoteMarks(text, settings, {}, {}));
}

struct Case {
  std::u16string text;
  uint8_t style;
  std::string expected;
};

TEST(QuoteMarks, ClassifiesAndFixesMarks) {
  const Case cases[] = {
      {u"No quotes here.", kQuoteStyleUs, ""},
      {u"\"Hi,\" she said.", kQuoteStyleUs, "O“/1 C”/1"},
      {u"“Hi,” she said.", kQuoteStyleUs, "O“ C”"},
      {u"“Hi,” she said.", kQuoteStyleBritish, "O‘/2 C’/2"},
      {u"‘Hi,’ she said.", kQuoteStyleUs, "O“/2 C”/2"},
      // Depth picks the pair: a US book converted to British swaps the levels.
      {u"“Outer ‘inner’ outer.”", kQuoteStyleBritish, "O‘/2 O“/2 C”/2 C’/2"},
      {u"\"She said 'no' to me.\"", kQuoteStyleUs, "O“/1 O‘/1 C’/1 C”/1"},
      {u"'tis the season", kQuoteStyleUs, "A’/1"},
      {u"'Twas brillig", kQuoteStyleUs, "A’/1"},
      {u"rock 'n' roll", kQuoteStyleUs, "A’/1 A’/1"},
      // Only the listed elisions (and the book's words) shorten a word: a
      // mark before any other word opens a quotation.
      {u"old Tobin 'ud say, and 'in for it", kQuoteStyleUs, "O‘/7? O‘/7?"},
      {u"'In the morning,' she said.", kQuoteStyleUs, "O“/1 C”/1"},
      // A listed elision is one even where a quotation was meant: its
      // closing mark is then left without an opening.
      {u"'Round the dogs' bone,' he said.", kQuoteStyleUs, "A’/1 A’/1 C’/8?"},
      {u"'Tis late, 'twas said.", kQuoteStyleUs, "A’/1 A’/1"},
      {u"'tis' he said", kQuoteStyleUs, "O“/1 C”/1"},
      {u"in '99 and the '20s", kQuoteStyleUs, "A’/1 A’/1"},
      {u"at two o'clock, ol' man, th' dialect", kQuoteStyleUs, "A’/1 A’/1 A’/1"},
      {u"don't", kQuoteStyleUs, "A’/1"},
      {u"the 1990's", kQuoteStyleUs, "A’/1"},
      {u"He is 5'11\" tall.", kQuoteStyleUs, "P′/1 P″/1"},
      {u"He is 5’11” tall.", kQuoteStyleUs, "P′/4 P″/4"},
      {u"Hawai‘i and Kaua'i", kQuoteStyleUs, "A‘ A’/1"},
      {u"O‘ahu", kQuoteStyleUs, "A‘"},
      {u"‘Hawaii’", kQuoteStyleUs, "O“/2 C”/2"},
      {u"He said ‘won’t’", kQuoteStyleUs, "O“/2 A’ C”/2"},
      {u"The sun’s ′up′", kQuoteStyleUs, "A’ O“/10 C”/10"},
      // The repair loop: the mark after "dogs" first closes the quotation.
      {u"'the dogs' bone.'", kQuoteStyleUs, "O“/1 A’/9? C”/1"},
      {u"'the dogs' bone'", kQuoteStyleUs, "O“/1 C”/1 A’/1"},
      {u"Hi\" there", kQuoteStyleUs, "C”/8?"},
      {u"\"Never closed", kQuoteStyleUs, "O“/6?"},
      {u"'ello there", kQuoteStyleUs, "O‘/7?"},
      {u"'ello there", kQuoteStyleStraight, "O'/6?"},
      {u"‘Straight’ book", kQuoteStyleStraight, "O'/2 C'/2"},
      {u"\"Fine\" here", kQuoteStyleStraight, "O\" C\""},
      // Code is never read.
      {u"```\n'x' \"y\"\n```\nok", kQuoteStyleUs, ""},
      {u"Use `'a'` and `\"b\"` here", kQuoteStyleUs, ""},
      // Emphasis marks do not hide what stands before a mark.
      {u"*\"Hi,\"* she said.", kQuoteStyleUs, "O“/1 C”/1"},
      {u"(\"Aside\")", kQuoteStyleUs, "O“/1 C”/1"},
      {u"word—\"quote\"", kQuoteStyleUs, "O“/1 C”/1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Summary(c.text, Style(c.style)), c.expected) << platform::Utf16ToUtf8(c.text);
  }
}

TEST(QuoteMarks, PrimeFollowsTheFontsGlyphs) {
  const auto noPrime = Style(kQuoteStyleUs, false);
  EXPECT_EQ(Summary(u"He is 5'11\" tall.", noPrime), "P' P\"");
  EXPECT_EQ(Summary(u"He is 5′11″ tall.", noPrime), "P'/5 P\"/5");
  EXPECT_EQ(Summary(u"He is 5′11″ tall.", Style(kQuoteStyleUs)), "P′ P″");
}

TEST(QuoteMarks, BookApostropheWordsReadAsElisions) {
  auto settings = Style(kQuoteStyleUs);
  EXPECT_EQ(Summary(u"'cuz I said", settings), "O‘/7?");
  settings.apostropheWords = {u"Cuz"};
  EXPECT_EQ(Summary(u"'cuz I said", settings), "A’/1");
  EXPECT_EQ(Summary(u"'cuz' he said", settings), "O“/1 C”/1");
}

TEST(QuoteMarks, QuotationsCarryIntoTheNextParagraph) {
  const auto us = Style(kQuoteStyleUs);
  // Continued by the next paragraph: paired, and carried out.
  auto first = AnalyzeQuoteMarks(u"\"The first part,", us, {}, u"  \"and the rest.\"");
  EXPECT_EQ(Summary(first), "O“/1");
  EXPECT_EQ(first.carryOut, QuoteCarryState{true});
  // The next paragraph reopens it and closes it.
  auto second = AnalyzeQuoteMarks(u"\"and the rest.\"", us, first.carryOut, {});
  EXPECT_EQ(Summary(second), "O“/1 C”/1");
  EXPECT_TRUE(second.carryOut.empty());
  // Followed by anything else the opening is unclosed (still carried out).
  auto alone = AnalyzeQuoteMarks(u"\"The first part,", us, {}, u"Narration.");
  EXPECT_EQ(Summary(alone), "O“/6?");
  EXPECT_EQ(alone.carryOut, QuoteCarryState{true});
  // A paragraph that does not reopen the quotation cuts it.
  auto cut = AnalyzeQuoteMarks(u"Narration 'here'.", us, {true}, {});
  EXPECT_EQ(Summary(cut), "O“/1 C”/1");
  EXPECT_TRUE(cut.carryOut.empty());
  // Two lines of one text behave like two paragraphs.
  EXPECT_EQ(Summary(u"\"One,\n\"two.\"", us), "O“/1 O“/1 C”/1");
  EXPECT_EQ(Summary(u"\"One,\nTwo.\"", us), "O“/6? C”/8?");
  // So do a block quote's, its ">" lines blank between them; the next
  // paragraph may be one too.
  EXPECT_EQ(Summary(u"> \"One,\n>\n> \"two.\"", us), "O“/1 O“/1 C”/1");
  EXPECT_EQ(Summary(u"> \"One,\n>\n> Two.\"", us), "O“/6? C”/8?");
  EXPECT_EQ(Summary(AnalyzeQuoteMarks(u"\"The first part,", us, {}, u">\n> \"and the rest.\"")), "O“/1");
}

TEST(QuoteMarks, EmptyTextKeepsTheCarry) {
  const QuoteCarryState carry = {true, false};
  for (std::u16string_view text : {u"", u"\n\n", u"  \n\t"}) {
    const auto analysis = AnalyzeQuoteMarks(text, Style(kQuoteStyleUs), carry, {});
    EXPECT_TRUE(analysis.marks.empty());
    EXPECT_EQ(analysis.carryOut, carry);
  }
}

// The rule every text entering the book follows, over the table every
// write path is tried with.
TEST(QuoteMarks, ConformsEveryWritePathsTexts) {
  auto settings = Style(kQuoteStyleUs);
  settings.apostropheWords = testing_support::kQuoteWriteApostropheWords;
  for (const auto& c : testing_support::kQuoteWriteCases) {
    EXPECT_EQ(platform::Utf16ToUtf8(ConformQuotesToStyle(c.text, settings)), platform::Utf16ToUtf8(c.expected))
        << c.name;
  }
}

// Every mark takes the fix of its reading, certain or not: the style's marks
// by depth, whatever was written; only a written apostrophe that an
// uncertain reading would open a quotation with stays.
TEST(QuoteMarks, ConformingTakesEveryFix) {
  const struct {
    uint8_t style;
    std::u16string text, expected;
  } cases[] = {
      {kQuoteStyleBritish, u"\"Hello,\" she said.", u"\u2018Hello,\u2019 she said."},
      {kQuoteStyleBritish, u"\u201CHello,\u201D she said.", u"\u2018Hello,\u2019 she said."},
      {kQuoteStyleUs, u"\"She said, \"no,\" and left.\"", u"\u201CShe said, \u2018no,\u2019 and left.\u201D"},
      {kQuoteStyleUs, u"\u2018The Anchor!\u2019 he said.", u"\u201CThe Anchor!\u201D he said."},
      // Uncertain marks take their fixes too...
      {kQuoteStyleUs, u"He said 'ello.", u"He said \u2018ello."},
      {kQuoteStyleUs, u"\"The first part,", u"\u201CThe first part,"},
      // ...but a written apostrophe stays one.
      {kQuoteStyleUs, u"He said \u2019ello.", u"He said \u2019ello."},
      {kQuoteStyleBritish, u"\u2019Ello, \u2019ello.", u"\u2019Ello, \u2019ello."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::Utf16ToUtf8(ConformQuotesToStyle(c.text, Style(c.style))), platform::Utf16ToUtf8(c.expected))
        << platform::Utf16ToUtf8(c.text);
  }
}

// Imported text: every mark takes the mark its reading gives it, once the
// wrapped lines of a paragraph are read together.
TEST(QuoteMarks, ConformsImportedTexts) {
  const struct {
    std::u16string text, expected;
  } cases[] = {
      // A written apostrophe stays one where a quotation might open; a nested
      // quotation keeps the nested marks.
      {u"He had gone ’mong them, and ’twas late. ‘The Anchor!’ he said.",
       u"He had gone ’mong them, and ’twas late. ‘The Anchor!’ he said."},
      {u"“Listen, ‘wait here,’ he\nsaid.”", u"“Listen, ‘wait here,’ he\nsaid.”"},
      // A quotation pairs up inside its paragraph, nested ones too.
      {u"\"Listen,\" he said. \"She told me to wait, and then she left. 'Do not follow,' she said.\"\r\n",
       u"“Listen,” he said. “She told me to wait, and then she left. ‘Do not follow,’ she said.”\r\n"},
      // A closing mark after a dash at the end of a paragraph.
      {u"\"Not yet; I have walked past the gate, and I thought that\u2014\"\n\n\"Never mind.\"",
       u"“Not yet; I have walked past the gate, and I thought that\u2014”\n\n“Never mind.”"},
      // Elisions and words take the apostrophe, a mark left open the opening
      // quote, a prime the prime.
      {u"'Twas Kit's boat; he went 'board.", u"’Twas Kit’s boat; he went ‘board."},
      {u"A 5' wall, a 6\" gap.", u"A 5′ wall, a 6″ gap."},
      // The depth decides the marks, whatever was written.
      {u"'Hello,' she said, \"it's 'late'.\"", u"“Hello,” she said, “it’s ‘late’.”"},
      // A quotation carried into the next paragraph is reopened there.
      {u"\"It was late.\n\n\"Then we left.\"", u"“It was late.\n\n“Then we left.”"},
      // Headings, list items and fenced code keep their own lines.
      {u"# Title\n\"A\" b\n- 'c'\n```\n\"code\n```\n\"d\"", u"# Title\n“A” b\n- “c”\n```\n\"code\n```\n“d”"},
      // A block quote's lines are paragraphs behind their ">": a letter
      // whose quotation runs over three of them, with or without a blank
      // after the marker, nested quotes and fenced code inside one.
      {u"> \"DEAREST,--Take heart.\n>\n> \"Write when you can.\n>\n> \"BESS.\"",
       u"> “DEAREST,--Take heart.\n>\n> “Write when you can.\n>\n> “BESS.”"},
      {u">\"Go,\" he said.\n> > 'Tis late, 'Bert'.", u">“Go,” he said.\n> > ’Tis late, “Bert”."},
      {u"> ```\n> \"code\n> ```\n> \"d\"", u"> ```\n> \"code\n> ```\n> “d”"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::Utf16ToUtf8(ConformQuotesToStyle(c.text, Style(kQuoteStyleUs))),
              platform::Utf16ToUtf8(c.expected));
  }
  EXPECT_EQ(ConformQuotesToStyle(u"\"a 'b' c\"", Style(kQuoteStyleBritish)), u"‘a “b” c’");
  // A quotation left open carries into the next line as into the next
  // paragraph.
  EXPECT_EQ(ConformQuotesToStyle(u"\"It was late.\n\"Then we left.\"", Style(kQuoteStyleUs)),
            u"“It was late.\n“Then we left.”");
}

// The context of the block a text is written into: the quotations open
// before it and the paragraph after it decide how each mark reads.
TEST(QuoteMarks, ConformingReadsTheTextInItsPlace) {
  const auto us = Style(kQuoteStyleUs);
  // Inside a quotation carried in, a single pair is nested and a closing
  // double mark closes it.
  EXPECT_EQ(ConformQuotesToStyle(u"\"and 'so' on.\"", us, {true}), u"“and ‘so’ on.”");
  EXPECT_EQ(ConformQuotesToStyle(u"and so on.\"", us, {true}), u"and so on.”");  // not reopened: cut, a closing mark
  // An opening that the next paragraph continues is paired; alone it is
  // still read as an opening.
  EXPECT_EQ(ConformQuotesToStyle(u"\"The first part,", us, {}, u"\"and the rest.\""), u"“The first part,");
  EXPECT_EQ(ConformQuotesToStyle(u"\"The first part,", us, {}, u"Narration."), u"“The first part,");
  // In a British book the pairing picks the mark: continued, the style's
  // opening; left open, the double mark as written.
  const auto british = Style(kQuoteStyleBritish);
  EXPECT_EQ(ConformQuotesToStyle(u"\"The first part,", british, {}, u"\"and the rest.\""), u"‘The first part,");
  EXPECT_EQ(ConformQuotesToStyle(u"\"The first part,", british, {}, u"Narration."), u"“The first part,");
  EXPECT_EQ(ConformQuotesToStyle(u"\"It was late.\n\n\"Then we left.\"", british), u"‘It was late.\n\n‘Then we left.’");
}

// A straight-style book straightens every mark, the okina excepted; a text
// with no quote characters comes back as it is.
TEST(QuoteMarks, ConformingToTheStraightStyle) {
  const auto straight = Style(kQuoteStyleStraight);
  EXPECT_EQ(ConformQuotesToStyle(u"“’Tis ‘late’,” he said of 5′11″ and Hawai‘i.", straight),
            u"\"'Tis 'late',\" he said of 5'11\" and Hawai‘i.");
  EXPECT_EQ(ConformQuotesToStyle(u"\"a\" it's", straight), u"\"a\" it's");
  EXPECT_EQ(ConformQuotesToStyle(u"No marks.\n\nAt all.", Style(kQuoteStyleUs)), u"No marks.\n\nAt all.");
}

// External edits: a text that, put into the book's style, is the block's
// text put into that style reads back as the block's text, also when only
// its kinds of marks differ; any other text is conformed.
TEST(QuoteMarks, ConformingAnIncomingBlockText) {
  const auto us = Style(kQuoteStyleUs);
  const auto straight = Style(kQuoteStyleStraight);
  const std::u16string current = u"“Hi,” she said. ’Twas ‘late’.";
  struct Case {
    std::u16string_view text;
    std::optional<std::u16string> current;
    QuoteSettings settings;
    std::u16string_view expected;
  } cases[] = {
      // The marks the style would set: the block's own text.
      {u"\"Hi,\" she said. 'Twas 'late'.", current, us, current},
      {u"“Hi,” she said. ’Twas ‘late’.", current, us, current},
      {u"“Hi,” she said.", u"\"Hi,\" she said.", us, u"\"Hi,\" she said."},
      {u"\"Hi,\" she said.", u"“Hi,” she said.", straight, u"“Hi,” she said."},
      // A mark changed in kind is no edit: the style sets the kind by depth.
      {u"‘Hi,’ she said. 'Twas \"late\".", current, us, current},
      {u"“Hi,” she said.", u"‘Hi,’ she said.", us, u"‘Hi,’ she said."},
      {u"‘Hi,’ she said.", u"“Hi,” she said.", us, u"“Hi,” she said."},
      {u"“Hi,” she said.", u"‘Hi,’ she said.", straight, u"\"Hi,\" she said."},
      // Other edits, and new blocks.
      {u"\"Hi,\" he said. 'Twas 'late'.", current, us, u"“Hi,” he said. ’Twas “late”."},
      {u"\"Hi,\" she said. \u2019ello", current, us, u"“Hi,” she said. \u2019ello"},
      {u"\"Hi\"", std::nullopt, us, u"“Hi”"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConformQuotesToBlock(c.text, c.current, c.settings), c.expected)
        << platform::Utf16ToUtf8(c.text) << " over " << platform::Utf16ToUtf8(c.current.value_or(u"(none)"));
  }
}

TEST(QuoteMarks, CertainFixesOfOneLine) {
  const std::u16string text = u"\"a\"\n'b \"c\"";
  const auto analysis = AnalyzeQuoteMarks(text, Style(kQuoteStyleUs), {}, {});
  const auto firstLine = CertainQuoteFixesInLine(text, analysis, 1);
  ASSERT_EQ(firstLine.size(), 2u);
  EXPECT_EQ(firstLine[1].position, 2u);
  const auto secondLine = CertainQuoteFixesInLine(text, analysis, 6);
  ASSERT_EQ(secondLine.size(), 2u);  // the unclosed 'b is uncertain
  EXPECT_EQ(secondLine[0].position, 7u);
}

TEST(QuoteMarks, DescribesProblems) {
  struct DescribeCase {
    std::u16string text;
    uint8_t style;
    size_t mark;
    QuoteProblemText expected;
  };
  const DescribeCase cases[] = {
      {u"'ello there", kQuoteStyleUs, 0,
       {u"Opening quote with no closing quote. An apostrophe?", u"Make it ’ (apostrophe: ’ello)",
        u"Keep it as an opening quote", u"ello", false}},
      {u"\"Hi", kQuoteStyleUs, 0,
       {u"Opening quote with no closing quote", u"Make it “ (opening quote)", u"Keep it as an opening quote", u"",
        false}},
      {u"“Hi,” she said.", kQuoteStyleBritish, 1,
       {u"US quote mark in a British book", u"Make it ’ (closing quote)", u"", u"", true}},
      {u"‘Hi,’ she said.", kQuoteStyleUs, 0,
       {u"British quote mark in a US book", u"Make it “ (opening quote)", u"", u"", true}},
      {u"“Hi”", kQuoteStyleStraight, 0,
       {u"Curly quote mark: this book uses straight quotes", u"Make it \" (opening quote)", u"", u"", false}},
      {u"5'", kQuoteStyleUs, 0, {u"Straight quote: this book uses curly quotes", u"Make it ′ (prime)", u"", u"", true}},
      {u"'the dogs' bone.'", kQuoteStyleUs, 1,
       {u"Apostrophe or closing quote? It decides whether the quotes pair up", u"Make it ’ (apostrophe)",
        u"Keep it as an apostrophe", u"",
        false}},
  };
  for (const auto& c : cases) {
    const auto analysis = AnalyzeQuoteMarks(c.text, Style(c.style), {}, {});
    ASSERT_LT(c.mark, analysis.marks.size()) << platform::Utf16ToUtf8(c.text);
    const auto got = DescribeQuoteProblem(c.text, analysis.marks[c.mark], c.style);
    EXPECT_EQ(got.problem, c.expected.problem) << platform::Utf16ToUtf8(c.text);
    EXPECT_EQ(got.fix, c.expected.fix) << platform::Utf16ToUtf8(c.text);
    EXPECT_EQ(got.keep, c.expected.keep) << platform::Utf16ToUtf8(c.text);
    EXPECT_EQ(got.apostropheWord, c.expected.apostropheWord) << platform::Utf16ToUtf8(c.text);
    EXPECT_EQ(got.certain, c.expected.certain) << platform::Utf16ToUtf8(c.text);
  }
}

TEST(QuoteMarks, DetectsStyles) {
  EXPECT_EQ(NormalizeImportedQuotes(u"‘a’ ‘b’ ‘d’ “c”", kQuoteStyleUs), kQuoteStyleBritish);
  EXPECT_EQ(NormalizeImportedQuotes(u"‘a’ “c”", kQuoteStyleBritish), kQuoteStyleUs);
  EXPECT_EQ(NormalizeImportedQuotes(u"it’s \"plain\"", kQuoteStyleBritish), kQuoteStyleBritish);

  const std::vector<std::u16string_view> curlyBritish = {u"‘a’ ‘b’", u"‘c’ “d”"};
  const std::vector<std::u16string_view> apostrophesOnly = {u"it’s", u"plain"};
  const std::vector<std::u16string_view> plain = {u"\"plain\""};
  EXPECT_EQ(DetectLegacyQuoteStyle(0, curlyBritish), kQuoteStyleBritish);
  EXPECT_EQ(DetectLegacyQuoteStyle(0, apostrophesOnly), kQuoteStyleUs);
  EXPECT_EQ(DetectLegacyQuoteStyle(0, plain), kQuoteStyleStraight);
  EXPECT_EQ(DetectLegacyQuoteStyle(1, curlyBritish), kQuoteStyleStraight);
  EXPECT_EQ(DetectLegacyQuoteStyle(2, plain), kQuoteStyleUs);
}

}  // namespace
}  // namespace language
