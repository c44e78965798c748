// Colour and geometry rules of the small themed controls.
#include "ui/ControlLooks.h"

#include <algorithm>

namespace ui {

FaceColors ThemedButtonFace(ColorRef fill, ColorRef text, ColorRef border, ColorRef hover, ColorRef pressed,
                            bool disabled, bool pushed, bool hovering) {
  // `BlendColor` moves its second colour toward its first, so the text goes 55% and the border
  // half of the way to the fill.
  if (disabled) return {fill, BlendColor(fill, text, 0.55), BlendColor(fill, border, 0.5)};
  return {pushed ? pressed : hovering ? hover : fill, text, border};
}

FaceColors ComboFaceColors(const ThemePalette& p, bool enabled, bool droppedDown) {
  return {p.InputBack, enabled ? p.EditorText : p.SecondaryText,
          enabled && droppedDown ? p.Accent : p.InputBorder};
}

StatusPanelLook MakeStatusPanelLook(const ThemePalette& p, bool error) {
  constexpr ColorRef kErrorRed = MakeColor(181, 75, 75);
  StatusPanelLook look{};
  if (error) {
    // The weights of each mix here add up to 255, the divisor in `MixColor`; with a larger sum a
    // channel could pass 255 and wrap in `MakeColor`.
    look.back = MixColor(p.InputBack, 207, kErrorRed, 48);
    look.frame = MixColor(p.InputBorder, 159, kErrorRed, 96);
    // The light error text stays where it reads; on the light themes' pale
    // red it gives way to the theme's text.
    look.text = ReadableTextColor(0xF5F5FF, look.back, p.ControlText, kBodyTextContrast);
  } else {
    look.back = MixColor(p.InputBack, 231, p.Accent, 24);
    look.frame = MixColor(p.InputBorder, 199, p.Accent, 56);
    look.text = WithContrast(p.ControlText, look.back, kBodyTextContrast);
  }
  look.marquee = MixColor(look.back, 213, p.Accent, 42);
  return look;
}

int NextMarqueeOffset(int offset, int width) {
  offset += 10;
  // At width 200 the offset climbs to 280, and the next step returns it to -80.
  return offset > width + 80 ? -80 : offset;
}

Rect MarqueeBand(int offset, const Rect& client) {
  // `offset` is the right edge of an 80-pixel band cut to the client area: 30 with a client left
  // of 0 gives 0 to 30.
  return {std::max(offset - 80, client.left), client.top + 1, std::min(offset, client.right), client.bottom - 1};
}

int ClampSplitterPosition(int position, int minimum, int maximum) {
  // Not `std::clamp`, whose result is undefined when the minimum exceeds the maximum.
  return std::min(std::max(position, minimum), maximum);
}

Rect SplitterOverlayRect(const Rect& parent, int orientation, int position, int thickness, int overlayWidth) {
  // An overlay 7 wide on a bar 3 wide at 100 runs from 100 - 2 = 98 to 105, two pixels past each
  // side.
  const int lead = position - (overlayWidth - thickness) / 2;
  if (orientation == 0) return {parent.left + lead, parent.top, parent.left + lead + overlayWidth, parent.bottom};
  return {parent.left, parent.top + lead, parent.right, parent.top + lead + overlayWidth};
}

}  // namespace ui
