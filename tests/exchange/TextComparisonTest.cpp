// Tests: Wrap-insensitive comparisons, visible-whitespace views and excerpts of block texts.
#include "exchange/TextComparison.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace exchange;

namespace {

// A paragraph of `words` words, broken after every `width` or more units.
std::u16string Wrapped(int words, size_t width) {
  // The letters run through the alphabet and start over, so the same number of words gives the
  // same words at any width.
  std::u16string out;
  size_t lineLength = 0;
  for (int i = 0; i < words; ++i) {
    const std::u16string word = u"word" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
    // Zero for the first word, which therefore gets no separator before it.
    if (lineLength > 0) {
      // The check comes after the line has reached the width, so lines are longer than asked. Each
      // word has 5 units, so at width 60 ten words make 59 and an eleventh brings the line to 65
      // before it breaks.
      const bool breakHere = lineLength >= width;
      out += breakHere ? u"\n" : u" ";
      lineLength = breakHere ? 0 : lineLength + 1;
    }
    out += word;
    lineLength += word.size();
  }
  return out;
}

}  // namespace

// Breaks are recorded as the number of words before them, 2 and 3 here. The last line has no
// break, so there is one entry fewer than lines. Two trailing spaces make the first break a hard
// one.
TEST(TextComparison, LineLayout) {
  const LineLayout layout = LineLayoutOf(u"  one two  \n\tthree\nfour five six");
  EXPECT_EQ(layout.lineCount, 3u);
  EXPECT_EQ(layout.indents, (std::vector<std::u16string>{u"  ", u"\t", u""}));
  EXPECT_EQ(layout.wordCount, 6u);
  EXPECT_EQ(layout.breaks, (std::vector<size_t>{2, 3}));
  EXPECT_EQ(layout.hardBreaks, (std::vector<bool>{true, false}));

  // An empty text still counts as one line, without words.
  const LineLayout empty = LineLayoutOf(u"");
  EXPECT_EQ(empty.lineCount, 1u);
  EXPECT_EQ(empty.wordCount, 0u);
  EXPECT_TRUE(empty.breaks.empty());
}

TEST(TextComparison, ParagraphsAndMachineWrapping) {
  // A line holding only whitespace separates paragraphs too. The indent of the first line is kept,
  // while spaces at the paragraph's end are dropped.
  EXPECT_EQ(SplitTextParagraphs(u"\n a \nb  \n \t\n\nc\n"), (std::vector<std::u16string>{u" a \nb", u"c"}));
  EXPECT_TRUE(SplitTextParagraphs(u" \n\n").empty());

  // The limit lies between these two lengths: a line must reach 55 units to count as wrapped.
  const std::u16string line54(54, u'x');
  const std::u16string line55(55, u'x');
  // Without a line break nothing is wrapped, however long the line is.
  EXPECT_FALSE(LooksMachineWrapped(std::u16string(500, u'x')));
  EXPECT_FALSE(LooksMachineWrapped(line54 + u"\nshort"));
  EXPECT_FALSE(LooksMachineWrapped(u"  " + line54 + u"  \nshort"));  // trimmed before measuring
  // The last line may be short. The case below fails because one earlier line misses the limit by
  // a unit.
  EXPECT_TRUE(LooksMachineWrapped(line55 + u"\n" + line55 + u"\nshort"));
  EXPECT_FALSE(LooksMachineWrapped(line55 + u"\n" + line54 + u"\nshort"));

  const std::u16string text = u"  " + line55 + u"\n  " + line55 + u" \nend\n\n\nshort\nlines";
  // The wrapped paragraph loses its indents and gets single spaces, the run of blank lines shrinks
  // to one, and the short paragraph keeps its line break.
  EXPECT_EQ(JoinMachineWrappedLines(text), line55 + u" " + line55 + u" end\n\nshort\nlines");
}

TEST(TextComparison, SameApartFromWrapping) {
  const std::u16string oneLine = Wrapped(40, 100000);
  const std::u16string wrapped = Wrapped(40, 60);
  // Makes sure the two fixtures differ and really look wrapped; otherwise the cases below would
  // pass without testing anything.
  ASSERT_NE(oneLine, wrapped);
  ASSERT_TRUE(LooksMachineWrapped(wrapped));

  struct Case {
    const char* name;
    std::u16string a;
    std::u16string b;
    bool same;
  };
  const Case cases[] = {
      {"wrapped at 60 against one line", wrapped, oneLine, true},
      {"identical", u"a b", u"a b", true},
      {"trailing blank lines", u"a b\n\n", u"a b", true},
      {"wrapped in two paragraphs", wrapped + u"\n\n" + oneLine, oneLine + u"\n\n" + wrapped, true},
      {"first line indented", u"  " + wrapped, oneLine, false},
      {"later line indented", u"word1 word2 word3\n  word4", u"word1 word2\nword3 word4", false},
      {"changed word", wrapped, Wrapped(39, 100000) + u" wordz", false},
      {"short lines rewrapped", u"a b\nc d", u"a b c d", false},
      {"hard break moved", u"a  \nb c", u"a b  \nc", false},
      {"hard break at the same word", u"a b  \nc d e", u"a b  \nc d\ne", false},  // a short second line is not wrapped text
      {"paragraph count", u"a\n\nb", u"a b", false},
  };
  // Each pair is also compared the other way round, since the answer must not depend on which side
  // is wrapped.
  for (const Case& c : cases) {
    EXPECT_EQ(SameApartFromWrapping(c.a, c.b), c.same) << c.name;
    EXPECT_EQ(SameApartFromWrapping(c.b, c.a), c.same) << c.name << " (swapped)";
  }

  // Same breaks: the indentation of every line must match.
  EXPECT_TRUE(SameLayoutIgnoringWrap(u"a\n b", u"c\n d"));
  // The words differ in both checks, so only the layout decides: a space and a tab of the same
  // length are different indents.
  EXPECT_FALSE(SameLayoutIgnoringWrap(u"a\n b", u"c\n\td"));
}

TEST(TextComparison, VisibleWhitespace) {
  // Single trailing spaces vanish, CR LF becomes a plain line feed behind the mark, and of several
  // blank lines in a row one is left.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"a b", u"a b"},
      {u"  a  b", u"\u00B7 a  b"},                           // only the first indent space shows
      {u"a\tb", u"a\u2192b"},
      {u"a   \nb", u"a\u00B7\u00B7\u00B6\nb"},                 // a hard break shows both spaces
      {u"a\r\n\r\n\r\nb", u"a\u00B6\n\u00B6\nb"},
      {u"a \nb", u"a\u00B6\nb"},
  };
  for (const auto& [text, visible] : cases) EXPECT_EQ(VisibleWhitespaceText(text), visible);

  std::u16string outA;
  std::u16string outB;
  // The limit is 90 units for each text by itself. With 91 units the second keeps 87, and the dots
  // bring it back to 90.
  WhitespaceViews(std::u16string(90, u'x'), std::u16string(91, u'y'), outA, outB);
  EXPECT_EQ(outA, std::u16string(90, u'x'));
  EXPECT_EQ(outB, std::u16string(87, u'y') + u"...");
}

TEST(TextComparison, ShortTextsAndExcerpts) {
  // A line break turns into one space and a paragraph break into two, so paragraphs can still be
  // told apart on one line.
  EXPECT_EQ(OneLineNormalizedText(u" a  b\n\n c\nd "), u"a b  c d");
  EXPECT_EQ(ShortNormalizedText(u"abcdef", 6), u"abcdef");
  EXPECT_EQ(ShortNormalizedText(u"abcdefg", 6), u"abc...");
  // The dots count towards the limit, and a limit below three cuts the dots themselves.
  EXPECT_EQ(ShortNormalizedText(u"abcdefg", 2), u"..");

  // The excerpt has `length` units of text plus dots on each side that was cut. A start too near
  // the end moves back to fill the length, so 6 with length 4 becomes 2.
  struct Case {
    std::u16string text;
    size_t start;
    size_t length;
    std::u16string excerpt;
  };
  const Case cases[] = {
      {u"abcdef", 0, 3, u"abc..."},
      {u"abcdef", 0, 6, u"abcdef"},
      {u"abcdef", 2, 2, u"...cd..."},
      {u"abcdef", 2, 4, u"...cdef"},
      {u"abcdef", 6, 4, u"...cdef"},
      {u"abcdef", 9, 6, u"abcdef"},
      {u"", 0, 5, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExcerptWindow(c.text, c.start, c.length), c.excerpt);
}

TEST(TextComparison, DifferenceExcerptsStartAtAWordBeforeTheEdit) {
  const std::u16string head = u"The quick brown fox jumps over the lazy dog and runs far ";
  std::u16string outA;
  std::u16string outB;
  DifferenceExcerpts(head + u"away.", head + u"off.", outA, outB);
  // The common prefix is 57 units; 27 is inside "over", so the excerpt
  // starts at the space before it.
  EXPECT_EQ(outA, u"... over the lazy dog and runs far away.");
  EXPECT_EQ(outB, u"... over the lazy dog and runs far off.");

  // The texts part after 6 units, too early to leave anything out at the front, so both come back
  // whole.
  DifferenceExcerpts(u"short one", u"short two", outA, outB);
  EXPECT_EQ(outA, u"short one");
  EXPECT_EQ(outB, u"short two");

  // Equal texts have no difference to centre on and are given from their start. The output strings
  // are replaced, not appended to.
  DifferenceExcerpts(u"same", u"same", outA, outB);
  EXPECT_EQ(outA, u"same");
}
