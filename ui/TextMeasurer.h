// The one interface through which the control kit measures text, so layout
// arithmetic can be tested with a fake that gives fixed widths.
#pragma once

#include <string>
#include <string_view>

namespace ui {

// A font as the kit asks for it: face name, character (em) height in device
// pixels and weight (400 normal, 500 medium, 600 semibold, 700 bold).
struct FontSpec {
  std::string face = "Segoe UI";
  int pixelHeight = 12;
  int weight = 400;
  bool italic = false;
  bool operator==(const FontSpec&) const = default;
};

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // Width in pixels of `text` laid out on one line.
  virtual int TextWidth(const FontSpec& font, std::u16string_view text) const = 0;
  // Height of a line (ascent plus descent) in pixels.
  virtual int TextHeight(const FontSpec& font) const = 0;
  // Distance from the top of a line to its baseline in pixels.
  virtual int TextAscent(const FontSpec& font) const = 0;
};

// The measurer over Pango that matches what the kit paints; UI thread only.
const TextMeasurer& DefaultTextMeasurer();

}  // namespace ui
