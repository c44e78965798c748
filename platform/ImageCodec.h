// Picture codecs: reads PNG, JPEG, GIF, TIFF and BMP files into 8-bit RGBA
// pixels, and writes PNG and JPEG files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// A decoded picture in straight (not premultiplied) RGBA, 8 bits per channel.
// Rows run top to bottom, each exactly width * 4 bytes with no padding, so
// pixel (x, y) starts at pixels[(y * width + x) * 4] and holds red, green,
// blue, alpha in that order (alpha 255 is opaque). A decoded picture always
// has width > 0, height > 0 and pixels.size() == width * height * 4; a
// default-constructed one is empty (0 x 0, no pixels).
//
// The colours are sRGB unless `iccProfile` holds the ICC profile they are
// in: a grey one (see ColourProfile.h), whose pictures hold equal red, green
// and blue throughout, or an RGB one. A decoder keeps a sound profile the
// file embeds; the encoders embed it again; whatever mixes sRGB colours into
// the pixels converts them to sRGB first (ConvertToSrgb). A new picture made
// from the pixels of another carries its profile along.
struct RasterImage {
  RasterImage() = default;
  RasterImage(int w, int h, std::vector<std::uint8_t> p = {}) : width(w), height(h), pixels(std::move(p)) {}

  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> iccProfile;
};

enum class ImageFormat { Unknown, Png, Jpeg, Gif, Tiff, Bmp };

// "PNG", "JPEG", "GIF", "TIFF", "BMP", or "unknown".
std::string_view ImageFormatName(ImageFormat format);

// The format named by the first bytes of a file, without checking the rest.
ImageFormat SniffImageFormat(std::span<const std::uint8_t> bytes);

// Bounds a decoder works within.
struct DecodeLimits {
  // Largest width * height accepted. It is checked before any pixel memory
  // is allocated, against the size the decode produces: the declared size,
  // or for a reduced JPEG decode (see minScale) the reduced size.
  std::uint64_t maxPixels = 100'000'000;
  // The caller needs the picture at this fraction of its size or more (a
  // thumbnail). A codec that can decode at reduced size (JPEG, and PNG
  // that is not interlaced: 1/2, 1/4, 1/8) then returns the smallest
  // picture that is still at least this large; the others ignore it. 1
  // means full size.
  double minScale = 1.0;
};

// The minScale to ask for when a picture of width x height is wanted at
// `needed` of its size or more but must stay within `maxPixels`: `needed`,
// lowered to the largest power of one half (down to 1/8) at which the
// picture fits. A codec without reduced decoding still refuses a picture
// over the limit.
double ReducedDecodeScale(int width, int height, double needed, std::uint64_t maxPixels);

struct DecodeResult {
  // The picture; empty when decoding failed.
  RasterImage image;
  // The format the bytes were sniffed as (Unknown when none matched), set on
  // failure too.
  ImageFormat format = ImageFormat::Unknown;
  // Empty on success; otherwise a message to show the user, for example
  // "unknown picture format", "picture too large: 100000 x 100000" or
  // "damaged PNG data: IDAT: invalid distance too far back".
  std::string error;
  // The picture's width over the width its header declares: below 1 when
  // it was decoded reduced.
  double scale = 1.0;

  bool ok() const { return error.empty(); }
};

// Decodes a whole PNG, JPEG, GIF (its first frame), TIFF (its first page) or
// BMP file held in memory, choosing the format from its first bytes. The
// picture has the size the header declares, or less when `limits.minScale`
// allows a reduced decode.
// Damaged, truncated or unsupported data, a size outside `limits` and
// running out of memory all come back as an error, never as an exception or
// a crash. Keeps no state between calls: safe on any thread.
//
// Format notes: an ICC profile that a PNG (iCCP), JPEG (APP2) or TIFF file
// embeds is kept in the picture's iccProfile when it is sound and fits the
// pixels, grey or RGB; a JPEG's CMYK profile converts its pixels to sRGB.
// A PNG's gAMA chunk is honoured unless the picture keeps a profile. A GIF's picture is its logical
// screen with the first frame drawn at its position and clipped to the
// screen; the rest of the screen is transparent. A JPEG's EXIF orientation
// is not applied. A 32-bit BMP without bit fields takes its fourth byte as
// alpha unless that byte is zero throughout, in which case it is opaque.
DecodeResult DecodeImage(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});

// Decodes a picture for output: whole when it is within `maxPixels`, and
// otherwise reduced by a half, a quarter or an eighth to fit, so that a
// photograph larger than the cap is printed or exported smaller rather than
// left out. Edits measured in the picture's own pixels are to be scaled by
// the result's `scale`. A picture that cannot be reduced enough (or whose
// format has no reduced decode) is refused as DecodeImage refuses it.
DecodeResult DecodeImageToFit(std::span<const std::uint8_t> bytes, std::uint64_t maxPixels = DecodeLimits{}.maxPixels);

struct ProbeResult {
  ImageFormat format = ImageFormat::Unknown;
  // Size in pixels as the header declares it (the same size DecodeImage
  // produces when the rest of the file is sound); 0 on failure.
  int width = 0;
  int height = 0;
  // Empty on success; otherwise a message as for DecodeResult::error.
  std::string error;

  bool ok() const { return error.empty(); }
};

// Reads a picture's size from its header without decoding the pixels: PNG's
// IHDR chunk, JPEG's start-of-frame segment, GIF's logical screen, the BMP
// header, the first TIFF directory. Applies no DecodeLimits; a width or
// height of zero is an error. Never throws; safe on any thread.
ProbeResult ProbeImageSize(std::span<const std::uint8_t> bytes);

// A smaller copy of a picture made from the rows a codec reads anyway, for
// a caller that wants to show the picture (a thumbnail) without decoding it
// a second time.
struct ReducedCopy {
  // The box the caller fits the picture into, keeping its aspect (0 x 0:
  // none, and the copy is the picture itself). The copy is reduced by the
  // largest of a half, a quarter and an eighth at which the picture still
  // has at least the pixels of its fitted size: each square of 2, 4 or 8
  // pixels a side is averaged into one, colour weighted by alpha; the
  // squares on the right and bottom edges may be narrower, and each side is
  // rounded up.
  int fitWidth = 0;
  int fitHeight = 0;
  // A copy with more pixels than this is not made.
  std::uint64_t maxPixels = 40'000'000;
  // The copy in RGBA as DecodeImage gives it; empty when none was made.
  RasterImage image;
};

// Decodes a whole PNG file as DecodeImage does but keeps no more than one
// row of its pixels: for a PNG that is stored as it is and only needs to be
// known sound. Gives its size, or an error as DecodeImage would (bytes that
// are not PNG give "unknown picture format"). With `copy`, its rows are
// also averaged into the copy it asks for, unless the picture is interlaced
// (its rows come whole only in the last pass). Never throws; safe on any
// thread.
ProbeResult VerifyPng(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {},
                      ReducedCopy* copy = nullptr);

// What the structure a picture file declares says, read without reading
// the file whole.
struct PictureLayout {
  ImageFormat format = ImageFormat::Unknown;
  // The bytes from the file's start that hold the picture: a PNG ends with
  // its IEND chunk and a GIF with its first frame (the rest is never
  // decoded), and whatever follows is no part of it; for the other formats
  // the whole file.
  std::uint64_t pictureBytes = 0;
  // How many pixels decoding the picture goes through, as its structure
  // declares them: the size of a PNG or JPEG, the larger of a GIF's screen
  // and its first frame (the one is filled, the other decoded whole). 0 for
  // the formats whose structure is not walked.
  std::uint64_t pixels = 0;
  // The bytes that code those pixels: a PNG's pixel data, a GIF's first
  // frame's data, a JPEG's bytes from its first scan on; for the other
  // formats the whole file. Notes, profiles and tables are not among them.
  std::uint64_t dataBytes = 0;
  // The bytes of what the picture carries besides its pixels, as they are
  // held to kMaxPictureNotesBytes: a PNG's chunks other than its pixel data,
  // palette and transparency, a JPEG's application data and comments, a
  // GIF's extensions before its first frame; 0 for the other formats.
  std::uint64_t notesBytes = 0;
  // A JPEG whose scans are progressive: decoding it holds the coefficients
  // of the whole picture (about 3 bytes a pixel for 4:2:0 colour), where a
  // baseline one needs a band of rows. An interlaced PNG: each of its passes
  // fills pixels all over the picture, so no row is whole before the last.
  bool progressive = false;
  // Empty when the structure is sound as far as it was read; otherwise a
  // message as for DecodeResult::error.
  std::string error;
  // The error is one of the walk's limits ("picture too large: ...", notes
  // past kMaxPictureNotesBytes, more chunks or segments than it reads), not
  // damage.
  bool overLimit = false;

  bool ok() const { return error.empty(); }
};

// Fills `buffer` from `offset` of the file and gives how many bytes it
// read: fewer only at the file's end (the same type as AtomicFile.h's).
using ReadFileAt = std::function<std::size_t(std::uint64_t offset, std::span<std::uint8_t> buffer)>;

// Checks a picture file's declared structure before it is read whole, so
// that a file which only begins like a picture is refused after a few reads.
// PNG: the chunks are walked from their lengths to IEND, IHDR first, each
// inside the file, the pixel data no larger than the declared size and
// `limits` allow, the palette and transparency no larger than PNG allows,
// and the other chunks together within 16 MiB, more than a picture's notes
// ever take. JPEG: the marker segments up to the first scan, each a marker
// libjpeg knows, a frame header among them within `limits`, application
// data and comments within 16 MiB, and the file no longer than that frame's
// blocks can fill. GIF: the blocks up to the end of the first frame, the
// screen and that frame within `limits`, the extensions before it within
// 16 MiB, and the frame's data enough to hold its pixels however well LZW
// packs them. Other formats pass with the whole file. Never throws; safe on
// any thread.
PictureLayout ReadPictureLayout(const ReadFileAt& readAt, std::uint64_t fileSize, const DecodeLimits& limits = {});

struct EncodeResult {
  // The whole file; empty when encoding failed.
  std::vector<std::uint8_t> bytes;
  // Empty on success; otherwise a message such as "cannot write PNG: the
  // picture holds 12 bytes, not 3 x 2 x 4".
  std::string error;

  bool ok() const { return error.empty(); }
};

// Writes a PNG file, 8 bits per channel, keeping alpha (a picture that is
// opaque throughout is written without an alpha channel). A picture with a
// sound RGB profile is written with it (an iCCP chunk), one with a grey
// profile as grey with it; otherwise the pixels are sRGB (an sRGB chunk),
// converted first from a grey profile whose pixels are not grey. Failure
// (a malformed RasterImage, out of memory) comes back in `error`, never as
// an exception. Safe on any thread.
EncodeResult EncodePng(const RasterImage& image);

// A picture file converted to PNG.
struct PngConversion {
  // The PNG file; empty on failure.
  std::vector<std::uint8_t> bytes;
  // The picture's size in pixels; 0 on failure.
  int width = 0;
  int height = 0;
  // The format the input was sniffed as (Unknown when none matched), set on
  // failure too.
  ImageFormat format = ImageFormat::Unknown;
  // Empty on success; otherwise a message as DecodeImage or EncodePng gives.
  std::string error;

  bool ok() const { return error.empty(); }
};

// The file EncodePng writes for the picture DecodeImage decodes from
// `bytes`, byte for byte, or the error either gives. A JPEG is written as
// its rows are decoded, so that its picture is never held whole: besides
// the PNG file (twice while it is put together) only a band of rows and
// libjpeg's buffers are, which for a progressive JPEG hold its coefficients
// (about 3 bytes a pixel for 4:2:0 colour). The other formats are decoded
// whole, then written. With `copy`, the rows written are also averaged into
// the copy it asks for. Never throws; safe on any thread.
PngConversion ConvertToPng(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {},
                           ReducedCopy* copy = nullptr);

// Writes a baseline JPEG (JFIF, 4:2:0 chroma) at `quality`, 1 (smallest) to
// 100 (best), clamped into that range. JPEG has no alpha: each pixel is
// composited onto white first. The picture's profile goes into APP2
// segments as EncodePng keeps it, a grey picture under a grey profile as a
// one-component JPEG. Failure comes back in `error` as for EncodePng; width
// and height must not exceed 65500, JPEG's limit.
EncodeResult EncodeJpeg(const RasterImage& image, int quality);

// The ICC profile a JPEG file embeds in its APP2 segments (however many),
// when it is sound (ColourProfile.h) and describes the file's components:
// grey for one, RGB for three, CMYK for four. Empty otherwise, or for bytes
// that are not JPEG. Reads the segments before the first scan only. Never
// throws; safe on any thread.
std::vector<std::uint8_t> JpegColourProfile(std::span<const std::uint8_t> jpeg);

}  // namespace platform
