// The user data folder, the file dialogs' start folders and the first-run
// installer.
#include "app/UserFolders.h"

#include <exception>
#include <system_error>

#include "app/AppSettings.h"
#include "platform/Folders.h"

namespace fs = std::filesystem;

namespace app {
namespace {

constexpr const char* kUserDataFolderName = "Quillfern";

fs::path FolderFromSetting(const platform::ISettingsStore& settings, const SettingKey& key) {
  const std::u16string stored = settings.GetString(key.section, key.name, u"");
  if (!stored.empty()) return fs::path(stored);
  return GetUserDataPath({}, "documents");
}

// The file's place relative to the factory folder, or empty when it has none
// inside it.
fs::path RelativeInside(const fs::path& file, const fs::path& source) {
  std::error_code error;
  const fs::path relative = fs::relative(file, source, error);
  if (error || relative.empty()) return {};
  for (const fs::path& part : relative) {
    if (part == "..") return {};
  }
  return relative;
}

void CopyFactoryFile(const fs::path& file, const fs::path& source, const fs::path& userDataFolder) {
  const fs::path relative = RelativeInside(file, source);
  if (relative.empty()) return;
  const fs::path destination = userDataFolder / relative;
  std::error_code error;
  fs::create_directories(destination.parent_path(), error);
  // Anything already there, a dangling link included, is the user's.
  if (fs::exists(fs::symlink_status(destination, error))) return;
  fs::copy_file(file, destination, fs::copy_options::none, error);
}

}  // namespace

fs::path GetUserDataPath(const fs::path& fileName, const fs::path& subfolder) {
  fs::path folder;
  try {
    folder = platform::DocumentsFolder();
  } catch (const std::exception&) {
    return {};
  }
  if (folder.empty()) return {};
  fs::path below = kUserDataFolderName;
  if (!subfolder.empty()) below /= subfolder;
  // The folder may hold API keys (the server list without a keyring), so
  // what is made here is the user's alone.
  platform::CreateFolders(folder, below, false);
  // An empty file name leaves the folder with one trailing separator.
  return folder / below / fileName;
}

fs::path GetAgentRecipesPath() {
  constexpr char kRecipesFile[] = "quillfern_agent_recipe.json";
  const fs::path path = GetUserDataPath(kRecipesFile, "recipes");
  if (path.empty()) return {};
  const fs::path earlier = GetUserDataPath(kRecipesFile);
  std::error_code error;
  if (!fs::exists(fs::symlink_status(path, error)) && fs::is_regular_file(fs::symlink_status(earlier, error))) {
    fs::rename(earlier, path, error);
  }
  return path;
}

fs::path GetDocumentFolder(const platform::ISettingsStore& settings) {
  return FolderFromSetting(settings, settingkeys::kDocumentFolder);
}

fs::path GetImportExportFolder(const platform::ISettingsStore& settings) {
  return FolderFromSetting(settings, settingkeys::kImportExportFolder);
}

void SetImportExportFolder(platform::ISettingsStore& settings, const fs::path& folder) {
  if (folder.empty()) return;
  const SettingKey& key = settingkeys::kImportExportFolder;
  settings.WriteString(key.section, key.name, folder.u16string());
}

bool InstallFactoryContent(const fs::path& executableFolder, const fs::path& userDataFolder,
                           platform::ISettingsStore& settings) {
  const SettingKey& flag = settingkeys::kFactoryVersion;
  if (settings.GetInt(flag.section, flag.name, 0) > 0) return false;
  const fs::path source = executableFolder / "factory";
  std::error_code error;
  if (fs::is_directory(source, error)) {
    // Folders that cannot be read are skipped; any other failure ends the
    // walk with what was copied so far.
    fs::recursive_directory_iterator walk(source, fs::directory_options::skip_permission_denied, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
      std::error_code statusError;
      if (fs::is_regular_file(walk->symlink_status(statusError))) {
        CopyFactoryFile(walk->path(), source, userDataFolder);
      }
    }
  }
  settings.WriteInt(flag.section, flag.name, 1);
  return true;
}

}  // namespace app
