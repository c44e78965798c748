// PNG reading through libpng (its simplified interface keeps libpng's setjmp
// error handling inside libpng and reports failures as text), and writing a
// row at a time with ISA-L's deflate.
#include <isa-l/igzip_lib.h>
#include <png.h>
#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/ColourProfile.h"
#include "platform/ImageCodec.h"
#include "platform/detail/ImageCodecFormats.h"
#include "platform/detail/PngRowWriter.h"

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

// Empty when a file of `fileSize` bytes may hold the pixel rows; otherwise
// the message that it is damaged.
std::string TooShortForRows(std::uint64_t width, std::uint64_t height, std::size_t fileSize) {
  // One filter byte per row and at least one bit per pixel.
  const std::uint64_t rowBytes = 1 + (width + 7) / 8;
  if (rowBytes * height / kMaxDeflateRatio <= fileSize) return {};
  return "damaged PNG data: " + std::to_string(fileSize) + " bytes cannot hold " + std::to_string(width) + " x " +
         std::to_string(height) + " pixels";
}

std::string PngMessage(const png_image& image) {
  return image.message[0] != '\0' ? std::string(image.message) : std::string("unreadable data");
}

DecodeResult DecodePngReduced(Bytes bytes, png_uint_32 width, png_uint_32 height, unsigned denominator,
                              const DecodeLimits& limits, std::vector<std::uint8_t> profile);
DecodeResult DecodeProfiledPng(Bytes bytes, png_uint_32 width, png_uint_32 height, std::vector<std::uint8_t> profile);
std::vector<std::uint8_t> PngColourProfile(Bytes bytes);

// The interlace method is IHDR's last byte; the caller has read the header,
// which checks it is there.
bool IsInterlaced(Bytes bytes) {
  constexpr std::size_t kInterlaceByte = 8 + 8 + 12;
  return bytes[kInterlaceByte] != 0;
}

}  // namespace

DecodeResult DecodePng(Bytes bytes, const DecodeLimits& limits) {
  PngImage png;
  if (!png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size())) {
    return DecodeFailure("damaged PNG data: " + PngMessage(png.image));
  }
  std::vector<std::uint8_t> profile = PngColourProfile(bytes);
  // An interlaced picture's passes each fill scattered pixels of every row,
  // so it is only ever decoded whole.
  const unsigned denominator = ReductionDenominator(limits.minScale);
  if (denominator > 1 && !IsInterlaced(bytes)) {
    return DecodePngReduced(bytes, png.image.width, png.image.height, denominator, limits, std::move(profile));
  }
  if (auto error = CheckPictureSize(png.image.width, png.image.height, limits); !error.empty()) {
    return DecodeFailure(std::move(error));
  }
  if (auto error = TooShortForRows(png.image.width, png.image.height, bytes.size()); !error.empty()) {
    return DecodeFailure(std::move(error));
  }
  if (!profile.empty()) return DecodeProfiledPng(bytes, png.image.width, png.image.height, std::move(profile));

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

void PngRowError(png_structp png, png_const_charp message);
void PngRowWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp from the read callbacks; like the JPEG
// reader's guards, the function that sets the jump holds nothing with a
// destructor, and everything that owns memory lives in its caller. Set up
// to read `bytes`; `info` is null when libpng found no memory.
struct PngRowReader {
  explicit PngRowReader(Bytes data) : bytes(data) {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, PngRowError, PngRowWarning);
    if (png) info = png_create_info_struct(png);
  }
  ~PngRowReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
  PngRowReader(const PngRowReader&) = delete;
  PngRowReader& operator=(const PngRowReader&) = delete;

  png_structp png = nullptr;
  png_infop info = nullptr;
  Bytes bytes;
  std::size_t at = 0;
  char message[200] = {};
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

// Reads the header and sets libpng to give every row as 8-bit RGBA, as the
// whole-picture decoder gives it: palettes, grey and 16-bit samples
// expanded or scaled, opaque alpha added where there is none, and the
// file's gamma brought to sRGB, unless the picture keeps its colour
// profile (`profiled`), which says what its samples mean: a reader that
// uses the profile ignores gAMA.
bool GuardedReadPngInfoAsRgba(PngRowReader& reader, std::size_t& rowBytes, bool profiled) {
  if (setjmp(png_jmpbuf(reader.png))) return false;
  png_set_read_fn(reader.png, &reader, ReadFromMemory);
  png_read_info(reader.png, reader.info);
  png_set_expand(reader.png);
  png_set_scale_16(reader.png);
  png_set_gray_to_rgb(reader.png);
  png_set_add_alpha(reader.png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(reader.png);
  // As the whole-picture decoder does, 16-bit samples that state no gamma
  // (nor sRGB) are taken as linear, and other samples as sRGB.
  double fileGamma = 0;
  if (!png_get_gAMA(reader.png, reader.info, &fileGamma) || fileGamma <= 0) {
    const bool linear = png_get_bit_depth(reader.png, reader.info) == 16 &&
                        !png_get_valid(reader.png, reader.info, PNG_INFO_sRGB);
    fileGamma = linear ? PNG_GAMMA_LINEAR : 0;
  }
  if (fileGamma > 0 && !profiled) png_set_gamma(reader.png, PNG_DEFAULT_sRGB, fileGamma);
  png_read_update_info(reader.png, reader.info);
  rowBytes = png_get_rowbytes(reader.png, reader.info);
  return true;
}

bool GuardedReadPngImage(PngRowReader& reader, png_bytepp rows) {
  if (setjmp(png_jmpbuf(reader.png))) return false;
  png_read_image(reader.png, rows);
  return true;
}

// Reads the chunks before the pixel data; the iCCP chunk's profile (libpng
// checks that its colour space suits the colour type) and the colour type
// come back.
bool GuardedReadPngProfile(PngRowReader& reader, png_bytep& profile, png_uint_32& length, int& colourType) {
  if (setjmp(png_jmpbuf(reader.png))) return false;
  png_set_read_fn(reader.png, &reader, ReadFromMemory);
  png_read_info(reader.png, reader.info);
  png_charp name = nullptr;
  int compression = 0;
  if (!png_get_iCCP(reader.png, reader.info, &name, &compression, &profile, &length)) length = 0;
  colourType = png_get_color_type(reader.png, reader.info);
  return true;
}

// The profile of a PNG's iCCP chunk when it is sound and describes the
// picture's colours (grey, or RGB for colour and palette pictures); empty
// otherwise, and the picture is read as its other chunks say.
std::vector<std::uint8_t> PngColourProfile(Bytes bytes) {
  PngRowReader reader(bytes);
  png_bytep data = nullptr;
  png_uint_32 length = 0;
  int colourType = 0;
  if (!reader.info || !GuardedReadPngProfile(reader, data, length, colourType) || length == 0 ||
      length > kMaxColourProfileBytes) {
    return {};
  }
  std::vector<std::uint8_t> profile(data, data + length);
  const int channels = (colourType & PNG_COLOR_MASK_COLOR) ? 3 : 1;
  if (ColourProfileChannels(profile) != channels) return {};
  return profile;
}

// A whole PNG whose samples are kept as its profile gives them.
DecodeResult DecodeProfiledPng(Bytes bytes, png_uint_32 width, png_uint_32 height, std::vector<std::uint8_t> profile) {
  PngRowReader reader(bytes);
  if (!reader.info) return DecodeFailure("not enough memory to decode the PNG picture");
  std::size_t rowBytes = 0;
  if (!GuardedReadPngInfoAsRgba(reader, rowBytes, true)) {
    return DecodeFailure(std::string("damaged PNG data: ") + reader.message);
  }
  if (rowBytes != std::size_t{width} * 4) return DecodeFailure("cannot decode the PNG picture's rows as RGBA");
  DecodeResult result;
  AllocatePixels(result.image, static_cast<int>(width), static_cast<int>(height));
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = result.image.pixels.data() + std::size_t{y} * rowBytes;
  if (!GuardedReadPngImage(reader, rows.data())) return DecodeFailure(std::string("damaged PNG data: ") + reader.message);
  result.image.iccProfile = std::move(profile);
  return result;
}

bool GuardedReadReducedRows(PngRowReader& reader, std::uint8_t* row, RowReduction& reduction) {
  if (setjmp(png_jmpbuf(reader.png))) return false;
  const png_uint_32 height = png_get_image_height(reader.png, reader.info);
  for (png_uint_32 y = 0; y < height; ++y) {
    png_read_row(reader.png, row, nullptr);
    reduction.AddRow(y, row);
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
    return LayoutOverLimit(ImageFormat::Png, std::move(error));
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
        return LayoutOverLimit(ImageFormat::Png, "more than " + std::to_string(kMaxPictureNotesBytes >> 20) +
                                                     " MiB of chunks besides the pixel data, up to the " + type +
                                                     " chunk at byte " + std::to_string(at));
      }
    }
    at = end;
    if (IsChunk(chunk, "IEND")) break;
    if (chunks + 1 == kMaxPngChunks) {
      return LayoutOverLimit(ImageFormat::Png, "more than " + std::to_string(kMaxPngChunks) + " chunks");
    }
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
  layout.notesBytes = notes;
  layout.progressive = header[28] != 0;
  return layout;
}

namespace {

// A non-interlaced PNG decoded a row at a time into a picture reduced by
// `denominator`, so that only the reduced picture and one row are held: a
// picture over the cap at full size can still be shown or printed.
DecodeResult DecodePngReduced(Bytes bytes, png_uint_32 width, png_uint_32 height, unsigned denominator,
                              const DecodeLimits& limits, std::vector<std::uint8_t> profile) {
  if (auto error = CheckReducedPictureSize(width, height, ReducedSide(width, denominator),
                                           ReducedSide(height, denominator), limits);
      !error.empty()) {
    return DecodeFailure(std::move(error));
  }
  if (auto error = TooShortForRows(width, height, bytes.size()); !error.empty()) return DecodeFailure(std::move(error));
  PngRowReader reader(bytes);
  if (!reader.info) return DecodeFailure("not enough memory to decode the PNG picture");
  std::size_t rowBytes = 0;
  if (!GuardedReadPngInfoAsRgba(reader, rowBytes, !profile.empty())) {
    return DecodeFailure(std::string("damaged PNG data: ") + reader.message);
  }
  if (rowBytes != std::size_t{width} * 4) return DecodeFailure("cannot decode the PNG picture's rows as RGBA");
  RowReduction reduction(width, height, denominator, 4);
  std::vector<std::uint8_t> row(rowBytes);
  if (!GuardedReadReducedRows(reader, row.data(), reduction)) {
    return DecodeFailure(std::string("damaged PNG data: ") + reader.message);
  }
  DecodeResult result;
  result.image = std::move(reduction.image);
  result.image.iccProfile = std::move(profile);
  result.scale = double(result.image.width) / width;
  return result;
}

}  // namespace

ProbeResult VerifyPng(Bytes bytes, const DecodeLimits& limits, ReducedCopy* copy) {
  if (SniffImageFormat(bytes) != ImageFormat::Png) return ProbeFailure("unknown picture format");
  PngImage header;
  if (!png_image_begin_read_from_memory(&header.image, bytes.data(), bytes.size())) {
    return ProbeFailure("damaged PNG data: " + PngMessage(header.image));
  }
  const png_uint_32 width = header.image.width, height = header.image.height;
  if (auto error = CheckPictureSize(width, height, limits); !error.empty()) return ProbeFailure(std::move(error));
  if (auto error = TooShortForRows(width, height, bytes.size()); !error.empty()) return ProbeFailure(std::move(error));
  PngRowReader reader(bytes);
  if (!reader.info) return ProbeFailure("not enough memory to decode the PNG picture");
  const auto damaged = [&reader] { return ProbeFailure(std::string("damaged PNG data: ") + reader.message); };
  std::size_t rowBytes = 0;
  if (auto reduction = IsInterlaced(bytes) ? nullptr : StartReducedCopy(copy, width, height, 4)) {
    // The rows as the whole-picture decoder gives them, for the copy, in
    // the colours of the profile it keeps.
    std::vector<std::uint8_t> profile = PngColourProfile(bytes);
    if (!GuardedReadPngInfoAsRgba(reader, rowBytes, !profile.empty())) return damaged();
    if (rowBytes != std::size_t{width} * 4) return ProbeFailure("cannot decode the PNG picture's rows as RGBA");
    std::vector<std::uint8_t> row(rowBytes);
    if (!GuardedReadReducedRows(reader, row.data(), *reduction)) return damaged();
    copy->image = std::move(reduction->image);
    copy->image.iccProfile = std::move(profile);
    return ProbeSize(width, height);
  }
  int passes = 1;
  if (!GuardedReadPngInfo(reader, rowBytes, passes)) return damaged();
  std::vector<std::uint8_t> row(rowBytes);
  if (!GuardedReadPngRows(reader, row.data(), passes)) return damaged();
  return ProbeSize(width, height);
}

}  // namespace detail

ProbeResult VerifyPng(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, ReducedCopy* copy) {
  try {
    ProbeResult result = detail::VerifyPng(bytes, limits, copy);
    result.format = SniffImageFormat(bytes);
    return result;
  } catch (const std::bad_alloc&) {
    return detail::ProbeFailure("not enough memory to decode the PNG picture");
  }
}

namespace detail {

namespace {

enum PngFilter { kFilterNone, kFilterSub, kFilterUp, kFilterAverage, kFilterPaeth, kFilterCount };

// ISA-L's deflate at its highest level packs photographs within about a
// tenth of what zlib's default level makes of them, in a tenth of the time.
constexpr int kDeflateLevel = 3;
constexpr int kRowsPerFilterChoice = 16;
constexpr std::size_t kBandBytes = std::size_t{256} << 10;
constexpr std::size_t kMostIdatBytes = std::size_t{1} << 20;

std::uint8_t Paeth(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The bits a filtered row takes with each byte coded by its frequency in
// the row: close to what deflate's codes spend on a photograph, where
// repeats are rare, and small for a drawing's runs.
double EntropyBits(const std::uint8_t* filtered, std::size_t count) {
  std::size_t frequency[256] = {};
  for (std::size_t i = 0; i < count; ++i) ++frequency[filtered[i]];
  double bits = 0;
  for (std::size_t n : frequency) {
    if (n > 0) bits += static_cast<double>(n) * std::log2(static_cast<double>(count) / static_cast<double>(n));
  }
  return bits;
}

void PutU32BE(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

// Writes a whole chunk at `out`: length, type, data and the CRC of type and
// data, 12 + `length` bytes.
void PutChunk(std::uint8_t* out, const char* type, const std::uint8_t* data, std::uint32_t length) {
  PutU32BE(out, length);
  std::copy_n(type, 4, out + 4);
  if (length > 0) std::copy_n(data, length, out + 8);
  const uLong crc = crc32(crc32(0, out + 4, 4), out + 8, length);
  PutU32BE(out + 8 + length, static_cast<std::uint32_t>(crc));
}

// An iCCP chunk's data: the profile's name, its compression method (0,
// zlib) and the compressed profile.
std::vector<std::uint8_t> IccpChunkData(const std::vector<std::uint8_t>& profile) {
  static constexpr char kName[] = "ICC profile";
  uLongf packed = compressBound(static_cast<uLong>(profile.size()));
  std::vector<std::uint8_t> data(sizeof kName + 1 + packed);
  std::copy_n(kName, sizeof kName, data.begin());  // with its terminating zero
  data[sizeof kName] = 0;
  if (compress2(data.data() + sizeof kName + 1, &packed, profile.data(), static_cast<uLong>(profile.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("the profile could not be compressed");
  }
  data.resize(sizeof kName + 1 + packed);
  return data;
}

}  // namespace

PngRowWriter::PngRowWriter(int width, int height, int channels, std::vector<std::uint8_t> profile)
    : width_(width),
      height_(height),
      channels_(channels),
      rowBytes_(static_cast<std::size_t>(width) * static_cast<std::size_t>(channels)),
      profile_(std::move(profile)),
      above_(rowBytes_),
      trial_(1 + rowBytes_),
      band_(std::max(std::min<std::uint64_t>(kBandBytes, static_cast<std::uint64_t>(height) * (1 + rowBytes_)),
                     std::uint64_t{1} + rowBytes_)),
      zip_(std::make_unique<isal_zstream>()),
      zipLevelBuffer_(ISAL_DEF_LVL3_DEFAULT) {
  isal_deflate_init(zip_.get());
  zip_->level = kDeflateLevel;
  zip_->level_buf = zipLevelBuffer_.data();
  zip_->level_buf_size = static_cast<std::uint32_t>(zipLevelBuffer_.size());
  zip_->gzip_flag = IGZIP_ZLIB;
}

PngRowWriter::~PngRowWriter() = default;

void PngRowWriter::Unmap::operator()(std::uint8_t* pages) const { ::munmap(pages, bytes); }

// Writes the filter byte and the row filtered against the row above. The
// filters work on the bytes as given, so every byte's difference can be
// taken apart from the others.
void PngRowWriter::FilterInto(int filter, const std::uint8_t* row, std::uint8_t* out) const {
  const std::uint8_t* above = above_.data();
  const std::size_t bpp = static_cast<std::size_t>(channels_), count = rowBytes_;
  *out++ = static_cast<std::uint8_t>(filter);
  switch (filter) {
    case kFilterNone:
      std::copy_n(row, count, out);
      break;
    case kFilterSub:
      std::copy_n(row, bpp, out);
      for (std::size_t i = bpp; i < count; ++i) out[i] = static_cast<std::uint8_t>(row[i] - row[i - bpp]);
      break;
    case kFilterUp:
      for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
      break;
    case kFilterAverage:
      for (std::size_t i = 0; i < bpp; ++i) out[i] = static_cast<std::uint8_t>(row[i] - (above[i] >> 1));
      for (std::size_t i = bpp; i < count; ++i) {
        out[i] = static_cast<std::uint8_t>(row[i] - ((row[i - bpp] + above[i]) >> 1));
      }
      break;
    default:  // Paeth: with nothing to the left it predicts the byte above
      for (std::size_t i = 0; i < bpp; ++i) out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
      for (std::size_t i = bpp; i < count; ++i) {
        out[i] = static_cast<std::uint8_t>(row[i] - Paeth(row[i - bpp], above[i], above[i - bpp]));
      }
      break;
  }
}

void PngRowWriter::AddRow(const std::uint8_t* row) {
  const std::size_t filtered = 1 + rowBytes_;
  if (band_.size() - bandUsed_ < filtered) Compress(false);
  std::uint8_t* out = band_.data() + bandUsed_;
  if (rowsAdded_ % kRowsPerFilterChoice == 0) {
    double least = 0;
    for (int filter = 0; filter < kFilterCount; ++filter) {
      FilterInto(filter, row, trial_.data());
      const double bits = EntropyBits(trial_.data() + 1, rowBytes_);
      if (filter == 0 || bits < least) {
        least = bits;
        filter_ = filter;
        std::copy_n(trial_.data(), filtered, out);
      }
    }
  } else {
    FilterInto(filter_, row, out);
  }
  bandUsed_ += filtered;
  std::copy_n(row, rowBytes_, above_.data());
  ++rowsAdded_;
}

void PngRowWriter::StartChunk() {
  // A small picture gets a chunk no larger than its data can deflate to
  // (deflate adds a few bytes to every 64 KiB it cannot pack).
  const std::uint64_t data = static_cast<std::uint64_t>(height_) * (1 + rowBytes_);
  Chunk chunk;
  chunk.capacity = static_cast<std::size_t>(std::min<std::uint64_t>(data + data / 8 + 1024, kMostIdatBytes));
  void* pages = ::mmap(nullptr, chunk.capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  chunk.bytes = std::unique_ptr<std::uint8_t[], Unmap>(static_cast<std::uint8_t*>(pages), Unmap{chunk.capacity});
  chunks_.push_back(std::move(chunk));
}

void PngRowWriter::Compress(bool last) {
  const std::uint8_t* next = band_.data();
  std::size_t left = bandUsed_;
  bandUsed_ = 0;
  do {
    // The compressor counts its input in 32 bits; a row of billions of
    // bytes goes in in parts.
    const std::size_t part = std::min<std::size_t>(left, std::size_t{1} << 30);
    zip_->next_in = const_cast<std::uint8_t*>(next);
    zip_->avail_in = static_cast<std::uint32_t>(part);
    next += part;
    left -= part;
    zip_->end_of_stream = last && left == 0;
    // It stops when its input is used up or its output full; the last
    // input is done only once the stream has ended.
    for (;;) {
      if (chunks_.empty() || chunks_.back().size == chunks_.back().capacity) StartChunk();
      Chunk& chunk = chunks_.back();
      zip_->next_out = chunk.bytes.get() + chunk.size;
      zip_->avail_out = static_cast<std::uint32_t>(chunk.capacity - chunk.size);
      if (isal_deflate(zip_.get()) != COMP_OK) throw std::runtime_error("the compressor failed");
      chunk.size = chunk.capacity - zip_->avail_out;
      if (zip_->end_of_stream ? zip_->internal_state.state == ZSTATE_END
                              : zip_->avail_in == 0 && zip_->avail_out > 0) {
        break;
      }
    }
  } while (left > 0);
}

std::vector<std::uint8_t> PngRowWriter::Finish() {
  Compress(true);
  std::uint8_t header[13] = {};
  PutU32BE(header, static_cast<std::uint32_t>(width_));
  PutU32BE(header + 4, static_cast<std::uint32_t>(height_));
  header[8] = 8;  // bits per channel
  static constexpr std::uint8_t kColourTypes[] = {0, 4, 2, 6};  // grey, grey and alpha, RGB, RGBA
  header[9] = kColourTypes[channels_ - 1];
  const std::uint8_t perceptual = 0;  // the sRGB chunk's rendering intent
  const std::vector<std::uint8_t> iccp = profile_.empty() ? std::vector<std::uint8_t>{} : IccpChunkData(profile_);

  std::size_t size = sizeof kPngSignature + (12 + sizeof header) + 12 + (iccp.empty() ? 1 : iccp.size()) + 12;
  for (const Chunk& chunk : chunks_) size += 12 + chunk.size;
  // The file's room is only reserved: its pages are taken as it is written,
  // while each piece of compressed data goes once copied, so the data is
  // held about once throughout.
  std::vector<std::uint8_t> file;
  file.reserve(size);
  file.insert(file.end(), std::begin(kPngSignature), std::end(kPngSignature));
  const auto put = [&file](const char* type, const std::uint8_t* data, std::size_t length) {
    const std::size_t at = file.size();
    file.resize(at + 12 + length);
    PutChunk(file.data() + at, type, data, static_cast<std::uint32_t>(length));
  };
  put("IHDR", header, sizeof header);
  if (iccp.empty()) {
    put("sRGB", &perceptual, 1);
  } else {
    put("iCCP", iccp.data(), iccp.size());
  }
  for (Chunk& chunk : chunks_) {
    put("IDAT", chunk.bytes.get(), chunk.size);
    chunk.bytes.reset();
  }
  chunks_.clear();
  put("IEND", nullptr, 0);
  return file;
}

}  // namespace detail

namespace {

bool IsOpaque(const RasterImage& image) {
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
    if (image.pixels[i] != 255) return false;
  }
  return true;
}

EncodeResult EncodeFailure(std::string message) {
  EncodeResult result;
  result.error = "cannot write PNG: " + std::move(message);
  return result;
}

}  // namespace

EncodeResult EncodePng(const RasterImage& picture) {
  if (auto error = detail::CheckRasterImage(picture); !error.empty()) return EncodeFailure(std::move(error));
  try {
    detail::EncodedColours colours;
    detail::ChooseEncodedColours(picture, colours);
    const RasterImage& image = *colours.pixels;
    // An opaque picture loses nothing without its alpha channel and makes a
    // smaller file; a grey one keeps one sample of its three.
    const bool opaque = IsOpaque(image);
    const int colour = colours.grey ? 1 : 3;
    const int channels = colour + (opaque ? 0 : 1);
    detail::PngRowWriter writer(image.width, image.height, channels, std::move(colours.profile));
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    std::vector<std::uint8_t> packed(channels < 4 ? static_cast<std::size_t>(image.width) * channels : 0);
    for (int y = 0; y < image.height; ++y) {
      const std::uint8_t* row = image.pixels.data() + static_cast<std::size_t>(y) * stride;
      if (channels < 4) {
        for (std::size_t from = 0, to = 0; from < stride; from += 4, to += channels) {
          std::copy_n(row + from, colour, &packed[to]);
          if (!opaque) packed[to + colour] = row[from + 3];
        }
        row = packed.data();
      }
      writer.AddRow(row);
    }
    EncodeResult result;
    result.bytes = writer.Finish();
    return result;
  } catch (const std::bad_alloc&) {
    return EncodeFailure("not enough memory");
  } catch (const std::exception& e) {
    return EncodeFailure(e.what());
  }
}

PngConversion ConvertToPng(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, ReducedCopy* copy) {
  PngConversion result;
  const ImageFormat format = SniffImageFormat(bytes);
  try {
    if (format == ImageFormat::Jpeg) {
      result = detail::ConvertJpegToPng(bytes, limits, copy);
    } else {
      DecodeResult decoded = DecodeImage(bytes, limits);
      result.error = std::move(decoded.error);
      if (result.ok()) {
        const RasterImage& image = decoded.image;
        EncodeResult png = EncodePng(image);
        result.error = std::move(png.error);
        result.bytes = std::move(png.bytes);
        result.width = image.width;
        result.height = image.height;
        if (auto reduction = detail::StartReducedCopy(copy, image.width, image.height, 4); reduction && result.ok()) {
          const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
          for (int y = 0; y < image.height; ++y) {
            reduction->AddRow(static_cast<std::uint32_t>(y), image.pixels.data() + stride * static_cast<std::size_t>(y));
          }
          copy->image = std::move(reduction->image);
          copy->image.iccProfile = image.iccProfile;
        }
      }
    }
  } catch (const std::bad_alloc&) {
    result.error = "not enough memory to decode the " + std::string(ImageFormatName(format)) + " picture";
  } catch (const std::exception& e) {
    result.error = std::string("cannot write PNG: ") + e.what();
  }
  if (!result.ok()) {
    std::string error = std::move(result.error);
    result = PngConversion{};
    result.error = std::move(error);
    if (copy) copy->image = {};
  }
  result.format = format;
  return result;
}

}  // namespace platform
