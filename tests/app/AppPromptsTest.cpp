// The program's prompts in the user data folder: read over the defaults at
// start, a book's own prompt-flow file in place of the default one, and
// saved where they were read from.
#include "app/AppPrompts.h"

#include <gtest/gtest.h>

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

}  // namespace
