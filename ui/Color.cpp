// Per-channel colour arithmetic.
#include "ui/Color.h"

#include <algorithm>
#include <cmath>

namespace ui {

ColorRef MultiplyColor(ColorRef c, float factor) {
  return MapChannels(c, [factor](int channel) {
    const int scaled = static_cast<int>(static_cast<float>(channel) * factor);
    return std::clamp(scaled, 0, 255);
  });
}

ColorRef BlendColor(ColorRef a, ColorRef b, double t) {
  auto one = [t](int ca, int cb) { return static_cast<int>(cb + (ca - cb) * t); };
  return MakeColor(one(RedOf(a), RedOf(b)), one(GreenOf(a), GreenOf(b)), one(BlueOf(a), BlueOf(b)));
}

ColorRef MixColor(ColorRef a, int wa, ColorRef b, int wb) {
  auto one = [wa, wb](int ca, int cb) { return (ca * wa + cb * wb) / 255; };
  return MakeColor(one(RedOf(a), RedOf(b)), one(GreenOf(a), GreenOf(b)), one(BlueOf(a), BlueOf(b)));
}

namespace {

double RelativeLuminance(ColorRef c) {
  auto linear = [](int channel) {
    const double v = channel / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(RedOf(c)) + 0.7152 * linear(GreenOf(c)) + 0.0722 * linear(BlueOf(c));
}

}  // namespace

double ContrastRatio(ColorRef a, ColorRef b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

ColorRef ReadableTextColor(ColorRef text, ColorRef back, ColorRef fallback, double ratio) {
  if (ContrastRatio(text, back) >= ratio) return text;
  if (ContrastRatio(fallback, back) >= ratio) return fallback;
  return ContrastRatio(0x000000, back) >= ContrastRatio(0xFFFFFF, back) ? 0x000000 : 0xFFFFFF;
}

namespace {

// `colour` moved toward `end` by the least of 64 steps that reaches `ratio`
// against `back`; `end` itself when none does.
ColorRef TowardContrast(ColorRef colour, ColorRef end, ColorRef back, double ratio) {
  constexpr int kSteps = 64;
  for (int step = 0; step <= kSteps; ++step) {
    const ColorRef candidate = BlendColor(end, colour, double(step) / kSteps);
    if (ContrastRatio(candidate, back) >= ratio) return candidate;
  }
  return end;
}

}  // namespace

ColorRef WithContrast(ColorRef colour, ColorRef back, double ratio) {
  const ColorRef end = ContrastRatio(back, 0x000000) >= ContrastRatio(back, 0xFFFFFF) ? 0x000000 : 0xFFFFFF;
  return TowardContrast(colour, end, back, ratio);
}

TextColors ReadableTextOn(ColorRef text, ColorRef back, double ratio) {
  if (ContrastRatio(text, back) >= ratio) return {text, back};
  const bool lightText = RelativeLuminance(text) > RelativeLuminance(back);
  const ColorRef textEnd = lightText ? 0xFFFFFF : 0x000000;
  const ColorRef movedText = TowardContrast(text, textEnd, back, ratio);
  if (ContrastRatio(movedText, back) >= ratio) return {movedText, back};
  // The core of a label painted on a fill comes out a level short of its
  // colour (white paints as #FFFEFF), which on a fill that just reaches the
  // ratio falls below it: the fill goes a step past.
  constexpr double kPaintedLabelMargin = 1.02;
  return {textEnd, TowardContrast(back, lightText ? 0x000000 : 0xFFFFFF, textEnd, ratio * kPaintedLabelMargin)};
}

void SetSourceColor(cairo_t* cr, ColorRef c) {
  cairo_set_source_rgb(cr, RedOf(c) / 255.0, GreenOf(c) / 255.0, BlueOf(c) / 255.0);
}

ColorRef MixWeighted(ColorRef a, int wa, ColorRef b, int wb) {
  const int total = wa + wb;
  if (total == 0) return a;
  auto mix = [&](int x, int y) { return (x * wa + y * wb) / total; };
  return MakeColor(mix(RedOf(a), RedOf(b)), mix(GreenOf(a), GreenOf(b)), mix(BlueOf(a), BlueOf(b)));
}

}  // namespace ui
