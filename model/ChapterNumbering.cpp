// Number words, Roman numerals and chapter number labels.
#include "model/ChapterNumbering.h"

#include <array>

#include "platform/TextConvert.h"
#include "platform/Unicode.h"

namespace model {
namespace {

// Converts between numbers and their written forms: it recognises English number words and writes
// words, Roman numerals and complete chapter labels. ChapterNumberWords picks the writer for a
// style, and the two word tables serve both recognition and writing. Their order carries the
// values: kUnits[i] is i + 1 and kTens[i] is (i + 2) * 10.
constexpr std::array<std::u16string_view, 19> kUnits = {
    u"one",    u"two",     u"three",    u"four",    u"five",    u"six",      u"seven",
    u"eight",  u"nine",    u"ten",      u"eleven",  u"twelve",  u"thirteen", u"fourteen",
    u"fifteen", u"sixteen", u"seventeen", u"eighteen", u"nineteen"};
constexpr std::array<std::u16string_view, 8> kTens = {u"twenty", u"thirty",  u"forty",  u"fifty",
                                                      u"sixty",  u"seventy", u"eighty", u"ninety"};

std::u16string Digits(int n) { return platform::Utf8ToUtf16(std::to_string(n)); }

std::u16string Capitalised(std::u16string_view word) {
  std::u16string out(word);
  if (!out.empty()) out[0] = static_cast<char16_t>(platform::unicode::ToUpper(out[0]));
  return out;
}

}  // namespace

bool IsNumberWord(std::u16string_view word) {
  for (const auto unit : kUnits) {
    if (word == unit) return true;
  }
  for (const auto tens : kTens) {
    if (word == tens) return true;
    // The length test comes first so that indexing the '-' stays in range and at least one
    // character follows it; "twenty-" fails here.
    if (word.size() < tens.size() + 2 || !word.starts_with(tens) || word[tens.size()] != u'-') continue;
    const auto unit = word.substr(tens.size() + 1);
    // Stops at "nine", so "twenty-ten" is rejected.
    for (size_t i = 0; i < 9; ++i) {
      if (unit == kUnits[i]) return true;
    }
  }
  return false;
}

std::u16string NumberToWords(int n) {
  if (n >= 1 && n <= 19) return Capitalised(kUnits[static_cast<size_t>(n - 1)]);
  if (n >= 20 && n <= 99) {
    // For 42, 42 / 10 - 2 = 2 picks "forty" and 42 % 10 - 1 = 1 picks "two", giving "Forty-Two". A
    // round ten skips the second lookup, whose index would be -1.
    auto words = Capitalised(kTens[static_cast<size_t>(n / 10 - 2)]);
    if (n % 10 != 0) words += u"-" + Capitalised(kUnits[static_cast<size_t>(n % 10 - 1)]);
    return words;
  }
  if (n == 100) return u"One Hundred";
  return Digits(n);
}

std::u16string RomanNumeral(int n) {
  if (n < 1) return {};
  if (n > 3999) return Digits(n);
  // Must stay in descending order with the subtractive pairs included, since the loop below takes
  // the largest value that fits: 1994 gives M, CM, XC, IV. Without the pairs, 4 would become
  // "IIII".
  static constexpr std::pair<int, std::u16string_view> kTable[] = {
      {1000, u"M"}, {900, u"CM"}, {500, u"D"}, {400, u"CD"}, {100, u"C"}, {90, u"XC"}, {50, u"L"},
      {40, u"XL"},  {10, u"X"},   {9, u"IX"},  {5, u"V"},    {4, u"IV"},  {1, u"I"}};
  std::u16string out;
  for (const auto& [value, letters] : kTable) {
    for (; n >= value; n -= value) out += letters;
  }
  return out;
}

std::u16string ChapterNumberWords(uint8_t style, int n) {
  // Tested before the switch because NumberToWords would write 0 as a digit. ChapterName takes an
  // empty result as its cue to fall back to "Chapter " and digits.
  if (n <= 0) return {};
  switch (style) {
    case kNumberingDigits: return Digits(n);
    case kNumberingChapterDigits: return u"Chapter " + Digits(n);
    case kNumberingChapterWords: return u"Chapter " + NumberToWords(n);
    case kNumberingRoman: return RomanNumeral(n);
    default: return {};
  }
}

}  // namespace model
