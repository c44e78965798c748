// Doubles the size of a picture with the NPXD lookup table.
#pragma once

#include <atomic>
#include <stdexcept>

#include "upscale/NpxdCells.h"
#include "upscale/NpxdTable.h"

namespace upscale {

// Seconds spent in each step of one UpscaleRgba2x call, summed over its
// workers (and over the tiles of UpscaleInBands), and the worker count used.
struct UpscaleTiming {
  double convertSeconds = 0;
  double analyseSeconds = 0;
  double rowsSeconds = 0;
  int workers = 0;
};

struct UpscaleOptions {
  // Most threads to share the work between; 0 or less means the processor
  // count. Small pictures use fewer (one per 16,384 source pixels begun).
  int workers = 0;
  // Receives the step times when not null.
  UpscaleTiming* timing = nullptr;
  // When not null and raised, the work stops at the next output row and the
  // call throws UpscaleCancelled.
  const std::atomic<bool>* cancel = nullptr;
};

// Thrown when the options' cancel flag stopped an upscale.
class UpscaleCancelled : public std::runtime_error {
 public:
  UpscaleCancelled() : std::runtime_error("upscale cancelled") {}
};

// Returns `image` enlarged to twice its width and height: colour from the
// table's level for factor 2 over luma/chroma planes, alpha bilinear.
// Throws std::runtime_error "image must be at least 1x1", "image buffer is
// not width*height*4 bytes", "image too large to double" when twice the
// size does not fit an int, and the table's errors; std::bad_alloc when
// memory runs out. Blocks until the workers have finished.
RgbaImage UpscaleRgba2x(const RgbaImage& image, const NpxdTable& table, const UpscaleOptions& options);

// When a picture is cut into tiles: above `wholeLimit` pixels, into tiles
// of at most `band` x `band` source pixels.
struct UpscaleTiling {
  std::int64_t wholeLimit = 2'000'000;
  int band = 512;
};

// As UpscaleRgba2x, with the same output, but a picture of more than
// tiling.wholeLimit pixels is done in tiles of at most tiling.band squared
// source pixels (each with three pixels of context on every side), so the
// working memory stays bounded for any shape of picture: a band of rows of a
// very wide picture is cut by width as well.
RgbaImage UpscaleInBands(const RgbaImage& image, const NpxdTable& table, const UpscaleOptions& options,
                         const UpscaleTiling& tiling = {});

}  // namespace upscale
