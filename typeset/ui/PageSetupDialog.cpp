// The page setup dialog: its controls, their values and the check on OK.
#include "typeset/ui/PageSetupDialog.h"

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/WxText.h"
#include "typeset/pagesetup/TrimPresets.h"
#include "typeset/ui/PageSetupPreview.h"
#include "ui/DpiScale.h"
#include "ui/FormDialog.h"
#include "ui/ThemedButtonCtrl.h"
#include "ui/ThemedCheckBox.h"
#include "ui/ThemedEditCtrl.h"
#include "ui/ThemedStaticCtrl.h"
#include "ui/WxBridge.h"

namespace typeset::ui {

namespace {

using ::ui::BlendColor;
using ::ui::ScaleForDpi;
using platform::ui::ToWx;

// What each edit box holds and the values it accepts.
struct EditRange {
  bool length;  // in the dialog's unit; otherwise a plain number
  // Both bounds are inclusive. For a length they are in points, because ReadEdit converts the
  // typed number before it compares.
  double lowest;
  double highest;
};
// The order must match EditField and the control ids from kTrimWidth to kLeading, since one index
// serves all three. The trim boxes thus accept 72 to 3000 points, or 1 to about 41.67 inches,
// while margins may be zero.
constexpr EditRange kEditRanges[8] = {{true, 72, 3000}, {true, 72, 3000}, {true, 0, 1000}, {true, 0, 1000},
                                      {true, 0, 1000},  {true, 0, 1000},  {false, 4, 72},  {false, 1, 3}};

// Returns a reference into `setup`, so the same index serves FillEdits for reading and ReadEdit
// for writing. The index is not checked and must be 0 to 7.
double& EditField(PageSetup& setup, int index) {
  double* fields[8] = {&setup.trimWidth,  &setup.trimHeight,   &setup.insideMargin, &setup.outsideMargin,
                       &setup.topMargin,  &setup.bottomMargin, &setup.bodySize,     &setup.leading};
  return *fields[index];
}

// Within half a point of a whole number of inches.
bool WholeInches(double points) { return std::abs(points - std::round(points / 72) * 72) < 0.5; }

}  // namespace

// The order matters: the working values and the unit come first, then the window, then its child
// controls, which need it as parent and take its font. FillEdits and RefreshControls use the
// control pointers that BuildControls stores.
CPageSetupDlg::CPageSetupDlg(wxWindow* parent, const PageLayout& layout, const HouseStyle& printStyle, bool hyphenate,
                             const PageSetupFacts& facts, const ::ui::ThemePalette& palette)
    : facts_(facts), layout_(layout), runningHeads_(layout.runningHeads), palette_(palette) {
  // The dialog keeps the house style's heads whatever the running-heads
  // switch says, so turning the switch on and off loses nothing.
  working_ = MakePageSetup(layout, printStyle, true, hyphenate);
  working_.versoHead = printStyle.verso;
  working_.rectoHead = printStyle.recto;
  presetIndex_ = FindMatchingPreset(working_);
  if (presetIndex_ >= 0) {
    presetUnit_ = PageSetupPresets()[presetIndex_].unit;
  } else {
    // One whole-inch side is enough to choose inches. A 432 x 648 point page is 6 x 9 inches; an
    // A5 page, about 419.5 x 595.3 points, misses on both sides by more than 12 points and opens
    // in millimetres.
    presetUnit_ = WholeInches(working_.trimWidth) || WholeInches(working_.trimHeight) ? MeasureUnit::kInches
                                                                                        : MeasureUnit::kMillimetres;
  }
  Create(parent, wxID_ANY, "Page Setup");
  ::ui::WireFormDialog(*this, palette_, [this] { OnOk(); }, [this](int id) { HandleControl(id); });
  BuildControls();
  FillEdits();
  RefreshControls();
  // Centring comes last because BuildControls sets the client size it depends on.
  if (parent) CentreOnParent();
}

// Folds any result other than OK into Cancel, so callers need just one comparison.
int CPageSetupDlg::DoModal() { return platform::ui::ShowModalDialog(*this) == wxID_OK ? wxID_OK : wxID_CANCEL; }

// A unitChoice_ of -1 means the user has not switched units. A switch outranks the preset's unit
// until ApplyPresetRow clears it again.
MeasureUnit CPageSetupDlg::CurrentUnit() const {
  return unitChoice_ >= 0 ? static_cast<MeasureUnit>(unitChoice_) : presetUnit_;
}

// Starts from the layout passed in, so fields not listed here come back unchanged. The house
// style's heads stay behind in working_; only the on/off switch is returned.
PageLayout CPageSetupDlg::ResultLayout() const {
  PageLayout result = layout_;
  result.trimWidth = working_.trimWidth;
  result.trimHeight = working_.trimHeight;
  result.binding = working_.binding;
  result.insideMargin = working_.insideMargin;
  result.outsideMargin = working_.outsideMargin;
  result.topMargin = working_.topMargin;
  result.bottomMargin = working_.bottomMargin;
  result.bodySize = working_.bodySize;
  result.leading = working_.leading;
  result.pageNumbers = working_.pageNumber;
  result.frontMatterNumbers = working_.frontMatterNumbers;
  result.keepLinesTogether = working_.keepLinesTogether;
  result.keepCodeTogether = working_.keepCodeTogether;
  result.numberChapterOpenings = working_.numberChapterOpenings;
  // No button or check box in HandleControl changes this value directly; it travels with the
  // working setup.
  result.legacyRectoChapters = working_.spareSwitch;
  result.chapterStart = working_.chapterStart;
  result.runningHeads = runningHeads_;
  return result;
}

void CPageSetupDlg::StyleButton(::ui::CThemedButtonCtrl* button) const {
  button->fillColor = BlendColor(palette_.PanelBack, palette_.WindowBack, 0.5);
  button->textColor = palette_.Text;
  button->borderColor = palette_.Border;
  button->hoverColor = palette_.SelectionBack;
  // The hover colour moved 15% toward the text colour, so a pressed button differs from one merely
  // pointed at.
  button->pressedColor = BlendColor(palette_.Text, palette_.SelectionBack, 0.15);
  button->SetFont(GetFont());
  button->Refresh(false);
}

::ui::CThemedStaticCtrl* CPageSetupDlg::Label(const wxString& text, int x, int y, int width, int height,
                                              bool secondary) {
  // The dialog is the parent, and wxWidgets destroys children with their parent, so the raw
  // pointers kept for controls are never deleted here.
  auto* label = new ::ui::CThemedStaticCtrl(this, wxID_ANY, text, wxPoint(x, y), wxSize(width, height));
  label->backColor = palette_.WindowBack;
  label->textColor = secondary ? palette_.SecondaryText : palette_.Text;
  label->SetFont(GetFont());
  return label;
}

void CPageSetupDlg::BuildControls() {
  // The columns are as wide as the design asks, or wider where the desktop's
  // font needs more room for the longest label or check box.
  int textHeight = 0;
  int widestLabel = 0;
  int widestCheck = 0;
  {
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    textHeight = dc.GetCharHeight();
    // These samples decide the column width. A longer caption added below has to be listed here
    // too, or it may not fit. The unit is included because RefreshControls appends one to the
    // length captions.
    for (const char* text : {"Trim height (mm)", "Outside (mm)", "Body size (pt)", "Leading (x body)",
                             "Page number", "Front matter", "Chapters begin"}) {
      widestLabel = std::max(widestLabel, dc.GetTextExtent(text).x);
    }
    for (const char* text : {"Keep lines together: no widows, orphans or stranded headings",
                             "Keep code blocks together: move short ones, split long ones",
                             "Number chapter openings (drop folio at the foot)"}) {
      widestCheck = std::max(widestCheck, dc.GetTextExtent(text).x);
    }
  }
  const int M = ScaleForDpi(12);
  // A row grows with the font: at 100% scaling a 20-pixel text height gives 30 rather than 26, and
  // the step to the next row is then 36.
  const int RH = std::max(ScaleForDpi(26), ScaleForDpi(10) + textHeight);
  const int B = RH + ScaleForDpi(6);
  const int LW = std::max(ScaleForDpi(118), widestLabel + ScaleForDpi(8));
  const int EW = ScaleForDpi(92);
  // Wide enough for two label-and-box pairs with a gap of 14, or for the longest check box text.
  // With the minimum label width of 118 and no scaling the pairs need 434, and the second box ends
  // exactly at M + L.
  const int L = std::max(ScaleForDpi(14) + 2 * EW + 2 * LW, widestCheck + RH + ScaleForDpi(8));
  const int x2 = M + LW + EW + ScaleForDpi(14);
  const int PX = M + L + ScaleForDpi(24);
  const int PW = ScaleForDpi(340);

  const auto check = [&](int id, const char* text, int x, int y, int width) {
    auto* box = new ::ui::CThemedCheckBox(this, id, text, wxPoint(x, y), wxSize(width, RH));
    box->backColor = palette_.WindowBack;
    box->textColor = palette_.Text;
    box->borderColor = palette_.Text;
    box->SetFont(GetFont());
    return box;
  };
  const auto button = [&](int id, const char* text, int x, int y, int width) {
    auto* made = new ::ui::CThemedButtonCtrl(this, id, text, wxPoint(x, y), wxSize(width, RH));
    StyleButton(made);
    return made;
  };
  const auto edit = [&](int index, int x, int y) {
    // The ids run on from kTrimWidth, so index 0 is kTrimWidth and index 7 is kLeading. Inserting
    // an id between them would break the match.
    auto* box = new ::ui::CThemedEditCtrl(this, kTrimWidth + index, 0, wxPoint(x, y), wxSize(EW, RH));
    box->SetColors(palette_.PanelBack, palette_.Text, palette_.Border);
    box->singleLine->SetFont(GetFont());
    box->singleLine->Bind(wxEVT_TEXT, [this, index](wxCommandEvent&) {
      // Text set by FillEdits is formatted and may be rounded. Reading it back would replace the
      // exact stored value with the rounded one.
      if (filling_) return;
      ReadEdit(index);
    });
    // Leaving a box shows the stored value again, so text that was not
    // accepted does not linger.
    box->singleLine->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
      // The native text control needs the focus event as well, so it has to be passed on.
      event.Skip();
      if (!filling_) FillEdits();
    });
    edits_[index] = box;
  };

  int y = M;
  Label("Binding", M, y, LW, RH);
  facing_ = check(kFacingPages, "Facing pages", M + LW, y, ScaleForDpi(150));
  singleSided_ = check(kSingleSided, "Single-sided", M + LW + ScaleForDpi(160), y, ScaleForDpi(150));
  y += B;
  Label("Preset", M, y, LW, RH);
  presetButton_ = button(kPreset, "Custom", M + LW, y, L - LW);
  y += B;
  Label("Units", M, y, LW, RH);
  unitsButton_ = button(kUnits, "Inches", M + LW, y, ScaleForDpi(150));
  // These captions are starting text only; RefreshControls replaces them, with the unit added and
  // "Left" and "Right" for a single-sided book.
  const char* lengthNames[6] = {"Trim width", "Trim height", "Inside", "Outside", "Top", "Bottom"};
  // Places two neighbouring indexes side by side, so `first` has to be 0, 2 or 4.
  const auto lengthRow = [&](int first, int rowY) {
    lengthLabels_[first] = Label(lengthNames[first], M, rowY, LW, RH);
    edit(first, M + LW, rowY);
    lengthLabels_[first + 1] = Label(lengthNames[first + 1], x2, rowY, LW, RH);
    edit(first + 1, x2 + LW, rowY);
  };
  y += B;
  lengthRow(0, y);
  y += B;
  lengthRow(2, y);
  y += B;
  // Shares its row with the button, leaving a gap of 10 between them. RefreshControls hides both
  // for a single-sided book, but the row keeps its space because positions are fixed.
  kdpLine_ = Label(wxString(), M, y, L - ScaleForDpi(110), RH, true);
  useKdp_ = button(kUseKdpMinimum, "Use this", M + L - ScaleForDpi(100), y, ScaleForDpi(100));
  y += B + ScaleForDpi(4);
  lengthRow(4, y);
  y += B + ScaleForDpi(8);
  Label("Body size (pt)", M, y, LW, RH);
  edit(6, M + LW, y);
  Label("Leading (x body)", x2, y, LW, RH);
  edit(7, x2 + LW, y);
  y += B + ScaleForDpi(8);
  Label("Page number", M, y, LW, RH);
  pageNumberButton_ = button(kPageNumber, "None", M + LW, y, ScaleForDpi(200));
  y += B;
  Label("Front matter", M, y, LW, RH);
  frontMatterButton_ = button(kFrontMatter, "Numbers unprinted", M + LW, y, ScaleForDpi(200));
  y += B;
  runningHeadsBox_ = check(kRunningHeads, "Running heads", M, y, L);
  y += B;
  Label("Chapters begin", M, y, LW, RH);
  chapterStartButton_ = button(kChapterStart, "on a new page", M + LW, y, ScaleForDpi(200));
  y += B + ScaleForDpi(8);
  keepLines_ = check(kKeepLines, "Keep lines together: no widows, orphans or stranded headings", M, y, L);
  y += B;
  keepCode_ = check(kKeepCode, "Keep code blocks together: move short ones, split long ones", M, y, L);
  y += B;
  numberOpenings_ = check(kNumberOpenings, "Number chapter openings (drop folio at the foot)", M, y, L);
  const int leftBottom = y + B;

  const int previewHeight = ScaleForDpi(250);
  preview_ = new CPageSetupPreview(this, kPreview, wxPoint(PX, M), wxSize(PW, previewHeight));
  const int textBlockTop = M + previewHeight + ScaleForDpi(6);
  textBlock_ = Label(wxString(), PX, textBlockTop, PW, 3 * RH);
  const int notesTop = textBlockTop + 3 * RH + ScaleForDpi(6);
  // The taller column decides the height. The notes get at least 210 scaled pixels and take up
  // whatever more the left column needs.
  const int bottom = std::max(leftBottom, notesTop + ScaleForDpi(210));
  notes_ = Label(wxString(), PX, notesTop, PW, bottom - notesTop, true);

  const int clientWidth = PX + PW + M;
  const int buttonWidth = ScaleForDpi(90);
  const int buttonHeight = ScaleForDpi(32);
  SetClientSize(clientWidth, bottom + ScaleForDpi(10) + M + buttonHeight);
  const int buttonsY = bottom + ScaleForDpi(10);
  // Laid out from the right edge: Cancel ends at the margin and OK ends 8 scaled pixels before
  // Cancel starts.
  ok_ = new ::ui::CThemedButtonCtrl(this, wxID_OK, "OK",
                                    wxPoint(clientWidth - 2 * buttonWidth - M - ScaleForDpi(8), buttonsY),
                                    wxSize(buttonWidth, buttonHeight));
  cancel_ = new ::ui::CThemedButtonCtrl(this, wxID_CANCEL, "Cancel", wxPoint(clientWidth - M - buttonWidth, buttonsY),
                                        wxSize(buttonWidth, buttonHeight));
  StyleButton(ok_);
  StyleButton(cancel_);
}

// Rewrites all eight boxes from working_, whose lengths stay in points, so switching units changes
// only the text. Call it after any change to the values or the unit that was not typed;
// RefreshControls leaves the box text alone.
void CPageSetupDlg::FillEdits() {
  filling_ = true;
  for (int i = 0; i < 6; ++i) edits_[i]->SetText(FormatLength(EditField(working_, i), CurrentUnit()));
  edits_[6]->SetText(FormatTrimmed(working_.bodySize, 2));
  edits_[7]->SetText(FormatTrimmed(working_.leading, 3));
  filling_ = false;
}

// Runs on every text change, so half-typed or out-of-range text is ignored and the last accepted
// value stays. In inches, "6" in the width box stores 432 points; going on to "60" gives 4320,
// above 3000, and 432 remains. It does not call FillEdits, which would rewrite the text being
// typed.
void CPageSetupDlg::ReadEdit(int index) {
  const std::optional<double> number = ParseNumberText(edits_[index]->GetText());
  if (!number) return;
  const EditRange& range = kEditRanges[index];
  const double value = range.length ? PointsFromUnits(*number, CurrentUnit()) : *number;
  if (value < range.lowest || value > range.highest) return;
  EditField(working_, index) = value;
  presetIndex_ = FindMatchingPreset(working_);
  RefreshControls();
}

// A single-sided page has no alternating outer edge, so the outside positions are named "right",
// which is also where the preview draws them.
std::u16string CPageSetupDlg::PageNumberLabel() const {
  const bool single = working_.binding == kBindingSingleSided;
  switch (working_.pageNumber) {
    case kFolioFootOutside: return single ? u"Foot, right" : u"Foot, outside corner";
    case kFolioFootCentre: return u"Foot, centred";
    case kFolioHeadOutside: return single ? u"Head, right" : u"Head, outside";
    default: return u"None";
  }
}

std::u16string CPageSetupDlg::ChapterStartLabel() const {
  switch (working_.chapterStart) {
    case kChapterSamePage: return u"on the same page";
    case kChapterRightHandPage:
      // Only the wording changes with the binding. The stored right-hand setting survives, so
      // going back to facing pages shows it again.
      return working_.binding == kBindingSingleSided ? u"on a new page" : u"on a right-hand page";
    default: return u"on a new page";
  }
}

// Brings everything but the edit text into line with working_, the preset index, the unit and the
// running-heads switch. It changes no setting, so it may be called after any change.
void CPageSetupDlg::RefreshControls() {
  const bool facing = working_.binding == kBindingFacingPages;
  const MeasureUnit unit = CurrentUnit();
  facing_->checked = facing;
  singleSided_->checked = working_.binding == kBindingSingleSided;
  presetButton_->SetLabel(presetIndex_ < 0 ? wxString("Custom") : wxString(PageSetupPresets()[presetIndex_].name));
  unitsButton_->SetLabel(unit == MeasureUnit::kMillimetres ? "Millimetres" : "Inches");
  // The two trim boxes can be typed in only while no preset is in force; choosing Custom unlocks
  // them.
  for (int i = 0; i < 2; ++i) edits_[i]->singleLine->SetEditable(presetIndex_ < 0);

  const std::u16string suffix = u" (" + UnitSuffix(unit) + u")";
  const std::u16string names[6] = {u"Trim width", u"Trim height", facing ? u"Inside" : u"Left",
                                   facing ? u"Outside" : u"Right", u"Top", u"Bottom"};
  for (int i = 0; i < 6; ++i) lengthLabels_[i]->SetLabel(ToWx(names[i] + suffix));

  pageNumberButton_->SetLabel(ToWx(PageNumberLabel()));
  frontMatterButton_->SetLabel(working_.frontMatterNumbers ? "Numbers printed (roman)" : "Numbers unprinted");
  // Without page numbers the button is disabled, but its setting is kept for when numbers are
  // turned on again.
  frontMatterButton_->Enable(working_.pageNumber != kFolioNone);
  runningHeadsBox_->checked = runningHeads_;
  keepLines_->checked = working_.keepLinesTogether;
  keepCode_->checked = working_.keepCodeTogether;
  numberOpenings_->checked = working_.numberChapterOpenings;
  chapterStartButton_->SetLabel(ToWx(ChapterStartLabel()));

  kdpLine_->Show(facing);
  useKdp_->Show(facing);
  kdpLine_->SetLabel(ToWx(KdpMinimumLine(working_, facts_, unit)));
  // The page count is estimated afresh from the working values at each refresh. The slack of 0.01
  // point treats near-equal margins as met: with a minimum of 36, a margin of 35.995 leaves the
  // button disabled.
  useKdp_->Enable(KdpInsideMinimum(EstimatePageCount(working_, facts_)) > working_.insideMargin + 0.01);

  textBlock_->SetLabel(ToWx(DescribeTextBlock(working_, unit)));
  notes_->SetLabel(ToWx(CollectPrintNotes(working_, runningHeads_, facts_, unit)));

  // The heads are blanked in a copy for drawing only, so working_ still holds them when the switch
  // is turned back on.
  PageSetup shown = working_;
  if (!runningHeads_) shown.versoHead = shown.rectoHead = kHeadNone;
  preview_->setup = shown;
  // Paper and ink are fixed, so the page looks like print in any theme; the surround and the
  // outlines follow the palette.
  preview_->colours.paper = 0xFFFFFF;
  preview_->colours.ink = 0x282828;
  preview_->colours.faint = BlendColor(palette_.Text, palette_.WindowBack, 0.12);
  preview_->colours.mid = BlendColor(palette_.Text, palette_.WindowBack, 0.5);
  // Fields such as `checked` and the preview's setup are plainly assigned, so a repaint has to be
  // requested for the new values to show.
  for (wxWindow* child : GetChildren()) child->Refresh(false);
}

// Takes the chosen row as the current preset without searching for a match. The preset's unit
// replaces any earlier switch, and must be in place before FillEdits, which formats in the current
// unit.
void CPageSetupDlg::ApplyPresetRow(int index) {
  ApplyPreset(working_, index);
  presetIndex_ = index;
  presetUnit_ = PageSetupPresets()[index].unit;
  unitChoice_ = -1;
  FillEdits();
  RefreshControls();
}

void CPageSetupDlg::ChoosePresetCommand(int command) {
  if (command == kPresetCustomCommand) {
    // Custom alters no value. It holds until a later change runs FindMatchingPreset, which may
    // recognise a preset again. Commands outside both cases are ignored.
    presetIndex_ = -1;
    RefreshControls();
  } else if (command >= kPresetFirstCommand && command < kPresetFirstCommand + kPresetCount) {
    ApplyPresetRow(command - kPresetFirstCommand);
  }
}

void CPageSetupDlg::ShowPresetMenu() {
  wxMenu menu;
  for (const PresetMenuEntry& entry : PresetMenuEntries(presetIndex_, facts_.houseStyleFamily)) {
    switch (entry.kind) {
      case PresetMenuEntry::kSeparator: menu.AppendSeparator(); break;
      case PresetMenuEntry::kHeader: menu.Append(wxID_ANY, ToWx(entry.text))->Enable(false); break;
      case PresetMenuEntry::kRow:
        // wxWidgets allows an item to be checked only once it belongs to a menu, so the append
        // comes first.
        menu.AppendCheckItem(entry.command, ToWx(entry.text))->Check(entry.checked);
        break;
    }
  }
  const wxPoint below = presetButton_->GetPosition() + wxPoint(0, presetButton_->GetSize().y);
  // Waits and returns the chosen id instead of sending a menu event; wxID_NONE means the menu was
  // dismissed. The position is relative to the dialog, as the button's is.
  const int chosen = GetPopupMenuSelectionFromUser(menu, below);
  if (chosen != wxID_NONE) ChoosePresetCommand(chosen);
}

// Takes the same path as a click, so kPreset opens the popup menu and waits for a choice.
void CPageSetupDlg::Press(int id) { HandleControl(id); }

// Cases that leave the switch by `break` share the preset check and the refresh at the end. Those
// that return have refreshed already, or changed nothing.
void CPageSetupDlg::HandleControl(int id) {
  bool recognise = true;  // whether the preset may have changed
  switch (id) {
    case kFacingPages:
    case kSingleSided: {
      const uint32_t binding = id == kFacingPages ? kBindingFacingPages : kBindingSingleSided;
      // Pressing the binding already in force must not look for a preset, or it would undo a
      // choice of Custom.
      recognise = working_.binding != binding;
      working_.binding = binding;
      break;
    }
    case kPreset: ShowPresetMenu(); return;
    case kUnits:
      // Toggles from the unit on display, wherever it came from, and records the result as the
      // user's own choice. The stored points do not change, so no preset check is needed.
      unitChoice_ = static_cast<int>(CurrentUnit() == MeasureUnit::kInches ? MeasureUnit::kMillimetres
                                                                            : MeasureUnit::kInches);
      FillEdits();
      RefreshControls();
      return;
    // Steps through 0, 1, 2 and 3 and wraps to 0.
    case kPageNumber: working_.pageNumber = (working_.pageNumber + 1) % 4; break;
    case kUseKdpMinimum:
      // Taking the larger value means the button can widen the inside margin but never narrow it.
      working_.insideMargin =
          std::max(KdpInsideMinimum(EstimatePageCount(working_, facts_)), working_.insideMargin);
      presetIndex_ = FindMatchingPreset(working_);
      FillEdits();
      RefreshControls();
      return;
    case kFrontMatter: working_.frontMatterNumbers = !working_.frontMatterNumbers; break;
    case kKeepLines: working_.keepLinesTogether = !working_.keepLinesTogether; break;
    case kKeepCode: working_.keepCodeTogether = !working_.keepCodeTogether; break;
    case kNumberOpenings: working_.numberChapterOpenings = !working_.numberChapterOpenings; break;
    case kChapterStart:
      // Facing pages cycle through same page, new page and right-hand page. Single-sided books
      // alternate between the first two, and a right-hand setting left from facing pages steps to
      // same page.
      if (working_.chapterStart == kChapterSamePage) {
        working_.chapterStart = kChapterNewPage;
      } else if (working_.chapterStart == kChapterNewPage) {
        working_.chapterStart =
            working_.binding == kBindingFacingPages ? kChapterRightHandPage : kChapterSamePage;
      } else {
        working_.chapterStart = kChapterSamePage;
      }
      break;
    case kRunningHeads:
      // Not part of the page setup, so the recognised preset stays.
      runningHeads_ = !runningHeads_;
      recognise = false;
      break;
    default:
      // A preset row's command is accepted here as well, applying the preset without opening the
      // menu.
      if (id >= kPresetFirstCommand && id < kPresetFirstCommand + kPresetCount) ChoosePresetCommand(id);
      return;
  }
  if (recognise) presetIndex_ = FindMatchingPreset(working_);
  RefreshControls();
}

// ReadEdit checks each box alone; this checks them together. Inside and outside margins of 200
// points are each accepted, yet leave only 32 points of a 432-point width. On a problem the dialog
// stays open with its values intact.
void CPageSetupDlg::OnOk() {
  if (const std::optional<std::u16string> problem = ValidatePageGeometry(working_, CurrentUnit())) {
    platform::ui::MessageBoxRequest request;
    request.text = *problem;
    request.icon = platform::ui::MessageIcon::kWarning;
    platform::ui::ShowMessageBox(this, request);
    return;
  }
  EndModal(wxID_OK);
}

bool ShowPageSetupDialog(PageLayout& layout, const HouseStyle& printStyle, bool hyphenate,
                         const PageSetupFacts& facts, wxWindow* parent, const ::ui::ThemePalette& palette) {
  CPageSetupDlg dialog(parent, layout, printStyle, hyphenate, facts, palette);
  if (dialog.DoModal() != wxID_OK) return false;
  const PageLayout result = dialog.ResultLayout();
  // The comparison has to come before the assignment below, which makes the two equal.
  const bool changed = !(result == layout);
  layout = result;
  return changed;
}

}  // namespace typeset::ui
