// The program's prompts in the user data folder: read over the defaults at
// start, a book's own prompt-flow file in place of the default one, and
// saved where they were read from.
#include "app/AppPrompts.h"

#include <gtest/gtest.h>

#include "platform/KeptFiles.h"
#include "platform/Log.h"
#include "platform/TextConvert.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/ScopedVariable.h"

namespace fs = std::filesystem;

namespace {

struct AppPromptsTest : ::testing::Test {
  apptest::ScratchFolder home;
  testing_support::ScopedVariable homeEnv{"HOME", home.Path().string()};
  testing_support::ScopedVariable configEnv{"XDG_CONFIG_HOME", std::nullopt};
  testing_support::ScopedVariable dataEnv{"XDG_DATA_HOME", std::nullopt};
  fs::path Settings() const { return home.Path() / "Documents" / "Quillfern" / "settings"; }
};

TEST_F(AppPromptsTest, ReadsOverTheDefaultsAndSavesWhereItRead) {
  app::AppPrompts defaults;
  app::AppPrompts prompts;
  prompts.Load();
  EXPECT_EQ(prompts.flow.systemPrompt, defaults.flow.systemPrompt);
  EXPECT_EQ(prompts.library, defaults.library);
  EXPECT_FALSE(prompts.library.empty());

  apptest::WriteText(Settings() / "default_prompt_flow_settings.json", R"({"systemPrompt":"From the file."})");
  apptest::WriteText(home.Path() / "Documents" / "Quillfern" / "prompt_library.json",
                     R"({"items":[{"name":"Mine","prompt":"Do it: {current_variation}"}]})");
  prompts.Load();
  EXPECT_EQ(prompts.flow.systemPrompt, u"From the file.");
  EXPECT_EQ(prompts.flow.summarizerSystemPrompt, defaults.flow.summarizerSystemPrompt);
  ASSERT_EQ(prompts.library.size(), 1u);
  EXPECT_EQ(prompts.library[0].name, u"Mine");

  // A book names its own file: missing, it gives the defaults, and a save
  // goes there, not over the default file.
  prompts.ReloadFlow(u"book_flow.json");
  EXPECT_EQ(prompts.flow.systemPrompt, defaults.flow.systemPrompt);
  prompts.flow.systemPrompt = u"The book's own.";
  ASSERT_TRUE(prompts.SaveFlow());
  EXPECT_NE(apptest::ReadText(Settings() / "book_flow.json").find("The book's own."), std::string::npos);
  EXPECT_NE(apptest::ReadText(Settings() / "default_prompt_flow_settings.json").find("From the file."), std::string::npos);
  // An empty name is the default file.
  prompts.ReloadFlow(u"");
  EXPECT_EQ(prompts.flow.systemPrompt, u"From the file.");

  prompts.library.push_back({u"Second", u"Again: {current_variation}"});
  ASSERT_TRUE(prompts.SaveLibrary());
  app::AppPrompts again;
  again.Load();
  EXPECT_EQ(again.library, prompts.library);
}

// The user's own prompt files are never written over with less than they
// held: one that does not parse, or that holds what this program would not
// write again, is kept beside it when it is read, and saving then loses
// nothing. Each is said once.
TEST_F(AppPromptsTest, PromptFilesNotReadWholeAreKeptBesideTheNewOnes) {
  const fs::path folder = home.Path() / "Documents" / "Quillfern";
  struct Case {
    const char* name;
    fs::path file;
    std::string bytes;
    fs::path kept;
  };
  const Case cases[] = {
      {"a library missing one bracket", folder / "prompt_library.json",
       R"({"items": [{"name": "Mine", "prompt": "Do it: {current_variation}"})", folder / "prompt_library.unreadable.json"},
      {"a library entry without a name", folder / "prompt_library.json",
       R"({"items": [{"name": "Mine", "prompt": "a"}, {"prompt": "kept for later"}]})",
       folder / "prompt_library.earlier.json"},
      {"settings that do not parse", Settings() / "default_prompt_flow_settings.json",
       R"({"systemPrompt": "Mine", "loreCountLimit": 2,})", Settings() / "default_prompt_flow_settings.unreadable.json"},
      {"settings of a later version", Settings() / "default_prompt_flow_settings.json",
       R"({"systemPrompt": "Mine", "chatPrompt": "a later setting"})",
       Settings() / "default_prompt_flow_settings.earlier.json"},
      // Values the readers mend are written back otherwise: the built-in
      // prompts in place of the user's, a limit of 0 for one with a fraction.
      {"a library whose entries have no name", folder / "prompt_library.json",
       R"({"items": [{"prompt": "My prompt: {current_variation}"}]})", folder / "prompt_library.earlier.json"},
      {"a library entry with an empty name", folder / "prompt_library.json",
       R"({"items": [{"name": "", "prompt": "My prompt: {current_variation}"}]})",
       folder / "prompt_library.earlier.json"},
      {"a summary limit written as a fraction", Settings() / "default_prompt_flow_settings.json",
       R"({"summaryCountLimit": 3.0})", Settings() / "default_prompt_flow_settings.earlier.json"},
      {"a lore limit with a fraction", Settings() / "default_prompt_flow_settings.json",
       R"({"loreCountLimit": 7.5, "systemPrompt": "Mine"})", Settings() / "default_prompt_flow_settings.earlier.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    apptest::WriteText(c.file, c.bytes);
    std::vector<std::string> logged;
    const auto previous = platform::SetLogSink([&](std::string_view line) { logged.emplace_back(line); });
    platform::TakeKeptFileNotices();
    app::AppPrompts prompts;
    prompts.Load();
    EXPECT_EQ(apptest::ReadText(c.kept), c.bytes);
    const std::u16string notice = platform::TakeKeptFileNotices();
    EXPECT_NE(notice.find(platform::Utf8ToUtf16(c.kept.filename().string())), std::u16string::npos);
    // The program's end writes both files; what was kept stays as it was.
    ASSERT_TRUE(prompts.SaveFlow());
    ASSERT_TRUE(prompts.SaveLibrary());
    prompts.Load();
    ASSERT_TRUE(prompts.SaveFlow());
    ASSERT_TRUE(prompts.SaveLibrary());
    platform::SetLogSink(previous);
    EXPECT_EQ(apptest::ReadText(c.kept), c.bytes);
    EXPECT_NE(apptest::ReadText(c.file), c.bytes);
    EXPECT_EQ(logged.size(), 1u);
    EXPECT_EQ(platform::TakeKeptFileNotices(), u"");
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 3u);  // the two prompt files and the one kept
  }
}

// What the readers keep as it was, however it is spelled, keeps nothing
// beside: members in another order, the program's old default bridge text
// (replaced by the new one), a limit the reader keeps.
TEST_F(AppPromptsTest, FilesWrittenBackAsTheyWereAreNotKept) {
  const fs::path folder = home.Path() / "Documents" / "Quillfern";
  apptest::WriteText(Settings() / "default_prompt_flow_settings.json",
                     R"({"summaryCountLimit": 3, "systemPrompt": "Mine", "previousParagraphsBridgePrompt": )"
                     R"("Continue the writing, maintaining the established style and voice.", "loreCountLimit": 0})");
  apptest::WriteText(folder / "prompt_library.json",
                     R"({"items": [{"prompt": "p", "name": "Mine"}, {"name": "No prompt"}]})");
  platform::TakeKeptFileNotices();
  app::AppPrompts prompts;
  prompts.Load();
  EXPECT_EQ(prompts.flow.summaryCountLimit, 3);
  EXPECT_EQ(prompts.library.size(), 2u);
  ASSERT_TRUE(prompts.SaveFlow());
  ASSERT_TRUE(prompts.SaveLibrary());
  EXPECT_EQ(platform::TakeKeptFileNotices(), u"");
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2u);
}

}  // namespace
