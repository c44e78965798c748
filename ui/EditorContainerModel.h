// The arithmetic of the themed editor container and of the prose editors'
// theme colours, kept free of windows so tests can run it directly.
#pragma once

#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/Theme.h"

namespace ui {

// The vertical bar of an editor: `displayLines` D, `linesOnScreen` L and the
// first visible display line F give maxPos D + L - 2 (so the last line can be
// scrolled to the top), pageSize max(L, 1) and pos F clamped.
struct EditorBarState {
  int maxPos = 0;
  int pageSize = 1;
  int pos = 0;
  bool wanted = false;
};
EditorBarState ComputeVerticalEditorBar(int displayLines, int linesOnScreen, int firstVisible);
// The horizontal bar: wanted when the client is narrower than the scroll width.
EditorBarState ComputeHorizontalEditorBar(int clientWidth, int scrollWidth, int xOffset);

// Where the container puts its children in a W × H client with bars B wide.
struct EditorContainerLayout {
  Rect editor;
  Rect vertBar;  // empty when the vertical bar is hidden
  Rect horzBar;  // empty when the horizontal bar is hidden
  Rect corner;
  bool cornerShown = false;
};
EditorContainerLayout LayoutEditorContainer(int width, int height, int barSize, bool vertShown, bool horzShown);

// The colours `ApplyEditorTheme` pushes into an editor.
struct EditorThemeColors {
  ColorRef text = 0;
  ColorRef back = 0;
  ColorRef selectionBack = 0;
  ColorRef marginBack = 0;
  ColorRef caretLineBack = 0;
  ColorRef inactiveSelectionBack = 0;
  ColorRef caret = 0;
};
EditorThemeColors ComputeEditorThemeColors(const ThemePalette& palette, ThemeIndex theme);
// The spelling squiggle's colour.
ColorRef SpellingSquiggleColor(ThemeIndex theme);

}  // namespace ui
