// BMP reading: uncompressed Windows bitmaps with a core, info or V2 to V5
// header at 1, 4, 8, 16, 24 and 32 bits per pixel, bit fields included.
// Every offset and size is checked against the file before it is used.
#include <algorithm>
#include <bit>

#include "platform/ImageCodec.h"
#include "platform/detail/ImageCodecFormats.h"

namespace platform::detail {

namespace {

// Offsets in this file count from the start of the picture file, so the bitmap header's own fields
// begin at byte 14, with its size field first.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;

enum BmpCompression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

// Filled in two stages: ReadHeader copies what the file declares, then ResolvePixelFormat settles
// the palette count and masks. The row readers rely on the settled values, so they must not run
// before both stages have succeeded.
struct BmpHeader {
  std::int64_t width = 0;
  std::int64_t height = 0;  // positive; topDown tells the row order
  bool topDown = false;
  std::uint32_t bitCount = 0;
  std::uint32_t compression = kRgb;
  std::size_t pixelOffset = 0;
  std::size_t paletteOffset = 0;
  std::size_t paletteEntrySize = 4;  // 3 for a core header
  // As declared until ResolvePixelFormat runs; afterwards the number of entries really used, 0 for
  // pictures without indexed pixels.
  std::uint32_t paletteCount = 0;
  std::uint32_t masks[4] = {};  // red, green, blue, alpha
  // 32-bit BI_RGB: the fourth byte is alpha unless it is zero throughout.
  bool guessAlpha = false;
};

std::string BmpDamage(const std::string& what) { return "damaged BMP data: " + what; }

// Reads the header fields past the file header and fills `header`, or returns what is wrong.
std::string ReadCoreHeader(Bytes bytes, BmpHeader& header) {
  // A core header has 16-bit unsigned sizes and no height sign, compression or palette count, so
  // those fields keep their defaults: bottom-up rows, kRgb and a count of 0, which
  // ResolvePixelFormat turns into a full table.
  std::uint32_t width = 0, height = 0, planes = 0, bitCount = 0;
  if (!ReadU16LE(bytes, 18, width) || !ReadU16LE(bytes, 20, height) || !ReadU16LE(bytes, 22, planes) ||
      !ReadU16LE(bytes, 24, bitCount)) {
    return BmpDamage("the file ends inside the bitmap header");
  }
  header.width = width;
  header.height = height;
  header.bitCount = bitCount;
  header.paletteEntrySize = 3;
  return {};
}

std::string ReadInfoHeader(Bytes bytes, std::uint32_t headerSize, BmpHeader& header) {
  std::uint32_t width = 0, height = 0, planes = 0, bitCount = 0, compression = 0, paletteCount = 0;
  // The first test requires the whole declared header to be present, not just the fields read
  // here, because the palette offset is computed from its size.
  if (bytes.size() < kFileHeaderSize + headerSize || !ReadU32LE(bytes, 18, width) || !ReadU32LE(bytes, 22, height) ||
      !ReadU16LE(bytes, 26, planes) || !ReadU16LE(bytes, 28, bitCount) || !ReadU32LE(bytes, 30, compression) ||
      !ReadU32LE(bytes, 46, paletteCount)) {
    return BmpDamage("the file ends inside the bitmap header");
  }
  header.width = static_cast<std::int32_t>(width);
  // The sign carries the row order: a stored height of -480 gives topDown and a height of 480.
  // Widening to 64 bits before negating keeps the lowest 32-bit value from overflowing.
  const std::int64_t signedHeight = static_cast<std::int32_t>(height);
  header.topDown = signedHeight < 0;
  header.height = header.topDown ? -signedHeight : signedHeight;
  header.bitCount = bitCount;
  header.compression = compression;
  header.paletteCount = paletteCount;

  if (compression == kBitFields || compression == kAlphaBitFields) {
    // V2 and later headers hold the masks; an info header is followed by
    // them (three, or four with an alpha mask).
    const std::size_t maskCount = headerSize > kInfoHeaderSize ? (headerSize >= 56 ? 4 : 3)
                                                               : (compression == kAlphaBitFields ? 4 : 3);
    for (std::size_t i = 0; i < maskCount; ++i) {
      // Both layouts put the masks at byte 54: the longer headers hold them inside, and the
      // 40-byte one has them directly behind it. A mask that is not read stays 0, which for alpha
      // means an opaque picture.
      if (!ReadU32LE(bytes, kFileHeaderSize + kInfoHeaderSize + 4 * i, header.masks[i])) {
        return BmpDamage("the file ends inside the colour masks");
      }
    }
    // Masks behind a 40-byte header push the colour table back, from byte 54 to 66 with three
    // masks. In longer headers they are already counted in headerSize.
    if (headerSize == kInfoHeaderSize) header.paletteOffset += 4 * maskCount;
  }
  return {};
}

std::string ReadHeader(Bytes bytes, BmpHeader& header) {
  std::uint32_t pixelOffset = 0;
  std::uint32_t headerSize = 0;
  if (!ReadU32LE(bytes, 10, pixelOffset) || !ReadU32LE(bytes, 14, headerSize)) {
    return BmpDamage("the file ends inside the file header");
  }
  header.pixelOffset = pixelOffset;
  header.paletteOffset = kFileHeaderSize + headerSize;
  switch (headerSize) {
    case kCoreHeaderSize: return ReadCoreHeader(bytes, header);
    case kInfoHeaderSize:
    case 52:
    case 56:
    case 108:
    case 124: return ReadInfoHeader(bytes, headerSize, header);
    default: return "unsupported BMP: bitmap header of " + std::to_string(headerSize) + " bytes";
  }
}

// Settles how pixels are read: palette size for indexed pictures, default
// masks for 16 and 32 bits. Returns what is unsupported, if anything.
std::string ResolvePixelFormat(BmpHeader& header) {
  const std::uint32_t bits = header.bitCount;
  switch (header.compression) {
    case kRgb:
      if (bits == 1 || bits == 4 || bits == 8) {
        const std::uint32_t most = 1u << bits;
        // A declared count of 0 means a full table, 16 entries at 4 bits. A larger count is cut to
        // what an index can reach, so 300 at 8 bits becomes 256.
        header.paletteCount = header.paletteCount == 0 ? most : std::min(header.paletteCount, most);
        if (header.paletteEntrySize == 3) header.paletteCount = most;
        return {};
      }
      // Drops any declared count, so that DecodeBmp does not demand table bytes these pixels never
      // use.
      header.paletteCount = 0;
      if (bits == 16) {
        // Five bits per channel; the top bit of each 16-bit pixel is ignored.
        header.masks[0] = 0x7C00, header.masks[1] = 0x03E0, header.masks[2] = 0x001F, header.masks[3] = 0;
        return {};
      }
      if (bits == 24) return {};
      if (bits == 32) {
        header.masks[0] = 0x00FF0000, header.masks[1] = 0x0000FF00, header.masks[2] = 0x000000FF;
        header.masks[3] = 0xFF000000;
        header.guessAlpha = true;
        return {};
      }
      return "unsupported BMP: " + std::to_string(bits) + " bits per pixel";
    case kBitFields:
    case kAlphaBitFields:
      header.paletteCount = 0;
      if (bits == 16 || bits == 32) return {};
      return "unsupported BMP: bit fields at " + std::to_string(bits) + " bits per pixel";
    case kRle8:
    case kRle4: return "unsupported BMP: run-length compression";
    default: return "unsupported BMP: compression " + std::to_string(header.compression);
  }
}

// Where a bit-field channel sits and how to widen it to 8 bits.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int width = 0;

  // An empty mask gets shift 0, because countr_zero would give 32 and shifting a 32-bit value by
  // that much is undefined. Mask 0x03E0 gives shift 5 and width 5.
  explicit Channel(std::uint32_t m) : mask(m), shift(m ? std::countr_zero(m) : 0), width(std::popcount(m)) {}

  std::uint8_t Extract(std::uint32_t pixel) const {
    const std::uint32_t value = (pixel & mask) >> shift;
    // Must come before the scaling below, which would divide by zero at width 0.
    if (width == 0) return 0;
    // Wide channels keep their top 8 bits: a 10-bit 1023 becomes 255.
    if (width >= 8) return static_cast<std::uint8_t>(value >> (width - 8));
    // Scales so that the channel's largest value reaches 255: at 5 bits, 31 gives 255 and 16 gives
    // 131.
    return static_cast<std::uint8_t>(value * 255 / ((1u << width) - 1));
  }
};

void ReadIndexedRow(const std::uint8_t* source, const BmpHeader& header, Bytes palette, std::uint8_t* out) {
  const std::uint32_t bits = header.bitCount;
  const std::uint32_t perByte = 8 / bits;
  const std::uint32_t indexMask = (1u << bits) - 1;
  for (std::int64_t x = 0; x < header.width; ++x, out += 4) {
    const std::uint8_t byte = source[x / perByte];
    // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and x = 1 by 0; at
    // 1 bit, x = 5 shifts by 2.
    const std::uint32_t shift = 8 - bits * (static_cast<std::uint32_t>(x % perByte) + 1);
    const std::uint32_t index = (byte >> shift) & indexMask;
    out[3] = 255;
    // This also keeps the lookup inside the palette span, which holds exactly paletteCount
    // entries. Only alpha has been written by now, so black depends on the row being zero
    // beforehand.
    if (index >= header.paletteCount) continue;  // out-of-range indices stay black
    // Entries are stored blue, green, red; a fourth byte, where there is one, is skipped by the
    // entry size and not read as alpha.
    const std::uint8_t* entry = palette.data() + index * header.paletteEntrySize;
    out[0] = entry[2];
    out[1] = entry[1];
    out[2] = entry[0];
  }
}

void ReadMaskedRow(const std::uint8_t* source, const BmpHeader& header, std::uint8_t* out) {
  // Built once per row, so that the bit counting is not repeated for each pixel.
  const Channel channels[4] = {Channel(header.masks[0]), Channel(header.masks[1]), Channel(header.masks[2]),
                               Channel(header.masks[3])};
  const bool hasAlpha = header.masks[3] != 0;
  const std::uint32_t bytesPerPixel = header.bitCount / 8;
  for (std::int64_t x = 0; x < header.width; ++x, out += 4, source += bytesPerPixel) {
    std::uint32_t pixel = source[0] | (std::uint32_t{source[1]} << 8);
    // ResolvePixelFormat lets only 16 and 32 bits reach this function, so a pixel is either two or
    // four bytes, lowest byte first.
    if (bytesPerPixel == 4) pixel |= (std::uint32_t{source[2]} << 16) | (std::uint32_t{source[3]} << 24);
    for (int c = 0; c < 3; ++c) out[c] = channels[c].Extract(pixel);
    // Without an alpha mask Extract would return 0 and make the picture transparent.
    out[3] = hasAlpha ? channels[3].Extract(pixel) : 255;
  }
}

void ReadBgrRow(const std::uint8_t* source, std::int64_t width, std::uint8_t* out) {
  for (std::int64_t x = 0; x < width; ++x, out += 4, source += 3) {
    out[0] = source[2];
    out[1] = source[1];
    out[2] = source[0];
    out[3] = 255;
  }
}

bool AllAlphaZero(const std::vector<std::uint8_t>& pixels) {
  for (std::size_t i = 3; i < pixels.size(); i += 4) {
    if (pixels[i] != 0) return false;
  }
  return true;
}

}  // namespace

// Works in a fixed order: read the header, check the size against the limits, settle the pixel
// format, check that table and rows lie inside the file, and only then allocate and convert row by
// row. The row readers do no bounds checks of their own and depend on those made here.
DecodeResult DecodeBmp(Bytes bytes, const DecodeLimits& limits) {
  BmpHeader header;
  if (auto error = ReadHeader(bytes, header); !error.empty()) return DecodeFailure(std::move(error));
  if (auto error = CheckPictureSize(header.width, header.height, limits); !error.empty()) {
    return DecodeFailure(std::move(error));
  }
  if (auto error = ResolvePixelFormat(header); !error.empty()) return DecodeFailure(std::move(error));

  // Sizes are 64-bit from here: width < 2^31 and bitCount < 2^16 cannot overflow them.
  const std::uint64_t paletteBytes = std::uint64_t{header.paletteCount} * header.paletteEntrySize;
  // Comparing the offset first keeps the subtraction from wrapping below zero; the row check
  // further down is built the same way.
  if (header.paletteOffset > bytes.size() || paletteBytes > bytes.size() - header.paletteOffset) {
    return DecodeFailure(BmpDamage("the colour table of " + std::to_string(header.paletteCount) +
                                   " entries at byte " + std::to_string(header.paletteOffset) +
                                   " runs past the end of the file"));
  }
  // Stored rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits take 9 bytes but a stride
  // of 12.
  const std::uint64_t stride = (static_cast<std::uint64_t>(header.width) * header.bitCount + 31) / 32 * 4;
  const std::uint64_t pixelBytes = stride * static_cast<std::uint64_t>(header.height);
  if (header.pixelOffset > bytes.size() || pixelBytes > bytes.size() - header.pixelOffset) {
    return DecodeFailure(BmpDamage("the pixel rows need " + std::to_string(pixelBytes) + " bytes from byte " +
                                   std::to_string(header.pixelOffset) + " but the file has " +
                                   std::to_string(bytes.size()) + " bytes"));
  }

  DecodeResult result;
  RasterImage& image = result.image;
  // Comes after the file checks, so a short file that declares a large picture is refused before
  // its pixels are allocated.
  AllocatePixels(image, static_cast<int>(header.width), static_cast<int>(header.height));
  const Bytes palette = bytes.subspan(header.paletteOffset, static_cast<std::size_t>(paletteBytes));
  const std::size_t outStride = static_cast<std::size_t>(image.width) * 4;
  for (int y = 0; y < image.height; ++y) {
    // Output runs top to bottom, so a bottom-up file is read from its last stored row: at height
    // 4, y = 0 takes row 3.
    const int storedRow = header.topDown ? y : image.height - 1 - y;
    const std::uint8_t* source = bytes.data() + header.pixelOffset + static_cast<std::size_t>(storedRow) * stride;
    std::uint8_t* out = image.pixels.data() + static_cast<std::size_t>(y) * outStride;
    if (header.bitCount <= 8) ReadIndexedRow(source, header, palette, out);
    else if (header.bitCount == 24) ReadBgrRow(source, header.width, out);
    else ReadMaskedRow(source, header, out);
  }
  // Has to wait until every row is converted, since a single nonzero fourth byte anywhere makes
  // that byte count as alpha.
  if (header.guessAlpha && AllAlphaZero(image.pixels)) {
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  }
  return result;
}

// Stops after the header, so a bitmap whose compression or depth DecodeBmp refuses can still
// report its size. The height is already positive here, whichever way the rows run.
ProbeResult ProbeBmp(Bytes bytes) {
  BmpHeader header;
  if (auto error = ReadHeader(bytes, header); !error.empty()) return ProbeFailure(std::move(error));
  return ProbeSize(header.width, header.height);
}

}  // namespace platform::detail
