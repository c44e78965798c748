// Hyphenation by TeX's patterns and exceptions.
#include "typeset/compose/Hyphenation.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/TextConvert.h"

namespace typeset {
namespace {

std::vector<uint8_t> Breaks(const HyphenationTrie& trie, std::string_view word) {
  std::vector<uint8_t> after(word.size(), 9);
  trie.WordBreaks(word, after);
  return after;
}

std::vector<uint8_t> RunBreaks(std::u16string_view run) {
  std::vector<uint8_t> after(run.size(), 0);
  HyphenateWord(run, after);
  return after;
}

// The run with a hyphen after every unit marked.
std::string Hyphenated(const std::u16string& run) {
  const std::vector<uint8_t> after = RunBreaks(run);
  std::u16string out;
  for (size_t i = 0; i < run.size(); ++i) {
    out += run[i];
    if (after[i] != 0) out += u'-';
  }
  return platform::Utf16ToUtf8(out);
}

TEST(Hyphenation, AllPatternsAreBuilt) {
  EXPECT_EQ(HyphenationPatterns().PatternCount(), 4938u);  // 4447 of TeX's, 491 further
}

TEST(Hyphenation, WordsFromTheirPatterns) {
  const struct {
    std::u16string run;
    std::string expected;
  } cases[] = {
      {u"hyphenation", "hy-phen-ation"},
      {u"computer", "com-puter"},
      {u"typesetting", "type-set-ting"},
      {u"justification", "jus-ti-fi-ca-tion"},
      {u"publishing", "pub-lish-ing"},
      // Exceptions: as listed, and never hyphenated when listed whole.
      {u"table", "ta-ble"},
      {u"project", "project"},
      {u"projects", "projects"},
      {u"associates", "as-so-ciates"},
      // A capital at the start still hyphenates; capitals alone do not.
      {u"Hyphenation", "Hy-phen-ation"},
      {u"NASA", "NASA"},
      {u"UNESCO", "UNESCO"},
      {u"HYPHENATION", "HYPHENATION"},
      // Too short, or not plain ASCII.
      {u"word", "word"},
      {u"caf\u00E9terias", "caf\u00E9terias"},
      // Words of a run are hyphenated separately.
      {u"hyphenation computer", "hy-phen-ation com-puter"},
      {u"d\u2019hyphenation", "d\u2019hy-phen-ation"},
      // Runs left whole: soft hyphen, digit, address, path, abbreviation.
      {u"hy\u00ADphenation computer", "hy\u00ADphenation computer"},
      {u"computer 1984", "computer 1984"},
      {u"typesetting@example", "typesetting@example"},
      {u"typesetting/computer", "typesetting/computer"},
      {u"e.g. typesetting", "e.g. typesetting"},
      // A full stop at a word's end is not an abbreviation.
      {u"typesetting. computer", "type-set-ting. com-puter"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hyphenated(c.run), c.expected) << platform::Utf16ToUtf8(c.run);
}

// Two letters at least before a hyphen and three after it, whatever the
// patterns say, for every word of a sizeable list.
TEST(Hyphenation, BitsKeepTheWordEnds) {
  const char* words[] = {"extraordinary", "incomprehensibilities", "representation", "unbelievable",
                         "characteristically", "electroencephalograph", "establishment", "thereafter",
                         "anything", "philanthropic", "reciprocity", "declination", "retribution"};
  for (const char* word : words) {
    const std::vector<uint8_t> after = Breaks(HyphenationPatterns(), word);
    const size_t n = after.size();
    EXPECT_EQ(after[0], 0) << word;
    for (size_t i = n - 3; i < n; ++i) EXPECT_EQ(after[i], 0) << word << " at " << i;
    EXPECT_TRUE(std::find(after.begin(), after.end(), 1) != after.end()) << word;
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](uint8_t a) { return a <= 1; })) << word;
  }
}

// The breaks of the words looked up are remembered in a table the threads
// share: a word asked for again, alone or inside a run, in capitals or not,
// on any thread, breaks as the trie breaks it; so does each of more words
// than the table holds.
TEST(Hyphenation, RememberedWordsBreakAsTheTrieDoes) {
  // Words around the longest a slot holds (12 letters), and a great many.
  std::vector<std::string> words = {"hyphenation",   "table",         "present",
                                    "associates",    "consequences",  "extraordinary",
                                    "incomprehensibilities",          "electroencephalographically",
                                    std::string(70, 'a') + "tion" + std::string(10, 'b')};
  for (uint32_t i = 0; i < 40000; ++i) {
    std::string word = "con";  // the number i in letters, after a common start
    for (uint32_t rest = i; rest != 0; rest /= 26) word += char('a' + rest % 26);
    words.push_back(word + "ation");
  }
  const HyphenationTrie& trie = HyphenationPatterns();
  const auto check = [&] {
    for (int round = 0; round < 2; ++round) {
      for (const std::string& word : words) {
        const std::vector<uint8_t> expected = Breaks(trie, word);
        const std::u16string lower = platform::Utf8ToUtf16(word);
        std::u16string capital = lower;
        capital[0] = char16_t(capital[0] - u'a' + u'A');
        EXPECT_EQ(RunBreaks(lower), expected) << word << " round " << round;
        EXPECT_EQ(RunBreaks(capital), expected) << word << " round " << round;
        const std::vector<uint8_t> inRun = RunBreaks(u"(" + lower + u"),");
        EXPECT_EQ(std::vector<uint8_t>(inRun.begin() + 1, inRun.end() - 2), expected) << word << " round " << round;
      }
    }
  };
  // Four threads look the same words up at once, then one looks them up again.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(check);
  for (std::thread& thread : threads) thread.join();
  check();
}

// A trie holds 65,536 nodes: a pattern that needs more is abandoned, and
// those added before it keep their values.
TEST(Hyphenation, FullTrieAbandonsFurtherPatterns) {
  HyphenationTrie trie;
  trie.AddPattern("a1b");
  size_t added = 1;
  for (int i = 0; i < 26 * 26 * 26 * 4; ++i) {
    const std::string letters = {char('a' + i / (26 * 26 * 26) % 26), char('a' + i / (26 * 26) % 26),
                                 char('a' + i / 26 % 26), char('a' + i % 26)};
    trie.AddPattern(".x" + letters);
    ++added;
  }
  EXPECT_LT(trie.PatternCount(), added);
  EXPECT_GT(trie.PatternCount(), 60000u);
  EXPECT_EQ(Breaks(trie, "zzabzzz"), (std::vector<uint8_t>{0, 0, 1, 0, 0, 0, 0}));
}

TEST(Hyphenation, LargestValueOfAllMatchingPatternsWins) {
  HyphenationTrie trie;
  trie.AddPattern("a2bc");
  trie.AddPattern("a1b");
  trie.AddPattern("x%y");  // abandoned at the bad character
  EXPECT_EQ(trie.PatternCount(), 2u);
  // Odd allows, even forbids; where both match the 2 wins.
  EXPECT_EQ(Breaks(trie, "zzabdzz"), (std::vector<uint8_t>{0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(Breaks(trie, "zzabczz"), std::vector<uint8_t>(7, 0));
  EXPECT_EQ(Breaks(trie, "zabd"), std::vector<uint8_t>(4, 0));  // under five letters
}

}  // namespace
}  // namespace typeset
