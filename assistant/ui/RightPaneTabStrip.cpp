// Layout, painting and mouse handling of the right-pane tab strip.
#include "assistant/ui/RightPaneTabStrip.h"

#include <wx/tooltip.h>

#include <cmath>

#include "platform/ui/MouseCapture.h"
#include "platform/ui/WxText.h"
#include "ui/DpiScale.h"
#include "ui/Drawing.h"
#include "ui/TextPainter.h"

namespace assistant::ui {
namespace {

using ::ui::ColorRef;
// Red sits in the lowest byte: 0xE8 is 232, 0xA0 is 160 and 0x40 is 64, so the hex digits read in
// the reverse of the usual RGB order.
constexpr ColorRef kBusyDot = 0x40A0E8;  // RGB(232, 160, 64)

// Sizes in this file are written for 96 dpi and converted at each use, so pixel values are not
// cached across a dpi change.
int S(int value96) { return ::ui::ScaleForDpi(value96); }

// The AI Rewrite tab's sparkle: a large and a small four-pointed star, in
// thousandths of the icon box.
std::vector<std::int16_t> SparkleGlyph() {
  // The list starts with the number of polygons; each polygon then gives its point count and its
  // x, y pairs. Two stars of eight points make 1 + 2 * (1 + 16) = 35 values.
  std::vector<std::int16_t> glyph = {2};
  const auto star = [&glyph](int left, int top, int right, int bottom) {
    const int cx = (left + right) / 2, cy = (top + bottom) / 2;
    // The waist points lie a ninth of the box from the centre, which makes the arms thin. The
    // large star has its centre at (395, 583) and offsets 78 and 74, so its upper right waist
    // point is (473, 509).
    const int ix = (right - left) / 9, iy = (bottom - top) / 9;
    glyph.push_back(8);
    // Tips and waist points alternate clockwise from the top; any other order would make the
    // outline cross itself.
    for (const auto& [x, y] : {std::pair{cx, top}, {cx + ix, cy - iy}, {right, cy}, {cx + ix, cy + iy},
                               {cx, bottom}, {cx - ix, cy + iy}, {left, cy}, {cx - ix, cy - iy}}) {
      glyph.push_back(static_cast<std::int16_t>(x));
      glyph.push_back(static_cast<std::int16_t>(y));
    }
  };
  star(41, 250, 750, 916);
  star(583, 41, 958, 416);
  return glyph;
}

// The Image tab's picture: a frame, a mountain and a sun, in thousandths of
// the icon box. The frame's inner edge runs the other way round, so that
// it stays open.
std::vector<std::int16_t> PictureGlyph() {
  // This count must match the polygons appended below: outer edge, inner edge, mountain and sun.
  std::vector<std::int16_t> glyph = {4};
  const auto polygon = [&glyph](std::initializer_list<std::pair<int, int>> points) {
    glyph.push_back(static_cast<std::int16_t>(points.size()));
    for (const auto& [x, y] : points) {
      glyph.push_back(static_cast<std::int16_t>(x));
      glyph.push_back(static_cast<std::int16_t>(y));
    }
  };
  polygon({{125, 166}, {875, 166}, {875, 833}, {125, 833}});
  polygon({{208, 250}, {208, 750}, {791, 750}, {791, 250}});
  polygon({{250, 708}, {416, 458}, {541, 583}, {625, 500}, {750, 708}});
  constexpr int kSunPoints = 12;
  // The sun's points are computed, so it writes its own count and pairs in the layout that the
  // lambda produces. Point 0 is (686, 374), and point 3, a quarter turn on, is (645, 415), below
  // the centre because y grows downwards.
  glyph.push_back(kSunPoints);
  for (int i = 0; i < kSunPoints; ++i) {
    const double angle = 2 * M_PI * i / kSunPoints;
    glyph.push_back(static_cast<std::int16_t>(std::lround(645 + 41 * std::cos(angle))));
    glyph.push_back(static_cast<std::int16_t>(std::lround(374 + 41 * std::sin(angle))));
  }
  return glyph;
}

// Indexed by tab number, in step with icons_. Entry 0 has no file, so LoadIcons starts at 1 and
// never builds a path from the null pointer.
constexpr const char* kIconFiles[7] = {nullptr, "writing.png", "img_ai.png", "agent.png",
                                       "script-run.png", "chat.png", "thesaurus.png"};

// Expects an empty cairo path, since cairo_arc would draw a line from a current point to the arc's
// start. cairo_fill clears the path again.
void FillCircle(cairo_t* cr, double cx, double cy, double diameter, ColorRef colour) {
  cairo_set_source_rgb(cr, ::ui::RedOf(colour) / 255.0, ::ui::GreenOf(colour) / 255.0, ::ui::BlueOf(colour) / 255.0);
  cairo_arc(cr, cx, cy, diameter / 2.0, 0, 2 * M_PI);
  cairo_fill(cr);
}

}  // namespace

// SetTabs supplies the tabs, and RecalcLayout turns them into slots_, which shares its indexes
// with tabs_. SlotRect and CloseBoxRect convert slots to client pixels for both painting and hit
// testing, so what is drawn and what is clickable stay aligned. The mouse handlers keep hover and
// press state, and a completed click reports through onSelect or onClose. The measurer is held by
// reference and must outlive the strip.
CRightPaneTabStrip::CRightPaneTabStrip(wxWindow* parent, wxWindowID id, const ::ui::TextMeasurer& measurer)
    : CairoWindow(parent, id), measurer_(measurer), palette_(::ui::GetThemePalette(1)) {
  SetName("RightPaneTabStrip");
  Bind(wxEVT_SIZE, &CRightPaneTabStrip::OnSize, this);
  Bind(wxEVT_MOTION, &CRightPaneTabStrip::OnMotion, this);
  Bind(wxEVT_LEAVE_WINDOW, &CRightPaneTabStrip::OnLeave, this);
  Bind(wxEVT_LEFT_DOWN, &CRightPaneTabStrip::OnDown, this);
  Bind(wxEVT_LEFT_UP, &CRightPaneTabStrip::OnUp, this);
  // wxWidgets requires a window that captures the mouse to handle this event. Forgetting the press
  // keeps a later button release from counting as a click.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    pressed_ = -1;
    pressedClose_ = false;
  });
}

CRightPaneTabStrip::~CRightPaneTabStrip() { ReleaseIcons(); }

void CRightPaneTabStrip::ReleaseIcons() {
  // The loop takes each pointer by reference so that the null is stored in the array; Draw then
  // sees no icon, and a second release does nothing.
  for (cairo_surface_t*& icon : icons_) {
    if (icon) cairo_surface_destroy(icon);
    icon = nullptr;
  }
}

void CRightPaneTabStrip::LoadIcons(const std::filesystem::path& folder) {
  // Releasing first frees the surfaces of an earlier load and keeps an old icon from surviving
  // when the new folder lacks that file.
  ReleaseIcons();
  for (size_t tab = 1; tab < icons_.size(); ++tab) {
    cairo_surface_t* icon = cairo_image_surface_create_from_png((folder / kIconFiles[tab]).c_str());
    // cairo returns an error surface, not null, for a missing or unreadable file, so the status
    // decides. A rejected surface still has to be destroyed.
    if (cairo_surface_status(icon) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(icon) > 0) {
      icons_[tab] = icon;
    } else {
      cairo_surface_destroy(icon);
    }
  }
  Refresh(false);
}

::ui::FontSpec CRightPaneTabStrip::NormalFont() const { return {"Segoe UI", S(13), 400}; }
::ui::FontSpec CRightPaneTabStrip::ActiveFont() const { return {"Segoe UI", S(13), 600}; }

void CRightPaneTabStrip::SetTabs(const RightPaneTabState& state, std::vector<RightPaneTab> tabs) {
  // Unchanged input returns early, which keeps the hover and an ongoing press. An empty list is
  // let through even when nothing changed.
  if (state == state_ && tabs == tabs_ && !tabs_.empty()) return;
  state_ = state;
  tabs_ = std::move(tabs);
  // These are indexes into the old list and could point at another tab, or past the end, in the
  // new one. The highlight comes back with the next mouse move.
  hovered_ = pressed_ = -1;
  hoverClose_ = false;
  RecalcLayout();
  Refresh(false);
}

void CRightPaneTabStrip::SetTheme(::ui::ThemeIndex theme, const ::ui::ThemePalette& palette) {
  theme_ = theme;
  palette_ = palette;
  Refresh(false);
}

void CRightPaneTabStrip::RecalcLayout() {
  // Measured in the active tab's heavier font, so that any tab keeps its
  // whole caption when it becomes the active one.
  const ::ui::FontSpec font = ActiveFont();
  // The width is reduced by the S(8) that SlotRect later adds to each slot as the left margin.
  // Scaling 96 yields the current dpi, which is what the metrics are asked for.
  slots_ = LayoutRightPaneTabs(tabs_, state_.activeTab, GetClientSize().x - S(8), ScaledTabMetrics(::ui::ScaleForDpi(96)),
                               [&](const RightPaneTab& tab) {
                                 return measurer_.TextWidth(font, RightPaneTabName(tab.tab, state_.editorKind));
                               });
  UpdateTooltip();
}

// Call this after hovered_ or slots_ changes, since the tip depends on both: a resize can hide or
// reveal the caption under a still pointer.
void CRightPaneTabStrip::UpdateTooltip() {
  // A tab without its caption shows it as a tooltip while the pointer is over it.
  const std::u16string tip = TooltipAt(hovered_);
  if (tip.empty()) {
    UnsetToolTip();
  } else {
    SetToolTip(platform::ui::ToWx(tip));
  }
}

std::u16string CRightPaneTabStrip::TooltipAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= slots_.size()) return {};
  const RightPaneTabSlot& slot = slots_[static_cast<size_t>(index)];
  if (!slot.visible || slot.labelShown) return {};
  return RightPaneTabName(tabs_[static_cast<size_t>(index)].tab, state_.editorKind);
}

::ui::Rect CRightPaneTabStrip::SlotRect(size_t index) const {
  if (index >= slots_.size() || !slots_[index].visible) return {};
  const RightPaneTabSlot& slot = slots_[index];
  // Slots are laid out from zero, so the left margin is added here. The rectangle runs to the
  // bottom edge, which lets the active tab cover the strip's bottom line.
  return {slot.left + S(8), S(6), slot.right + S(8), GetClientSize().y};
}

::ui::Rect CRightPaneTabStrip::CloseBoxRect(size_t index) const {
  if (index >= tabs_.size() || !tabs_[index].closable) return {};
  const ::ui::Rect tab = SlotRect(index);
  if (tab.IsEmpty()) return {};
  const int size = S(16);
  const int top = (tab.top + tab.bottom - size) / 2;
  // With a caption the box sits near the right edge; without one it is centred in the tab. At 96
  // dpi, a captioned tab ending at x = 200 has its box from 174 to 190.
  const int left = slots_[index].labelShown ? tab.right - S(10) - size : (tab.left + tab.right - size) / 2;
  return {left, top, left + size, top + size};
}

int CRightPaneTabStrip::HitTest(wxPoint point) const {
  for (size_t i = 0; i < slots_.size(); ++i) {
    const ::ui::Rect r = SlotRect(i);
    // The right edge is exclusive, so touching tabs never both match. There is no lower limit:
    // while the mouse is captured, a point below the strip still hits the tab above it. Disabled
    // tabs are returned too, and callers check for them.
    if (!r.IsEmpty() && point.y >= r.top && point.x >= r.left && point.x < r.right) return static_cast<int>(i);
  }
  return -1;
}

bool CRightPaneTabStrip::OnCloseBox(wxPoint point) const {
  for (size_t i = 0; i < tabs_.size(); ++i) {
    const ::ui::Rect box = CloseBoxRect(i);
    if (!box.IsEmpty() && point.x >= box.left && point.x < box.right && point.y >= box.top && point.y < box.bottom)
      return true;
  }
  return false;
}

void CRightPaneTabStrip::Draw(cairo_t* cr, int width, int height) {
  // The strip is a darkened StripBack, so the active tab, filled with the plain colour, stands out
  // as raised.
  const ColorRef back = ::ui::MultiplyColor(palette_.StripBack, ::ui::IsDarkTheme(theme_) ? 195 / 255.0f : 239 / 255.0f);
  ::ui::FillRect(cr, {0, 0, width, height}, back);
  ::ui::FillRect(cr, {0, height - 1, width, height}, palette_.ToolbarLine);
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i].visible) continue;
    const RightPaneTab& tab = tabs_[i];
    const ::ui::Rect r = SlotRect(i);
    if (tab.separatorAfter) {
      // Half a pixel is added so that a one-pixel line falls on a pixel column instead of blurring
      // over two. At 96 dpi a tab ending at 100 gets its line at 106.5.
      const double x = r.right + S(13) / 2 + 0.5;
      ::ui::DrawLine(cr, x, S(14), x, height - S(8), palette_.ToolbarLine);
    }
    const bool active = tab.tab == state_.activeTab;
    // The active fill covers the bottom line, joining the tab to the area below. The hover fill
    // stops one pixel short and leaves the line visible.
    if (active) {
      ::ui::FillRect(cr, r, palette_.StripBack);
      ::ui::FillRect(cr, {r.left, r.top, r.left + 1, r.bottom}, palette_.InputBorder);
      ::ui::FillRect(cr, {r.right - 1, r.top, r.right, r.bottom}, palette_.InputBorder);
      ::ui::FillRect(cr, {r.left, r.top, r.right, r.top + 2}, palette_.Accent);
    } else if (static_cast<int>(i) == hovered_ && tab.enabled) {
      ::ui::FillRect(cr, {r.left, r.top, r.right, r.bottom - 1}, palette_.SelectionBack);
    }
    const ColorRef text = active ? palette_.Caret : tab.enabled ? palette_.ControlText : palette_.SecondaryText;
    const int box = S(18);
    const int boxTop = (r.top + r.bottom - box) / 2;
    const int boxLeft = slots_[i].labelShown ? r.left + S(14) : (r.left + r.right - box) / 2;
    if (tab.tab != righttabs::kEditor) {
      // The range check protects the array index. Tab 0 passes it but has no loaded icon.
      cairo_surface_t* icon = tab.tab >= 0 && tab.tab < 7 ? icons_[static_cast<size_t>(tab.tab)] : nullptr;
      // A loaded icon wins over the built-in glyph. Disabled icons are faded, while a glyph shows
      // the disabled state through the text colour.
      if (icon) {
        ::ui::DrawIconBitmap(cr, icon, boxLeft, boxTop, boxLeft + box, boxTop + box, ::ui::IsDarkTheme(theme_),
                             tab.enabled ? 1.0f : 0.35f);
      } else if (tab.tab == righttabs::kImage || tab.tab == righttabs::kRewrite) {
        ::ui::DrawVectorGlyph(cr, {boxLeft, boxTop, boxLeft + box, boxTop + box},
                              tab.tab == righttabs::kImage ? PictureGlyph() : SparkleGlyph(), text);
      }
      // The dot is centred on the icon box's top right corner, so half of it reaches beyond the
      // box on either side.
      if (tab.busy) FillCircle(cr, boxLeft + box, boxTop, S(7), kBusyDot);
    }
    if (slots_[i].labelShown) {
      const int textLeft = tab.tab == righttabs::kEditor ? r.left + S(14) : boxLeft + box + S(8);
      // A closable tab gives up room for its close box. At 96 dpi the text ends 36 pixels before
      // the right edge and the box begins 26 before it, leaving a gap of 10.
      const int textRight = r.right - S(14) - (tab.closable ? S(16) + S(6) : 0);
      ::ui::DrawTextInRect(cr, active ? ActiveFont() : NormalFont(), RightPaneTabName(tab.tab, state_.editorKind),
                           {textLeft, r.top, textRight, r.bottom}, text, ::ui::kTextVCenter | ::ui::kTextEndEllipsis);
    }
    if (tab.closable) {
      const ::ui::Rect close = CloseBoxRect(i);
      // hoverClose_ does not say which tab is meant, so the highlight applies to every close box
      // drawn.
      if (hoverClose_) ::ui::FillRect(cr, close, palette_.SelectionBack);
      const ColorRef cross = hoverClose_ ? palette_.Caret : palette_.ControlText;
      const int inset = S(4);
      ::ui::DrawLine(cr, close.left + inset, close.top + inset, close.right - inset, close.bottom - inset, cross, 1.5);
      ::ui::DrawLine(cr, close.right - inset, close.top + inset, close.left + inset, close.bottom - inset, cross, 1.5);
    }
  }
}

void CRightPaneTabStrip::OnSize(wxSizeEvent& event) {
  // Skipping lets other size handlers run as well.
  event.Skip();
  RecalcLayout();
  Refresh(false);
}

void CRightPaneTabStrip::OnMotion(wxMouseEvent& event) {
  const bool close = OnCloseBox(event.GetPosition());
  // Over the close box no tab counts as hovered, so only the box lights up and the caption tooltip
  // goes away.
  const int hovered = close ? -1 : HitTest(event.GetPosition());
  if (hovered != hovered_ || close != hoverClose_) {
    hovered_ = hovered;
    hoverClose_ = close;
    UpdateTooltip();
    Refresh(false);
  }
}

void CRightPaneTabStrip::OnLeave(wxMouseEvent&) {
  if (hovered_ == -1 && !hoverClose_) return;
  hovered_ = -1;
  hoverClose_ = false;
  UpdateTooltip();
  Refresh(false);
}

void CRightPaneTabStrip::OnDown(wxMouseEvent& event) {
  pressed_ = -1;
  pressedClose_ = OnCloseBox(event.GetPosition());
  if (!pressedClose_) {
    const int hit = HitTest(event.GetPosition());
    // A disabled tab is never recorded as pressed, so releasing over it selects nothing.
    if (hit >= 0 && tabs_[static_cast<size_t>(hit)].enabled) pressed_ = hit;
  }
  // Capture brings the release here even when the pointer has left the strip, so a press cannot
  // stay pending.
  if ((pressedClose_ || pressed_ >= 0)) platform::ui::CaptureMouseIfShown(*this);
}

void CRightPaneTabStrip::OnUp(wxMouseEvent& event) {
  if (HasCapture()) ReleaseMouse();
  // The press is copied and cleared before any handler runs, so a handler that changes the tabs
  // finds no press in progress.
  const int pressed = pressed_;
  const bool pressedClose = pressedClose_;
  pressed_ = -1;
  pressedClose_ = false;
  const bool overClose = OnCloseBox(event.GetPosition());
  if (pressedClose) {
    if (overClose && onClose) onClose();
    return;
  }
  // A click counts only when it is released on the tab where it began; sliding onto a close box
  // cancels it. The index is still valid because SetTabs resets pressed_ when it replaces the
  // list.
  if (pressed < 0 || overClose || HitTest(event.GetPosition()) != pressed) return;
  // Copied by value, because the handler may call SetTabs and replace tabs_.
  const righttabs::Tab tab = tabs_[static_cast<size_t>(pressed)].tab;
  if (tab != state_.activeTab && onSelect) onSelect(tab);
}

}  // namespace assistant::ui
