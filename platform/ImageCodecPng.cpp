// PNG reading and writing through libpng's simplified interface, which keeps
// libpng's setjmp error handling inside libpng and reports failures as text.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/ImageCodec.h"
#include "platform/detail/ImageCodecFormats.h"

namespace platform {

namespace detail {

namespace {

// Owns a png_image and releases what libpng holds for it.
struct PngImage {
  png_image image{};
  PngImage() { image.version = PNG_IMAGE_VERSION; }
  ~PngImage() { png_image_free(&image); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
};

// Deflate expands at most 1032 times; a file smaller than its pixel rows
// divided by that cannot hold them, whatever its header claims.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

bool TooShortForRows(std::uint64_t width, std::uint64_t height, std::size_t fileSize) {
  // One filter byte per row and at least one bit per pixel.
  const std::uint64_t rowBytes = 1 + (width + 7) / 8;
  return rowBytes * height / kMaxDeflateRatio > fileSize;
}

std::string PngMessage(const png_image& image) {
  return image.message[0] != '\0' ? std::string(image.message) : std::string("unreadable data");
}

}  // namespace

DecodeResult DecodePng(Bytes bytes, const DecodeLimits& limits) {
  PngImage png;
  if (!png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size())) {
    return DecodeFailure("damaged PNG data: " + PngMessage(png.image));
  }
  if (auto error = CheckPictureSize(png.image.width, png.image.height, limits); !error.empty()) {
    return DecodeFailure(std::move(error));
  }
  if (TooShortForRows(png.image.width, png.image.height, bytes.size())) {
    return DecodeFailure("damaged PNG data: " + std::to_string(bytes.size()) + " bytes cannot hold " +
                         std::to_string(png.image.width) + " x " + std::to_string(png.image.height) + " pixels");
  }

  DecodeResult result;
  AllocatePixels(result.image, static_cast<int>(png.image.width), static_cast<int>(png.image.height));
  png.image.format = PNG_FORMAT_RGBA;
  if (!png_image_finish_read(&png.image, nullptr, result.image.pixels.data(), 0, nullptr)) {
    return DecodeFailure("damaged PNG data: " + PngMessage(png.image));
  }
  return result;
}

ProbeResult ProbePng(Bytes bytes) {
  // The signature is followed by the IHDR chunk: length 13, type, width, height.
  static constexpr std::uint8_t kIhdr[] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (bytes.size() < 24 || !std::equal(std::begin(kIhdr), std::end(kIhdr), bytes.begin() + 8) ||
      !ReadU32BE(bytes, 16, width) || !ReadU32BE(bytes, 20, height)) {
    return ProbeFailure("damaged PNG data: no IHDR chunk after the signature");
  }
  // PNG sizes are at most 2^31 - 1; anything larger is damage, not a size.
  if (width > 0x7fffffffu || height > 0x7fffffffu) return ProbeFailure("damaged PNG data: invalid IHDR size");
  return ProbeSize(width, height);
}

namespace {

// libpng reports errors by longjmp from the read callbacks; like the JPEG
// reader's guards, the function that sets the jump holds nothing with a
// destructor, and everything that owns memory lives in its caller.
struct PngRowReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  Bytes bytes;
  std::size_t at = 0;
  char message[200] = {};
  ~PngRowReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* reader = static_cast<PngRowReader*>(png_get_io_ptr(png));
  if (reader->bytes.size() - reader->at < length) png_error(png, "the file ends inside the picture");
  std::copy_n(reader->bytes.data() + reader->at, length, out);
  reader->at += length;
}

void PngRowError(png_structp png, png_const_charp message) {
  auto* reader = static_cast<PngRowReader*>(png_get_error_ptr(png));
  std::snprintf(reader->message, sizeof reader->message, "%s", message);
  png_longjmp(png, 1);
}

void PngRowWarning(png_structp, png_const_charp) {}

// Reads the header; the row size and pass count come back for the caller
// to size its one row.
bool GuardedReadPngInfo(PngRowReader& reader, std::size_t& rowBytes, int& passes) {
  if (setjmp(png_jmpbuf(reader.png))) return false;
  png_set_read_fn(reader.png, &reader, ReadFromMemory);
  png_read_info(reader.png, reader.info);
  passes = png_set_interlace_handling(reader.png);
  png_read_update_info(reader.png, reader.info);
  rowBytes = png_get_rowbytes(reader.png, reader.info);
  return true;
}

bool GuardedReadPngRows(PngRowReader& reader, std::uint8_t* row, int passes) {
  if (setjmp(png_jmpbuf(reader.png))) return false;
  const png_uint_32 height = png_get_image_height(reader.png, reader.info);
  // Like the whole-picture decoder, this stops after the last row: what
  // follows the pixel data is not needed.
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(reader.png, row, nullptr);
  }
  return true;
}

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Bytes per row of a PNG's pixel data, from IHDR's bit depth and colour
// type; 0 for a combination PNG does not allow.
std::uint64_t PngRowBytes(std::uint64_t width, unsigned depth, unsigned colourType) {
  unsigned channels = 0;
  switch (colourType) {
    case 0: channels = (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16) ? 1 : 0; break;
    case 3: channels = (depth == 1 || depth == 2 || depth == 4 || depth == 8) ? 1 : 0; break;
    case 2: channels = (depth == 8 || depth == 16) ? 3 : 0; break;
    case 4: channels = (depth == 8 || depth == 16) ? 2 : 0; break;
    case 6: channels = (depth == 8 || depth == 16) ? 4 : 0; break;
    default: break;
  }
  return (width * channels * depth + 7) / 8;
}

// Far more chunks than any encoder writes (a 512 MiB file in 2 KiB chunks).
constexpr std::uint32_t kMaxPngChunks = 1u << 18;
// A palette holds at most 256 colours of 3 bytes, and its transparency an
// alpha for each.
constexpr std::uint32_t kMaxPngPalette = 256 * 3;
constexpr std::uint32_t kMaxPngTransparency = 256;

bool IsChunk(const std::uint8_t* head, const char* type) { return std::equal(head + 4, head + 8, type); }

}  // namespace

PictureLayout PngLayout(const ReadFileAt& readAt, std::uint64_t fileSize, const DecodeLimits& limits) {
  const auto damaged = [](std::string what) { return LayoutFailure(ImageFormat::Png, "damaged PNG data: " + what); };
  std::uint8_t header[8 + 8 + 13];
  if (fileSize < sizeof header || !ReadExactly(readAt, 0, header) ||
      !std::equal(std::begin(kPngSignature), std::end(kPngSignature), header)) {
    return damaged("no IHDR chunk after the signature");
  }
  std::uint32_t length = 0, width = 0, height = 0;
  const Bytes ihdr(header, sizeof header);
  ReadU32BE(ihdr, 8, length);
  if (length != 13 || !std::equal(header + 12, header + 16, "IHDR")) return damaged("no IHDR chunk after the signature");
  ReadU32BE(ihdr, 16, width);
  ReadU32BE(ihdr, 20, height);
  if (auto error = CheckPictureSize(width, height, limits); !error.empty()) {
    return LayoutFailure(ImageFormat::Png, std::move(error));
  }
  const std::uint64_t rowBytes = PngRowBytes(width, header[24], header[25]);
  if (rowBytes == 0 || header[28] > 1) return damaged("invalid IHDR");
  // The pixel rows, one filter byte each; interlacing adds at most a filter
  // byte and a partly filled byte to each row of its seven passes.
  const std::uint64_t rows = std::uint64_t{height} * (1 + rowBytes) + (header[28] ? 4 * std::uint64_t{height} + 64 : 0);
  // Deflate stores what it cannot compress in blocks of 64 KiB with 5 bytes
  // of framing; an encoder that codes it anyway spends at most 9 bits a byte.
  const std::uint64_t maxData = rows + rows / 8 + 65536;
  // Everything besides the pixel data is held to what a picture's notes
  // ever take, so that a file of one huge text, profile or private chunk is
  // refused before it is read (libpng would read it through, and the picture
  // pool keep it). An animation's later frames (fdAT, after the pixel data)
  // are pictures too, each no larger than the first; they are never decoded.
  std::uint64_t at = 8, data = 0, notes = 0;
  for (std::uint32_t chunks = 0; chunks < kMaxPngChunks; ++chunks) {
    // The decoder needs no IEND after the pixel data, so a file may end
    // there.
    if (at == fileSize && data > 0) break;
    std::uint8_t chunk[8];
    if (!ReadExactly(readAt, at, chunk)) return damaged("the file ends before the IEND chunk");
    ReadU32BE(Bytes(chunk, 8), 0, length);
    if (length > 0x7fffffffu || !std::all_of(chunk + 4, chunk + 8, [](std::uint8_t c) {
          return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        })) {
      return damaged("no chunk at byte " + std::to_string(at));
    }
    const std::uint64_t end = at + 12 + length;
    if (end > fileSize) return damaged("a chunk runs past the end of the file at byte " + std::to_string(at));
    const std::string type(chunk + 4, chunk + 8);
    if (IsChunk(chunk, "IDAT")) {
      data += length;
      if (data > maxData) {
        return damaged("more pixel data than a " + std::to_string(width) + " x " + std::to_string(height) +
                       " picture holds");
      }
    } else if (IsChunk(chunk, "fdAT") && data > 0) {
      if (length > maxData) return damaged("an animation frame larger than the picture at byte " + std::to_string(at));
    } else if ((IsChunk(chunk, "PLTE") && length > kMaxPngPalette) ||
               (IsChunk(chunk, "tRNS") && length > kMaxPngTransparency)) {
      return damaged("a " + type + " chunk of " + std::to_string(length) + " bytes at byte " + std::to_string(at));
    } else {
      notes += length;
      if (notes > kMaxPictureNotesBytes) {
        return damaged("more than " + std::to_string(kMaxPictureNotesBytes >> 20) +
                       " MiB of chunks besides the pixel data, up to the " + type + " chunk at byte " +
                       std::to_string(at));
      }
    }
    at = end;
    if (IsChunk(chunk, "IEND")) break;
    if (chunks + 1 == kMaxPngChunks) return damaged("more than " + std::to_string(kMaxPngChunks) + " chunks");
  }
  // However well deflate packs them, the pixels cannot be more than 1032
  // times their data.
  if (std::uint64_t{height} * rowBytes > data * kMaxDeflateRatio + 65536) {
    return damaged(std::to_string(data) + " bytes of pixel data cannot hold a " + std::to_string(width) + " x " +
                   std::to_string(height) + " picture");
  }
  PictureLayout layout;
  layout.pictureBytes = at;
  layout.pixels = std::uint64_t{width} * height;
  layout.dataBytes = data;
  return layout;
}

ProbeResult VerifyPng(Bytes bytes, const DecodeLimits& limits) {
  if (SniffImageFormat(bytes) != ImageFormat::Png) return ProbeFailure("unknown picture format");
  PngImage header;
  if (!png_image_begin_read_from_memory(&header.image, bytes.data(), bytes.size())) {
    return ProbeFailure("damaged PNG data: " + PngMessage(header.image));
  }
  const png_uint_32 width = header.image.width, height = header.image.height;
  if (auto error = CheckPictureSize(width, height, limits); !error.empty()) return ProbeFailure(std::move(error));
  if (TooShortForRows(width, height, bytes.size())) {
    return ProbeFailure("damaged PNG data: " + std::to_string(bytes.size()) + " bytes cannot hold " +
                        std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
  PngRowReader reader;
  reader.bytes = bytes;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, PngRowError, PngRowWarning);
  if (reader.png) reader.info = png_create_info_struct(reader.png);
  if (!reader.info) return ProbeFailure("not enough memory to decode the PNG picture");
  std::size_t rowBytes = 0;
  int passes = 1;
  if (!GuardedReadPngInfo(reader, rowBytes, passes)) return ProbeFailure(std::string("damaged PNG data: ") + reader.message);
  std::vector<std::uint8_t> row(rowBytes);
  if (!GuardedReadPngRows(reader, row.data(), passes)) return ProbeFailure(std::string("damaged PNG data: ") + reader.message);
  return ProbeSize(width, height);
}

}  // namespace detail

ProbeResult VerifyPng(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  try {
    ProbeResult result = detail::VerifyPng(bytes, limits);
    result.format = SniffImageFormat(bytes);
    return result;
  } catch (const std::bad_alloc&) {
    return detail::ProbeFailure("not enough memory to decode the PNG picture");
  }
}

namespace {

bool IsOpaque(const RasterImage& image) {
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
    if (image.pixels[i] != 255) return false;
  }
  return true;
}

std::vector<std::uint8_t> DropAlpha(const RasterImage& image) {
  std::vector<std::uint8_t> rgb(image.pixels.size() / 4 * 3);
  for (std::size_t from = 0, to = 0; from < image.pixels.size(); from += 4, to += 3) {
    rgb[to] = image.pixels[from];
    rgb[to + 1] = image.pixels[from + 1];
    rgb[to + 2] = image.pixels[from + 2];
  }
  return rgb;
}

EncodeResult EncodeFailure(std::string message) {
  EncodeResult result;
  result.error = "cannot write PNG: " + std::move(message);
  return result;
}

}  // namespace

EncodeResult EncodePng(const RasterImage& image) {
  if (auto error = detail::CheckRasterImage(image); !error.empty()) return EncodeFailure(std::move(error));
  try {
    detail::PngImage png;
    png.image.width = static_cast<png_uint_32>(image.width);
    png.image.height = static_cast<png_uint_32>(image.height);

    // An opaque picture loses nothing without its alpha channel and makes a
    // smaller file.
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* source = image.pixels.data();
    png.image.format = PNG_FORMAT_RGBA;
    if (IsOpaque(image)) {
      rgb = DropAlpha(image);
      source = rgb.data();
      png.image.format = PNG_FORMAT_RGB;
    }

    // Writing into a buffer of the worst-case size compresses once; asking
    // libpng for the exact size first would compress twice.
    EncodeResult result;
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png.image);
    result.bytes.resize(size);
    if (!png_image_write_to_memory(&png.image, result.bytes.data(), &size, 0, source, 0, nullptr)) {
      return EncodeFailure(detail::PngMessage(png.image));
    }
    result.bytes.resize(size);
    result.bytes.shrink_to_fit();
    return result;
  } catch (const std::bad_alloc&) {
    return EncodeFailure("not enough memory");
  }
}

}  // namespace platform
