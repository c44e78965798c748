// The program's own prompts: the prompt-flow settings and the prompt library,
// loaded from the user data folder at start and written back when they are
// saved from their editor and when the program ends.
#pragma once

#include <filesystem>
#include <string_view>

#include "llm/PromptFlowSettings.h"
#include "llm/PromptLibrary.h"

namespace app {

// The prompt-flow settings file `fileName` in the user data folder's
// "settings" subfolder; "default_prompt_flow_settings.json" for an empty name.
// Empty when the user data folder cannot be found.
std::filesystem::path PromptFlowSettingsPath(std::u16string_view fileName);
// "prompt_library.json" in the user data folder, or empty.
std::filesystem::path PromptLibraryPath();

struct AppPrompts {
  // The built-in defaults.
  AppPrompts();

  // Reads the default prompt-flow settings file and the library over the
  // defaults; a missing or unreadable file keeps them. A file that cannot be
  // read, or that holds more than the program writes back, is kept beside
  // itself first (platform::KeepJsonFileBeforeWriting), here and before
  // each save, so that saving loses nothing of it.
  void Load();
  // Back to the defaults, then the named prompt-flow settings file (a book
  // names its own). A name that is not a bare file name ending in ".json"
  // (a folder, "..", an absolute path, "notes.txt") is logged and the
  // default file taken in its place.
  void ReloadFlow(std::u16string_view fileName);
  // False when the file could not be written, has no path, or could not be
  // kept beside itself as above.
  bool SaveFlow() const;
  bool SaveLibrary() const;

  llm::PromptFlowSettings flow;
  llm::PromptLibrary library;
  // The file name the prompt-flow settings were read from and are saved to.
  std::u16string flowFile;
};

}  // namespace app
