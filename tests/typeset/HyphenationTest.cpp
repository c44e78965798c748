// Hyphenation by TeX's patterns and exceptions.
#include "typeset/compose/Hyphenation.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/TextConvert.h"

namespace typeset {
namespace {

// The run with a hyphen after every unit whose bit is set.
std::string Hyphenated(const std::u16string& run) {
  const std::vector<bool> bits = HyphenateWord(run);
  EXPECT_EQ(bits.size(), run.size());
  std::u16string out;
  for (size_t i = 0; i < run.size(); ++i) {
    out += run[i];
    if (bits[i]) out += u'-';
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
    const std::vector<bool> bits = HyphenationPatterns().WordBreaks(word);
    const size_t n = bits.size();
    ASSERT_EQ(n, std::string(word).size());
    EXPECT_FALSE(bits[0]) << word;
    for (size_t i = n - 3; i < n; ++i) EXPECT_FALSE(bits[i]) << word << " at " << i;
    EXPECT_TRUE(std::find(bits.begin(), bits.end(), true) != bits.end()) << word;
  }
}

// Each thread remembers the breaks of the words it has seen: a word asked
// for again, alone or inside a run, in capitals or not, breaks as the trie
// breaks it.
TEST(Hyphenation, RememberedWordsBreakAsTheTrieDoes) {
  const std::string words[] = {"hyphenation", "table", "present", "associates", "incomprehensibilities",
                               "electroencephalographically", std::string(70, 'a') + "tion" + std::string(10, 'b')};
  for (const std::string& word : words) {
    const std::vector<bool> expected = HyphenationPatterns().WordBreaks(word);
    const std::u16string lower = platform::Utf8ToUtf16(word);
    std::u16string capital = lower;
    capital[0] = char16_t(capital[0] - u'a' + u'A');
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(HyphenateWord(lower), expected) << word << " round " << round;
      EXPECT_EQ(HyphenateWord(capital), expected) << word << " round " << round;
      const std::vector<bool> inRun = HyphenateWord(u"(" + lower + u"),");
      EXPECT_EQ(std::vector<bool>(inRun.begin() + 1, inRun.end() - 2), expected) << word << " round " << round;
    }
  }
}

TEST(Hyphenation, LargestValueOfAllMatchingPatternsWins) {
  HyphenationTrie trie;
  trie.AddPattern("a2bc");
  trie.AddPattern("a1b");
  trie.AddPattern("x%y");  // abandoned at the bad character
  EXPECT_EQ(trie.PatternCount(), 2u);
  // Odd allows, even forbids; where both match the 2 wins.
  EXPECT_EQ(trie.WordBreaks("zzabdzz"), (std::vector<bool>{false, false, true, false, false, false, false}));
  EXPECT_EQ(trie.WordBreaks("zzabczz"), std::vector<bool>(7, false));
  EXPECT_EQ(trie.WordBreaks("zabd"), std::vector<bool>(4, false));  // under five letters
}

}  // namespace
}  // namespace typeset
