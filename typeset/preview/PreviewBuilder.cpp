// The preview worker: the request slot, the build, the outbox and the timing
// log.
#include "typeset/preview/PreviewBuilder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/Environment.h"
#include "platform/Numbers.h"
#include "typeset/dropcaps/DropCapPlates.h"

namespace typeset {

namespace {

using Clock = std::chrono::steady_clock;

// Builds page previews on a worker thread, where a newer request replaces an older one. Submit
// fills a single request slot and raises newerRequest_, which is also the cancel flag of the build
// in progress. Run takes the request, has BuildPreview typeset the book and paint the wanted
// pages, and posts the result to the outbox unless it has been overtaken. The client is then woken
// and collects it with TakeResult. The mutex guards the slot and the outbox, while the build
// itself runs without it.
double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One line of the timing log for a build.
std::string TimingLine(const PreviewRequest& request, const PreviewResult& result, bool cancelled) {
  using platform::FormatFixedDigits;
  std::string line = "preview gen=" + std::to_string(result.generation) + " sample=" + (request.sample ? "1" : "0") +
                     " pages=" + JoinPageNumbers(request.pages) + " built=" + std::to_string(result.pageCount) + " " +
                     (cancelled ? "CANCELLED" : result.nothing ? "NOTHING" : "ok") +
                     " missingPlates=" + std::to_string(result.missingLetters.size()) +
                     " prepareMs=" + FormatFixedDigits(request.prepareMs, 2) +
                     " buildMs=" + FormatFixedDigits(result.buildMs, 2) +
                     " finishMs=" + FormatFixedDigits(result.finishMs, 2) +
                     " paintMs=" + FormatFixedDigits(result.paintMs, 2) +
                     " elapsedMs=" + FormatFixedDigits(result.elapsedMs, 2) +
                     " ppp=" + FormatFixedDigits(request.pixelsPerPoint, 3) +
                     " hint=" + std::to_string(request.widestFolioHint);
  if (!result.error.empty()) line += " error=" + result.error;
  line += '\n';
  // At most 399 bytes: a longer line is cut, its line feed with it.
  if (line.size() > 399) line.resize(399);
  return line;
}

}  // namespace

// Pages 3, 4 and 9 give "3,4,9"; an empty list gives a dash, so the log field is not left blank.
std::string JoinPageNumbers(const std::vector<int32_t>& pages) {
  if (pages.empty()) return "-";
  std::string text;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i) text += ',';
    text += std::to_string(pages[i]);
  }
  return text;
}

void AppendPreviewTimingLine(const std::filesystem::path& path, std::string_view line) {
  // One lock for all callers in the process, so lines from several builders do not mix. A file
  // that cannot be opened is passed over silently.
  static std::mutex fileLock;
  std::lock_guard lock(fileLock);
  if (FILE* file = std::fopen(path.c_str(), "ab")) {
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
  }
}

int PreviewAssets::GetPicture(const BookBlock& block, std::string& bytes, int32_t& pixelWidth, int32_t& pixelHeight,
                              int& scaleOut) {
  scaleOut = 1;
  const auto size = request_.pictureSizes.find(block.id);
  // Without a recorded size the picture cannot be laid out, so this returns 1. With a size it
  // returns 0 even when the bytes are absent.
  if (size == request_.pictureSizes.end()) return 1;
  pixelWidth = size->second.width;
  pixelHeight = size->second.height;
  const std::shared_ptr<const std::string> picture =
      request_.pictures ? request_.pictures->PictureOf(block.id) : nullptr;
  if (picture && !picture->empty()) {
    bytes = *picture;
  } else {
    // A single zero byte goes back in place of the picture, so the layout still uses the recorded
    // size. The block is listed once as undrawn, and only if the request came with a picture
    // source.
    bytes.assign(1, '\0');
    std::vector<uint32_t>& undrawn = result_.undrawnPictures;
    if (request_.pictures && std::find(undrawn.begin(), undrawn.end(), block.id) == undrawn.end()) {
      undrawn.push_back(block.id);
    }
  }
  return 0;
}

bool PreviewAssets::GetDropCap(uint32_t letter, int32_t pixelHeight, std::string& bytes, int32_t& pixelWidth) {
  const char16_t unit = char16_t(letter);
  if (letter > 0xFFFF) return false;
  const auto metric = request_.letterMetrics.find(unit);
  if (metric == request_.letterMetrics.end() || metric->second <= 0) return false;
  // The metric is the width in 256ths of the height: a height of 300 with a metric of 192 gives
  // 225.
  pixelWidth = MulDivRound(pixelHeight, metric->second, 256);
  if (const auto plate = request_.plates.find(unit); plate != request_.plates.end() && plate->second) {
    // A plate that is present but empty refuses the drop cap and is not listed as missing. An
    // absent or null plate is listed, and succeeds with one zero byte so that the text keeps its
    // room.
    if (plate->second->bytes.empty()) return false;
    bytes = plate->second->bytes;
    return true;
  }
  std::vector<char16_t>& missing = result_.missingLetters;
  if (std::find(missing.begin(), missing.end(), unit) == missing.end()) missing.push_back(unit);
  bytes.assign(1, '\0');
  return true;
}

PreviewResult BuildPreview(const PreviewRequest& request, const std::atomic<bool>* cancel,
                           const std::shared_ptr<ParagraphCache>& cache, PageRaster& raster, bool& cancelled) {
  const Clock::time_point t0 = Clock::now();
  cancelled = false;
  PreviewResult result;
  result.generation = request.generation;
  if (!request.fonts) {
    result.error = "No typeface could be loaded for the preview.";
    result.elapsedMs = MsSince(t0);
    return result;
  }
  try {
    std::unique_ptr<BookPdfWriter> writer = MakeBookPdfWriter(request.book, request.fonts, request.documentPath);
    writer->paragraphCache = cache;
    // Holds on to both the request and the result: missing letters and undrawn pictures are noted
    // in `result` while the book is being typeset.
    PreviewAssets assets(request, result);
    TypesetOptions options;
    options.quoteMode = request.quoteMode;
    options.pageLimit = 1;
    // The limit is the highest page asked for, and at least 1: pages 3 and 7 give 7.
    for (int32_t page : request.pages) options.pageLimit = std::max(options.pageLimit, page);
    options.folioPageHint = request.widestFolioHint;
    const TypesetStatus status = TypesetBook(request.book, options, *writer, assets, cancel);
    result.buildMs = MsSince(t0);
    if (status == TypesetStatus::Cancelled) {
      cancelled = true;
    } else if (status == TypesetStatus::Done) {
      const Clock::time_point finishStart = Clock::now();
      writer->Finish();
      result.finishMs = MsSince(finishStart);
      result.pageCount = int32_t(writer->PageCount());
      result.nothing = result.pageCount == 0;
      if (request.dumps) request.dumps(*writer, result.placementsDump, result.opsDump);
      if (cache) cache->Sweep();
      const Clock::time_point paintStart = Clock::now();
      for (int32_t page : request.pages) {
        // Checked before each page, so a newer request waits for at most one page to be painted.
        // The result then has fewer pages than were asked for, and Run discards it.
        if (cancel && cancel->load()) {
          cancelled = true;
          break;
        }
        PageImage image;
        if (page >= 1 && page <= result.pageCount) {
          std::string text;
          if (!raster.RenderPage(*writer, size_t(page - 1), request.pixelsPerPoint, image, &text) &&
              result.error.empty()) {
            result.error = text;
          }
        }
        // Pushed even if the page does not exist or failed to render, so entry i still belongs to
        // request.pages[i]; such an image is empty.
        result.pages.push_back(std::move(image));
      }
      result.paintMs = MsSince(paintStart);
    } else {
      result.nothing = status == TypesetStatus::Empty;
      if (status == TypesetStatus::PictureFailed) result.error = "The preview could not be built.";
    }
  } catch (const std::exception& failure) {
    result.error = failure.what();
  } catch (...) {
    result.error = "The preview could not be built.";
  }
  result.elapsedMs = MsSince(t0);
  return result;
}

PreviewBuilder::PreviewBuilder()
    : paragraphCache_(std::make_shared<ParagraphCache>()), raster_(PageRaster::Create()) {}

PreviewBuilder::~PreviewBuilder() { Stop(); }

void PreviewBuilder::Start(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  // Works once: a second call does nothing, nor does a call after Stop.
  if (started_ || stopping_) return;
  wake_ = std::move(wake);
  const std::optional<std::string> log = platform::GetVariable("QUILLFERN_DUMP_PREVIEW_TIMING");
  if (log && !log->empty() && log->size() < 260) timingLogPath_ = *log;
  started_ = true;
  worker_ = std::thread([this] { Run(); });
}

void PreviewBuilder::Submit(PreviewRequest&& request) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || !started_) return;  // the moved-in request is freed by the caller's scope
    // Replaces a request the worker has not yet taken, so only the latest one waits. The flag is
    // raised under the same lock, which ties it to the slot's contents.
    pending_.emplace(std::move(request));
    newerRequest_ = true;
  }
  wakeWorker_.notify_one();
}

void PreviewBuilder::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    pending_.reset();
    // Cancels the build in progress, so that the join below need not wait for all of it.
    newerRequest_ = true;
  }
  wakeWorker_.notify_one();
  if (worker_.joinable()) {
    // Reached when the wake callback calls Stop on the worker itself. A thread cannot join itself,
    // so this throws instead.
    if (worker_.get_id() == std::this_thread::get_id()) {
      throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    }
    // The mutex is not held here, because the worker needs it to finish. With the worker gone
    // nothing more can be posted, so clearing the outbox afterwards is final.
    worker_.join();
  }
  std::lock_guard lock(mutex_);
  outbox_.clear();
}

// False while a request is being built, since Run empties the slot before it starts.
bool PreviewBuilder::HasPending() {
  std::lock_guard lock(mutex_);
  return pending_.has_value();
}

std::unique_ptr<PreviewResult> PreviewBuilder::TakeResult() {
  std::lock_guard lock(mutex_);
  if (outbox_.empty()) return nullptr;
  std::unique_ptr<PreviewResult> result = std::move(outbox_.front());
  outbox_.pop_front();
  return result;
}

void PreviewBuilder::Run() {
  for (;;) {
    PreviewRequest request;
    {
      std::unique_lock lock(mutex_);
      wakeWorker_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
      if (stopping_) return;
      request = std::move(*pending_);
      pending_.reset();
      // Cleared under the lock that takes the request, so the flag from here on speaks only of
      // later submissions or Stop.
      newerRequest_ = false;
    }
    bool cancelled = false;
    auto result = std::make_unique<PreviewResult>(
        BuildPreview(request, &newerRequest_, paragraphCache_, *raster_, cancelled));
    ++builds_;
    if (!timingLogPath_.empty()) AppendPreviewTimingLine(timingLogPath_, TimingLine(request, *result, cancelled));
    bool posted = false;
    {
      std::lock_guard lock(mutex_);
      // Checked again under the lock, since a request may arrive after the build's last look at
      // the flag; its result would already be out of date.
      if (!stopping_ && !newerRequest_ && !cancelled) {
        outbox_.push_back(std::move(result));
        posted = true;
      }
    }
    // Woken outside the lock: the client may take the result at once.
    if (posted && wake_) wake_();
  }
}

}  // namespace typeset
