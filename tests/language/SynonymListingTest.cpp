// Tests of the synonym listing: lookup with possessive rewrites, the headed
// listing text, its parsing, markup stripping and the order of the groups.
#include "language/SynonymListing.h"

#include <gtest/gtest.h>

#include "DictionaryFixture.h"
#include "language/ThesaurusEngine.h"

namespace language {
namespace {

using testing::EntrySpec;
using testing::TempFolder;

// Writes small dictionaries to a temporary folder, loads them into an engine and checks the senses
// the lookup returns. Tests either pass entry lists to Load or build a SynonymDictionary by hand
// when an entry needs a particular key or place; both ways the file must be written and the folder
// set before LoadDictionary runs. The static helpers flatten the result to plain vectors, so one
// comparison covers content and order. The tests without the fixture need no dictionary and hand
// text, groups or single words directly to the parser, the sorter and the markup stripper.
class ListingTest : public ::testing::Test {
 protected:
  void Load(const std::vector<EntrySpec>& entries, bool secondForm = false) {
    testing::WriteDictionary(folder_ / "en_thesaurus.dic", entries, secondForm);
    engine_.SetDictionaryFolder(folder_.Path());
    // ASSERT_TRUE can only stand in a function returning void, and a failure leaves Load but not
    // the test that called it.
    ASSERT_TRUE(engine_.LoadDictionary("en_thesaurus.dic"));
  }

  static std::vector<std::string> GroupNames(const ThesaurusSenses& senses) {
    std::vector<std::string> names;
    for (const auto& group : senses.groups) names.push_back(group.name);
    return names;
  }

  // Joins the words of all lines, so line boundaries are lost; a test that cares about them must
  // look at group.lines.
  static std::vector<std::string> Words(const SenseGroup& group) {
    std::vector<std::string> words;
    for (const auto& line : group.lines) words.insert(words.end(), line.words.begin(), line.words.end());
    return words;
  }

  // Declared before the engine so that it is destroyed after it: the folder outlasts the engine
  // that reads from it.
  TempFolder folder_;
  ThesaurusEngine engine_;
};

TEST_F(ListingTest, ListsEntriesByKindUnderTheirHeadings) {
  // The entries are stored out of listing order, with the lead line sixth, so the expected order
  // has to come from the lookup. Two noun entries check that one heading can cover several lines.
  Load({{"run", kEntryVerb, "sprint, dash"}, {"run", kEntryNoun, "jog"}, {"run", kEntryNoun, "streak, series"},
        {"run", kEntryAntonym, "walk"}, {"run", 49, "movement"}, {"run", kEntryFirst, "lead line"},
        {"run", kEntryNotes, "see also race"}, {"run", kEntryImage, "run.png"}});
  const ThesaurusSenses senses = engine_.ListSynonyms("Run", 0, "");
  ASSERT_TRUE(senses.found);
  EXPECT_EQ(senses.lowerWord, "run");
  // Tags are counted once per part of speech: three noun and verb entries give two tags, noun
  // first although the verb is stored first.
  EXPECT_EQ(senses.tagsFound, "NN, VB");
  EXPECT_EQ(senses.tagCount, 2);
  // The lead line has no heading, and the image entry leaves no trace in the text. With code 0 the
  // verb comes before the noun here.
  EXPECT_EQ(senses.listingText,
            "lead line\r\n\r\nVerb:\r\nsprint, dash\r\n\r\nNoun:\r\njog\r\nstreak, series\r\n\r\n"
            "Antonym:\r\nwalk\r\n\r\nOther:\r\nmovement\r\n\r\nNotes:\r\nsee also race");
  // The groups are ordered apart from the text: Noun has three words (jog, streak, series) and
  // Verb two, so Noun moves ahead.
  EXPECT_EQ(GroupNames(senses), (std::vector<std::string>{"First", "Noun", "Verb", "Antonym", "Other", "Notes"}));
  EXPECT_EQ(senses.groups[1].lines.size(), 2u);
  // Only commas separate words, so "lead line" and "see also race" count as one each: 1 + 2 + 3 +
  // 1 + 1 + 1 = 9.
  EXPECT_EQ(senses.wordCount, 9);
}

TEST_F(ListingTest, PartOfSpeechCodeOrdersTheListingText) {
  Load({{"fast", kEntryAdverb, "quickly"}, {"fast", kEntryAdjective, "quick"}, {"fast", kEntryVerb, "starve"},
        {"fast", kEntryNoun, "abstinence"}});
  // The code decides which kind leads and how the rest follow; 0 gives the same order as 29.
  struct Case {
    int32_t code;
    const char* order;
  } cases[] = {{21, "Noun Verb Adjective Adverb"}, {38, "Verb Adjective Adverb Noun"},
               {17, "Adjective Noun Verb Adverb"}, {29, "Adverb Adjective Verb Noun"}, {0, "Adverb Adjective Verb Noun"}};
  for (const auto& c : cases) {
    const ListingText listing = LookupListingText(engine_.Dictionary(), "fast", c.code);
    std::string order;
    std::vector<std::pair<size_t, std::string>> at;
    // The search is case-sensitive and includes the colon, so "Verb:" does not match inside
    // "Adverb:". Sorting the pairs by position then gives the order in which the headings appear.
    for (const char* heading : {"Noun", "Verb", "Adjective", "Adverb"}) at.emplace_back(listing.text.find(std::string(heading) + ":"), heading);
    std::sort(at.begin(), at.end());
    for (const auto& [position, name] : at) order += (order.empty() ? "" : " ") + name;
    EXPECT_EQ(order, c.order) << c.code;
  }
}

TEST_F(ListingTest, PossessivesListOnlyNounsInPossessiveForm) {
  Load({{"dog", kEntryNoun, "hound, pup, boss"}, {"dog", kEntryVerb, "follow"}, {"dogs", kEntryNoun, "canines"}});
  // The word is looked up as "dog", the verb entry is dropped and each noun synonym takes the
  // possessive: "hound" becomes "hound's", while "boss" ends in s and gets only the apostrophe.
  const ThesaurusSenses senses = engine_.ListSynonyms("dog's", 0, "");
  ASSERT_TRUE(senses.found);
  EXPECT_EQ(GroupNames(senses), (std::vector<std::string>{"Noun"}));
  EXPECT_EQ(Words(senses.groups[0]), (std::vector<std::string>{"hound's", "pup's", "boss'"}));
  EXPECT_EQ(senses.tagsFound, "NN");

  const ThesaurusSenses plural = engine_.ListSynonyms("dogs\xE2\x80\x99", 0, "");  // curly apostrophe: not in the dictionary
  EXPECT_FALSE(plural.found);
  // Only the apostrophe is removed, so this finds the entry for "dogs" and not the one for "dog".
  const ThesaurusSenses straight = engine_.ListSynonyms("dogs'", 0, "");
  ASSERT_TRUE(straight.found);
  EXPECT_EQ(Words(straight.groups[0]), (std::vector<std::string>{"canines'"}));
  // Items are trimmed and the blank one is dropped, so no lone apostrophe appears in the joined
  // list.
  EXPECT_EQ(MakePossessiveList("boss, dog,  , cat "), "boss', dog's, cat's");
}

TEST_F(ListingTest, WordsOutsideWindows1252AreNotLookedUp) {
  // Dictionary text is held in Windows-1252, one byte per accented letter, whereas the queries
  // below are UTF-8 and must be converted before the lookup.
  Load({{"\xE9t\xE9", kEntryNoun, "summer"}});
  EXPECT_FALSE(engine_.ListSynonyms("\xCE\xB1lpha", 0, "").found);  // Greek alpha
  EXPECT_FALSE(engine_.ListSynonyms("\xFF", 0, "").found);          // not UTF-8
  // Lower-casing has to cover accented capitals too, or the key would not match the stored one.
  // The lower-cased word comes back as UTF-8.
  const ThesaurusSenses senses = engine_.ListSynonyms("\xC3\x89T\xC3\x89", 0, "");  // "ÉTÉ"
  ASSERT_TRUE(senses.found);
  EXPECT_EQ(senses.lowerWord, "\xC3\xA9t\xC3\xA9");
  EXPECT_FALSE(Utf8ToWindows1252("\xE2\x82\xAC").value().empty());  // the euro sign is in Windows-1252
  EXPECT_EQ(Windows1252ToUtf8("\x80"), "\xE2\x82\xAC");
}

TEST_F(ListingTest, EqualKeysShareOneRun) {
  // Two headwords of one length whose keys are equal: the second entry is
  // stored under the first word's key, as a hash collision would store it.
  SynonymDictionary dictionary;
  testing::AddEntries(dictionary, {{"cat", kEntryNoun, "feline"}});
  auto collided = testing::MakeEntry("cat", kEntryVerb, "vomit");
  // Section 3 holds the three-letter headwords. It has just the one entry, so appending keeps the
  // equal keys side by side.
  dictionary.Section(3).Entries().push_back(std::move(collided));
  testing::WriteBytes(folder_ / "en_thesaurus.dic", dictionary.Save());
  engine_.SetDictionaryFolder(folder_.Path());
  ASSERT_TRUE(engine_.LoadDictionary("en_thesaurus.dic"));
  // Both tags appear only if the lookup carries on past the first entry with a matching key.
  EXPECT_EQ(engine_.ListSynonyms("cat", 0, "").tagsFound, "NN, VB");
}

// A redirect to a headword of the same length searches the same section
// under the target's key; the walk still goes on over the word's own run.
TEST_F(ListingTest, RedirectsInTheMiddleOfARunKeepTheRestOfIt) {
  SynonymDictionary dictionary;
  dictionary.SetSecondForm(true);
  testing::AddEntries(dictionary, {{"grey", kEntryNoun, "ash, slate"}});
  auto& entries = dictionary.Section(4).Entries();
  const uint32_t grayKey = SynonymKeyHash("gray");
  auto redirect = testing::MakeEntry("gray", kEntryNoun, ">");
  // Length and key together locate the target: the length picks the section, the key the run
  // inside it.
  redirect->targetLength = 4;
  redirect->targetKey = SynonymKeyHash("grey");
  std::vector<std::unique_ptr<SynonymEntry>> run;
  run.push_back(std::move(redirect));
  run.push_back(testing::MakeEntry("gray", kEntryVerb, "age"));
  run.push_back(testing::MakeEntry("gray", kEntryAdjective, "dull"));
  // The run must go in at its sorted place, because entries are searched by key. lower_bound gives
  // the first entry whose key is not below that of "gray".
  const auto at = std::lower_bound(entries.begin(), entries.end(), grayKey, [](const auto& e, uint32_t k) { return e->key < k; });
  // The entries are held by unique_ptr, which cannot be copied, hence the move iterators.
  entries.insert(at, std::make_move_iterator(run.begin()), std::make_move_iterator(run.end()));
  testing::WriteBytes(folder_ / "en_thesaurus.dic", dictionary.Save());
  engine_.SetDictionaryFolder(folder_.Path());
  ASSERT_TRUE(engine_.LoadDictionary("en_thesaurus.dic"));
  const ThesaurusSenses senses = engine_.ListSynonyms("gray", 0, "");
  // The redirect supplies the noun; the verb and adjective stored after it show that the walk
  // resumed on the run of "gray".
  EXPECT_EQ(senses.tagsFound, "NN, VB, JJ");
  EXPECT_NE(senses.listingText.find("ash, slate"), std::string::npos);
}

TEST_F(ListingTest, ImageOnlyWordsAreNotFound) {
  Load({{"cat", kEntryImage, "cat.png"}});
  EXPECT_FALSE(engine_.ListSynonyms("cat", 0, "").found);
}

TEST(ParseListingText, HeadingsWordsAndMarkup) {
  ThesaurusSenses senses;
  // Text before a heading goes to First. "Misc:" is no known heading, so it stays a word of the
  // current group. The second markup is never closed and swallows the rest of its item, which
  // leaves no word but still counts as markup.
  ParseListingText("lead\r\nSynonym:\r\n  a, b ,, c\t\r\nOther:\r\nMisc:\r\n<#IMG:cat.png>kitten, <#img:dog.png\r\n\r\n",
                   senses);
  ASSERT_EQ(senses.groups.size(), 3u);
  EXPECT_EQ(senses.groups[0].name, "First");
  EXPECT_EQ(senses.groups[1].lines[0].words, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(senses.groups[2].name, "Other");
  EXPECT_EQ(senses.groups[2].lines[0].words, (std::vector<std::string>{"Misc:"}));
  EXPECT_EQ(senses.groups[2].lines[1].words, (std::vector<std::string>{"kitten"}));
  EXPECT_EQ(senses.markupCount, 2);
  EXPECT_EQ(senses.wordCount, 6);  // lead, a, b, c, Misc:, kitten
}

TEST(OrderSenseGroups, PreferredGroupFollowsTheSynonyms) {
  ThesaurusSenses senses;
  // The third field is the word count. The lines stay empty, so the counts alone drive the sort.
  auto group = [](const char* name, int words) { return SenseGroup{name, {}, words}; };
  senses.groups = {group("First", 1), group("Synonym", 2), group("Noun", 12), group("Adjective", 3), group("Verb", 2),
                   group("Antonym", 1), group("Other", 5), group("Notes", 1)};
  // VBD prefers Verb, which passes Noun despite having 2 words against 12. Other keeps its place
  // near the end although its 5 words exceed the 3 of Adjective.
  OrderSenseGroups(senses, "VBD");
  std::vector<std::string> names;
  for (const auto& g : senses.groups) names.push_back(g.name);
  EXPECT_EQ(names, (std::vector<std::string>{"First", "Synonym", "Verb", "Noun", "Adjective", "Antonym", "Other", "Notes"}));

  senses.groups = {group("Adverb", 4), group("Adjective", 4), group("Noun", 9)};
  // No group matches this tag, so the counts decide alone: 9 before the two groups of 4.
  OrderSenseGroups(senses, "X");
  names.clear();
  for (const auto& g : senses.groups) names.push_back(g.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Noun", "Adverb", "Adjective"}));  // equal counts keep their order
}

TEST(StripImageMarkup, RemovesEveryMarkupIgnoringCase) {
  struct Case {
    const char* in;
    const char* out;
    // The word is edited in place and the return value tells whether anything was cut. Text on
    // both sides of a markup is joined, and an unclosed markup runs to the end of the word.
    bool removed;
  } cases[] = {{"kitten", "kitten", false}, {"<#IMG:a.png>kit<#img:b>ten", "kitten", true}, {"cat<#Img:open", "cat", true}};
  for (const auto& c : cases) {
    std::string word = c.in;
    EXPECT_EQ(StripImageMarkup(word), c.removed) << c.in;
    EXPECT_EQ(word, c.out);
  }
}

}  // namespace
}  // namespace language
