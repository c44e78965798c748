// The document's file operations' host for tests that ask nothing of the
// person: every question is answered no, no save path is chosen, and the
// messages shown and paths saved are kept for the test to read.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/DocumentLifecycle.h"
#include "platform/SettingsStore.h"

namespace testsupport {

class SilentLifecycleHost : public document::ILifecycleHost {
 public:
  explicit SilentLifecycleHost(const std::filesystem::path& settingsFile) : settings(settingsFile) {}
  platform::SettingsStore settings;
  std::vector<std::u16string> messages;
  std::vector<std::filesystem::path> savedPaths;

  platform::ISettingsStore& Settings() override { return settings; }
  document::QuestionAnswer AskYesNoQuestion(std::u16string_view) override { return document::QuestionAnswer::kNo; }
  void ShowMessage(std::u16string_view text, document::MessageIcon) override { messages.emplace_back(text); }
  std::optional<std::filesystem::path> ChooseSavePath(std::u16string_view) override { return std::nullopt; }
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  document::NewBookDefaults GetNewBookDefaults() override { return {}; }
  void ReloadPromptFlowSettings(std::u16string_view) override {}
  void OnPathSaved(const std::filesystem::path& path) override { savedPaths.push_back(path); }
  void ShowPendingStatus(std::u16string_view) override {}
};

}  // namespace testsupport
