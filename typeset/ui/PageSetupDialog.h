// The "Page Setup" dialog: trim size typed or taken from a preset, binding,
// margins, body size and leading, folios, running heads, chapter starts and
// the composition switches, with the page drawn to scale, what the page
// gives and what a print-on-demand printer would object to. It works on a
// copy and refuses OK while the margins leave less than an inch of text.
#pragma once

#include <wx/dialog.h>

#include <array>

#include "model/BookData.h"
#include "model/PageSetup.h"
#include "typeset/pagesetup/PageMeasures.h"
#include "ui/Theme.h"

namespace ui {
class CThemedButtonCtrl;
class CThemedCheckBox;
class CThemedEditCtrl;
class CThemedStaticCtrl;
}  // namespace ui

namespace typeset::ui {

class CPageSetupPreview;

class CPageSetupDlg : public wxDialog {
 public:
  CPageSetupDlg(wxWindow* parent, const PageLayout& layout, const HouseStyle& printStyle, bool hyphenate,
                const PageSetupFacts& facts, const ::ui::ThemePalette& palette);

  // Runs the dialog; wxID_OK or wxID_CANCEL.
  int DoModal();
  // The layout passed in with the dialog's values written over it.
  PageLayout ResultLayout() const;

  // The working values and what the dialog shows of them, for tests.
  const PageSetup& Working() const { return working_; }
  int PresetIndex() const { return presetIndex_; }
  MeasureUnit CurrentUnit() const;
  ::ui::CThemedEditCtrl* Edit(int index) const { return edits_[index]; }
  ::ui::CThemedButtonCtrl* PresetButton() const { return presetButton_; }
  ::ui::CThemedStaticCtrl* NotesLabel() const { return notes_; }
  // Applies the preset menu's command (a row or Custom), as choosing it does.
  void ChoosePresetCommand(int command);
  // Presses one of the dialog's buttons or check boxes by control id.
  void Press(int id);

  // Control ids.
  enum : int {
    kFacingPages = 1055, kSingleSided = 1056, kPreset = 1057, kUnits = 1058,
    kTrimWidth = 1059, kTrimHeight = 1060, kInside = 1061, kOutside = 1062, kTop = 1063, kBottom = 1064,
    kBodySize = 1065, kLeading = 1066, kPageNumber = 1067, kUseKdpMinimum = 1070, kPreview = 1071,
    kFrontMatter = 1074, kKeepLines = 1075, kKeepCode = 1076, kNumberOpenings = 1077, kChapterStart = 1080,
    kRunningHeads = 2200,
  };

 private:
  void BuildControls();
  void FillEdits();
  void RefreshControls();
  void HandleControl(int id);
  void ReadEdit(int index);
  void OnOk();
  void ShowPresetMenu();
  void ApplyPresetRow(int index);
  void StyleButton(::ui::CThemedButtonCtrl* button) const;
  ::ui::CThemedStaticCtrl* Label(const wxString& text, int x, int y, int width, int height, bool secondary = false);
  std::u16string PageNumberLabel() const;
  std::u16string ChapterStartLabel() const;

  PageSetup working_;
  PageSetupFacts facts_;
  PageLayout layout_;
  bool runningHeads_ = true;
  int presetIndex_ = -1;
  MeasureUnit presetUnit_ = MeasureUnit::kInches;
  int unitChoice_ = -1;
  bool filling_ = false;
  ::ui::ThemePalette palette_;

  ::ui::CThemedCheckBox* facing_ = nullptr;
  ::ui::CThemedCheckBox* singleSided_ = nullptr;
  ::ui::CThemedButtonCtrl* presetButton_ = nullptr;
  ::ui::CThemedButtonCtrl* unitsButton_ = nullptr;
  std::array<::ui::CThemedEditCtrl*, 8> edits_{};         // trim width to leading, in id order
  std::array<::ui::CThemedStaticCtrl*, 6> lengthLabels_{};  // trim width to bottom
  ::ui::CThemedStaticCtrl* kdpLine_ = nullptr;
  ::ui::CThemedButtonCtrl* useKdp_ = nullptr;
  ::ui::CThemedButtonCtrl* pageNumberButton_ = nullptr;
  ::ui::CThemedButtonCtrl* frontMatterButton_ = nullptr;
  ::ui::CThemedCheckBox* runningHeadsBox_ = nullptr;
  ::ui::CThemedButtonCtrl* chapterStartButton_ = nullptr;
  ::ui::CThemedCheckBox* keepLines_ = nullptr;
  ::ui::CThemedCheckBox* keepCode_ = nullptr;
  ::ui::CThemedCheckBox* numberOpenings_ = nullptr;
  CPageSetupPreview* preview_ = nullptr;
  ::ui::CThemedStaticCtrl* textBlock_ = nullptr;
  ::ui::CThemedStaticCtrl* notes_ = nullptr;
  ::ui::CThemedButtonCtrl* ok_ = nullptr;
  ::ui::CThemedButtonCtrl* cancel_ = nullptr;
};

// Runs the dialog on `layout`; true when OK was pressed and the layout
// changed (it is then rewritten). The house style and hyphenation are shown
// and compared, never changed.
bool ShowPageSetupDialog(PageLayout& layout, const HouseStyle& printStyle, bool hyphenate,
                         const PageSetupFacts& facts, wxWindow* parent, const ::ui::ThemePalette& palette);

}  // namespace typeset::ui
