// The document's picture pool and picture block operations: new pictures,
// edit steps, drawings, choosing another pool picture, e-ink preparation and
// the thumbnails of picture blocks.
#include <algorithm>
#include <climits>
#include <map>

#include "document/BrindlecastDoc.h"
#include "document/PictureDrawings.h"
#include "drawing/PannFormat.h"

namespace {

using document::IsEmptyScene;
using document::MakeSceneFromDrawing;
using document::ReadStoredScene;
using document::RescalePictureBlock;

// Changes the picture pool and the picture blocks that refer to it by id. Edits of a single block
// share one path: check permission and input, commit pending typing, take a snapshot, change the
// block, remake its thumbnail, push the snapshot as a step. Checks that can refuse come before the
// snapshot. Thumbnails can also be made outside the document: MakeThumbnailJob copies all that is
// needed, and TakeThumbnails accepts a result only where the block still matches what was copied.
constexpr char16_t kReplaceNewerDrawingQuestion[] =
    u"This picture's annotations were made by a newer version of Quillfern.\n\n"
    u"They cannot be shown or edited here, and have been kept in the file untouched. "
    u"Saving this change would replace them permanently.\n\nReplace them?";

// A drawing kept as the bytes of a newer drawing format: read-only here.
bool IsPreserved(const model::SharedAnnotationScene& scene) { return scene && scene->IsHeldBackRaw(); }

// The scene as the block will hold it: read through the drawing format (so
// the pictures it shows are known), none when empty. False when a drawing
// was given that cannot be stored and read back.
bool PrepareScene(model::SharedAnnotationScene& scene) {
  // No drawing is valid input: it removes the block's annotations.
  if (!scene || scene->rawBytes.empty()) {
    scene = nullptr;
    return true;
  }
  // These bytes cannot be checked by decoding, so they are accepted as they came.
  if (IsPreserved(scene)) return true;
  // Empty bytes were handled above, so null here means an unusable drawing and is refused rather
  // than treated as a removal.
  model::SharedAnnotationScene read = ReadStoredScene(scene);
  if (!read) return false;
  scene = IsEmptyScene(read) ? nullptr : std::move(read);
  return true;
}

void SetPictureScene(BlockPicture& picture, model::SharedAnnotationScene scene) {
  picture.annotations = IsEmptyScene(scene) ? nullptr : std::move(scene);
}

// Null for an unknown id and for a block that is no picture. Edits call it once to check and again
// after CommitPendingTextEdit, so that no block pointer is carried across that call.
BookBlock* PictureBlock(BookData& book, uint32_t blockId) {
  BookBlock* block = book.FindBlock(blockId);
  return block && block->IsPicture() ? block : nullptr;
}

}  // namespace

uint32_t CBrindlecastDoc::AddPicture(std::vector<uint8_t> bytes, int32_t width, int32_t height) {
  // Ids start at 1 because 0 stands for no picture: a counter of 0 or less gives id 1 and moves on
  // to 2.
  const auto id = static_cast<uint32_t>(std::max(nextPictureId, 1));
  nextPictureId = static_cast<int32_t>(id) + 1;
  // The cache uses the same ids, so an image left under this one would be shown in place of the
  // new bytes.
  pictureCache.erase(id);
  pictures[id] = PictureAsset{std::move(bytes), width, height};
  return id;
}

uint32_t CBrindlecastDoc::FindOrAddPicture(std::vector<uint8_t> bytes, int32_t width, int32_t height) {
  // Empty bytes match nothing and get their own entry, since two pictures without bytes need not
  // be the same one.
  if (!bytes.empty()) {
    for (const auto& [id, asset] : pictures) {
      // The sizes come first, so the bytes are compared only for likely matches.
      if (asset.width == width && asset.height == height && asset.bytes == bytes) return id;
    }
  }
  return AddPicture(std::move(bytes), width, height);
}

void CBrindlecastDoc::SetBlockPictureBytes(BookBlock& block, std::vector<uint8_t> bytes, int32_t width, int32_t height) {
  // Read before the id is replaced below. They stay 0 for a block without a pool picture, and
  // RescalePictureBlock then leaves the drawing at its size.
  int32_t oldWidth = 0, oldHeight = 0;
  if (const auto old = pictures.find(block.picture.pictureId); old != pictures.end()) {
    oldWidth = old->second.width;
    oldHeight = old->second.height;
  }
  // The bytes go in under a new id instead of over the old entry, because other blocks may still
  // show the old picture.
  block.picture.pictureId = AddPicture(std::move(bytes), width, height);
  RescalePictureBlock(block.picture, oldWidth, oldHeight, width, height);
}

void CBrindlecastDoc::RefreshBlockThumbnail(BookBlock& block) {
  const auto asset = pictures.find(block.picture.pictureId);
  if (block.picture.pictureId == 0 || asset == pictures.end()) return;
  // The whole pool is passed because the block's drawing can show further pictures from it.
  RebuildPictureThumbnail(block.picture, asset->second, pictureCache, {&pictures, EinkSetting()});
}

// Makes no thumbnail itself: it drops the old ones and sets the expected sizes, leaving the pixel
// work to thumbnail jobs.
void CBrindlecastDoc::LinkPictureBlocks() {
  for (BookBlock& block : book.blocks) {
    if (!block.IsPicture()) continue;
    const auto asset = pictures.find(block.picture.pictureId);
    if (block.picture.pictureId != 0 && asset != pictures.end()) MarkThumbnailDue(block.picture, asset->second);
  }
}

std::optional<ThumbnailJob> CBrindlecastDoc::MakeThumbnailJob(uint32_t blockId) const {
  const BookBlock* shown = book.FindBlock(blockId);
  if (!shown || !shown->IsPicture() || !shown->picture.ThumbnailDue()) return std::nullopt;
  const auto asset = pictures.find(shown->picture.pictureId);
  if (asset == pictures.end()) return std::nullopt;
  const uint32_t pictureId = asset->first;
  ThumbnailJob job;
  // Recorded together with the e-ink setting so that TakeThumbnails can tell whether the job is
  // out of date.
  job.contentGeneration = contentGeneration;
  job.asset = asset->second;
  job.eink = EinkSetting();
  job.blocks.emplace_back(blockId, shown->picture);
  // Other due blocks with the same picture join the job, so three blocks showing picture 7 need
  // one decoding instead of three.
  for (const BookBlock& block : book.blocks) {
    if (block.id != blockId && block.IsPicture() && block.picture.pictureId == pictureId &&
        block.picture.ThumbnailDue()) {
      job.blocks.emplace_back(block.id, block.picture);
    }
  }
  for (const auto& [id, picture] : job.blocks) {
    if (!picture.annotations) continue;
    // Pictures shown inside the drawings are copied as well, as the job cannot reach the pool; ids
    // not found there are skipped.
    for (uint32_t shownId : picture.annotations->pictureIds) {
      if (const auto found = pictures.find(shownId); found != pictures.end()) job.drawingPictures.insert(*found);
    }
  }
  return job;
}

std::vector<uint32_t> CBrindlecastDoc::TakeThumbnails(const ThumbnailJob& job) {
  std::vector<uint32_t> taken;
  const pathlib::EinkOutputSetting eink = EinkSetting();
  // A change of generation or e-ink setting makes every result stale, so the whole job is dropped.
  if (job.contentGeneration != contentGeneration || job.eink.enabled != eink.enabled || job.eink.type != eink.type) {
    return taken;
  }
  for (const auto& [id, made] : job.blocks) {
    BookBlock* block = book.FindBlock(id);
    if (!block || !block->IsPicture()) continue;
    BlockPicture& picture = block->picture;
    // Each block is judged alone: one that was edited or already served meanwhile is skipped, the
    // others are still taken. Annotations are compared by pointer, which detects edits because an
    // edit sets another scene object.
    if (!picture.ThumbnailDue() || picture.pictureId != made.pictureId || picture.editSteps != made.editSteps ||
        picture.annotations != made.annotations) {
      continue;
    }
    // A failed rebuild arrives as no bytes and 0 x 0, and that too replaces the expected size.
    picture.thumbnail = made.thumbnail;
    picture.thumbnailWidth = made.thumbnailWidth;
    picture.thumbnailHeight = made.thumbnailHeight;
    taken.push_back(id);
  }
  return taken;
}

pathlib::EinkOutputSetting CBrindlecastDoc::EinkSetting() const { return {book.einkEnabled, book.einkMode}; }

bool CBrindlecastDoc::SetBlockPicture(uint32_t blockId, std::vector<uint8_t> bytes, int32_t width, int32_t height,
                                      std::shared_ptr<const platform::RasterImage> shown) {
  if (!AllowUserEdit()) return false;
  if (!PictureBlock(book, blockId)) return false;
  CommitPendingTextEdit();
  // Taken after the commit and before the change: any earlier, it would lack the text just typed.
  DocSnapshot before = TakeSnapshot();
  BookBlock& block = *PictureBlock(book, blockId);
  SetBlockPictureBytes(block, std::move(bytes), width, height);
  // Must come after AddPicture, which clears the cache entry of the new id, and before the
  // refresh, which then finds the image and need not decode the bytes.
  if (shown) pictureCache[block.picture.pictureId] = std::move(shown);
  RefreshBlockThumbnail(block);
  PushSnapshotStep(std::move(before), blockId);
  return true;
}

bool CBrindlecastDoc::ReplacePicture(uint32_t blockId, std::vector<uint8_t> bytes, int32_t width, int32_t height,
                                     model::SharedAnnotationScene scene) {
  if (!AllowUserEdit()) return false;
  const BookBlock* found = PictureBlock(book, blockId);
  // A drawing from a newer version is never replaced without asking.
  if (!found || IsPreserved(found->picture.annotations)) return false;
  // Refused before anything is touched, so a bad drawing does not leave the block with only its
  // picture replaced.
  if (!PrepareScene(scene)) return false;
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  BookBlock& block = *PictureBlock(book, blockId);
  SetBlockPictureBytes(block, std::move(bytes), width, height);
  // Set after the bytes, because SetBlockPictureBytes scales the drawing the block holds; the new
  // scene is taken as drawn for the new picture and must not be scaled.
  SetPictureScene(block.picture, std::move(scene));
  RefreshBlockThumbnail(block);
  PushSnapshotStep(std::move(before), blockId);
  return true;
}

bool CBrindlecastDoc::SetBlockPictureEdits(uint32_t blockId, std::vector<PictureEditStep> edits) {
  if (!AllowUserEdit()) return false;
  if (!PictureBlock(book, blockId)) return false;
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  BookBlock& block = *PictureBlock(book, blockId);
  // The pool picture keeps its bytes: edits live on the block and take effect when the picture is
  // composed.
  block.picture.editSteps = std::move(edits);
  RefreshBlockThumbnail(block);
  PushSnapshotStep(std::move(before), blockId);
  return true;
}

bool CBrindlecastDoc::SetPictureAnnotations(uint32_t blockId, model::SharedAnnotationScene scene) {
  if (!AllowUserEdit()) return false;
  const BookBlock* found = PictureBlock(book, blockId);
  if (!found) return false;
  if (!PrepareScene(scene)) return false;
  // Asked last, so the user is not questioned about a drawing that would be refused anyway.
  // Without a host nobody can agree, and the newer drawing stays.
  if (IsPreserved(found->picture.annotations) &&
      !(host_ && host_->AskYesNoWarning(kReplaceNewerDrawingQuestion))) {
    return false;
  }
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  BookBlock& block = *PictureBlock(book, blockId);
  SetPictureScene(block.picture, std::move(scene));
  RefreshBlockThumbnail(block);
  PushSnapshotStep(std::move(before), blockId);
  return true;
}

bool CBrindlecastDoc::SetPictureDrawing(uint32_t blockId, const pathlib::Document& drawing) {
  auto scene = MakeSceneFromDrawing(drawing);
  // Only a failed encoding stops here; a drawing with just its root goes on as a null scene and
  // clears the annotations.
  if (!scene) return false;
  return SetPictureAnnotations(blockId, std::move(*scene));
}

std::vector<uint8_t> CBrindlecastDoc::EncodeAnnotationDocument(const pathlib::Document& drawing) const {
  std::vector<uint8_t> pann = pathlib::EncodePann(drawing);
  if (pann.empty()) return {};
  std::vector<pathlib::DrawingBundlePicture> embedded;
  // The pictures travel with the drawing because their ids have meaning only in this document's
  // pool. One that is not there or has no bytes is left out.
  for (uint32_t id : pathlib::CollectImagePictureKeys(drawing)) {
    const auto asset = pictures.find(id);
    if (asset == pictures.end() || asset->second.bytes.empty()) continue;
    embedded.push_back({id, static_cast<uint32_t>(asset->second.width), static_cast<uint32_t>(asset->second.height),
                        asset->second.bytes});
  }
  return pathlib::WriteDrawingBundle(pann, embedded);
}

bool CBrindlecastDoc::DecodeAnnotationDocument(const uint8_t* data, size_t size, pathlib::Document& drawing) {
  std::vector<uint8_t> pann;
  std::vector<pathlib::DrawingBundlePicture> embedded;
  bool isBundle = false;
  if (!pathlib::ReadDrawingBundle(data, size, pann, embedded, isBundle)) return false;
  // Decoded into a local, so `drawing` stays as it was on failure, and the pool is touched only
  // once both reads have succeeded.
  pathlib::Document decoded;
  if (!pathlib::DecodePann(pann.data(), pann.size(), decoded)) return false;
  std::map<uint32_t, uint32_t> newIds;
  for (auto& picture : embedded) {
    // The pool keeps sizes as signed 32-bit numbers; a larger value would not survive the cast
    // below.
    if (picture.bytes.empty() || picture.width == 0 || picture.height == 0 || picture.width > INT32_MAX ||
        picture.height > INT32_MAX) {
      continue;
    }
    // Bytes already in the pool are reused: if embedded picture 3 equals pool picture 12, key 3
    // maps to 12 and nothing is added.
    newIds[picture.key] = FindOrAddPicture(std::move(picture.bytes), static_cast<int32_t>(picture.width),
                                           static_cast<int32_t>(picture.height));
  }
  decoded.ForEach(decoded.rootId, [&](uint32_t id, const pathlib::AffineMatrix2D&) {
    if (auto* image = std::get_if<pathlib::ImageObject>(&decoded.GetNode(id).payload)) {
      const auto mapped = newIds.find(static_cast<uint32_t>(image->pictureKey));
      // A key without a usable embedded picture becomes 0; left alone, it would show whatever this
      // document has under that number.
      image->pictureKey = mapped == newIds.end() ? 0 : mapped->second;
    }
  });
  drawing = std::move(decoded);
  return true;
}

bool CBrindlecastDoc::SelectPoolPicture(uint32_t blockId, uint32_t pictureId) {
  if (!AllowUserEdit()) return false;
  const auto chosen = pictures.find(pictureId);
  if (!PictureBlock(book, blockId) || pictureId == 0 || chosen == pictures.end() || chosen->second.bytes.empty()) {
    return false;
  }
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  BookBlock& block = *PictureBlock(book, blockId);
  int32_t oldWidth = 0, oldHeight = 0;
  if (const auto old = pictures.find(block.picture.pictureId); old != pictures.end()) {
    oldWidth = old->second.width;
    oldHeight = old->second.height;
  }
  // Only the id changes, so blocks can share one pool entry; the old size had to be read first.
  block.picture.pictureId = pictureId;
  RescalePictureBlock(block.picture, oldWidth, oldHeight, chosen->second.width, chosen->second.height);
  RefreshBlockThumbnail(block);
  PushSnapshotStep(std::move(before), blockId);
  return true;
}

bool CBrindlecastDoc::PrepareImagesForEink(bool on) {
  if (!AllowUserEdit()) return false;
  // Already in the wanted state: success, but no step is recorded.
  if (on == book.einkEnabled) return true;
  // Pending typing is committed first, as for every other step.
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  book.einkEnabled = on;
  // Mode 0 becomes 1 when switching on, while a mode set earlier is kept; switching off leaves the
  // mode alone.
  if (on && book.einkMode == 0) book.einkMode = 1;
  // The present thumbnails were made under the other setting, so they are cleared and marked for
  // remaking.
  LinkPictureBlocks();
  RecordChange(std::move(before), HintRebuildAll);
  return true;
}
