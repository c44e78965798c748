// The upscaler the PDF export uses, and its conversions between
// premultiplied pictures and straight RGBA.
#include "upscale/NpxUpscaler.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <string_view>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "upscale/ParallelFor.h"
#include "upscale/UpscaleLog.h"

namespace upscale {
namespace {

// A copy of a stored result, or null when memory runs out.
std::unique_ptr<PremultipliedImage> Clone(const PremultipliedImage& image) {
  try {
    return std::make_unique<PremultipliedImage>(image);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

RgbaImage PremultipliedToRgba(const PremultipliedImage& bitmap) {
  if (bitmap.width < 1 || bitmap.height < 1 ||
      bitmap.pixels.size() != static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height))
    throw std::runtime_error("Bitmap lock failed");
  RgbaImage image;
  image.width = bitmap.width;
  image.height = bitmap.height;
  // Starting from zeros lets the loop skip pixels with alpha 0, which also keeps it from dividing
  // by zero.
  image.pixels.assign(bitmap.pixels.size() * 4, 0);
  std::uint8_t* out = image.pixels.data();
  for (const std::uint32_t pixel : bitmap.pixels) {
    const std::uint32_t a = pixel >> 24;
    if (a > 0) {
      const std::uint32_t channels[3] = {(pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff};
      // Adding a / 2 rounds to the nearest: alpha 128 and channel 64 give (64 + 16320) / 128 =
      // 128. The min catches a channel larger than its alpha, whose quotient would not fit a byte.
      for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(std::min(255u, (a / 2 + channels[c] * 255) / a));
      out[3] = static_cast<std::uint8_t>(a);
    }
    out += 4;
  }
  return image;
}

std::unique_ptr<PremultipliedImage> RgbaToPremultiplied(const RgbaImage& image) {
  try {
    auto bitmap = std::make_unique<PremultipliedImage>();
    bitmap->width = image.width;
    bitmap->height = image.height;
    bitmap->pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    const std::uint8_t* in = image.pixels.data();
    for (std::uint32_t& pixel : bitmap->pixels) {
      const std::uint32_t a = in[3];
      // The 127 rounds to the nearest: 128 at alpha 128 gives 16511 / 255 = 64, which
      // PremultipliedToRgba turns back into 128.
      auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      pixel = (a << 24) | (premultiply(in[0]) << 16) | (premultiply(in[1]) << 8) | premultiply(in[2]);
      in += 4;
    }
    return bitmap;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::function<std::optional<RgbaImage>(const RgbaImage&, int, std::uint64_t)> StraightRgbaUpscaler(
    pathapp::RasterUpscaler& upscaler) {
  return [&upscaler](const RgbaImage& picture, int factor, std::uint64_t key) -> std::optional<RgbaImage> {
    // RgbaToPremultiplied reads four bytes per pixel without checking the buffer, so the size has
    // to be checked before the call.
    if (picture.width < 1 || picture.height < 1 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4)
      return std::nullopt;
    const std::unique_ptr<PremultipliedImage> premultiplied = RgbaToPremultiplied(picture);
    if (!premultiplied) return std::nullopt;
    const std::unique_ptr<PremultipliedImage> enlarged = upscaler.Upscale(*premultiplied, factor, key);
    if (!enlarged) return std::nullopt;
    return PremultipliedToRgba(*enlarged);
  };
}

void NpxUpscaler::ApplyFaultInjection() {
  const std::string fault = ReadEnvironmentString("QUILLFERN_UPSCALE_FAULT");
  constexpr std::string_view kRefuse = "refuse:";
  // With position 0, rfind looks only at the start of the text, which makes this a prefix test.
  if (fault.rfind(kRefuse, 0) != 0) return;
  std::uint64_t key = 0;
  const char* first = fault.data() + kRefuse.size();
  const char* last = fault.data() + fault.size();
  const auto [end, error] = std::from_chars(first, last, key);
  // The key counts only when digits fill the whole rest of the text: refuse:12 is taken, while
  // refuse:12x and a missing key are ignored.
  if (error == std::errc{} && end == last && first != last) RefuseKey(key);
}

std::unique_ptr<PremultipliedImage> NpxUpscaler::Upscale(const PremultipliedImage& bitmap, int factor,
                                                         std::uint64_t key) {
  try {
    if (factor != 2 || (refuse_ && key == refusedKey_)) return nullptr;
    if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) return nullptr;
    std::int32_t remaining = 0;
    // A request spends one expected use before any work is done, even if the work then fails. With
    // three uses set, the first request leaves 2 and stores its result, the second leaves 1 and
    // gets a copy, and the third leaves 0 and takes the stored picture. A key without a count
    // stays at 0, so its result is not stored.
    if (auto uses = expectedUses_.find(key); uses != expectedUses_.end()) remaining = --uses->second;

    if (auto stored = results_.find(key); stored != results_.end()) {
      if (remaining > 0) return Clone(*stored->second);
      // The picture must be moved out before the erase, which destroys whatever the map entry
      // still owns.
      std::unique_ptr<PremultipliedImage> last = std::move(stored->second);
      results_.erase(stored);
      return last;
    }

    const auto start = std::chrono::steady_clock::now();
    UpscaleOptions options;
    options.workers = std::max(1, ProcessorCount() - 1);
    options.cancel = cancel_;
    std::unique_ptr<PremultipliedImage> result =
        RgbaToPremultiplied(UpscaleInBands(PremultipliedToRgba(bitmap), *table_, options));
    if (!result) return nullptr;
    // Counted after the null check, so requests that fail or are answered from the cache do not
    // add to it.
    ++computed_;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    char line[160];
    std::snprintf(line, sizeof line, "upscale key=%016llx src=%ux%u out=%ux%u ms=%llu",
                  static_cast<unsigned long long>(key), static_cast<unsigned>(bitmap.width),
                  static_cast<unsigned>(bitmap.height), static_cast<unsigned>(result->width),
                  static_cast<unsigned>(result->height), static_cast<unsigned long long>(ms.count()));
    AppendUpscaleLog(line);

    // No further use is expected, so the result goes out without a copy being made.
    if (remaining < 1) return result;
    std::unique_ptr<PremultipliedImage> copy = Clone(*result);
    if (!copy) return result;  // kept nothing, lost nothing
    results_[key] = std::move(result);
    return copy;
  } catch (const std::exception&) {
    // Turns the size check's runtime_error and failed allocations into null, because the interface
    // promises not to throw.
    return nullptr;
  }
}

}  // namespace upscale
