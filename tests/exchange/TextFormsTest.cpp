// Tests: Line splitting, the trimmed, normalised and exact text forms and their hashes.
#include "exchange/TextForms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace exchange;

namespace {

// Checks the line splitter, the small string helpers, the hex parser, and the trimmed, normalised
// and exact forms of a text with the hashes taken over the last two. Rows of input and expected
// output run through the same assertions, and SCOPED_TRACE names the row that failed. The forms
// build on one idea: trimming removes what surrounds a text, the exact form also evens out line
// endings and blank lines, and the normalised form also forgets how lines were wrapped. The last
// test ties forms to hashes by listing edits and saying which hash each one moves.
struct FormCase {
  const char* name;
  std::u16string text;
  std::u16string trimmed;
  std::u16string normalized;
  std::u16string exact;
};

}  // namespace

TEST(TextForms, SplitLinesWide) {
  // CR, LF and CRLF each end a line, and a CRLF pair counts once. So "\r\r\n\n" is three ends (CR,
  // CRLF, LF) and four empty lines, while "\n\r" is two ends with an empty line between them. A
  // text that ends in a line end yields a last empty line, and an empty text yields one line, not
  // none.
  const std::pair<std::u16string, std::vector<std::u16string>> cases[] = {
      {u"", {u""}},
      {u"a", {u"a"}},
      {u"a\nb", {u"a", u"b"}},
      {u"a\r\nb\rc\n", {u"a", u"b", u"c", u""}},
      {u"\r\r\n\n", {u"", u"", u"", u""}},
      {u"a\n\rb", {u"a", u"", u"b"}},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(SplitLinesWide(text), lines);
  const std::vector<std::u16string> lines{u"a", u"b", u"c"};
  EXPECT_EQ(JoinLines(lines, 0, 3), u"a\nb\nc");
  EXPECT_EQ(JoinLines(lines, 1, 2), u"b");
  EXPECT_EQ(JoinLines(lines, 2, 2), u"");
}

TEST(TextForms, SmallHelpers) {
  // The no-break space is not whitespace here, so it stops the trim and the blank before it stays.
  EXPECT_EQ(TrimWhitespace(u"\t\v\f\r\n x y \u00A0 \n"), u"x y \u00A0");
  EXPECT_EQ(LowerAscii(u"ABC xyz \u00C9Z"), u"abc xyz \u00C9z");
  EXPECT_EQ(DecimalString(0), u"0");
  EXPECT_EQ(DecimalString(18446744073709551615ULL), u"18446744073709551615");
  EXPECT_EQ(HashToHex(0), u"0000000000000000");
  EXPECT_EQ(HashToHex(0xcbf29ce484222325ULL), u"cbf29ce484222325");
  EXPECT_EQ(HashToHex(0xABCULL), u"0000000000000abc");
}

TEST(TextForms, ParseHex64) {
  const std::pair<std::u16string, uint64_t> good[] = {
      {u"CBF29CE484222325", 0xcbf29ce484222325ULL},
      {u"cbf29ce484222325", 0xcbf29ce484222325ULL},
      {u"  00000000000000Ff\t", 0xff},
      {u"0", 0},
      {u"ffffffffffffffff", ~0ULL},
  };
  for (const auto& [text, value] : good) {
    // Starts at 1, which no row expects, so a parse that reports success without writing the value
    // is noticed.
    uint64_t out = 1;
    EXPECT_TRUE(ParseHex64(text, out));
    EXPECT_EQ(out, value);
  }
  // The third text has 17 digits and would need a 65th bit. Blanks are accepted around the digits
  // but not among them, and a full-width digit is not a hex digit.
  for (const std::u16string text : {u"", u"   ", u"10000000000000000", u"0x10", u"12 34", u"g", u"-1", u"\uFF11"}) {
    uint64_t out = 7;
    EXPECT_FALSE(ParseHex64(text, out));
    EXPECT_EQ(out, 7u);
  }
}

TEST(TextForms, TrimNormalizedAndExactForms) {
  // Blanks at the end of an inner line show the differences: trimming keeps them, the exact form
  // drops a single one and turns two or more into exactly two spaces, and the normalised form
  // folds them into the word gap.
  const FormCase cases[] = {
      {"empty", u"", u"", u"", u""},
      {"blank lines only", u" \n\t\n\r\n  ", u"", u"", u""},
      {"outer blank lines and trailing blanks", u"\n  \n  a b  \nc \t\n \n", u"  a b  \nc", u"a b c", u"  a b  \nc"},
      {"line ends of every kind", u"a\r\nb\rc\nd", u"a\nb\nc\nd", u"a b c d", u"a\nb\nc\nd"},
      {"runs of spaces and tabs", u"a  b\tc", u"a  b\tc", u"a b c", u"a  b\tc"},
      {"paragraphs", u"a\n\n\n\nb\n \nc", u"a\n\n\n\nb\n \nc", u"a\n\nb\n\nc", u"a\n\nb\n\nc"},
      {"one trailing space is dropped", u"a \nb", u"a \nb", u"a b", u"a\nb"},
      {"hard breaks become two spaces", u"a\t \t\nb   \nc", u"a\t \t\nb   \nc", u"a b c", u"a  \nb  \nc"},
      {"form feed line", u"a\n\f\nb", u"a\n\f\nb", u"a \f b", u"a\n\nb"},
      {"no-break space is a character", u"a\u00A0 b", u"a\u00A0 b", u"a\u00A0 b", u"a\u00A0 b"},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TrimBlockText(c.text), c.trimmed);
    EXPECT_EQ(NormalizeBlockText(c.text), c.normalized);
    EXPECT_EQ(ExactBlockText(c.text), c.exact);
  }
}

TEST(TextForms, HashesAreFnv1aOverUtf16LittleEndian) {
  // With no units to mix in, FNV-1a returns its starting value, which is why blank-only texts
  // below give the same number.
  EXPECT_EQ(Fnv1a64(u""), 0xcbf29ce484222325ULL);
  // "abc" is unchanged by either form, so both hashes must agree on it.
  EXPECT_EQ(NormalizedTextHash(u"abc"), 0xcec64e155111225dULL);
  EXPECT_EQ(ExactTextHash(u"abc"), 0xcec64e155111225dULL);
  EXPECT_EQ(NormalizedTextHash(u" \n \n"), 0xcbf29ce484222325ULL);
  EXPECT_EQ(ExactTextHash(u" \n \n"), 0xcbf29ce484222325ULL);
  // The high byte of every unit counts: U+0161 and 'a' differ only there.
  EXPECT_NE(Fnv1a64(u"\u0161"), Fnv1a64(u"a"));
  EXPECT_NE(Fnv1a64(u"\u0100"), Fnv1a64(u"\u0001"));
}

// Each edit of a base text keeps or changes the two hashes.
TEST(TextForms, WhichEditsChangeWhichHash) {
  const std::u16string base = u"One two three.\nFour five.\n\nSix seven.";
  struct Case {
    const char* name;
    std::u16string edited;
    bool hashChanges;
    bool xhashChanges;
  };
  // The first flag is for the normalised hash, the second for the exact one. "rewrapped" turns a
  // line feed into a space: the normalised form had already done so, the exact form had kept the
  // line.
  const Case cases[] = {
      {"CRLF", u"One two three.\r\nFour five.\r\n\r\nSix seven.", false, false},
      {"CR", u"One two three.\rFour five.\r\rSix seven.", false, false},
      {"outer blank lines", u"\n  \n\nOne two three.\nFour five.\n\nSix seven.\n\t\n", false, false},
      {"three blank lines", u"One two three.\nFour five.\n\n\n\nSix seven.", false, false},
      {"one trailing space", u"One two three. \nFour five.\n\nSix seven.", false, false},
      {"trailing blanks on the last line", u"One two three.\nFour five.\n\nSix seven.  \t", false, false},
      {"two spaces between words", u"One  two three.\nFour five.\n\nSix seven.", false, true},
      {"tab for a space", u"One\ttwo three.\nFour five.\n\nSix seven.", false, true},
      {"indented line", u"  One two three.\nFour five.\n\nSix seven.", false, true},
      {"rewrapped", u"One two three. Four five.\n\nSix seven.", false, true},
      {"hard break", u"One two three.  \nFour five.\n\nSix seven.", false, true},
      {"tab and space hard break", u"One two three.\t \nFour five.\n\nSix seven.", false, true},
      {"no-break space", u"One\u00A0two three.\nFour five.\n\nSix seven.", true, true},
      {"changed word", u"One two tree.\nFour five.\n\nSix seven.", true, true},
      {"joined paragraphs", u"One two three.\nFour five.\nSix seven.", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NormalizedTextHash(c.edited) != NormalizedTextHash(base), c.hashChanges);
    EXPECT_EQ(ExactTextHash(c.edited) != ExactTextHash(base), c.xhashChanges);
  }
}
