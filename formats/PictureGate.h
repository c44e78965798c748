// The one way a picture comes into the book, whatever brings it: a Markdown
// file's image lines, a DOCX or EPUB package, an exchange file, the
// clipboard, the picture editor's import. Each picture's structure is walked
// before any of it is read whole or decoded; a picture that declares more
// pixels than its bytes can code, or more than any picture may have, is
// refused there, and one that declares far more than its bytes hold is
// decoded only while the import's allowance for such pictures lasts, as
// one that carries notes besides its pixels is read only while the
// import's allowance for notes lasts; SVG pictures are drawn in a child
// process within a time budget. A PNG from a file or entry named as one is stored with its
// bytes as they are, once known sound; everything else is stored as PNG. The
// pictures of one import are read in order on one thread and decoded and
// written on every core, with progress and Cancel.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ImageCodec.h"

namespace formats {

class ZipReader;

// Pictures are accepted from 1 byte up to this size inclusive.
inline constexpr uint64_t kMaxPictureBytes = 536'870'912;

// True when a file or entry name (UTF-8, or a path) ends in ".png", in any
// case: the pictures whose PNG bytes are stored as they are.
bool HasPngExtension(std::string_view name);

// Where one picture's bytes are read from. With `keepPng`, a PNG is stored
// with its bytes exactly as given (up to the end of its IEND chunk), and a
// picture of another format with the bytes as read; otherwise it is written
// again as PNG.
class PictureSource {
 public:
  // A file the caller chose to read.
  static PictureSource File(std::filesystem::path path, bool keepPng = false);
  // Bytes held in memory: the clipboard's, or a picture already extracted.
  static PictureSource Bytes(std::vector<uint8_t> bytes, bool keepPng = false);
  // An entry of an open package (entry names match without regard to ASCII
  // case). A package is read by one thread at a time: the gate reads every
  // source on one thread, so a package must not be read elsewhere while its
  // pictures pass the gate.
  static PictureSource PackageEntry(std::shared_ptr<ZipReader> package, std::string entry, bool keepPng = false);
  // A file or package entry whose name says how it is stored: one named as
  // a PNG (HasPngExtension) keeps its bytes, any other is written as PNG.
  static PictureSource NamedFile(std::filesystem::path path);
  static PictureSource NamedEntry(std::shared_ptr<ZipReader> package, std::string entry);

  bool KeepsPng() const { return keepPng_; }
  // The bytes it holds, as its file system or package records them, before
  // anything is read: 0 for one that is not there.
  uint64_t Size() const;
  // Size(), or for a package entry 0 when the package reader's caps refuse
  // it by the size its package claims (ZipReader::ReadableBytes).
  uint64_t Readable() const;
  // The package it is an entry of; null for a file or bytes.
  const ZipReader* Package() const { return package_.get(); }

 private:
  friend class PictureReader;
  std::filesystem::path path_;
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
  std::shared_ptr<ZipReader> package_;
  std::string entry_;
  bool keepPng_ = false;
};

// Why a picture did not come in.
enum class PictureFailureKind {
  kMissing,       // no such file or package entry
  kUnreadable,    // the file or entry could not be read; `detail` says why
  kUnsupported,   // not a picture format the program reads (EMF, WMF, ...)
  kDamaged,       // its data are damaged; `detail` says where
  kTooLarge,      // over the size limits of one picture
  kSparse,        // declares far more pixels than its bytes, past the import's allowance
  kSvgOutOfTime,  // an SVG picture that took more than its time to draw
  kSvgTimeSpent,  // an SVG picture not drawn: the import's time for SVG pictures is spent
  kSvgProgramFailed,  // an SVG picture not drawn: the drawing program could not start, or ended without a picture
};

struct PictureRefusal {
  PictureFailureKind kind = PictureFailureKind::kMissing;
  std::string detail;  // the reader's or codec's words; may be empty
};

// A few words for a notice on why pictures were refused ("damaged", "too
// large"; "not found" for kMissing, which a caller may say better).
std::u16string_view PictureFailureWords(PictureFailureKind kind);
// The words and, in brackets, the reader's or codec's own: "damaged
// (damaged GIF data: the file ends inside the first frame)".
std::u16string DescribeRefusal(const PictureRefusal& refusal);

// A picture as the book's picture pool keeps it, shared by every line that
// names it.
struct PoolPicture {
  std::vector<uint8_t> bytes;  // PNG, or as read for a source that keeps its PNG bytes
  int32_t width = 0, height = 0;
  // What the gate's `finish` made beside it (a block's thumbnail, PNG);
  // empty when nothing was made.
  std::vector<uint8_t> thumbnail;
  int32_t thumbnailWidth = 0, thumbnailHeight = 0;
};

// A picture that came in, or why not.
struct GatedPicture {
  std::shared_ptr<PoolPicture> picture;  // null when refused
  PictureRefusal refusal;
};

// The rules the gate decides by. The defaults are the program's; tests and
// benchmarks may narrow them.
struct PictureGateRules {
  // A picture may decode to this many pixels for each byte of its file at
  // no cost; what it declares beyond that comes out of the import's
  // allowance. Photographs hold a few pixels to a byte, drawings and
  // screenshots tens: only a huge picture of a few colours (10,000 x 10,000
  // of one colour in 35 KB) goes past it, and two such decodes are seconds.
  uint64_t pixelsPerByte = 128;
  uint64_t sparsePixelAllowance = 200'000'000;
  // A picture whose pixels are held whole while it is decoded (a GIF, TIFF
  // or BMP, a PNG written again, a progressive JPEG, one whose pixels
  // `finish` is given) may have this many; one that is read a band of rows
  // at a time (a PNG stored as it is, a baseline JPEG written as PNG) has no
  // bound but its bytes. An SVG document is drawn scaled down to
  // `svgDrawnPixels` at most, and may state no more than `maxDecodedPixels`.
  uint64_t maxDecodedPixels = 100'000'000;
  uint64_t svgDrawnPixels = 16'000'000;
  // No picture may declare more pixels than this, however it is read: a
  // thousand megapixels is five times a 200-megapixel phone photograph and
  // more than three times a 1200 dpi scan of an A3 page, and a valid picture
  // past it takes tens of seconds to go through.
  uint64_t maxPixels = 1'000'000'000;
  // What the pictures of one import may carry besides their pixels, all
  // together (colour profiles, text, EXIF and XMP packets, a GIF's comments;
  // PictureLayout::notesBytes), each within the 16 MiB of one picture. Real
  // pictures carry a few KB to a few hundred KB (an sRGB profile 3 KB,
  // EXIF at most 64 KB), an editor's history a few MiB at the very most:
  // 256 MiB is a thousand pictures of the notes real files carry, and
  // bounds what small or sparse files can make an import read and hold. A
  // picture past it is refused as too large; those before it come in.
  uint64_t notesAllowanceBytes = uint64_t{256} << 20;
  // An SVG picture has 1 s of processor time to draw, and 1 s more for each
  // MiB of its document, up to `svgMostMicroseconds`. Once the import's SVG
  // pictures that ran out of time have used `svgAllowanceMicroseconds` in
  // all, no further SVG picture is drawn.
  uint64_t svgMicroseconds = 1'000'000;
  uint64_t svgMicrosecondsPerMiB = 1'000'000;
  uint64_t svgMostMicroseconds = 4'000'000;
  uint64_t svgAllowanceMicroseconds = 6'000'000;
};

struct PictureGateOptions {
  PictureGateRules rules;
  // Run on a worker with each picture's pixels, to add what the caller
  // keeps beside it (a thumbnail); `picture` has its size. May be empty;
  // must be safe on any thread. The pixels come from the picture's own
  // decode: reduced by a half, a quarter or an eighth as far as the picture
  // fitted into `finishWidth` x `finishHeight` still gets all its pixels (0
  // x 0: at full size), averaged from the rows it reads anyway. Pixels past
  // `finishMaxPixels` are not made; nor are those of an interlaced PNG
  // stored as it is (its rows come whole only in its last pass) past that
  // bound, for which it would be decoded whole.
  std::function<void(const platform::RasterImage& pixels, PoolPicture& picture)> finish;
  int finishWidth = 0, finishHeight = 0;
  uint64_t finishMaxPixels = 40'000'000;
  int workers = 0;  // 0: one for each core
  // The program that draws SVG pictures; empty for the program's own.
  std::filesystem::path svgDrawProgram;
};

// Told on the calling thread, a few times a second, how many pictures are
// done of how many; false cancels.
using PictureProgress = std::function<bool(int done, int total)>;

// Brings the pictures in: the result's n-th entry is the n-th source's.
// Sources are read in order on one thread, decoded on `options.workers`;
// the memory held at once is the pictures made so far, what is read ahead
// (a picture for each worker, up to 64 MiB), the picture each worker holds
// and the pixels of those decoded whole (at most 24 megapixels a worker, or
// one picture larger than that); one read a band at a time holds a band of
// rows. nullopt when
// `progress` cancelled: the call then returns within a second, and what is
// still being decoded finishes on its own threads and is dropped.
std::optional<std::vector<GatedPicture>> GatePictures(std::vector<PictureSource> sources,
                                                      const PictureGateOptions& options = {},
                                                      const PictureProgress& progress = {});

// One picture, on the calling thread (an SVG one in its child process).
GatedPicture GatePicture(PictureSource source, const PictureGateOptions& options = {});

// The distinct pictures of one import, each added once under a key (a
// file's canonical path, a package and entry), and gated together.
class PictureBatch {
 public:
  // Adds the picture unless its key is there already.
  void Add(const std::string& key, const std::function<PictureSource()>& source);
  // What the book will hold of the pictures added, as far as their
  // structure tells before they are read whole: a PNG stored as it is
  // takes its bytes, a picture written as PNG at most its decoded size, an
  // SVG picture its document's bytes. A picture that `rules` refuse by
  // itself (over the size or pixels of one picture, past the notes of the
  // import, damaged in its structure) takes nothing. A package entry is
  // looked at only as far as its start: it counts the size its package
  // claims for it when that can be read, and a package no more than the
  // package reader takes from it.
  uint64_t HeldBytes(const PictureGateRules& rules = {}) const;
  // Gates every picture added; false when cancelled.
  bool Run(const PictureGateOptions& options = {}, const PictureProgress& progress = {});
  // The outcome for `key` once Run has returned true; null for a key never
  // added.
  const GatedPicture* Find(const std::string& key) const;
  size_t Size() const { return keys_.size(); }

 private:
  std::map<std::string, size_t> keys_;
  std::vector<PictureSource> sources_;
  std::vector<GatedPicture> results_;
};

}  // namespace formats
