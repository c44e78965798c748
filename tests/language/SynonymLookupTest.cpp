// Tests of the lookup result: the row cap, tab order, tag labels, the
// "not found" texts, the dictionaries offered, the case transfer and the
// dictionary switch with its fall-back and notices.
#include "language/SynonymLookup.h"

#include <gtest/gtest.h>

#include "DictionaryFixture.h"
#include "language/ThesaurusSession.h"

namespace language {
namespace {

using testing::TempFolder;
using testing::WriteDictionary;
using testing::WriteText;

// Checks how senses become the result a popup shows, and how an engine and a session pick the
// dictionary behind it. The BuildSynonymResult tests use hand-built senses, made with the two
// helpers here, and need no files. The engine and session tests write dictionaries to a temporary
// folder first, then look words up or switch by name. A session remembers which notices it has
// given, so the order of the switches in that test matters.
SenseGroup Group(std::string name, std::vector<std::vector<std::string>> lines) {
  SenseGroup group;
  group.name = std::move(name);
  // The reference is non-const because the words are moved out; the lines parameter is taken by
  // value, so the caller's vectors stay intact.
  for (auto& words : lines) group.lines.push_back({std::move(words), {}});
  return group;
}

// The senses are marked as found even when the groups are empty, so a "not found" message in these
// tests results from having no rows to show.
ThesaurusSenses Senses(std::vector<SenseGroup> groups) {
  ThesaurusSenses senses;
  senses.word = "run";
  senses.found = true;
  senses.groups = std::move(groups);
  return senses;
}

TEST(BuildSynonymResult, CapsRowsAndKeepsTheTotal) {
  // The lengths are chosen so that the cap of 256 falls inside the second line: all 200 words of
  // the first fit, then 56 of the second.
  std::vector<std::string> first(200), second(100);
  for (size_t i = 0; i < first.size(); ++i) first[i] = "a" + std::to_string(i);
  for (size_t i = 0; i < second.size(); ++i) second[i] = "b" + std::to_string(i);
  ThesaurusSenses senses = Senses({Group("Noun", {first, second})});
  // The flags run parallel to the words of the line, and there are just two for its hundred words.
  // The first marks "b0", which is row 200.
  senses.groups[0].lines[1].couldNotInflect = {1, 0};
  const SynonymLookupResult result = BuildSynonymResult(senses, "en_thesaurus.dic", "NN");
  ASSERT_EQ(result.senses.size(), 1u);
  // The total is counted over all words, not over the rows kept, so 300 - 256 = 44 are known to be
  // left out.
  EXPECT_EQ(result.senses[0].totalCount, 300);
  EXPECT_EQ(result.senses[0].rows.size(), 256u);
  EXPECT_EQ(result.senses[0].rows[200].text, "b0");
  EXPECT_EQ(result.senses[0].rows[200].lineIndex, 1);
  EXPECT_TRUE(result.senses[0].rows[200].marked);
  EXPECT_FALSE(result.senses[0].rows[201].marked);
  EXPECT_EQ(result.dictionaryName, "General");
  EXPECT_EQ(result.tagLabel, "noun");
  EXPECT_TRUE(result.message.empty());
  EXPECT_EQ(result.SelectedRows().size(), 256u);
}

TEST(BuildSynonymResult, TabOrderFollowsTheLabelsAndUnknownNamesComeLast) {
  const SynonymLookupResult result = BuildSynonymResult(
      Senses({Group("Synonym", {{"dash"}}), Group("Noun", {{"jog"}}), Group("Idioms", {{"run dry"}}),
              Group("Antonym", {{"walk"}}), Group("Verb", {{"sprint"}}), Group("Other", {})}),
      "en_thesaurus.dic", "");
  // The empty group is left out; Idioms has no label and comes last.
  ASSERT_EQ(result.senses.size(), 5u);
  // The values are indices into the senses, which keep their own order: Noun 1, Verb 4, Synonym 0,
  // Antonym 3, Idioms 2.
  EXPECT_EQ(result.tabOrder, (std::vector<int32_t>{1, 4, 0, 3, 2}));
  EXPECT_EQ(result.selectedSense, 0);
  EXPECT_EQ(result.senses[2].tabLabel, "");
  EXPECT_TRUE(result.senses[3].antonym);
  // Each row carries the flag as well, so it can be read without going back to the sense.
  EXPECT_TRUE(result.senses[3].rows[0].antonym);
  // The four-sense case: Synonym, Noun, Antonym, Verb.
  const SynonymLookupResult four = BuildSynonymResult(
      Senses({Group("Synonym", {{"a"}}), Group("Noun", {{"b"}}), Group("Antonym", {{"c"}}), Group("Verb", {{"d"}})}),
      "x.dic", "");
  // The same label order with other indices: Noun 1, Verb 3, Synonym 0, Antonym 2.
  EXPECT_EQ(four.tabOrder, (std::vector<int32_t>{1, 3, 0, 2}));
}

TEST(BuildSynonymResult, NotFoundMessages) {
  // The file name selects the wording. The general dictionary and two special names have their own
  // texts; others are named without their extension.
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"en_thesaurus.dic", "No entry for 'xyzzy' in the general thesaurus. It may be misspelt, or too rare to list."},
      {"My Words.dic", "'xyzzy' is not in My Words."},
      {"MYSTERY.DIC", "The case of the missing word: 'xyzzy' has vanished without a trace."},
      {"Wizardry.dic", "No spell in this grimoire answers to 'xyzzy'."},
  };
  for (const auto& c : cases) {
    // A group without lines is dropped, which leaves no senses and so brings up the message even
    // though found is true.
    ThesaurusSenses senses = Senses({Group("Noun", {})});
    senses.word = "xyzzy";
    const SynonymLookupResult result = BuildSynonymResult(senses, c.file, "");
    EXPECT_TRUE(result.senses.empty());
    EXPECT_EQ(result.message, c.message) << c.file;
  }
  // The dictionary's name goes after the word, never into it.
  EXPECT_EQ(NoEntryMessage("a.dic", "%d"), "'%d' is not in a.");
  // The leading dot is not taken for the start of an extension, since cutting there would leave an
  // empty menu name.
  EXPECT_EQ(DictionaryMenuName(".hidden"), ".hidden");
  EXPECT_EQ(DictionaryMenuName("en_thesaurus.dic"), "General");
}

TEST(BuildSynonymResult, TagLabels) {
  // The tag label does not depend on the senses, so an empty list is enough here.
  const auto noun = BuildSynonymResult(Senses({}), "x.dic", "NNP");
  EXPECT_TRUE(noun.properNoun);
  EXPECT_EQ(noun.tagLabel, "proper noun");
  // A tag without a description is shown as it stands.
  EXPECT_EQ(BuildSynonymResult(Senses({}), "x.dic", "CC").tagLabel, "CC");
  EXPECT_EQ(TagDescription(""), "");
  EXPECT_EQ(TagDescription("VBG"), "verb, -ing");
}

TEST(TransferWordCase, CarriesTheCapitals) {
  // Several capitals and no small letters make the whole replacement upper case, but a lone "I"
  // counts only as an initial capital and gives "Me". Lower-case or letterless words leave the
  // replacement unchanged, so "Paris" keeps its own capital. The accented cases show that letters
  // outside ASCII are mapped too.
  const struct {
    const char* replaced;
    const char* replacement;
    const char* expected;
  } cases[] = {
      {"NASA", "space agency", "SPACE AGENCY"}, {"Quick", "rapid", "Rapid"},   {"I", "me", "Me"},
      {"quick", "Paris", "Paris"},              {"42", "forty-two", "forty-two"}, {"", "x", "x"},
      {"\xC3\x89T\xC3\x89", "summer", "SUMMER"}, {"Quick", "\xC3\xA9lan", "\xC3\x89lan"},
      // The first letter, not the first character, takes the capital.
      {"Quick", "'twas", "'Twas"},                {"Quick", "(a) swift", "(A) swift"},
  };
  for (const auto& c : cases) EXPECT_EQ(TransferWordCase(c.replaced, c.replacement), c.expected) << c.replaced;
}

TEST(HiddenRowsNoun, SingularAndPlural) {
  SynonymSense sense;
  sense.name = "Synonym";
  // The number is the count of hidden rows and picks singular or plural. The noun is the
  // lower-cased sense name, or "word" when the sense has no name.
  EXPECT_EQ(HiddenRowsNoun(sense, 25), "synonyms");
  sense.name = "Antonym";
  EXPECT_EQ(HiddenRowsNoun(sense, 1), "antonym");
  sense.name = "Idioms";
  EXPECT_EQ(HiddenRowsNoun(sense, 3), "idioms");
  sense.name = "";
  EXPECT_EQ(HiddenRowsNoun(sense, 1), "word");
}

TEST(ThesaurusLookup, OffersOnlySynonymDictionaries) {
  TempFolder folder;
  WriteDictionary(folder / "en_thesaurus.dic", {{"dog", kEntryNoun, "hound, pup"}});
  WriteDictionary(folder / "Alpha.DCC", {});
  // A plain word list can have the same .dic extension as a thesaurus, so the extension alone does
  // not get a file offered.
  WriteText(folder / "en_US.dic", "2\nhello\nworld\n");
  ThesaurusEngine engine;
  engine.SetDictionaryFolder(folder.Path());
  SynonymLookupResult result;
  // Lookup returns false when it cannot search at all, with no dictionary loaded or an empty word.
  // An unknown word, as further down, returns true with no senses and a message.
  EXPECT_FALSE(engine.Lookup("dog", "", result));  // nothing loaded
  ASSERT_TRUE(engine.LoadDictionary("en_thesaurus.dic"));
  EXPECT_FALSE(engine.Lookup("", "", result));
  ASSERT_TRUE(engine.Lookup("dog", "", result));
  EXPECT_EQ(result.dictionaries, std::vector<std::string>{"en_thesaurus.dic"});
  ASSERT_EQ(result.senses.size(), 1u);
  EXPECT_EQ(result.senses[0].rows.size(), 2u);
  EXPECT_EQ(result.tag, "");
  EXPECT_EQ(engine.lastWord, "dog");
  ASSERT_TRUE(engine.Lookup("xyzzy", "", result));
  EXPECT_TRUE(result.senses.empty());
  EXPECT_NE(result.message.find("'xyzzy'"), std::string::npos);
}

TEST(ThesaurusSession, FallsBackToGeneralWithOneNoticePerName) {
  TempFolder folder;
  ThesaurusSession empty;
  empty.LoadThesaurus(folder.Path());
  // The empty name stands for the general dictionary. The folder has no files yet, so there is
  // nothing to fall back on and the switch fails.
  const ThesaurusSwitch failed = empty.SwitchDictionary(u"");
  EXPECT_FALSE(failed.ok);
  EXPECT_NE(failed.error.find(u"en_thesaurus.dic was expected in\n"), std::u16string::npos);

  WriteDictionary(folder / "en_thesaurus.dic", {{"dog", kEntryNoun, "hound"}});
  WriteDictionary(folder / "Mystery.dic", {{"dog", kEntryNoun, "sleuth"}});
  ThesaurusSession session;
  session.LoadThesaurus(folder.Path());
  // No tagger model or inflection table here: one notice, then none.
  const ThesaurusSwitch first = session.SwitchDictionary(u"");
  EXPECT_TRUE(first.ok);
  // rfind with position 0 tests for a prefix: it can match only at the start of the notice.
  EXPECT_EQ(first.notice.rfind(u"Synonyms are available, but part-of-speech ranking is not: ", 0), 0u);
  // The name matches regardless of case, and the ranking notice is not repeated within the
  // session.
  EXPECT_TRUE(session.SwitchDictionary(u"EN_THESAURUS.DIC").notice.empty());
  EXPECT_TRUE(session.SwitchDictionary(u"Mystery.dic").ok);
  EXPECT_EQ(session.Engine().Info().fileName, "Mystery.dic");
  // One name has no file, the others carry a path or drive part. All end at General, even
  // "C:Mystery.dic", although Mystery.dic exists in the folder.
  for (const char16_t* stored : {u"Missing.dic", u"../en_thesaurus.dic", u"/etc/passwd", u"C:Mystery.dic"}) {
    const ThesaurusSwitch fallback = session.SwitchDictionary(stored);
    EXPECT_TRUE(fallback.ok);
    // The first three characters are narrowed to char to label a failure.
    EXPECT_EQ(session.Engine().Info().fileName, "en_thesaurus.dic") << std::string(stored, stored + 3);
    EXPECT_NE(fallback.notice.find(u"); using General."), std::u16string::npos);
    // Leaves General again, so that the next line has to go through the fall-back a second time
    // and not merely stay where it is.
    session.SwitchDictionary(u"Mystery.dic");
    EXPECT_TRUE(session.SwitchDictionary(stored).notice.empty());  // once per run
  }
  EXPECT_EQ(session.SwitchDictionary(u"Missing.dic").ok, true);
  // The general dictionary is stored as the empty name, whatever its case, which matches what
  // SwitchDictionary accepts for it above.
  EXPECT_EQ(ThesaurusDictionaryStoredName("EN_THESAURUS.DIC"), u"");
  EXPECT_EQ(ThesaurusDictionaryStoredName("Mystery.dic"), u"Mystery.dic");
}

}  // namespace
}  // namespace language
