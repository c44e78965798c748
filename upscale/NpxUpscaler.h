// The upscaler the PDF export uses to double small pictures, with a cache of
// results for pictures the book places more than once.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "upscale/Upscale2x.h"

namespace upscale {

// A picture as the drawing back end holds it: each pixel one 32-bit value
// 0xAARRGGBB with premultiplied colour, rows top to bottom without padding.
// This is the memory layout of a Cairo CAIRO_FORMAT_ARGB32 surface with a
// stride of 4 x width, and what the upscaler takes and hands back.
struct PremultipliedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// Undoes the premultiplication: each colour c of a pixel with alpha a > 0
// becomes min(255, (a / 2 + c x 255) / a); a pixel with a = 0 becomes all
// zero. Throws std::runtime_error "Bitmap lock failed" when the buffer does
// not hold width x height pixels.
RgbaImage PremultipliedToRgba(const PremultipliedImage& bitmap);

// Premultiplies: c becomes (c x a + 127) / 255. Null when memory runs out.
std::unique_ptr<PremultipliedImage> RgbaToPremultiplied(const RgbaImage& image);

}  // namespace upscale

namespace pathapp {

// Enlarges pictures by an integer factor for the PDF export.
class RasterUpscaler {
 public:
  virtual ~RasterUpscaler() = default;
  // A new picture `factor` times the size of `bitmap`, or null when it
  // cannot be enlarged this way (the caller then enlarges it itself).
  // `key` names the picture for the cache. Never throws.
  virtual std::unique_ptr<upscale::PremultipliedImage> Upscale(const upscale::PremultipliedImage& bitmap, int factor,
                                                               std::uint64_t key) = 0;
};

}  // namespace pathapp

namespace upscale {

// `upscaler` as a function over straight RGBA pictures, the form the print
// path of picture compositing takes: the picture is premultiplied for the
// call and the answer turned back; nothing for a malformed picture, when
// the upscaler answers nothing, or when memory runs out. `upscaler` must
// outlive the function.
std::function<std::optional<RgbaImage>(const RgbaImage&, int, std::uint64_t)> StraightRgbaUpscaler(
    pathapp::RasterUpscaler& upscaler);

// The one RasterUpscaler: doubles pictures with an NPXD table, and keeps a
// result while its key has expected uses left, handing out copies until the
// last use takes the stored picture itself. Used on one thread; each call
// spreads its work over (processor count - 1, at least 1) threads.
class NpxUpscaler final : public pathapp::RasterUpscaler {
 public:
  // `table` must outlive the upscaler.
  explicit NpxUpscaler(const NpxdTable& table) : table_(&table) {}

  std::unique_ptr<PremultipliedImage> Upscale(const PremultipliedImage& bitmap, int factor,
                                              std::uint64_t key) override;

  // How many more times the caller will ask for `key`.
  void SetExpectedUses(std::uint64_t key, std::int32_t uses) { expectedUses_[key] = uses; }
  // A diagnostic: makes every request for `key` answer null.
  void RefuseKey(std::uint64_t key) {
    refuse_ = true;
    refusedKey_ = key;
  }
  // A raised `flag` (may be null; must outlive the upscaler) stops the
  // picture being enlarged within a chunk of rows; that request answers null.
  void SetCancelFlag(const std::atomic<bool>* flag) { cancel_ = flag; }
  // Reads the fault-injection switch QUILLFERN_UPSCALE_FAULT: "refuse:"
  // followed by a decimal key refuses that key; anything else does nothing.
  void ApplyFaultInjection();
  // Pictures actually enlarged so far.
  std::int32_t Computed() const { return computed_; }
  // Results still held for later uses.
  std::size_t Retained() const { return results_.size(); }

 private:
  const NpxdTable* table_;
  std::map<std::uint64_t, std::unique_ptr<PremultipliedImage>> results_;
  std::map<std::uint64_t, std::int32_t> expectedUses_;
  std::int32_t computed_ = 0;
  const std::atomic<bool>* cancel_ = nullptr;
  bool refuse_ = false;
  std::uint64_t refusedKey_ = 0;
};

}  // namespace upscale
