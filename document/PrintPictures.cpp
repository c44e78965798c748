// The pictures of a published PDF and their print upscaling.
#include "document/PrintPictures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <thread>
#include <unordered_set>
#include <vector>

#include "document/BrindlecastDoc.h"
#include "document/DocumentCallbacks.h"
#include "drawing/PictureCompositing.h"
#include "platform/ImageCodec.h"
#include "platform/Numbers.h"
#include "platform/TextConvert.h"
#include "typeset/ExportMetadata.h"
#include "typeset/book/TypesetBook.h"
#include "typeset/dropcaps/DropCapPlates.h"
#include "upscale/NpxUpscaler.h"
#include "upscale/UpscaleLog.h"

namespace document {
namespace {

// The same value as the preview's kPrintJpegQuality. Change both together, or the preview no
// longer shows the pictures at the quality they are printed with.
constexpr int kJpegQuality = 95;

// An annotation object without raw bytes counts as no drawing, so such a block can still take the
// plain decode path in GetPicture.
bool HasDrawing(const BlockPicture& picture) {
  return picture.annotations && !picture.annotations->rawBytes.empty();
}

// FNV-1a, 64 bits.
uint64_t HashBytes(const std::vector<uint8_t>& bytes) {
  // Empty input returns this start value unchanged.
  uint64_t h = 0xcbf29ce484222325ULL;
  for (uint8_t byte : bytes) {
    h ^= byte;
    h *= 0x100000001b3ULL;
  }
  return h;
}

// The hash covers the encoded JPEG, so the logs of two runs show whether a block's printed bytes
// differ. The cast matches the format, as uint64_t is not unsigned long long on every platform.
void LogPrintPicture(uint32_t blockId, int scale, int width, int height, const std::vector<uint8_t>& jpeg) {
  char line[128];
  std::snprintf(line, sizeof line, "print-picture block=%u scale=%d px=%dx%d hash=%016llx", blockId, scale, width,
                height, static_cast<unsigned long long>(HashBytes(jpeg)));
  upscale::AppendUpscaleLog(line);
}

// Gives the PDF composer its pictures and drop caps. Pool and e-ink setting are copied from the
// document on construction, while print and leftOut are borrowed and may be null. Without print
// there is no upscaling, progress or picture log. GetPicture answers 0 when it has filled in the
// bytes, and a nonzero code when the block gets no picture.
class PdfPictureSource final : public typeset::BookPdfAssets {
 public:
  PdfPictureSource(const CBrindlecastDoc& doc, PrintPictures* print, std::map<uint32_t, bool>* leftOut)
      : pictures_(doc.pictures),
        eink_(doc.EinkSetting()),
        print_(print),
        leftOut_(leftOut),
        dropCaps_(typeset::PdfDropCapSource(std::make_shared<typeset::DropCapCache>(),
                                            std::make_shared<typeset::DropCapImageCache>())) {}

  int GetPicture(const BookBlock& block, std::string& bytes, int32_t& pixelWidth, int32_t& pixelHeight,
                 int& scaleOut) override;
  bool GetDropCap(uint32_t letter, int32_t pixelHeight, std::string& bytes, int32_t& pixelWidth) override {
    return dropCaps_ && dropCaps_(letter, pixelHeight, bytes, pixelWidth);
  }

 private:
  // True once the run is cancelled.
  bool PollCancel();
  // Notes that the file goes without the picture of `block`, and whether it
  // was `decoded`; gives the composer's "left out".
  int LeaveOut(const BookBlock& block, bool decoded);
  // The picture at twice its cropped size, drawn on a thread of its own
  // that a Cancel leaves behind to finish; empty when it could not be drawn.
  platform::RasterImage RenderTwice(const PictureAsset& asset, const BookBlock& block, pathlib::UpscaleReport& report);

  const PicturePool pictures_;
  const pathlib::EinkOutputSetting eink_;
  PrintPictures* print_;
  std::map<uint32_t, bool>* leftOut_;
  typeset::ExportPdfAssets::DropCapSource dropCaps_;
};

// Callers must have made sure that print_ is set. A run without a cancel flag counts as never
// cancelled.
bool PdfPictureSource::PollCancel() { return print_->cancel && print_->cancel->load(); }

int PdfPictureSource::LeaveOut(const BookBlock& block, bool decoded) {
  // Wanted at 2x, it is not printed at 1x either.
  if (print_) print_->printedAsIs.erase(block.id);
  // Keeps the two causes apart for the caller: false for a picture that could not be decoded, true
  // for one that was decoded but could not be encoded as JPEG.
  if (leftOut_) (*leftOut_)[block.id] = decoded;
  return 1;
}

platform::RasterImage PdfPictureSource::RenderTwice(const PictureAsset& asset, const BookBlock& block,
                                                    pathlib::UpscaleReport& report) {
  // Everything the worker reads is its own (the picture, the pool pictures
  // its drawing shows) or kept alive by the run's keep-alive token (the
  // upscaler, the cancel flag), so Cancel need not wait for a decode or a
  // conversion to end: the worker is left to finish and free its job.
  struct Job {
    std::vector<uint8_t> bytes;
    BlockPicture picture;
    PicturePool pool;
    pathlib::EinkOutputSetting eink;
    pathlib::RasterUpscaler enlarge;
    std::shared_ptr<void> keepAlive;
    pathlib::UpscaleReport report;
    platform::RasterImage image;
    std::exception_ptr failure;
    // Set last by the worker. Once the waiting thread reads true, the image, report and failure
    // written before it are complete and visible to it.
    std::atomic<bool> finished{false};
  };
  // Shared between this call and the worker, so after a cancel the worker's copy keeps the job
  // alive until the drawing ends.
  auto job = std::make_shared<Job>();
  job->bytes = asset.bytes;
  job->picture = block.picture;
  job->eink = eink_;
  job->keepAlive = print_->keepAlive;
  if (const std::optional<pathlib::Document> drawing = pathlib::PictureDrawing(block.picture)) {
    std::unordered_set<uint32_t> shown;
    drawing->ForEach(drawing->rootId, MakePictureIdsInUseVisitor(&*drawing, &shown));
    for (uint32_t id : shown) {
      if (const auto found = pictures_.find(id); found != pictures_.end()) job->pool.insert(*found);
    }
  }
  // Copied into a local so that the lambda below captures the pointer itself and not this object,
  // which may be gone by the time a detached worker calls it.
  std::atomic<bool>* cancel = print_->cancel;
  if (print_->upscaler) {
    job->enlarge = [straight = upscale::StraightRgbaUpscaler(*print_->upscaler), cancel](
                       const platform::RasterImage& picture, int factor, uint64_t key) {
      std::optional<platform::RasterImage> result = straight(picture, factor, key);
      // An empty result without a cancel is passed on as it is, which leaves the choice of a
      // replacement to the renderer.
      if (!result && cancel && cancel->load()) {
        // The run is cancelled and this picture is thrown away: a blank of
        // the right size spares the bicubic stand-in's time.
        result.emplace();
        result->width = picture.width * factor;
        result->height = picture.height * factor;
        // The casts come before the multiplication because the byte count can exceed an int: 30000
        // x 30000 pixels at 4 bytes each need 3.6 billion. The resize fills the new image with
        // zeros.
        result->pixels.resize(size_t(result->width) * size_t(result->height) * 4);
      }
      return result;
    };
  }
  std::thread worker([job] {
    try {
      job->image = pathlib::RenderPictureForPrint(job->bytes, job->picture, job->pool, job->eink, job->enlarge,
                                                  &job->report);
    } catch (...) {
      // An exception that left the thread function would end the whole program, so it is carried
      // over and thrown again on the calling thread.
      job->failure = std::current_exception();
    }
    job->finished.store(true);
  });
  while (!job->finished.load()) {
    // Leaving the worker behind needs the keep-alive token, which holds what it still uses.
    // Without a token a cancel waits here until the worker is done.
    if (PollCancel() && print_->keepAlive) {
      worker.detach();
      // The empty image has size 0 x 0. GetPicture checks for a cancel again right after the call
      // and gives up the block before looking at the size.
      return {};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  worker.join();
  if (job->failure) std::rethrow_exception(job->failure);
  report = std::move(job->report);
  return std::move(job->image);
}

int PdfPictureSource::GetPicture(const BookBlock& block, std::string& bytes, int32_t& pixelWidth,
                                 int32_t& pixelHeight, int& scaleOut) {
  // The value for every path except a successful 2x print, which sets 2 further down.
  scaleOut = 1;
  const auto found = pictures_.find(block.picture.pictureId);
  // A block without a usable pool picture is answered with 1 without an entry in leftOut_, which
  // is kept for pictures that failed to decode or encode.
  if (block.picture.pictureId == 0 || found == pictures_.end() || found->second.bytes.empty()) return 1;
  const PictureAsset& asset = found->second;
  int32_t width = 0, height = 0;
  typeset::CroppedPictureSize(asset, block.picture.editSteps, width, height);

  // The same size and resolution tests as in PlanPrintPictures, so the blocks counted here are
  // those it planned when the book, pool and text area are the same. Change them together.
  if (print_ && width > 0 && height > 0 && PrintsBelow300Ppi(width, height, print_->textWidth, print_->textHeight)) {
    if (PollCancel()) return 1;
    ++print_->done;
    if (print_->progress) {
      // The larger of the two keeps the status sensible if more pictures come than were planned:
      // with 3 planned, the fourth reads "4 of 4" and not "4 of 3".
      print_->progress->SetStatus(UpscalingStatus(print_->done, std::max(print_->planned, print_->done)));
    }
    if (print_->slowMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(print_->slowMs));
    if (print_->throwOnFirst) throw std::bad_alloc();
    // Asked again because a cancel may have come during the pause above.
    if (PollCancel()) return 1;
    pathlib::UpscaleReport report;
    platform::RasterImage twice;
    if (!print_->fail2x) twice = RenderTwice(asset, block, report);
    if (PollCancel()) return 1;
    std::vector<uint8_t> jpeg;
    // Only an exact doubling is accepted: a crop of 400 x 300 must come back as 800 x 600. With
    // any other size, or when encoding fails, the JPEG stays empty and the block goes on to the 1x
    // path.
    if (twice.width == 2 * width && twice.height == 2 * height) jpeg = platform::EncodeJpeg(twice, kJpegQuality).bytes;
    if (!jpeg.empty()) {
      // These are pictures the upscaler did not enlarge. The block is noted in notUpscaled but
      // still goes out at twice the size, with the renderer's replacement in their place.
      for (uint64_t key : report.fallbackKeys) {
        char line[96];
        std::snprintf(line, sizeof line, "refused key=%016llx block=%u", static_cast<unsigned long long>(key),
                      block.id);
        upscale::AppendUpscaleLog(line);
        print_->notUpscaled.insert(block.id);
      }
      LogPrintPicture(block.id, 2, twice.width, twice.height, jpeg);
      bytes.assign(jpeg.begin(), jpeg.end());
      // The size handed back is the 1x size, with the factor given separately in scaleOut. A 800 x
      // 600 JPEG is thus reported as 400 x 300 at scale 2, and the picture keeps its place on the
      // page.
      pixelWidth = width;
      pixelHeight = height;
      scaleOut = 2;
      return 0;
    }
    char line[128];
    std::snprintf(line, sizeof line, "printed-at-1x block=%u png=%dx%d want=%dx%d", block.id, twice.width,
                  twice.height, 2 * width, 2 * height);
    upscale::AppendUpscaleLog(line);
    // Noted before the 1x attempt below. If that fails to decode or encode, LeaveOut takes the
    // entry away again, so a block is not listed as both printed and left out.
    print_->printedAsIs.insert(block.id);
  }

  const pathlib::EinkOutputSetting& eink = eink_;
  std::vector<uint8_t> jpeg;
  // Any edit step, drawing or active e-ink setting needs the full composition. An untouched
  // picture is just decoded and encoded again.
  if (!block.picture.editSteps.empty() || HasDrawing(block.picture) || eink.enabled) {
    pathlib::ComposedPicture composed = pathlib::ComposePictureBitmap(asset.bytes, block.picture, pictures_);
    if (!composed.ok()) return 2;
    // Grey levels come after the composition, so that they cover the drawing as well as the photo.
    pathlib::ApplyPictureGreyLevels(composed.image, pathlib::FindPictureGreyLevels(block.picture.editSteps, eink));
    width = composed.image.width;
    height = composed.image.height;
    jpeg = platform::EncodeJpeg(composed.image, kJpegQuality).bytes;
  } else {
    platform::DecodeResult decoded = platform::DecodeImageToFit(asset.bytes);
    if (!decoded.ok()) return LeaveOut(block, false);
    // The size is taken from the decoded image and replaces the cropped size worked out earlier,
    // so it matches the pixels that are encoded.
    width = decoded.image.width;
    height = decoded.image.height;
    jpeg = platform::EncodeJpeg(decoded.image, kJpegQuality).bytes;
  }
  if (jpeg.empty()) return LeaveOut(block, true);
  if (print_) LogPrintPicture(block.id, 1, width, height, jpeg);
  bytes.assign(jpeg.begin(), jpeg.end());
  pixelWidth = width;
  pixelHeight = height;
  return 0;
}

}  // namespace

std::u16string UpscalingStatus(int32_t done, int32_t total) {
  return platform::Utf8ToUtf16("Upscaling pictures " + platform::FormatInt(done) + " of " + platform::FormatInt(total));
}

// Finds the width in points at which the picture is printed, then its pixels per inch there. On a
// text area of 450 x 600 points, 1000 x 500 pixels print 450 points wide at 160 ppi, which gives
// true; 2000 x 500 print at 320 ppi, which gives false.
bool PrintsBelow300Ppi(int32_t width, int32_t height, double textWidth, double textHeight) {
  if (width <= 0 || height <= 0) return false;
  // Laid out at 150 ppi unless the text width is smaller. A picture that neither limit shrinks
  // therefore stays at 150 and counts as below 300.
  double points = std::min(width * 72.0 / 150.0, textWidth);
  // Too tall for the text area, it is narrowed until its height fits. With 450 x 600 points, 1000
  // x 3000 pixels shrink from 450 to 200 points wide, which is 360 ppi.
  if (points * height / width > textHeight) points = width * textHeight / height;
  return width * 72.0 / points < 300.0;
}

// Returns the number of blocks to be upscaled, while the optional plan tallies how often each
// picture key will be needed. A block whose drawing places two other pictures adds 1 to the count
// and 3 to the plan's tallies.
int32_t PlanPrintPictures(const BookData& book, const PicturePool& pool, double textWidth, double textHeight,
                          UpscalePlan* plan) {
  int32_t count = 0;
  for (const BookBlock& block : book.blocks) {
    if (!block.IsPicture() || block.picture.pictureId == 0) continue;
    const auto found = pool.find(block.picture.pictureId);
    if (found == pool.end() || found->second.bytes.empty()) continue;
    int32_t width = 0, height = 0;
    typeset::CroppedPictureSize(found->second, block.picture.editSteps, width, height);
    if (!PrintsBelow300Ppi(width, height, textWidth, textHeight)) continue;
    ++count;
    if (!plan) continue;
    ++(*plan)[pathlib::PicturePaintKey(block.picture.pictureId, block.picture.editSteps)];
    if (const std::optional<pathlib::Document> drawing = pathlib::PictureDrawing(block.picture)) {
      // A set, so a picture placed several times in one drawing adds one to the plan for that
      // block. Pictures in hidden parts of the drawing are not planned.
      std::set<uint32_t> placed;
      drawing->ForEachVisible(drawing->rootId, MakePlacedPicturesVisitor(&*drawing, &placed));
      for (uint32_t picture : placed) ++(*plan)[picture];
    }
  }
  return count;
}

// The print and leftOut objects are kept as plain pointers and must outlive the returned source.
std::unique_ptr<typeset::BookPdfAssets> MakeExportPdfAssets(const CBrindlecastDoc& doc, PrintPictures* print,
                                                            std::map<uint32_t, bool>* leftOut) {
  return std::make_unique<PdfPictureSource>(doc, print, leftOut);
}

}  // namespace document
