// The publish preview's worker: a long-lived thread that takes the newest
// request, typesets its book snapshot with the book driver up to the last
// page asked for, rasterises those pages and hands the result back. It never
// touches a document or a window: everything it needs travels in the
// request, and a result reaches the client through the builder's outbox,
// with a wake-up call the client turns into a message to its window.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "model/BookData.h"
#include "typeset/book/TypesetBook.h"
#include "typeset/compose/ParagraphCache.h"
#include "typeset/preview/PageRaster.h"

namespace typeset {

// One drop-cap plate as PNG bytes; empty bytes: the plate could not be made.
struct PreviewPlate {
  std::string bytes;
};

struct PreviewPictureSize {
  int32_t width = 0;
  int32_t height = 0;
};

// The pictures of a preview as they print, drawn on the worker when a build
// first needs one and kept for the builds after it. The typesetter cannot
// draw pictures; the client hands in what can. Safe from any thread.
class PreviewPictureSource {
 public:
  virtual ~PreviewPictureSource() = default;
  // The encoded picture of picture block `blockId`; null when the block has
  // none or it cannot be drawn.
  virtual std::shared_ptr<const std::string> PictureOf(uint32_t blockId) const = 0;
};

struct PreviewRequest {
  uint64_t generation = 0;  // the client's running number, from 1 up
  BookData book;
  bool sample = false;       // `book` is the sample book
  std::vector<int32_t> pages;  // 1-based, in the order wanted
  double pixelsPerPoint = 1.0;
  int32_t widestFolioHint = 0;
  int32_t quoteMode = 0;
  std::shared_ptr<const FontSet> fonts;  // none: no typeface could be loaded
  std::u16string documentPath;
  std::unordered_map<uint32_t, PreviewPictureSize> pictureSizes;  // by block id
  std::shared_ptr<const PreviewPictureSource> pictures;  // none for a sample
  std::unordered_map<char16_t, int32_t> letterMetrics;
  std::unordered_map<char16_t, std::shared_ptr<const PreviewPlate>> plates;
  double prepareMs = 0;
  // When set, the result also carries the two text dumps of the composed
  // book that this function makes (the diagnostic probe's; the dump
  // formats live above the typesetter). Runs on the worker.
  std::function<void(const BookPdfWriter& writer, std::string& placements, std::string& ops)> dumps;
};

struct PreviewResult {
  uint64_t generation = 0;
  std::vector<PageImage> pages;  // one per requested page; width 0 past the end
  int32_t pageCount = 0;
  bool nothing = false;          // the book has nothing to print
  std::vector<char16_t> missingLetters;  // drop-cap letters asked for without a plate, each once
  // Picture blocks whose picture the request's source could not draw (each
  // shown as a grey box), by id, each once, in book order.
  std::vector<uint32_t> undrawnPictures;
  double elapsedMs = 0;
  double buildMs = 0;
  double finishMs = 0;
  double paintMs = 0;
  std::string error;  // UTF-8; empty or the first failure
  std::string placementsDump, opsDump;  // only when the request asked for dumps
};

// The numbers joined by ",", or "-" for none.
std::string JoinPageNumbers(const std::vector<int32_t>& pages);

// Appends `line` to the file under one process-wide lock; a file that cannot
// be opened is skipped.
void AppendPreviewTimingLine(const std::filesystem::path& path, std::string_view line);

// One build: typesets, finishes and rasterises. `cancelled` is set when
// `cancel` stopped it. Never throws.
PreviewResult BuildPreview(const PreviewRequest& request, const std::atomic<bool>* cancel,
                           const std::shared_ptr<ParagraphCache>& cache, PageRaster& raster, bool& cancelled);

// The assets of one build: picture sizes from the request and the pictures
// as its source draws them, plates from the request, and one-byte
// placeholders (drawn as grey boxes) for what is missing; a letter without a
// plate is noted in the result's missing letters, a picture its source
// could not draw in its undrawn pictures.
class PreviewAssets : public BookPdfAssets {
 public:
  PreviewAssets(const PreviewRequest& request, PreviewResult& result) : request_(request), result_(result) {}
  int GetPicture(const BookBlock& block, std::string& bytes, int32_t& pixelWidth, int32_t& pixelHeight,
                 int& scaleOut) override;
  bool GetDropCap(uint32_t letter, int32_t pixelHeight, std::string& bytes, int32_t& pixelWidth) override;

 private:
  const PreviewRequest& request_;
  PreviewResult& result_;
};

class PreviewBuilder {
 public:
  PreviewBuilder();
  ~PreviewBuilder();
  PreviewBuilder(const PreviewBuilder&) = delete;
  PreviewBuilder& operator=(const PreviewBuilder&) = delete;

  // Starts the worker once. `wake` is called on the worker after a result
  // was put in the outbox; the client then takes it on its own thread.
  // QUILLFERN_DUMP_PREVIEW_TIMING names a file for one line per build.
  void Start(std::function<void()> wake);
  // Hands the newest request over: one not yet taken is dropped and a build
  // in progress stops at its next check. Dropped before Start or after Stop.
  void Submit(PreviewRequest&& request);
  // Stops and joins the worker and frees every result not yet taken; after
  // it no result comes out. Refused from the worker itself.
  void Stop();
  // The oldest result in the outbox, or none.
  std::unique_ptr<PreviewResult> TakeResult();

  bool Started() const { return started_; }
  const std::filesystem::path& TimingLogPath() const { return timingLogPath_; }
  // A request waits for the worker to take it.
  bool HasPending();
  // Builds run so far, cut short ones included (for tests).
  uint64_t BuildCount() const { return builds_.load(); }

 private:
  void Run();

  std::function<void()> wake_;
  std::filesystem::path timingLogPath_;
  std::thread worker_;
  bool started_ = false;
  std::mutex mutex_;
  std::condition_variable wakeWorker_;
  std::optional<PreviewRequest> pending_;
  bool stopping_ = false;
  std::atomic<bool> newerRequest_{false};
  std::deque<std::unique_ptr<PreviewResult>> outbox_;
  std::shared_ptr<ParagraphCache> paragraphCache_;
  std::unique_ptr<PageRaster> raster_;
  std::atomic<uint64_t> builds_{0};
};

}  // namespace typeset
