// The user data folder, the dialogs' start folders and the first-run copy.
#include "app/UserFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "AppTestSupport.h"
#include "app/AppSettings.h"
#include "tests/support/ScopedVariable.h"

namespace fs = std::filesystem;

namespace {

// A scratch HOME without XDG overrides, so Documents is HOME/Documents.
struct UserFoldersTest : ::testing::Test {
  apptest::ScratchFolder home;
  testing_support::ScopedVariable homeEnv{"HOME", home.Path().string()};
  testing_support::ScopedVariable configEnv{"XDG_CONFIG_HOME", std::nullopt};
  apptest::ScratchFolder iniFolder;
  platform::SettingsStore settings{iniFolder.Path() / "Quillfern.ini"};

  fs::path UserData() const { return home.Path() / "Documents" / "Quillfern"; }
  int FactoryVersion() const {
    return settings.GetInt(app::settingkeys::kFactoryVersion.section, app::settingkeys::kFactoryVersion.name, -1);
  }
};

TEST_F(UserFoldersTest, UserDataPathJoinsAndCreatesTheFolders) {
  struct Case {
    const char* file;
    const char* subfolder;
    std::string expected;  // relative to the user data folder
  };
  const Case cases[] = {
      {"default_prompt_flow_settings.json", "settings", "settings/default_prompt_flow_settings.json"},
      {"llm_server_list.json", "", "llm_server_list.json"},
      {"", "documents", "documents/"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " in " + c.subfolder);
    const fs::path path = app::GetUserDataPath(c.file, c.subfolder);
    EXPECT_EQ(path.string(), (UserData() / "").string() + c.expected);
    EXPECT_TRUE(fs::is_directory(path.parent_path()));
  }
}

// The recipes file lives in the recipes folder; one an earlier version kept
// at the top of the user data folder moves there once, and never over a
// file already in its place.
TEST_F(UserFoldersTest, TheAgentRecipesFileMovesIntoTheRecipesFolder) {
  const fs::path earlier = UserData() / "quillfern_agent_recipe.json";
  const fs::path current = UserData() / "recipes" / "quillfern_agent_recipe.json";
  EXPECT_EQ(app::GetAgentRecipesPath(), current);
  EXPECT_TRUE(fs::is_directory(current.parent_path()));

  apptest::WriteText(earlier, "earlier");
  EXPECT_EQ(app::GetAgentRecipesPath(), current);
  EXPECT_EQ(apptest::ReadText(current), "earlier");
  EXPECT_FALSE(fs::exists(earlier));

  apptest::WriteText(current, "current");
  apptest::WriteText(earlier, "stray");
  EXPECT_EQ(app::GetAgentRecipesPath(), current);
  EXPECT_EQ(apptest::ReadText(current), "current");
  EXPECT_EQ(apptest::ReadText(earlier), "stray");
}

TEST_F(UserFoldersTest, DialogFoldersPreferTheStoredFolder) {
  using app::settingkeys::kDocumentFolder;
  using app::settingkeys::kImportExportFolder;
  EXPECT_EQ(app::GetDocumentFolder(settings), UserData() / "documents" / "");
  EXPECT_TRUE(fs::is_directory(UserData() / "documents"));
  EXPECT_EQ(app::GetImportExportFolder(settings), UserData() / "documents" / "");

  const fs::path gone = home.Path() / "gone";
  settings.WriteString(kDocumentFolder.section, kDocumentFolder.name, gone.u16string());
  settings.WriteString(kImportExportFolder.section, kImportExportFolder.name, u"/srv/exports");
  EXPECT_EQ(app::GetDocumentFolder(settings), gone);
  EXPECT_FALSE(fs::exists(gone));  // the Open command creates it, not the lookup
  EXPECT_EQ(app::GetImportExportFolder(settings), fs::path("/srv/exports"));
}

TEST_F(UserFoldersTest, FirstRunCopiesFactoryFilesWithoutReplacingTheUsers) {
  apptest::ScratchFolder exe;
  const fs::path factory = exe.Path() / "factory";
  apptest::WriteText(factory / "documents" / "welcome.qfk", "welcome");
  apptest::WriteText(factory / "settings" / "default_prompt_flow_settings.json", "{}");
  apptest::WriteText(factory / "prompt_library.json", "factory library");
  fs::create_directories(factory / "empty" / "deeper");
  // A link inside the factory folder must not carry an outside file along.
  apptest::WriteText(exe.Path() / "outside.txt", "outside");
  fs::create_symlink(exe.Path() / "outside.txt", factory / "link.txt");
  fs::create_directory_symlink(exe.Path(), factory / "loop");

  const fs::path userData = app::GetUserDataPath("", "");
  apptest::WriteText(userData / "prompt_library.json", "my library");

  EXPECT_TRUE(app::InstallFactoryContent(exe.Path(), userData, settings));
  EXPECT_EQ(FactoryVersion(), 1);
  EXPECT_EQ(apptest::ReadText(userData / "documents" / "welcome.qfk"), "welcome");
  EXPECT_EQ(apptest::ReadText(userData / "settings" / "default_prompt_flow_settings.json"), "{}");
  EXPECT_EQ(apptest::ReadText(userData / "prompt_library.json"), "my library");
  EXPECT_FALSE(fs::exists(userData / "empty"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(userData / "link.txt")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(userData / "loop")));

  // Later runs copy nothing, even a file the user has since deleted.
  fs::remove(userData / "documents" / "welcome.qfk");
  EXPECT_FALSE(app::InstallFactoryContent(exe.Path(), userData, settings));
  EXPECT_FALSE(fs::exists(userData / "documents" / "welcome.qfk"));
}

TEST_F(UserFoldersTest, FirstRunWithoutFactoryFolderStillCountsAsDone) {
  apptest::ScratchFolder exe;
  const fs::path userData = app::GetUserDataPath("", "");
  EXPECT_TRUE(app::InstallFactoryContent(exe.Path(), userData, settings));
  EXPECT_EQ(FactoryVersion(), 1);
  EXPECT_TRUE(fs::is_empty(userData));
}

}  // namespace

TEST_F(UserFoldersTest, TheUserDataFolderIsPrivateWhateverTheUmask) {
  // It holds the server list, and with it API keys when there is no keyring.
  fs::create_directories(home.Path() / "Documents");
  const mode_t oldMask = ::umask(0);
  const fs::path path = app::GetUserDataPath("llm_server_list.json");
  const fs::path documents = app::GetUserDataPath({}, "documents");
  ::umask(oldMask);
  for (const fs::path& folder : {path.parent_path(), documents.parent_path()}) {
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
  }
}
