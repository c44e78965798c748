// A picture's drawing as the document stores it, shared read-only between
// copies of a block. Until drawings can be decoded, every drawing is kept as
// the exact bytes it was read from and written back unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace model {

struct ImageAnnotationScene {
  // The drawing's bytes as read, held back because this build cannot
  // interpret them; they are saved back byte for byte.
  std::vector<uint8_t> rawBytes;

  // A held-back drawing's content is unknown: the pictures it shows cannot be
  // listed, so the picture pool must not be pruned while it exists.
  bool IsHeldBackRaw() const { return !rawBytes.empty(); }
};

using SharedAnnotationScene = std::shared_ptr<const ImageAnnotationScene>;

}  // namespace model
