// Hyphenation points of US-English words by Liang's pattern method: a fixed
// set of patterns and exception words compiled once per process into a trie.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace typeset {

// Patterns in a trie over the letters a to z and the word boundary ".".
// Read-only once built, so any number of threads may query it.
class HyphenationTrie {
 public:
  HyphenationTrie();

  // Adds one pattern such as ".ach4" or "z4zy": letters, "." at either end,
  // digits giving the value of the gap they stand in. A pattern with any other
  // character is abandoned where it appears, and so is one that needs more
  // nodes than the trie holds (65,536).
  void AddPattern(std::string_view pattern);
  // Adds an exception word written with its hyphens ("ta-ble"); a word
  // without hyphens is never hyphenated.
  void AddException(std::string_view word);

  // Sets after[i] to 1 where a hyphen may follow letter i of `word`
  // (lower-case ASCII) and to 0 elsewhere; `after` holds one entry per
  // letter. Words of fewer than 5 letters get no hyphen; outside the
  // exceptions at least two letters stay before a hyphen and three after it.
  void WordBreaks(std::string_view word, std::span<uint8_t> after) const;

  size_t PatternCount() const { return patternCount_; }

 private:
  static constexpr int kEdges = 27;  // a to z, then "."
  // A pattern's value other than 0, and the gap it stands in: gap g is
  // before the pattern's letter g.
  struct GapValue {
    uint16_t gap;
    uint8_t value;
  };
  // One cache line, so a walk reads one line per letter.
  struct alignas(64) Node {
    uint16_t children[kEdges] = {};  // 0: no child (the root is nobody's child)
    // The values of the pattern that ends here, in gapValues_; none when equal.
    uint32_t valuesBegin = 0, valuesEnd = 0;
  };
  static int EdgeOf(char c);

  std::vector<Node> nodes_;
  std::vector<GapValue> gapValues_;
  size_t patternCount_ = 0;
  std::unordered_map<std::string, std::vector<uint8_t>> exceptions_;
};

// The process's trie of the 4938 built-in patterns and 14 exception words,
// built on the first call (thread-safely) and kept until exit.
const HyphenationTrie& HyphenationPatterns();

// Sets after[i] to 1 where a hyphen may be inserted after UTF-16 unit i of
// the run; `after` holds one entry per unit, all 0 on entry, and the others
// stay 0. Only plain ASCII words of five or more letters with a lower-case
// letter are hyphenated; a run holding a soft hyphen, a digit, '/', '@', '\',
// '_' or a dotted abbreviation is left whole. Any thread may call it: the
// words' breaks are remembered in one table the threads share.
void HyphenateWord(std::u16string_view text, std::span<uint8_t> after);

}  // namespace typeset
