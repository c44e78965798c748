// One pass of the quote checker over a text: classifies every quote
// character and pairs openings with closings; the repair loop in
// QuoteMarks.cpp runs it again with marks forced to be apostrophes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "language/QuoteMarks.h"

namespace language::detail {

struct QuoteMarkFlags {
  bool paired = false;
  bool unclosed = false;
  bool unopened = false;      // a closing mark with nothing to close
  bool continuation = false;  // reopens a quotation at the start of a line
  bool keepAsWritten = false;
  bool afterLetter = false;   // a single closing right after a letter or digit: maybe an apostrophe
  bool forcedApostrophe = false;
  uint64_t depth = 0;
};

struct QuoteScan {
  std::vector<QuoteMark> marks;  // role, character, double flag and fix set; no problems yet
  std::vector<QuoteMarkFlags> flags;
  QuoteCarryState carryOut;

  // Marks left unclosed or unopened: the repair loop keeps a change only
  // when this goes down.
  size_t CountUnpaired() const;
};

// `lowerWords` are the book's apostrophe words, lower-cased;
// `forcedApostrophes` the positions the repair loop reads as apostrophes.
QuoteScan ScanQuoteMarks(std::u16string_view text, const QuoteSettings& settings,
                         const std::vector<std::u16string>& lowerWords, const QuoteCarryState& carryIn,
                         std::u16string_view nextText, const std::vector<uint64_t>& forcedApostrophes);

// True when the analysis of `text` is the same whatever quotations are
// carried into it: its first line read does not begin with a quote mark, so
// it reopens none of them and every one ends before it.
bool QuoteReadingIgnoresCarry(std::u16string_view text);

// Character classes of the checker. A surrogate unit is classed by the
// character of its pair.
bool IsQuoteLetterAt(std::u16string_view text, size_t i);
bool IsAsciiDigit(char16_t c);
bool IsDoubleQuoteCharacter(char16_t c);

// Where the words of a line begin: after its leading blanks and the ">"
// markers of a block quote, so that a quotation's line reads as the
// paragraph it is and a line of ">" alone as a blank line. Returns `end`
// for a blank line.
size_t QuoteLineContentStart(std::u16string_view text, size_t start, size_t end);

// The letters from `start` up to the first non-letter or `end`, lower-cased.
std::u16string LowerLetterRun(std::u16string_view text, size_t start, size_t end);

}  // namespace language::detail
