/*
 * Works out scroll bar states, part rectangles and colours for an editor container from plain
 * numbers and a palette, keeping no state. The bar functions only report whether a bar is wanted.
 * The layout takes the shown bars as input, so that decision is made between the two calls.
 */
#include "ui/EditorContainerModel.h"

#include <algorithm>

namespace ui {

EditorBarState ComputeVerticalEditorBar(int displayLines, int linesOnScreen, int firstVisible) {
  EditorBarState s;
  s.maxPos = std::max(displayLines + linesOnScreen - 2, 0);
  s.pageSize = std::max(linesOnScreen, 1);
  // 100 lines with 30 on screen give a `maxPos` of 128 and a last position of 99, so the last line
  // can be scrolled to the top.
  s.pos = std::clamp(firstVisible, 0, std::max(0, s.maxPos - s.pageSize + 1));
  s.wanted = displayLines > 1;
  return s;
}

EditorBarState ComputeHorizontalEditorBar(int clientWidth, int scrollWidth, int xOffset) {
  EditorBarState s;
  s.maxPos = scrollWidth >= 2 ? scrollWidth - 1 : 0;
  s.pageSize = std::max(clientWidth, 1);
  // A text 500 wide in a view of 200 stops at 499 - 200 + 1 = 300, where both right edges meet.
  s.pos = std::clamp(xOffset, 0, std::max(0, s.maxPos - s.pageSize + 1));
  s.wanted = clientWidth < scrollWidth;
  return s;
}

EditorContainerLayout LayoutEditorContainer(int width, int height, int barSize, bool vertShown, bool horzShown) {
  EditorContainerLayout l;
  // Before the container has its size (0 × 0 while it is being created) the
  // bars take what room there is and every part keeps a size of at least 0:
  // GTK refuses negative sizes.
  width = std::max(0, width);
  height = std::max(0, height);
  const int v = vertShown ? std::min(barSize, width) : 0;
  const int h = horzShown ? std::min(barSize, height) : 0;
  l.editor = {0, 0, width - v, height - h};
  if (v > 0) l.vertBar = {width - v, 0, width, height - h};
  if (h > 0) l.horzBar = {0, height - h, width - v, height};
  l.corner = {width - v, height - h, width, height};
  l.cornerShown = v > 0 && h > 0;
  return l;
}

EditorThemeColors ComputeEditorThemeColors(const ThemePalette& p, ThemeIndex theme) {
  EditorThemeColors c;
  c.text = p.EditorText;
  c.back = p.InputBack;
  c.caret = p.Caret;
  const bool dark = IsDarkTheme(theme);
  const ColorRef accent = p.Accent;
  const ColorRef back = p.InputBack;
  auto perChannel = [&](auto f) {
    return MakeColor(f(RedOf(accent), RedOf(back)), f(GreenOf(accent), GreenOf(back)), f(BlueOf(accent), BlueOf(back)));
  };
  c.selectionBack = dark ? accent : perChannel([](int a, int b) { return (a * 9 + b * 8) / 17; });
  // Held at 0 because `MakeColor` keeps only the low byte, so a negative value would wrap to a
  // bright one.
  c.marginBack = perChannel([](int, int b) { return std::max(b - 8, 0); });
  c.caretLineBack = perChannel([](int a, int b) { return (a * 26 + b * 229) / 255; });
  // A channel of 255 gives 230 + 25 = 255, so the dark themes' offset cannot overflow.
  c.inactiveSelectionBack = perChannel([dark](int, int b) { return b * 230 / 255 + (dark ? 25 : 0); });
  return c;
}

// Both are reds, since red is the low byte: 255 with 80 of green and blue, and a plain 220.
ColorRef SpellingSquiggleColor(ThemeIndex theme) { return IsDarkTheme(theme) ? 0x5050FF : 0x0000DC; }

}  // namespace ui
