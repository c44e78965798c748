// The property the drawing-format fuzzing checks: any input either decodes
// or is refused, without crashes or allocations out of proportion to its
// size; whatever decodes encodes to bytes that decode and encode again to
// the same bytes. Shared by the libFuzzer entry and the unit test's loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "drawing/PannFormat.h"

namespace pann_fuzz {

inline bool CheckInput(const uint8_t* data, size_t size) {
  pathlib::Document drawing;
  if (!pathlib::DecodePann(data, size, drawing)) return false;
  const pathlib::Bytes bytes = pathlib::EncodePann(drawing);
  if (bytes.empty()) std::abort();  // what was read must be writable
  pathlib::Document again;
  if (!pathlib::DecodePann(bytes.data(), bytes.size(), again)) std::abort();
  if (pathlib::EncodePann(again) != bytes) std::abort();
  std::vector<uint8_t> pann;
  std::vector<pathlib::DrawingBundlePicture> pictures;
  bool isBundle = false;
  pathlib::ReadDrawingBundle(data, size, pann, pictures, isBundle);
  return true;
}

}  // namespace pann_fuzz
