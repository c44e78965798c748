// The merge pane window: strips, layout of the areas, painting and mouse.
#include "blockview/ui/MergePane.h"

#include <wx/dcclient.h>

#include <algorithm>
#include <cmath>

#include "blockview/MergeVersions.h"
#include "document/BrindlecastDoc.h"
#include "document/DocumentView.h"
#include "platform/Dpi.h"
#include "platform/SettingsStore.h"
#include "ui/ButtonRendererWnd.h"
#include "ui/Color.h"
#include "ui/ControlLooks.h"
#include "ui/DpiScale.h"
#include "ui/Drawing.h"
#include "ui/TextPainter.h"

namespace blockview::ui {
namespace {

// The constructor reads the font size under this section and key and OnWheel writes it there.
// Renaming either makes stored sizes unreachable, and the pane starts at 12 again.
constexpr std::u16string_view kSection = u"MergePane";
constexpr std::u16string_view kFontSizeKey = u"FontSize";
// Georgia where it is installed, else the nearest serif the system has.
constexpr const char* kSerifFaces = "Georgia,Gelasio,Liberation Serif,DejaVu Serif,serif";
constexpr const char* kSansFaces = "Segoe UI,DejaVu Sans,sans-serif";

::ui::FontSpec PointFont(const char* face, double points, int weight = 400) {
  // Points are 1/72 inch: at 96 DPI, 12 points give 16 pixels and 9.5 points give 12.67, rounded
  // to 13. The DPI is read at the call, so a finished font keeps its pixel size until it is made
  // again.
  return {face, int(std::lround(points * platform::CurrentDpi() / 72.0)), weight};
}

::ui::ColorRef Pal(const ::ui::ThemePalette& palette, int index) { return ::ui::PaletteRole(palette, index); }

// The band behind each row of the versions.
::ui::ColorRef RowBand(const ::ui::ThemePalette& palette) {
  return blockview::BlendChannelsToward(Pal(palette, 17), Pal(palette, 10), 14);
}

::ui::Rect Offset(const blockview::MergeRect& r, int dx, int dy) {
  // Moves a layout rectangle, measured from the top left of the scrolled content, to window
  // coordinates.
  return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Rectangles that only touch do not meet: rows 0 to 10 and 10 to 20 share no pixel. The painting
// code uses this to skip what is scrolled out of view.
bool Meets(const ::ui::Rect& a, const ::ui::Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void RoundedOutline(cairo_t* cr, const ::ui::Rect& r, double radius, ::ui::ColorRef color, double width) {
  // Centre the pen on the rectangle's inner edge so a 1-pixel line is crisp.
  const double inset = width / 2.0;
  const double x0 = r.left + inset, y0 = r.top + inset, x1 = r.right - inset, y1 = r.bottom - inset;
  // Starts without a current point, so no stray line runs from an earlier path to the first
  // corner. Cairo joins the four arcs with straight sides by itself.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  ::ui::SetSourceColor(cr, color);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

void DottedFrame(cairo_t* cr, const ::ui::Rect& r, ::ui::ColorRef color) {
  const double dash[] = {1.0, 1.0};
  // The dash pattern is part of the cairo state; without save and restore, later strokes on this
  // context would be dotted too.
  cairo_save(cr);
  cairo_set_dash(cr, dash, 2, 0);
  cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.Width() - 1.0, r.Height() - 1.0);
  ::ui::SetSourceColor(cr, color);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  cairo_restore(cr);
}

}  // namespace

CMergePane::CMergePane(wxWindow* parent, wxWindowID id, platform::ISettingsStore* settings,
                       const ::ui::TextMeasurer& measurer)
    : CairoWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxCLIP_CHILDREN | wxBORDER_NONE),
      measurer_(measurer),
      settings_(settings) {
  SetName("MergePane");
  labelFont_ = PointFont(kSansFaces, 9.5);
  smallFont_ = PointFont(kSansFaces, 8);
  previewFont_ = PointFont(kSerifFaces, 11.5);
  // settings may be null, in which case the size is 12. A stored value passes through the same
  // clamp as a size chosen with the wheel.
  fontSize_ = blockview::ClampMergeFontSize(settings_ ? settings_->GetInt(kSection, kFontSizeKey, 12) : 12);
  RebuildTextFonts();

  // The strips are child windows of the pane, and wxWidgets destroys children with their parent,
  // so they are not deleted by hand.
  auto makeStrip = [this, &measurer](int stripId, int alignment) {
    auto* strip = new ::ui::ButtonRendererWnd(this, stripId, measurer);
    strip->renderer.alignment = alignment;
    strip->renderer.mediumFont = labelFont_;
    strip->renderer.normalFont = labelFont_;
    strip->renderer.titleFont = labelFont_;
    strip->SetSpacing(8, 8);
    strip->SetWindowStyleFlag(strip->GetWindowStyleFlag() | wxCLIP_CHILDREN);
    return strip;
  };
  topStrip_ = makeStrip(kMergeTopStripId, ::ui::kStripLeft);
  bottomStrip_ = makeStrip(kMergeBottomStripId, ::ui::kStripLeft);
  selectorStrip_ = makeStrip(kMergeSelectorStripId, ::ui::kStripRight);
  selectorStrip_->Hide();
  topStrip_->SetClickHandler([this](int buttonId) { OnTopClick(buttonId); });
  bottomStrip_->SetClickHandler([this](int buttonId) { OnBottomClick(buttonId); });
  selectorStrip_->SetClickHandler([this](int buttonId) { OnSelectorClick(buttonId); });
  // Has to come after the strips are made, since it returns at once while the top or bottom one is
  // missing.
  CreateButtons();

  Bind(wxEVT_SIZE, &CMergePane::OnSize, this);
  Bind(wxEVT_MOTION, &CMergePane::OnMotion, this);
  Bind(wxEVT_LEAVE_WINDOW, &CMergePane::OnLeave, this);
  Bind(wxEVT_LEFT_DOWN, &CMergePane::OnLeftDown, this);
  // The second press of a quick pair arrives as a double click instead of a button-down, so
  // without this binding rapid clicks on a change would lose every other toggle.
  Bind(wxEVT_LEFT_DCLICK, &CMergePane::OnLeftDown, this);
  Bind(wxEVT_MOUSEWHEEL, &CMergePane::OnWheel, this);
  // All the scroll events share one handler, which tells them apart by event type.
  Bind(wxEVT_SCROLLWIN_TOP, &CMergePane::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_BOTTOM, &CMergePane::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_LINEUP, &CMergePane::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_LINEDOWN, &CMergePane::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_PAGEUP, &CMergePane::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_PAGEDOWN, &CMergePane::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_THUMBTRACK, &CMergePane::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_THUMBRELEASE, &CMergePane::OnScroll, this);
}

// ---- Merges ----

void CMergePane::BeginTextMerge(uint32_t blockId, const std::u16string& baseText, const std::u16string& proposedText,
                                std::u16string incompleteNote) {
  // The proposal is not a version of the block, so there is no other index to step from and the
  // selector is hidden. The version number controls come back when StartVersionMerge runs.
  SetIncompleteNote(std::move(incompleteNote));
  selectorMode_ = false;
  otherIndex_ = -1;
  selectorStrip_->Hide();
  ShowAcceptButtons(true);
  blockId_ = blockId;
  segments_ = blockview::MergeVersions(baseText, proposedText);
  // Must follow the new segments, because it builds the merged text from them; UpdateButtons in
  // turn looks up the block by the blockId_ set above.
  ResetView();
  UpdateButtons();
  Repaint();
}

// Needs two different versions that both exist, the live one and the other. Every check comes
// before the first member is changed, so a refused call leaves the merge on show as it was.
void CMergePane::StartVersionMerge(uint32_t blockId, int32_t otherIndex) {
  if (!doc_) return;
  const BookBlock* block = doc_->book.FindBlock(blockId);
  if (!block) return;
  const size_t count = block->versions.size();
  if (block->editIndex >= count || otherIndex < 0 || size_t(otherIndex) >= count ||
      uint32_t(otherIndex) == block->editIndex)
    return;
  // Both texts are versions already in the book, so no note applies, and with an empty note
  // MayCommit lets the commit through.
  SetIncompleteNote({});
  selectorMode_ = true;
  blockId_ = blockId;
  otherIndex_ = otherIndex;
  segments_ = blockview::MergeVersions(block->versions[block->editIndex].text.str(),
                                       block->versions[size_t(otherIndex)].text.str());
  ResetView();
  UpdateButtons();
  // Reads selectorMode_, blockId_ and otherIndex_, so all three must be set by now.
  UpdateVersionSelector();
  selectorStrip_->Show();
  ShowAcceptButtons(false);
  Repaint();
}

void CMergePane::SetIncompleteNote(std::u16string note) {
  if (note == incompleteNote_) return;
  incompleteNote_ = std::move(note);
  LayoutControls();  // the note takes a line of the result area
}

// Zero stands for no note. LayoutControls reserves this height and PaintResult paints with it, so
// the two cannot drift apart.
int CMergePane::IncompleteNoteHeight() const {
  return incompleteNote_.empty() ? 0 : measurer_.TextHeight(smallFont_) + ::ui::ScaleForDpi(8);
}

// The scroll position and the hovered index belong to the old segments and mean nothing for the
// new ones. The layout is only marked here; the next paint or click works it out.
void CMergePane::ResetView() {
  scroll_ = 0;
  hover_ = -1;
  layoutDirty_ = true;
  RebuildMergedText();
}

// mergedText_ is a copy kept for the preview, so it has to be rebuilt whenever the segments or
// their accepted flags change.
void CMergePane::RebuildMergedText() { mergedText_ = blockview::BuildMergedText(segments_); }

// When no flag changes, neither the text nor the screen is touched. The layout is not marked dirty
// either: each cell holds the lines of both sides, and PaintChange picks their boxes by the flag
// when it paints.
void CMergePane::SetAllAccepted(bool value) {
  if (!blockview::SetAllMergeAccepted(segments_, value)) return;
  RebuildMergedText();
  Repaint();
}

bool CMergePane::ToggleChange(int index) {
  if (!blockview::ToggleMergeChange(segments_, index)) return false;
  RebuildMergedText();
  Repaint();
  return true;
}

// Words of a reply that stopped early reach a version only when the check
// lets them; a merge that keeps none of them needs no check.
bool CMergePane::MayCommit(bool addAsNewVersion) const {
  if (incompleteNote_.empty() || !incompleteCheck_) return true;
  const bool takesReply = std::any_of(segments_.begin(), segments_.end(), [](const blockview::MergeSegment& s) {
    return s.accepted && blockview::IsMergeChange(s);
  });
  // The check is asked only if at least one change is accepted. With three changes all kept as
  // they were it is not called; with one of them accepted its answer decides.
  return !takesReply || incompleteCheck_(addAsNewVersion);
}

// With no document or block there is nothing to write and the pane just closes. If the check
// refuses, the method returns before Close, so the pane and the choices made in it stay.
void CMergePane::CommitMerge(bool addAsNewVersion) {
  if (doc_ && blockId_ != 0) {
    if (!MayCommit(addAsNewVersion)) return;
    const std::u16string merged = blockview::BuildMergedText(segments_);
    document::IVersionAnimation* animation = document::CurrentVersionAnimation();
    // Armed before the write and committed after it. The catch block commits too, so a write that
    // throws does not leave the animation armed; the rethrow then skips Close and the pane stays
    // open.
    if (animation) animation->Arm(blockId_);
    try {
      if (addAsNewVersion)
        doc_->AddVersion(blockId_, merged);
      else
        doc_->SetEditVersionText(blockId_, merged);
    } catch (...) {
      if (animation) animation->Commit();
      throw;
    }
    if (animation) animation->Commit();
  }
  Close();
}

// The pane does not hide itself; it only tells its owner, if a handler is set.
void CMergePane::Close() {
  if (onClose_) onClose_();
}

// -1 means there is no version to go to, also when the document or block is missing.
// UpdateVersionSelector disables an arrow on it and OnSelectorClick ignores the click.
int32_t CMergePane::NextOtherVersion(int direction) const {
  if (!doc_) return -1;
  const BookBlock* block = doc_->book.FindBlock(blockId_);
  if (!block) return -1;
  return blockview::NextOtherVersion(otherIndex_, int32_t(block->editIndex), int32_t(block->versions.size()),
                                     direction);
}

void CMergePane::ApplyTheme(::ui::ThemeIndex theme, const ::ui::ThemePalette& palette) {
  theme_ = theme;
  palette_ = palette;
  // The colours are stored in the buttons themselves, so a new theme means making the buttons
  // again, after palette_ and theme_ are set.
  CreateButtons();
  UpdateButtons();
  Repaint();
}

// ---- Buttons ----

void CMergePane::CreateButtons() {
  if (!topStrip_ || !bottomStrip_) return;
  const bool dark = ::ui::IsDarkTheme(theme_);
  const ::ui::ColorRef cancelText = dark ? 0xD2C9C4 : 0x5A5A5A;
  const ::ui::ColorRef cancelBorder = dark ? 0x5C5451 : 0xD2CDCD;
  const ::ui::ColorRef p6 = Pal(palette_, 6), p7 = Pal(palette_, 7), p10 = Pal(palette_, 10);
  const ::ui::ColorRef p17 = Pal(palette_, 17), p18 = Pal(palette_, 18), p20 = Pal(palette_, 20);
  auto spec = [](int id, std::u16string label, ::ui::ColorRef fill, ::ui::ColorRef text, ::ui::ColorRef border,
                 int kind) { return ::ui::MakeStripButtonSpec(id, std::move(label), fill, text, border, kind); };
  for (::ui::ButtonRendererWnd* strip : {topStrip_, bottomStrip_, selectorStrip_}) {
    if (!strip) continue;
    // This method runs again at each theme change; without clearing, the buttons would be added a
    // second time.
    strip->ClearButtons();
    strip->renderer.background = p17;
    strip->renderer.textColor = Pal(palette_, 10);
    strip->SetBackgroundColour(wxColour(::ui::RedOf(p17), ::ui::GreenOf(p17), ::ui::BlueOf(p17)));
  }
  // The title and the counter are labels, in the strip's readable text: a
  // click on them does nothing.
  topStrip_->AddButton(spec(kMergeTitle, u"Interactive Merge", p17, p20, p17, ::ui::kStripFlat));
  topStrip_->AddButton(spec(kMergeAcceptAll, u"Accept All", p7, p10, p7, ::ui::kStripNormal));
  topStrip_->AddButton(spec(kMergeKeepAll, u"Keep All", p6, p10, p6, ::ui::kStripNormal));
  bottomStrip_->AddButton(spec(kMergeCopyToEdit, u"Copy to Live Version", 0x3C3594, 0xFFFFFF, 0x3C3594,
                               ::ui::kStripNormal));
  bottomStrip_->AddButton(spec(kMergeAddVersion, u"Add Version", 0xA79540, 0xFFFFFF, 0xA79540, ::ui::kStripNormal));
  bottomStrip_->AddButton(spec(kMergeCancel, u"Cancel", p18, cancelText, cancelBorder, ::ui::kStripNormal));
  if (selectorStrip_) {
    selectorStrip_->AddButton(spec(kMergeEditLabel, u"Live Version", p6, p10, p6, ::ui::kStripNormal));
    selectorStrip_->AddButton(spec(kMergePrevious, u"<", p18, cancelText, cancelBorder, ::ui::kStripNormal));
    selectorStrip_->AddButton(spec(kMergeCounter, u"-/-", p17, p20, p17, ::ui::kStripFlat));
    selectorStrip_->AddButton(spec(kMergeNext, u">", p18, cancelText, cancelBorder, ::ui::kStripNormal));
    selectorStrip_->AddButton(spec(kMergeOtherLabel, u"Version 2", p7, p10, p7, ::ui::kStripNormal));
  }
  // New buttons carry placeholder texts such as "-/-" and default states. These calls put back the
  // labels, colours, visibility and enabled arrows of the running merge, which a theme change
  // would otherwise lose.
  ShowAcceptButtons(!selectorMode_);
  UpdateButtons();
  UpdateVersionSelector();
  for (::ui::ButtonRendererWnd* strip : {topStrip_, bottomStrip_, selectorStrip_})
    if (strip) strip->Repaint();
}

// The two buttons that act on all changes at once are offered for a text merge and hidden while
// versions are compared. The title beside them stays.
void CMergePane::ShowAcceptButtons(bool shown) {
  if (!topStrip_) return;
  for (int id : {int(kMergeAcceptAll), int(kMergeKeepAll)})
    if (::ui::StripButton* button = topStrip_->renderer.Find(id)) button->spec.visible = shown;
  topStrip_->Repaint();
}

void CMergePane::UpdateButtons() {
  if (!bottomStrip_ || !doc_) return;
  const BookBlock* block = doc_->book.FindBlock(blockId_);
  // Before a merge has a block, the buttons keep the labels and colours that CreateButtons gave
  // them.
  if (!block) return;
  const int weight = ::ui::IsDarkTheme(theme_) ? 120 : 50;
  const ::ui::ColorRef toward = Pal(palette_, 1);
  const ::ui::ColorRef copy = blockview::BlendChannelsToward(blockview::MergeCopyButtonColor(*block), toward, weight);
  const ::ui::ColorRef add = blockview::BlendChannelsToward(blockview::MergeAddButtonColor(*block), toward, weight);
  bottomStrip_->renderer.SetButtonText(kMergeCopyToEdit, blockview::MergeCopyButtonLabel(*block));
  bottomStrip_->renderer.SetButtonText(kMergeAddVersion, blockview::MergeAddButtonLabel(*block));
  bottomStrip_->SetButtonColors(kMergeCopyToEdit, 0xFFFFFF, copy, copy);
  bottomStrip_->SetButtonColors(kMergeAddVersion, 0xFFFFFF, add, add);
  bottomStrip_->Repaint();
}

void CMergePane::UpdateVersionSelector() {
  // In a text merge there is no other version to name, so the hidden strip is left alone.
  if (!selectorMode_ || !selectorStrip_ || !doc_) return;
  const BookBlock* block = doc_->book.FindBlock(blockId_);
  if (!block) return;
  auto& strip = selectorStrip_->renderer;
  strip.SetButtonText(kMergeEditLabel, blockview::MergeVersionLabel(*block, int32_t(block->editIndex)));
  strip.SetButtonText(kMergeOtherLabel, blockview::MergeVersionLabel(*block, otherIndex_));
  strip.SetButtonText(kMergeCounter, blockview::MergeVersionCounter(*block, otherIndex_));
  selectorStrip_->EnableButton(kMergePrevious, NextOtherVersion(-1) != -1);
  selectorStrip_->EnableButton(kMergeNext, NextOtherVersion(+1) != -1);
  selectorStrip_->Repaint();
}

void CMergePane::OnTopClick(int id) {
  if (id == kMergeAcceptAll) SetAllAccepted(true);
  if (id == kMergeKeepAll) SetAllAccepted(false);
}

void CMergePane::OnBottomClick(int id) {
  if (id == kMergeCopyToEdit) CommitMerge(false);
  if (id == kMergeAddVersion) CommitMerge(true);
  if (id == kMergeCancel) Close();
}

void CMergePane::OnSelectorClick(int id) {
  if (id != kMergePrevious && id != kMergeNext) return;
  const int32_t next = NextOtherVersion(id == kMergeNext ? +1 : -1);
  // Stepping begins a new merge with fresh segments, so changes toggled against the previous
  // version are dropped.
  if (next != -1) StartVersionMerge(blockId_, next);
}

// ---- Layout ----

void CMergePane::RebuildTextFonts() {
  // The struck-out twin is the same face with a line drawn through the text.
  textFont_ = PointFont(kSerifFaces, fontSize_);
}

void CMergePane::OnSize(wxSizeEvent& event) {
  // Lets the default size handling run as well.
  event.Skip();
  LayoutControls();
}

void CMergePane::LayoutControls() {
  const wxSize client = GetClientSize();
  // The margins of 16 and 14 and the gaps of 10 are plain pixels, while the strip height is
  // scaled. Unscaled, a client of 800 by 600 puts the top strip at 14, the versions area from 66,
  // the bottom of the result area at 534 and the bottom strip at 544.
  const ::ui::Rect inner{16, 14, client.x - 16, client.y - 14};
  // In a window this small the controls and areas keep their last positions.
  if (inner.Width() < 10 || inner.Height() < 10) return;
  const int strip = ::ui::ScaleForDpi(42);
  const int half = inner.Width() / 2;
  topStrip_->SetSize(inner.left, inner.top, half, strip);
  // Takes the rest of the width, not half again, so an odd width leaves no gap: 769 splits into
  // 384 and 385.
  selectorStrip_->SetSize(inner.left + half, inner.top, inner.Width() - half, strip);
  bottomStrip_->SetSize(inner.left, inner.bottom - strip, inner.Width(), strip);
  // Mirrors the steps of PaintResult: note, gap of 8, heading line, gap of 4, three preview lines
  // and 8 below. A change to the spacing there has to be made here too, or the last line runs out
  // of the area.
  const int resultHeight = IncompleteNoteHeight() + ::ui::ScaleForDpi(8) + ::ui::ScaleForDpi(8) +
                           3 * measurer_.TextHeight(previewFont_) + ::ui::ScaleForDpi(4) +
                           measurer_.TextHeight(smallFont_);
  resultArea_.left = inner.left;
  resultArea_.right = inner.right;
  resultArea_.bottom = inner.bottom - strip - 10;
  resultArea_.top = resultArea_.bottom - resultHeight;
  // Gets whatever is left between the strips and the result. In a low window its height can turn
  // negative, which is why the painting code tests it and the scroll code limits it to 0.
  versionsArea_ = {inner.left, inner.top + strip + 10, inner.right, resultArea_.top - 10};
  layoutDirty_ = true;
  Repaint();
}

// Layout is put off until it is needed, so several changes in a row cost one pass.
void CMergePane::EnsureLayout() {
  if (layoutDirty_) LayoutSegments();
}

void CMergePane::LayoutSegments() {
  blockview::MergeLayoutMetrics metrics;
  // Measures with textFont_ as it is now, so whoever changes that font must mark the layout dirty.
  metrics.textWidth = [this](std::u16string_view text) { return measurer_.TextWidth(textFont_, text); };
  metrics.textHeight = measurer_.TextHeight(textFont_);
  metrics.scale = [](int value) { return ::ui::ScaleForDpi(value); };
  layout_ = blockview::LayoutMergeSegments(segments_, std::max(0, versionsArea_.Width()), metrics);
  // Cleared before the scrollbar is touched: where showing or hiding it changes the client size,
  // OnSize marks the layout dirty again, and clearing the flag afterwards would lose that mark.
  layoutDirty_ = false;
  UpdateScrollBar();
}

// The one place that brings scroll_ back into range. OnWheel and OnScroll may set it too low or
// too high and rely on this call before the next paint.
void CMergePane::UpdateScrollBar() {
  const int page = std::max(0, versionsArea_.Height());
  scroll_ = blockview::ClampMergeScroll(scroll_, layout_.contentHeight, page);
  SetScrollbar(wxVERTICAL, scroll_, page, std::max(0, layout_.contentHeight));
}

// No background erase is requested, because Draw fills the whole window itself; erasing first
// would only add flicker.
void CMergePane::Repaint() { Refresh(false); }

// ---- Painting ----

void CMergePane::Draw(cairo_t* cr, int width, int height) {
  ::ui::FillRect(cr, {0, 0, width, height}, Pal(palette_, 17));
  // Must come before the versions are painted, since it settles both the cells and the scroll
  // position they are drawn with.
  EnsureLayout();
  PaintVersions(cr);
  PaintResult(cr);
}

void CMergePane::PaintVersions(cairo_t* cr) {
  const ::ui::Rect& area = versionsArea_;
  if (area.Width() <= 0 || area.Height() <= 0) return;
  cairo_save(cr);
  // Rows cut by the edge while scrolling would otherwise paint over the strips and the result
  // area.
  cairo_rectangle(cr, area.left, area.top, area.Width(), area.Height());
  cairo_clip(cr);
  const ::ui::ColorRef band = RowBand(palette_);
  const ::ui::ColorRef keptText = MakeMergePaneTextColours(palette_).kept.text;
  // Turns a content row into a window row. With the area at 66 and a scroll of 100, dy is -34, so
  // content row 120 appears at 86.
  const int dy = area.top - scroll_;
  for (const blockview::MergeBand& b : layout_.bands) {
    const ::ui::Rect r{area.left, dy + b.top, area.right, dy + b.top + b.height};
    if (Meets(r, area)) ::ui::FillRect(cr, r, band);
  }
  // Cells and segments are paired by index, so unless there are equally many no text is painted
  // and no index runs past the end.
  if (layout_.contentHeight > 0 && layout_.cells.size() == segments_.size()) {
    for (size_t i = 0; i < segments_.size(); ++i) {
      const blockview::MergeCellLayout& cell = layout_.cells[i];
      if (!Meets(Offset(cell.outer, area.left, dy), area)) continue;
      if (blockview::IsMergeChange(segments_[i])) {
        PaintChange(cr, i, area.left, dy);
      } else {
        PaintBoxText(cr, Offset(cell.lower, area.left, dy), segments_[i].baseText, cell.baseLines, false, keptText);
      }
    }
  }
  cairo_restore(cr);
}

void CMergePane::PaintChange(cairo_t* cr, size_t index, int dx, int dy) {
  const blockview::MergeSegment& segment = segments_[index];
  const blockview::MergeCellLayout& cell = layout_.cells[index];
  const ::ui::Rect outer = Offset(cell.outer, dx, dy);
  const bool hovered = int(index) == hover_;
  const double radius = ::ui::ScaleForDpi(6) / 2.0;
  RoundedOutline(cr, outer, radius, hovered ? Pal(palette_, 5) : Pal(palette_, 19), hovered ? 2.0 : 1.0);

  struct Side {
    const std::u16string* text;
    const std::vector<std::u16string>* lines;
    ::ui::TextColors colours;
    bool struck;
  };
  const MergePaneTextColours colours = MakeMergePaneTextColours(palette_);
  const Side base{&segment.baseText, &cell.baseLines, colours.oldText, segment.accepted};
  const Side other{&segment.otherText, &cell.otherLines, colours.newText, false};
  // The side that counts in the merged text always goes to the lower box, where unchanged text
  // also stands, so the lower boxes read on as the result. An accepted change has the new text
  // below and the old one struck out above; otherwise the new text waits above, not struck.
  const Side& upper = segment.accepted ? base : other;
  const Side& lower = segment.accepted ? other : base;
  const ::ui::ColorRef emptyFrame = blockview::BlendChannelsToward(Pal(palette_, 4), Pal(palette_, 17), 60);
  auto paintSide = [&](const Side& side, const ::ui::Rect& box) {
    // One side is empty when a change only adds or only removes words. The dotted frame keeps its
    // box visible, where text would leave nothing to see.
    if (side.text->empty()) {
      DottedFrame(cr, box, emptyFrame);
      return;
    }
    ::ui::FillRect(cr, box, side.colours.back);
    PaintBoxText(cr, box, *side.text, *side.lines, side.struck, side.colours.text);
  };
  paintSide(upper, Offset(cell.upper, dx, dy));
  paintSide(lower, Offset(cell.lower, dx, dy));
  if (segment.accepted) {
    const int x = outer.right - ::ui::ScaleForDpi(11);
    const int y = outer.top - ::ui::ScaleForDpi(2);
    // Much larger than the tick itself, four by two font heights, so the glyph is not cut off
    // where it sticks out over the corner of the frame.
    const ::ui::Rect mark{x, y, x + 4 * smallFont_.pixelHeight, y + 2 * smallFont_.pixelHeight};
    ::ui::DrawTextInRect(cr, smallFont_, u"\u2713", mark, Pal(palette_, 10), 0);
  }
}

MergePaneTextColours MakeMergePaneTextColours(const ::ui::ThemePalette& palette) {
  // Only the text colour is adjusted, and against the very background it will stand on; the
  // background is passed through as it is.
  const auto on = [](::ui::ColorRef text, ::ui::ColorRef back) {
    return ::ui::TextColors{::ui::WithContrast(text, back, ::ui::kBodyTextContrast), back};
  };
  // Kept text is adjusted twice, first against the pane's own fill and then, from that result,
  // against the row band, so the band has the last word.
  const ::ui::ColorRef band = RowBand(palette);
  ::ui::TextColors kept = on(on(Pal(palette, 10), Pal(palette, 17)).text, band);
  // The values are matched to the fields by position, so their order here has to follow the
  // declaration of the struct.
  return {on(Pal(palette, 10), Pal(palette, 6)), on(Pal(palette, 10), Pal(palette, 7)), kept,
          on(Pal(palette, 11), Pal(palette, 18)), on(Pal(palette, 10), Pal(palette, 18))};
}

void CMergePane::PaintBoxText(cairo_t* cr, const ::ui::Rect& box, std::u16string_view text,
                              const std::vector<std::u16string>& lines, bool struck, ::ui::ColorRef color) {
  const int x = box.left + ::ui::ScaleForDpi(4);
  const int lineHeight = measurer_.TextHeight(textFont_);
  const int ascent = measurer_.TextAscent(textFont_);
  auto drawLine = [&](std::u16string_view line, int y) {
    ::ui::DrawTextInRect(cr, textFont_, line, {x, y, std::max(box.right, x + 1), y + lineHeight}, color, 0);
    // An empty line has no width to strike. For the others the line sits three tenths of the
    // ascent above the baseline, at least one pixel: with an ascent of 20 it is drawn 14 below the
    // top of the line.
    if (!struck || line.empty()) return;
    // The struck-out face: a line through the middle of the lower-case letters.
    const int strikeY = y + ascent - std::max(1, ascent * 3 / 10);
    ::ui::DrawLine(cr, x, strikeY, x + measurer_.TextWidth(textFont_, line), strikeY, color,
                 std::max(1.0, textFont_.pixelHeight / 16.0));
  };
  const int top = box.top + ::ui::ScaleForDpi(2);
  // No lines at all, or a single empty one, means the layout gave no broken text, and the whole
  // text is then drawn as one line.
  const bool wrapped = lines.size() > 1 || (lines.size() == 1 && !lines.front().empty());
  if (!wrapped) {
    drawLine(text, top);
    return;
  }
  for (size_t i = 0; i < lines.size(); ++i) drawLine(lines[i], top + int(i) * lineHeight);
}

void CMergePane::PaintResult(cairo_t* cr) {
  const ::ui::Rect& area = resultArea_;
  if (area.Width() <= 0 || area.Height() <= 0) return;
  ::ui::FillRect(cr, area, Pal(palette_, 18));
  ::ui::FillRect(cr, {area.left, area.top, area.right, area.top + 1}, Pal(palette_, 19));
  const int margin = ::ui::ScaleForDpi(14);
  const int smallHeight = measurer_.TextHeight(smallFont_);
  const int noteHeight = IncompleteNoteHeight();
  if (noteHeight > 0) {
    // The note reads as the error status lines of the panes the reply came from.
    const ::ui::StatusPanelLook look = ::ui::MakeStatusPanelLook(palette_, true);
    const ::ui::Rect band{area.left, area.top + 1, area.right, area.top + noteHeight};
    ::ui::FillRect(cr, band, look.back);
    ::ui::DrawTextInRect(cr, smallFont_, incompleteNote_, {band.left + margin, band.top, band.right - margin, band.bottom},
                         look.text, ::ui::kTextVCenter);
  }
  const int headTop = area.top + noteHeight + ::ui::ScaleForDpi(8);
  // The heading and the counter share this rectangle, one set to the left and the other to the
  // right.
  const ::ui::Rect head{area.left + margin, headTop, area.right - margin, headTop + smallHeight};
  const MergePaneTextColours colours = MakeMergePaneTextColours(palette_);
  ::ui::DrawTextInRect(cr, smallFont_, u"MERGED RESULT", head, colours.heading.text, 0);
  ::ui::DrawTextInRect(cr, smallFont_, blockview::FormatMergeCounter(blockview::CountMergeChanges(segments_)), head,
                     colours.heading.text, ::ui::kTextRight);
  const int lineHeight = measurer_.TextHeight(previewFont_);
  // Breaks the cached text to the width between the margins, measured in the preview font it is
  // drawn with. LayoutControls leaves room for three lines.
  const auto lines = blockview::MergeResultPreviewLines(
      mergedText_, area.Width() - 2 * margin,
      [this](std::u16string_view text) { return measurer_.TextWidth(previewFont_, text); });
  int y = headTop + smallHeight + ::ui::ScaleForDpi(4);
  for (const std::u16string& line : lines) {
    ::ui::DrawTextInRect(cr, previewFont_, line, {area.left + margin, y, area.right, y + lineHeight},
                       colours.result.text, 0);
    y += lineHeight;
  }
}

// ---- Mouse ----

int CMergePane::HitTestChange(wxPoint client) const {
  // Content scrolled out of view still has cells beneath the strips and the result area, so points
  // outside the visible part are turned away first. Inside, the paint offset is undone: with the
  // area at 66 and a scroll of 100, window row 86 is content row 120.
  if (!versionsArea_.Contains({client.x, client.y})) return -1;
  return blockview::HitTestMergeChange(layout_, segments_, client.x - versionsArea_.left,
                                       client.y - versionsArea_.top + scroll_);
}

void CMergePane::OnMotion(wxMouseEvent& event) {
  // While the layout is dirty its cells may belong to other segments, so nothing counts as hovered
  // until it is renewed.
  const int hit = layoutDirty_ ? -1 : HitTestChange(event.GetPosition());
  // Mouse moves come in quick succession; only a change of target is worth a new cursor and a
  // repaint.
  if (hit == hover_) return;
  hover_ = hit;
  SetCursor(hit >= 0 ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
  Repaint();
}

void CMergePane::OnLeave(wxMouseEvent& event) {
  event.Skip();
  if (hover_ == -1) return;
  hover_ = -1;
  SetCursor(wxNullCursor);
  Repaint();
}

void CMergePane::OnLeftDown(wxMouseEvent& event) {
  event.Skip();
  // The click may come before the paint that would renew the layout, and the hit test needs cells
  // that match the segments.
  EnsureLayout();
  ToggleChange(HitTestChange(event.GetPosition()));
}

void CMergePane::OnWheel(wxMouseEvent& event) {
  const int delta = event.GetWheelRotation();
  if (delta == 0) return;
  if (event.ControlDown()) {
    // With Ctrl held, each wheel event changes the size by one point, however large its rotation.
    // At the limit the size stays equal, and nothing is stored or laid out again.
    const int size = blockview::ClampMergeFontSize(fontSize_ + (delta > 0 ? 1 : -1));
    if (size == fontSize_) return;
    fontSize_ = size;
    if (settings_) settings_->WriteInt(kSection, kFontSizeKey, fontSize_);
    RebuildTextFonts();
    // Line breaks and heights were measured in the old font.
    layoutDirty_ = true;
    Repaint();
    return;
  }
  const int notches = blockview::TakeMergeWheelNotches(wheelRemainder_, delta);
  // Turning the wheel forward gives a positive value and moves towards the top, hence the minus. A
  // notch is three lines with their padding: unscaled, a text height of 20 gives 72 pixels.
  scroll_ -= notches * 3 * (measurer_.TextHeight(textFont_) + ::ui::ScaleForDpi(4));
  UpdateScrollBar();
  Repaint();
}

void CMergePane::OnScroll(wxScrollWinEvent& event) {
  if (event.GetOrientation() != wxVERTICAL) return;
  const wxEventType type = event.GetEventType();
  // Paging moves by the visible height. Thumb positions can be taken over as they are, because the
  // scrollbar's range is set in content pixels.
  const int page = std::max(0, versionsArea_.Height());
  if (type == wxEVT_SCROLLWIN_LINEUP) scroll_ -= ::ui::ScaleForDpi(24);
  else if (type == wxEVT_SCROLLWIN_LINEDOWN) scroll_ += ::ui::ScaleForDpi(24);
  else if (type == wxEVT_SCROLLWIN_PAGEUP) scroll_ -= page;
  else if (type == wxEVT_SCROLLWIN_PAGEDOWN) scroll_ += page;
  else if (type == wxEVT_SCROLLWIN_THUMBTRACK || type == wxEVT_SCROLLWIN_THUMBRELEASE) scroll_ = event.GetPosition();
  else if (type == wxEVT_SCROLLWIN_TOP) scroll_ = 0;
  else if (type == wxEVT_SCROLLWIN_BOTTOM) scroll_ = layout_.contentHeight;
  // Needed after every branch: the steps above do not check their limits, and jumping to the
  // bottom sets the full content height, which lies past the last useful position.
  UpdateScrollBar();
  Repaint();
}

}  // namespace blockview::ui
