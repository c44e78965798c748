// The prompt editor pane: a right-hand pane with one prompt text in an editor
// that colours section headers, comment lines and placeholders, above a strip
// with Save and Cancel. It knows nothing of what it edits: whoever shows it
// hands it the text and a save handler, and the handlers decide what happens
// to the text and which pane shows next.
#pragma once

#include <wx/window.h>

#include <functional>
#include <string>

#include "platform/SettingsStore.h"
#include "ui/Theme.h"

class wxStyledTextEvent;

namespace ui {
class ButtonRendererWnd;
class CThemedScintillaCtrl;
}  // namespace ui

namespace llm::ui {

class CPromptFlowEditorPane : public wxWindow {
 public:
  static constexpr int kEditorId = 5101;
  static constexpr int kStripId = 5102;
  static constexpr int kSaveButton = 1;
  static constexpr int kCancelButton = 2;

  // `settings` (may be null) keeps the editor's zoom, Editors/ProseZoom.
  CPromptFlowEditorPane(wxWindow* parent, wxWindowID id, platform::ISettingsStore* settings);

  ::ui::ThemeIndex theme = ::ui::kThemeCream;
  ::ui::ThemePalette palette = ::ui::GetThemePalette(::ui::kThemeCream);
  std::function<void()> cancelHandler;

  // Replaces the text, with nothing to undo and the editor not modified.
  void SetText(std::u16string_view text);
  std::u16string Text() const;
  void SetSaveHandler(std::function<void(const std::u16string&)> handler);
  bool HasSelection() const;
  void RecolourAll();
  void SetShowWhitespace(bool show);
  void ApplyTheme();
  // Save (1) hands the text to the save handler, Cancel (2) calls the cancel
  // handler; either only when set.
  void OnButtonClick(int id);

  ::ui::CThemedScintillaCtrl* Editor() const { return editor_; }
  ::ui::ButtonRendererWnd* Strip() const { return strip_; }

 private:
  void BuildButtons();
  void ApplyEditorColours();
  void OnSize(wxSizeEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnShown(wxShowEvent& event);
  void OnZoom(wxStyledTextEvent& event);

  platform::ISettingsStore* settings_;
  ::ui::CThemedScintillaCtrl* editor_ = nullptr;
  ::ui::ButtonRendererWnd* strip_ = nullptr;
  std::function<void(const std::u16string&)> saveHandler_;
};

}  // namespace llm::ui
