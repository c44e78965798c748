// The picture gate: reading each picture as far as its structure allows, deciding
// what to decode from its bytes and the work done so far, and decoding an
// import's pictures on a reader thread and a pool of workers.
#include "formats/PictureGate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <variant>

#include "formats/ZipReader.h"
#include "platform/AtomicFile.h"
#include "platform/Numbers.h"
#include "platform/SvgDrawing.h"
#include "platform/SvgRaster.h"
#include "platform/TextConvert.h"

namespace formats {

bool HasPngExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) return false;
  return name.size() - dot == 4 && AsciiLower(name.substr(dot)) == ".png";
}

PictureSource PictureSource::File(std::filesystem::path path, bool keepPng) {
  PictureSource source;
  source.path_ = std::move(path);
  source.keepPng_ = keepPng;
  return source;
}

PictureSource PictureSource::Bytes(std::vector<uint8_t> bytes, bool keepPng) {
  PictureSource source;
  source.bytes_ = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  source.keepPng_ = keepPng;
  return source;
}

PictureSource PictureSource::PackageEntry(std::shared_ptr<ZipReader> package, std::string entry, bool keepPng) {
  PictureSource source;
  source.package_ = std::move(package);
  source.entry_ = std::move(entry);
  source.keepPng_ = keepPng;
  return source;
}

PictureSource PictureSource::NamedFile(std::filesystem::path path) {
  const bool keepPng = HasPngExtension(path.string());
  return File(std::move(path), keepPng);
}

PictureSource PictureSource::NamedEntry(std::shared_ptr<ZipReader> package, std::string entry) {
  const bool keepPng = HasPngExtension(entry);
  return PackageEntry(std::move(package), std::move(entry), keepPng);
}

uint64_t PictureSource::Readable() const {
  if (!package_) return Size();
  const ZipEntryInfo* entry = package_->Find(entry_);
  return entry ? package_->ReadableBytes(*entry) : 0;
}

uint64_t PictureSource::Size() const {
  if (bytes_) return bytes_->size();
  if (package_) {
    const ZipEntryInfo* entry = package_->Find(entry_);
    return entry ? entry->uncompressedSize : 0;
  }
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path_, error);
  return error ? 0 : size;
}

// Random access to a source's bytes. A package entry is inflated from its
// start as far as the reads reach, and what has been inflated is kept.
class PictureReader {
  // Small enough to stay in the processor's cache as bytes pass through.
  static constexpr uint64_t kWindowBytes = 64 << 10;

 public:
  explicit PictureReader(const PictureSource& source) : source_(source) {
    if (source.bytes_) {
      size_ = source.bytes_->size();
    } else if (source.package_) {
      const ZipEntryInfo* entry = source.package_->Find(source.entry_);
      if (!entry) {
        failure_ = PictureRefusal{PictureFailureKind::kMissing, "not in the package"};
        return;
      }
      size_ = entry->uncompressedSize;
      if (size_ > kMaxPictureBytes) return;  // refused by its size before anything is inflated
      if (const ZipReadStatus status = source.package_->OpenEntry(source.entry_); status != ZipReadStatus::kOk)
        failure_ = PackageFailure(status);
    } else {
      OpenFile();
    }
  }
  ~PictureReader() {
    if (fd_ >= 0) ::close(fd_);
    if (source_.package_) source_.package_->CloseEntry();
  }
  PictureReader(const PictureReader&) = delete;
  PictureReader& operator=(const PictureReader&) = delete;

  // Set when the source could not be read, at the start or on the way.
  const std::optional<PictureRefusal>& Failure() const { return failure_; }
  uint64_t Size() const { return size_; }

  // Fills `buffer` from `offset`; fewer bytes only at the end or on a
  // failure.
  size_t ReadAt(uint64_t offset, std::span<uint8_t> buffer) {
    if (failure_ || offset >= size_) return 0;
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size_ - offset));
    if (source_.bytes_) {
      std::memcpy(buffer.data(), source_.bytes_->data() + offset, wanted);
      return wanted;
    }
    if (source_.package_) return ReadEntryAt(offset, buffer.first(wanted));
    size_t done = 0;
    while (done < wanted) {
      const ssize_t got = ::pread(fd_, buffer.data() + done, wanted - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        failure_ = PictureRefusal{PictureFailureKind::kUnreadable, std::strerror(errno)};
        break;
      }
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    return done;
  }

  platform::ReadFileAt Reads() {
    return [this](uint64_t offset, std::span<uint8_t> buffer) { return ReadAt(offset, buffer); };
  }

  // The first `count` bytes, fewer when the source ends or fails first; the
  // last read. What a package entry has inflated is handed over, not
  // copied.
  std::vector<uint8_t> TakeStart(uint64_t count) {
    std::vector<uint8_t> bytes;
    if (source_.package_ && !failure_) {
      InflateTo(std::min(count, size_));
      bytes = std::move(inflated_);
      if (bytes.size() > count) {  // what follows the picture is let go
        bytes.resize(static_cast<size_t>(count));
        bytes.shrink_to_fit();
      }
      return bytes;
    }
    if (source_.bytes_) {
      const std::vector<uint8_t>& all = *source_.bytes_;
      bytes.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(count, all.size())));
      return bytes;
    }
    // Read through a window into room that is only reserved, so that each
    // byte is written once rather than zero-filled first.
    const uint64_t wanted = std::min(count, size_);
    bytes.reserve(static_cast<size_t>(wanted));
    std::vector<uint8_t> window(static_cast<size_t>(std::min<uint64_t>(wanted, kWindowBytes)));
    while (bytes.size() < wanted) {
      const size_t got = ReadAt(bytes.size(), std::span(window).first(static_cast<size_t>(
                                                   std::min<uint64_t>(window.size(), wanted - bytes.size()))));
      if (got == 0) break;
      bytes.insert(bytes.end(), window.begin(), window.begin() + static_cast<std::ptrdiff_t>(got));
    }
    return bytes;
  }

 private:
  void OpenFile() {
    try {
      fd_ = platform::OpenFileForReading(source_.path_);
    } catch (const std::system_error& error) {
      const bool missing = error.code() == std::errc::no_such_file_or_directory;
      failure_ = PictureRefusal{missing ? PictureFailureKind::kMissing : PictureFailureKind::kUnreadable,
                                missing ? std::string() : std::string(error.what())};
      return;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
      failure_ = PictureRefusal{PictureFailureKind::kUnreadable, std::strerror(errno)};
      return;
    }
    size_ = static_cast<uint64_t>(info.st_size);
  }

  PictureRefusal PackageFailure(ZipReadStatus status) const {
    return {status == ZipReadStatus::kNotFound ? PictureFailureKind::kMissing : PictureFailureKind::kUnreadable,
            source_.package_->StatusText(status)};
  }

  // Inflates the entry up to `end`, or as far as it goes.
  void InflateTo(uint64_t end) {
    while (inflated_.size() < end && !ended_) {
      const size_t before = inflated_.size();
      // Whole pieces of at least 64 KiB, growing with what has been read.
      const size_t piece = static_cast<size_t>(std::max<uint64_t>({end - before, before / 2, 1 << 16}));
      const ZipReadStatus status = source_.package_->ReadPart(inflated_, std::min<uint64_t>(piece, size_ - before + 1));
      if (status != ZipReadStatus::kOk) {
        failure_ = PackageFailure(status);
        return;
      }
      ended_ = inflated_.size() == before;
    }
  }

  size_t ReadEntryAt(uint64_t offset, std::span<uint8_t> buffer) {
    InflateTo(offset + buffer.size());
    if (failure_ || offset >= inflated_.size()) return 0;
    const size_t got = static_cast<size_t>(std::min<uint64_t>(buffer.size(), inflated_.size() - offset));
    std::memcpy(buffer.data(), inflated_.data() + offset, got);
    return got;
  }

  const PictureSource& source_;
  std::optional<PictureRefusal> failure_;
  uint64_t size_ = 0;
  int fd_ = -1;
  std::vector<uint8_t> inflated_;
  bool ended_ = false;
};

namespace {

using Clock = std::chrono::steady_clock;

// Enough of a file's start to tell a picture format or an SVG document.
constexpr size_t kHeaderBytes = 4096;
// What the reading thread may have read ahead of the decoders: a picture
// for each of them, within a bound of bytes (one picture past it when it is
// alone).
constexpr uint64_t kReadAheadBytes = uint64_t{64} << 20;
// The pixels the workers may have in hand at once, for each worker.
constexpr uint64_t kPixelsPerWorker = 24'000'000;

PictureRefusal Refusal(PictureFailureKind kind, std::string detail = {}) { return {kind, std::move(detail)}; }

// The kind of refusal a codec's message means.
PictureRefusal CodecRefusal(const std::string& message) {
  if (message.starts_with("picture too large") || message.starts_with("not enough memory") ||
      message.starts_with("out of memory"))
    return Refusal(PictureFailureKind::kTooLarge, message);
  if (message == "unknown picture format") return Refusal(PictureFailureKind::kUnsupported);
  return Refusal(PictureFailureKind::kDamaged, message);
}

// No bound on the pixels of a picture that is never held whole.
constexpr uint64_t kNoPixelLimit = UINT64_MAX;

// What a picture is once its structure has been walked: the bytes to
// decode and what they declare, and how it is stored.
struct Input {
  enum class Kind {
    kKeptPng,  // a PNG stored as it is, known sound once its rows are read
    kRaster,   // a raster picture, decoded
    kSvg,      // an SVG document, drawn
  };
  Kind kind = Kind::kRaster;
  // Stored as read rather than written as PNG: always for kKeptPng, and for
  // a kRaster picture from a source that keeps its bytes (a file named as a
  // PNG that holds another format).
  bool keep = false;
  // kRaster: written as PNG a band of rows at a time, never held whole (a
  // baseline JPEG).
  bool streamed = false;
  // Its rows are whole only once all of it is read (PictureLayout).
  bool progressive = false;
  std::vector<uint8_t> bytes;
  uint64_t dataBytes = 0;  // the bytes that code its pixels (its whole document for SVG)
  uint64_t pixels = 0;     // declared
};

std::string MebibytesText(uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }
std::string MegapixelsText(uint64_t pixels) { return std::to_string(pixels / 1'000'000) + " megapixels"; }

// "picture too large: 1000.01 megapixels, more than the 1000 megapixels",
// with as many digits as it takes for the two to differ.
std::string TooManyPixelsText(uint64_t pixels, uint64_t limit) {
  const auto [declared, allowed] = platform::FormatDifferingAmounts(pixels, limit, 1'000'000, 0, true);
  return "picture too large: " + declared + " megapixels, more than the " + allowed + " megapixels";
}

// "15.6 MiB", rounded down to a tenth.
std::string TenthsOfMebibytesText(uint64_t bytes) {
  const uint64_t tenths = bytes / ((uint64_t{1} << 20) / 10);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MiB";
}

// Refuses what the picture's walk found past the limits that hold for every
// picture however it is read (its pixels, the import's notes), before it is
// read whole; otherwise adds its notes to what the import's pictures have
// carried so far.
std::optional<PictureRefusal> Admit(const platform::PictureLayout& layout, const PictureGateRules& rules,
                                    uint64_t& notesSpent) {
  if (layout.pixels > rules.maxPixels) {
    return Refusal(PictureFailureKind::kTooLarge,
                   TooManyPixelsText(layout.pixels, rules.maxPixels) + " a picture may have");
  }
  if (layout.notesBytes > rules.notesAllowanceBytes - std::min(notesSpent, rules.notesAllowanceBytes)) {
    return Refusal(PictureFailureKind::kTooLarge,
                   "its " + TenthsOfMebibytesText(layout.notesBytes) + " besides the pixel data pass the " +
                       MebibytesText(rules.notesAllowanceBytes) + " that the pictures of one import may carry in all");
  }
  notesSpent += layout.notesBytes;
  return std::nullopt;
}

// The walk's bounds for a picture: one stored as it is or read a band of
// rows at a time is held to the pixels of any picture (a JPEG that turns
// out progressive is held to those decoded whole later), the others to
// those decoded whole from the start.
platform::DecodeLimits WalkLimits(platform::ImageFormat format, bool keep, const PictureGateRules& rules) {
  platform::DecodeLimits limits;
  const bool keptPng = keep && format == platform::ImageFormat::Png;
  limits.maxPixels = keptPng || format == platform::ImageFormat::Jpeg ? kNoPixelLimit : rules.maxDecodedPixels;
  return limits;
}

// Reads a picture as far as its structure allows: the walk first, then its
// bytes up to the picture's end (the whole file for one stored as read).
std::variant<Input, PictureRefusal> ReadInput(const PictureSource& source, const PictureGateRules& rules,
                                              uint64_t& notesSpent) {
  PictureReader reader(source);
  const auto failed = [&reader]() -> std::optional<PictureRefusal> { return reader.Failure(); };
  if (auto failure = failed()) return *failure;
  const uint64_t size = reader.Size();
  if (size == 0) return Refusal(PictureFailureKind::kDamaged, "the file is empty");
  if (size > kMaxPictureBytes)
    return Refusal(PictureFailureKind::kTooLarge, "larger than the " + MebibytesText(kMaxPictureBytes) + " a picture may be");
  std::vector<uint8_t> header(static_cast<size_t>(std::min<uint64_t>(size, kHeaderBytes)));
  header.resize(reader.ReadAt(0, header));
  if (auto failure = failed()) return *failure;
  Input input;
  const platform::ImageFormat format = platform::SniffImageFormat(header);
  if (format == platform::ImageFormat::Unknown) {
    if (!platform::LooksLikeSvg(header))
      return Refusal(PictureFailureKind::kUnsupported);
    input.kind = Input::Kind::kSvg;
    input.bytes = reader.TakeStart(size);
    if (auto failure = failed()) return *failure;
    input.dataBytes = input.bytes.size();
    return input;
  }
  input.keep = source.KeepsPng();
  const bool keptPng = input.keep && format == platform::ImageFormat::Png;
  const platform::PictureLayout layout = platform::ReadPictureLayout(reader.Reads(), size, WalkLimits(format, input.keep, rules));
  if (auto failure = failed()) return *failure;
  if (!layout.ok())
    return layout.overLimit ? Refusal(PictureFailureKind::kTooLarge, layout.error) : CodecRefusal(layout.error);
  if (auto refusal = Admit(layout, rules, notesSpent)) return *refusal;
  input.dataBytes = layout.dataBytes;
  input.pixels = layout.pixels;
  input.progressive = layout.progressive;
  if (keptPng) {
    // Its bytes exactly as given, up to the end of its IEND chunk.
    input.kind = Input::Kind::kKeptPng;
    input.bytes = reader.TakeStart(layout.pictureBytes);
    if (auto failure = failed()) return *failure;
    return input;
  }
  input.bytes = reader.TakeStart(input.keep ? size : layout.pictureBytes);
  if (auto failure = failed()) return *failure;
  if (input.pixels == 0) {  // a format whose structure is not walked: its header says
    const platform::ProbeResult probe = platform::ProbeImageSize(input.bytes);
    if (!probe.ok()) return CodecRefusal(probe.error);
    input.pixels = uint64_t(probe.width) * uint64_t(probe.height);
    if (input.pixels > rules.maxDecodedPixels)
      return CodecRefusal("picture too large: " + std::to_string(probe.width) + " x " + std::to_string(probe.height));
  }
  input.streamed = format == platform::ImageFormat::Jpeg && !layout.progressive && !input.keep;
  if (!input.streamed && input.pixels > rules.maxDecodedPixels) {
    return Refusal(PictureFailureKind::kTooLarge,
                   TooManyPixelsText(input.pixels, rules.maxDecodedPixels) + " of a picture decoded whole");
  }
  return input;
}

// ReadInput, with running out of memory for a large picture a refusal.
std::variant<Input, PictureRefusal> ReadInputOrRefuse(const PictureSource& source, const PictureGateRules& rules,
                                                      uint64_t& notesSpent) {
  try {
    return ReadInput(source, rules, notesSpent);
  } catch (const std::bad_alloc&) {
    return Refusal(PictureFailureKind::kTooLarge, "not enough memory to read it");
  }
}

uint64_t SvgMicroseconds(const Input& input, const PictureGateRules& rules) {
  const uint64_t budget = rules.svgMicroseconds + rules.svgMicrosecondsPerMiB * input.bytes.size() / (1 << 20);
  return std::min(budget, rules.svgMostMicroseconds);
}

// The picture's pixels beyond what the bytes that code them pay for (notes
// beside them pay for nothing).
uint64_t SparsePixels(const Input& input, const PictureGateRules& rules) {
  const uint64_t paid = input.dataBytes * rules.pixelsPerByte;
  return input.pixels > paid ? input.pixels - paid : 0;
}

// Whether a picture stored as it is is decoded whole for `finish`: an
// interlaced PNG, whose rows are whole only in its last pass, within
// `finishMaxPixels`. Every other picture gives `finish` the pixels its own
// decode makes.
bool DecodedWholeForFinish(const Input& input, const PictureGateOptions& options) {
  return options.finish && input.kind == Input::Kind::kKeptPng && input.progressive &&
         input.pixels <= options.finishMaxPixels;
}

// The pixels decoding the picture works through, of those the workers may
// have in hand at once: a picture decoded whole holds them, and one written
// a band at a time still competes for memory's bandwidth (every worker
// converting a large photograph at once costs more processor time than it
// saves). A PNG only checked a row at a time counts none.
uint64_t PixelsInHand(const Input& input, const PictureGateOptions& options) {
  if (input.kind == Input::Kind::kSvg) return std::min(options.rules.svgDrawnPixels, options.rules.maxDecodedPixels);
  if (input.kind == Input::Kind::kKeptPng && !DecodedWholeForFinish(input, options)) return 0;
  return input.pixels;
}

// `alone`: the picture is all there is, and its own pixels pass the
// allowance.
PictureRefusal SparseRefusal(const PictureGateRules& rules, bool alone) {
  const std::string declares =
      "it declares more than " + std::to_string(rules.pixelsPerByte) + " pixels for each byte of its pixel data";
  return Refusal(PictureFailureKind::kSparse,
                 declares + (alone ? ", " + MegapixelsText(rules.sparsePixelAllowance) + " and more past them"
                                   : ", and the import had already decoded " +
                                         MegapixelsText(rules.sparsePixelAllowance) + " of such pictures"));
}

PictureRefusal SvgTimeSpentRefusal(const PictureGateRules& rules) {
  return Refusal(PictureFailureKind::kSvgTimeSpent,
                 "SVG pictures of this import had already used " +
                     std::to_string(rules.svgAllowanceMicroseconds / 1'000'000) +
                     " s of processor time without being drawn");
}

// Draws an SVG picture within its budget; `outOfTime` tells that it ran
// out.
std::variant<platform::RasterImage, PictureRefusal> DrawSvg(const Input& input, const PictureGateRules& rules,
                                                            uint64_t svgMicroseconds, bool& outOfTime,
                                                            platform::SvgDrawer& drawer,
                                                            const std::atomic<bool>* cancel) {
  platform::SvgDrawLimits svg;
  svg.maxPixels = std::min(rules.svgDrawnPixels, rules.maxDecodedPixels);
  svg.maxStatedPixels = rules.maxDecodedPixels;
  svg.processorMicroseconds = svgMicroseconds;
  platform::SvgDrawing drawing = drawer.Draw(input.bytes, svg, cancel);
  outOfTime = drawing.outOfTime;
  if (drawing.result.ok()) return std::move(drawing.result.image);
  if (drawing.outOfTime) return Refusal(PictureFailureKind::kSvgOutOfTime, drawing.result.error);
  if (drawing.programFailed) return Refusal(PictureFailureKind::kSvgProgramFailed, drawing.result.error);
  return CodecRefusal(drawing.result.error);
}

// Decodes a picture whose structure passed, and stores it as the pool
// keeps it; `finish` gets the pixels the decode makes: a picture decoded
// whole, or the copy averaged from the rows of one read a row at a time.
// `svgMicroseconds` is an SVG picture's budget; `outOfTime` tells that it
// ran out.
GatedPicture Decode(Input input, const PictureGateOptions& options, uint64_t svgMicroseconds, bool& outOfTime,
                    platform::SvgDrawer& drawer, const std::atomic<bool>* cancel) {
  GatedPicture gated;
  const auto refused = [&gated](PictureRefusal refusal) {
    gated.picture.reset();
    gated.refusal = std::move(refusal);
    return gated;
  };
  auto picture = std::make_shared<PoolPicture>();
  platform::ReducedCopy copy;
  copy.fitWidth = options.finishWidth;
  copy.fitHeight = options.finishHeight;
  copy.maxPixels = options.finishMaxPixels;
  platform::ReducedCopy* const wanted = options.finish ? &copy : nullptr;
  platform::RasterImage whole;  // when the picture is decoded whole
  try {
    platform::DecodeLimits limits;
    limits.maxPixels = options.rules.maxDecodedPixels;
    if (input.kind == Input::Kind::kSvg) {
      auto drawn = DrawSvg(input, options.rules, svgMicroseconds, outOfTime, drawer, cancel);
      if (auto* refusal = std::get_if<PictureRefusal>(&drawn)) return refused(std::move(*refusal));
      whole = std::move(std::get<platform::RasterImage>(drawn));
      std::vector<uint8_t>().swap(input.bytes);
      platform::EncodeResult png = platform::EncodePng(whole);
      if (!png.ok() || png.bytes.empty()) return refused(Refusal(PictureFailureKind::kTooLarge, png.error));
      picture->bytes = std::move(png.bytes);
      picture->width = whole.width;
      picture->height = whole.height;
    } else if (input.kind == Input::Kind::kKeptPng && !DecodedWholeForFinish(input, options)) {
      // Decoding it only proves it sound (and makes the copy), which needs
      // no more than a row of its pixels.
      limits.maxPixels = kNoPixelLimit;
      const platform::ProbeResult verified = platform::VerifyPng(input.bytes, limits, wanted);
      if (!verified.ok()) return refused(CodecRefusal(verified.error));
      picture->bytes = std::move(input.bytes);
      picture->width = verified.width;
      picture->height = verified.height;
    } else if (!input.keep) {
      // It goes to PNG as it is decoded (a JPEG a band of rows at a time,
      // never held whole).
      if (input.streamed) limits.maxPixels = kNoPixelLimit;
      platform::PngConversion png = platform::ConvertToPng(input.bytes, limits, wanted);
      if (!png.ok()) return refused(CodecRefusal(png.error));
      picture->bytes = std::move(png.bytes);
      picture->width = png.width;
      picture->height = png.height;
    } else {
      platform::DecodeResult decoded = platform::DecodeImage(input.bytes, limits);
      if (!decoded.ok()) return refused(CodecRefusal(decoded.error));
      whole = std::move(decoded.image);
      picture->bytes = std::move(input.bytes);
      picture->width = whole.width;
      picture->height = whole.height;
    }
    if (options.finish) {
      const platform::RasterImage& pixels = whole.width > 0 ? whole : copy.image;
      if (pixels.width > 0) options.finish(pixels, *picture);
    }
    gated.picture = std::move(picture);
  } catch (const std::bad_alloc&) {
    return refused(Refusal(PictureFailureKind::kTooLarge, "not enough memory to decode it"));
  }
  return gated;
}

// How far the estimate of what an import holds reads into a package
// entry: walking one to its end would inflate it as reading it does.
constexpr uint64_t kEntryLookBytes = 128 << 10;

struct HeldEstimate {
  uint64_t bytes = 0;
  bool read = false;  // bytes read from the source, not made from its pixels
};

// What the book will hold of one picture, as PictureBatch::HeldBytes says,
// with the import's notes so far.
HeldEstimate EstimateHeld(const PictureSource& source, const PictureGateRules& rules, uint64_t& notesSpent) {
  PictureReader reader(source);
  const uint64_t size = reader.Size();
  if (reader.Failure() || size == 0 || size > kMaxPictureBytes) return {};
  const ZipReader* package = source.Package();
  if (package && source.Readable() == 0) return {};
  const uint64_t reach = package ? std::min(size, kEntryLookBytes) : size;
  bool cut = false;
  const platform::ReadFileAt readAt = [&](uint64_t offset, std::span<uint8_t> buffer) -> size_t {
    if (reach < size && offset + buffer.size() > reach) cut = true;
    if (offset >= reach) return 0;
    return reader.ReadAt(offset, buffer.first(static_cast<size_t>(std::min<uint64_t>(buffer.size(), reach - offset))));
  };
  const HeldEstimate asRead{size, true};
  std::vector<uint8_t> header(static_cast<size_t>(std::min<uint64_t>(reach, kHeaderBytes)));
  header.resize(readAt(0, header));
  const platform::ImageFormat format = platform::SniffImageFormat(header);
  if (format == platform::ImageFormat::Unknown) return platform::LooksLikeSvg(header) ? asRead : HeldEstimate{};
  const platform::PictureLayout layout = platform::ReadPictureLayout(readAt, size, WalkLimits(format, source.KeepsPng(), rules));
  if (reader.Failure()) return {};
  if (!layout.ok()) return cut ? asRead : HeldEstimate{};
  if (Admit(layout, rules, notesSpent)) return {};
  if (source.KeepsPng()) return format == platform::ImageFormat::Png ? HeldEstimate{layout.pictureBytes, true} : asRead;
  uint64_t pixels = layout.pixels;
  if (pixels == 0) {  // a format whose structure is not walked: its header may say
    const platform::ProbeResult probe = platform::ProbeImageSize(header);
    if (!probe.ok()) return asRead;
    pixels = uint64_t(probe.width) * uint64_t(probe.height);
  }
  const bool streamed = format == platform::ImageFormat::Jpeg && !layout.progressive;
  if (!streamed && pixels > rules.maxDecodedPixels) return {};
  // Its PNG is at most its rows as they are: RGB for a JPEG, else RGBA.
  return {pixels * (format == platform::ImageFormat::Jpeg ? 3 : 4), false};
}

// One gate's run, shared by its threads: it outlives a cancelled call until
// the last of them has finished.
class GateRun {
 public:
  GateRun(std::vector<PictureSource> sources, PictureGateOptions options, int workers)
      : sources_(std::move(sources)),
        options_(std::move(options)),
        results_(sources_.size()),
        workers_(workers),
        inFlightLimit_(
            std::max<uint64_t>(kPixelsPerWorker * static_cast<uint64_t>(workers), options_.rules.maxDecodedPixels)) {}

  int Total() const { return static_cast<int>(sources_.size()); }

  void Feed() {
    const PictureGateRules& rules = options_.rules;
    uint64_t sparseSpent = 0;
    uint64_t notesSpent = 0;
    for (size_t index = 0; index < sources_.size() && !cancel_.load(); ++index) {
      auto read = ReadInputOrRefuse(sources_[index], rules, notesSpent);
      sources_[index] = {};  // a package is let go once its last picture is read
      if (auto* refusal = std::get_if<PictureRefusal>(&read)) {
        Finish(index, GatedPicture{nullptr, std::move(*refusal)});
        continue;
      }
      Job job{index, std::move(std::get<Input>(read)), 0, 0};
      std::unique_lock lock(mutex_);
      if (job.input.kind == Input::Kind::kSvg) {
        job.svgMicroseconds = SvgMicroseconds(job.input, rules);
        // The time SVG pictures of the import may waste is reserved as they
        // start, so that those drawn at once cannot together pass it.
        changed_.wait(lock, [&] {
          return cancel_.load() || svgWasted_ + job.svgMicroseconds > rules.svgAllowanceMicroseconds ||
                 svgWasted_ + svgReserved_ + job.svgMicroseconds <= rules.svgAllowanceMicroseconds;
        });
        if (cancel_.load()) break;
        if (svgWasted_ + job.svgMicroseconds > rules.svgAllowanceMicroseconds) {
          lock.unlock();
          Finish(index, GatedPicture{nullptr, SvgTimeSpentRefusal(rules)});
          continue;
        }
        svgReserved_ += job.svgMicroseconds;
      } else {
        const uint64_t sparse = SparsePixels(job.input, rules);
        if (sparse > 0 && sparseSpent + sparse > rules.sparsePixelAllowance) {
          lock.unlock();
          Finish(index, GatedPicture{nullptr, SparseRefusal(rules, false)});
          continue;
        }
        sparseSpent += sparse;
      }
      job.pixels = PixelsInHand(job.input, options_);
      changed_.wait(lock, [&] {
        return cancel_.load() || queue_.empty() ||
               (queue_.size() < static_cast<size_t>(workers_) && queuedBytes_ + job.input.bytes.size() <= kReadAheadBytes);
      });
      if (cancel_.load()) break;
      queuedBytes_ += job.input.bytes.size();
      queue_.push_back(std::move(job));
      changed_.notify_all();
    }
    std::lock_guard lock(mutex_);
    fed_ = true;
    changed_.notify_all();
  }

  void Work() {
    platform::SvgDrawer drawer(options_.svgDrawProgram);  // started for this worker's first SVG picture
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] {
        if (cancel_.load() || (queue_.empty() && fed_)) return true;
        return !queue_.empty() && (decoding_ == 0 || inFlight_ + queue_.front().pixels <= inFlightLimit_);
      });
      if (cancel_.load() || queue_.empty()) return;
      Job job = std::move(queue_.front());
      queue_.pop_front();
      queuedBytes_ -= job.input.bytes.size();
      inFlight_ += job.pixels;
      ++decoding_;
      changed_.notify_all();  // the reader may read ahead again
      lock.unlock();
      bool outOfTime = false;
      GatedPicture gated = Decode(std::move(job.input), options_, job.svgMicroseconds, outOfTime, drawer, &cancel_);
      lock.lock();
      inFlight_ -= job.pixels;
      --decoding_;
      svgReserved_ -= job.svgMicroseconds;
      if (outOfTime) svgWasted_ += job.svgMicroseconds;
      results_[job.index] = std::move(gated);
      ++done_;
      changed_.notify_all();
    }
  }

  // Waits up to `wait` for a change; how many pictures are done.
  int WaitForProgress(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, wait, [&] { return done_ == Total(); });
    return done_;
  }

  void Cancel() {
    cancel_.store(true);
    std::lock_guard lock(mutex_);
    changed_.notify_all();
  }

  std::vector<GatedPicture> TakeResults() { return std::move(results_); }

 private:
  struct Job {
    size_t index;
    Input input;
    uint64_t svgMicroseconds;
    uint64_t pixels;  // in hand while it is decoded (PixelsInHand)
  };

  void Finish(size_t index, GatedPicture gated) {
    std::lock_guard lock(mutex_);
    results_[index] = std::move(gated);
    ++done_;
    changed_.notify_all();
  }

  std::vector<PictureSource> sources_;
  const PictureGateOptions options_;
  std::vector<GatedPicture> results_;
  const int workers_;
  const uint64_t inFlightLimit_;
  std::atomic<bool> cancel_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;
  uint64_t queuedBytes_ = 0;
  bool fed_ = false;
  uint64_t inFlight_ = 0;
  int decoding_ = 0;
  uint64_t svgReserved_ = 0, svgWasted_ = 0;
  int done_ = 0;
};

// The run's threads, each with a flag it raises as it ends.
class GateThreads {
 public:
  void Start(const std::shared_ptr<GateRun>& run, void (GateRun::*work)()) {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    threads_.emplace_back([run, work, ended] {
      (run.get()->*work)();
      ended->store(true);
    });
    ended_.push_back(std::move(ended));
  }
  void JoinAll() {
    for (auto& thread : threads_) thread.join();
    threads_.clear();
  }
  // After a cancel: gives the threads a moment to see it, joins those that
  // ended and lets the rest finish their picture on their own.
  void Release() {
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(300);
    const auto allEnded = [this] {
      return std::all_of(ended_.begin(), ended_.end(), [](const auto& ended) { return ended->load(); });
    };
    while (!allEnded() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (size_t i = 0; i < threads_.size(); ++i) {
      if (ended_[i]->load()) threads_[i].join();
      else threads_[i].detach();
    }
    threads_.clear();
  }
  ~GateThreads() { JoinAll(); }

 private:
  std::vector<std::thread> threads_;
  std::vector<std::shared_ptr<std::atomic<bool>>> ended_;
};

}  // namespace

std::u16string_view PictureFailureWords(PictureFailureKind kind) {
  switch (kind) {
    case PictureFailureKind::kMissing: return u"not found";
    case PictureFailureKind::kUnreadable: return u"could not be read";
    case PictureFailureKind::kUnsupported: return u"in a format the program does not read (such as EMF or WMF)";
    case PictureFailureKind::kDamaged: return u"damaged";
    case PictureFailureKind::kTooLarge: return u"too large";
    case PictureFailureKind::kSparse: return u"not decoded, as they declare far more pixels than their bytes hold";
    case PictureFailureKind::kSvgOutOfTime: return u"SVG pictures that took too long to draw";
    case PictureFailureKind::kSvgTimeSpent: return u"SVG pictures not drawn";
    case PictureFailureKind::kSvgProgramFailed: return u"SVG pictures not drawn, as the drawing program failed";
  }
  return {};
}

std::u16string DescribeRefusal(const PictureRefusal& refusal) {
  std::u16string text(PictureFailureWords(refusal.kind));
  if (!refusal.detail.empty()) text += u" (" + platform::Utf8ToUtf16(refusal.detail) + u")";
  return text;
}

std::optional<std::vector<GatedPicture>> GatePictures(std::vector<PictureSource> sources,
                                                      const PictureGateOptions& options,
                                                      const PictureProgress& progress) {
  if (sources.empty()) return std::vector<GatedPicture>();
  const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  const int workers = std::clamp(options.workers > 0 ? options.workers : cores, 1, static_cast<int>(sources.size()));
  auto run = std::make_shared<GateRun>(std::move(sources), options, workers);
  GateThreads threads;
  threads.Start(run, &GateRun::Feed);
  for (int i = 0; i < workers; ++i) threads.Start(run, &GateRun::Work);
  const int total = run->Total();
  for (;;) {
    const int done = run->WaitForProgress(std::chrono::milliseconds(50));
    bool goOn = true;
    try {
      goOn = !progress || progress(done, total);
    } catch (...) {
      run->Cancel();
      threads.Release();
      throw;
    }
    if (!goOn) {
      run->Cancel();
      threads.Release();
      return std::nullopt;
    }
    if (done == total) break;
  }
  threads.JoinAll();
  return run->TakeResults();
}

GatedPicture GatePicture(PictureSource source, const PictureGateOptions& options) {
  uint64_t notesSpent = 0;
  auto read = ReadInputOrRefuse(source, options.rules, notesSpent);
  if (auto* refusal = std::get_if<PictureRefusal>(&read)) return GatedPicture{nullptr, std::move(*refusal)};
  Input& input = std::get<Input>(read);
  if (input.kind != Input::Kind::kSvg && SparsePixels(input, options.rules) > options.rules.sparsePixelAllowance)
    return GatedPicture{nullptr, SparseRefusal(options.rules, true)};
  bool outOfTime = false;
  const uint64_t budget = input.kind == Input::Kind::kSvg ? SvgMicroseconds(input, options.rules) : 0;
  platform::SvgDrawer drawer(options.svgDrawProgram);
  return Decode(std::move(input), options, budget, outOfTime, drawer, nullptr);
}

void PictureBatch::Add(const std::string& key, const std::function<PictureSource()>& source) {
  if (keys_.emplace(key, sources_.size()).second) sources_.push_back(source());
}

bool PictureBatch::Run(const PictureGateOptions& options, const PictureProgress& progress) {
  auto results = GatePictures(std::move(sources_), options, progress);
  sources_.clear();
  if (!results) return false;
  results_ = std::move(*results);
  return true;
}

uint64_t PictureBatch::HeldBytes(const PictureGateRules& rules) const {
  uint64_t held = 0;
  uint64_t notesSpent = 0;
  // What is read from a package, by package, and what each had left.
  std::map<const ZipReader*, std::pair<uint64_t, uint64_t>> packages;
  for (const auto& source : sources_) {
    const ZipReader* package = source.Package();
    if (package) packages.emplace(package, std::make_pair(uint64_t{0}, package->BytesLeft()));
    const HeldEstimate estimate = EstimateHeld(source, rules, notesSpent);
    if (package && estimate.read) packages[package].first += estimate.bytes;
    else held += estimate.bytes;
  }
  for (const auto& [package, read] : packages) held += std::min(read.first, read.second);
  return held;
}

const GatedPicture* PictureBatch::Find(const std::string& key) const {
  const auto found = keys_.find(key);
  return found == keys_.end() || found->second >= results_.size() ? nullptr : &results_[found->second];
}

}  // namespace formats
