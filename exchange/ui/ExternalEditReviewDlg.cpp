// The external-edit review dialog: forwards its controls' events to the
// plan and the preview, and lays out, themes and fills its children.
#include "exchange/ui/ExternalEditReviewDlg.h"

#include <wx/stattext.h>
#include <wx/stc/stc.h>

#include <algorithm>

#include "exchange/ReviewText.h"
#include "platform/SettingsStore.h"
#include "platform/TextConvert.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/WxText.h"
#include "ui/Color.h"
#include "ui/DpiScale.h"
#include "ui/PaneLayout.h"
#include "ui/ProseEditor.h"
#include "ui/SplitterControl.h"
#include "ui/ThemedButtonCtrl.h"
#include "ui/ThemedCheckBox.h"
#include "ui/ThemedCheckListCtrl.h"
#include "ui/ThemedEditCtrl.h"
#include "ui/ThemedScintillaCtrl.h"
#include "ui/WindowPlacement.h"
#include "ui/WxBridge.h"

namespace exchange::ui {
namespace {

using ::ui::ColorRef;
using ::ui::MixWeighted;
using ::ui::Rect;
using ::ui::ScaleForDpi;
using ::ui::ToWxColour;
using ::ui::ToWxRect;

constexpr std::u16string_view kSection = u"ExternalEditReview";
constexpr int kPlacementVersion = 3;
constexpr int kTitleStyle = 11;
constexpr int kRemovedTitleStyle = 12;

// Node ids of the layout's bands that hold no window of their own.
enum : int { kTopBand = 1, kPaneRow = 2, kBottomBand = 3 };

ColorRef Role(const ::ui::ThemePalette& palette, int index) { return ::ui::PaletteRole(palette, index); }

// Opacity of a word mark's box (of 255).
constexpr int kMarkFillAlpha = 110;

void SetupIndicator(wxStyledTextCtrl* e, int indicator, ColorRef colour) {
  e->IndicatorSetStyle(indicator, wxSTC_INDIC_STRAIGHTBOX);
  e->IndicatorSetForeground(indicator, ToWxColour(colour));
  e->IndicatorSetUnder(indicator, true);
  e->IndicatorSetAlpha(indicator, kMarkFillAlpha);
  e->IndicatorSetOutlineAlpha(indicator, 150);
}

// What a word mark's box shows: the indicator's colour laid over `back` at
// the box's fill alpha.
ColorRef MarkOver(ColorRef mark, ColorRef back) { return ::ui::BlendColor(mark, back, kMarkFillAlpha / 255.0); }

// A pane title's colour, its hue kept, darkened on a light back (lightened
// on a dark one) until it reads as body text does on the title line and on
// either word mark, which lies under a title that changed.
ColorRef ReadableTitleColour(ColorRef colour, const ::ui::ThemePalette& p) {
  const ColorRef back = Role(p, 22);
  for (const ColorRef behind : {back, MarkOver(Role(p, 6), back), MarkOver(Role(p, 7), back)}) {
    colour = ::ui::WithContrast(colour, behind, ::ui::kBodyTextContrast);
  }
  return colour;
}

// UTF-8 bytes of the first `units` UTF-16 units of `text`.
int Utf8Length(std::u16string_view text, size_t units) {
  return static_cast<int>(platform::Utf16ToUtf8(text.substr(0, units)).size());
}

}  // namespace

void MarkWordDiffInEditor(wxStyledTextCtrl* editor, int indicator, std::u16string_view text,
                          const std::vector<text::WordDiffToken>& runs) {
  if (!editor) return;
  editor->SetIndicatorCurrent(indicator);
  editor->IndicatorClearRange(0, editor->GetLength());
  for (const auto& range : WordDiffByteRanges(text, runs)) {
    editor->IndicatorFillRange(static_cast<int>(range.start), static_cast<int>(range.length));
  }
}

ReviewLayout ComputeReviewLayout(int width, int height, int listHeight, int beforeWidth, int summaryHeight,
                                 int joinLinesWidth) {
  const int margin = ScaleForDpi(8);
  const int bar = ScaleForDpi(6);
  ::ui::PaneLayout layout;
  layout.rect = {margin, margin, std::max(width - margin, margin), std::max(height - margin, margin)};
  layout.AddChild(&layout, kTopBand, ::ui::kLayoutFixed, ::ui::kLayoutHorizontal);
  layout.SetSizeRange(kTopBand, ScaleForDpi(52), ScaleForDpi(52));
  layout.AddChild(&layout, kIdChangeList, ::ui::kLayoutSized, ::ui::kLayoutHorizontal);
  const int leastList = ScaleForDpi(80);
  layout.SetResizable(kIdChangeList,
                      ::ui::UsableStoredLength(listHeight, ScaleForDpi(200), leastList, layout.rect.Height()),
                      leastList);
  layout.AddChild(&layout, kIdListSplitter, ::ui::kLayoutFixed, ::ui::kLayoutHorizontal);
  layout.SetSizeRange(kIdListSplitter, bar, bar);
  auto* row = layout.AddChild(&layout, kPaneRow, ::ui::kLayoutFill, ::ui::kLayoutHorizontal);
  layout.AddChild(row, kIdBeforePane, ::ui::kLayoutSized, ::ui::kLayoutVertical);
  const int half = (layout.rect.Width() - bar) / 2;
  const int leastBefore = ScaleForDpi(140);
  layout.SetResizable(
      kIdBeforePane,
      ::ui::UsableStoredLength(beforeWidth, half > 0 ? half : ScaleForDpi(380), leastBefore, layout.rect.Width()),
      leastBefore);
  layout.AddChild(row, kIdPaneSplitter, ::ui::kLayoutFixed, ::ui::kLayoutVertical);
  layout.SetSizeRange(kIdPaneSplitter, bar, bar);
  layout.AddChild(row, kIdAfterPane, ::ui::kLayoutFill, ::ui::kLayoutVertical);
  layout.AddChild(&layout, kBottomBand, ::ui::kLayoutFixed, ::ui::kLayoutHorizontal);
  layout.SetSizeRange(kBottomBand, ScaleForDpi(78), ScaleForDpi(78));
  layout.LayoutChildren(layout);

  ReviewLayout l;
  const Rect top = layout.GetRect(kTopBand);
  l.header = {top.left, top.top, top.right, top.top + ScaleForDpi(30)};
  l.summary = {top.left, top.top + ScaleForDpi(32), top.right, top.top + ScaleForDpi(48)};
  l.list = layout.GetRect(kIdChangeList);
  l.listSplitter = layout.GetRect(kIdListSplitter);
  l.before = layout.GetRect(kIdBeforePane);
  l.paneSplitter = layout.GetRect(kIdPaneSplitter);
  l.after = layout.GetRect(kIdAfterPane);
  layout.GetDragRange(kIdChangeList, 3, l.listMin, l.listMax);
  layout.GetDragRange(kIdBeforePane, 2, l.beforeMin, l.beforeMax);
  const Rect bottom = layout.GetRect(kBottomBand);
  l.warnings = {bottom.left, bottom.top, bottom.right, bottom.top + ScaleForDpi(34)};
  const int buttonTop = bottom.top + ScaleForDpi(40);
  const int buttonBottom = buttonTop + ScaleForDpi(26);
  const int button = ScaleForDpi(96);
  const int gap = ScaleForDpi(6);
  l.tickAll = {bottom.left, buttonTop, bottom.left + button, buttonBottom};
  l.untickAll = {l.tickAll.right + gap, buttonTop, l.tickAll.right + gap + button, buttonBottom};
  const int checkLeft = bottom.left + 2 * gap + 2 * button;
  const int checkTop = buttonTop + ScaleForDpi(5);
  l.joinLines = {checkLeft, checkTop, checkLeft + ScaleForDpi(240), checkTop + ScaleForDpi(18)};
  l.cancel = {bottom.right - button, buttonTop, bottom.right, buttonBottom};
  l.import = {l.cancel.left - gap - button, buttonTop, l.cancel.left - gap, buttonBottom};
  // The summary line keeps its descenders where the interface font is
  // taller than the line was drawn for, up to the change list; the check box
  // keeps its whole caption where the font is wider, up to the Import button.
  l.summary.bottom = std::min(std::max(l.summary.bottom, l.summary.top + summaryHeight), l.list.top);
  l.joinLines.right = std::min(std::max(l.joinLines.right, l.joinLines.left + joinLinesWidth), l.import.left - gap);
  // A client area smaller than the layout's least, as the toolkit hands a
  // window while it maps it, leaves boxes empty rather than inside out.
  for (Rect* box : {&l.summary, &l.joinLines}) {
    box->right = std::max(box->right, box->left);
    box->bottom = std::max(box->bottom, box->top);
  }
  return l;
}

CExternalEditReviewDlg::CExternalEditReviewDlg(wxWindow* parent, exchange::ExchangeImportPlan plan,
                                               const exchange::ParsedExchangeFile& parsed,
                                               const std::vector<exchange::ExchangeItem>& items,
                                               exchange::ImportPreview preview,
                                               std::vector<std::u16string> missingPictures,
                                               platform::ISettingsStore& settings, ::ui::ThemeIndex theme,
                                               const ::ui::ThemePalette& palette)
    : wxDialog(parent, wxID_ANY, "Import External Edits", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxMAXIMIZE_BOX | wxRESIZE_BORDER | wxCLOSE_BOX),
      plan_(std::move(plan)),
      parsed_(parsed),
      items_(items),
      targets_(std::move(preview.targets)),
      missing_(std::move(missingPictures)),
      settings_(settings),
      theme_(theme),
      palette_(palette),
      joinLines_(plan_.allParagraphsWrapped) {
  CreateControls();
  RestorePlacement();
  ApplyLayout();
  ApplyTheme();
  FillChangeList();
  joinBox_->checked = joinLines_;
  header_->SetLabel(platform::ui::ToWx(ReviewHeaderText(plan_)));
  warnings_->SetText(ReviewWarningsText(parsed_, plan_));
  UpdateSummary(false);
  initialised_ = true;
  ApplyLayout();
  if (!list_->rows.empty()) {
    list_->SetSelection(0, false);
    list_->ScrollToRow(0);
    list_->SetFocus();
    ShowSelectedChange();
  }
}

void CExternalEditReviewDlg::CreateControls() {
  SetMinSize(wxSize(ScaleForDpi(720), ScaleForDpi(460)));
  header_ = new wxStaticText(this, kIdHeader, wxString(), wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
  summary_ = new wxStaticText(this, kIdSummary, wxString(), wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
  list_ = new ::ui::CThemedCheckListCtrl(this, kIdChangeList);
  list_->AddColumn(u"Change", ::ui::kColumnFixed, ScaleForDpi(104));
  list_->AddColumn(u"Block", ::ui::kColumnFixed, ScaleForDpi(56));
  list_->AddColumn(u"Version", ::ui::kColumnFixed, ScaleForDpi(64));
  list_->AddColumn(u"What happens", ::ui::kColumnStretch, 1);
  list_->AddColumn(u"Note", ::ui::kColumnStretch, 1);
  list_->SetSelectionChangedCallback([this](int) {
    if (initialised_) ShowSelectedChange();
  });
  list_->onCheckToggled = [this](int) { OnTickToggled(); };
  list_->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) Import();
    else event.Skip();
  });
  for (auto** pane : {&before_, &after_}) {
    *pane = new ::ui::CThemedScintillaCtrl(this, pane == &before_ ? kIdBeforePane : kIdAfterPane, wxDefaultPosition,
                                           wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL);
    (*pane)->ConfigureForProse(10);
  }
  listSplitter_ = new ::ui::CSplitterControl(this, kIdListSplitter);
  listSplitter_->orientation = 1;
  paneSplitter_ = new ::ui::CSplitterControl(this, kIdPaneSplitter);
  paneSplitter_->orientation = 0;
  for (auto* splitter : {listSplitter_, paneSplitter_}) splitter->thickness = std::max(2, ScaleForDpi(6));
  listSplitter_->SetDragHandler([this](int position) {
    listHeight_ = std::max(position, list_->GetPosition().y) - list_->GetPosition().y;
    ApplyLayout();
  });
  paneSplitter_->SetDragHandler([this](int position) {
    beforeWidth_ = std::max(position, before_->GetPosition().x) - before_->GetPosition().x;
    ApplyLayout();
  });
  tickAll_ = new ::ui::CThemedButtonCtrl(this, kIdTickAll, "Tick All");
  untickAll_ = new ::ui::CThemedButtonCtrl(this, kIdUntickAll, "Untick All");
  import_ = new ::ui::CThemedButtonCtrl(this, wxID_OK, "Import");
  cancel_ = new ::ui::CThemedButtonCtrl(this, wxID_CANCEL, "Cancel");
  SetDefaultItem(import_);
  joinBox_ = new ::ui::CThemedCheckBox(this, kIdJoinLines, "Join lines that look machine-wrapped");
  warnings_ = new ::ui::CThemedEditCtrl(this, kIdWarnings, wxTE_MULTILINE | wxTE_READONLY);
  warnings_->InstallScrollBar();

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetAllTicks(true); }, kIdTickAll);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetAllTicks(false); }, kIdUntickAll);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Import(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, wxID_CANCEL);
  // The toolkit's own Esc looks for a native Cancel button, which the themed
  // one is not.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
      EndModal(wxID_CANCEL);
      return;
    }
    event.Skip();
  });
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { SetJoinLines(joinBox_->checked); }, kIdJoinLines);
  // The toolkit shows a window whose frame it has not measured yet (every
  // review after the first, once the first one's frame is gone) wherever the
  // window manager puts it, the screen's corner, and on a busy machine at the
  // size the window had before it was given its own: once on the screen, the
  // review goes where it was placed, at the size it was given.
  Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
    event.Skip();
    if (!event.IsShown()) return;
    CallAfter([this] {
      if (GetRect() != placed_) SetSize(placed_);
    });
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    ApplyLayout();
    event.Skip();
  });
}

void CExternalEditReviewDlg::RestorePlacement() {
  const bool saved = settings_.GetInt(kSection, u"PlacementVersion", 1) >= kPlacementVersion;
  listHeight_ = saved ? settings_.GetInt(kSection, u"ListHeight", 0) : 0;
  beforeWidth_ = saved ? settings_.GetInt(kSection, u"BeforeWidth", 0) : 0;
  const int width = saved ? settings_.GetInt(kSection, u"Width", 0) : 0;
  const int height = saved ? settings_.GetInt(kSection, u"Height", 0) : 0;

  const wxWindow* owner = GetParent();
  const wxRect work = ::ui::WorkAreaOf(owner);
  const wxRect reference = owner ? owner->GetScreenRect() : work;
  const wxSize least(ScaleForDpi(720), ScaleForDpi(460));
  const wxSize size = ::ui::UsableStoredSize(
      wxSize(width, height), wxSize(reference.width * 85 / 100, reference.height * 85 / 100), least, work);
  placed_ = ::ui::CentredInWorkArea(owner, wxSize(std::max(size.x, least.x), std::max(size.y, least.y)));
  SetSize(placed_);
}

void CExternalEditReviewDlg::ApplyLayout() {
  const wxSize client = GetClientSize();
  const ReviewLayout l = ComputeReviewLayout(client.x, client.y, listHeight_, beforeWidth_, summary_->GetBestSize().y,
                                             joinBox_->GetBestSize().x);
  header_->SetSize(ToWxRect(l.header));
  summary_->SetSize(ToWxRect(l.summary));
  list_->SetSize(ToWxRect(l.list));
  listSplitter_->SetSize(ToWxRect(l.listSplitter));
  listSplitter_->position = l.listSplitter.top;
  listSplitter_->minimum = l.listMin;
  listSplitter_->maximum = l.listMax;
  before_->SetSize(ToWxRect(l.before));
  paneSplitter_->SetSize(ToWxRect(l.paneSplitter));
  paneSplitter_->position = l.paneSplitter.left;
  paneSplitter_->minimum = l.beforeMin;
  paneSplitter_->maximum = l.beforeMax;
  after_->SetSize(ToWxRect(l.after));
  warnings_->SetSize(ToWxRect(l.warnings));
  tickAll_->SetSize(ToWxRect(l.tickAll));
  untickAll_->SetSize(ToWxRect(l.untickAll));
  joinBox_->SetSize(ToWxRect(l.joinLines));
  import_->SetSize(ToWxRect(l.import));
  cancel_->SetSize(ToWxRect(l.cancel));
}

void CExternalEditReviewDlg::ApplyTheme() {
  const auto& p = palette_;
  SetBackgroundColour(ToWxColour(Role(p, 17)));
  for (wxStaticText* label : {header_, summary_}) {
    label->SetBackgroundColour(ToWxColour(Role(p, 17)));
    label->SetForegroundColour(ToWxColour(Role(p, 21)));
  }
  for (::ui::CThemedScintillaCtrl* pane : {before_, after_}) {
    ::ui::ApplyEditorTheme(pane, p, theme_);
    wxStyledTextCtrl* e = pane->editor;
    for (const auto& [style, colour] : {std::pair{kTitleStyle, Role(p, 11)}, std::pair{kRemovedTitleStyle, Role(p, 6)}}) {
      e->StyleSetForeground(style, ToWxColour(ReadableTitleColour(colour, p)));
      e->StyleSetBackground(style, ToWxColour(Role(p, 22)));
      e->StyleSetBold(style, true);
      e->StyleSetEOLFilled(style, true);
    }
    SetupIndicator(e, kRemovedWordsIndicator, Role(p, 6));
    SetupIndicator(e, kAddedWordsIndicator, Role(p, 7));
  }
  for (auto* splitter : {listSplitter_, paneSplitter_}) {
    splitter->barColor = Role(p, 16);
    splitter->dragColor = Role(p, 5);
  }
  joinBox_->backColor = Role(p, 17);
  joinBox_->textColor = Role(p, 21);
  joinBox_->borderColor = Role(p, 23);
  warnings_->SetColors(Role(p, 18), Role(p, 21), Role(p, 19));
  for (auto* button : {tickAll_, untickAll_, import_, cancel_}) {
    button->fillColor = MixWeighted(Role(p, 17), 1, Role(p, 18), 1);
    button->textColor = Role(p, 23);
    button->borderColor = Role(p, 19);
    button->hoverColor = Role(p, 2);
    button->pressedColor = MixWeighted(Role(p, 2), 217, Role(p, 10), 38);
  }
  list_->SetColors({Role(p, 18), Role(p, 23), MixWeighted(Role(p, 18), 28, Role(p, 23), 23), Role(p, 2), Role(p, 10),
                    Role(p, 19), Role(p, 22), Role(p, 11), Role(p, 19), MixWeighted(Role(p, 18), 6, Role(p, 23), 11),
                    Role(p, 22), Role(p, 23)});
  Refresh();
}

void CExternalEditReviewDlg::FillChangeList() {
  list_->rows.clear();
  const ColorRef back = Role(palette_, 18);
  for (size_t i = 0; i < plan_.rows.size(); ++i) {
    const exchange::ExchangePlanRow& row = plan_.rows[i];
    ::ui::CheckListRow listRow;
    listRow.cells = ChangeListCells(row, items_);
    listRow.checked = row.ticked;
    listRow.userData = static_cast<int64_t>(i);
    const uint32_t colour = ChangeKindColour(row.kind, back);
    listRow.markColor = colour == kListTextColour ? ::ui::kNoMark : colour;
    list_->rows.push_back(std::move(listRow));
  }
  list_->layoutDirty = true;
  list_->UpdateScrollBar();
  list_->Refresh();
}

void CExternalEditReviewDlg::OnTickToggled() {
  if (!initialised_ || updating_) return;
  EnforceSplitParents();
  TakeTicks();
  ShowSelectedChange(true);
}

void CExternalEditReviewDlg::SetAllTicks(bool ticked) {
  updating_ = true;
  for (auto& row : list_->rows) row.checked = ticked;
  updating_ = false;
  list_->Refresh();
  EnforceSplitParents();
  TakeTicks();
  ShowSelectedChange(true);
}

void CExternalEditReviewDlg::EnforceSplitParents() {
  if (updating_) return;
  updating_ = true;
  std::vector<bool> ticks(plan_.rows.size(), false);
  for (const auto& row : list_->rows) ticks[static_cast<size_t>(row.userData)] = row.checked;
  exchange::EnforceSplitParents(plan_, ticks);
  for (auto& row : list_->rows) row.checked = ticks[static_cast<size_t>(row.userData)];
  list_->Refresh();
  updating_ = false;
}

// The list's ticks into the plan. Only the shown change's panes are built
// per tick: the whole book's target list waits for Import.
void CExternalEditReviewDlg::TakeTicks() {
  if (!initialised_) return;
  for (const auto& row : list_->rows) {
    bool& ticked = plan_.rows[static_cast<size_t>(row.userData)].ticked;
    if (ticked != row.checked) targetsCurrent_ = false;
    ticked = row.checked;
  }
  UpdateSummary(false);
}

const std::vector<exchange::ExchangeTargetRow>& CExternalEditReviewDlg::Targets() {
  if (!targetsCurrent_) {
    targets_ = exchange::BuildExchangeTargets(items_, parsed_, plan_, joinLines_);
    targetsCurrent_ = true;
  }
  return targets_;
}

void CExternalEditReviewDlg::SetJoinLines(bool join) {
  if (join != joinLines_) targetsCurrent_ = false;
  joinLines_ = join;
  joinBox_->checked = join;
  joinBox_->Refresh();
  TakeTicks();
  ShowSelectedChange();
}

void CExternalEditReviewDlg::SelectRow(int row) {
  list_->SetSelection(row, true);
  list_->ScrollToRow(row);
}

void CExternalEditReviewDlg::ShowSelectedChange(bool keepPlace) {
  const int selected = list_->selectedRow;
  if (selected < 0 || selected >= static_cast<int>(list_->rows.size())) {
    FillPane(before_, {}, false, false);
    FillPane(after_, {}, false, false);
    UpdateSummary(false);
    return;
  }
  const size_t index = static_cast<size_t>(list_->rows[static_cast<size_t>(selected)].userData);
  const exchange::ImportPreviewRow preview =
      exchange::BuildImportPreviewRow(items_, parsed_, plan_, index, joinLines_, missing_, &orderPreview_);
  const bool spacing = plan_.rows[index].spacingOnly;
  FillPane(before_, preview.before, spacing, keepPlace);
  FillPane(after_, preview.after, spacing, keepPlace);
  bool anyText = false;
  for (const auto* side : {&preview.before, &preview.after}) {
    for (const auto& entry : *side) anyText = anyText || !entry.text.empty();
  }
  bool tooLong = false;
  if (anyText) {
    const std::u16string beforeText = ::ui::GetEditorText(before_);
    const std::u16string afterText = ::ui::GetEditorText(after_);
    // Texts over the guard get no marks: the panes were just filled, so
    // there are none to clear, and splitting two whole books into words
    // would cost seconds for nothing.
    tooLong = text::WordDiffTooLarge(beforeText, afterText);
    if (!tooLong) {
      MarkWordDiffInEditor(before_->editor, kRemovedWordsIndicator, beforeText,
                           text::ComputeWordDiff(beforeText, afterText, true));
      MarkWordDiffInEditor(after_->editor, kAddedWordsIndicator, afterText,
                           text::ComputeWordDiff(afterText, beforeText, true));
    }
  }
  UpdateSummary(tooLong);
}

void CExternalEditReviewDlg::FillPane(::ui::CThemedScintillaCtrl* pane,
                                      const std::vector<exchange::PreviewPaneEntry>& entries, bool showWhitespace,
                                      bool keepPlace) {
  const ReviewPaneText built = BuildReviewPane(entries, showWhitespace);
  wxStyledTextCtrl* e = pane->editor;
  // The reader's place is kept as a line of the text and how many of its
  // wrapped lines lie above the top, not as a line of the screen: the editor
  // wraps the new text again in idle time, which moves the screen lines but
  // keeps the text's line at the top, and as far down it, where it is.
  std::u16string shown;
  std::vector<size_t> lines;  // the first line shown, the caret's and the anchor's
  int topWrapped = 0, caretColumn = 0, anchorColumn = 0, xOffset = 0;
  if (keepPlace) {
    shown = ::ui::GetEditorText(pane);
    const int caret = e->GetCurrentPos(), anchor = e->GetAnchor();
    const int firstShown = e->GetFirstVisibleLine();
    const int top = e->DocLineFromVisible(firstShown);
    topWrapped = firstShown - e->VisibleFromDocLine(top);
    lines = {static_cast<size_t>(top), static_cast<size_t>(e->LineFromPosition(caret)),
             static_cast<size_t>(e->LineFromPosition(anchor))};
    caretColumn = e->GetColumn(caret);
    anchorColumn = e->GetColumn(anchor);
    xOffset = e->GetXOffset();
  }
  ::ui::SetEditorText(pane, built.text);
  e->SetReadOnly(true);
  for (const auto& title : built.titles) {
    const int start = Utf8Length(built.text, title.start);
    const int end = Utf8Length(built.text, title.start + title.length);
    e->StartStyling(start);
    e->SetStyling(end - start, title.removed ? kRemovedTitleStyle : kTitleStyle);
  }
  if (keepPlace) {
    // Lines the tick added or took away above the place move it with the
    // text it was on.
    lines = MovedLines(shown, lines, built.text);
    e->SetAnchor(e->FindColumn(static_cast<int>(lines[2]), anchorColumn));
    e->SetCurrentPos(e->FindColumn(static_cast<int>(lines[1]), caretColumn));
    const int top = static_cast<int>(lines[0]);
    if (topWrapped > 0) {
      // Until the new text is wrapped the editor counts each of its lines as
      // one screen line, so a top part-way down a line would land on a later
      // line: wrap the text first.
      e->EnsureVisible(top);
      topWrapped = std::min(topWrapped, e->WrapCount(top) - 1);
    }
    e->SetFirstVisibleLine(e->VisibleFromDocLine(top) + topWrapped);
    e->SetXOffset(xOffset);
  }
}

void CExternalEditReviewDlg::UpdateSummary(bool tooLong) {
  std::u16string line = ReviewSummaryLine(plan_);
  if (tooLong) line += kTooLongToMarkNote;
  summary_->SetLabel(platform::ui::ToWx(line));
}

std::u16string CExternalEditReviewDlg::HeaderText() const { return platform::ui::FromWx(header_->GetLabel()); }
std::u16string CExternalEditReviewDlg::SummaryText() const { return platform::ui::FromWx(summary_->GetLabel()); }
std::u16string CExternalEditReviewDlg::WarningsText() const { return warnings_->GetText(); }

void CExternalEditReviewDlg::Import() {
  if (joinBox_->checked != joinLines_) targetsCurrent_ = false;
  joinLines_ = joinBox_->checked;
  TakeTicks();
  Targets();
  SavePlacement();
  if (IsModal()) EndModal(wxID_OK);
  else SetReturnCode(wxID_OK);
}

void CExternalEditReviewDlg::SavePlacement() {
  if (IsIconized() || IsMaximized()) return;
  const wxSize size = GetSize();
  settings_.WriteInt(kSection, u"Width", size.x);
  settings_.WriteInt(kSection, u"Height", size.y);
  settings_.WriteInt(kSection, u"ListHeight", list_->GetSize().y);
  settings_.WriteInt(kSection, u"BeforeWidth", before_->GetSize().x);
  settings_.WriteInt(kSection, u"PlacementVersion", kPlacementVersion);
}

int CExternalEditReviewDlg::DoModal() { return platform::ui::ShowModalDialog(*this); }

}  // namespace exchange::ui
