// Training and held-out pictures the table learns from, rendered here with
// Cairo: text in several fonts and sizes, line drawings and gradients.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ImageCodec.h"

namespace npxdtrain {

// A small fixed generator, so a seed gives the same pictures everywhere
// (the standard library's distributions are not portable).
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint64_t Next();
  // Uniform in [lo, hi).
  double Uniform(double lo, double hi);
  // Uniform in [0, n).
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state_;
};

enum class PictureKind { Text, Drawing, Gradient, Mixed };

// Renders one opaque width x height picture of `kind` with the fonts named
// by path (TrueType or OpenType files). Throws std::runtime_error when a
// font cannot be loaded.
platform::RasterImage RenderPicture(PictureKind kind, int width, int height, const std::vector<std::string>& fonts,
                                    Random& random);

}  // namespace npxdtrain
