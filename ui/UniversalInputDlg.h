// The program's one generic modal form: a caller lists fields (notes,
// one-line and multi-line texts, arrow selectors, check boxes, drop-downs),
// the dialog builds one themed row per field, sizes itself to fit and on OK
// writes the user's entries back into the fields. An optional callback runs
// after every change of a one-line text, drop-down choice or selector step.
#pragma once

#include <wx/dialog.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/FormLayout.h"
#include "ui/Theme.h"

class wxStyledTextCtrl;

namespace ui {

class CThemedStaticCtrl;
class CThemedEditCtrl;
class CThemedCheckBox;
class CThemedButtonCtrl;
class CThemedScrollCtrl;
class CThemeComboBox;

// The controls of one field; the dialog's window owns them.
struct UXInputRow {
  std::u16string id;
  int kind = kFieldInfo;
  CThemedStaticCtrl* caption = nullptr;
  CThemedEditCtrl* edit = nullptr;
  CThemedCheckBox* check = nullptr;
  CThemedButtonCtrl* prev = nullptr;
  CThemedButtonCtrl* next = nullptr;
  CThemedStaticCtrl* valueBox = nullptr;
  CThemeComboBox* combo = nullptr;
  int index = 0;
  std::vector<std::u16string> options;
};

class CUniversalUXInputDlg : public wxDialog {
 public:
  CUniversalUXInputDlg(std::u16string title, std::vector<UXInputField> fields, wxWindow* parent);

  std::function<void(CUniversalUXInputDlg&)> onChanged;
  std::u16string title;
  std::vector<UXInputField> fields;
  std::vector<std::unique_ptr<UXInputRow>> rows;
  ThemeIndex theme = kThemeCream;
  ThemePalette palette = GetThemePalette(kThemeCream);
  FormMetrics metrics;

  // Creates the window and its controls and runs it; wxID_OK when the user
  // pressed OK (the fields then hold the results), wxID_CANCEL otherwise.
  int DoModal();
  // Creates the window and builds the controls without running it.
  bool CreateForm();

  std::u16string GetValue(const std::u16string& id) const;
  UXInputField* FindField(const std::u16string& id);
  CThemedButtonCtrl* OkButton() const { return ok_; }
  CThemedButtonCtrl* CancelButton() const { return cancel_; }
  const FormLayout& Layout() const { return layout_; }
  wxWindow* FirstFocus() const { return firstFocus_; }
  // The form's rows scroll (it is taller than the screen allows); the bar
  // beside them, or null.
  CThemedScrollCtrl* RowsScrollBar() const { return bar_; }
  int RowsOffset() const { return offset_; }
  // Scrolls the rows so that content position `y` (pixels) is at the top.
  void ScrollRowsTo(int y);

  void CollectValues();
  void FireChanged();

 private:
  void BuildControls();
  void StyleButton(CThemedButtonCtrl* button) const;
  void UpdateSelectorText(UXInputRow& row);
  void OnButton(wxCommandEvent& event);
  void OnWheel(wxMouseEvent& event);
  // OK is the default button: Enter presses it from every field, a
  // multi-line text included, where Ctrl+Enter types a line break; in any
  // other field Ctrl+Enter presses OK too. Escape presses Cancel.
  void OnCharHook(wxKeyEvent& event);
  // The editor of a multi-line text field when `window` is one, else null.
  wxStyledTextCtrl* MultiLineEditor(const wxObject* window) const;
  // The client area the form may take on its screen, less its frame.
  wxSize ScreenRoom() const;
  void ShowChildInRows(wxWindow* child);
  void CatchRowsWheel(wxWindow* window);

  wxWindow* parent_;
  std::map<int, std::pair<UXInputRow*, int>> selectors_;
  CThemedButtonCtrl* ok_ = nullptr;
  CThemedButtonCtrl* cancel_ = nullptr;
  wxWindow* firstFocus_ = nullptr;
  wxWindow* rowsBand_ = nullptr;  // with scrolling rows: the band showing them
  wxWindow* rowsHost_ = nullptr;  // with scrolling rows: the panel holding them
  CThemedScrollCtrl* bar_ = nullptr;
  int offset_ = 0;
  int wheelRemainder_ = 0;
  FormLayout layout_;
  bool built_ = false;
  bool inCallback_ = false;
};

}  // namespace ui
