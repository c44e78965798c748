// Three small modal dialogs that only collect a value for their caller: a
// resizable editor for a longer text, the paragraph prefix of "Add Summary
// Points" and the version number of "Set Live Variations...".
#pragma once

#include <wx/dialog.h>

#include <string>

#include "ui/Geometry.h"
#include "ui/Theme.h"

class wxStyledTextCtrl;
class wxTextCtrl;
class wxSpinButton;
class wxSpinEvent;

namespace platform {
class ISettingsStore;
}

namespace appui {

// The editor dialog's children in a client `width` × `height` (scaled sizes).
struct EditorDlgLayout {
  ui::Rect editor;
  ui::Rect ok;
  ui::Rect cancel;
};
EditorDlgLayout ComputeEditorDlgLayout(int width, int height);
// A typed version number: decimal, 0 when it is not a number, never below 1.
int ReadVersionNumber(std::u16string_view text);

class CEditorDlg : public wxDialog {
 public:
  // `settings` keeps the dialog's size between runs; may be null.
  CEditorDlg(wxWindow* parent, platform::ISettingsStore* settings);

  std::u16string text;
  int fontSize = 11;
  std::u16string title;
  ui::ThemeIndex theme = ui::kThemeCream;
  ui::ThemePalette palette = ui::GetThemePalette(ui::kThemeCream);

  // Creates the window and the editor; DoModal does it when needed.
  bool CreateDialog();
  int DoModal();
  void ApplyEditorTheme();
  void ResetFontSize();
  wxStyledTextCtrl* Editor() const { return editor_; }
  // What OK and Cancel do before the dialog closes.
  void Finish(bool ok);

 private:
  void Configure();
  void Layout2();

  platform::ISettingsStore* settings_;
  wxWindow* parent_;
  wxStyledTextCtrl* editor_ = nullptr;
  wxWindow* ok_ = nullptr;
  wxWindow* cancel_ = nullptr;
};

class CAddSummaryPointsDlg : public wxDialog {
 public:
  explicit CAddSummaryPointsDlg(wxWindow* parent);
  std::u16string prefix;
  bool CreateDialog();
  int DoModal();
  wxTextCtrl* Edit() const { return edit_; }
  void Finish();

 private:
  wxWindow* parent_;
  wxTextCtrl* edit_ = nullptr;
};

class CSwitchAllToDlg : public wxDialog {
 public:
  explicit CSwitchAllToDlg(wxWindow* parent);
  int number = 1;
  bool CreateDialog();
  int DoModal();
  wxTextCtrl* Edit() const { return edit_; }
  wxSpinButton* Spin() const { return spin_; }
  void ShowNumber(int value);
  // The arrows move the number by `step` down (the control's own position stays).
  void StepBy(int step);
  void Finish();

 private:
  wxWindow* parent_;
  wxTextCtrl* edit_ = nullptr;
  wxSpinButton* spin_ = nullptr;
};

}  // namespace appui
