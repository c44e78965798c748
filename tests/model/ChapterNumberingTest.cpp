// Number words, Roman numerals and chapter number labels.
#include "model/ChapterNumbering.h"

#include <gtest/gtest.h>

#include "model/ChapterHeadings.h"
#include "platform/TextConvert.h"

namespace model {
namespace {

TEST(ChapterNumbering, NumberWords) {
  struct Case {
    std::u16string word;
    bool isNumber;
  };
  const Case cases[] = {
      {u"one", true},     {u"nineteen", true},  {u"forty", true},      {u"twenty-one", true},
      {u"ninety-nine", true}, {u"twenty-ten", false}, {u"twentyone", false}, {u"Twenty", false},
      {u"hundred", false}, {u"twenty-", false},  {u"", false},          {u"zero", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsNumberWord(c.word), c.isNumber) << platform::Utf16ToUtf8(c.word);

  const std::pair<int, std::u16string> words[] = {
      {1, u"One"}, {13, u"Thirteen"}, {20, u"Twenty"}, {21, u"Twenty-One"}, {40, u"Forty"},
      {99, u"Ninety-Nine"}, {100, u"One Hundred"}, {0, u"0"}, {-3, u"-3"},
      {101, u"101"}, {300, u"300"},
  };
  for (const auto& [n, text] : words) EXPECT_EQ(NumberToWords(n), text) << n;
}

// Every label a style writes reads back as a number label of a heading.
TEST(ChapterNumbering, StylesAndRomanNumeralsBothWays) {
  struct Case {
    uint8_t style;
    int n;
    std::u16string label;
  };
  const Case cases[] = {
      {kNumberingNone, 12, u""},          {kNumberingDigits, 12, u"12"},
      {kNumberingChapterDigits, 21, u"Chapter 21"}, {kNumberingChapterWords, 12, u"Chapter Twelve"},
      {kNumberingChapterWords, 21, u"Chapter Twenty-One"}, {kNumberingRoman, 12, u"XII"},
      {kNumberingRoman, 21, u"XXI"},      {kNumberingRoman, 3999, u"MMMCMXCIX"},
      {kNumberingRoman, 4000, u"4000"},   {kNumberingRoman, 1994, u"MCMXCIV"},
      {kNumberingChapterWords, 0, u""},   {kNumberingDigits, -1, u""},
      {7, 3, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(ChapterNumberWords(c.style, c.n), c.label) << int(c.style) << " " << c.n;

  for (int n = 1; n <= 3999; ++n) {
    const auto roman = RomanNumeral(n);
    ASSERT_TRUE(IsRomanNumeral(roman)) << n;
  }
  for (auto bad : {u"IIII", u"VV", u"IC", u"XM", u"iv", u"MMMMM", u""}) EXPECT_FALSE(IsRomanNumeral(bad));
  for (int n = 1; n <= 100; ++n) {
    for (uint8_t style = kNumberingDigits; style <= kNumberingRoman; ++style) {
      const auto label = ChapterNumberWords(style, n);
      const auto split = SplitNumberedHeading(label + u": Title");
      // A lone L or C before more text reads as an initial, not a numeral.
      const bool initial = label == u"L" || label == u"C";
      ASSERT_EQ(split.matched, !initial) << int(style) << " " << n;
      if (!initial) {
        EXPECT_EQ(split.label, label);
      }
    }
  }
}

}  // namespace
}  // namespace model
