// The outer document record, the checks that keep a loaded document's id
// counters ahead of every id in it, the modified flag and the views.
#include "document/BrindlecastDoc.h"

#include <algorithm>
#include <map>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "document/LegacyConversion.h"
#include "exchange/DocumentId.h"
#include "model/MeasureRanges.h"
#include "platform/Archive.h"

using platform::Archive;
using platform::ArchiveException;

namespace {

// A picture-asset record is at least its byte count, width and height.
constexpr size_t kMinPoolEntryBytes = 4 + 4 + 4 + 4;
// An entry of zeros is a sound empty picture, so the count has a limit of
// its own, far above the pictures of any book.
constexpr size_t kMaxPoolEntries = size_t{1} << 20;
// No later program will write a document record version near this; the
// first four bytes of a text file, a picture or an archive read as far more.
constexpr int32_t kHighestPlausibleRecordVersion = 1000;

// Raises the counters above every id the content holds, so a damaged or
// hand-made file can never hand out an id that is already in use.
void RaiseIdCounters(CBrindlecastDoc& doc) {
  uint32_t maxBlock = 0, maxVersion = 0, maxPicture = 0;
  for (const auto& block : doc.book.blocks) {
    maxBlock = std::max(maxBlock, block.id);
    for (const auto& version : block.versions) maxVersion = std::max(maxVersion, version.id);
    maxPicture = std::max(maxPicture, block.picture.pictureId);
  }
  if (!doc.pictures.empty()) maxPicture = std::max(maxPicture, doc.pictures.rbegin()->first);
  // Ids are u32 in the book; the counters never wrap to 0.
  auto above = [](uint32_t largest) { return largest == UINT32_MAX ? largest : largest + 1; };
  doc.nextBlockId = std::max(doc.nextBlockId, above(maxBlock));
  doc.nextVersionId = std::max(doc.nextVersionId, above(maxVersion));
  const uint32_t nextPicture = std::max<uint32_t>(static_cast<uint32_t>(std::max(doc.nextPictureId, 1)), above(maxPicture));
  doc.nextPictureId = static_cast<int32_t>(std::min<uint32_t>(nextPicture, INT32_MAX));
}

}  // namespace

void CBrindlecastDoc::Serialize(Archive& archive) {
  if (archive.IsStoring()) {
    Store(archive);
  } else {
    Load(archive);
  }
}

void CBrindlecastDoc::DropUnusedPictures(const std::vector<const BookData*>& otherBooks) {
  std::set<uint32_t> inUse;
  bool complete = PictureAssetIdsInUse(book, inUse);
  for (const BookData* other : otherBooks) complete = PictureAssetIdsInUse(*other, inUse) && complete;
  if (!complete) return;
  std::erase_if(pictures, [&](const auto& entry) { return !inUse.contains(entry.first); });
  std::erase_if(pictureCache, [&](const auto& entry) { return !pictures.contains(entry.first); });
}

std::vector<BookData> CBrindlecastDoc::PictureBooksOfSteps() const {
  // Only picture blocks name pool pictures, so each step's books are rebuilt
  // from those alone instead of materialising whole books.
  std::vector<BookData> books;
  auto add = [&](const DocSnapshot& snapshot) {
    BookData& pictureBook = books.emplace_back();
    for (const auto& block : snapshot.Blocks()) {
      if (!block->IsPicture()) continue;
      BookBlock& named = pictureBook.blocks.emplace_back();
      named.kind = kBlockPicture;
      named.picture.pictureId = block->picture.pictureId;
      named.picture.annotations = block->picture.annotations;
    }
  };
  for (const auto* stack : {&undoSteps_, &redoSteps_}) {
    for (const auto& step : *stack) {
      if (step.kind != kUndoSnapshot) continue;
      add(step.before);
      add(step.after);
    }
  }
  return books;
}

void CBrindlecastDoc::SetModifiedFlag(bool modified) {
  modified_ = modified;
  if (modified) dirtySinceAutosave = true;
}

void CBrindlecastDoc::AddView(document::IDocumentView* view) {
  if (std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void CBrindlecastDoc::RemoveView(document::IDocumentView* view) { std::erase(views_, view); }

void CBrindlecastDoc::UpdateAllViews(DocumentUpdateHint hint, uint32_t blockId, const BlockStructureUpdateHint* structure) {
  // A copy, so a view may remove itself while it is told.
  const auto views = views_;
  for (auto* view : views) view->OnDocumentUpdate(hint, blockId, structure);
}

void CBrindlecastDoc::Store(Archive& archive) {
  if (documentId == 0) documentId = exchange::NewDocumentId();
  archive.WriteI32(kOuterRecordVersion);
  archive.WriteI32(static_cast<int32_t>(nextBlockId));
  archive.WriteI32(static_cast<int32_t>(nextVersionId));
  const std::vector<BookData> stepBooks = PictureBooksOfSteps();
  std::vector<const BookData*> otherBooks;
  for (const auto& stepBook : stepBooks) otherBooks.push_back(&stepBook);
  DropUnusedPictures(otherBooks);
  archive.WriteI32(nextPictureId);
  archive.WriteI32(static_cast<int32_t>(pictures.size()));
  for (auto& [id, asset] : pictures) {
    archive.WriteI32(static_cast<int32_t>(id));
    asset.Serialize(archive);
  }
  book.Serialize(archive);
  archive.WriteU64(documentId);
  exchange::SerializeExportRecords(archive, exportRecords);
}

void CBrindlecastDoc::CheckRecordVersion(int32_t version) {
  if (version < 1) throw ArchiveException(ArchiveException::kBadSchema, "Bad document record version " + std::to_string(version) + ".");
  if (version > kHighestPlausibleRecordVersion) {
    throw ArchiveException(ArchiveException::kForeignData,
                           "Not a document: its first four bytes read as record version " + std::to_string(version) + ".");
  }
  if (version > kOuterRecordVersion) {
    throw ArchiveException(ArchiveException::kNewerVersion,
                           "The document was saved by a newer version (" + std::to_string(version) + ").");
  }
}

void CBrindlecastDoc::Load(Archive& archive) {
  // Everything is read into a fresh document first; the content is replaced
  // only once the whole record has been read.
  CBrindlecastDoc read;
  const int32_t version = archive.ReadI32();
  CheckRecordVersion(version);
  read.nextBlockId = static_cast<uint32_t>(archive.ReadI32());
  read.nextVersionId = static_cast<uint32_t>(archive.ReadI32());
  // Pictures of the file that this document already holds (the book read
  // again, or saved under another name and opened) are compared as they are
  // read and taken over once the whole record is read, rather than held
  // twice meanwhile: new id, and the id of the same bytes here.
  std::map<uint32_t, uint32_t> heldAlready;
  if (version > 1) {
    std::multimap<size_t, uint32_t> heldBySize;
    for (const auto& [id, asset] : pictures) {
      if (!asset.bytes.empty()) heldBySize.emplace(asset.bytes.size(), id);
    }
    read.nextPictureId = archive.ReadI32();
    const size_t count = archive.ReadCount(kMinPoolEntryBytes, kMaxPoolEntries);
    for (size_t i = 0; i < count; ++i) {
      const auto id = static_cast<uint32_t>(archive.ReadI32());
      PictureAsset asset;
      uint32_t heldId = 0;
      const bool same = asset.LoadExpecting(archive, [&](size_t size) {
        // The picture of the same id first: the same book read again has
        // the same ids, and several pictures may be of one size.
        heldId = id;
        if (const auto held = pictures.find(id); held == pictures.end() || held->second.bytes.size() != size) {
          const auto bySize = heldBySize.find(size);
          heldId = bySize != heldBySize.end() ? bySize->second : 0;
        }
        return heldId != 0 ? std::span<const uint8_t>(pictures.at(heldId).bytes) : std::span<const uint8_t>();
      });
      // A repeated id keeps the last entry.
      if (same) {
        heldAlready[id] = heldId;
      } else {
        heldAlready.erase(id);
      }
      read.pictures[id] = std::move(asset);
    }
  }
  read.book.Serialize(archive);
  const bool pageReset = model::GiveRoomForText(read.book.pageLayout);
  if (version > 2) {
    read.documentId = archive.ReadU64();
    exchange::SerializeExportRecords(archive, read.exportRecords);
  }
  if (read.documentId == 0) read.documentId = exchange::NewDocumentId();
  RaiseIdCounters(read);
  // Bytes held once may stand for several entries of the file: those are
  // copied first, so that nothing can fail once the held bytes move.
  std::set<uint32_t> taken;
  for (const auto& [id, heldId] : heldAlready) {
    if (!taken.insert(heldId).second) read.pictures.at(id).bytes = pictures.at(heldId).bytes;
  }
  for (const auto& [id, heldId] : heldAlready) {
    std::vector<uint8_t>& bytes = read.pictures.at(id).bytes;
    if (bytes.empty()) bytes = std::move(pictures.at(heldId).bytes);
  }

  book = std::move(read.book);
  nextBlockId = read.nextBlockId;
  nextVersionId = read.nextVersionId;
  pictures = std::move(read.pictures);
  nextPictureId = read.nextPictureId;
  documentId = read.documentId;
  exportRecords = std::move(read.exportRecords);
  pictureCache.clear();
  convertedOnLoad = false;
  pageLayoutReset = pageReset;
  ClearUndoHistory();
  ++contentGeneration;
  // Older files become current books; then the picture blocks get their
  // thumbnails from the pool.
  document::RunAfterLoadSteps(*this, legacyQuoteNormalization);
  LinkPictureBlocks();
}
