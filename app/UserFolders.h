// The user data folder "Quillfern" in the user's Documents folder, the start
// folders of the file dialogs, and the first-run copy of the shipped factory
// content.
#pragma once

#include <filesystem>

#include "platform/SettingsStore.h"

namespace app {

// The path of `fileName` in `subfolder` (either may be empty) of the user data
// folder, creating that folder and its missing parents (a failure is
// ignored; the folders made below Documents get mode 0700). With an empty file name the path ends in a separator. Empty when
// the Documents folder cannot be determined; every caller then skips its load
// or save.
std::filesystem::path GetUserDataPath(const std::filesystem::path& fileName,
                                      const std::filesystem::path& subfolder = {});

// The agent recipes file, quillfern_agent_recipe.json in the "recipes"
// folder of the user data folder. A file an earlier version kept at the top
// of the user data folder is moved there first when the recipes folder has
// none. Empty when the Documents folder cannot be determined.
std::filesystem::path GetAgentRecipesPath();

// FileDialogs/DocumentFolder when set, else the "documents" folder of the
// user data folder (created). The stored folder may no longer exist.
std::filesystem::path GetDocumentFolder(const platform::ISettingsStore& settings);
// FileDialogs/ImportExportFolder when set, else as GetDocumentFolder.
std::filesystem::path GetImportExportFolder(const platform::ISettingsStore& settings);
// Remembers `folder` as FileDialogs/ImportExportFolder; an empty one is ignored.
void SetImportExportFolder(platform::ISettingsStore& settings, const std::filesystem::path& folder);

// On the first run (Onboarding/FactoryVersion not above 0) copies every
// regular file under `executableFolder`/factory to the same relative place in
// `userDataFolder`, never replacing anything already there and following no
// link, then writes FactoryVersion 1 (also when there is no factory folder)
// and answers true. Answers false at once on later runs. Files that cannot be
// copied, and parts of the factory folder that cannot be read, are skipped.
// The caller saves `settings`.
bool InstallFactoryContent(const std::filesystem::path& executableFolder,
                           const std::filesystem::path& userDataFolder, platform::ISettingsStore& settings);

}  // namespace app
