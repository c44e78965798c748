// The document's Copy, Cut and Paste of whole blocks through the block
// clipboard.
#include <algorithm>
#include <map>

#include "document/BlockClipboard.h"
#include "document/BrindlecastDoc.h"
#include "document/PictureDrawings.h"

namespace {

// The result follows the book's order, not the order of blockIds: ids 7 and 3 come back as 3, 7 if
// block 3 stands first. Ids not in the book are skipped and a repeated id yields one block. The
// pointers lead into book.blocks, so they hold only until that vector changes.
std::vector<const BookBlock*> ListedBlocks(const BookData& book, const std::vector<uint32_t>& blockIds) {
  std::vector<const BookBlock*> blocks;
  for (const auto& block : book.blocks) {
    if (std::find(blockIds.begin(), blockIds.end(), block.id) != blockIds.end()) blocks.push_back(&block);
  }
  return blocks;
}

}  // namespace

bool CBrindlecastDoc::CopyBlocks(const std::vector<uint32_t>& blockIds, document::IBlockClipboard& clipboard) {
  const auto blocks = ListedBlocks(book, blockIds);
  if (blocks.empty()) return false;
  return clipboard.PutBlocks(document::EncodeBlockClipboard(blocks, pictures), document::BlockClipboardText(blocks));
}

bool CBrindlecastDoc::CutBlocks(const std::vector<uint32_t>& blockIds, document::IBlockClipboard& clipboard) {
  if (!AllowUserEdit()) return false;
  // Blocks that did not reach the clipboard are not deleted.
  if (!CopyBlocks(blockIds, clipboard)) return false;
  CommitPendingTextEdit();
  // Taken after the pending text is committed and before anything is removed, so it holds the book
  // as it stood just before the cut.
  DocSnapshot before = TakeSnapshot();
  const auto listed = [&](uint32_t id) { return std::find(blockIds.begin(), blockIds.end(), id) != blockIds.end(); };
  const auto first = std::find_if(book.blocks.begin(), book.blocks.end(), [&](const BookBlock& b) { return listed(b.id); });
  // Both neighbours are kept as ids, with 0 for none, because removing blocks would invalidate the
  // iterators. With blocks 1 to 5 and a cut of 2, 3 and 5, the previous id is 1 and the next is 4;
  // with a cut of 1 and 2 they are 0 and 3.
  const uint32_t previousId = first == book.blocks.begin() ? 0 : std::prev(first)->id;
  const auto next = std::find_if(first, book.blocks.end(), [&](const BookBlock& b) { return !listed(b.id); });
  const uint32_t nextId = next == book.blocks.end() ? 0 : next->id;
  RemoveBlocks(blockIds);
  // A selection outside the cut blocks stays where it is.
  if (listed(book.selectedBlockId)) {
    if (previousId != 0) {
      book.selectedBlockId = previousId;
    } else if (nextId != 0) {
      book.selectedBlockId = nextId;
    } else {
      // Reached only when every block was listed, so the choice falls on whatever RemoveBlocks
      // left, if anything.
      book.selectedBlockId = book.blocks.empty() ? 0 : book.blocks.front().id;
    }
  }
  RecordChange(std::move(before), HintBlockListChanged);
  return true;
}

bool CBrindlecastDoc::PasteBlocks(document::IBlockClipboard& clipboard) {
  if (!AllowUserEdit()) return false;
  const auto bytes = clipboard.GetBlocks();
  if (!bytes || bytes->empty()) return false;
  // The whole payload is read before the book is touched, so bad data
  // changes nothing.
  auto payload = document::DecodeBlockClipboard(*bytes);
  if (!payload) return false;

  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  // The handler below sets these two counters back itself, so their values are saved apart from
  // the snapshot.
  const uint32_t savedBlockId = nextBlockId, savedVersionId = nextVersionId;
  std::vector<uint32_t> addedPictures;
  uint32_t lastInserted = 0;
  try {
    uint32_t anchor = book.selectedBlockId;
    for (auto& entry : payload->blocks) {
      const BookBlock& read = entry.block;
      // Skipped before an id is taken, so a picture block without bytes uses up no number and
      // leaves the anchor alone.
      if (read.IsPicture() && (!entry.picture || entry.picture->bytes.empty())) continue;
      // Built field by field rather than copied whole: the payload's block, version and picture
      // ids may already be in use in this book.
      BookBlock block;
      block.id = nextBlockId++;
      block.kind = read.kind;
      block.paragraphStyle = read.paragraphStyle;
      block.note = read.note;
      block.structure = read.structure;
      block.numbered = read.numbered;
      if (read.IsPicture()) {
        PictureAsset& asset = *entry.picture;
        block.picture.pictureId = AddPicture(std::move(asset.bytes), asset.width, asset.height);
        addedPictures.push_back(block.picture.pictureId);
        block.picture.editSteps = read.picture.editSteps;
        // The drawing's pictures join the pool under new ids, and the
        // drawing is rewritten to name them. The block's own picture is
        // mapped too: a drawing may place its own picture again.
        std::map<uint32_t, uint32_t> newIds;
        if (read.picture.pictureId != 0) newIds[read.picture.pictureId] = block.picture.pictureId;
        for (auto& [oldId, extra] : entry.extraPictures) {
          if (extra.bytes.empty()) continue;
          const uint32_t id = AddPicture(std::move(extra.bytes), extra.width, extra.height);
          addedPictures.push_back(id);
          newIds[oldId] = id;
        }
        // A drawing from a newer format names pictures this document cannot
        // map, so it is not pasted.
        const auto drawing = document::ReadStoredScene(read.picture.annotations);
        if (drawing && !drawing->IsHeldBackRaw()) {
          // Needs the finished map: if the drawing names pictures 4 and 9, stored here as 21 and
          // 22, newIds holds 4 to 21 and 9 to 22.
          auto renumbered = document::RenumberScenePictures(drawing, newIds);
          if (!document::IsEmptyScene(renumbered)) block.picture.annotations = std::move(renumbered);
        }
        RefreshBlockThumbnail(block);
      } else {
        block.versions = read.versions;
        for (auto& version : block.versions) version.id = nextVersionId++;
        // Both indexes carry over unchanged because the versions keep their order; only their ids
        // are new.
        block.liveIndex = read.liveIndex;
        block.editIndex = read.editIndex;
      }
      lastInserted = block.id;
      // Looked up again for every block, since each insert shifts positions and may move the
      // vector's storage. An anchor at index 2 puts the block at index 3; with no anchor, or one
      // not found, it goes at the end.
      const int anchorIndex = anchor == 0 ? -1 : book.IndexOfBlock(anchor);
      const auto at = anchorIndex < 0 ? book.blocks.end() : book.blocks.begin() + anchorIndex + 1;
      book.blocks.insert(at, std::move(block));
      // The next block goes after this one, which keeps the payload's order: A and B pasted after
      // X give X, A, B.
      anchor = lastInserted;
    }
    // Still 0 when every entry was skipped; the selection then stays as it was.
    if (lastInserted != 0) book.selectedBlockId = lastInserted;
  } catch (...) {
    // Nothing half-pasted stays behind.
    RestoreSnapshot(before);
    nextBlockId = savedBlockId;
    nextVersionId = savedVersionId;
    for (uint32_t id : addedPictures) {
      pictures.erase(id);
      pictureCache.erase(id);
    }
    return false;
  }
  RecordChange(std::move(before), HintBlockListChanged);
  UpdateAllViews(HintCurrentBlockChanged);
  return true;
}
