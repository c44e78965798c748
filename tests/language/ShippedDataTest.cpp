// Tests of the language data the program ships: the committed tagger model,
// and the synonym dictionary and inflection table the build makes from
// Debian's packages (skipped when the build has not made them).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "language/Inflector.h"
#include "language/ThesaurusEngine.h"

namespace language {
namespace {

// Checks language data as real files, from two roots fixed at compile time: the source tree for
// the committed tagger model and the build's output folder for the generated dictionaries. The
// model tests fail when their file is absent, while the others skip, since a build may have made
// no dictionaries. Beyond opening the files, the tests look up a few known words, so a file that
// loads but holds wrong data is noticed too.
const std::filesystem::path kCommitted = std::filesystem::path(QUILLFERN_SOURCE_DIR) / "dictionaries";
const std::filesystem::path kBuilt = QUILLFERN_DICTIONARIES_DIR;

TEST(ShippedData, CommittedTaggerModelHeaderAndSize) {
  const auto path = kCommitted / "tagger.model";
  ASSERT_TRUE(std::filesystem::exists(path));
  const auto size = std::filesystem::file_size(path);
  // Wide bounds: they catch a stub, a cut file or a much grown one, and leave room for a retrained
  // model.
  EXPECT_GT(size, 1'000'000u);
  EXPECT_LT(size, 8'000'000u);
  std::ifstream in(path);
  std::string comment, classes, tagDict;
  // The three header lines are read in file order; swapping two reads would test the wrong line.
  std::getline(in, comment);
  std::getline(in, classes);
  std::getline(in, tagDict);
  // rfind with position 0 can match just at the start, so a result of 0 means the line begins with
  // this text.
  EXPECT_EQ(comment.rfind("# Part-of-speech model", 0), 0u);
  EXPECT_EQ(classes.rfind("CLASSES\t", 0), 0u);
  // The tabs on both sides make a whole tag match; without them NN would also be found inside NNS.
  for (const char* tag : {"\tNN\t", "\tNNS\t", "\tVBD\t", "\tVBG\t", "\tJJ\t", "\tJJS\t", "\tRB\t", "\tPRP\t"}) {
    EXPECT_NE(classes.find(tag), std::string::npos) << tag;
  }
  EXPECT_EQ(tagDict.rfind("TAGDICT\t", 0), 0u);
}

TEST(ShippedData, CommittedModelTagsASentence) {
  PosTagger tagger;
  std::string error;
  ASSERT_TRUE(tagger.LoadModel((kCommitted / "tagger.model").string(), &error)) << error;
  std::string tags;
  // The full stop is a token of its own, tagged as a stop, so three words give four tags.
  for (const auto& tagged : tagger.TagTokens(TokenizeSentence("She ran home."))) tags += tagged.tag + " ";
  EXPECT_EQ(tags, "PRP VBD NN . ");
  tags.clear();
  for (const auto& tagged : tagger.TagTokens(TokenizeSentence("The biggest houses were sold quickly."))) tags += tagged.tag + " ";
  EXPECT_EQ(tags, "DT JJS NNS VBD VBN RB . ");
}

TEST(ShippedData, GeneralThesaurusListsHappy) {
  if (!std::filesystem::exists(kBuilt / "en_thesaurus.dic")) GTEST_SKIP() << "the build made no dictionaries";
  ThesaurusEngine engine;
  engine.SetDictionaryFolder(kBuilt);
  std::string error;
  ASSERT_TRUE(engine.LoadDictionary("en_thesaurus.dic", &error)) << error;
  EXPECT_GT(engine.Info().entryCount, 200000);
  EXPECT_EQ(engine.Info().label, "General");
  // The capital must not hinder the lookup, as the dictionary's own words come back in lower case.
  const ThesaurusSenses senses = engine.ListSynonyms("Happy", 16, "JJ");
  ASSERT_TRUE(senses.found);
  // Stops here when groups are missing, because the first and last are read below.
  ASSERT_GE(senses.groups.size(), 2u);
  EXPECT_EQ(senses.groups[0].name, "Adjective");
  const auto& first = senses.groups[0].lines[0].words;
  EXPECT_NE(std::find(first.begin(), first.end(), "glad"), first.end());
  EXPECT_EQ(senses.groups.back().name, "Antonym");
  EXPECT_EQ(senses.groups.back().lines[0].words, std::vector<std::string>{"unhappy"});
}

TEST(ShippedData, InflectionTableHoldsIrregularAndRegularForms) {
  if (!std::filesystem::exists(kBuilt / "agid_infl.tsv")) GTEST_SKIP() << "the build made no inflection table";
  InflectionTable table;
  std::string error;
  ASSERT_TRUE(LoadInflectionTable(table, (kBuilt / "agid_infl.tsv").string(), &error)) << error;
  // Going by the expected forms, 2 asks for the past, 3 for the participle, 7 for the plural, 9
  // for the comparative and 10 for the superlative. The verb melt shows that 2 and 3 are kept
  // apart: melted against molten.
  struct Case {
    const char* base;
    FormCode code;
    const char* form;
  } cases[] = {{"bake", 2, "baked"}, {"go", 2, "went"},   {"go", 3, "gone"},      {"sing", 2, "sang"},  {"sing", 3, "sung"},
               {"big", 10, "biggest"}, {"good", 9, "better"}, {"box", 7, "boxes"}, {"goose", 7, "geese"}, {"visit", 2, "visited"},
               {"melt", 2, "melted"}, {"melt", 3, "molten"}};
  for (const auto& c : cases) {
    // Starts false for each case, so a true left by the case before cannot pass for this one. It
    // must end true even for regular forms such as visited.
    bool fromTable = false;
    EXPECT_EQ(table.Inflect(c.base, c.code, &fromTable), c.form) << c.base << " " << c.code;
    EXPECT_TRUE(fromTable) << c.base << " " << c.code;
  }
  // A variable and not a literal, since the call works on the string in place.
  std::string information = "information";
  EXPECT_TRUE(InflectSynonymToForm(information, 7, table));  // no plural in English: flagged, unchanged
  EXPECT_EQ(information, "information");
}

}  // namespace
}  // namespace language
