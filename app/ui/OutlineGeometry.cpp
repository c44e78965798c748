// Card layout, scrolling, slide and drop arithmetic of the outline drawer.
#include "app/ui/OutlineGeometry.h"

#include <algorithm>
#include <cmath>

#include "app/StatusTexts.h"

namespace appui {

// Stacks chapters into cards and does the drawer's scroll, slide, drop and colour sums. The rows
// from LayoutOutlineRows give the content height, which bounds the scroll and sizes the thumb. A
// drag goes through OutlineDropIndex, whose row number OutlineMoveTarget turns into a block id, so
// rows and groups must match index for index. Only OutlineWheel keeps state between calls.
std::vector<OutlineRow> LayoutOutlineRows(const std::vector<app::OutlineChapter>& groups,
                                          const OutlineTextHeights& h) {
  std::vector<OutlineRow> rows;
  int y = 10;
  for (const app::OutlineChapter& group : groups) {
    OutlineRow row;
    row.titleRect = {18, y + 8, 256, y + 8 + h.title};
    int below = row.titleRect.bottom;
    // Without a preview the statistics move up under the title: with the default heights the first
    // card ends at 61 instead of 110.
    if (!group.preview.empty()) {
      row.previewRect = {18, below + 4, 256, below + 4 + 3 * h.previewLine};
      below = row.previewRect.bottom;
    }
    row.statsRect = {18, below + 4, 256, below + 4 + h.stats};
    row.card = {10, y, kOutlinePanelWidth - 6 - 10, row.statsRect.bottom + 8};
    rows.push_back(row);
    y = row.card.bottom + 8;
  }
  return rows;
}

int OutlineContentHeight(const std::vector<OutlineRow>& rows) { return rows.empty() ? 40 : rows.back().card.bottom + 10; }

int ClampOutlineScroll(int scroll, int contentHeight, int clientHeight) {
  // The inner max keeps the upper bound at 0 for short content, since std::clamp needs its bounds
  // in order.
  return std::clamp(scroll, 0, std::max(0, contentHeight - clientHeight));
}

::ui::Rect OutlineTabRect(int visibleWidth, int clientHeight) {
  const int half = clientHeight / 2;
  const int top = half <= 28 ? 0 : half - 28;
  return {visibleWidth, top, visibleWidth + kOutlineTabWidth, top + kOutlineTabHeight};
}

std::optional<::ui::Rect> OutlineThumbRect(int H, int C, int scroll, int visibleWidth) {
  if (H >= C) return std::nullopt;
  int track = H - 8;
  if (track < 2) track = 1;
  // For H 208 and C 400 the track is 200 and the length 104; scroll 96 of 192 puts the thumb 48
  // down its 96 of free track.
  const int length = std::max(28, H * track / C);
  const int range = C - H;
  const int top = range < 1 ? 0 : (track - length) * scroll / range;
  return ::ui::Rect{visibleWidth - 13, 4 + top, visibleWidth - 6, 4 + top + length};
}

int OutlineScrollForThumb(int pointerY, int thumbGrab, int H, int C) {
  const int range = C - H;
  if (range < 1) return 0;
  int track = H - 8;
  if (track < 2) track = 1;
  const int length = std::max(28, H * track / C);
  int d = track - length;
  // The minimum thumb length can use up a short track, so this keeps the divisor below positive.
  if (d < 2) d = 1;
  return ClampOutlineScroll((pointerY - thumbGrab - 4) * range / d, C, H);
}

int OutlineSlideWidth(int startWidth, int target, std::uint32_t elapsedMs) {
  if (elapsedMs >= static_cast<std::uint32_t>(kOutlineSlideMs)) return target;
  // t is the share of time left: from 0 to 280, 70 ms gives t 0.5 and a width of 245.
  const double t = 1.0 - static_cast<double>(elapsedMs) / kOutlineSlideMs;
  return startWidth + static_cast<int>((1.0 - t * t * t) * (target - startWidth));
}

int OutlineWheel::Apply(int delta) {
  // A turn of direction drops the kept part, so the new direction need not first work it off.
  if (remainder != 0 && ((delta > 0) != (remainder > 0))) remainder = 0;
  const int sum = remainder + delta;
  // Two deltas of 80 give 0, then one notch with 40 kept.
  remainder = sum % 120;
  return -(sum / 120) * kOutlineWheelStep;
}

int OutlineDropIndex(const std::vector<OutlineRow>& rows, int contentY) {
  for (size_t i = 0; i < rows.size(); ++i) {
    // A pointer exactly on a card's middle counts as past it.
    if ((rows[i].card.top + rows[i].card.bottom) / 2 > contentY) return static_cast<int>(i);
  }
  return static_cast<int>(rows.size());
}

std::optional<std::uint32_t> OutlineMoveTarget(const std::vector<app::OutlineChapter>& groups, int pressed, int drop) {
  if (pressed < 0 || pressed >= static_cast<int>(groups.size())) return std::nullopt;
  if (groups[static_cast<size_t>(pressed)].frontMatter) return std::nullopt;
  // Drop counts rows with the pressed card still in place, so both its own index and the next one
  // leave it where it is.
  if (drop < 0 || drop == pressed || drop == pressed + 1) return std::nullopt;
  // Nothing may land ahead of front matter.
  if (drop == 0 && !groups.empty() && groups[0].frontMatter) return std::nullopt;
  if (drop == 0) return 0u;
  // Drop may be at most the group count, which means after the last group.
  const auto& before = groups[static_cast<size_t>(drop - 1)].blockIds;
  return before.empty() ? 0u : before.back();
}

std::u16string OutlineStatsText(const app::OutlineChapter& group) {
  std::u16string text = app::FormatWithThousands(group.wordCount) + u" words \u00B7 " +
                        app::FormatWithThousands(group.blockCount) + u" blocks";
  if (group.imageCount > 0) {
    text += u" \u00B7 " + app::FormatWithThousands(group.imageCount) + (group.imageCount == 1 ? u" image" : u" images");
  }
  return text;
}

namespace {

// Text blended into the fill at `twentieths` of 20, or at the least larger
// share that reads as body text on it.
::ui::ColorRef ReadableBlend(::ui::ColorRef text, int twentieths, ::ui::ColorRef fill) {
  for (int p = twentieths; p < 20; ++p) {
    const ::ui::ColorRef blended = ::ui::MixWeighted(text, p, fill, 20 - p);
    if (::ui::ContrastRatio(blended, fill) >= ::ui::kBodyTextContrast) return blended;
  }
  // Plain text is the last resort, even if it misses the contrast too.
  return text;
}

}  // namespace

OutlineCardColors MakeOutlineCardColors(const ::ui::ThemePalette& palette, bool highlighted, bool ghost) {
  OutlineCardColors c;
  c.fill = highlighted ? palette.SelectionBack : palette.PanelBack;
  if (ghost) {
    // Order matters: the title mixes in this faded fill, and the other two lines mix in that
    // title.
    c.fill = ::ui::MixWeighted(palette.WindowBack, 11, c.fill, 9);
    c.title = ::ui::MixWeighted(c.fill, 11, palette.Text, 9);
    c.preview = ::ui::MixWeighted(c.title, 15, c.fill, 5);
    c.stats = ::ui::MixWeighted(c.title, 11, c.fill, 9);
    return c;
  }
  c.title = palette.Text;
  c.preview = ReadableBlend(palette.Text, 15, c.fill);
  c.stats = ReadableBlend(palette.Text, 11, c.fill);
  return c;
}

}  // namespace appui
