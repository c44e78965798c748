/*
 * Checks text conversion, character classes and number formatting against fixed expected values,
 * damaged input included. The class test and the number test switch the whole process to a German
 * locale, to show that the results do not depend on it, and set the C locale back at their end so
 * that later tests do not inherit it. The ASCII test takes its expectations from utf8proc itself
 * instead of a written list.
 */
#include <gtest/gtest.h>

#include <utf8proc.h>

#include <clocale>

#include "platform/Numbers.h"
#include "platform/TextConvert.h"
#include "platform/Unicode.h"

using namespace platform;

TEST(TextConvert, Utf8RoundTripsEveryPlane) {
  // Covers UTF-8 lengths of one to four bytes; U+1F600 is two UTF-16 units but must become one
  // four-byte sequence.
  const std::u16string text = u"Caf\u00E9 \u201Cquoted\u201D \U0001F600 \u4E2D";
  EXPECT_EQ(Utf16ToUtf8(text), "Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xF0\x9F\x98\x80 \xE4\xB8\xAD");
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
  EXPECT_TRUE(IsValidUtf8(Utf16ToUtf8(text)));
}

TEST(TextConvert, InvalidInputIsReplacedNeverFatal) {
  struct Case {
    std::string utf8;
    std::u16string expected;
  };
  // Each bad sequence gives a single U+FFFD however many bytes it has: the four bytes F4 90 80 80
  // become one mark, not four. Literals are split, as in "a\xFF" "b", because a hex escape would
  // otherwise take the following b as another digit.
  const Case cases[] = {
      {"a\xFF" "b", u"a\uFFFDb"},                // stray byte
      {"a\xC3", u"a\uFFFD"},                     // truncated sequence at the end
      {"\xE2\x80" "x", u"\uFFFDx"},              // truncated sequence before ASCII
      {"\xC0\xAF", u"\uFFFD"},                   // overlong '/'
      {"\xED\xA0\x80", u"\uFFFD"},               // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD"},           // above U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.expected) << c.utf8;
    EXPECT_FALSE(IsValidUtf8(c.utf8)) << c.utf8;
  }

  const std::u16string loneSurrogates = {u'a', 0xD800, u'b', 0xDC00};
  EXPECT_EQ(Utf16ToUtf8(loneSurrogates), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

// Names as messages show them: never a failed conversion, never a raw
// control character that breaks a message's lines.
TEST(TextConvert, PathsForDisplayEscapeControlsAndReplaceBadBytes) {
  struct Case {
    std::string path;
    std::u16string shown;
  };
  // Newline, tab and return get their short escapes, other controls \x and two hex digits. The
  // number is the code point, not the bytes: C2 85 is U+0085 and shows as \x85.
  const Case cases[] = {
      {"/home/ann/Novel.qfk", u"/home/ann/Novel.qfk"},
      {"/home/ann/\xC3\x9C" "ber B\xC3\xBC" "chern.qfk", u"/home/ann/\u00DCber B\u00FCchern.qfk"},
      {"Two\nLines.qfk", u"Two\\nLines.qfk"},
      {"Tab\tand\rreturn", u"Tab\\tand\\rreturn"},
      {"Esc\x1B\x7F", u"Esc\\x1B\\x7F"},
      {"C1 \xC2\x85 next line", u"C1 \\x85 next line"},
      {"Bad\xFF.qfk", u"Bad\uFFFD.qfk"},
  };
  for (const auto& c : cases) EXPECT_EQ(PathForDisplay(c.path), c.shown) << c.path;
}

TEST(TextConvert, Windows1252BothWays) {
  // Windows-1252 assigns no character to 0x81; it passes through as U+0081 and is not replaced.
  EXPECT_EQ(Cp1252ToUtf16("\x80\x93\x94\xE9\x81"), u"\u20AC\u201C\u201D\u00E9\u0081");
  // One question mark stands for each character that has no code, so the surrogate pair of U+1F600
  // gives one, not two.
  EXPECT_EQ(Utf16ToCp1252(u"\u20AC\u201C\u00E9\u4E2D\U0001F600"), "\x80\x93\xE9??");
}

TEST(Unicode, ClassesAndCaseIgnoreTheLocale) {
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  EXPECT_TRUE(unicode::IsLetter(U'\u00E9'));
  EXPECT_TRUE(unicode::IsLetter(U'\u4E2D'));
  EXPECT_FALSE(unicode::IsLetter(U'\u2019'));
  EXPECT_TRUE(unicode::IsPunctuation(U'\u2019'));
  EXPECT_TRUE(unicode::IsPunctuation(U'\u201C'));
  EXPECT_TRUE(unicode::IsSpace(U'\u00A0'));
  EXPECT_TRUE(unicode::IsSpace(U'\u2009'));
  EXPECT_FALSE(unicode::IsSpace(U'x'));
  EXPECT_TRUE(unicode::IsDigit(U'\u0663'));
  EXPECT_TRUE(unicode::IsUpper(U'\u00C9'));
  // Case mapping is one character to one: U+00DF stays as it is, not SS. U+10428 shows that
  // surrogate pairs are mapped as whole characters.
  EXPECT_EQ(unicode::ToUpper(u"stra\u00DFe \u00E9t\u00E9 \U00010428"), u"STRA\u00DFE \u00C9T\u00C9 \U00010400");
  EXPECT_EQ(unicode::ToLower(u"\u00C9COLE \u0394"), u"\u00E9cole \u03B4");
  std::setlocale(LC_ALL, "C");
}

TEST(Unicode, AsciiClassesAreTheUnicodeTablesOwn) {
  for (char32_t c = 0; c < 0x80; ++c) {
    const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    const bool letter = category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_LO;
    const bool digit = category == UTF8PROC_CATEGORY_ND;
    // Tab to carriage return are control characters by category, so the space category alone would
    // miss them.
    const bool space = category == UTF8PROC_CATEGORY_ZS || (c >= U'\t' && c <= U'\r');
    EXPECT_EQ(unicode::IsLetter(c), letter) << uint32_t(c);
    EXPECT_EQ(unicode::IsDigit(c), digit) << uint32_t(c);
    EXPECT_EQ(unicode::IsAlphaNumeric(c), letter || digit) << uint32_t(c);
    EXPECT_EQ(unicode::IsSpace(c), space) << uint32_t(c);
  }
  EXPECT_TRUE(unicode::IsSpace(0x85));
  EXPECT_TRUE(unicode::IsLetter(U'\u00AA'));
}

TEST(Numbers, FormattingIgnoresACommaDecimalLocale) {
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the set-up script generates de_DE.UTF-8";
  EXPECT_EQ(FormatDouble(2.5), "2.5");
  EXPECT_EQ(FormatDouble(0.1), "0.1");
  EXPECT_EQ(FormatDoubleFixed(12.50, 3), "12.5");
  // Rounding gives minus zero; the sign must go along with the trailing zeros.
  EXPECT_EQ(FormatDoubleFixed(-0.0001, 2), "0");
  EXPECT_EQ(FormatDoubleFixed(3.0, 2), "3");
  EXPECT_EQ(FormatInt(-42), "-42");
  EXPECT_EQ(ParseDouble("2.5"), 2.5);
  EXPECT_EQ(ParseDouble(" +1e3 "), 1000.0);
  EXPECT_FALSE(ParseDouble("2,5"));
  EXPECT_FALSE(ParseDouble(""));
  EXPECT_FALSE(ParseDouble("1.5x"));
  EXPECT_EQ(ParseInt32("-17"), -17);
  // Above 2,147,483,647, the largest 32-bit value, so it is refused, not wrapped.
  EXPECT_FALSE(ParseInt32("3000000000"));
  std::setlocale(LC_ALL, "C");
}
