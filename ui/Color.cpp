// Per-channel colour arithmetic.
#include "ui/Color.h"

#include <algorithm>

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
