// Fonts, measuring and the small drawing routines of the synonym windows.
#include "language/ui/SynonymText.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/TextConvert.h"
#include "ui/Drawing.h"
#include "ui/TextPainter.h"

namespace language::ui {
namespace {

::ui::FontSpec SpecAtPoints(SynonymFont font, double points, float scale) {
  ::ui::FontSpec spec;
  spec.face = "Segoe UI";
  // Points are 1/72 inch and pixels 1/96 inch, so 9 points are 12 pixels at scale 1 and 15 at
  // 1.25. The minimum of 1 keeps very small sizes from rounding to 0.
  spec.pixelHeight = std::max(1, static_cast<int>(std::lround(points * 96.0 / 72.0 * scale)));
  spec.weight = IsBoldSynonymFont(font) ? 700 : 400;
  spec.italic = font == SynonymFont::kMessage;
  return spec;
}

// ColorRef holds red in the low byte and blue in the third, while cairo wants parts from 0 to 1:
// 0x8A4C1A is red 26, green 76, blue 138, each divided by 255.
void SetColour(cairo_t* cr, ::ui::ColorRef color) {
  cairo_set_source_rgb(cr, (color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, ((color >> 16) & 0xFF) / 255.0);
}

}  // namespace

::ui::FontSpec SynonymFontSpec(SynonymFont font, int zoom, float scale) {
  return SpecAtPoints(font, SynonymFontPoints(font, zoom), scale);
}

// Builds its font with SpecAtPoints, as DrawSynonymText does, so that the boxes a layout computes
// fit the text drawn in them.
double KitSynonymMeasurer::TextWidth(SynonymFont font, double points, std::string_view text) const {
  return ::ui::DefaultTextMeasurer().TextWidth(SpecAtPoints(font, points, scale_), platform::Utf8ToUtf16(text));
}

double KitSynonymMeasurer::WrappedHeight(SynonymFont font, double points, std::string_view text, double width) const {
  const ::ui::FontSpec spec = SpecAtPoints(font, points, scale_);
  const ::ui::TextMeasurer& measure = ::ui::DefaultTextMeasurer();
  // Greedy word wrap, as the painter wraps.
  const std::u16string wide = platform::Utf8ToUtf16(text);
  // Empty text has no lines and so no height.
  int lines = wide.empty() ? 0 : 1;
  std::u16string line;
  size_t at = 0;
  while (at < wide.size()) {
    size_t end = wide.find(u' ', at);
    if (end == std::u16string::npos) end = wide.size();
    const std::u16string word = wide.substr(at, end - at);
    const std::u16string candidate = line.empty() ? word : line + u" " + word;
    if (!line.empty() && measure.TextWidth(spec, candidate) > width) {
      ++lines;
      line = word;
    } else {
      line = candidate;
    }
    // Steps over the space. After the last word this is past the end, which stops the loop.
    at = end + 1;
  }
  return static_cast<double>(lines) * measure.TextHeight(spec);
}

// Without a wrapWidth the box is the measured text plus a little slack, and wrapHeight is ignored.
void DrawSynonymText(cairo_t* cr, SynonymFont font, int zoom, float scale, std::string_view text, double x, double y,
                     ::ui::ColorRef color, int wrapWidth, int wrapHeight) {
  const ::ui::FontSpec spec = SynonymFontSpec(font, zoom, scale);
  const std::u16string wide = platform::Utf8ToUtf16(text);
  const int width = wrapWidth > 0 ? wrapWidth : ::ui::DefaultTextMeasurer().TextWidth(spec, wide) + 4;
  const int height = wrapWidth > 0 ? wrapHeight : ::ui::DefaultTextMeasurer().TextHeight(spec) + 2;
  const auto left = static_cast<int>(std::lround(x));
  const auto top = static_cast<int>(std::lround(y));
  ::ui::DrawTextInRect(cr, spec, wide, ::ui::Rect{left, top, left + width, top + height}, color,
                       wrapWidth > 0 ? ::ui::kTextWrap : 0u);
}

int CenteredTextTop(const ::ui::FontSpec& font, int top, int height) {
  const ::ui::TextMeasurer& measure = ::ui::DefaultTextMeasurer();
  const double em = font.pixelHeight;
  const double ascent = measure.TextAscent(font);
  const double descent = measure.TextHeight(font) - ascent;
  return static_cast<int>(top + height * 0.5 - (ascent - 0.7 * em + descent + ascent) * 0.5 + 0.5);
}

void RoundedRectPath(cairo_t* cr, double x, double y, double w, double h, double r) {
  // Limits the radius to half the shorter side, since larger arcs would overlap: a 40 by 10 box
  // with radius 8 gets 5.
  r = std::max(0.0, std::min({r, w / 2, h / 2}));
  // Without a new sub-path cairo would join its current point to the first arc with a line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void FillRoundedRect(cairo_t* cr, double x, double y, double width, double height, double radius, ::ui::ColorRef fill) {
  RoundedRectPath(cr, x, y, width, height, radius);
  SetColour(cr, fill);
  cairo_fill(cr);
}

void StrokeRoundedRect(cairo_t* cr, double x, double y, double width, double height, double radius,
                       ::ui::ColorRef color, double lineWidth) {
  RoundedRectPath(cr, x + 0.5, y + 0.5, width, height, radius);
  SetColour(cr, color);
  cairo_set_line_width(cr, lineWidth);
  cairo_stroke(cr);
}

}  // namespace language::ui
