// Tests of the English inflector: the suffix rules, the table, base words of a
// form, the choice of forms and the re-inflection of a listing.
#include "language/Inflector.h"

#include <gtest/gtest.h>

#include "DictionaryFixture.h"
#include "language/ThesaurusEngine.h"

namespace language {
namespace {

using testing::TempFolder;
using testing::WriteText;

// These tests go from single words to whole listings: suffix rules and tag mapping first, then a
// table read from a temporary file, then the synonyms, form codes and engine results that depend
// on it. Most of them share this small text, so its rows decide the expected values, including the
// rows with empty columns and the one CRLF line end. Form codes are plain numbers: 1 to 5 for verb
// forms, 6 and 7 for nouns, 8 to 10 for adjectives and adverbs, and 0 for none.
constexpr const char* kTable =
    "# base\tletter\tforms\n"
    "go\tV\twent\tgone\tgoing\tgoes\n"
    "run\tV\tran\trun\trunning\truns\n"
    "sprint\tV\tsprinted\tsprinted\tsprinting\tsprints\n"
    "dash\tV\tdashed\tdashed\tdashing\tdashes\n"
    "get\tV\tgot\tgotten\tgetting\tgets\n"
    "house\tN\thouses\n"
    "home\tN\thomes\n"
    "dwelling\tN\tdwellings\n"
    "big\tA\tbigger\tbiggest\n"
    "large\tA\tlarger\tlargest\n"
    "huge\tA\t\t\n"
    "box\tN\tboxes\n"
    "walk\tV\t\t\t\t\r\n";

// A failed load is reported with its message but does not stop the test, since EXPECT_TRUE is not
// fatal; the caller then gets the table as the load left it.
InflectionTable LoadTable(const TempFolder& folder, const std::string& text = kTable) {
  WriteText(folder / "agid_infl.tsv", text);
  InflectionTable table;
  std::string error;
  EXPECT_TRUE(LoadInflectionTable(table, (folder / "agid_infl.tsv").string(), &error)) << error;
  return table;
}

// No table takes part here, so the expected values are what the rules yield, whether or not they
// are English: "y" gives "ied", "be" gives "bing" and "roof" gives "rooves". Codes 1 and 6 return
// the word unchanged, while an empty word or the out-of-range code 11 gives an empty string.
TEST(InflectWordForm, SuffixRules) {
  struct Case {
    const char* word;
    FormCode code;
    const char* form;
  } cases[] = {{"bake", 2, "baked"},   {"cry", 2, "cried"},     {"play", 2, "played"},  {"stop", 2, "stopped"},
               {"fix", 2, "fixed"},    {"lie", 4, "lying"},     {"see", 4, "seeing"},   {"make", 4, "making"},
               {"run", 4, "running"},  {"fly", 5, "flies"},     {"leaf", 7, "leaves"},  {"knife", 7, "knives"},
               {"church", 7, "churches"}, {"hero", 7, "heroes"}, {"radio", 7, "radios"}, {"happy", 9, "happier"},
               {"big", 10, "biggest"}, {"large", 9, "larger"},  {"dog", 6, "dog"},      {"dog", 11, ""},
               {"", 2, ""},            {"y", 2, "ied"},         {"be", 4, "bing"},      {"roof", 7, "rooves"},
               {"box", 7, "boxes"},    {"rain", 2, "rained"},   {"happy", 10, "happiest"}, {"go", 1, "go"}};
  for (const auto& c : cases) EXPECT_EQ(InflectWordForm(c.word, c.code), c.form) << c.word << " " << c.code;
}

// Tags match by exact case, so "vbd" gives 0 just as an unlisted tag does. Adverb tags share the
// codes of adjectives.
TEST(FormCodeForTag, PennTagsMapToForms) {
  struct Case {
    const char* tag;
    FormCode code;
  } cases[] = {{"VB", 1}, {"VBP", 1}, {"VBD", 2}, {"VBN", 3}, {"VBG", 4}, {"VBZ", 5}, {"NN", 6}, {"NNP", 6},
               {"NNS", 7}, {"NNPS", 7}, {"JJ", 8}, {"RB", 8}, {"JJR", 9}, {"RBS", 10}, {"vbd", 0}, {"", 0}, {"IN", 0}};
  for (const auto& c : cases) EXPECT_EQ(FormCodeForTag(c.tag), c.code) << c.tag;
}

TEST(InflectionTable, TableFormsWinOverTheRules) {
  TempFolder folder;
  const InflectionTable table = LoadTable(folder);
  bool fromTable = false;
  EXPECT_EQ(table.Inflect("go", 2, &fromTable), "went");
  EXPECT_TRUE(fromTable);
  // "walk" has a row, but its columns are empty, so the form is built by rule and the flag turns
  // false again.
  EXPECT_EQ(table.Inflect("walk", 4, &fromTable), "walking");  // empty column: the rules
  EXPECT_FALSE(fromTable);
  EXPECT_EQ(table.Inflect("go", 1, &fromTable), "go");
  EXPECT_EQ(table.Inflect("go", 0), "");
  EXPECT_EQ(table.Inflect("big", 10), "biggest");
  // The heading line starting with "#" is not counted; rows with empty columns, such as "huge" and
  // "walk", are.
  EXPECT_EQ(table.RowCount(), 13u);
}

TEST(InflectionTable, LemmaCandidatesOfAForm) {
  TempFolder folder;
  const InflectionTable table = LoadTable(folder, "go\tV\twent\tgone\tgoing\tgoes\n");
  std::vector<std::pair<std::string, FormCode>> got;
  for (const auto& c : table.LemmaCandidates("boxes")) got.emplace_back(c.baseWord, c.code);
  // The one-row table does not know "boxes", so the rules strip endings. Removing "s" gives "boxe"
  // and removing "es" gives "box", first as a verb form (5), then as a plural (7). The comparison
  // fixes this order too.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, FormCode>>{{"boxe", 5}, {"box", 5}, {"boxe", 7}, {"box", 7}}));
  const auto went = table.LemmaCandidates("went");
  ASSERT_EQ(went.size(), 1u);
  EXPECT_EQ(went[0].baseWord, "go");
  EXPECT_EQ(went[0].code, 2);
  EXPECT_TRUE(went[0].fromTable);
  EXPECT_TRUE(table.LemmaCandidates("").empty());
  got.clear();
  for (const auto& c : table.LemmaCandidates("stopped")) got.emplace_back(c.baseWord, c.code);
  // Every stem the rules lead back to the form is a candidate; the table
  // decides later which of them is a word.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, FormCode>>{
                     {"stopp", 2}, {"stoppe", 2}, {"stop", 2}, {"stopp", 3}, {"stoppe", 3}, {"stop", 3}}));
}

TEST(InflectionTable, LoadFailures) {
  TempFolder folder;
  InflectionTable table;
  std::string error;
  EXPECT_FALSE(LoadInflectionTable(table, (folder / "missing.tsv").string(), &error));
  EXPECT_EQ(error, "cannot open " + (folder / "missing.tsv").string());
  // A line with a base word and a letter but no form columns is not a row, so this file counts as
  // empty. In the shared table "huge" does count, because its form columns are present though
  // blank.
  WriteText(folder / "comments.tsv", "# only\n#comments\n\nshort\tV\n");
  EXPECT_FALSE(LoadInflectionTable(table, (folder / "comments.tsv").string(), &error));
  EXPECT_EQ(error, (folder / "comments.tsv").string() + " has no rows");
  EXPECT_FALSE(table.IsLoaded());
}

// The return value is true when the synonym could not be put into the form, and the word then
// stays as it was. "abode" has no row and is flagged, although a suffix rule could make a plural
// of it. In a phrase the first word changes: "get up" becomes "got up". A synonym that is itself a
// form goes through its base, as "sprinted" with code 4 becomes "sprinting".
TEST(InflectSynonymToForm, PutsSynonymsIntoTheWordsForm) {
  TempFolder folder;
  const InflectionTable table = LoadTable(folder);
  struct Case {
    const char* synonym;
    FormCode code;
    const char* result;
    bool flagged;
  } cases[] = {
      {"sprint", 2, "sprinted", false},  {"get up", 2, "got up", false},   {"go", 3, "gone", false},
      {"can", 2, "can", false},          {"house", 7, "houses", false},    {"abode", 7, "abode", true},
      {"huge", 9, "huge", true},         {"large", 9, "larger", false},    {"houses", 6, "house", false},
      {"ran", 1, "run", false},          {"zorbing", 4, "zorbing", false}, {"zorb", 4, "zorb", true},
      {"leap up", 2, "leap up", true},   {"sprinted", 4, "sprinting", false},
  };
  for (const auto& c : cases) {
    // The call rewrites its argument, so each case works on its own copy.
    std::string synonym = c.synonym;
    EXPECT_EQ(InflectSynonymToForm(synonym, c.code, table), c.flagged) << c.synonym << " " << c.code;
    EXPECT_EQ(synonym, c.result) << c.synonym << " " << c.code;
  }
}

TEST(ChooseFormCodes, FormsOfTheLookedUpWord) {
  TempFolder folder;
  const InflectionTable table = LoadTable(folder);
  const ChosenFormCodes ran = ChooseFormCodes(table, "ran", FormCodeForTag("VBD"), "");
  EXPECT_EQ(ran.verb, 2);
  EXPECT_EQ(GeneralFormCode(ran, 2), 2);
  // The capital does not prevent the match with the lower-case row "house".
  const ChosenFormCodes houses = ChooseFormCodes(table, "Houses", FormCodeForTag("NNS"), "");
  EXPECT_EQ(houses.noun, 7);
  const ChosenFormCodes house = ChooseFormCodes(table, "house", FormCodeForTag("NN"), "");
  EXPECT_EQ(house.noun, 6);
  // The tag NN settles the noun code, yet the verb code is set as well, to the base form.
  EXPECT_EQ(house.verb, 1);
  const ChosenFormCodes biggest = ChooseFormCodes(table, "biggest", FormCodeForTag("JJS"), "");
  EXPECT_EQ(biggest.adjective, 10);
  // With an empty table no verb code is chosen, even though the caller passes 2.
  EXPECT_EQ(ChooseFormCodes(InflectionTable(), "ran", 2, "").verb, 0);
}

TEST(InflectToMatch, InflectsGroupsAndRemovesDuplicates) {
  TempFolder folder;
  const InflectionTable table = LoadTable(folder);
  ThesaurusSenses senses;
  // The numbers at the end are the word counts of the groups, 5 + 2 + 2 = 9. "Sprinted" repeats
  // the inflected "sprint" of the line before it and is dropped, and "Stroll" repeats "stroll",
  // which leaves 4 + 2 + 1 = 7. Duplicates are thus found across the lines of a group and without
  // regard to case.
  senses.groups = {SenseGroup{"Verb", {SenseLine{{"sprint", "dash", "can"}, {}}, SenseLine{{"Sprinted", "walk"}, {}}}, 5},
                   SenseGroup{"Noun", {SenseLine{{"home", "abode"}, {}}}, 2},
                   SenseGroup{"Antonym", {SenseLine{{"stroll", "Stroll"}, {}}}, 2}};
  senses.wordCount = 9;
  senses.InflectToMatch(table, 2, 7, 0, 2);
  EXPECT_EQ(senses.groups[0].lines[0].words, (std::vector<std::string>{"sprinted", "dashed", "can"}));
  EXPECT_EQ(senses.groups[0].lines[1].words, (std::vector<std::string>{"walked"}));
  // The flags stay in step with the words: dropping "Sprinted" leaves one flag, for "walked".
  EXPECT_EQ(senses.groups[0].lines[1].couldNotInflect, (std::vector<uint8_t>{0}));
  EXPECT_EQ(senses.groups[1].lines[0].words, (std::vector<std::string>{"homes", "abode"}));
  EXPECT_EQ(senses.groups[1].lines[0].couldNotInflect, (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(senses.groups[2].lines[0].words, (std::vector<std::string>{"stroll"}));  // not inflected, still de-duplicated
  EXPECT_TRUE(senses.groups[2].lines[0].couldNotInflect.empty());
  EXPECT_EQ(senses.groups[0].wordCount, 4);
  EXPECT_EQ(senses.wordCount, 7);
}

TEST(ListBaseFormSynonyms, ListsTheBaseWordWhenTheFormHasNoListing) {
  TempFolder folder;
  WriteText(folder / "agid_infl.tsv", kTable);
  testing::WriteDictionary(folder / "en_thesaurus.dic", {{"sprint", kEntryVerb, "dash, race"}});
  ThesaurusEngine engine;
  engine.SetDictionaryFolder(folder.Path());
  engine.SetInflectionTablePath((folder / "agid_infl.tsv").string());
  engine.SetDictionaryName("en_thesaurus.dic");
  std::string error;
  engine.LoadSupportFiles(&error);
  ThesaurusSenses senses = engine.ListSynonyms("Sprinting", 39, "VBG");
  EXPECT_FALSE(senses.found);
  // This has to be fatal on failure, because the checks below index the first group. The call
  // fills the same senses object that the unsuccessful listing returned.
  ASSERT_TRUE(engine.ListBaseFormSynonyms(senses, "Sprinting", 39, "VBG"));
  EXPECT_EQ(senses.word, "Sprinting");
  EXPECT_EQ(senses.baseForm, "sprint");
  ASSERT_EQ(senses.groups.size(), 1u);
  // The base form found above is passed on, so that the codes are chosen for "sprint" as the
  // source of "Sprinting". Code 4 then turns "dash" into "dashing".
  const auto codes = ChooseFormCodes(engine.Inflections(), "Sprinting", 4, senses.baseForm);
  EXPECT_EQ(codes.verb, 4);
  senses.InflectToMatch(engine.Inflections(), codes.verb, codes.noun, codes.adjective, GeneralFormCode(codes, 4));
  EXPECT_EQ(senses.groups[0].lines[0].words, (std::vector<std::string>{"dashing", "race"}));
  EXPECT_EQ(senses.groups[0].lines[0].couldNotInflect, (std::vector<uint8_t>{0, 1}));  // "race" has no row
  EXPECT_FALSE(engine.ListBaseFormSynonyms(senses, "Sprinting", 39, "VBG"));  // already found
}

}  // namespace
}  // namespace language
