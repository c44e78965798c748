// The quote-mark rules of the editors: the character a typed straight quote
// becomes, the marks a paste curls, the problem under the caret, the curly
// mark "Flip this mark" acts on, and the map between the editors' UTF-8 byte
// positions and the analysis' UTF-16 indexes.
//
// Pure functions; positions are UTF-16 indexes unless named bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "language/QuoteMarks.h"

namespace language {

// For a text of n UTF-16 units, n + 1 byte offsets: entry i is the UTF-8
// offset of unit i, entry n the total length (a high surrogate counts 4
// bytes, its low surrogate 0).
std::vector<size_t> QuoteByteOffsets(std::u16string_view text);
// The UTF-16 index of a byte position: the first entry not below it.
size_t QuoteIndexFromByte(const std::vector<size_t>& offsets, size_t byte);

struct QuoteReplacement {
  uint64_t position = 0;
  char16_t character = 0;
  friend bool operator==(const QuoteReplacement&, const QuoteReplacement&) = default;
};

// What typing `typed` just before UTF-16 index `caret` changes. A straight
// quote becomes, keeping its kind, an opening or closing curly mark by the
// role the analysis gives it (an apostrophe or prime takes its fix; a
// straight-style book keeps the straight mark). An ASCII letter typed right
// after a prime turns the prime into its fix when it is no longer a prime.
// Nothing for any other character.
std::optional<QuoteReplacement> QuoteForTypedCharacter(std::u16string_view text, size_t caret, char16_t typed,
                                                       const QuoteSettings& settings, const QuoteCarryState& carryIn);

// The marks a paste into `begin` to `end` changes: those inside the range
// that ConformQuotesToStyle of the whole text changes.
std::vector<QuoteReplacement> QuoteFixesInRange(std::u16string_view text, size_t begin, size_t end,
                                                const QuoteSettings& settings, const QuoteCarryState& carryIn,
                                                std::u16string_view nextText);

// The index into `analysis.marks` of the problem the editor's menu offers
// at index `p`: the mark at p, else the one at p - 1, whose certainty is not
// 0 and that `isKept` does not hold (it gets the mark's ordinal).
std::optional<size_t> QuoteProblemAt(std::u16string_view text, const QuoteAnalysis& analysis, size_t p,
                                     const std::function<bool(uint64_t ordinal)>& isKept);
// The number of quote characters before `position`.
uint64_t QuoteOrdinal(std::u16string_view text, uint64_t position);

// The curly quote at `p`, else at p - 1; straight quotes and primes never.
std::optional<size_t> FindCurlyQuoteAt(std::u16string_view text, size_t p);
// ‘ and ’ swap, “ and ” swap; any other character stays.
char16_t MirroredQuote(char16_t c);

}  // namespace language
