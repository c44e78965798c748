// A picture's drawing as the document stores it, shared read-only between
// copies of a block: the drawing's bytes in the drawing format, kept exactly
// as read or written so that every save writes them back unchanged. The
// document reads them through the drawing library where it needs the
// objects; this record only knows the format's header.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace model {

// The newest drawing-format version this build reads.
constexpr uint16_t kNewestDrawingFormatVersion = 9;

struct ImageAnnotationScene {
  // The drawing's bytes ("PANN" format).
  std::vector<uint8_t> rawBytes;
  // The pool picture ids the drawing's image objects show, ascending, once
  // the document has read the drawing (`pictureIdsKnown`).
  std::vector<uint32_t> pictureIds;
  bool pictureIdsKnown = false;

  // The format version in the bytes' header; 0 when they hold no drawing.
  uint16_t FormatVersion() const {
    if (rawBytes.size() < 8 || rawBytes[0] != 'P' || rawBytes[1] != 'A' || rawBytes[2] != 'N' || rawBytes[3] != 'N') {
      return 0;
    }
    return static_cast<uint16_t>(rawBytes[4] | rawBytes[5] << 8);
  }
  // A drawing written by a newer format: it cannot be shown or edited here,
  // is saved back byte for byte, and the pictures it shows are unknown.
  bool IsHeldBackRaw() const { return FormatVersion() > kNewestDrawingFormatVersion; }
};

using SharedAnnotationScene = std::shared_ptr<const ImageAnnotationScene>;

}  // namespace model
