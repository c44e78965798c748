/*
 * Runs the picture codec on files built here: one sample for each of five formats is decoded,
 * probed, cut short and overwritten with garbage past its signature. Other helpers patch a header
 * so that a small file declares a huge picture, and the error text then shows which check refused
 * it. Encoded and reduced pictures are compared with what libpng, libjpeg or plain arithmetic
 * gives. The last test reads a file's structure through a reader that counts bytes and can pose as
 * a file of 512 MiB. The samples are built once and shared, so tests change copies.
 */
#include "platform/ImageCodec.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ColourPictures.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/LargeJpeg.h"
#include "tests/support/Photographs.h"
#include "tests/support/ShellCommand.h"
#include "tests/support/TempFolder.h"

using platform::DecodeImage;
using platform::DecodeLimits;
using platform::ImageFormat;
using platform::RasterImage;

namespace {

using Bytes = std::vector<uint8_t>;

struct Rgba {
  uint8_t r, g, b, a;
};

// The caller keeps x and y inside the picture; nothing here checks them. In a picture 16 pixels
// wide, (8, 8) starts at byte (8 * 16 + 8) * 4 = 544. The cast makes the product a size_t, so
// large pictures do not overflow int.
Rgba PixelAt(const RasterImage& image, int x, int y) {
  const uint8_t* p = image.pixels.data() + (static_cast<size_t>(y) * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Tests compare pixels through this text, since Rgba has no equality of its own, and a failure
// then shows both colours.
std::string Describe(const Rgba& p) {
  return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," +
         std::to_string(p.a) + ")";
}

// Deterministic noise; alpha cycles through 0, 128 and 255 when `withAlpha`.
RasterImage Noise(int width, int height, bool withAlpha) {
  RasterImage image{width, height, Bytes(static_cast<size_t>(width) * height * 4)};
  uint32_t state = 12345;
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    // Unsigned arithmetic wraps, so the sequence is the same on each run. The top byte is taken
    // because the low bits of such a generator repeat after few steps. The state moves on for
    // alpha bytes too, which gives noise with and without alpha the same colours.
    state = state * 1664525u + 1013904223u;
    image.pixels[i] = static_cast<uint8_t>(state >> 24);
    // Byte 3 of pixel 0 becomes 0, of pixel 1 128 and of pixel 2 255, then the cycle starts again.
    if (i % 4 == 3) image.pixels[i] = withAlpha ? static_cast<uint8_t>(std::array{0, 128, 255}[i / 4 % 3]) : 255;
  }
  return image;
}

RasterImage Gradient(int width, int height) {
  RasterImage image{width, height, Bytes(static_cast<size_t>(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image.pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
      // Width and height must be at least 2, as the ramps divide by one less than each: in a width
      // of 64, x = 63 gives 255.
      p[0] = static_cast<uint8_t>(x * 255 / (width - 1));
      p[1] = static_cast<uint8_t>(y * 255 / (height - 1));
      // Blue changes by one for two steps of x - y and wraps where that difference reaches 256:
      // 128 + 128 is stored as 0. The 300 x 200 pictures have such a corner; the smaller ones do
      // not.
      p[2] = static_cast<uint8_t>(128 + (x - y) / 2);
      p[3] = 255;
    }
  }
  return image;
}

// The lowest byte goes first and what does not fit in `size` bytes is dropped: 0x1234 in two bytes
// is 34 12. A size above 4 would shift by the value's whole width.
void PutLittleEndian(Bytes& out, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// ---- GIF, written with giflib ----

struct GifSpec {
  int screenWidth, screenHeight;
  int left, top, width, height;
  bool interlaced;
  int transparentIndex;  // -1 for none
};

const GifColorType kGifPalette[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

// Takes frame coordinates, not screen ones. Row 0 reads 0 1 2 3, row 1 reads 2 3 0 1 and row 2 is
// row 0 again, so a decoder that moves a row by one is caught.
int GifIndexAt(int x, int y) { return (x + 2 * y) % 4; }

// giflib hands back in UserData the pointer given to EGifOpen, here the output vector. Returning
// `count` reports a full write; a smaller number would make giflib fail.
int WriteToVector(GifFileType* gif, const GifByteType* data, int count) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + count);
  return count;
}

Bytes MakeGif(const GifSpec& spec) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
  EXPECT_NE(gif, nullptr);
  // The version goes out with the screen description, so it is chosen first. True means GIF89a,
  // the version that has the transparency extension.
  EGifSetGifVersion(gif, true);
  ColorMapObject* colours = GifMakeMapObject(4, kGifPalette);
  EXPECT_EQ(EGifPutScreenDesc(gif, spec.screenWidth, spec.screenHeight, 8, 0, colours), GIF_OK);
  // The control block applies to the image that follows it, so it has to be written before the
  // image description.
  if (spec.transparentIndex >= 0) {
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, spec.transparentIndex};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension), GIF_OK);
  }
  EXPECT_EQ(EGifPutImageDesc(gif, spec.left, spec.top, spec.width, spec.height, spec.interlaced, nullptr), GIF_OK);
  // giflib writes lines as they come and leaves interlacing to the caller. For 11 rows the four
  // passes give 0 8, then 4, then 2 6 10, then 1 3 5 7 9.
  std::vector<int> order;
  if (spec.interlaced) {
    for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
      for (int y = start; y < spec.height; y += step) order.push_back(y);
    }
  } else {
    for (int y = 0; y < spec.height; ++y) order.push_back(y);
  }
  for (int y : order) {
    std::vector<GifPixelType> line(spec.width);
    for (int x = 0; x < spec.width; ++x) line[x] = static_cast<GifPixelType>(GifIndexAt(x, y));
    EXPECT_EQ(EGifPutLine(gif, line.data(), spec.width), GIF_OK);
  }
  // Closing writes the trailer and frees `gif`, so `out` is complete only from here. The colour
  // map was copied by giflib and is still this function's to free.
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  GifFreeMapObject(colours);
  return out;
}

// ---- TIFF, written with libtiff ----

struct TiffSpec {
  const char* mode;  // "wl" little-endian, "wb" big-endian
  bool withAlpha;
  uint16_t compression;
};

Bytes ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes MakeTiff(const RasterImage& image, const TiffSpec& spec) {
  static int counter = 0;
  // libtiff is given a real file, whose bytes are read back. The process id and the counter keep
  // test processes that run side by side, and calls within one, from sharing a name.
  const auto path = std::filesystem::path(testing::TempDir()) /
                    ("image_codec_" + std::to_string(getpid()) + "_" + std::to_string(++counter) + ".tif");
  TIFF* tiff = TIFFOpen(path.c_str(), spec.mode);
  EXPECT_NE(tiff, nullptr);
  const uint16_t samples = spec.withAlpha ? 4 : 3;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, spec.compression);
  // Strips of three rows give the decoder several to join: 12 rows make four strips, 5 rows make
  // two, the last one short.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 3);
  // The fourth sample has to be declared, here as plain alpha whose colours are not multiplied by
  // it; RGB itself accounts for three.
  if (spec.withAlpha) {
    const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  std::vector<uint8_t> row(static_cast<size_t>(image.width) * samples);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* pixel = image.pixels.data() + (static_cast<size_t>(y) * image.width + x) * 4;
      std::copy(pixel, pixel + samples, row.begin() + x * samples);
    }
    EXPECT_EQ(TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0), 1);
  }
  // Closing flushes the last strip and writes the directory, so the file is read only afterwards.
  TIFFClose(tiff);
  Bytes bytes = ReadWholeFile(path);
  std::filesystem::remove(path);
  return bytes;
}

// A little-endian TIFF directory for an 8-bit greyscale picture in one
// strip, holding only the first `dataBytes` of its pixels.
Bytes MakeTiffHeader(uint32_t width, uint32_t height, uint32_t dataBytes, uint16_t bitsPerSample = 8,
                     uint16_t samplesPerPixel = 1) {
  Bytes out = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put16 = [&](uint32_t v) { PutLittleEndian(out, v, 2); };
  auto put32 = [&](uint32_t v) { PutLittleEndian(out, v, 4); };
  const uint32_t entries = 9;
  // Header, entry count, nine entries of 12 bytes and the offset of a next directory: 8 + 2 + 108
  // + 4 puts the pixels at byte 122. An entry added below must be counted in `entries` too.
  const uint32_t dataOffset = 8 + 2 + entries * 12 + 4;
  put16(entries);
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
    put16(tag);
    put16(type);
    put32(1);
    // A type 3 value is 16 bits long and fills the first two bytes of the four-byte field; the
    // rest is padding. Type 4 fills it.
    if (type == 3) {
      put16(value);
      put16(0);
    } else {
      put32(value);
    }
  };
  // TIFF wants the entries in rising order of tag, so a new one goes in its place, not at the end.
  entry(256, 4, width);
  entry(257, 4, height);
  entry(258, 3, bitsPerSample);
  entry(259, 3, 1);
  entry(262, 3, 1);
  entry(273, 4, dataOffset);
  entry(277, 3, samplesPerPixel);
  entry(278, 4, height);
  // The declared length takes no account of `dataBytes` or of the sample layout, so the header can
  // promise more than the file holds. The product wraps at 32 bits: 100000 x 100000 is stored as
  // 1410065408.
  entry(279, 4, width * height);
  put32(0);
  out.resize(out.size() + dataBytes, 0x80);
  return out;
}

// ---- BMP, written by hand ----

struct BmpSpec {
  uint32_t headerSize;  // 12 (core), 40 (info, masks after it) or 124 (V5, masks inside)
  // A negative height means the rows are stored top first. A core header keeps only the low 16
  // bits of both numbers.
  int32_t width, height;
  uint16_t bitCount;
  uint32_t compression;
  std::vector<uint32_t> masks;
  Bytes palette;  // 4 bytes (B, G, R, 0) an entry; 3 bytes for a core header
  Bytes rows;     // as stored, padded to 4 bytes
  int64_t colorsUsed = -1;  // -1: the palette's entry count
};

Bytes MakeBmp(const BmpSpec& spec) {
  Bytes out;
  auto put16 = [&](uint32_t v) { PutLittleEndian(out, v, 2); };
  auto put32 = [&](uint32_t v) { PutLittleEndian(out, v, 4); };
  // Masks add to the offset only behind the 40-byte header: three of them put the pixels at 14 +
  // 40 + 12 = 66. In a V5 header they lie inside the 124 bytes.
  const size_t masksAfter = spec.headerSize == 40 ? spec.masks.size() * 4 : 0;
  const uint32_t pixelOffset = static_cast<uint32_t>(14 + spec.headerSize + masksAfter + spec.palette.size());
  out.insert(out.end(), {'B', 'M'});
  put32(static_cast<uint32_t>(pixelOffset + spec.rows.size()));
  put32(0);
  put32(pixelOffset);
  put32(spec.headerSize);
  // The core header has 16-bit sizes and ends after the bit count, so compression, colour count
  // and masks have no place in it.
  if (spec.headerSize == 12) {
    put16(static_cast<uint32_t>(spec.width));
    put16(static_cast<uint32_t>(spec.height));
    put16(1);
    put16(spec.bitCount);
  } else {
    put32(static_cast<uint32_t>(spec.width));
    put32(static_cast<uint32_t>(spec.height));
    put16(1);
    put16(spec.bitCount);
    put32(spec.compression);
    put32(static_cast<uint32_t>(spec.rows.size()));
    put32(2835);
    put32(2835);
    put32(static_cast<uint32_t>(spec.colorsUsed >= 0 ? spec.colorsUsed : spec.palette.size() / 4));
    put32(0);
    for (uint32_t mask : spec.masks) put32(mask);
    // Fills a V5 header from the end of its masks up to its full 124 bytes; behind a 40-byte
    // header the masks end exactly here and nothing is added.
    out.resize(14 + spec.headerSize + masksAfter, 0);
  }
  out.insert(out.end(), spec.palette.begin(), spec.palette.end());
  out.insert(out.end(), spec.rows.begin(), spec.rows.end());
  return out;
}

// A row of three pixels takes 9 bytes and is padded to 12. The rows run bottom first and the bytes
// blue first, so 30, 20, 10 is the colour (10, 20, 30).
const BmpSpec kBmp24 = {40, 3, 2, 24, 0, {}, {},
                        {0xFF, 0xFF, 0xFF, 0, 0, 0, 30, 20, 10, 0, 0, 0,   // bottom row: white, black, (10,20,30)
                         0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0}};    // top row: red, green, blue

// ---- Samples of every format, for the tests that run over all of them ----

struct Sample {
  std::string name;
  ImageFormat format;
  Bytes bytes;
  int width, height;
  // Bytes at the end that the first picture does not need (PNG's IEND
  // chunk, GIF's trailer): a file cut there still decodes.
  size_t unneededTail;
  // Leading bytes that make SniffImageFormat name the format.
  size_t signatureLength;
  // Test names carry the sample's name, not its bytes.
  friend void PrintTo(const Sample& sample, std::ostream* out) { *out << sample.name; }
};

// The list is made at the first call and kept, so the encoders run once however many tests use it.
const std::vector<Sample>& Samples() {
  static const std::vector<Sample> samples = [] {
    std::vector<Sample> list;
    // The last two numbers are the tail that can be lost and the length of the signature. IEND is
    // 12 bytes: length, type and CRC with no data. BMP's 18 bytes reach to the end of the header
    // size at bytes 14 to 17, because "BM" followed by other text is not taken for a BMP.
    list.push_back({"png", ImageFormat::Png, platform::EncodePng(Noise(16, 12, true)).bytes, 16, 12, 12, 8});
    list.push_back({"jpeg", ImageFormat::Jpeg, platform::EncodeJpeg(Gradient(16, 12), 90).bytes, 16, 12, 0, 3});
    list.push_back({"gif", ImageFormat::Gif, MakeGif({16, 12, 0, 0, 16, 12, false, 3}), 16, 12, 1, 6});
    const Bytes tiff = MakeTiff(Noise(16, 12, true), {"wl", true, COMPRESSION_LZW});
    list.push_back({"tiff", ImageFormat::Tiff, tiff, 16, 12, 0, 4});
    list.push_back({"bmp", ImageFormat::Bmp, MakeBmp(kBmp24), 3, 2, 0, 18});
    return list;
  }();
  return samples;
}

class EverySample : public testing::TestWithParam<Sample> {};

std::string SampleName(const testing::TestParamInfo<Sample>& info) { return info.param.name; }

}  // namespace

// ---- Sniffing, probing, limits and damage, over every format ----

TEST(ImageCodec, SniffsFormatsFromTheirFirstBytes) {
  // Rows with zero bytes give their length, as a plain literal would end at the first zero. "BM"
  // alone is taken for a BMP, but longer data must go on like one: the 18-byte row has a header
  // size of 0x28, 40, at byte 14, where the text about drivers has letters.
  const struct {
    std::string bytes;
    ImageFormat format;
  } cases[] = {
      {"", ImageFormat::Unknown},
      {"hello", ImageFormat::Unknown},
      {std::string("\x89PNG\r\n\x1a\n", 8), ImageFormat::Png},
      {"\xff\xd8\xff\xe0", ImageFormat::Jpeg},
      {"GIF87a", ImageFormat::Gif},
      {"GIF89a", ImageFormat::Gif},
      {std::string("II*\0", 4), ImageFormat::Tiff},
      {std::string("MM\0*", 4), ImageFormat::Tiff},
      {"BM", ImageFormat::Bmp},
      {std::string("BM\0\0\0\0\0\0\0\0\0\0\0\0\x28\0\0\0", 18), ImageFormat::Bmp},
      {"BMW drivers are a menace", ImageFormat::Unknown},
  };
  for (const auto& c : cases) {
    const Bytes bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(platform::SniffImageFormat(bytes), c.format) << c.bytes;
  }
  const auto result = DecodeImage(Bytes{'h', 'e', 'l', 'l', 'o'});
  EXPECT_EQ(result.error, "unknown picture format");
  EXPECT_EQ(result.format, ImageFormat::Unknown);
}

TEST_P(EverySample, DecodesAndProbesToTheSameSize) {
  const Sample& sample = GetParam();
  const auto decoded = DecodeImage(sample.bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  EXPECT_EQ(decoded.format, sample.format);
  EXPECT_EQ(decoded.image.width, sample.width);
  EXPECT_EQ(decoded.image.height, sample.height);
  EXPECT_EQ(decoded.image.pixels.size(), static_cast<size_t>(sample.width) * sample.height * 4);

  const auto probed = platform::ProbeImageSize(sample.bytes);
  ASSERT_TRUE(probed.ok()) << probed.error;
  EXPECT_EQ(probed.format, sample.format);
  EXPECT_EQ(probed.width, sample.width);
  EXPECT_EQ(probed.height, sample.height);
}

TEST_P(EverySample, PixelLimitIsInclusive) {
  const Sample& sample = GetParam();
  // For 16 x 12 that is 192: a limit of 192 decodes and one of 191 is refused with the size in the
  // message.
  const uint64_t pixels = static_cast<uint64_t>(sample.width) * sample.height;
  EXPECT_TRUE(DecodeImage(sample.bytes, DecodeLimits{pixels}).ok());
  const auto refused = DecodeImage(sample.bytes, DecodeLimits{pixels - 1});
  EXPECT_EQ(refused.error,
            "picture too large: " + std::to_string(sample.width) + " x " + std::to_string(sample.height));
  EXPECT_TRUE(refused.image.pixels.empty());
}

TEST_P(EverySample, EveryTruncationIsAnError) {
  const Sample& sample = GetParam();
  // Starts with no bytes at all and stops short of the first length that still decodes. A BMP of
  // 78 bytes has no tail to spare, so lengths 0 to 77 must fail; a PNG may lose its last 12.
  for (size_t length = 0; length + sample.unneededTail < sample.bytes.size(); ++length) {
    const std::span<const uint8_t> prefix(sample.bytes.data(), length);
    const auto result = DecodeImage(prefix);
    EXPECT_FALSE(result.ok()) << "decoded from the first " << length << " of " << sample.bytes.size() << " bytes";
    EXPECT_TRUE(result.image.pixels.empty());
    platform::ProbeImageSize(prefix);  // must not crash; short headers may still probe
  }
}

TEST_P(EverySample, GarbageAfterTheSignatureIsAnError) {
  const Sample& sample = GetParam();
  for (uint32_t seed : {1u, 2u, 3u}) {
    Bytes bytes(sample.bytes.begin(), sample.bytes.begin() + sample.signatureLength);
    // Fixed seeds make a failure repeatable. Bits 16 to 23 are used, not the low ones, which
    // repeat quickly in this generator.
    uint32_t state = seed;
    for (int i = 0; i < 400; ++i) {
      state = state * 1103515245u + 12345u;
      bytes.push_back(static_cast<uint8_t>(state >> 16));
    }
    const auto result = DecodeImage(bytes);
    // The format is still reported for a damaged file, because the signature is intact.
    EXPECT_EQ(result.format, sample.format);
    EXPECT_FALSE(result.ok()) << "seed " << seed;
    EXPECT_FALSE(result.error.empty());
    platform::ProbeImageSize(bytes);
  }
}

// ValuesIn takes Samples() as the parameters, so a new format is tested by adding it there; the
// tests are named after it, as in DecodesAndProbesToTheSameSize/png.
INSTANTIATE_TEST_SUITE_P(ImageCodec, EverySample, testing::ValuesIn(Samples()), SampleName);

namespace {

void PatchBigEndian16(Bytes& bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<uint8_t>(value >> 8);
  bytes[at + 1] = static_cast<uint8_t>(value);
}

Bytes PngDeclaring(uint32_t width, uint32_t height) {
  Bytes bytes = platform::EncodePng(Noise(4, 4, true)).bytes;
  for (int i = 0; i < 4; ++i) {
    // IHDR's data starts at byte 16, after 8 bytes of signature, 4 of length and 4 of type: the
    // width first, then the height, highest byte first.
    bytes[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
    bytes[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
  }
  // The CRC covers the type and 13 data bytes, 17 from byte 12, and is stored at byte 29. With the
  // old one the chunk would be damaged, and the refusal would not be about the size.
  const uint32_t crc = static_cast<uint32_t>(crc32(0, bytes.data() + 12, 17));  // chunk type and data
  for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  return bytes;
}

Bytes JpegDeclaring(uint32_t width, uint32_t height) {
  Bytes bytes = platform::EncodeJpeg(Gradient(8, 8), 80).bytes;
  for (size_t at = 2; at + 9 < bytes.size(); ++at) {
    // FF C0 or FF C2 opens the frame header: two bytes of length and one of precision follow, so
    // the height is at +5 and the width at +7. The loop's bound keeps the last patched byte, +8,
    // inside the file.
    if (bytes[at] == 0xFF && (bytes[at + 1] == 0xC0 || bytes[at + 1] == 0xC2)) {
      PatchBigEndian16(bytes, at + 5, height);
      PatchBigEndian16(bytes, at + 7, width);
      break;
    }
  }
  return bytes;
}

Bytes GifDeclaring(uint32_t width, uint32_t height) {
  Bytes bytes = MakeGif({4, 4, 0, 0, 4, 4, false, -1});
  // The screen size follows the six letters of the signature, lowest byte first. The frame stays 4
  // x 4.
  bytes[6] = static_cast<uint8_t>(width), bytes[7] = static_cast<uint8_t>(width >> 8);
  bytes[8] = static_cast<uint8_t>(height), bytes[9] = static_cast<uint8_t>(height >> 8);
  return bytes;
}

// The rows stay the 24 bytes of the 3 x 2 picture, whatever size the header names; a negative
// height also makes the picture top-down.
Bytes BmpDeclaring(int32_t width, int32_t height) {
  BmpSpec spec = kBmp24;
  spec.width = width;
  spec.height = height;
  return MakeBmp(spec);
}

}  // namespace

TEST(ImageCodec, HugeDeclaredSizeIsRefusedBeforeAllocating) {
  // A 40-gigabyte buffer would fail (or abort under the sanitizers); the
  // exact message shows the header was refused first.
  const struct {
    const char* name;
    Bytes bytes;
    int width, height;
  } cases[] = {
      {"png", PngDeclaring(100000, 100000), 100000, 100000},
      {"jpeg", JpegDeclaring(65000, 65000), 65000, 65000},
      {"gif", GifDeclaring(65535, 65535), 65535, 65535},
      {"tiff", MakeTiffHeader(100000, 100000, 16), 100000, 100000},
      {"bmp", BmpDeclaring(100000, 100000), 100000, 100000},
      {"bmp top-down", BmpDeclaring(100000, -100000), 100000, 100000},
  };
  for (const auto& c : cases) {
    const auto result = DecodeImage(c.bytes);
    EXPECT_EQ(result.error, "picture too large: " + std::to_string(c.width) + " x " + std::to_string(c.height))
        << c.name;
    // The probe has no limit to apply, so it still gives the size that the decoder refused, and a
    // top-down BMP's height without its sign.
    const auto probed = platform::ProbeImageSize(c.bytes);
    EXPECT_EQ(probed.width, c.width) << c.name << ": " << probed.error;
    EXPECT_EQ(probed.height, c.height) << c.name;
  }
}

TEST(ImageCodec, PngTooShortForItsRowsIsRefusedBeforeAllocating) {
  // 9000 x 9000 is under the pixel cap, but a few hundred bytes of deflate
  // data cannot expand to it.
  const auto result = DecodeImage(PngDeclaring(9000, 9000));
  EXPECT_NE(result.error.find("damaged PNG data"), std::string::npos) << result.error;
}

// ---- PNG and JPEG encoders ----

namespace {

// A drawing: flat fills, a ring of half-transparent colour and a clear
// corner, where the rows repeat and runs are long.
RasterImage Drawing(int width, int height) {
  RasterImage image{width, height, Bytes(static_cast<size_t>(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image.pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
      // For 161 x 97, r is 97 / 3 = 32, so the ring holds pixels whose squared distance from the
      // centre is between 512 and 1024, and the clear corner is 20 x 12. The corner is tested
      // first; what is left is a board of 16-pixel squares.
      const int dx = x - width / 2, dy = y - height / 2, r2 = dx * dx + dy * dy, r = std::min(width, height) / 3;
      const Rgba colour = x < width / 8 && y < height / 8 ? Rgba{0, 0, 0, 0}
                          : r2 < r * r && r2 > r * r / 2  ? Rgba{200, 40, 40, 160}
                          : (x / 16 + y / 16) % 2         ? Rgba{250, 250, 245, 255}
                                                          : Rgba{30, 60, 120, 255};
      p[0] = colour.r, p[1] = colour.g, p[2] = colour.b, p[3] = colour.a;
    }
  }
  return image;
}

struct PngCase {
  const char* name;
  RasterImage image;
};

// Pictures of every shape the PNG writer meets: with and without alpha,
// one pixel, widths that fill no whole word, and a photograph large enough
// for several bands of rows, filter choices and IDAT chunks.
std::vector<PngCase> PngCases() {
  return {
      {"RGBA noise", Noise(37, 23, true)},
      {"opaque noise", Noise(20, 9, false)},
      {"1 x 1 with alpha", Noise(1, 1, true)},
      {"1 x 1 opaque", Noise(1, 1, false)},
      {"one column", Noise(1, 45, false)},
      {"3 x 5 with alpha", Noise(3, 5, true)},
      {"drawing with alpha", Drawing(161, 97)},
      {"photograph", testsupport::Photograph(1201, 901)},
  };
}

bool IsOpaque(const RasterImage& image) {
  for (size_t i = 3; i < image.pixels.size(); i += 4) {
    if (image.pixels[i] != 255) return false;
  }
  return true;
}

// The path goes to the shell as one word; it must not hold a single quote itself.
std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// libpng's own reading of a PNG file, as RGBA.
RasterImage ReadWithLibpng(const Bytes& png) {
  png_image image{};
  // libpng asks for a zeroed structure with the version set before the first call. A failure gives
  // an empty picture, which the caller's size check then reports.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
  // Set between the two calls, this makes libpng expand RGB to four channels with alpha 255, so
  // both colour types come out alike.
  image.format = PNG_FORMAT_RGBA;
  RasterImage result{static_cast<int>(image.width), static_cast<int>(image.height),
                     Bytes(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr)) return {};
  return result;
}

}  // namespace

// Every picture comes back exactly, through the program's decoder and
// through libpng's, and an opaque one is written without alpha.
TEST(ImageCodec, PngRoundTripIsExact) {
  for (const PngCase& c : PngCases()) {
    SCOPED_TRACE(c.name);
    const auto encoded = platform::EncodePng(c.image);
    ASSERT_TRUE(encoded.ok()) << encoded.error;
    // Guards the read of byte 25 below. IHDR's data starts at byte 16, and width, height and bit
    // depth take nine bytes, so the colour type is at 25: 2 for RGB, 6 for RGBA.
    ASSERT_GT(encoded.bytes.size(), 25u);
    EXPECT_EQ(encoded.bytes[25], IsOpaque(c.image) ? 2 : 6) << "IHDR's colour type";
    const auto decoded = DecodeImage(encoded.bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_EQ(decoded.format, ImageFormat::Png);
    EXPECT_EQ(decoded.image.width, c.image.width);
    EXPECT_EQ(decoded.image.height, c.image.height);
    // Compared inside EXPECT_TRUE so that a failure does not print both pictures; the photograph
    // alone is over 4 MB.
    EXPECT_TRUE(decoded.image.pixels == c.image.pixels);
    const RasterImage libpng = ReadWithLibpng(encoded.bytes);
    EXPECT_EQ(libpng.width, c.image.width);
    EXPECT_EQ(libpng.height, c.image.height);
    EXPECT_TRUE(libpng.pixels == c.image.pixels);
  }
}

// A reader of our own in Python, sharing no code with libpng, checks each
// chunk's CRC, the order of the chunks and the one zlib stream, and undoes
// the five filters.
TEST(ImageCodec, PngIsReadByAnIndependentReader) {
  const testing_support::TempFolder folder("quillfern-png-reader");
  const std::filesystem::path reader = std::filesystem::path(QUILLFERN_TEST_DATA_DIR) / "platform" / "png_pixels.py";
  const PngCase cases[] = {
      {"RGBA noise", Noise(37, 23, true)},
      {"photograph", testsupport::Photograph(160, 120)},
      {"drawing with alpha", Drawing(90, 70)},
  };
  for (const PngCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto encoded = platform::EncodePng(c.image);
    ASSERT_TRUE(encoded.ok()) << encoded.error;
    const auto png = folder.Write("picture.png", std::string(encoded.bytes.begin(), encoded.bytes.end()));
    const std::string command = "/usr/bin/python3 " + Quoted(reader) + " " + Quoted(png) + " " +
                                Quoted(folder / "pixels.rgba") + " 2>&1";
    const auto run = testsupport::RunShell(command);
    ASSERT_EQ(run.status, 0) << run.output;
    // The reader's line starts with width, height and colour type, as in "37 23 6 filters "; rfind
    // from position 0 compares only this beginning, as the filters listed after it depend on the
    // picture.
    const std::string header = std::to_string(c.image.width) + " " + std::to_string(c.image.height) + " " +
                               (IsOpaque(c.image) ? "2" : "6") + " filters ";
    EXPECT_EQ(run.output.rfind(header, 0), 0u) << run.output;
    std::ifstream in(folder / "pixels.rgba", std::ios::binary);
    const Bytes pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(pixels == c.image.pixels);
  }
}

TEST(ImageCodec, JpegRoundTripIsClose) {
  const RasterImage original = Gradient(64, 48);
  const auto encoded = platform::EncodeJpeg(original, 92);
  ASSERT_TRUE(encoded.ok()) << encoded.error;
  const auto decoded = DecodeImage(encoded.bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  ASSERT_EQ(decoded.image.width, 64);
  ASSERT_EQ(decoded.image.height, 48);
  uint64_t totalError = 0;
  int worst = 0;
  for (size_t i = 0; i < original.pixels.size(); ++i) {
    const int error = std::abs(int(decoded.image.pixels[i]) - int(original.pixels[i]));
    // The mean is taken over 12288 bytes, alpha included, so the errors must add up to less than
    // 24576. `worst` catches a single bad pixel that the mean would hide.
    totalError += error;
    worst = std::max(worst, error);
  }
  EXPECT_LT(double(totalError) / original.pixels.size(), 2.0);
  EXPECT_LE(worst, 16);
}

TEST(ImageCodec, JpegCompositesAlphaOnWhite) {
  // Compositing gives colour * a / 255 + 255 - a: black at alpha 128 becomes 127, and clear red
  // becomes white, since its colour has no weight.
  const struct {
    Rgba in;
    Rgba expected;
  } cases[] = {
      {{255, 0, 0, 0}, {255, 255, 255, 255}},
      {{0, 0, 0, 128}, {127, 127, 127, 255}},
      {{0, 0, 255, 255}, {0, 0, 255, 255}},
  };
  for (const auto& c : cases) {
    RasterImage image{16, 16, {}};
    // 256 equal pixels fill the 16 x 16 picture, so compression has no edges to blur and the
    // middle pixel speaks for the rest.
    for (int i = 0; i < 256; ++i) image.pixels.insert(image.pixels.end(), {c.in.r, c.in.g, c.in.b, c.in.a});
    const auto decoded = DecodeImage(platform::EncodeJpeg(image, 95).bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    const Rgba got = PixelAt(decoded.image, 8, 8);
    EXPECT_NEAR(got.r, c.expected.r, 3) << Describe(c.in) << " gave " << Describe(got);
    EXPECT_NEAR(got.g, c.expected.g, 3) << Describe(c.in) << " gave " << Describe(got);
    EXPECT_NEAR(got.b, c.expected.b, 3) << Describe(c.in) << " gave " << Describe(got);
    EXPECT_EQ(got.a, 255);
  }
}

TEST(ImageCodec, JpegQualityTradesSizeForFidelity) {
  const RasterImage image = Noise(64, 64, false);
  EXPECT_LT(platform::EncodeJpeg(image, 10).bytes.size(), platform::EncodeJpeg(image, 95).bytes.size());
  // Out-of-range qualities are clamped, not refused.
  EXPECT_TRUE(platform::EncodeJpeg(image, 0).ok());
  EXPECT_TRUE(platform::EncodeJpeg(image, 1000).ok());
}

TEST(ImageCodec, EncodersRefuseMalformedPictures) {
  RasterImage tooWide{70000, 1, Bytes(70000 * 4, 255)};  // past JPEG's 65500 limit; fine for PNG
  // A 3 x 2 picture needs 24 bytes. The short one has 12; the negative one has 24, so its sign
  // alone is wrong. The wide one is sound, and PNG must take it while JPEG refuses.
  const struct {
    const char* name;
    RasterImage image;
    bool pngOk;
  } cases[] = {
      {"empty", RasterImage{}, false},
      {"short buffer", RasterImage{3, 2, Bytes(12)}, false},
      {"negative width", RasterImage{-3, 2, Bytes(24)}, false},
      {"too wide for JPEG", tooWide, true},
  };
  for (const auto& c : cases) {
    const auto png = platform::EncodePng(c.image);
    EXPECT_EQ(png.ok(), c.pngOk) << c.name << ": " << png.error;
    if (!c.pngOk) {
      EXPECT_EQ(png.error.rfind("cannot write PNG: ", 0), 0u) << png.error;
      EXPECT_TRUE(png.bytes.empty());
    }
    const auto jpeg = platform::EncodeJpeg(c.image, 80);
    EXPECT_FALSE(jpeg.ok()) << c.name;
    EXPECT_EQ(jpeg.error.rfind("cannot write JPEG: ", 0), 0u) << jpeg.error;
    EXPECT_TRUE(jpeg.bytes.empty()) << c.name;
  }
}

namespace {

// A JPEG of `samples`, `components` bytes a pixel in `space`, written by
// libjpeg as it stands, with `profile` in APP2 segments when not empty.
// CMYK goes without Adobe's marker when `plainCmyk` is set: its samples
// then count 255 as the most ink.
Bytes JpegOf(const Bytes& samples, int width, int height, int components, J_COLOR_SPACE space,
             const Bytes& profile = {}, bool plainCmyk = false) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The error handler must be in place before the compressor is created. The standard one ends the
  // process on a fatal error, so no return codes are checked here.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output itself and may move it as it grows. `buffer` and `size` are final
  // after jpeg_finish_compress, and the block is this function's to free.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = components;
  info.in_color_space = space;
  // The defaults depend on the input colour space, so they come after it. For CMYK they also turn
  // the marker on, which is why it can be switched off only afterwards.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  if (plainCmyk) info.write_Adobe_marker = FALSE;
  jpeg_start_compress(&info, TRUE);
  // The profile's segments have to stand between the start of compression and the first row.
  if (!profile.empty()) jpeg_write_icc_profile(&info, profile.data(), static_cast<unsigned>(profile.size()));
  for (int y = 0; y < height; ++y) {
    JSAMPROW row = const_cast<uint8_t*>(samples.data()) + static_cast<size_t>(y) * width * components;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  const Bytes bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

// Adobe-style CMYK, stored inverted (255 is no ink): white left, red right.
Bytes CmykJpeg(int width, int height) {
  Bytes cmyk;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // On the right, magenta and yellow are at full ink and cyan and black at none, which makes
      // red.
      if (x < width / 2) cmyk.insert(cmyk.end(), {255, 255, 255, 255});
      else cmyk.insert(cmyk.end(), {255, 0, 0, 255});
    }
  }
  return JpegOf(cmyk, width, height, 4, JCS_CMYK);
}

Bytes GreyJpeg(int width, int height) {
  Bytes grey(static_cast<size_t>(width) * height);
  // At 45 pixels a row this starts each row 64 shades after the one above, as 45 * 7 % 251 is 64,
  // so rows put in the wrong order would show.
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>(i * 7 % 251);
  return JpegOf(grey, width, height, 1, JCS_GRAYSCALE);
}

}  // namespace

TEST(ImageCodec, JpegCmykIsConvertedToRgb) {
  const Bytes bytes = CmykJpeg(16, 8);
  const auto decoded = DecodeImage(bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  // Both pixels are well inside their halves. The edge at x = 8 falls between two 8-pixel blocks,
  // so the colours do not mix in one.
  const Rgba white = PixelAt(decoded.image, 2, 4), red = PixelAt(decoded.image, 13, 4);
  EXPECT_GE(white.r, 245);
  EXPECT_GE(white.g, 245);
  EXPECT_GE(white.b, 245);
  EXPECT_GE(red.r, 245);
  EXPECT_LE(red.g, 10);
  EXPECT_LE(red.b, 10);
  EXPECT_EQ(red.a, 255);
}

// A CMYK JPEG's profile converts its inks to sRGB, stored plainly or
// inverted as Adobe stores them; the plain formula would give pure cyan
// (0, 255, 255). Its profile goes with the bytes, not with the RGB pixels.
TEST(ImageCodec, JpegCmykIsConvertedThroughItsProfile) {
  const Bytes profile = testsupport::ColourFile("cmyk-lab.icc");
  for (bool plain : {true, false}) {
    SCOPED_TRACE(plain ? "plain" : "inverted");
    const uint8_t ink = plain ? 255 : 0, none = plain ? 0 : 255;  // cyan alone
    Bytes cmyk;
    for (int i = 0; i < 64; ++i) cmyk.insert(cmyk.end(), {ink, none, none, none});
    const Bytes jpeg = JpegOf(cmyk, 8, 8, 4, JCS_CMYK, profile, plain);
    const auto decoded = DecodeImage(jpeg);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_TRUE(decoded.image.iccProfile.empty());
    // The profile's cyan is Lab (55, -37, -50), sRGB (0, 150, 218).
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const Rgba p = PixelAt(decoded.image, x, y);
        EXPECT_NEAR(p.r, 0, 4) << Describe(p);
        EXPECT_NEAR(p.g, 150, 4) << Describe(p);
        EXPECT_NEAR(p.b, 218, 4) << Describe(p);
      }
    }
    EXPECT_TRUE(platform::JpegColourProfile(jpeg) == profile);
    const auto png = platform::ConvertToPng(jpeg);
    ASSERT_TRUE(png.ok()) << png.error;
    // Converting directly has to go through the profile too, or its file would differ from the one
    // made of the decoded picture.
    EXPECT_TRUE(png.bytes == platform::EncodePng(decoded.image).bytes);
  }
}

// ---- GIF and TIFF readers ----

TEST(ImageCodec, GifFirstFrameIsDrawnOnItsScreen) {
  const GifSpec cases[] = {
      {4, 3, 0, 0, 4, 3, false, -1},
      {4, 3, 0, 0, 4, 3, false, 3},
      {3, 11, 0, 0, 3, 11, true, -1},  // every interlace pass holds rows
      {6, 5, 1, 2, 3, 2, false, 0},    // a frame inside a larger screen
      {4, 4, 2, 1, 5, 5, false, -1},   // a frame running off the screen is clipped
  };
  for (const GifSpec& spec : cases) {
    const auto decoded = DecodeImage(MakeGif(spec));
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    ASSERT_EQ(decoded.image.width, spec.screenWidth);
    ASSERT_EQ(decoded.image.height, spec.screenHeight);
    for (int y = 0; y < spec.screenHeight; ++y) {
      for (int x = 0; x < spec.screenWidth; ++x) {
        // From screen to frame: with the frame at (2, 1), screen pixel (3, 2) is frame pixel (1,
        // 1), whose index is 3, white. Screen pixels outside the frame, and those of the
        // transparent index, stay clear black.
        const int fx = x - spec.left, fy = y - spec.top;
        Rgba expected{0, 0, 0, 0};
        if (fx >= 0 && fy >= 0 && fx < spec.width && fy < spec.height) {
          const int index = GifIndexAt(fx, fy);
          const GifColorType& c = kGifPalette[index];
          if (index != spec.transparentIndex) expected = {c.Red, c.Green, c.Blue, 255};
        }
        const Rgba got = PixelAt(decoded.image, x, y);
        EXPECT_EQ(Describe(got), Describe(expected)) << "at " << x << "," << y << " interlaced " << spec.interlaced;
      }
    }
  }
}

// A GIF's first frame must have data enough for its pixels, however well
// LZW packs them, before its screen is allocated; the most tightly packed
// frame there can be still decodes.
TEST(ImageCodec, GifFrameDataHoldsItsPixelsAtLzwsDensest) {
  // Past 8.4 million pixels the table is full and every code gives 4091.
  const Bytes densestData = testsupport::DensestLzw(4000 * 2500);
  const auto densest = DecodeImage(testsupport::GifWithFrameData(4000, 2500, densestData));
  ASSERT_TRUE(densest.ok()) << densest.error;
  EXPECT_EQ(densest.image.width, 4000);
  // The picture is black and opaque: `i` counts the bytes, and each fourth one must be 255. This
  // relies on the bytes being visited in order.
  EXPECT_TRUE(std::all_of(densest.image.pixels.begin(), densest.image.pixels.end(), [i = 0](uint8_t v) mutable {
    return v == ((i++ % 4 == 3) ? 255 : 0);
  }));

  const Bytes fourColours = MakeGif({4, 3, 0, 0, 4, 3, false, -1});
  const struct {
    const char* name;
    Bytes bytes;
    std::string error;
  } refused[] = {
      // 400 MB of pixels would be allocated first, were it not refused.
      {"no pixel data", testsupport::GifWithoutPixels(10000, 10000),
       "damaged GIF data: 1 bytes of data cannot hold a 10000 x 10000 frame"},
      {"its densest data cut to 200 bytes",
       testsupport::GifWithFrameData(4000, 2500, Bytes(densestData.begin(), densestData.begin() + 200)),
       "damaged GIF data: 200 bytes of data cannot hold a 4000 x 2500 frame"},
      {"more data than any encoder writes", testsupport::GifOfCodesThatMeanNothing(4, 4, 70000),
       "damaged GIF data: more data than a 4 x 4 frame holds"},
      {"comments past the notes' bound", testsupport::GifWithComment(fourColours, 17u << 20),
       "more than 16 MiB of extensions before the first frame"},
  };
  for (const auto& c : refused) EXPECT_EQ(DecodeImage(c.bytes).error, c.error) << c.name;
  EXPECT_TRUE(DecodeImage(testsupport::GifWithComment(fourColours, 1u << 20)).ok());
}

TEST(ImageCodec, TiffFirstPageIsDecoded) {
  const RasterImage original = Noise(7, 5, true);
  const TiffSpec cases[] = {
      {"wl", true, COMPRESSION_LZW},
      {"wb", true, COMPRESSION_NONE},
      {"wb", false, COMPRESSION_ADOBE_DEFLATE},
  };
  for (const TiffSpec& spec : cases) {
    const auto decoded = DecodeImage(MakeTiff(original, spec));
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    ASSERT_EQ(decoded.image.width, 7);
    ASSERT_EQ(decoded.image.height, 5);
    // The noise has alpha 0, 128 and 255 in turn, so the cases below are lost colour, colour
    // within 1, and exact colour. Without alpha in the file, the exact rule holds for the whole
    // picture.
    for (size_t i = 0; i < original.pixels.size(); i += 4) {
      const uint8_t alpha = spec.withAlpha ? original.pixels[i + 3] : 255;
      EXPECT_EQ(decoded.image.pixels[i + 3], alpha);
      for (size_t c = 0; c < 3; ++c) {
        // Colour under full transparency is lost; under partial
        // transparency it passes through premultiplication, within 1.
        const int expected = alpha == 0 ? 0 : original.pixels[i + c];
        EXPECT_NEAR(decoded.image.pixels[i + c], expected, alpha == 255 ? 0 : 1)
            << "byte " << i + c << " " << spec.mode;
      }
    }
  }
}

TEST(ImageCodec, TiffProbeReadsTheDirectory) {
  // No pixel bytes follow the directory, so the size can have come only from there.
  const auto probed = platform::ProbeImageSize(MakeTiffHeader(300, 200, 0));
  ASSERT_TRUE(probed.ok()) << probed.error;
  EXPECT_EQ(probed.width, 300);
  EXPECT_EQ(probed.height, 200);
  // The same directory with its pixels cut short decodes to an error.
  EXPECT_FALSE(DecodeImage(MakeTiffHeader(300, 200, 100)).ok());
}

// A directory of a few hundred bytes that declares a small picture with
// 65,535 16-bit samples a pixel: one row would be 13 GB. libtiff is held to
// the picture's own raster size, so it refuses at once.
TEST(ImageCodec, TiffStripsBeyondThePictureAreRefused) {
  const Bytes bytes = MakeTiffHeader(100000, 1, 64, 16, 65535);
  // 122 bytes of header and directory and 64 of pixels, 186 in all, declare a row of 13 GB.
  ASSERT_LT(bytes.size(), 400u);
  const auto decoded = DecodeImage(bytes);
  EXPECT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error.rfind("damaged or too large TIFF data: ", 0), 0u) << decoded.error;
}

// libjpeg skips stray bytes before a marker; the size probe reads the same
// way, so a file that decodes also probes to the same size.
TEST(ImageCodec, JpegProbeSkipsStrayBytesAsTheDecoderDoes) {
  Bytes bytes = platform::EncodeJpeg(Gradient(24, 24), 90).bytes;
  // Right after the APP0 segment (its length follows FF E0 at byte 2).
  ASSERT_EQ(bytes[2], 0xFF);
  ASSERT_EQ(bytes[3], 0xE0);
  // The length counts its own two bytes and starts at byte 4, after two markers. With the usual 16
  // the next marker is at byte 20.
  const size_t afterApp0 = 4 + (size_t{bytes[4]} << 8 | bytes[5]);
  // The FF 00 among them is no marker, so a reader that stops at the first FF would go wrong here.
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(afterApp0), {0x00, 0x12, 0xFF, 0x00, 0x34});
  const auto decoded = DecodeImage(bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  EXPECT_EQ(decoded.image.width, 24);
  const auto probed = platform::ProbeImageSize(bytes);
  ASSERT_TRUE(probed.ok()) << probed.error;
  EXPECT_EQ(probed.width, 24);
  EXPECT_EQ(probed.height, 24);

  // An application segment whose length (1) is shorter than its own length
  // field: the decoder skips it as empty, and so does the probe.
  Bytes shortSegment = platform::EncodeJpeg(Gradient(24, 24), 90).bytes;
  shortSegment.insert(shortSegment.begin() + 2, {0xFF, 0xE1, 0x00, 0x01});
  const auto decodedShort = DecodeImage(shortSegment);
  ASSERT_TRUE(decodedShort.ok()) << decodedShort.error;
  const auto probedShort = platform::ProbeImageSize(shortSegment);
  ASSERT_TRUE(probedShort.ok()) << probedShort.error;
  EXPECT_EQ(probedShort.width, decodedShort.image.width);
}

// ---- BMP reader ----

namespace {

struct BmpCase {
  const char* name;
  BmpSpec spec;
  std::vector<Rgba> expected;  // top row first
};

const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kBlack{0, 0, 0, 255};

// In the 4-bit case the stored bottom row 01 00 reads 0, 1, 0, so black, white, black, and comes
// last in `expected`; in the 1-bit case A0 C0 reads 1010 0000 11. A 32-bit picture whose alpha
// bytes are all zero counts as opaque, but one other value makes zero mean clear.
const BmpCase kBmpCases[] = {
    {"24-bit bottom-up with row padding", kBmp24, {kRed, kGreen, kBlue, kWhite, kBlack, {10, 20, 30, 255}}},
    {"32-bit top-down with alpha",
     {40, 2, -2, 32, 0, {}, {}, {0, 0, 255, 255, 0, 255, 0, 128, 255, 0, 0, 0, 1, 2, 3, 4}},
     {kRed, {0, 255, 0, 128}, {0, 0, 255, 0}, {3, 2, 1, 4}}},
    {"32-bit with no alpha is opaque",
     {40, 2, 1, 32, 0, {}, {}, {0, 0, 255, 0, 255, 0, 0, 0}},
     {kRed, kBlue}},
    {"32-bit bit fields in a V5 header with alpha",
     {124, 1, 2, 32, 3, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}, {}, {0, 0, 255, 255, 255, 0, 0, 64}},
     {{255, 0, 0, 64}, {0, 0, 255, 255}}},
    {"16-bit 5-6-5 bit fields after an info header",
     {40, 2, 1, 16, 3, {0xF800, 0x07E0, 0x001F}, {}, {0x00, 0xF8, 0xE0, 0x07}},
     {kRed, kGreen}},
    {"16-bit default 5-5-5",
     {40, 2, 1, 16, 0, {}, {}, {0x00, 0x7C, 0x1F, 0x00}},
     {kRed, kBlue}},
    {"8-bit palette, index past the table is black",
     {40, 4, 1, 8, 0, {}, {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0}, {0, 1, 2, 7}},
     {kRed, kGreen, kBlue, kBlack}},
    {"4-bit palette bottom-up",
     {40, 3, 2, 4, 0, {}, {0, 0, 0, 0, 255, 255, 255, 0}, {0x01, 0x00, 0, 0, 0x10, 0x10, 0, 0}},
     {kWhite, kBlack, kWhite, kBlack, kWhite, kBlack}},
    {"1-bit palette across a byte",
     {40, 10, 1, 1, 0, {}, {0, 0, 0, 0, 255, 255, 255, 0}, {0xA0, 0xC0, 0, 0}},
     {kWhite, kBlack, kWhite, kBlack, kBlack, kBlack, kBlack, kBlack, kWhite, kWhite}},
    {"core header, 24-bit", {12, 1, 1, 24, 0, {}, {}, {0x30, 0x20, 0x10, 0}}, {{0x10, 0x20, 0x30, 255}}},
    {"core header, 1-bit three-byte palette",
     {12, 2, 1, 1, 0, {}, {255, 0, 0, 0, 0, 255}, {0x40, 0, 0, 0}},
     {{0, 0, 255, 255}, kRed}},
};

}  // namespace

TEST(ImageCodec, BmpVariantsDecode) {
  for (const BmpCase& c : kBmpCases) {
    const Bytes bytes = MakeBmp(c.spec);
    const auto decoded = DecodeImage(bytes);
    ASSERT_TRUE(decoded.ok()) << c.name << ": " << decoded.error;
    const int width = c.spec.width, height = std::abs(c.spec.height);
    ASSERT_EQ(decoded.image.width, width) << c.name;
    ASSERT_EQ(decoded.image.height, height) << c.name;
    // `expected` runs from the top row: in a picture 3 wide, index 4 is x = 1, y = 1.
    for (int i = 0; i < width * height; ++i) {
      EXPECT_EQ(Describe(PixelAt(decoded.image, i % width, i / width)), Describe(c.expected[i]))
          << c.name << ", pixel " << i;
    }
    // Every cut into the colour table or the rows is caught by the size checks.
    for (size_t length = 14; length < bytes.size(); ++length) {
      // 14 bytes are the file header alone. The longest cut lacks one byte, which may be no more
      // than a row's padding, and that is still an error.
      EXPECT_FALSE(DecodeImage(std::span(bytes.data(), length)).ok()) << c.name << " cut to " << length;
    }
  }
}

TEST(ImageCodec, BmpBadHeadersAreErrors) {
  // Starts from a sound 3 x 2 file and changes what the case names, so the refusal can be put down
  // to that.
  auto with = [](auto change) {
    BmpSpec spec = kBmp24;
    change(spec);
    return MakeBmp(spec);
  };
  // Two rows of 12 bytes need 24, so 20 are too few, and 200 colours of 4 bytes need 800 where the
  // file has 24. INT32_MIN has no positive int32 value: its height has to be worked out in a wider
  // or unsigned type to give 2147483648.
  const struct {
    const char* name;
    Bytes bytes;
    const char* error;
  } cases[] = {
      {"zero width", with([](BmpSpec& s) { s.width = 0; }), "invalid picture size: 0 x 2"},
      {"negative width", with([](BmpSpec& s) { s.width = -3; }), "invalid picture size: -3 x 2"},
      {"zero height", with([](BmpSpec& s) { s.height = 0; }), "invalid picture size: 3 x 0"},
      {"most negative height", with([](BmpSpec& s) { s.height = INT32_MIN; }), "picture too large: 3 x 2147483648"},
      {"rows cut short", with([](BmpSpec& s) { s.rows.resize(20); }), "damaged BMP data: the pixel rows need 24"},
      {"colour table past the end", with([](BmpSpec& s) { s.bitCount = 8; s.colorsUsed = 200; }),
       "damaged BMP data: the colour table of 200 entries"},
      {"run-length", with([](BmpSpec& s) { s.bitCount = 8; s.compression = 1; }), "unsupported BMP: run-length"},
      {"7 bits", with([](BmpSpec& s) { s.bitCount = 7; }), "unsupported BMP: 7 bits per pixel"},
      {"bit fields at 24 bits", with([](BmpSpec& s) { s.compression = 3; s.masks = {0xFF, 0xFF00, 0xFF0000}; }),
       "unsupported BMP: bit fields at 24"},
  };
  for (const auto& c : cases) {
    const auto result = DecodeImage(c.bytes);
    EXPECT_EQ(result.error.rfind(c.error, 0), 0u) << c.name << ": " << result.error;
    EXPECT_EQ(result.format, ImageFormat::Bmp) << c.name;
  }
}

// ---- Damaged and oversized JPEG data ----

namespace {

// Where the entropy-coded data of the first scan starts.
size_t ScanDataStart(const Bytes& bytes) {
  // Byte 2 is just past the start marker. A segment's length counts its own two bytes but not the
  // marker, so the next one is at `at + 2 + length`. The walk is for files without stray bytes
  // between segments, and a file with no scan gives its own size.
  for (size_t at = 2; at + 3 < bytes.size();) {
    const uint32_t length = (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
    // FF DA is the start of scan; its header has a length like the others, and the coded data
    // follows.
    if (bytes[at + 1] == 0xDA) return at + 2 + length;
    at += 2 + length;
  }
  return bytes.size();
}

}  // namespace

TEST(ImageCodec, JpegScanCutShortIsAnError) {
  // An end marker a third of the way into the scan: libjpeg would pad the
  // rest with grey and call it a picture.
  Bytes bytes = platform::EncodeJpeg(Noise(64, 64, false), 90).bytes;
  const size_t start = ScanDataStart(bytes);
  ASSERT_LT(start, bytes.size());
  bytes.resize(start + (bytes.size() - start) / 3);
  // The cut may fall between an FF and the 00 that marks it as data. Left there, the FF would run
  // into the end marker.
  if (bytes.back() == 0xFF) bytes.pop_back();
  bytes.insert(bytes.end(), {0xFF, 0xD9});
  const auto result = DecodeImage(bytes);
  EXPECT_NE(result.error.find("damaged JPEG data"), std::string::npos) << result.error;
  EXPECT_TRUE(result.image.pixels.empty());
}

TEST(ImageCodec, JpegTooShortForItsDeclaredSizeIsRefusedBeforeAllocating) {
  // 9000 x 9000 is under the pixel cap, but a few hundred bytes cannot code
  // its 1.9 million blocks.
  const auto result = DecodeImage(JpegDeclaring(9000, 9000));
  EXPECT_EQ(result.error, "damaged JPEG data: the file is too short for a 9000 x 9000 picture");
}

TEST(ImageCodec, JpegDecodesReducedWhenTheCallerNeedsLess) {
  const Bytes bytes = platform::EncodeJpeg(Gradient(64, 48), 90).bytes;
  // JPEG reduces by halves down to an eighth, and the smallest step not below `minScale` is taken:
  // 0.6 stays whole because a half is too little, 0.2 gives a quarter, and 0.0 still stops at an
  // eighth.
  const struct {
    double minScale;
    int width, height;
  } cases[] = {{1.0, 64, 48}, {0.6, 64, 48}, {0.5, 32, 24}, {0.2, 16, 12}, {0.1, 8, 6}, {0.0, 8, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minScale);
    platform::DecodeLimits limits;
    limits.minScale = c.minScale;
    const auto result = DecodeImage(bytes, limits);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.image.width, c.width);
    EXPECT_EQ(result.image.height, c.height);
    EXPECT_EQ(result.image.pixels.size(), size_t(c.width) * c.height * 4);
  }
}

namespace {

// libjpeg's own decode of a JPEG, as RGB rows at its default settings.
Bytes LibjpegRgb(const Bytes& jpeg) {
  Bytes rgb;
  testsupport::LibjpegRows(jpeg, [&](const uint8_t* row, size_t bytes) { rgb.insert(rgb.end(), row, row + bytes); });
  return rgb;
}

}  // namespace

TEST(ImageCodec, JpegDecodesToLibjpegsOwnPixels) {
  // 203 x 151 is a multiple of neither 8 nor 16, so the right and bottom blocks are partly outside
  // the picture.
  const Bytes baseline = platform::EncodeJpeg(testsupport::Photograph(203, 151), 90).bytes;
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"baseline", baseline},
      {"progressive", testsupport::ProgressiveJpeg(baseline)},
      {"grey", GreyJpeg(45, 31)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes expected = LibjpegRgb(c.bytes);
    const auto decoded = DecodeImage(c.bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    ASSERT_EQ(decoded.image.pixels.size() / 4, expected.size() / 3);
    Bytes rgb;
    bool opaque = true;
    for (size_t i = 0; i < decoded.image.pixels.size(); i += 4) {
      rgb.insert(rgb.end(), decoded.image.pixels.begin() + i, decoded.image.pixels.begin() + i + 3);
      opaque = opaque && decoded.image.pixels[i + 3] == 255;
    }
    EXPECT_TRUE(rgb == expected);
    EXPECT_TRUE(opaque);
  }
}

// A JPEG is written as it decodes, yet the file is the one decoding it
// whole and writing that would give; failures are the decoder's.
TEST(ImageCodec, ConvertToPngWritesWhatDecodingAndEncodingWrite) {
  const Bytes baseline = platform::EncodeJpeg(testsupport::Photograph(203, 151), 90).bytes;
  Bytes cutShort = baseline;
  // The scan keeps its first 300 bytes and gets an end marker below, so the headers are sound and
  // the damage shows only once decoding is under way.
  cutShort.resize(ScanDataStart(cutShort) + 300);
  if (cutShort.back() == 0xFF) cutShort.pop_back();
  cutShort.insert(cutShort.end(), {0xFF, 0xD9});
  // {DecodeLimits{}.maxPixels, 0.5} keeps the usual cap and changes the scale alone. The picture
  // has 203 * 151 = 30653 pixels, so a cap one lower refuses it.
  const struct {
    const char* name;
    Bytes bytes;
    DecodeLimits limits;
  } cases[] = {
      {"baseline JPEG", baseline, {}},
      {"progressive JPEG", testsupport::ProgressiveJpeg(baseline), {}},
      {"grey JPEG", GreyJpeg(45, 31), {}},
      {"CMYK JPEG", CmykJpeg(16, 8), {}},
      {"JPEG at half size", baseline, {DecodeLimits{}.maxPixels, 0.5}},
      {"GIF", MakeGif({6, 5, 1, 2, 3, 2, false, 0}), {}},
      {"PNG with alpha", platform::EncodePng(Noise(13, 7, true)).bytes, {}},
      {"JPEG cut short", cutShort, {}},
      {"JPEG over the limit", baseline, {203 * 151 - 1, 1.0}},
      {"not a picture", Bytes{'h', 'e', 'l', 'l', 'o'}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = DecodeImage(c.bytes, c.limits);
    const auto converted = platform::ConvertToPng(c.bytes, c.limits);
    EXPECT_EQ(converted.format, decoded.format);
    EXPECT_EQ(converted.error, decoded.error);
    if (decoded.ok()) {
      EXPECT_EQ(converted.width, decoded.image.width);
      EXPECT_EQ(converted.height, decoded.image.height);
      EXPECT_TRUE(converted.bytes == platform::EncodePng(decoded.image).bytes);
    } else {
      // A JPEG that fails part of the way must not leave behind the part of the PNG written so
      // far.
      EXPECT_TRUE(converted.bytes.empty());
      EXPECT_EQ(converted.width, 0);
    }
  }
}

// ---- Pictures decoded reduced ----

namespace {

// An Adam7-interlaced RGBA PNG of `image`, written by libpng.
Bytes InterlacedPng(const RasterImage& image) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Bytes out;
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_ADAM7,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_bytep> rows;
  // The rows point into `image`, which is not copied and must outlive the writing. libpng draws
  // the seven passes from whole rows itself.
  for (int y = 0; y < image.height; ++y)
    rows.push_back(const_cast<png_bytep>(image.pixels.data() + static_cast<size_t>(y) * image.width * 4));
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Each d x d square of `image` averaged into one pixel, colour weighted by
// alpha; the squares on the right and bottom edges are what is left.
RasterImage SquaresAveraged(const RasterImage& image, int d) {
  // Rounds up: 37 x 23 in squares of 8 gives 5 x 3, where the last column is 5 pixels wide and the
  // last row 7 high.
  RasterImage out{(image.width + d - 1) / d, (image.height + d - 1) / d, {}};
  out.pixels.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
  for (int oy = 0; oy < out.height; ++oy) {
    for (int ox = 0; ox < out.width; ++ox) {
      double colour[3] = {}, alpha = 0;
      int count = 0;
      for (int y = oy * d; y < std::min(image.height, oy * d + d); ++y) {
        for (int x = ox * d; x < std::min(image.width, ox * d + d); ++x, ++count) {
          const Rgba p = PixelAt(image, x, y);
          // Weighted this way, a clear pixel adds nothing: opaque red beside it stays red, at half
          // the alpha, instead of turning darker.
          colour[0] += p.r * p.a, colour[1] += p.g * p.a, colour[2] += p.b * p.a;
          alpha += p.a;
        }
      }
      uint8_t* q = out.pixels.data() + (static_cast<size_t>(oy) * out.width + ox) * 4;
      // A square that is clear all over keeps the zeros it was given, and the division by `alpha`
      // is avoided.
      if (alpha == 0) continue;
      for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>(std::lround(colour[c] / alpha));
      // Divided by the pixels in the square, which at the edges can be fewer than d * d.
      q[3] = static_cast<uint8_t>(std::lround(alpha / count));
    }
  }
  return out;
}

}  // namespace

// A PNG decoded at a half, a quarter or an eighth of its size holds the
// averages of the squares of the whole decode, for every kind of PNG the
// row reader converts: 8-bit with and without alpha, 16-bit colour and
// 1-bit grey.
TEST(ImageCodec, PngDecodesReducedAsTheAverageOfItsSquares) {
  // Filling starts at byte 1, because byte 0 of a PNG row is its filter type. The patterns depend
  // on y, so a reduction that mixed up rows would not match.
  const auto ramp16 = [](uint32_t y, std::string& row) {
    for (size_t i = 1; i < row.size(); ++i) row[i] = static_cast<char>(i * 37 + y * 11);
  };
  const auto stripes = [](uint32_t y, std::string& row) {
    for (size_t i = 1; i < row.size(); ++i) row[i] = static_cast<char>(y % 3 == 0 ? 0xA5 : 0x3C);
  };
  const auto asBytes = [](const std::string& png) { return Bytes(png.begin(), png.end()); };
  const std::pair<const char*, Bytes> pictures[] = {
      {"RGBA noise", platform::EncodePng(Noise(37, 23, true)).bytes},
      {"drawing with a clear corner", platform::EncodePng(Drawing(161, 97)).bytes},
      {"opaque noise", platform::EncodePng(Noise(20, 9, false)).bytes},
      {"16-bit colour", asBytes(testsupport::PngByRows(37, 23, testsupport::PngRowFormat::kRgb16, ramp16))},
      {"1-bit grey", asBytes(testsupport::PngByRows(43, 19, testsupport::PngRowFormat::kGreyBit, stripes))},
  };
  for (const auto& [name, png] : pictures) {
    const auto whole = DecodeImage(png);
    ASSERT_TRUE(whole.ok()) << name << ": " << whole.error;
    EXPECT_EQ(whole.scale, 1.0);
    for (int d : {2, 4, 8}) {
      SCOPED_TRACE(std::string(name) + " at 1/" + std::to_string(d));
      DecodeLimits limits;
      limits.minScale = 1.0 / d;
      const auto reduced = DecodeImage(png, limits);
      ASSERT_TRUE(reduced.ok()) << reduced.error;
      const RasterImage expected = SquaresAveraged(whole.image, d);
      ASSERT_EQ(reduced.image.width, expected.width);
      ASSERT_EQ(reduced.image.height, expected.height);
      // The scale is the true ratio of the widths, not 1 / d: 37 pixels at a half give 19, and 19
      // / 37 is 0.514.
      EXPECT_DOUBLE_EQ(reduced.scale, double(expected.width) / whole.image.width);
      int worst = 0;
      for (size_t i = 0; i < expected.pixels.size(); ++i)
        worst = std::max(worst, std::abs(int(reduced.image.pixels[i]) - int(expected.pixels[i])));
      EXPECT_LE(worst, 1);
    }
  }
}

// Output decodes a picture over the cap reduced to the largest size that
// fits, and refuses one that even an eighth does not bring within it, or
// that cannot be decoded reduced (an interlaced PNG), naming its own size.
// A damaged reduced PNG is an error at every length.
TEST(ImageCodec, PictureOverTheCapDecodesReducedToFit) {
  const RasterImage picture = Noise(300, 200, true);
  const Bytes png = platform::EncodePng(picture).bytes;
  const Bytes jpeg = platform::EncodeJpeg(Gradient(300, 200), 90).bytes;
  const Bytes interlaced = InterlacedPng(picture);
  // The whole interlaced picture must decode exactly, so that its refusal over the cap can be due
  // only to the reduction.
  ASSERT_TRUE(DecodeImage(interlaced).image.pixels == picture.pixels);
  // 300 x 200 is 60000 pixels, a half 15000, a quarter 3750 and an eighth 38 x 25 = 950, as 37.5
  // rounds up. The caps of 3750 and 950 fit exactly, and 949 is one too few even for an eighth.
  const struct {
    const char* name;
    const Bytes& bytes;
    uint64_t cap;
    int width, height;  // 0 when refused
  } cases[] = {
      {"PNG within the cap", png, 60000, 300, 200},   {"PNG at a half", png, 20000, 150, 100},
      {"PNG at an eighth", png, 950, 38, 25},         {"PNG past an eighth", png, 949, 0, 0},
      {"JPEG at a half", jpeg, 20000, 150, 100},      {"JPEG at a quarter", jpeg, 3750, 75, 50},
      {"interlaced PNG within", interlaced, 60000, 300, 200}, {"interlaced PNG over", interlaced, 20000, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = platform::DecodeImageToFit(c.bytes, c.cap);
    if (c.width == 0) {
      EXPECT_EQ(result.error, "picture too large: 300 x 200");
      continue;
    }
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.image.width, c.width);
    EXPECT_EQ(result.image.height, c.height);
    EXPECT_DOUBLE_EQ(result.scale, c.width / 300.0);
  }
  // Byte 40 is past IHDR, which ends at 33, and the last 12 bytes are IEND, so the cuts fall
  // between the two. A step of 997 tries some lengths instead of all.
  for (size_t length = 40; length + 12 < png.size(); length += 997) {
    const auto cut = platform::DecodeImageToFit(std::span<const uint8_t>(png.data(), length), 20000);
    EXPECT_FALSE(cut.ok()) << length;
    EXPECT_EQ(cut.error.rfind("damaged PNG data: ", 0), 0u) << cut.error;
  }
}

// ---- Keeping a PNG without its pixels ----

// Checking a PNG row by row agrees with decoding it whole: its size, the
// cap, and an error for every truncation and for garbage.
TEST(ImageCodec, PngVerifiedRowByRowAgreesWithTheWholeDecode) {
  for (const RasterImage& image : {Noise(37, 23, true), Noise(20, 9, false)}) {
    const Bytes png = platform::EncodePng(image).bytes;
    const auto verified = platform::VerifyPng(png);
    ASSERT_TRUE(verified.ok()) << verified.error;
    EXPECT_EQ(verified.format, ImageFormat::Png);
    EXPECT_EQ(verified.width, image.width);
    EXPECT_EQ(verified.height, image.height);
    const uint64_t pixels = uint64_t(image.width) * image.height;
    EXPECT_EQ(platform::VerifyPng(png, DecodeLimits{pixels - 1}).error,
              "picture too large: " + std::to_string(image.width) + " x " + std::to_string(image.height));
    // The two are compared with each other, not with a fixed answer: whichever way a prefix is
    // judged, both must judge it alike.
    for (size_t length = 0; length + 12 < png.size(); ++length) {
      const std::span<const uint8_t> prefix(png.data(), length);
      EXPECT_EQ(platform::VerifyPng(prefix).ok(), DecodeImage(prefix).ok()) << length;
    }
  }
  // An editor's 9 MiB of notes are no reason to refuse it, as they are none
  // to the whole decode.
  const Bytes noted = testsupport::PngWithChunk(platform::EncodePng(Noise(37, 23, true)).bytes, "iTXt",
                                                testsupport::EditorNotes(9 << 20));
  EXPECT_TRUE(platform::VerifyPng(noted).ok()) << platform::VerifyPng(noted).error;
  EXPECT_TRUE(DecodeImage(noted).ok());
  for (const Bytes& refused : {PngDeclaring(100000, 100000), PngDeclaring(9000, 9000), platform::EncodeJpeg(Gradient(8, 8), 90).bytes})
    EXPECT_FALSE(platform::VerifyPng(refused).ok());
  Bytes garbage(platform::EncodePng(Noise(16, 12, true)).bytes);
  // The signature and IHDR, up to byte 33, are left whole, so the damage is found in what follows
  // them.
  for (size_t i = 40; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 7);
  EXPECT_FALSE(platform::VerifyPng(garbage).ok());
}

// ---- A file's declared structure, checked before the file is read ----

namespace {

// A file that holds `bytes` and then zeros up to `size`, as a sparse file
// reads; counts the bytes read from it.
struct FakeFile {
  Bytes bytes;
  uint64_t size = 0;
  uint64_t read = 0;
  // The returned function points at this object, which must stay where it is while the function is
  // in use.
  platform::ReadFileAt Reader() {
    return [this](uint64_t offset, std::span<uint8_t> buffer) {
      // At the end of the file fewer bytes than asked for are given, and none past it.
      const size_t count = offset >= size ? 0 : static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - offset));
      for (size_t i = 0; i < count; ++i) buffer[i] = offset + i < bytes.size() ? bytes[offset + i] : 0;
      read += count;
      return count;
    };
  }
};

// Puts in a chunk's length and type and no more: whatever follows byte `at` is taken for its data.
// So a small vector can claim a chunk of 500 MiB, which FakeFile's zeros then fill.
Bytes WithPngChunk(Bytes bytes, size_t at, const char* type, uint32_t length) {
  const uint8_t head[8] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length),
                           uint8_t(type[0]), uint8_t(type[1]), uint8_t(type[2]), uint8_t(type[3])};
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), std::begin(head), std::end(head));
  return bytes;
}

// `png` with whole chunks of zeros (a CRC of zeros too) put in at byte `at`.
Bytes WithPngChunks(Bytes png, size_t at, const std::vector<std::pair<const char*, uint32_t>>& chunks) {
  Bytes inserted;
  for (const auto& [type, length] : chunks) {
    inserted = WithPngChunk(std::move(inserted), inserted.size(), type, length);
    // Zeros for the data and 4 bytes of CRC, so the next chunk's head lands where the walk looks
    // for it.
    inserted.resize(inserted.size() + length + 4);
  }
  png.insert(png.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
  return png;
}

// The length of a PNG's first chunk of `type`.
uint32_t PngChunkLength(const Bytes& png, const char* type) {
  for (size_t at = 8; at + 8 <= png.size();) {
    const uint32_t length = (uint32_t{png[at]} << 24) | (uint32_t{png[at + 1]} << 16) | (uint32_t{png[at + 2]} << 8) | png[at + 3];
    if (std::equal(type, type + 4, png.begin() + static_cast<std::ptrdiff_t>(at + 4))) return length;
    // A chunk takes 12 bytes besides its data: length, type and CRC. A file without the type gives
    // 0.
    at += 12 + length;
  }
  return 0;
}

// A GIF of MakeGif's whose first frame declares width x height.
Bytes GifFrameDeclaring(uint32_t width, uint32_t height) {
  // Without transparency no extension comes before the frame, so the sum below, 30, is right: 13
  // bytes of screen, 12 of colours and 5 of the descriptor.
  Bytes bytes = MakeGif({4, 4, 0, 0, 4, 4, false, -1});
  constexpr size_t kSizeAt = 13 + 4 * 3 + 5;  // screen, colours, then the descriptor's mark and place
  bytes[kSizeAt] = static_cast<uint8_t>(width), bytes[kSizeAt + 1] = static_cast<uint8_t>(width >> 8);
  bytes[kSizeAt + 2] = static_cast<uint8_t>(height), bytes[kSizeAt + 3] = static_cast<uint8_t>(height >> 8);
  return bytes;
}

}  // namespace

TEST(ImageCodec, PictureLayoutRefusesAnUnsoundStructureAfterAFewReads) {
  constexpr uint64_t kHuge = uint64_t{512} << 20;
  const Bytes png = platform::EncodePng(Noise(16, 12, true)).bytes;
  const Bytes jpeg = platform::EncodeJpeg(Gradient(16, 12), 90).bytes;
  Bytes badMarker = jpeg;
  badMarker[3] = 0x50;  // where APP0's marker was
  Bytes pngGarbage(png.begin(), png.begin() + 8);
  for (int i = 0; i < 400; ++i) pngGarbage.push_back(static_cast<uint8_t>(i * 37 + 11));
  // An IDAT chunk after IHDR that claims 400 MiB, all of it in the file.
  const Bytes bigData = WithPngChunk(Bytes(png.begin(), png.begin() + 33), 33, "IDAT", 400u << 20);
  // IEND has no data and is 12 bytes long, so chunks put in here come after the pixel data.
  const size_t iend = png.size() - 12;
  const Bytes twoNotes = WithPngChunks(png, 33, {{"tEXt", 9u << 20}, {"zTXt", 9u << 20}});
  // As an editor writes them: a profile and 9 MiB of its history.
  const Bytes fewNotes = WithPngChunks(png, 33, {{"iCCP", 3u << 20}, {"iTXt", 9u << 20}});
  const Bytes hollow = PngDeclaring(9000, 9000);
  // APP1 segments of 64 KiB after SOI, 17 MiB of them.
  const Bytes manyNotes = testsupport::JpegWithApplicationData(jpeg, 272 * 65533);
  // An animation's later frames: more than the notes' bound in all.
  const Bytes animated = WithPngChunks(png, iend, std::vector<std::pair<const char*, uint32_t>>(130, {"fdAT", 65536}));
  // The animated file's 64 KiB chunks are accepted, but a 1 MiB one is more than a 16 x 12 picture
  // can need.
  const Bytes bigFrame = WithPngChunks(png, iend, {{"fdAT", 1u << 20}});
  const Bytes gif = GifDeclaring(4, 4);
  Bytes gifScreen(gif.begin(), gif.begin() + 13);
  // The first 13 bytes are the signature and the screen; with the flag byte cleared, the walk
  // looks for a block at byte 13 and finds a zero there, or the trailer added below.
  gifScreen[10] = 0;  // no colour table
  Bytes gifWithoutFrame = gifScreen;
  gifWithoutFrame.push_back(0x3B);
  const Bytes gifOfTwoColours = MakeGif({16, 12, 0, 0, 16, 12, false, -1});
  // The last 5 bytes are the trailer, the empty block that ends the data and the data's end, so
  // the cut falls inside the frame.
  const Bytes gifCut(gifOfTwoColours.begin(), gifOfTwoColours.end() - 5);
  // IHDR ends at byte 33, after 8 bytes of signature and 25 of chunk, which is where the notes are
  // put in. Notes count together: 9 and 9 MiB pass the 16 MiB bound in the second chunk, at 33 +
  // 12 + 9 MiB, while 3 and 9 MiB do not.
  const struct {
    const char* name;
    Bytes bytes;
    // May exceed `bytes`: FakeFile reads as zeros from there to this size.
    uint64_t size;
    std::string error;      // empty: sound
    uint64_t pictureBytes;  // when sound
  } cases[] = {
      {"png", png, png.size(), "", png.size()},
      {"png and what follows it", png, kHuge, "", png.size()},
      {"png without IEND", Bytes(png.begin(), png.end() - 12), png.size() - 12, "", png.size() - 12},
      {"png signature and zeros", Bytes(png.begin(), png.begin() + 8), kHuge, "damaged PNG data: no IHDR chunk after the signature", 0},
      {"png signature and garbage", pngGarbage, kHuge, "damaged PNG data: no IHDR chunk after the signature", 0},
      {"png declaring too many pixels", PngDeclaring(100000, 100000), kHuge, "picture too large: 100000 x 100000", 0},
      {"png with more data than its rows", bigData, 33 + 12 + (uint64_t{400} << 20),
       "damaged PNG data: more pixel data than a 16 x 12 picture holds", 0},
      {"png chunk past the end", WithPngChunk(png, 33, "tEXt", 1u << 30), kHuge,
       "damaged PNG data: a chunk runs past the end of the file at byte 33", 0},
      {"png zeros after IHDR", Bytes(png.begin(), png.begin() + 33), kHuge, "damaged PNG data: no chunk at byte 33", 0},
      {"png cut after IHDR", Bytes(png.begin(), png.begin() + 33), 33, "damaged PNG data: the file ends before the IEND chunk", 0},
      {"jpeg", jpeg, jpeg.size(), "", jpeg.size()},
      {"jpeg with an unknown marker", badMarker, jpeg.size(), "damaged JPEG data: unknown marker 80 at byte 2", 0},
      {"jpeg marker and zeros", Bytes(jpeg.begin(), jpeg.begin() + 4), kHuge, "damaged JPEG data: no marker near byte 1031", 0},
      {"jpeg longer than its blocks", jpeg, kHuge, "damaged JPEG data: 536870912 bytes are more than a 16 x 12 picture holds", 0},
      {"jpeg too short for its blocks", JpegDeclaring(4000, 3000), JpegDeclaring(4000, 3000).size(),
       "damaged JPEG data: the file is too short for a 4000 x 3000 picture", 0},
      {"jpeg with notes past the notes' bound", manyNotes, manyNotes.size(),
       "more than 16 MiB of application data and comments before the first scan", 0},
      {"png whose data cannot hold its pixels", hollow, hollow.size(),
       "damaged PNG data: " + std::to_string(PngChunkLength(hollow, "IDAT")) +
           " bytes of pixel data cannot hold a 9000 x 9000 picture", 0},
      {"jpeg declaring too many pixels", JpegDeclaring(65000, 65000), kHuge, "picture too large: 65000 x 65000", 0},
      {"png with a text chunk past the notes' bound", WithPngChunk(png, 33, "tEXt", 500u << 20), kHuge,
       "more than 16 MiB of chunks besides the pixel data, up to the tEXt chunk at byte 33", 0},
      {"png with a colour profile past it", WithPngChunk(png, 33, "iCCP", 500u << 20), kHuge,
       "more than 16 MiB of chunks besides the pixel data, up to the iCCP chunk at byte 33", 0},
      {"png with notes past it in two chunks", twoNotes, twoNotes.size(),
       "more than 16 MiB of chunks besides the pixel data, up to the zTXt chunk at byte " +
           std::to_string(33 + 12 + (9u << 20)),
       0},
      {"png with notes within it", fewNotes, fewNotes.size(), "", fewNotes.size()},
      {"png with a long palette", WithPngChunk(png, 33, "PLTE", 769), kHuge,
       "damaged PNG data: a PLTE chunk of 769 bytes at byte 33", 0},
      {"png with a long transparency", WithPngChunk(png, 33, "tRNS", 257), kHuge,
       "damaged PNG data: a tRNS chunk of 257 bytes at byte 33", 0},
      {"animated png", animated, animated.size(), "", animated.size()},
      {"animated png with a frame larger than the picture", bigFrame, bigFrame.size(),
       "damaged PNG data: an animation frame larger than the picture at byte " + std::to_string(iend), 0},
      // A GIF ends with its first frame: the trailer is not needed.
      {"gif", gif, kHuge, "", gif.size() - 1},
      {"gif declaring too many pixels", GifDeclaring(65535, 65535), kHuge, "picture too large: 65535 x 65535", 0},
      {"gif whose frame declares too many pixels", GifFrameDeclaring(20000, 20000), kHuge,
       "picture too large: 20000 x 20000", 0},
      {"gif without pixel data", testsupport::GifWithoutPixels(10000, 10000), 34,
       "damaged GIF data: 1 bytes of data cannot hold a 10000 x 10000 frame", 0},
      {"gif screen and zeros", gifScreen, kHuge, "damaged GIF data: no block at byte 13", 0},
      {"gif without a frame", gifWithoutFrame, gifWithoutFrame.size(), "damaged GIF data: the file holds no picture",
       0},
      {"gif cut in its frame", gifCut, gifCut.size(), "damaged GIF data: the file ends inside the first frame", 0},
  };
  for (const auto& c : cases) {
    FakeFile file{c.bytes, c.size};
    const platform::PictureLayout layout = platform::ReadPictureLayout(file.Reader(), c.size);
    EXPECT_EQ(layout.error, c.error) << c.name;
    // What is not damage is one of the walk's limits.
    EXPECT_EQ(layout.overLimit, !c.error.empty() && !c.error.starts_with("damaged")) << c.name;
    if (c.error.empty()) {
      EXPECT_EQ(layout.pictureBytes, c.pictureBytes) << c.name;
    }
    // Under 16 KiB even for 512 MiB files: the walk must pass over data by its declared length and
    // not read it.
    EXPECT_LT(file.read, 16u << 10) << c.name;
  }
  // Whether a JPEG's scans are progressive, which decides whether it is
  // held whole.
  const Bytes progressive = testsupport::ProgressiveJpeg(jpeg);
  for (const auto& [bytes, expected] : {std::pair{jpeg, false}, std::pair{progressive, true}}) {
    FakeFile file{bytes, bytes.size()};
    const platform::PictureLayout layout = platform::ReadPictureLayout(file.Reader(), bytes.size());
    EXPECT_TRUE(layout.ok()) << layout.error;
    EXPECT_EQ(layout.progressive, expected);
  }
}
