// A spelling dictionary picked from any folder is copied beside the user's
// other dictionaries, so its stored names always load; a ".dic" without its
// ".aff" changes nothing.
#include "app/DictionaryChoice.h"

#include <gtest/gtest.h>

#include "AppTestSupport.h"

namespace fs = std::filesystem;

TEST(DictionaryChoiceTest, CopiesThePairIntoTheUserFolder) {
  apptest::ScratchFolder scratch;
  const fs::path elsewhere = scratch.Path() / "Downloads";
  const fs::path user = scratch.Path() / "Quillfern" / "dictionaries";
  apptest::WriteText(elsewhere / "de_AT.dic", "2\nHaus\nBaum\n");
  apptest::WriteText(elsewhere / "de_AT.aff", "SET UTF-8\n");
  const app::DictionaryChoice choice = app::InstallChosenDictionary(elsewhere / "de_AT.dic", user, {});
  EXPECT_TRUE(choice.error.empty());
  EXPECT_EQ(choice.dictionaryName, u"de_AT.dic");
  EXPECT_EQ(choice.affixName, u"de_AT.aff");
  EXPECT_EQ(apptest::ReadText(user / "de_AT.dic"), "2\nHaus\nBaum\n");
  EXPECT_TRUE(fs::exists(user / "de_AT.aff"));
  EXPECT_FALSE(fs::exists(user / "de_AT.dic.tmp"));
  EXPECT_EQ(app::DictionaryFolderFor(u"de_AT.aff", u"de_AT.dic", user, scratch.Path() / "program"), user);
  EXPECT_EQ(app::DictionaryFolderFor(u"en_US.aff", u"en_US.dic", user, scratch.Path() / "program"),
            scratch.Path() / "program");
  // Picked again from the user folder itself: nothing to copy.
  EXPECT_TRUE(app::InstallChosenDictionary(user / "de_AT.dic", user, {}).error.empty());
}

TEST(DictionaryChoiceTest, MissingAffixChangesNothing) {
  apptest::ScratchFolder scratch;
  apptest::WriteText(scratch.Path() / "xx.dic", "1\nword\n");
  const fs::path user = scratch.Path() / "user";
  const app::DictionaryChoice choice = app::InstallChosenDictionary(scratch.Path() / "xx.dic", user, {});
  EXPECT_EQ(choice.error, app::kNoMatchingAffixMessage);
  EXPECT_TRUE(choice.dictionaryName.empty());
  EXPECT_FALSE(fs::exists(user));
  EXPECT_EQ(app::AffixPathFor("/a/b.c/en.dic"), fs::path("/a/b.c/en.aff"));
  EXPECT_EQ(app::AffixPathFor("/a/name"), fs::path("/a/name.aff"));
}
