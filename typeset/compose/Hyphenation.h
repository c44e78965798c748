// Hyphenation points of US-English words by Liang's pattern method: a fixed
// set of patterns and exception words compiled once per process into a trie.
#pragma once

#include <cstdint>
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
  // character is abandoned where it appears.
  void AddPattern(std::string_view pattern);
  // Adds an exception word written with its hyphens ("ta-ble"); a word
  // without hyphens is never hyphenated.
  void AddException(std::string_view word);

  // Bit i set: a hyphen may follow letter i of `word` (lower-case ASCII).
  // Words of fewer than 5 letters get no bits; outside the exceptions at
  // least two letters stay before a hyphen and three after it.
  std::vector<bool> WordBreaks(std::string_view word) const;

  size_t PatternCount() const { return patterns_.size(); }

 private:
  static constexpr int kEdges = 27;  // a to z, then "."
  struct Node {
    int32_t children[kEdges] = {};  // 0: no child (the root is nobody's child)
    int32_t pattern = -1;
  };
  static int EdgeOf(char c);

  std::vector<Node> nodes_;
  std::vector<std::vector<uint8_t>> patterns_;
  std::unordered_map<std::string, std::vector<bool>> exceptions_;
};

// The process's trie of the 4938 built-in patterns and 14 exception words,
// built on the first call (thread-safely) and kept until exit.
const HyphenationTrie& HyphenationPatterns();

// Bit i set: a hyphen may be inserted after UTF-16 unit i of the run. Only
// plain ASCII words of five or more letters with a lower-case letter are
// hyphenated; a run holding a soft hyphen, a digit, '/', '@', '\', '_' or a
// dotted abbreviation is left whole.
std::vector<bool> HyphenateWord(std::u16string_view text);

}  // namespace typeset
