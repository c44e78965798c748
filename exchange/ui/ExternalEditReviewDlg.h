// The modal "Import External Edits" review: every proposed change of an
// import in a list with tick boxes, the text before and after the selected
// change in two read-only panes with the changed words marked, Tick All,
// Untick All and the line-joining option. A tick change builds the panes of
// the shown change alone; the target list is built when asked for, and
// Import leaves the final one in the dialog for the command to commit. The
// dialog remembers its size and the sizes of its list and left pane.
//
// Also MarkWordDiffInEditor, which paints a word diff into an editor.
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

#include "exchange/ImportPlan.h"
#include "exchange/ImportTargets.h"
#include "text/WordDiff.h"
#include "ui/Geometry.h"
#include "ui/Theme.h"

class wxStaticText;
class wxStyledTextCtrl;

namespace platform {
class ISettingsStore;
}
namespace ui {
class CSplitterControl;
class CThemedButtonCtrl;
class CThemedCheckBox;
class CThemedCheckListCtrl;
class CThemedEditCtrl;
class CThemedScintillaCtrl;
}  // namespace ui

namespace exchange::ui {

// Indicators of the two panes: words the after text no longer has, and new words.
constexpr int kRemovedWordsIndicator = 9;
constexpr int kAddedWordsIndicator = 10;

// Fills `indicator` over the changed runs of `runs` (ComputeWordDiff of
// `text`, the editor's whole text) after clearing it over the whole
// document. Does nothing without an editor.
void MarkWordDiffInEditor(wxStyledTextCtrl* editor, int indicator, std::u16string_view text,
                          const std::vector<text::WordDiffToken>& runs);

// Where the dialog's children go in a client area of `width` x `height`
// pixels (scaled), with the list `listHeight` high and the before pane
// `beforeWidth` wide (0: the defaults); the summary line and the check box
// take at least the height and width their text needs when there is room.
// No box comes out with a negative width or height, however small the area.
struct ReviewLayout {
  ::ui::Rect header, summary, list, listSplitter, before, paneSplitter, after, warnings;
  ::ui::Rect tickAll, untickAll, joinLines, import, cancel;
  int listMin = 0, listMax = 0;      // drag range of the list's bottom edge
  int beforeMin = 0, beforeMax = 0;  // drag range of the before pane's right edge
};
ReviewLayout ComputeReviewLayout(int width, int height, int listHeight, int beforeWidth, int summaryHeight,
                                 int joinLinesWidth);

// The ids of the dialog's controls.
enum ReviewControlId : int {
  kIdHeader = 1040, kIdSummary = 1041, kIdChangeList = 1042, kIdTickAll = 1043, kIdUntickAll = 1044,
  kIdJoinLines = 1045, kIdWarnings = 1046, kIdBeforePane = 1047, kIdAfterPane = 1048, kIdListSplitter = 1049,
  kIdPaneSplitter = 1050,
};

class CExternalEditReviewDlg : public wxDialog {
 public:
  // The dialog owns its copy of the plan for its lifetime and keeps the
  // target list of `preview` (built for the plan as given) until a tick or
  // the joining option changes; `parsed`, `items` and `settings` must
  // outlive it.
  CExternalEditReviewDlg(wxWindow* parent, exchange::ExchangeImportPlan plan, const exchange::ParsedExchangeFile& parsed,
                         const std::vector<exchange::ExchangeItem>& items, exchange::ImportPreview preview,
                         std::vector<std::u16string> missingPictures, platform::ISettingsStore& settings,
                         ::ui::ThemeIndex theme, const ::ui::ThemePalette& palette);

  // Shows the dialog modally; wxID_OK means Import.
  int DoModal();

  // After Import: the final ticks and the target list to commit. The target
  // list follows the ticks and the joining option; it is built on the first
  // call after a change.
  const exchange::ExchangeImportPlan& Plan() const { return plan_; }
  const std::vector<exchange::ExchangeTargetRow>& Targets();

  ::ui::CThemedCheckListCtrl* ChangeList() const { return list_; }
  ::ui::CThemedScintillaCtrl* BeforePane() const { return before_; }
  ::ui::CThemedScintillaCtrl* AfterPane() const { return after_; }
  ::ui::CThemedCheckBox* JoinLinesBox() const { return joinBox_; }
  std::u16string HeaderText() const;
  std::u16string SummaryText() const;
  std::u16string WarningsText() const;

  // What the buttons and the check box do.
  void SetAllTicks(bool ticked);
  void SetJoinLines(bool join);
  void SelectRow(int row);
  // The user toggled a row's tick.
  void OnTickToggled();
  // Import: the final target list, the placement written; closes with wxID_OK.
  void Import();

 private:
  void CreateControls();
  void RestorePlacement();
  void ApplyLayout();
  void ApplyTheme();
  void FillChangeList();
  void EnforceSplitParents();
  void TakeTicks();
  // `keepPlace` (a tick, which shows the same change again): the panes keep
  // the reader's place, the text shown at the top and the caret or
  // selection; otherwise they start at the top with the caret there.
  void ShowSelectedChange(bool keepPlace = false);
  void FillPane(::ui::CThemedScintillaCtrl* pane, const std::vector<exchange::PreviewPaneEntry>& entries,
                bool showWhitespace, bool keepPlace);
  void UpdateSummary(bool tooLong);
  void SavePlacement();

  exchange::ExchangeImportPlan plan_;
  const exchange::ParsedExchangeFile& parsed_;
  const std::vector<exchange::ExchangeItem>& items_;
  std::vector<exchange::ExchangeTargetRow> targets_;
  bool targetsCurrent_ = true;  // targets_ matches the plan's ticks and joinLines_
  std::vector<std::u16string> missing_;
  exchange::OrderPreview orderPreview_{items_, parsed_};  // the Order row's panes between ticks
  platform::ISettingsStore& settings_;
  ::ui::ThemeIndex theme_;
  ::ui::ThemePalette palette_;
  bool joinLines_ = false;
  bool initialised_ = false;
  bool updating_ = false;
  int listHeight_ = 0;   // pixels; 0 = not set
  int beforeWidth_ = 0;  // pixels; 0 = not set
  wxPoint placed_;       // where RestorePlacement put the dialog

  wxStaticText* header_ = nullptr;
  wxStaticText* summary_ = nullptr;
  ::ui::CThemedCheckListCtrl* list_ = nullptr;
  ::ui::CThemedScintillaCtrl* before_ = nullptr;
  ::ui::CThemedScintillaCtrl* after_ = nullptr;
  ::ui::CSplitterControl* listSplitter_ = nullptr;
  ::ui::CSplitterControl* paneSplitter_ = nullptr;
  ::ui::CThemedButtonCtrl* tickAll_ = nullptr;
  ::ui::CThemedButtonCtrl* untickAll_ = nullptr;
  ::ui::CThemedButtonCtrl* import_ = nullptr;
  ::ui::CThemedButtonCtrl* cancel_ = nullptr;
  ::ui::CThemedCheckBox* joinBox_ = nullptr;
  ::ui::CThemedEditCtrl* warnings_ = nullptr;
};

}  // namespace exchange::ui
