// The block view's fonts: a face name, a pixel height and a style, measured
// with the typesetter's own face (HarfBuzz advances scaled to the height),
// never with the screen, so layout is the same with or without a window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "typeset/FontFace.h"

namespace blockview {

struct ScreenFont {
  std::u16string faceName;
  int32_t height = 0;  // em height in pixels (the character height)
  int32_t weight = 400;
  bool italic = false;
  bool fixedPitch = false;
  uint8_t slot = 0;   // the font-set slot it stands for
  uint64_t handle = 0;  // unique per font made; 0 for none
  std::shared_ptr<const typeset::FontFace> face;  // measures the font; never null once made
  int32_t ascent = 0;   // pixels above the baseline
  int32_t descent = 0;  // pixels below it

  int32_t TextHeight() const { return ascent + descent; }
  // Width in pixels of the text set in the face at `height`, rounded; 0 for
  // empty text.
  int32_t TextExtent(std::u16string_view text) const;
};

using FontHandle = std::unique_ptr<ScreenFont>;

// A font of `height` pixels measured with `face` (the empty face when null).
// Ascent and descent come from the face's metrics; a face without metrics
// gives 4/5 and 1/5 of the height. Each call gets a new handle.
FontHandle MakeScreenFont(std::shared_ptr<const typeset::FontFace> face, std::u16string faceName, int32_t height,
                          int32_t weight, bool italic, uint8_t slot);

// a × b ÷ c with a 64-bit intermediate, rounded half away from zero; -1 when
// c is 0.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);
// A pixel value given at 96 dpi at the current screen dpi.
int32_t ScaleForDpi(int32_t value);
// The same at the given dpi: code that scales many values reads ScreenDpi()
// once and passes it here.
int32_t ScaleForDpi(int32_t value, int32_t dpi);
// The current vertical dpi (96 when no source is installed).
int32_t ScreenDpi();

}  // namespace blockview
