// Fixtures of the main window tests: a scratch home folder with its own
// settings, and responders that answer file dialogs and message boxes from
// queues and record what was asked.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ResponderGuard.h"
#include "tests/support/ScratchHome.h"
#include "app/ui/FileDialogs.h"
#include "document/DocumentLifecycle.h"
#include "platform/SettingsStore.h"
#include "platform/ui/MessageBox.h"
#include "typeset/ShippedFonts.h"

namespace testsupport {

// A home folder of its own for each test: settings, documents and the
// autosave folder all live under it.
class ScratchHome {
 public:
  ScratchHome() : home_("quillfern-shell") {
    settings = std::make_unique<platform::SettingsStore>(home_.Path() / ".config/Corvantique/Quillfern.ini");
    // The block pane sets its text in the shipped fonts, which lie beside
    // the program but not beside the test.
    typeset::SetShippedFontsFolder(std::string(QUILLFERN_SOURCE_DIR) + "/resources/fonts");
  }
  ~ScratchHome() { document::ReleaseUntitledAutosaveLock(); }
  ScratchHome(const ScratchHome&) = delete;
  ScratchHome& operator=(const ScratchHome&) = delete;
  const std::filesystem::path& Path() const { return home_.Path(); }
  std::unique_ptr<platform::SettingsStore> settings;

 private:
  testing_support::ScratchHome home_;
};

// Answers file dialogs and message boxes from queues, recording both. A
// dialog answer is one path or several; an empty queue cancels the dialog
// and answers a message box No.
// The responders that were set before are put back when it goes.
class Responders {
 public:
  Responders()
      : messageBoxes_([this](const platform::ui::MessageBoxRequest& request) {
          asked.push_back(request.text);
          boxes.push_back(request);
          if (answers.empty()) return platform::ui::MessageAnswer::kNo;
          const auto answer = answers.front();
          answers.erase(answers.begin());
          return answer;
        }),
        fileDialogs_([this](const appui::FileDialogRequest& request) -> appui::FileDialogAnswer {
          dialogs.push_back(request);
          if (paths.empty()) return std::nullopt;
          appui::FileDialogAnswer answer = paths.front();
          paths.erase(paths.begin());
          return answer;
        }) {}
  Responders(const Responders&) = delete;
  Responders& operator=(const Responders&) = delete;
  std::vector<platform::ui::MessageAnswer> answers;
  std::vector<appui::FileDialogAnswer> paths;
  std::vector<std::u16string> asked;
  std::vector<platform::ui::MessageBoxRequest> boxes;
  std::vector<appui::FileDialogRequest> dialogs;

 private:
  testing_support::ResponderGuard<platform::ui::MessageBoxResponder, &platform::ui::SetMessageBoxResponder> messageBoxes_;
  testing_support::ResponderGuard<appui::FileDialogResponder, &appui::SetFileDialogResponder> fileDialogs_;
};

}  // namespace testsupport
