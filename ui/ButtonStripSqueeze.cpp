// Squeezing a left- or right-aligned button strip whose buttons do not fit:
// narrower gaps first, then cut flat texts, then trim the other buttons.
#include <algorithm>
#include <cstdint>

#include "ui/ButtonStrip.h"

namespace ui {
namespace {

enum class Give { kKeep, kCut, kSqueeze };

// Working copy of one visible button: widths change here and reach the button's rect only in the
// final layout. The pointers refer into `buttons`, which must not grow or shrink meanwhile.
struct Entry {
  StripButton* button;
  int width;
  int start;
  Give give;
  int floor;  // cuttable: the suffix's room (0 without); squeezable: the least width
  bool hasSuffix = false;
  bool shortTag = false;  // an arrow tag with a short label drops to its floor at once
};

// Counts one gap per button that still has width, matching the layout below: a gap at the aligned
// edge and one between neighbours. A button at 0 frees its gap as well.
long long Total(const std::vector<Entry>& entries, int g) {
  long long total = 0;
  for (const auto& e : entries) {
    if (e.width >= 1) total += e.width + g;
  }
  return total;
}

int CutRoom(const Entry& e) { return std::max(0, e.width - std::max(e.floor, 14)); }

// Cuts flat texts in proportion to how much each can give, then in order
// for what rounding left over.
void CutFlatTexts(std::vector<Entry>& entries, long long over) {
  long long room = 0;
  for (const auto& e : entries) {
    if (e.give == Give::kCut) room += CutRoom(e);
  }
  const long long take = std::min(over, room);
  if (room <= 0) return;
  long long left = take;
  for (auto& e : entries) {
    if (left <= 0) break;
    const int m = e.give == Give::kCut ? CutRoom(e) : 0;
    if (m <= 0) continue;
    // Rounded down, so the shares never add up to more than `take`. Rooms of 30, 20 and 10 with 20
    // to cut give 10, 6 and 3; the second loop takes the last pixel from the first text.
    const long long given = std::min({static_cast<long long>(m) * take / room, static_cast<long long>(m), left});
    e.width -= static_cast<int>(given);
    left -= given;
  }
  for (auto& e : entries) {
    if (left <= 0) break;
    if (e.give != Give::kCut) continue;
    const long long given = std::min<long long>(CutRoom(e), left);
    e.width -= static_cast<int>(given);
    left -= given;
  }
}

}  // namespace

void ButtonStripRenderer::Squeeze(const Rect& r) {
  const int W = r.Width();
  if (W < 1) return;
  std::vector<Entry> entries;
  bool closeGlyphs = false;
  int closeRight = 0;
  for (auto& button : buttons) {
    const auto& s = button.spec;
    if (!s.visible) continue;
    if (s.kind == kStripClose) {
      closeGlyphs = true;
      closeRight = std::max(closeRight, button.rect.right);
      // In a left-aligned strip the close glyphs stay where they are and are not counted; in a
      // right-aligned one they are laid out with the rest at their full width.
      if (alignment == kStripLeft) continue;
    }
    Entry e{&button, std::max(0, button.rect.Width()), 0, Give::kKeep, 0};
    e.start = e.width;
    switch (s.kind) {
      case kStripFlat:
      case kStripFlatMedium:
      case kStripTitle:
        e.give = Give::kCut;
        e.hasSuffix = !s.suffix.empty();
        e.floor = e.hasSuffix ? Measurer().TextWidth(MeasureFont(s), s.suffix) + 8 : 0;
        break;
      case kStripArrowTag: {
        e.give = Give::kSqueeze;
        const int height = button.rect.Height();
        e.floor = std::max(0, height - 8);
        if (!s.shortLabel.empty()) {
          e.shortTag = true;
          const int ends = (s.pointedLeft ? height / 2 : 0) + (s.pointedRight ? height / 2 : 0);
          // With height 24, both ends pointed and a short label 20 wide the floor is 12 + 12 + 20
          // + 8 = 52, above the plain 24 - 8 = 16.
          e.floor = std::max(e.floor, ends + Measurer().TextWidth(MeasureFont(s), s.shortLabel) + 8);
        }
        break;
      }
      case kStripNormal: case kStripPrimary: case kStripSecondary: case kStripBusy: case kStripMenu:
      case kStripIcon: case kStripSlider: case kStripDropDown:
        e.give = Give::kSqueeze;
        e.floor = 24;
        break;
      default: break;
    }
    entries.push_back(e);
  }

  int g = gap;
  const int leastGap = std::min(gap, 2);
  while (Total(entries, g) > W && g > leastGap) --g;
  if (Total(entries, g) > W) CutFlatTexts(entries, Total(entries, g) - W);
  if (Total(entries, g) > W) {
    // The proportional cut has run out of room. Each text drops to its suffix, or without one to 0
    // and out of the strip; `min` keeps a narrower text from growing.
    for (auto& e : entries) {
      if (e.give == Give::kCut) e.width = std::min(e.width, e.floor);
    }
  }
  if (long long over = Total(entries, g) - W; over > 0) {
    for (auto& e : entries) {
      if (over <= 0) break;
      if (e.give != Give::kSqueeze) continue;
      const int room = std::max(0, e.width - e.floor);
      // An ordinary button gives at most 16 pixels: 60 wide with floor 24 and 30 over, it gives 16
      // and leaves 14 to the next. A short tag gives all its room, which can take `over` below 0.
      const int given = e.shortTag ? room : static_cast<int>(std::min<long long>({room, 16, over}));
      e.width -= given;
      over -= given;
    }
  }
  // Dropping to the floors can free more than was needed. Texts with a suffix get it back in
  // order, up to their first width; texts dropped to 0 stay out.
  if (long long spare = W - Total(entries, g); spare > 0) {
    for (auto& e : entries) {
      if (spare <= 0) break;
      if (e.give != Give::kCut || !e.hasSuffix || e.width <= 0) continue;
      const int back = static_cast<int>(std::min<long long>(e.start - e.width, spare));
      if (back <= 0) continue;
      e.width += back;
      spare -= back;
    }
  }

  if (alignment == kStripLeft) {
    int x = r.left + g;
    for (auto& e : entries) {
      e.button->rect.left = x;
      e.button->rect.right = x + e.width;
      if (e.width > 0) x += e.width + g;
    }
    contentRight = closeGlyphs ? closeRight : (entries.empty() ? r.left + g : entries.back().button->rect.right);
    contentWidth = contentRight - r.left;
  } else {
    int x = r.right - g;
    // Moves only with buttons that have width, so one squeezed to 0 does not stretch the content.
    int lastLeft = r.right - g;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      it->button->rect.left = x - it->width;
      it->button->rect.right = x;
      if (it->width > 0) {
        lastLeft = x - it->width;
        x -= it->width + g;
      }
    }
    contentLeft = lastLeft;
    contentWidth = r.right - contentLeft;
  }
}

}  // namespace ui
