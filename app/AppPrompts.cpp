// Loading and saving the program's prompts in the user data folder.
#include "app/AppPrompts.h"

#include "app/UserFolders.h"

namespace app {
namespace {

constexpr std::u16string_view kDefaultFlowFile = u"default_prompt_flow_settings.json";

}  // namespace

std::filesystem::path PromptFlowSettingsPath(std::u16string_view fileName) {
  return GetUserDataPath(std::filesystem::path(fileName.empty() ? kDefaultFlowFile : fileName), "settings");
}

std::filesystem::path PromptLibraryPath() { return GetUserDataPath("prompt_library.json"); }

AppPrompts::AppPrompts() : flowFile(kDefaultFlowFile) {
  flow.SetDefaults();
  llm::MakeBuiltInPrompts(library);
}

void AppPrompts::Load() {
  ReloadFlow(kDefaultFlowFile);
  if (const std::filesystem::path path = PromptLibraryPath(); !path.empty()) llm::LoadPromptLibrary(library, path);
}

void AppPrompts::ReloadFlow(std::u16string_view fileName) {
  flowFile = fileName.empty() ? std::u16string(kDefaultFlowFile) : std::u16string(fileName);
  flow.SetDefaults();
  if (const std::filesystem::path path = PromptFlowSettingsPath(flowFile); !path.empty()) flow.LoadFromFile(path);
}

bool AppPrompts::SaveFlow() const {
  const std::filesystem::path path = PromptFlowSettingsPath(flowFile);
  return !path.empty() && flow.SaveToFile(path);
}

bool AppPrompts::SaveLibrary() const {
  const std::filesystem::path path = PromptLibraryPath();
  return !path.empty() && llm::SavePromptLibrary(library, path);
}

}  // namespace app
