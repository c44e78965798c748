// The property the drawing-format fuzzing checks: any input either decodes
// or is refused, without crashes or allocations out of proportion to its
// size; whatever decodes encodes to bytes that decode again, and once the
// ids have been renumbered in walk order the bytes are a fixed point.
// Shared by the libFuzzer entry and the unit test's loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "drawing/PannFormat.h"

namespace pann_fuzz {

// Decodes and encodes again; aborts when what was read cannot be written or
// read back.
inline pathlib::Bytes Cycle(const uint8_t* data, size_t size) {
  pathlib::Document drawing;
  if (!pathlib::DecodePann(data, size, drawing)) std::abort();
  pathlib::Bytes bytes = pathlib::EncodePann(drawing);
  if (bytes.empty()) std::abort();
  return bytes;
}

inline bool CheckInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> pann;
  std::vector<pathlib::DrawingBundlePicture> pictures;
  bool isBundle = false;
  pathlib::ReadDrawingBundle(data, size, pann, pictures, isBundle);

  pathlib::Document drawing;
  if (!pathlib::DecodePann(data, size, drawing)) return false;
  const pathlib::Bytes first = pathlib::EncodePann(drawing);
  if (first.empty()) std::abort();
  const pathlib::Bytes second = Cycle(first.data(), first.size());
  if (Cycle(second.data(), second.size()) != second) std::abort();
  return true;
}

}  // namespace pann_fuzz
