// The application object: start-up (settings, user folders and first-run
// content, the main frame, the document named on the command line or the
// welcome document, crash recovery), the tab shortcuts, and shut-down.
#pragma once

#include <wx/app.h>
#include <wx/weakref.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "app/WriteThroughSettings.h"
#include "platform/SettingsStore.h"

namespace appui {

class CMainFrame;
}  // namespace appui

#include "app/ui/MainFrame.h"

namespace appui {

// What start-up needs besides the process: the executable's folder, the
// settings, and the path named on the command line.
struct StartupOptions {
  std::filesystem::path executableFolder;
  std::optional<std::filesystem::path> documentPath;
};

// Sets up the process for the window toolkit, before it starts: GDK's
// OpenGL set-up is turned off (a value the user set is kept).
void PrepareWindowProcess();

// Runs start-up steps after the settings are loaded: user folders and
// first-run content, the frame, the first document, recovery. Returns the
// shown frame, or null when start-up ends.
CMainFrame* StartMainWindow(platform::ISettingsStore& settings, const StartupOptions& options);

class QuillfernApp : public wxApp {
 public:
  bool OnInit() override;
  int OnExit() override;
  int FilterEvent(wxEvent& event) override;
  // The framework's idle pass, as one section of the timing trace.
  bool ProcessIdle() override;

 private:
  // Writes the exit settings back and releases what start-up took.
  void ReleaseAtExit();

  std::unique_ptr<platform::SettingsStore> store_;
  std::unique_ptr<app::WriteThroughSettings> settings_;
  wxWeakRef<CMainFrame> frame_;
};

}  // namespace appui
