// Tests of the thesaurus engine's dictionary side: the folder listing,
// loading by name or path with its failure texts, and the support files.
#include "language/ThesaurusEngine.h"

#include <gtest/gtest.h>

#include "DictionaryFixture.h"

namespace language {
namespace {

using testing::TempFolder;
using testing::WriteDictionary;
using testing::WriteText;

// The default dictionary is recognised whatever its case: EN_THESAURUS.DIC leads the list although
// Alpha.dcc would sort before it. The other files follow by name, and .dcc files are listed along
// with .dic ones.
TEST(ThesaurusEngine, ListsSynonymDictionariesDefaultFirst) {
  TempFolder folder;
  WriteDictionary(folder / "zoo.dic", {{"dog", kEntryNoun, "hound"}}, true);
  WriteDictionary(folder / "EN_THESAURUS.DIC", {{"dog", kEntryNoun, "hound"}});
  WriteDictionary(folder / "Alpha.dcc", {});
  WriteDictionary(folder / "alpha.dic", {});
  // Two bytes for the count line and six for each word make the 14 bytes expected as fileSize
  // below. The listing includes this file even though LoadDictionary refuses its kind.
  WriteText(folder / "en_US.dic", "2\nhello\nworld\n");
  WriteText(folder / "notes.txt", "not listed");
  // A directory with a matching extension must not turn up as a row.
  std::filesystem::create_directory(folder / "folder.dic");
  ThesaurusEngine engine;
  EXPECT_TRUE(engine.ListDictionaries().empty());  // no folder yet
  engine.SetDictionaryFolder(folder.Path());
  const auto rows = engine.ListDictionaries();
  std::vector<std::string> names;
  for (const auto& row : rows) names.push_back(row.fileName);
  EXPECT_EQ(names, (std::vector<std::string>{"EN_THESAURUS.DIC", "Alpha.dcc", "alpha.dic", "en_US.dic", "zoo.dic"}));
  EXPECT_TRUE(rows[0].isDefault);
  // Kind 0 is a dictionary the fixture wrote without its last argument, and kind 1 is zoo.dic,
  // written with that argument true.
  EXPECT_EQ(rows[0].magicKind, 0);
  EXPECT_EQ(rows[3].magicKind, 2);  // a Hunspell word list
  EXPECT_EQ(rows[4].magicKind, 1);
  EXPECT_EQ(rows[3].fileSize, 14u);
}

TEST(ThesaurusEngine, LoadsByNameOrAbsolutePathAndFillsTheRecord) {
  TempFolder folder;
  WriteDictionary(folder / "en_thesaurus.dic", {{"dog", kEntryNoun, "hound"}, {"cat", kEntryNoun, "feline"}});
  ThesaurusEngine engine;
  engine.SetDictionaryFolder(folder.Path());
  // A successful load must leave the caller's string alone, so a marker value is put in first and
  // checked afterwards.
  std::string error = "untouched";
  ASSERT_TRUE(engine.LoadDictionary("en_thesaurus.dic", &error));
  EXPECT_EQ(error, "untouched");
  const DictionaryInfo& info = engine.Info();
  EXPECT_TRUE(info.loaded);
  EXPECT_EQ(info.fileName, "en_thesaurus.dic");
  EXPECT_EQ(info.entryCount, 2);
  EXPECT_EQ(info.label, "General");
  EXPECT_EQ(info.version, "1.0");
  EXPECT_EQ(info.name, "Test");
  EXPECT_EQ(info.fileSize, std::filesystem::file_size(folder / "en_thesaurus.dic"));

  ThesaurusEngine other;  // no folder: the absolute path is used as given
  ASSERT_TRUE(other.LoadDictionary((folder / "en_thesaurus.dic").string(), &error));
  EXPECT_EQ(other.Info().path, (folder / "en_thesaurus.dic").string());
}

TEST(ThesaurusEngine, RefusedLoadsSayWhy) {
  TempFolder folder;
  WriteDictionary(folder / "good.dic", {{"dog", kEntryNoun, "hound"}});
  WriteText(folder / "en_US.dic", "2\nhello\nworld\n");
  // An empty dictionary's saved bytes are a valid file to start from. Changing only byte 4 leaves
  // the four bytes before it intact, so the file gets past the magic check and fails later, while
  // its sections are read.
  auto broken = language::SynonymDictionary().Save();
  broken[4] = 0;  // first section marker
  testing::WriteBytes(folder / "broken.dic", broken);
  ThesaurusEngine engine;
  engine.SetDictionaryFolder(folder.Path());
  std::string error;
  EXPECT_FALSE(engine.LoadDictionary("", &error));
  EXPECT_EQ(error, "no dictionary name given");
  EXPECT_FALSE(engine.LoadDictionary("absent.dic", &error));
  EXPECT_EQ(error, "no such file");

  // The two kinds of refusal differ in what they leave behind. A wrong magic is caught before the
  // loaded dictionary is touched, so good.dic survives it.
  ASSERT_TRUE(engine.LoadDictionary("good.dic"));
  EXPECT_FALSE(engine.LoadDictionary("en_US.dic", &error));
  EXPECT_EQ(error, "not a synonym dictionary: magic is not D1C1/D1C2 (a Hunspell .dic is not one of ours)");
  EXPECT_TRUE(engine.Info().loaded);  // the earlier dictionary stays
  EXPECT_EQ(engine.Info().fileName, "good.dic");

  // Here the magic is right and reading has begun, so the failure costs the earlier dictionary:
  // nothing is loaded afterwards and the entry count is 0.
  EXPECT_FALSE(engine.LoadDictionary("broken.dic", &error));
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // detail after the prefix is left open apart from its closing bracket.
  EXPECT_EQ(error.rfind("the engine did not confirm the load (Bad file: old File Type: ", 0), 0u) << error;
  EXPECT_EQ(error.back(), ')');
  EXPECT_FALSE(engine.Info().loaded);
  EXPECT_EQ(engine.Dictionary().EntryCount(), 0u);
}

// Both the tagger model and the dictionary are missing at first. The error names only the model,
// yet the inflection table is loaded, so one failed step does not undo or block another.
TEST(ThesaurusEngine, SupportFilesReportTheFirstFailureAndTryEveryStep) {
  TempFolder folder;
  WriteText(folder / "agid_infl.tsv", "go\tV\twent\tgone\tgoing\tgoes\n");
  ThesaurusEngine engine;
  engine.SetDictionaryFolder(folder.Path());
  engine.SetInflectionTablePath((folder / "agid_infl.tsv").string());
  engine.SetTaggerModelPath((folder / "tagger.model").string());
  engine.SetDictionaryName("en_thesaurus.dic");
  std::string error;
  EXPECT_FALSE(engine.LoadSupportFiles(&error));
  EXPECT_EQ(error, "cannot open " + (folder / "tagger.model").string());
  EXPECT_TRUE(engine.Inflections().IsLoaded());
  EXPECT_FALSE(engine.Info().loaded);

  // The next call loads only what is missing.
  WriteDictionary(folder / "en_thesaurus.dic", {{"dog", kEntryNoun, "hound"}});
  WriteText(folder / "tagger.model", "CLASSES\tNN\tVB\n");
  EXPECT_TRUE(engine.LoadSupportFiles(&error));
  EXPECT_TRUE(engine.Tagger().HasModel());
  EXPECT_TRUE(engine.Info().loaded);
}

// Backslashes and a drive colon are refused along with forward slashes, so the answer does not
// depend on the platform's own path rules. Spaces are allowed.
TEST(ThesaurusEngine, DocumentNamesMustBeBareFileNames) {
  struct Case {
    const char* name;
    bool bare;
  } cases[] = {{"en_thesaurus.dic", true}, {"themed words.dcc", true}, {"", false}, {"..", false}, {".", false},
               {"../secret.dic", false}, {"/etc/passwd", false}, {"sub/x.dic", false}, {"..\\x.dic", false},
               {"C:x.dic", false}};
  for (const auto& c : cases) EXPECT_EQ(IsBareDictionaryFileName(c.name), c.bare) << c.name;
}

TEST(ThesaurusEngine, UnloadForgetsTheDictionaryAndLatestListing) {
  TempFolder folder;
  WriteDictionary(folder / "en_thesaurus.dic", {{"dog", kEntryNoun, "hound"}});
  ThesaurusEngine engine;
  engine.SetDictionaryFolder(folder.Path());
  ASSERT_TRUE(engine.LoadDictionary("en_thesaurus.dic"));
  // Listing does not store its result; the caller hands it back as the latest one, which Unload
  // must then clear.
  engine.SetLatestSenses(engine.ListSynonyms("dog", 0, ""));
  EXPECT_TRUE(engine.LatestSenses().found);
  engine.Unload();
  EXPECT_FALSE(engine.Info().loaded);
  EXPECT_FALSE(engine.LatestSenses().found);
  EXPECT_FALSE(engine.ListSynonyms("dog", 0, "").found);
  // The lookup before Unload and the failed one after it both count: 1 + 1 = 2. Unload therefore
  // does not reset the counter, and reading LatestSenses does not raise it.
  EXPECT_EQ(engine.ListingCount(), 2);
}

}  // namespace
}  // namespace language
