// The arithmetic of the chapter outline drawer: card rows, content height,
// scrolling, the tab and the scroll thumb, the slide, the wheel, and where a
// dragged chapter lands. Pixels at 96 dpi; callers scale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/ChapterOutline.h"
#include "ui/Geometry.h"
#include "ui/Theme.h"

namespace appui {

inline constexpr int kOutlinePanelWidth = 280;
inline constexpr int kOutlineTabWidth = 16;
inline constexpr int kOutlineTabHeight = 56;
inline constexpr int kOutlineSlideMs = 140;
inline constexpr int kOutlineWheelStep = 48;

struct OutlineRow {
  ::ui::Rect card;
  ::ui::Rect titleRect;
  ::ui::Rect previewRect;  // empty without a preview
  ::ui::Rect statsRect;
};

// Text heights of the three fonts: title + 2, one preview line + 1, statistics + 2.
struct OutlineTextHeights {
  int title = 17;
  int previewLine = 15;
  int stats = 14;
};

std::vector<OutlineRow> LayoutOutlineRows(const std::vector<app::OutlineChapter>& groups,
                                          const OutlineTextHeights& heights);
// 40 without rows, else the last card's bottom + 10.
int OutlineContentHeight(const std::vector<OutlineRow>& rows);
int ClampOutlineScroll(int scroll, int contentHeight, int clientHeight);
::ui::Rect OutlineTabRect(int visibleWidth, int clientHeight);
std::optional<::ui::Rect> OutlineThumbRect(int clientHeight, int contentHeight, int scroll, int visibleWidth);
// The scroll for a thumb dragged to pointer y.
int OutlineScrollForThumb(int pointerY, int thumbGrab, int clientHeight, int contentHeight);
// The slide's width `elapsedMs` after it began at `startWidth` (ease-out cubic).
int OutlineSlideWidth(int startWidth, int target, std::uint32_t elapsedMs);

// Wheel deltas turned into whole notches; the rest is kept.
struct OutlineWheel {
  int remainder = 0;
  // The change of scroll (negative scrolls up) for `delta`.
  int Apply(int delta);
};

// The row before which a card dragged to content y `contentY` lands.
int OutlineDropIndex(const std::vector<OutlineRow>& rows, int contentY);
// Where the pressed group's blocks go when dropped before row `drop`: the id
// of the block they follow (0 for the front); nullopt when nothing moves.
std::optional<std::uint32_t> OutlineMoveTarget(const std::vector<app::OutlineChapter>& groups, int pressed, int drop);

// "12,345 words · 3 blocks · 1 image".
std::u16string OutlineStatsText(const app::OutlineChapter& group);

// The colours of one card: the fill (SelectionBack for the dragged copy and
// the card under the pointer, PanelBack otherwise, faded toward WindowBack
// for the place a dragged card leaves), the title in Text, and the preview
// and statistics lines as Text blended into the fill (3/4 and 11/20 of it).
// Those two lines take a larger share of Text, in steps of 1/20, where the
// blend would read below 4.5:1 on the fill; the faded place keeps its blends.
struct OutlineCardColors {
  ::ui::ColorRef fill = 0;
  ::ui::ColorRef title = 0;
  ::ui::ColorRef preview = 0;
  ::ui::ColorRef stats = 0;
};
OutlineCardColors MakeOutlineCardColors(const ::ui::ThemePalette& palette, bool highlighted, bool ghost);

}  // namespace appui
