// Word-level diffs of two texts: one tokenizer (words, punctuation, spaces,
// line breaks) and one longest-common-subsequence alignment, used by the
// block view's change marks, the merge engine and the review panes.
//
// Every function is pure and may run on any thread. Offsets and lengths
// count UTF-16 units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace text {

enum DiffTokenKind : int32_t { kTokenWord = 0, kTokenPunctuation = 1, kTokenSpace = 2, kTokenLineBreak = 3 };
enum DiffStatus : int32_t { kDiffKept = 0, kDiffRemoved = 1, kDiffAdded = 2 };

// Compared token pairs above which no alignment table is built.
inline constexpr uint64_t kMaxDiffCells = 2'000'000;

struct WordToken {
  std::u16string text;  // the token's characters (carriage returns left out)
  std::u16string key;   // comparison key; empty for spaces and line breaks
  int32_t kind = kTokenWord;
  bool significant = false;       // a word or punctuation token
  int32_t significantIndex = -1;  // position among the significant tokens
  size_t start = 0;               // offset of the first character in the input
  size_t end = 0;                 // offset just after the last character
};

struct WordDiffToken {
  std::u16string text;
  int32_t kind = kTokenWord;
  bool changed = false;      // ComputeWordDiff: not in the common subsequence
  int32_t status = kDiffKept;  // WordLcs: kept, removed or added
  friend bool operator==(const WordDiffToken&, const WordDiffToken&) = default;
};

// Splits a text into tokens. Carriage returns belong to no token; every line
// feed is a token of its own. `exact` keeps keys case- and quote-sensitive.
std::vector<WordToken> TokenizeForDiff(std::u16string_view text, bool exact);

// The key under which two significant tokens compare equal: without `exact`
// en and em dashes read as '-', curly quotes as straight ones and A-Z as a-z.
std::u16string NormalizeDiffKey(std::u16string_view token, bool exact);

// Both texts interleaved in reading order, each token kept, removed (first
// text only) or added (second text only). Keys are normalised. Above
// kMaxDiffCells compared pairs only the common leading and trailing tokens
// are kept and everything between them is removed and added.
std::vector<WordDiffToken> WordLcs(std::u16string_view first, std::u16string_view second);

// True when ComputeWordDiff of the two texts is over its guard: both hold
// significant tokens and the product of their counts exceeds kMaxDiffCells.
// Counts both texts in step without building tokens and stops as soon as the
// answer is known, so two whole books cost no more than a few thousand words.
bool WordDiffTooLarge(std::u16string_view first, std::u16string_view second);

// The tokens of the first text only, each significant one flagged `changed`
// when it is not part of the common subsequence with the second. Above
// kMaxDiffCells compared pairs nothing is flagged and *tooLarge becomes true
// (it is never cleared).
std::vector<WordDiffToken> ComputeWordDiff(std::u16string_view first, std::u16string_view second, bool exact,
                                           bool* tooLarge = nullptr);

}  // namespace text
