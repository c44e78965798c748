// Colour and geometry rules of the small themed controls: button faces,
// drop-down faces, the status panel with its marquee, and splitter drags.
#pragma once

#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/Theme.h"

namespace ui {

struct FaceColors {
  ColorRef fill;
  ColorRef text;
  ColorRef border;
};

// A themed push button's face: disabled blends text and border toward the
// fill and ignores press and hover; pressed wins over hover.
FaceColors ThemedButtonFace(ColorRef fill, ColorRef text, ColorRef border, ColorRef hover, ColorRef pressed,
                            bool disabled, bool pushed, bool hovering);

// Text and frame colours of a themed drop-down's closed face.
FaceColors ComboFaceColors(const ThemePalette& palette, bool enabled, bool droppedDown);

struct StatusPanelLook {
  ColorRef back;
  ColorRef frame;
  ColorRef text;
  ColorRef marquee;
};
StatusPanelLook MakeStatusPanelLook(const ThemePalette& palette, bool error);
// Offset after one marquee step in a panel `width` pixels wide: 10 pixels
// further, back to -80 once past width + 80.
int NextMarqueeOffset(int offset, int width);
// The band the marquee fills at `offset` (empty when off the panel).
Rect MarqueeBand(int offset, const Rect& client);

// A splitter position clamped to [minimum, maximum]; the maximum wins when
// the minimum lies above it.
int ClampSplitterPosition(int position, int minimum, int maximum);
// Screen rectangle of the drag overlay: `overlayWidth` wide, centred on a
// bar of `thickness` at `position` in the parent's client area
// (`parentScreen`); orientation 0 moves along x, 1 along y.
Rect SplitterOverlayRect(const Rect& parentScreen, int orientation, int position, int thickness, int overlayWidth);

}  // namespace ui
