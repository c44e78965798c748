// The prompt log window: a floating tool window beside the main frame that
// shows every language-model request (its title, model, size and messages,
// each role in its own colour) and every reply's status, appending what the
// process-wide prompt log records while the window exists, shown or hidden.
// Its placement is kept in the settings (PromptLog/X, Y, Width, Height).
#pragma once

#include <wx/frame.h>

#include <cstdint>
#include <memory>
#include <string>

#include "llm/PromptLog.h"
#include "llm/PromptLogText.h"
#include "platform/SettingsStore.h"
#include "ui/Theme.h"

namespace platform::ui {
class UiMailbox;
}

namespace ui {
class ButtonRendererWnd;
class CThemedScintillaCtrl;
}  // namespace ui

namespace llm::ui {

// The rectangle the window opens at, in screen pixels: the stored size, or
// the default (560 x 720 at 96 dpi, scaled to `dpi`) where
// ::ui::UsableStoredSize finds it unusable on `workArea` (the window is at
// least 300 x 200), placed by ComputePromptLogWindowRect and then moved,
// keeping its size, to lie inside `workArea`.
wxRect PromptLogWindowRect(const WindowPlacement& stored, const wxRect& workArea, int dpi);

class CPromptLogWnd : public wxFrame {
 public:
  static constexpr int kStripId = 9101;
  static constexpr int kEditorId = 9102;
  static constexpr int kClearButton = 1;
  static constexpr int kAutoScrollButton = 2;

  // Created hidden at its stored placement; `settings` outlives the window.
  CPromptLogWnd(wxWindow* owner, platform::ISettingsStore& settings, ::ui::ThemeIndex theme);
  ~CPromptLogWnd() override;

  void SetTheme(::ui::ThemeIndex theme);
  // Appends the log's entries newer than the last one shown.
  void RefreshEntries();
  void SavePlacement();
  // Saves the placement and hides, or refreshes, shows and raises.
  void Toggle();
  // The strip's buttons: Clear empties the log and the text; Auto-scroll
  // switches following the end.
  void OnToolbarClick(int id);

  // The editor's whole text (UTF-8 in the editor, returned as UTF-16).
  std::u16string Text() const;
  // The style of the character at a UTF-8 position of the editor.
  int StyleAt(int position) const;
  bool AutoScroll() const { return autoScroll_; }
  ::ui::CThemedScintillaCtrl* Editor() const { return editor_; }
  ::ui::ButtonRendererWnd* Strip() const { return strip_; }

 private:
  void BuildToolbar();
  void ApplyEditorTheme();
  void DefineEntryStyles();
  void AppendStyledLine(std::u16string_view text, int style);
  void PlaceChildren();
  void OnSize(wxSizeEvent& event);
  void OnErase(wxEraseEvent& event);
  void OnCloseBox(wxCloseEvent& event);

  platform::ISettingsStore& settings_;
  ::ui::ThemeIndex theme_;
  ::ui::ThemePalette palette_;
  ::ui::ButtonRendererWnd* strip_ = nullptr;
  ::ui::CThemedScintillaCtrl* editor_ = nullptr;
  std::unique_ptr<platform::ui::UiMailbox> mailbox_;
  std::uint64_t lastShownId_ = 0;
  bool autoScroll_ = true;
};

}  // namespace llm::ui
