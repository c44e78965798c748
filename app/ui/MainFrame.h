// The main window: the toolbar on top, the main view, the themed status bar
// with the word count, the document with its file commands, the recent-file
// list and the title bar, and the minute timer that writes the autosave.
#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/AppPrompts.h"
#include "app/RecentFileList.h"
#include "app/SecretStore.h"
#include "document/BrindlecastDoc.h"
#include "ui/Theme.h"

class wxMenu;
class wxKeyEvent;

namespace ui {
class CToolbarHostWnd;
}

namespace llm::ui {
class CPromptLogWnd;
}

namespace appui {

class CBrindlecastView;
class CThemedStatusBar;
class WxLifecycleHost;

class CMainFrame : public wxFrame {
 public:
  static constexpr int kAutosaveTimerId = 102;
  static constexpr int kAutosavePeriodMs = 60000;

  // `settings` outlives the frame. The frame starts with a new, empty book.
  explicit CMainFrame(platform::ISettingsStore& settings);
  ~CMainFrame() override;

  bool Show(bool show = true) override;

  CBrindlecastDoc& Doc() { return *doc_; }
  CBrindlecastView* View() const { return view_; }
  ::ui::CToolbarHostWnd* Toolbar() const { return toolbar_; }
  CThemedStatusBar* StatusBarWnd() const { return statusBar_; }
  app::RecentFileList& RecentFiles() { return recentFiles_; }
  WxLifecycleHost& LifecycleHost() { return *host_; }
  platform::ISettingsStore& Settings() { return settings_; }
  // The program's prompt-flow settings and prompt library.
  app::AppPrompts& Prompts() { return prompts_; }
  // Writes the prompt-flow settings to their file and hands the editing pane
  // the rewrite and summary prompts.
  void SavePromptFlow();
  // The keyring of API keys, or null when none answers (keys then stay in
  // the 0600 settings files). Asked for on first use.
  app::ISecretStore* Secrets();
  void SetSecretStore(std::unique_ptr<app::ISecretStore> secrets);
  // The prompt log window once the Prompt Log command made it, else null.
  llm::ui::CPromptLogWnd* PromptLogWindow() const { return promptLog_; }
  // Prompt Log: makes the window on first use, then shows or hides it.
  void TogglePromptLog();
  // Makes the window on first use, then shows and raises it.
  void ShowPromptLog();

  // File commands; each answers whether it went through.
  bool NewDocument();
  bool OpenDocument(const std::filesystem::path& path);
  bool OpenWithDialog();
  bool SaveDocument();
  bool SaveDocumentAs();
  // Select Spellcheck Dictionary: a ".dic" with its ".aff", copied into
  // the user's dictionaries folder; true when the choice was stored.
  bool SelectDictionary();
  // Asks to save a modified document first; false when the user cancelled or
  // the save failed.
  bool SaveModified();
  // Start-up recovery of the untitled autosave (asks first).
  bool RecoverUntitledAutosave();
  // The panes, title and word count start afresh on another book (after New,
  // Open, a recovery or an import that replaced the book).
  void AfterDocumentChanged();
  // One tick of the autosave timer; true when a file was written.
  bool TickAutosave();
  // The millisecond clock of the autosave rule and of the progress windows
  // of long file work (tests replace it).
  std::function<std::uint64_t()> clock;

  void ApplyTheme(::ui::ThemeIndex theme);
  ::ui::ThemeIndex Theme() const { return theme_; }
  // Ctrl+1 to Ctrl+6 (main row or keypad, no Shift or Alt): the main view
  // receives the command of that right-hand tab when it is shown and
  // enabled. True when the key was used.
  bool RouteTabShortcut(const wxKeyEvent& event);
  // Runs the command whose second key was pressed, when it is enabled; true
  // when a command took the key.
  bool RouteAlsoKey(const wxKeyEvent& event);
  // Shows `text` in the status bar's message pane now and once more after
  // the pending events.
  void ShowStatus(std::u16string_view text);
  // Empties the message pane, with any text still waiting to show there:
  // what it said is over (another book came in, or the work it told of
  // ended).
  void ClearStatus();
  void UpdateTitle();
  void UpdateWordCount();
  // The toolbar's height in pixels at the current dpi.
  int ToolbarPixelHeight() const;

 protected:
  // A highlighted menu item's prompt shows in the status bar's message pane;
  // the message it held comes back when the menu closes.
  void DoGiveHelp(const wxString& text, bool show) override;

 private:
  void BuildMenus();
  void BuildToolbar();
  void RefreshRecentMenu();
  void OnTableCommand(wxCommandEvent& event);
  void OnTableUpdate(wxUpdateUIEvent& event);
  void OnRecent(wxCommandEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnIdle(wxIdleEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnPendingStatus(wxThreadEvent& event);

  platform::ISettingsStore& settings_;
  std::unique_ptr<WxLifecycleHost> host_;
  std::unique_ptr<CBrindlecastDoc> doc_;
  ::ui::CToolbarHostWnd* toolbar_ = nullptr;
  CBrindlecastView* view_ = nullptr;
  CThemedStatusBar* statusBar_ = nullptr;
  wxMenu* fileMenu_ = nullptr;
  app::RecentFileList recentFiles_;
  wxTimer autosaveTimer_;
  std::u16string lastWordCount_;
  std::u16string pendingStatus_;
  std::optional<std::u16string> messageBeforeMenuHelp_;  // set while a menu prompt shows
  ::ui::ThemeIndex theme_ = ::ui::kThemeCream;
  app::AppPrompts prompts_;
  std::unique_ptr<app::ISecretStore> secrets_;
  bool secretsAsked_ = false;
  llm::ui::CPromptLogWnd* promptLog_ = nullptr;
};

}  // namespace appui
