// The publish preview's pictures, drawn as they print on the preview worker.
#include "document/PreviewPictures.h"

#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "blockview/PageDivisionRequest.h"
#include "document/BrindlecastDoc.h"
#include "document/DocumentCallbacks.h"
#include "drawing/PictureCompositing.h"

namespace document {
namespace {

// The JPEG quality of printed pictures, as Publish to PDF embeds them.
constexpr int kPrintJpegQuality = 95;

class PrintedPictureSource final : public typeset::PreviewPictureSource {
 public:
  struct Job {
    std::shared_ptr<const std::vector<uint8_t>> bytes;  // the pool picture
    BlockPicture picture;
  };

  PrintedPictureSource(std::unordered_map<uint32_t, Job> jobs, PicturePool pool, pathlib::EinkOutputSetting eink)
      : jobs_(std::move(jobs)), pool_(std::move(pool)), eink_(eink) {}

  std::shared_ptr<const std::string> PictureOf(uint32_t blockId) const override {
    const auto job = jobs_.find(blockId);
    if (job == jobs_.end()) return nullptr;
    // One lock for the whole drawing: the preview has one worker, and a
    // second build asking for the same picture waits for it rather than
    // drawing it again.
    std::lock_guard lock(mutex_);
    if (const auto done = drawn_.find(blockId); done != drawn_.end()) return done->second;
    std::shared_ptr<const std::string> encoded;
    const pathlib::ComposedPicture composed =
        pathlib::ComposePrintedPicture(*job->second.bytes, job->second.picture, pool_, eink_);
    if (composed.ok()) {
      const platform::EncodeResult jpeg = platform::EncodeJpeg(composed.image, kPrintJpegQuality);
      if (jpeg.ok()) encoded = std::make_shared<const std::string>(jpeg.bytes.begin(), jpeg.bytes.end());
    }
    drawn_[blockId] = encoded;
    return encoded;
  }

 private:
  const std::unordered_map<uint32_t, Job> jobs_;
  const PicturePool pool_;
  const pathlib::EinkOutputSetting eink_;
  mutable std::mutex mutex_;
  mutable std::unordered_map<uint32_t, std::shared_ptr<const std::string>> drawn_;
};

}  // namespace

publish::PreviewPictures PreviewPicturesOf(const BookData& snapshot, const CBrindlecastDoc& doc) {
  std::unordered_map<uint32_t, blockview::PictureSize> sizes;
  std::vector<char16_t> letters;
  blockview::CopyPicturesForSnapshot(snapshot, doc.pictures, sizes, letters);
  publish::PreviewPictures pictures;
  std::unordered_map<uint32_t, PrintedPictureSource::Job> jobs;
  std::unordered_map<uint32_t, std::shared_ptr<const std::vector<uint8_t>>> copied;  // by picture id, once each
  std::unordered_set<uint32_t> shown;  // pictures the drawings place
  for (const auto& [id, size] : sizes) {
    pictures.sizes[id] = {size.width, size.height};
    // The document's own block: a snapshot for typesetting leaves the
    // drawing out.
    const BookBlock* block = doc.book.FindBlock(id);
    if (!block || !block->IsPicture()) continue;
    const auto found = doc.pictures.find(block->picture.pictureId);
    if (found == doc.pictures.end() || found->second.bytes.empty()) continue;
    auto& bytes = copied[found->first];
    if (!bytes) bytes = std::make_shared<const std::vector<uint8_t>>(found->second.bytes);
    jobs[id] = {bytes, block->picture};
    if (const std::optional<pathlib::Document> drawing = pathlib::PictureDrawing(block->picture)) {
      drawing->ForEach(drawing->rootId, MakePictureIdsInUseVisitor(&*drawing, &shown));
    }
  }
  PicturePool pool;
  for (uint32_t id : shown) {
    if (const auto found = doc.pictures.find(id); found != doc.pictures.end()) pool.insert(*found);
  }
  pictures.source = std::make_shared<const PrintedPictureSource>(std::move(jobs), std::move(pool), doc.EinkSetting());
  return pictures;
}

}  // namespace document
