// ICC colour profiles that pictures embed: checking one before it is kept or
// written, and converting pixels in its colours to sRGB through Little CMS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/ImageCodec.h"

namespace platform {

// Larger than any profile a camera, scanner or editor embeds (a press CMYK
// profile with large tables takes a few MiB); a bigger one is not kept.
inline constexpr std::size_t kMaxColourProfileBytes = std::size_t{8} << 20;

// The colour channels a sound ICC profile describes: 1 (grey), 3 (RGB) or 4
// (CMYK). 0 for anything else: bytes over kMaxColourProfileBytes, a size
// field that disagrees with the bytes, no ICC signature, another colour
// space or profile class, a tag outside the profile, or a profile Little CMS
// cannot convert to sRGB from. Never throws; safe on any thread.
int ColourProfileChannels(std::span<const std::uint8_t> profile);

// The major version a profile's header names (2 or 4 for the profiles
// ColourProfileChannels accepts).
int ColourProfileMajorVersion(std::span<const std::uint8_t> profile);

// Converts rows of pixels in a profile's colours to sRGB, with the
// perceptual intent. One converter serves one thread.
class SrgbConverter {
 public:
  enum class Input {
    kRgba,          // 8-bit RGBA under an RGB or grey profile (grey: red is read), alpha kept
    kCmyk,          // 8-bit CMYK, 255 the most ink
    kInvertedCmyk,  // 8-bit CMYK as Adobe's JPEG files store it, 255 no ink
  };
  // `outChannels` is 4 (RGBA; alpha copied, or 255 for CMYK) or 3 (RGB, for
  // CMYK input only). Not ok() when the profile is unusable or does not
  // suit `input`.
  SrgbConverter(std::span<const std::uint8_t> profile, Input input, int outChannels);
  ~SrgbConverter();
  SrgbConverter(const SrgbConverter&) = delete;
  SrgbConverter& operator=(const SrgbConverter&) = delete;

  bool ok() const { return transform_ != nullptr || !greyTable_.empty(); }
  // Converts `count` pixels; `in` and `out` may be the same row when both
  // take four bytes a pixel.
  void ConvertRow(const std::uint8_t* in, std::uint8_t* out, std::size_t count);

 private:
  void* transform_ = nullptr;             // cmsHTRANSFORM
  std::vector<std::uint8_t> greyTable_;   // grey level -> R, G, B
  std::vector<std::uint8_t> scratch_;
  int outChannels_ = 4;
  bool opaque_ = false;  // CMYK to RGBA: alpha is set to 255
};

// The picture's pixels converted from the colours of its iccProfile to
// sRGB, and the profile dropped; a picture without one is left alone. A
// profile that cannot be used is dropped and the pixels taken as sRGB, as a
// reader without colour management shows them. May throw std::bad_alloc.
void ConvertToSrgb(RasterImage& image);

}  // namespace platform
