// Loading and saving the program's prompts in the user data folder.
#include "app/AppPrompts.h"

#include "app/UserFolders.h"
#include "document/IncrementalSave.h"
#include "platform/JsonFile.h"
#include "platform/Log.h"
#include "platform/TextConvert.h"

namespace app {
namespace {

constexpr std::u16string_view kDefaultFlowFile = u"default_prompt_flow_settings.json";

// A prompt file that could not be read, or that holds more than the program
// writes back, is kept beside itself when it is read and before it is
// written, so that no write loses what it held.
bool KeepFlowFile(const std::filesystem::path& path) {
  return platform::KeepJsonFileBeforeWriting(
      path, "the prompt-flow settings", [](const platform::JsonValue& file) -> std::optional<platform::JsonValue> {
        llm::PromptFlowSettings read;
        if (!read.ReadJson(file)) return std::nullopt;
        platform::JsonValue written = *read.ToJsonDocument().Root();
        // The old default bridge text is the program's own: its successor
        // loses nothing of the user's.
        constexpr const char* kBridge = "previousParagraphsBridgePrompt";
        const std::string legacy = platform::Utf16ToUtf8(llm::kLegacyPreviousParagraphsBridge);
        if (const auto bridge = file.find(kBridge); bridge != file.end() && *bridge == legacy) {
          written[kBridge] = legacy;
        }
        return written;
      });
}

bool KeepLibraryFile(const std::filesystem::path& path) {
  return platform::KeepJsonFileBeforeWriting(path, "the prompt library", [](const platform::JsonValue& file) {
    llm::PromptLibrary read;
    return llm::ReadPromptLibrary(read, file) ? std::optional(*llm::PromptLibraryDocument(read).Root()) : std::nullopt;
  });
}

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
  if (const std::filesystem::path path = PromptLibraryPath(); !path.empty()) {
    KeepLibraryFile(path);
    llm::LoadPromptLibrary(library, path);
  }
}

void AppPrompts::ReloadFlow(std::u16string_view fileName) {
  // The name comes from a book, and the file is written back at the end: a
  // name that reaches outside the settings folder is not followed, nor one
  // of the user's other files there (a script, notes), which are not JSON.
  if (!fileName.empty() && (!document::IsBareFileName(fileName) || !fileName.ends_with(u".json"))) {
    platform::LogNotice("the book names the prompt-flow settings file \"" + platform::Utf16ToUtf8(fileName) +
                        "\", which is not the name of a \".json\" file in the settings folder; the default file is "
                        "used");
    fileName = {};
  }
  flowFile = fileName.empty() ? std::u16string(kDefaultFlowFile) : std::u16string(fileName);
  flow.SetDefaults();
  if (const std::filesystem::path path = PromptFlowSettingsPath(flowFile); !path.empty()) {
    KeepFlowFile(path);
    flow.LoadFromFile(path);
  }
}

bool AppPrompts::SaveFlow() const {
  const std::filesystem::path path = PromptFlowSettingsPath(flowFile);
  return !path.empty() && KeepFlowFile(path) && flow.SaveToFile(path);
}

bool AppPrompts::SaveLibrary() const {
  const std::filesystem::path path = PromptLibraryPath();
  return !path.empty() && KeepLibraryFile(path) && llm::SavePromptLibrary(library, path);
}

}  // namespace app
