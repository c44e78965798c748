// Chapter numbers written in the book's numbering styles: digits, "Chapter"
// with digits or words, and Roman numerals; and the English number words
// that headings use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace model {

// The numbering styles of a house style; any other value behaves like None.
enum ChapterNumberingStyle : uint8_t {
  kNumberingNone = 0,
  kNumberingDigits = 1,         // "12"
  kNumberingChapterDigits = 2,  // "Chapter 12"
  kNumberingChapterWords = 3,   // "Chapter Twelve"
  kNumberingRoman = 4,          // "XII"
};

// True for "one" to "nineteen", "twenty" to "ninety", and a tens word, '-'
// and "one" to "nine" ("twenty-one"). The word must already be lower case.
bool IsNumberWord(std::u16string_view word);

// "One" to "Ninety-Nine" and "One Hundred"; any other value as digits.
std::u16string NumberToWords(int n);

// Upper-case Roman numerals for 1 to 3999, digits above; empty below 1.
std::u16string RomanNumeral(int n);

// The label of chapter n in a numbering style; empty for n below 1 and for
// style None or an unknown style.
std::u16string ChapterNumberWords(uint8_t style, int n);

}  // namespace model
