// Colour values of the control kit (0x00BBGGRR, red in the low byte) and the
// per-channel arithmetic that derives hover, pressed and disabled colours.
#pragma once

#include <cairo.h>

#include <cstdint>

namespace ui {

using ColorRef = std::uint32_t;

constexpr ColorRef MakeColor(int red, int green, int blue) {
  return static_cast<ColorRef>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int RedOf(ColorRef c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(ColorRef c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(ColorRef c) { return static_cast<int>((c >> 16) & 0xFF); }

// Each channel times `factor` in 32-bit float, truncated and clamped to 0..255.
ColorRef MultiplyColor(ColorRef c, float factor);
// Per channel b + (a - b) * t in double, truncated toward zero: b moved the
// fraction t toward a.
ColorRef BlendColor(ColorRef a, ColorRef b, double t);
// Per channel (a * wa + b * wb) / 255 in integers, truncated.
ColorRef MixColor(ColorRef a, int wa, ColorRef b, int wb);
// Per channel (a * wa + b * wb) / (wa + wb) in integers, truncated.
ColorRef MixWeighted(ColorRef a, int wa, ColorRef b, int wb);
// The same function applied to every channel.
template <typename F>
ColorRef MapChannels(ColorRef c, F f) {
  return MakeColor(f(RedOf(c)), f(GreenOf(c)), f(BlueOf(c)));
}

void SetSourceColor(cairo_t* cr, ColorRef c);

// The contrast ratio of two colours, 1 to 21, from their relative luminance
// (sRGB channels made linear): (lighter + 0.05) / (darker + 0.05).
double ContrastRatio(ColorRef a, ColorRef b);
// Marks, and headings large enough to stand out, drawn on `back` need this
// much contrast to be read.
constexpr double kReadableContrast = 3.0;
// Text of body size needs this much contrast against what lies behind it.
constexpr double kBodyTextContrast = 4.5;
// `text` when it reaches `ratio` against `back`; else `fallback` when that
// does; else black or white, whichever stands out more.
ColorRef ReadableTextColor(ColorRef text, ColorRef back, ColorRef fallback, double ratio);
// `colour` when it reaches `ratio` against `back`; else `colour` taken toward
// black on a light back (toward white on a dark one) by the least step that
// reaches it.
ColorRef WithContrast(ColorRef colour, ColorRef back, double ratio);

struct TextColors {
  ColorRef text = 0;
  ColorRef back = 0;
  friend bool operator==(const TextColors&, const TextColors&) = default;
};
// `text` on `back` brought to `ratio` with light text kept light and dark
// text dark: the text moves toward its own end of the scale first, and when
// even that end falls short the back moves the other way too (a coloured
// button darkens under its white label).
TextColors ReadableTextOn(ColorRef text, ColorRef back, double ratio);

}  // namespace ui
