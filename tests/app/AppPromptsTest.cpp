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
  fs::path Folder() const { return home.Path() / "Documents" / "Quillfern"; }
  fs::path Settings() const { return Folder() / "settings"; }
  fs::path FlowFile() const { return Settings() / "default_prompt_flow_settings.json"; }
  fs::path LibraryFile() const { return Folder() / "prompt_library.json"; }

  // A start with `bytes` in `file` and none of the program's other files,
  // the end's writes, a second start and a second end, as the program runs.
  struct Runs {
    app::AppPrompts firstStart;        // as read at the first start
    std::u16string notice;             // the status line after the first start
    std::u16string noticeLater;        // what more was said after that
    std::vector<std::string> logged;   // through both runs
  };
  Runs StartAndEndTwice(const fs::path& file, const std::string& bytes) const {
    fs::remove_all(Folder());
    apptest::WriteText(file, bytes);
    Runs runs;
    const auto previous = platform::SetLogSink([&](std::string_view line) { runs.logged.emplace_back(line); });
    platform::TakeKeptFileNotices();
    runs.firstStart.Load();
    runs.notice = platform::TakeKeptFileNotices();
    EXPECT_TRUE(runs.firstStart.SaveFlow());
    EXPECT_TRUE(runs.firstStart.SaveLibrary());
    app::AppPrompts second;
    second.Load();
    EXPECT_TRUE(second.SaveFlow());
    EXPECT_TRUE(second.SaveLibrary());
    platform::SetLogSink(previous);
    runs.noticeLater = platform::TakeKeptFileNotices();
    return runs;
  }
  size_t FileCount() const {
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(Folder())) files += entry.is_regular_file() ? 1 : 0;
    return files;
  }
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
  struct Case {
    const char* name;
    fs::path file;
    std::string bytes;
    fs::path kept;
  };
  const Case cases[] = {
      {"a library missing one bracket", LibraryFile(),
       R"({"items": [{"name": "Mine", "prompt": "Do it: {current_variation}"})",
       Folder() / "prompt_library.unreadable.json"},
      {"a library entry without a name", LibraryFile(),
       R"({"items": [{"name": "Mine", "prompt": "a"}, {"prompt": "kept for later"}]})",
       Folder() / "prompt_library.earlier.json"},
      {"settings that do not parse", FlowFile(), R"({"systemPrompt": "Mine", "loreCountLimit": 2,})",
       Settings() / "default_prompt_flow_settings.unreadable.json"},
      {"settings of a later version", FlowFile(), R"({"systemPrompt": "Mine", "chatPrompt": "a later setting"})",
       Settings() / "default_prompt_flow_settings.earlier.json"},
      // Values the readers mend are written back otherwise: the built-in
      // prompts in place of the user's, a limit of 0 for one with a fraction.
      {"a library whose entries have no name", LibraryFile(),
       R"({"items": [{"prompt": "My prompt: {current_variation}"}]})", Folder() / "prompt_library.earlier.json"},
      {"a library entry with an empty name", LibraryFile(),
       R"({"items": [{"name": "", "prompt": "My prompt: {current_variation}"}]})",
       Folder() / "prompt_library.earlier.json"},
      {"a lore limit with a fraction", FlowFile(), R"({"loreCountLimit": 7.5, "systemPrompt": "Mine"})",
       Settings() / "default_prompt_flow_settings.earlier.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Runs runs = StartAndEndTwice(c.file, c.bytes);
    EXPECT_NE(runs.notice.find(platform::Utf8ToUtf16(c.kept.filename().string())), std::u16string::npos);
    // The program's end writes both files; what was kept stays as it was.
    EXPECT_EQ(apptest::ReadText(c.kept), c.bytes);
    EXPECT_NE(apptest::ReadText(c.file), c.bytes);
    EXPECT_EQ(runs.logged.size(), 1u);
    EXPECT_EQ(runs.noticeLater, u"");
    EXPECT_EQ(FileCount(), 3u);  // the two prompt files and the one kept
  }
}

// A member named twice in one object: the reader takes the last, and the
// earlier one, which the user wrote, is kept beside the file written at the
// end, with the status line and one log line that says where.
TEST_F(AppPromptsTest, PromptFilesThatNameAMemberTwiceAreKeptBesideTheNewOnes) {
  struct Case {
    const char* name;
    fs::path file;
    std::string bytes;
    const char* repeated;        // where the log says it is
    std::u16string systemPrompt;  // as read
    size_t entries;              // in the library as read
  };
  const std::u16string builtInSystem = app::AppPrompts().flow.systemPrompt;
  const Case cases[] = {
      {"two system prompts", FlowFile(),
       R"({"systemPrompt": "My FIRST system prompt, written by hand.", "systemPrompt": "My second system prompt.", )"
       R"("summaryCountLimit": 4})",
       "/systemPrompt", u"My second system prompt.", 2},
      {"two limits", FlowFile(), R"({"loreCountLimit": 2, "systemPrompt": "Mine", "loreCountLimit": 5})",
       "/loreCountLimit", u"Mine", 2},
      {"two prompt lists", LibraryFile(),
       R"({"items": [{"name": "A", "prompt": "a"}, {"name": "B", "prompt": "b"}], "items": [{"name": "C", "prompt": "c"}]})",
       "/items", builtInSystem, 1},
      {"an entry with two prompts", LibraryFile(),
       R"({"items": [{"name": "A", "prompt": "a"}, {"name": "B", "prompt": "My own words.", "prompt": "b"}]})",
       "/items/1/prompt", builtInSystem, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Runs runs = StartAndEndTwice(c.file, c.bytes);
    EXPECT_EQ(runs.firstStart.flow.systemPrompt, c.systemPrompt);
    EXPECT_EQ(runs.firstStart.library.size(), c.entries);
    const fs::path kept = c.file.parent_path() / (c.file.stem().string() + ".earlier.json");
    EXPECT_EQ(apptest::ReadText(kept), c.bytes);
    EXPECT_NE(runs.notice.find(platform::Utf8ToUtf16(kept.filename().string())), std::u16string::npos)
        << platform::Utf16ToUtf8(runs.notice);
    ASSERT_EQ(runs.logged.size(), 1u);
    EXPECT_NE(runs.logged[0].find("\"" + std::string(c.repeated) + "\" is written more than once"), std::string::npos)
        << runs.logged[0];
    EXPECT_EQ(runs.noticeLater, u"");
    EXPECT_EQ(FileCount(), 3u);
  }
}

// Limits are whole numbers however the file spells them (3.0 and 3e0 are
// 3), and the file written at the end holds the same limit, so nothing is
// kept. A limit the reader mends (a fraction, a negative, one past the
// 32-bit range) is kept beside the file written.
TEST_F(AppPromptsTest, WholeLimitsWrittenWithAFractionAreRead) {
  struct Case {
    std::string bytes;
    int32_t summaryLimit;
    int32_t loreLimit;
    bool kept;
  };
  const Case cases[] = {
      {R"({"summaryCountLimit": 3.0, "loreCountLimit": 3.0})", 3, 3, false},
      {R"({"summaryCountLimit": 3e0, "loreCountLimit": 30e-1})", 3, 3, false},
      {R"({"summaryCountLimit": 12.000, "loreCountLimit": 0.0})", 12, 0, false},
      {R"({"summaryCountLimit": 7.5, "loreCountLimit": 2.0})", 0, 2, true},
      {R"({"summaryCountLimit": -2.0})", 0, 0, true},
      {R"({"loreCountLimit": 1e10})", 0, 2147483647, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const Runs runs = StartAndEndTwice(FlowFile(), c.bytes);
    EXPECT_EQ(runs.firstStart.flow.summaryCountLimit, c.summaryLimit);
    EXPECT_EQ(runs.firstStart.flow.loreCountLimit, c.loreLimit);
    llm::PromptFlowSettings written;
    ASSERT_TRUE(written.LoadFromFile(FlowFile()));
    EXPECT_EQ(written.summaryCountLimit, c.summaryLimit);
    EXPECT_EQ(written.loreCountLimit, c.loreLimit);
    const fs::path kept = Settings() / "default_prompt_flow_settings.earlier.json";
    EXPECT_EQ(fs::exists(kept), c.kept);
    if (c.kept) {
      EXPECT_EQ(apptest::ReadText(kept), c.bytes);
    }
    EXPECT_EQ(runs.notice.empty(), !c.kept);
    EXPECT_EQ(FileCount(), c.kept ? 3u : 2u);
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
