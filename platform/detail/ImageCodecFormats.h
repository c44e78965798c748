// The picture codecs' per-format entry points and the checks they share; only
// the ImageCodec*.cpp files include this.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/ImageCodec.h"

namespace platform::detail {

using Bytes = std::span<const std::uint8_t>;

// Empty when a width x height picture may be allocated under `limits`;
// otherwise the message to report ("invalid picture size: 0 x 5",
// "picture too large: 100000 x 100000").
std::string CheckPictureSize(std::int64_t width, std::int64_t height, const DecodeLimits& limits);

// CheckPictureSize for a picture the file declares as width x height and
// that is decoded at reducedWidth x reducedHeight: the limit bounds the
// pixels decoded, so a picture too large for a full-size decode still gives
// a reduced one, and the message names the size the file declares.
std::string CheckReducedPictureSize(std::int64_t width, std::int64_t height, std::int64_t reducedWidth,
                                    std::int64_t reducedHeight, const DecodeLimits& limits);

// The largest reduction (8 for 1/8, then 4, 2) that keeps at least
// `minScale` of a picture's size; 1 for none.
unsigned ReductionDenominator(double minScale);

// A side of `side` pixels reduced by `denominator`, rounded up.
inline std::uint32_t ReducedSide(std::uint32_t side, unsigned denominator) {
  return static_cast<std::uint32_t>((std::uint64_t{side} + denominator - 1) / denominator);
}

// Averages each `denominator` x `denominator` square of a picture's rows
// into one pixel of `image`, RGBA (the squares on the right and bottom edges
// may be narrower). The rows hold RGBA, or opaque RGB with `channels` 3,
// or opaque grey with `channels` 1.
// Colour is weighted by alpha, so that transparent pixels lend the average
// none of theirs. Rows are added in order.
class RowReduction {
 public:
  // May throw std::bad_alloc.
  RowReduction(std::uint32_t width, std::uint32_t height, unsigned denominator, int channels);
  void AddRow(std::uint32_t y, const std::uint8_t* row);

  RasterImage image;

 private:
  std::uint32_t width_, height_;
  unsigned denominator_;
  int channels_;
  std::vector<std::uint32_t> sums_;
};

// The reduction `copy` asks for of a width x height picture whose rows hold
// `channels` channels; null without a copy, or when the copy would have
// more pixels than it allows.
std::unique_ptr<RowReduction> StartReducedCopy(const ReducedCopy* copy, std::uint32_t width, std::uint32_t height,
                                               int channels);

// Empty when `image` is a well-formed RasterImage; otherwise what is wrong
// with it, for the encoders' messages.
std::string CheckRasterImage(const RasterImage& image);

// What an encoder writes of a picture's colours: its pixels under its own
// profile when that is a sound RGB one, or a grey one and the pixels are
// grey (written as grey); otherwise the pixels as sRGB, converted first
// when the profile can be used. `pixels` points at the picture or at
// `converted`.
struct EncodedColours {
  const RasterImage* pixels = nullptr;
  RasterImage converted;
  bool grey = false;
  std::vector<std::uint8_t> profile;  // empty: sRGB
};
// May throw std::bad_alloc.
void ChooseEncodedColours(const RasterImage& image, EncodedColours& out);

// Sizes `image` to width x height, every pixel transparent black. The caller
// has checked the size with CheckPictureSize. May throw std::bad_alloc.
void AllocatePixels(RasterImage& image, int width, int height);

DecodeResult DecodeFailure(std::string message);
ProbeResult ProbeFailure(std::string message);
ProbeResult ProbeSize(std::int64_t width, std::int64_t height);

// Readers of the header fields of the smaller formats. Each returns false
// when `bytes` ends before the field.
inline bool ReadU16LE(Bytes bytes, std::size_t at, std::uint32_t& value) {
  if (at > bytes.size() || bytes.size() - at < 2) return false;
  value = bytes[at] | (std::uint32_t{bytes[at + 1]} << 8);
  return true;
}
inline bool ReadU32LE(Bytes bytes, std::size_t at, std::uint32_t& value) {
  if (at > bytes.size() || bytes.size() - at < 4) return false;
  value = bytes[at] | (std::uint32_t{bytes[at + 1]} << 8) | (std::uint32_t{bytes[at + 2]} << 16) |
          (std::uint32_t{bytes[at + 3]} << 24);
  return true;
}
inline bool ReadU16BE(Bytes bytes, std::size_t at, std::uint32_t& value) {
  if (at > bytes.size() || bytes.size() - at < 2) return false;
  value = (std::uint32_t{bytes[at]} << 8) | bytes[at + 1];
  return true;
}
inline bool ReadU32BE(Bytes bytes, std::size_t at, std::uint32_t& value) {
  if (at > bytes.size() || bytes.size() - at < 4) return false;
  value = (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
          (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
  return true;
}

// What a picture may carry besides its pixels, all together: text, a colour
// profile, EXIF and XMP packets, a GIF's extensions. A colour profile is at
// most a few MiB and an editor's packets of history some more; a file with
// more than this of them holds something else than a picture.
inline constexpr std::uint64_t kMaxPictureNotesBytes = std::uint64_t{16} << 20;

// Each decoder is handed bytes SniffImageFormat matched to its format. They
// may throw std::bad_alloc; DecodeImage turns that into an error.
DecodeResult DecodePng(Bytes bytes, const DecodeLimits& limits);
DecodeResult DecodeJpeg(Bytes bytes, const DecodeLimits& limits);
DecodeResult DecodeGif(Bytes bytes, const DecodeLimits& limits);
DecodeResult DecodeTiff(Bytes bytes, const DecodeLimits& limits);
DecodeResult DecodeBmp(Bytes bytes, const DecodeLimits& limits);

// ConvertToPng's way for a JPEG: the PNG written as the rows are decoded,
// and `copy` (may be null) averaged from them. May throw std::bad_alloc.
PngConversion ConvertJpegToPng(Bytes bytes, const DecodeLimits& limits, ReducedCopy* copy);

// The structure walks of ReadPictureLayout, handed files whose first bytes
// SniffImageFormat matched to their format.
PictureLayout PngLayout(const ReadFileAt& readAt, std::uint64_t fileSize, const DecodeLimits& limits);
PictureLayout JpegLayout(const ReadFileAt& readAt, std::uint64_t fileSize, const DecodeLimits& limits);
PictureLayout GifLayout(const ReadFileAt& readAt, std::uint64_t fileSize, const DecodeLimits& limits);
PictureLayout LayoutFailure(ImageFormat format, std::string message);
// A failure at one of the walk's limits rather than damage (overLimit set).
PictureLayout LayoutOverLimit(ImageFormat format, std::string message);
// Reads exactly buffer.size() bytes at `offset`; false when the file ends first.
bool ReadExactly(const ReadFileAt& readAt, std::uint64_t offset, std::span<std::uint8_t> buffer);

ProbeResult ProbePng(Bytes bytes);
ProbeResult VerifyPng(Bytes bytes, const DecodeLimits& limits, ReducedCopy* copy);
ProbeResult ProbeJpeg(Bytes bytes);
ProbeResult ProbeGif(Bytes bytes);
ProbeResult ProbeTiff(Bytes bytes);
ProbeResult ProbeBmp(Bytes bytes);

}  // namespace platform::detail
