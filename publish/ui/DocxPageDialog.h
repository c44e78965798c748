// The "DOCX Page" dialog: the page size from four presets or copied from the
// PDF page, facing pages, the four margins and page numbers, with a summary
// that says whether the margins leave room for text. It works on a copy and
// refuses OK while they do not.
#pragma once

#include <wx/dialog.h>

#include <array>

#include "model/BookData.h"
#include "ui/Theme.h"

namespace ui {
class CThemedButtonCtrl;
class CThemedCheckBox;
class CThemedEditCtrl;
class CThemedStaticCtrl;
}  // namespace ui

namespace publish::ui {

class CDocxPageDlg : public wxDialog {
 public:
  enum : int {
    kSize = 2401, kInside = 2402, kOutside = 2403, kTop = 2404, kBottom = 2405, kFacing = 2406, kPageNumbers = 2407,
    kPresetFirst = 2420,  // 2420..2424: the presets, the last "Copy from PDF"
  };

  CDocxPageDlg(wxWindow* parent, const PageGeometry& page, bool pageNumbers, const PageGeometry& pdfPage,
               const ::ui::ThemePalette& palette);

  int DoModal();
  const PageGeometry& Page() const { return page_; }
  bool PageNumbers() const { return pageNumbers_; }
  bool UsesMillimetres() const;

  // For tests: the controls and the commands a person would use.
  void ApplyPreset(int index);
  void Press(int id);
  ::ui::CThemedEditCtrl* Edit(int index) const { return edits_[index]; }
  ::ui::CThemedButtonCtrl* SizeButton() const { return size_; }
  ::ui::CThemedStaticCtrl* Summary() const { return summary_; }
  ::ui::CThemedStaticCtrl* MarginLabel(int index) const { return labels_[index]; }

 private:
  void BuildLayout();
  void FillMarginEdits();
  void Refresh();
  void ReadMargin(int index);
  void OnOk();
  void ShowSizeMenu();

  PageGeometry page_;
  bool pageNumbers_ = false;
  PageGeometry pdfPage_;
  bool updating_ = false;
  ::ui::ThemePalette palette_;
  ::ui::CThemedButtonCtrl* size_ = nullptr;
  ::ui::CThemedCheckBox* facing_ = nullptr;
  ::ui::CThemedCheckBox* numbers_ = nullptr;
  std::array<::ui::CThemedEditCtrl*, 4> edits_{};
  std::array<::ui::CThemedStaticCtrl*, 4> labels_{};
  ::ui::CThemedStaticCtrl* summary_ = nullptr;
};

// Runs the dialog; true when OK was pressed and the page or its numbers
// changed (then written back).
bool ShowDocxPageDialog(wxWindow* parent, PageGeometry& page, bool& pageNumbers, const PageGeometry& pdfPage,
                        const ::ui::ThemePalette& palette);

}  // namespace publish::ui
