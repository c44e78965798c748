// Format sniffing, the size checks every decoder shares, and the dispatch of
// DecodeImage and ProbeImageSize to the per-format readers.
#include "platform/ImageCodec.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>
#include <new>

#include "platform/ColourProfile.h"
#include "platform/detail/ImageCodecFormats.h"

namespace platform {

namespace detail {

namespace {

std::string SizeText(std::int64_t width, std::int64_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

// Answers an empty string when the size is acceptable, else the message to show. A picture of
// exactly maxPixels is still accepted.
std::string CheckPictureSize(std::int64_t width, std::int64_t height, const DecodeLimits& limits) {
  if (width <= 0 || height <= 0) return "invalid picture size: " + SizeText(width, height);
  // Both sides fit an int and their product cannot overflow 64 bits, so the
  // pixel count is exact before it is compared.
  if (width > INT_MAX || height > INT_MAX ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > limits.maxPixels) {
    return "picture too large: " + SizeText(width, height);
  }
  return {};
}

// Only the reduced size has to keep to the limit, so a large picture passes when its reduced form
// fits.
std::string CheckReducedPictureSize(std::int64_t width, std::int64_t height, std::int64_t reducedWidth,
                                    std::int64_t reducedHeight, const DecodeLimits& limits) {
  if (CheckPictureSize(reducedWidth, reducedHeight, limits).empty()) return {};
  DecodeLimits declared = limits;
  // A limit of 0 makes the call below refuse any positive size, so the message names the picture's
  // own size and not the reduced one.
  declared.maxPixels = 0;
  return CheckPictureSize(width, height, declared);
}

// Picks the strongest reduction that is still at least `minScale`. For 0.3, 1/8 and 1/4 are too
// small and 1/2 gives 2; exactly 0.25 gives 4; anything above 0.5 gives 1, no reduction.
unsigned ReductionDenominator(double minScale) {
  for (unsigned denominator : {8u, 4u, 2u}) {
    if (1.0 / denominator >= minScale) return denominator;
  }
  return 1;
}

std::string CheckRasterImage(const RasterImage& image) {
  if (image.width <= 0 || image.height <= 0) return "invalid picture size: " + SizeText(image.width, image.height);
  // Widened before multiplying, as width times height times 4 can exceed 32 bits.
  const std::uint64_t expected = std::uint64_t{static_cast<unsigned>(image.width)} *
                                 static_cast<unsigned>(image.height) * 4;
  if (image.pixels.size() != expected) {
    return "the picture holds " + std::to_string(image.pixels.size()) + " bytes, not " +
           SizeText(image.width, image.height) + " x 4";
  }
  return {};
}

// Decides which pixels and which profile an encoder should write. `out` points at `image` or at
// its own `converted` copy, so `image` must outlive it and `out` must stay where it is.
void ChooseEncodedColours(const RasterImage& image, EncodedColours& out) {
  out.pixels = &image;
  if (image.iccProfile.empty()) return;
  const int channels = ColourProfileChannels(image.iccProfile);
  bool grey = channels == 1;
  // A one-channel profile fits only if red, green and blue are equal in each pixel; the scan stops
  // at the first pixel where they differ.
  for (std::size_t i = 0; grey && i < image.pixels.size(); i += 4) {
    grey = image.pixels[i] == image.pixels[i + 1] && image.pixels[i] == image.pixels[i + 2];
  }
  if (channels == 3 || grey) {
    // True only for a one-channel profile: pixels that happen to be grey under a three-channel
    // profile are still written as colour.
    out.grey = grey;
    out.profile = image.iccProfile;
    return;
  }
  if (channels != 1) return;  // a profile that cannot be used: the pixels are taken as sRGB
  // Colour over a grey profile, which only colour mixed in without
  // converting could make.
  out.converted = image;
  ConvertToSrgb(out.converted);
  out.pixels = &out.converted;
}

void AllocatePixels(RasterImage& image, int width, int height) {
  // Each side is widened before the multiplication. The zeros make untouched pixels transparent
  // black, which AddRow relies on.
  image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  image.width = width;
  image.height = height;
}

RowReduction::RowReduction(std::uint32_t width, std::uint32_t height, unsigned denominator, int channels)
    : width_(width), height_(height), denominator_(denominator), channels_(channels) {
  AllocatePixels(image, static_cast<int>(ReducedSide(width, denominator)),
                 static_cast<int>(ReducedSide(height, denominator)));
  // One set of four sums for each output column: three colours weighted by alpha, then alpha
  // itself.
  sums_.assign(static_cast<std::size_t>(image.width) * 4, 0);
}

// Averages blocks of denominator by denominator pixels. Rows must come in order from 0, because
// the sums build up over a block of rows and are cleared once its output row is written.
void RowReduction::AddRow(std::uint32_t y, const std::uint8_t* row) {
  // At most 64 pixels of 255 * 255 each: well within 32 bits.
  if (channels_ != 4) {
    // Opaque grey or RGB.
    const int green = channels_ == 1 ? 0 : 1, blue = channels_ == 1 ? 0 : 2;
    // Missing alpha counts as 255, so the averaging below is the same for both kinds of row. For
    // grey, `green` and `blue` are 0 and the one sample feeds all three sums.
    for (std::uint32_t x = 0; x < width_; ++x, row += channels_) {
      std::uint32_t* sum = &sums_[(x / denominator_) * 4];
      sum[0] += row[0] * 255u;
      sum[1] += row[green] * 255u;
      sum[2] += row[blue] * 255u;
      sum[3] += 255;
    }
  } else {
    for (std::uint32_t x = 0; x < width_; ++x, row += 4) {
      std::uint32_t* sum = &sums_[(x / denominator_) * 4];
      const std::uint32_t alpha = row[3];
      // Weighting by alpha keeps the hidden colour of transparent pixels from tinting the average.
      sum[0] += row[0] * alpha;
      sum[1] += row[1] * alpha;
      sum[2] += row[2] * alpha;
      sum[3] += alpha;
    }
  }
  // An output row is written at the end of a full block or at the last row. With 10 rows and
  // denominator 4 that is after rows 3, 7 and 9.
  if ((y + 1) % denominator_ != 0 && y + 1 != height_) return;
  // The last block may be shorter: for y = 9 and denominator 4 this is 2.
  const std::uint32_t rows = y % denominator_ + 1;
  std::uint8_t* out = image.pixels.data() + static_cast<std::size_t>(y / denominator_) * image.width * 4;
  for (int column = 0; column < image.width; ++column, out += 4) {
    std::uint32_t* sum = &sums_[static_cast<std::size_t>(column) * 4];
    const std::uint32_t first = static_cast<std::uint32_t>(column) * denominator_;
    // The right edge may be narrower too. For width 10 and denominator 4, the last column starts
    // at 8 and covers 2 pixels; with 2 rows the count is 4, not 16.
    const std::uint32_t count = rows * std::min(denominator_, width_ - first);
    // A fully transparent block has no colour to average and would divide by zero; its output
    // keeps the zeros from AllocatePixels.
    if (sum[3] != 0) {
      for (int channel = 0; channel < 3; ++channel) {
        // Dividing by the alpha sum undoes the weighting, and adding half of it first rounds to
        // nearest. An opaque pixel of red 255 beside a transparent one sums to 65025 over 255 and
        // stays 255, while alpha becomes (255 + 1) / 2 = 128.
        out[channel] = static_cast<std::uint8_t>((sum[channel] + sum[3] / 2) / sum[3]);
      }
      out[3] = static_cast<std::uint8_t>((sum[3] + count / 2) / count);
    }
    std::fill(sum, sum + 4, 0);
  }
}

std::unique_ptr<RowReduction> StartReducedCopy(const ReducedCopy* copy, std::uint32_t width, std::uint32_t height,
                                               int channels) {
  // Null is also the answer when the copy would exceed its pixel limit, so the caller must be
  // ready to go on without one.
  if (!copy) return nullptr;
  double needed = 1.0;
  if (copy->fitWidth > 0 && copy->fitHeight > 0) {
    // The tighter side decides, and 1.0 caps the scale so a small picture is never enlarged. A
    // 2000 x 1000 picture for a 500 x 500 box needs 0.25, giving denominator 4. Without a box the
    // copy has full size.
    needed = std::min({needed, double(copy->fitWidth) / width, double(copy->fitHeight) / height});
  }
  const unsigned denominator = ReductionDenominator(needed);
  if (std::uint64_t{ReducedSide(width, denominator)} * ReducedSide(height, denominator) > copy->maxPixels) return nullptr;
  return std::make_unique<RowReduction>(width, height, denominator, channels);
}

DecodeResult DecodeFailure(std::string message) {
  DecodeResult result;
  result.error = std::move(message);
  return result;
}

ProbeResult ProbeFailure(std::string message) {
  ProbeResult result;
  result.error = std::move(message);
  return result;
}

ProbeResult ProbeSize(std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0) return ProbeFailure("invalid picture size: " + SizeText(width, height));
  // A probe only has to report the size, so it checks that the sides fit an int but applies no
  // pixel limit.
  if (width > INT_MAX || height > INT_MAX) return ProbeFailure("picture too large: " + SizeText(width, height));
  ProbeResult result;
  result.width = static_cast<int>(width);
  result.height = static_cast<int>(height);
  return result;
}

PictureLayout LayoutFailure(ImageFormat format, std::string message) {
  PictureLayout layout;
  layout.format = format;
  layout.error = std::move(message);
  return layout;
}

// The flag lets a caller tell a picture refused for its size from one that cannot be read.
PictureLayout LayoutOverLimit(ImageFormat format, std::string message) {
  PictureLayout layout = LayoutFailure(format, std::move(message));
  layout.overLimit = true;
  return layout;
}

bool ReadExactly(const ReadFileAt& readAt, std::uint64_t offset, std::span<std::uint8_t> buffer) {
  // A short read, as at the end of the file, counts as failure even though part of `buffer` may be
  // filled.
  return readAt(offset, buffer) == buffer.size();
}

}  // namespace detail

double ReducedDecodeScale(int width, int height, double needed, std::uint64_t maxPixels) {
  // A reduced decode rounds each side up.
  const auto reducedPixels = [&](double fits) {
    // Negative sides count as 0, so they never ask for a reduction.
    return std::ceil(std::max(width, 0) * fits) * std::ceil(std::max(height, 0) * fits);
  };
  double fits = 1.0;
  while (fits > 0.125 && reducedPixels(fits) > static_cast<double>(maxPixels)) fits /= 2;
  // The loop halves the scale down to 1/8 at most, even if that is still too large; the decoder's
  // own check then decides. For 8000 x 6000 and 10 million pixels, 48 million falls to 12 million
  // at 1/2 and 3 million at 1/4, so a `needed` of 1.0 becomes 0.25.
  return std::min(needed, fits);
}

namespace {

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view magic) {
  // The length is compared first, so memcmp never reads past a short input.
  return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

// "BM" alone is common at the start of text, so a BMP also needs a known
// info header size once the file is long enough to hold one.
bool LooksLikeBmp(std::span<const std::uint8_t> bytes) {
  if (!StartsWith(bytes, "BM")) return false;
  std::uint32_t headerSize = 0;
  if (!detail::ReadU32LE(bytes, 14, headerSize)) return true;
  static constexpr std::uint32_t kKnownSizes[] = {12, 40, 52, 56, 64, 108, 124};
  return std::find(std::begin(kKnownSizes), std::end(kKnownSizes), headerSize) != std::end(kKnownSizes);
}

}  // namespace

std::string_view ImageFormatName(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png: return "PNG";
    case ImageFormat::Jpeg: return "JPEG";
    case ImageFormat::Gif: return "GIF";
    case ImageFormat::Tiff: return "TIFF";
    case ImageFormat::Bmp: return "BMP";
    case ImageFormat::Unknown: break;
  }
  return "unknown";
}

// Looks only at the leading bytes. The signatures are string_view literals because some contain a
// zero byte, which would cut a plain C string short. BMP has the weakest signature and is tried
// last.
ImageFormat SniffImageFormat(std::span<const std::uint8_t> bytes) {
  using namespace std::string_view_literals;
  if (StartsWith(bytes, "\x89PNG\r\n\x1a\n"sv)) return ImageFormat::Png;
  if (StartsWith(bytes, "\xff\xd8\xff"sv)) return ImageFormat::Jpeg;
  if (StartsWith(bytes, "GIF87a"sv) || StartsWith(bytes, "GIF89a"sv)) return ImageFormat::Gif;
  // Classic TIFF ("*") and BigTIFF ("+"), in both byte orders.
  if (StartsWith(bytes, "II*\0"sv) || StartsWith(bytes, "MM\0*"sv) || StartsWith(bytes, "II+\0"sv) ||
      StartsWith(bytes, "MM\0+"sv)) {
    return ImageFormat::Tiff;
  }
  if (LooksLikeBmp(bytes)) return ImageFormat::Bmp;
  return ImageFormat::Unknown;
}

DecodeResult DecodeImage(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  const ImageFormat format = SniffImageFormat(bytes);
  DecodeResult result;
  // Exceptions thrown by a decoder become error results here, so callers have one way to see a
  // failure. Running out of memory has its own message, naming the format.
  try {
    switch (format) {
      case ImageFormat::Png: result = detail::DecodePng(bytes, limits); break;
      case ImageFormat::Jpeg: result = detail::DecodeJpeg(bytes, limits); break;
      case ImageFormat::Gif: result = detail::DecodeGif(bytes, limits); break;
      case ImageFormat::Tiff: result = detail::DecodeTiff(bytes, limits); break;
      case ImageFormat::Bmp: result = detail::DecodeBmp(bytes, limits); break;
      case ImageFormat::Unknown: result = detail::DecodeFailure("unknown picture format"); break;
    }
  } catch (const std::bad_alloc&) {
    result = detail::DecodeFailure("not enough memory to decode the " + std::string(ImageFormatName(format)) +
                                   " picture");
  } catch (const std::exception& e) {
    result = detail::DecodeFailure(std::string("cannot decode the picture: ") + e.what());
  }
  // A decoder may fail after filling part of the picture; clearing it keeps a failed result from
  // carrying pixels.
  if (!result.ok()) result.image = RasterImage{};
  // Set last, because the assignments above replace the whole result; a failed decode thus still
  // tells which format was recognised.
  result.format = format;
  return result;
}

DecodeResult DecodeImageToFit(std::span<const std::uint8_t> bytes, std::uint64_t maxPixels) {
  DecodeLimits limits;
  limits.maxPixels = maxPixels;
  // If the probe fails, minScale keeps its default and DecodeImage reports what is wrong.
  if (const ProbeResult declared = ProbeImageSize(bytes); declared.ok()) {
    limits.minScale = ReducedDecodeScale(declared.width, declared.height, 1.0, maxPixels);
  }
  return DecodeImage(bytes, limits);
}

ProbeResult ProbeImageSize(std::span<const std::uint8_t> bytes) {
  const ImageFormat format = SniffImageFormat(bytes);
  ProbeResult result;
  try {
    switch (format) {
      case ImageFormat::Png: result = detail::ProbePng(bytes); break;
      case ImageFormat::Jpeg: result = detail::ProbeJpeg(bytes); break;
      case ImageFormat::Gif: result = detail::ProbeGif(bytes); break;
      case ImageFormat::Tiff: result = detail::ProbeTiff(bytes); break;
      case ImageFormat::Bmp: result = detail::ProbeBmp(bytes); break;
      case ImageFormat::Unknown: result = detail::ProbeFailure("unknown picture format"); break;
    }
  } catch (const std::exception& e) {
    result = detail::ProbeFailure(std::string("cannot read the picture's size: ") + e.what());
  }
  // A failed probe reports 0 x 0, even if one side had already been read.
  if (!result.ok()) result.width = result.height = 0;
  result.format = format;
  return result;
}

PictureLayout ReadPictureLayout(const ReadFileAt& readAt, std::uint64_t fileSize, const DecodeLimits& limits) {
  std::uint8_t head[32] = {};
  const std::size_t got = readAt(0, head);
  // Only the bytes really read are looked at, so the zeros after a very short file are not taken
  // for content. The 32 bytes cover every signature and the BMP header size, which ends at byte
  // 18.
  const ImageFormat format = SniffImageFormat(std::span<const std::uint8_t>(head, got));
  PictureLayout layout;
  try {
    switch (format) {
      case ImageFormat::Png: layout = detail::PngLayout(readAt, fileSize, limits); break;
      case ImageFormat::Jpeg: layout = detail::JpegLayout(readAt, fileSize, limits); break;
      case ImageFormat::Gif: layout = detail::GifLayout(readAt, fileSize, limits); break;
      // TIFF, BMP and unknown formats get no closer look: the whole file counts as the picture,
      // and no error is set here.
      default: layout.pictureBytes = layout.dataBytes = fileSize; break;
    }
  } catch (const std::exception& e) {
    layout = detail::LayoutFailure(format, std::string("cannot read the picture: ") + e.what());
  }
  layout.format = format;
  return layout;
}

}  // namespace platform
