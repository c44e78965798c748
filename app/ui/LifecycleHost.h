// The program's side of the document's file operations and edits: message
// boxes, the save dialog, the wait cursor, new-book defaults and status
// texts, answered over the main frame.
#pragma once

#include <cstdint>
#include <functional>

#include "document/DocumentLifecycle.h"
#include "document/DocumentView.h"
#include "ui/Theme.h"

class wxWindow;

namespace appui {

class WxLifecycleHost : public document::ILifecycleHost, public document::IDocumentHost {
 public:
  WxLifecycleHost(wxWindow* owner, platform::ISettingsStore& settings);

  // ILifecycleHost
  platform::ISettingsStore& Settings() override { return settings_; }
  document::QuestionAnswer AskYesNoQuestion(std::u16string_view text) override;
  document::ChangedFileAnswer AskAboutChangedFile(std::u16string_view text) override;
  void ShowMessage(std::u16string_view text, document::MessageIcon icon) override;
  std::optional<std::filesystem::path> ChooseSavePath(std::u16string_view suggestedName) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  document::NewBookDefaults GetNewBookDefaults() override;
  void ReloadPromptFlowSettings(std::u16string_view fileName) override;
  void OnPathSaved(const std::filesystem::path& path) override;
  void ShowPendingStatus(std::u16string_view text) override;
  // A progress window over the owner once the work is slow (ShowsFileProgress),
  // with a Cancel; pumped from inside the work a few times a second.
  std::unique_ptr<document::FileProgress> StartFileProgress(document::FileWork work,
                                                            const std::filesystem::path& path) override;
  std::optional<std::filesystem::path> ChooseMarkdownExportPath(std::u16string_view defaultName,
                                                                const std::filesystem::path& suggested) override;

  // IDocumentHost
  bool AutoSelectVariation() const override;
  void ShowStatus(std::u16string_view text) override { ShowPendingStatus(text); }
  bool AskYesNoWarning(std::u16string_view text) override;

  std::function<void(const std::filesystem::path&)> onPathSaved;
  std::function<void(std::u16string_view)> onStatus;
  std::function<void(std::u16string_view)> onReloadPromptFlow;
  // The progress windows' theme, and the milliseconds of a steady clock
  // they are timed by.
  std::function<::ui::ThemeIndex()> theme;
  std::function<std::uint64_t()> clock;

 private:
  wxWindow* owner_;
  platform::ISettingsStore& settings_;
};

}  // namespace appui
