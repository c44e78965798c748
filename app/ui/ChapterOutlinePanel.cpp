// Slide, cards, scrolling, click and drag of the chapter outline drawer.
#include "app/ui/ChapterOutlinePanel.h"

#include <algorithm>
#include <chrono>

#include "app/ui/MainView.h"
#include "blockview/ui/BlockPane.h"
#include "document/BrindlecastDoc.h"
#include "platform/Dpi.h"
#include "platform/ui/MouseCapture.h"
#include "ui/DpiScale.h"
#include "ui/Drawing.h"
#include "ui/TextPainter.h"

namespace appui {
namespace {

// Both timers send their events to this window, and the id decides which handler gets them, so the
// two ids must differ.
constexpr int kSlideTimerId = 1;
constexpr int kRebuildTimerId = 2;

// A steady clock keeps a change of the system time from disturbing the slide. Its starting point
// is arbitrary, so only the difference between two readings means anything.
std::uint64_t NowMs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// The three fonts at 96 dpi: 10, 9 and 8 points.
const ::ui::FontSpec kTitleFont{"Segoe UI", 13, 600};
// Points become pixels at 96 dpi by the factor 96/72: 9 points give 12, and 8 points give 10.67,
// rounded to 11.
const ::ui::FontSpec kPreviewFont{"Segoe UI", 12, 400};
const ::ui::FontSpec kStatsFont{"Segoe UI", 11, 400};

}  // namespace

// The window starts with no size and gets its place and shape from SetPlacement. The drawer begins
// closed, with just its tab showing.
CChapterOutlinePanel::CChapterOutlinePanel(wxWindow* parent, wxWindowID id)
    : CairoWindow(parent, id, wxDefaultPosition, wxSize(0, 0), wxCLIP_SIBLINGS),
      slideTimer_(this, kSlideTimerId),
      rebuildTimer_(this, kRebuildTimerId) {
  SetCursor(wxCursor(wxCURSOR_ARROW));
  Bind(wxEVT_TIMER, &CChapterOutlinePanel::OnSlideTimer, this, kSlideTimerId);
  Bind(wxEVT_TIMER, &CChapterOutlinePanel::OnRebuildTimer, this, kRebuildTimerId);
  Bind(wxEVT_LEFT_DOWN, &CChapterOutlinePanel::OnDown, this);
  // wxWidgets sends a double-click event in place of the second button-down, so without this
  // binding the second of two quick clicks would be lost.
  Bind(wxEVT_LEFT_DCLICK, &CChapterOutlinePanel::OnDown, this);
  Bind(wxEVT_MOTION, &CChapterOutlinePanel::OnMotion, this);
  Bind(wxEVT_LEFT_UP, &CChapterOutlinePanel::OnUp, this);
  Bind(wxEVT_LEAVE_WINDOW, &CChapterOutlinePanel::OnLeave, this);
  Bind(wxEVT_MOUSEWHEEL, &CChapterOutlinePanel::OnWheel, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CChapterOutlinePanel::OnCaptureLost, this);
}

CChapterOutlinePanel::~CChapterOutlinePanel() {
  // A window must not be destroyed while it holds the mouse capture, which can happen if it goes
  // away in the middle of a drag.
  if (HasCapture()) ReleaseMouse();
}

// Turns a length in panel units, which are pixels at 96 dpi, into window pixels. ToPanel goes the
// other way.
int CChapterOutlinePanel::M(int value) const { return ::ui::ScaleForDpi(value); }

// A different document replaces the cards at once if the drawer is open, so none from the old one
// stay on show. While closed, an update just sets dirty_, because opening rebuilds anyway. A null
// document is accepted and gives an empty list.
void CChapterOutlinePanel::OnDocumentUpdate(CBrindlecastDoc* doc) {
  if (doc != document_) {
    document_ = doc;
    scroll_ = 0;
    dirty_ = true;
    if (expanded_) Rebuild();
    Refresh(false);
  }
  dirty_ = true;
  // Starting the timer again restarts the wait, so a burst of edits costs one rebuild. Changes at
  // 0, 100 and 200 ms lead to a rebuild at about 450 ms.
  if (expanded_) rebuildTimer_.StartOnce(250);
}

void CChapterOutlinePanel::SetExpanded(bool expanded) {
  if (expanded == expanded_) return;
  expanded_ = expanded;
  // The slide begins at the width showing now, not at an end position. Reversing it at a width of
  // 120 continues from 120 without a jump.
  slideStartWidth_ = visibleWidth_;
  slideStartMs_ = NowMs();
  // The ticks just ask for a new position. The width comes from the elapsed time, so late ticks
  // make the slide coarser but not longer.
  slideTimer_.Start(10);
  if (expanded_) {
    Rebuild();
  } else {
    // Closing drops any press or drag in progress. If it were kept, the button-up that follows
    // could still select or move a chapter.
    if (HasCapture()) ReleaseMouse();
    pressedRow_ = -1;
    dragging_ = false;
    dropIndex_ = -1;
    thumbDragging_ = false;
  }
  Refresh(false);
}

void CChapterOutlinePanel::SetTheme(::ui::ThemeIndex theme, const ::ui::ThemePalette& palette) {
  theme_ = theme;
  palette_ = palette;
  Refresh(false);
}

void CChapterOutlinePanel::SetPlacement(const ::ui::Rect& placement) {
  placement_ = placement;
  // The placement is in window pixels; the panel works at 96 dpi.
  const int dpi = platform::CurrentDpi();
  // Only the height is converted: 900 window pixels at 144 dpi become 600 panel units. Left and
  // top stay in window pixels, and UpdateWindowShape uses them unscaled.
  placement_.bottom = placement_.top + ::ui::MulDiv(placement.Height(), 96, dpi > 0 ? dpi : 96);
  UpdateWindowShape();
}

void CChapterOutlinePanel::UpdateWindowShape() {
  // Before the first placement there is no height, and so nowhere to put the tab.
  if (placement_.Height() <= 0) return;
  const ::ui::Rect tab = OutlineTabRect(visibleWidth_, PanelHeight());
  // A child window cannot take a region here, so it takes the slid-out part
  // with its tab column, or only the tab while collapsed.
  if (visibleWidth_ > 0) {
    // windowTop_ has to change together with the window's position, since drawing, hit testing and
    // the OnScreen methods all use it to convert between panel and window coordinates.
    windowTop_ = 0;
    SetSize(placement_.left, placement_.top, M(visibleWidth_ + kOutlineTabWidth), M(PanelHeight()));
  } else {
    // While collapsed, the window starts at the tab's top. With the tab at 200 in the panel,
    // window y 0 stands for panel y 200.
    windowTop_ = tab.top;
    SetSize(placement_.left, placement_.top + M(tab.top), M(kOutlineTabWidth), M(kOutlineTabHeight));
  }
  // The drawer lies over its sibling windows, so it is brought to the front after being moved.
  Raise();
}

// Builds groups_ and rows_ together, and the rest of the class uses one index for both: rows_[i]
// is the card of groups_[i]. Replacing one without the other would draw or move the wrong chapter.
void CChapterOutlinePanel::Rebuild() {
  groups_.clear();
  if (document_) groups_ = app::BuildChapterOutline(document_->book);
  dirty_ = false;
  const auto& measurer = ::ui::DefaultTextMeasurer();
  OutlineTextHeights heights;
  heights.title = measurer.TextHeight(kTitleFont) + 2;
  heights.previewLine = measurer.TextHeight(kPreviewFont) + 1;
  heights.stats = measurer.TextHeight(kStatsFont) + 2;
  rows_ = LayoutOutlineRows(groups_, heights);
  // The list may have become shorter, so the old scroll position could lie past its end.
  scroll_ = ClampOutlineScroll(scroll_, OutlineContentHeight(rows_), PanelHeight());
  ++rebuildCount_;
  Refresh(false);
}

bool CChapterOutlinePanel::ScrollByWheel(int delta) {
  if (!expanded_) return false;
  // wheel_ may return 0 for a small delta. The wheel event still counts as used, so it does not
  // scroll something else while the drawer is open.
  const int change = wheel_.Apply(delta);
  if (change != 0) {
    scroll_ = ClampOutlineScroll(scroll_ + change, OutlineContentHeight(rows_), PanelHeight());
    Refresh(false);
  }
  return true;
}

::ui::Rect CChapterOutlinePanel::CardOnScreen(size_t row) const {
  // Card rectangles are in list coordinates. Subtracting the scroll gives the panel position, and
  // subtracting windowTop_ gives the window position, which is then scaled. A card top of 300 with
  // a scroll of 120 at 144 dpi lands at 270 when the drawer is open. A row out of range makes at()
  // throw.
  const ::ui::Rect& c = rows_.at(row).card;
  return {M(c.left), M(c.top - scroll_ - windowTop_), M(c.right), M(c.bottom - scroll_ - windowTop_)};
}

::ui::Rect CChapterOutlinePanel::TabOnScreen() const {
  // The tab does not move with the list, so the scroll plays no part here.
  const ::ui::Rect t = OutlineTabRect(visibleWidth_, PanelHeight());
  return {M(t.left), M(t.top - windowTop_), M(t.right), M(t.bottom - windowTop_)};
}

::ui::Point CChapterOutlinePanel::ToPanel(const wxPoint& point) const {
  const int dpi = platform::CurrentDpi() > 0 ? platform::CurrentDpi() : 96;
  // windowTop_ is in panel units, so it is added after the scaling.
  return {::ui::MulDiv(point.x, 96, dpi), ::ui::MulDiv(point.y, 96, dpi) + windowTop_};
}

// Takes a point in panel coordinates and adds the scroll to compare it with the cards. Returns -1
// between cards, beyond the list and while the drawer is closed.
int CChapterOutlinePanel::HitTestRow(::ui::Point p) const {
  if (!expanded_) return -1;
  const ::ui::Point content{p.x, p.y + scroll_};
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].card.Contains(content)) return static_cast<int>(i);
  }
  return -1;
}

void CChapterOutlinePanel::OnSlideTimer(wxTimerEvent&) {
  const int target = expanded_ ? kOutlinePanelWidth : 0;
  const std::uint64_t elapsed = NowMs() - slideStartMs_;
  // The elapsed time is capped at 1000 ms before it is narrowed to 32 bits, so a long stall cannot
  // wrap around to a small value.
  visibleWidth_ = OutlineSlideWidth(slideStartWidth_, target, static_cast<std::uint32_t>(std::min<std::uint64_t>(elapsed, 1000)));
  if (visibleWidth_ == target && elapsed >= static_cast<std::uint64_t>(kOutlineSlideMs)) slideTimer_.Stop();
  UpdateWindowShape();
  Refresh(false);
}

void CChapterOutlinePanel::OnRebuildTimer(wxTimerEvent&) {
  rebuildTimer_.Stop();
  // The drawer may have closed, or been rebuilt by opening, since the timer was started, and then
  // there is nothing to do.
  if (expanded_ && dirty_) Rebuild();
}

// The tab is tested first because it works in both states. The scroll thumb comes before the
// cards, so a press on it never picks up a card. A press on a card just records it; OnMotion
// decides whether it becomes a drag, and OnUp acts on it.
void CChapterOutlinePanel::OnDown(wxMouseEvent& event) {
  const ::ui::Point p = ToPanel(event.GetPosition());
  if (OutlineTabRect(visibleWidth_, PanelHeight()).Contains(p)) {
    SetExpanded(!expanded_);
    return;
  }
  if (!expanded_) return;
  const auto thumb = OutlineThumbRect(PanelHeight(), OutlineContentHeight(rows_), scroll_, visibleWidth_);
  // The thumb can be grabbed up to 4 units beyond either side, as it is narrow. There may be no
  // thumb at all.
  if (thumb && ::ui::Rect{thumb->left - 4, thumb->top, thumb->right + 4, thumb->bottom}.Contains(p)) {
    thumbDragging_ = true;
    // Remembers where in the thumb the press landed, so the thumb does not jump to the pointer on
    // the first move.
    thumbGrab_ = p.y - thumb->top;
    platform::ui::CaptureMouseIfShown(*this);
    Refresh(false);
    return;
  }
  const int row = HitTestRow(p);
  if (row < 0) return;
  pressedRow_ = row;
  pressPoint_ = lastPoint_ = p;
  // The distance from the card's top to the pointer: with a scroll of 100, a press at 60 and a
  // card top of 140, it is 20. Draw uses it to hold the floating card at the same spot under the
  // pointer.
  grabOffset_ = scroll_ + p.y - rows_[static_cast<size_t>(row)].card.top;
  dragging_ = false;
  dropIndex_ = -1;
  platform::ui::CaptureMouseIfShown(*this);
}

void CChapterOutlinePanel::OnMotion(wxMouseEvent& event) {
  const ::ui::Point p = ToPanel(event.GetPosition());
  if (thumbDragging_) {
    scroll_ = OutlineScrollForThumb(p.y, thumbGrab_, PanelHeight(), OutlineContentHeight(rows_));
    Refresh(false);
    return;
  }
  if (pressedRow_ >= 0 && event.LeftIsDown() && !dragging_) {
    // A small slip of the hand still counts as a click: 4 units in either direction do not start a
    // drag, 5 do. The front matter card cannot be dragged.
    const bool moved = std::abs(p.x - pressPoint_.x) > 4 || std::abs(p.y - pressPoint_.y) > 4;
    if (moved && !groups_[static_cast<size_t>(pressedRow_)].frontMatter) dragging_ = true;
  }
  if (dragging_) {
    lastPoint_ = p;
    // The scroll is added because the drop position is looked up among cards in list coordinates.
    dropIndex_ = OutlineDropIndex(rows_, p.y + scroll_);
    Refresh(false);
    return;
  }
  const bool tab = OutlineTabRect(visibleWidth_, PanelHeight()).Contains(p);
  const int row = HitTestRow(p);
  // Repaints only when the hover really changes, not on every mouse move.
  if (tab != hoverTab_ || row != hoverRow_) {
    hoverTab_ = tab;
    hoverRow_ = row;
    Refresh(false);
  }
}

void CChapterOutlinePanel::OnLeave(wxMouseEvent&) {
  if (hoverTab_ || hoverRow_ >= 0) {
    hoverTab_ = false;
    hoverRow_ = -1;
    Refresh(false);
  }
}

void CChapterOutlinePanel::OnUp(wxMouseEvent& event) {
  if (HasCapture()) ReleaseMouse();
  if (thumbDragging_) {
    thumbDragging_ = false;
    Refresh(false);
    return;
  }
  if (pressedRow_ < 0) return;
  // The press is copied and cleared before the document is called, so an update that comes back
  // into the panel finds no drag in progress.
  const int pressed = pressedRow_;
  const bool wasDragging = dragging_;
  const int drop = dropIndex_;
  pressedRow_ = -1;
  dragging_ = false;
  dropIndex_ = -1;
  // A rebuild may have shortened the list while the button was down, so the pressed index is
  // checked again.
  if (document_ && pressed < static_cast<int>(groups_.size())) {
    // A copy, not a reference: the calls below change the document, and a rebuild that follows
    // from them replaces groups_.
    const app::OutlineChapter group = groups_[static_cast<size_t>(pressed)];
    if (wasDragging) {
      // Without a target the drop changes nothing, and the document is not called.
      if (const auto target = OutlineMoveTarget(groups_, pressed, drop)) document_->ReorderBlocks(group.blockIds, *target);
    } else if (HitTestRow(ToPanel(event.GetPosition())) == pressed) {
      // Reached only if the button was released on the card it was pressed on, so sliding off a
      // card cancels the click.
      document_->SelectBlock(group.firstBlockId);
      // The chapter opens at the top of the block view, not wherever
      // scrolling the block into view would leave it.
      auto* view = dynamic_cast<CBrindlecastView*>(GetParent());
      // The cast gives null if the parent is some other window; the block is then selected without
      // scrolling.
      if (view && view->BlockPane()) view->BlockPane()->ScrollBlockToTop(group.firstBlockId);
    }
  }
  Refresh(false);
}

void CChapterOutlinePanel::OnWheel(wxMouseEvent& event) {
  // An unused wheel event is skipped, so wxWidgets goes on handling it elsewhere.
  if (!ScrollByWheel(event.GetWheelRotation())) event.Skip();
}

// The capture is already gone here, so it is not released. The drag is given up without moving a
// chapter.
void CChapterOutlinePanel::OnCaptureLost(wxMouseCaptureLostEvent&) {
  pressedRow_ = -1;
  dragging_ = false;
  dropIndex_ = -1;
  thumbDragging_ = false;
  Refresh(false);
}

void CChapterOutlinePanel::Draw(cairo_t* cr, int width, int height) {
  const double scale = static_cast<double>(platform::CurrentDpi() > 0 ? platform::CurrentDpi() : 96) / 96.0;
  cairo_save(cr);
  cairo_scale(cr, scale, scale);
  // With the scale and this shift in place, the rest of the method draws in panel coordinates,
  // whether the window shows the whole panel or just the tab.
  cairo_translate(cr, 0, -windowTop_);
  const int H = PanelHeight();
  ::ui::FillRect(cr, {0, 0, static_cast<int>(width / scale) + 1, H + static_cast<int>(height / scale)},
                 ::ui::MixWeighted(palette_.WindowBack, 13, palette_.PanelBack, 7));
  if (visibleWidth_ > 0) {
    ::ui::FillRect(cr, {visibleWidth_ - 1, 0, visibleWidth_, H}, palette_.Border);
    cairo_save(cr);
    // The cards are not squeezed during the slide. They keep their full layout, and this clip
    // shows as much as has slid out, leaving the border column free.
    cairo_rectangle(cr, 0, 0, visibleWidth_ - 1, H);
    cairo_clip(cr);
    for (size_t i = 0; i < rows_.size(); ++i) {
      const ::ui::Rect& card = rows_[i].card;
      // Cards wholly above or below the panel are skipped.
      if (card.bottom - scroll_ >= 0 && card.top - scroll_ <= H) DrawCard(cr, i, -scroll_, false);
    }
    if (dragging_ && pressedRow_ >= 0) {
      // The floating card's top follows the pointer. In the example at OnDown, 60 - 20 gives 40,
      // and the shift is 40 - 140 = -100, just the scroll, so the card starts out exactly over its
      // own place.
      const int top = lastPoint_.y - grabOffset_;
      DrawCard(cr, static_cast<size_t>(pressedRow_), top - rows_[static_cast<size_t>(pressedRow_)].card.top, true);
      // A drop index equal to the number of rows means after the last card. The line then goes 4
      // units below that card instead of 4 above the one at the index.
      const int lineY = dropIndex_ < static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(dropIndex_)].card.top - 4
                                                                     : rows_.back().card.bottom + 4;
      ::ui::FillRect(cr, {10, lineY - scroll_ - 1, visibleWidth_ - 10, lineY - scroll_ + 1}, palette_.Accent);
    }
    if (const auto thumb = OutlineThumbRect(H, OutlineContentHeight(rows_), scroll_, visibleWidth_)) {
      ::ui::FillRect(cr, {thumb->left, 4, thumb->right, H - 4},
                     ::ui::MixWeighted(palette_.WindowBack, 23, palette_.Text, 2));
      ::ui::FillRect(cr, *thumb,
                     ::ui::MixWeighted(palette_.Text, thumbDragging_ ? 60 : 42, palette_.WindowBack, thumbDragging_ ? 40 : 58));
    }
    cairo_restore(cr);
  }
  // The tab: square on the left, rounded on the right, with a chevron.
  const ::ui::Rect tab = OutlineTabRect(visibleWidth_, H);
  const bool lit = hoverTab_ || expanded_;
  const ::ui::ColorRef fill = lit ? ::ui::MixWeighted(palette_.Accent, 11, palette_.WindowBack, 9)
                                  : ::ui::MixWeighted(palette_.Text, 7, palette_.WindowBack, 43);
  const ::ui::ColorRef chevron = lit ? palette_.WindowBack : ::ui::MixWeighted(palette_.Text, 3, palette_.WindowBack, 2);
  cairo_save(cr);
  cairo_rectangle(cr, tab.left, tab.top, tab.Width() + 1, tab.Height() + 1);
  cairo_clip(cr);
  const double r = 6;
  // The shape starts 8 units left of the tab, so its left corners, with a radius of 6, fall
  // outside the clip and the tab's left edge looks square.
  const double l = tab.left - 8, t = tab.top, rr = tab.right + 1, b = tab.bottom + 1;
  cairo_new_sub_path(cr);
  cairo_arc(cr, rr - r, t + r, r, -M_PI / 2, 0);
  cairo_arc(cr, rr - r, b - r, r, 0, M_PI / 2);
  cairo_arc(cr, l + r, b - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, l + r, t + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  ::ui::SetSourceColor(cr, fill);
  cairo_fill(cr);
  cairo_restore(cr);
  const double cx = (tab.left + tab.right) / 2.0, cy = (tab.top + tab.bottom) / 2.0;
  // The sign mirrors the chevron: its tip lies at cx - 2, pointing left, while the drawer is open,
  // and at cx + 2 while it is closed.
  const double d = expanded_ ? 1 : -1;
  cairo_move_to(cr, cx + 2 * d, cy - 4);
  cairo_line_to(cr, cx - 2 * d, cy);
  cairo_line_to(cr, cx + 2 * d, cy + 4);
  ::ui::SetSourceColor(cr, chevron);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// `dy` shifts the card from list to panel coordinates. A dragged card is drawn twice: once in its
// place as a ghost, and once with `floating` set, which leaves out the hover and selection tests.
void CChapterOutlinePanel::DrawCard(cairo_t* cr, size_t index, int dy, bool floating) {
  const OutlineRow& row = rows_[index];
  const app::OutlineChapter& group = groups_[index];
  auto moved = [dy](::ui::Rect r) { return ::ui::Rect{r.left, r.top + dy, r.right, r.bottom + dy}; };
  bool current = false;
  if (!floating && document_ && document_->book.selectedBlockId != 0) {
    // The chapter holding the selected block is marked, whichever of its blocks that is. An id of
    // 0 means no selection and marks none.
    current = std::find(group.blockIds.begin(), group.blockIds.end(), document_->book.selectedBlockId) !=
              group.blockIds.end();
  }
  const bool hovered = !floating && !dragging_ && static_cast<int>(index) == hoverRow_;
  const bool ghost = static_cast<int>(index) == pressedRow_ && dragging_ && !floating;
  const OutlineCardColors colors = MakeOutlineCardColors(palette_, floating || hovered, ghost);
  const ::ui::Rect card = moved(row.card);
  ::ui::FillRect(cr, card, colors.fill);
  if (floating || current) {
    ::ui::FrameRect(cr, card, palette_.Accent);
    ::ui::FrameRect(cr, card.Inset(1, 1), palette_.Accent);
  } else {
    ::ui::FrameRect(cr, card, palette_.Border);
  }
  ::ui::DrawTextInRect(cr, kTitleFont, group.label, moved(row.titleRect), colors.title,
                       ::ui::kTextVCenter | ::ui::kTextEndEllipsis);
  if (!group.preview.empty()) {
    ::ui::DrawTextInRect(cr, kPreviewFont, group.preview, moved(row.previewRect), colors.preview,
                         ::ui::kTextWrap | ::ui::kTextWholeLines);
  }
  ::ui::DrawTextInRect(cr, kStatsFont, OutlineStatsText(group), moved(row.statsRect), colors.stats,
                       ::ui::kTextVCenter | ::ui::kTextEndEllipsis);
}

}  // namespace appui
