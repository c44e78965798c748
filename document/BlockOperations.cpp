// The document's block operations: new blocks, insert, move, duplicate,
// reorder and delete, notes, paragraph styles, structure kinds and the
// chapter commands built on them.
#include <algorithm>

#include "document/BrindlecastDoc.h"
#include "document/ChapterDetection.h"
#include "model/ChapterList.h"

namespace {

// Takes the block by value and moves it in, so callers must read its id beforehand. An id that is
// not found (index below 0) appends; both callers check the id first, so that happens only when
// the book is empty.
void InsertAfter(BookData& book, uint32_t afterId, BookBlock block) {
  const int index = book.IndexOfBlock(afterId);
  const auto at = index < 0 ? book.blocks.end() : book.blocks.begin() + index + 1;
  book.blocks.insert(at, std::move(block));
}

// A linear search that ignores the order of `ids`; the bulk commands run it once per block, so
// their cost grows with blocks times listed ids.
bool Listed(const std::vector<uint32_t>& ids, uint32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

// Draws a block id and a version id from the document's counters but leaves the book's block list
// alone. The caller places the block and records the change.
BookBlock CBrindlecastDoc::NewTextBlock(std::u16string text, std::u16string note) {
  BookBlock block;
  block.id = nextBlockId++;
  block.note = std::move(note);
  BlockVersion& version = block.versions.emplace_back();
  version.id = nextVersionId++;
  version.SetText(std::move(text));
  return block;
}

// With empty bytes the block gets the picture kind but no pool picture and no thumbnail, and width
// and height go unused. Unlike a text block it is given no version here, so code that reads
// versions must expect an empty list.
BookBlock CBrindlecastDoc::NewPictureBlock(std::vector<uint8_t> bytes, int32_t width, int32_t height) {
  BookBlock block;
  block.id = nextBlockId++;
  block.kind = kBlockPicture;
  if (!bytes.empty()) {
    block.picture.pictureId = AddPicture(std::move(bytes), width, height);
    RefreshBlockThumbnail(block);
  }
  return block;
}

// Id 0 means "after the last block". The kind and structure are laid over an ordinary text block,
// so whatever the kind, the block starts with one version holding `text`.
bool CBrindlecastDoc::AddBlockOfKind(uint32_t afterId, uint32_t kind, std::u16string text, std::u16string note,
                                     uint8_t structure) {
  if (!AllowUserEdit()) return false;
  if (afterId == 0 && !book.blocks.empty()) afterId = book.blocks.back().id;
  // An id that is neither 0 nor in the book is refused before anything changes, so InsertAfter's
  // append is never reached by a stale id.
  if (afterId != 0 && !book.FindBlock(afterId)) return false;
  CommitPendingTextEdit();
  // Taken once pending typing is committed and before the new block goes in, so the step covers
  // the insertion alone.
  DocSnapshot before = TakeSnapshot();
  BookBlock block = NewTextBlock(std::move(text), {});
  block.kind = kind;
  block.note = std::move(note);
  // Zero leaves the structure a new BookBlock starts with.
  if (structure != 0) block.structure = structure;
  // The id is read here because the next line moves the block away.
  book.selectedBlockId = block.id;
  InsertAfter(book, afterId, std::move(block));
  RecordChange(std::move(before), HintBlockListChanged);
  return true;
}

bool CBrindlecastDoc::InsertEmptyBlockAfter(uint32_t blockId) { return AddBlockOfKind(blockId, kBlockText, {}, {}, 0); }

// Works only on an empty book; once there is a block, callers need InsertEmptyBlockAfter or
// another insert.
bool CBrindlecastDoc::AddFirstBlock() {
  if (!AllowUserEdit()) return false;
  if (!book.blocks.empty()) return false;
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  book.blocks.push_back(NewTextBlock({}, {}));
  book.selectedBlockId = book.blocks.back().id;
  RecordChange(std::move(before), HintBlockListChanged);
  return true;
}

// The caller brings the snapshot, so whatever it changed in the document while preparing the block
// falls into the same step. Nothing here commits pending typing, so that has to happen before the
// caller takes `before`. When this returns false, no step is recorded and the snapshot is dropped.
bool CBrindlecastDoc::InsertPreparedBlock(uint32_t afterId, BookBlock block, DocSnapshot before) {
  if (!AllowUserEdit()) return false;
  if (afterId == 0 && !book.blocks.empty()) afterId = book.blocks.back().id;
  if (afterId != 0 && !book.FindBlock(afterId)) return false;
  book.selectedBlockId = block.id;
  InsertAfter(book, afterId, std::move(block));
  RecordChange(std::move(before), HintBlockListChanged);
  return true;
}

bool CBrindlecastDoc::InsertTitlePageBlock(std::u16string text, std::u16string note) {
  if (!AllowUserEdit()) return false;
  // With no blocks, front and end are the same place, so the general insert does the work.
  // Otherwise it cannot be used, because its id 0 means the end and a title page goes to the
  // front.
  if (book.blocks.empty()) return AddBlockOfKind(0, kBlockText, std::move(text), std::move(note), kStructureTitlePage);
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  BookBlock block = NewTextBlock(std::move(text), std::move(note));
  block.structure = kStructureTitlePage;
  book.selectedBlockId = block.id;
  book.blocks.insert(book.blocks.begin(), std::move(block));
  RecordChange(std::move(before), HintBlockListChanged);
  return true;
}

// Keeps to one title page: if a block already has that structure, it is selected and nothing is
// inserted or rewritten, even when title or author differ from its text.
void CBrindlecastDoc::InsertTitlePage(std::u16string_view title, std::u16string_view author) {
  if (!AllowUserEdit()) return;
  for (const auto& block : book.blocks) {
    if (block.structure != kStructureTitlePage) continue;
    SelectBlock(block.id);
    return;
  }
  std::u16string text = u"# ";
  text += title.empty() ? u"Book Title" : title;
  text += u"\n*Subtitle*\n\nby ";
  text += author.empty() ? u"Author Name" : author;
  text += u"\n<!-- foot -->\nPublisher\nCity, Year";
  InsertTitlePageBlock(std::move(text), {});
}

// `position` is a gap in the list as it stands before the move, from 0 to the block count; larger
// values mean the end. With A B C D, moving A to position 3 lowers the target to 2, and inserting
// into B C D gives B C A D.
bool CBrindlecastDoc::MoveBlock(uint32_t blockId, size_t position) {
  if (!AllowUserEdit()) return false;
  const int found = book.IndexOfBlock(blockId);
  if (found < 0) return false;
  const auto index = static_cast<size_t>(found);
  size_t target = std::min(position, book.blocks.size());
  if (index < target) --target;  // the block's own removal shifts the rest
  // Both gaps beside the block lead here: for the block at index 1, positions 1 and 2 both give
  // target 1. That counts as success but records no step and leaves the selection alone.
  if (target == index) return true;
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  BookBlock moving = std::move(book.blocks[index]);
  book.blocks.erase(book.blocks.begin() + found);
  book.blocks.insert(book.blocks.begin() + static_cast<ptrdiff_t>(target), std::move(moving));
  book.selectedBlockId = blockId;
  RecordChange(std::move(before), HintBlockListChanged);
  return true;
}

// The copy keeps all versions, the note and the structure, and a picture block's copy names the
// same pool picture. `position` is a gap in the current list, and values past the end append.
bool CBrindlecastDoc::DuplicateBlock(uint32_t blockId, size_t position) {
  if (!AllowUserEdit()) return false;
  const BookBlock* source = book.FindBlock(blockId);
  if (!source) return false;
  BookBlock copy = *source;
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  copy.id = nextBlockId++;
  // Versions need ids of their own because ignored quote findings and quote fixes are looked up by
  // version id; a shared id would make them apply to both blocks.
  for (auto& version : copy.versions) version.id = nextVersionId++;
  const size_t at = std::min(position, book.blocks.size());
  book.selectedBlockId = copy.id;
  book.blocks.insert(book.blocks.begin() + static_cast<ptrdiff_t>(at), std::move(copy));
  RecordChange(std::move(before), HintBlockListChanged);
  return true;
}

// Gathers the listed blocks behind the target in their book order, not in the order of `blockIds`.
// With A B C D, ids D, A and target B, the moving blocks are A D and the staying ones B C, which
// gives B A D C. A target that is itself listed is refused, since it would not be among the
// staying blocks.
void CBrindlecastDoc::ReorderBlocks(const std::vector<uint32_t>& blockIds, uint32_t targetId) {
  if (!AllowUserEdit()) return;
  if (blockIds.empty() || Listed(blockIds, targetId)) return;
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  std::vector<BookBlock> moving, staying;
  // Empties the book's blocks into the two lists, so from here until `staying` is moved back,
  // book.blocks holds only moved-from blocks and must not be read.
  for (auto& block : book.blocks) (Listed(blockIds, block.id) ? moving : staying).push_back(std::move(block));
  const int targetIndex = targetId == 0 ? -1 : [&] {
    for (size_t i = 0; i < staying.size(); ++i) {
      if (staying[i].id == targetId) return static_cast<int>(i);
    }
    return -1;
  }();
  // Target 0 puts the moved blocks at the front, and so does an id not found among the staying
  // blocks.
  const size_t at = targetIndex < 0 ? 0 : static_cast<size_t>(targetIndex) + 1;
  if (!moving.empty()) book.selectedBlockId = moving.front().id;
  staying.insert(staying.begin() + static_cast<ptrdiff_t>(at), std::make_move_iterator(moving.begin()),
                 std::make_move_iterator(moving.end()));
  book.blocks = std::move(staying);
  RecordChange(std::move(before), HintBlockListChanged);
}

bool CBrindlecastDoc::DeleteBlock(uint32_t blockId) {
  if (!AllowUserEdit()) return false;
  const int index = book.IndexOfBlock(blockId);
  if (index < 0) return false;
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  book.blocks.erase(book.blocks.begin() + index);
  if (book.blocks.empty()) {
    book.selectedBlockId = 0;
  } else {
    // Selects the block that slid into the gap, or the new last one. Deleting index 1 of A B C
    // selects C; deleting index 2 gives min(2, 1) = 1, which is B.
    book.selectedBlockId = book.blocks[std::min<size_t>(static_cast<size_t>(index), book.blocks.size() - 1)].id;
  }
  RecordChange(std::move(before), HintBlockListChanged);
  return true;
}

// Only the bare removal: it takes no snapshot, leaves the selection as it is and tells no view.
// The caller has to do these around it, as DeleteBlocks does.
void CBrindlecastDoc::RemoveBlocks(const std::vector<uint32_t>& blockIds) {
  std::erase_if(book.blocks, [&](const BookBlock& block) { return Listed(blockIds, block.id); });
}

void CBrindlecastDoc::DeleteBlocks(const std::vector<uint32_t>& blockIds) {
  if (!AllowUserEdit()) return;
  if (blockIds.empty()) return;
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  RemoveBlocks(blockIds);
  // The selection moves only if its block was listed; it then goes to the first remaining block,
  // or to 0 in an empty book.
  if (Listed(blockIds, book.selectedBlockId)) book.selectedBlockId = book.blocks.empty() ? 0 : book.blocks.front().id;
  RecordChange(std::move(before), HintBlockListChanged);
}

bool CBrindlecastDoc::SetBlockNote(uint32_t blockId, std::u16string note) {
  if (!AllowUserEdit()) return false;
  // Id 0 stands for no block, so the note's quotes are conformed as a text on its own, without
  // carry-in from the book's paragraphs. Doing this before the comparison below means a note that
  // differs only in quote style counts as unchanged.
  note = ConformQuotesForBlock(0, note);
  const BookBlock* block = book.FindBlock(blockId);
  if (!block) return false;
  if (block->note == note) return true;
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  book.FindBlock(blockId)->note = std::move(note);
  book.selectedBlockId = blockId;
  RecordChange(std::move(before), HintBlockChanged, blockId);
  return true;
}

uint32_t CBrindlecastDoc::RemoveAllNotes() {
  if (!AllowUserEdit()) return 0;
  // Counted first so that a book without notes gets no empty undo step; the count is also the
  // result.
  const auto count = static_cast<uint32_t>(
      std::count_if(book.blocks.begin(), book.blocks.end(), [](const BookBlock& block) { return !block.note.empty(); }));
  if (count == 0) return 0;
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  for (auto& block : book.blocks) block.note.clear();
  RecordChange(std::move(before), HintChaptersChanged);
  return count;
}

bool CBrindlecastDoc::SetParagraphStyle(uint32_t blockId, int32_t style) {
  if (!AllowUserEdit()) return false;
  const BookBlock* block = book.FindBlock(blockId);
  if (!block) return false;
  if (block->paragraphStyle == style) return true;
  // Pending typing is committed first, as for every other step, so an Undo
  // of the style can never bring typed text back after a full undo.
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  book.FindBlock(blockId)->paragraphStyle = style;
  book.selectedBlockId = blockId;
  RecordChange(std::move(before), HintBlockChanged, blockId);
  return true;
}

bool CBrindlecastDoc::SetStructureKind(uint32_t blockId, uint8_t structure) {
  if (!AllowUserEdit()) return false;
  const BookBlock* block = book.FindBlock(blockId);
  if (!block) return false;
  if (block->structure == structure) return true;
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  // Looked up afresh after the commit and the snapshot rather than through the earlier pointer,
  // which is const and served only for the checks.
  book.FindBlock(blockId)->structure = structure;
  book.selectedBlockId = blockId;
  RecordChange(std::move(before), HintChaptersChanged);
  return true;
}

// The plan names blocks by index. An empty plan returns false without a step but still shows its
// message, so the user learns why nothing happened.
bool CBrindlecastDoc::SetChapters(int level) {
  if (!AllowUserEdit()) return false;
  const auto plan = document::PlanSetChapters(model::BuildBlockOutline(book), level);
  const std::u16string message = document::SetChaptersResultMessage(plan);
  if (plan.promote.empty() && plan.demote.empty()) {
    if (host_ && !message.empty()) host_->ShowStatus(message);
    return false;
  }
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  for (size_t index : plan.promote) {
    // An index past the end is passed over. Only the structure changes, so no index in the plan
    // shifts while the two loops run.
    if (index < book.blocks.size()) book.blocks[index].structure = kStructureChapter;
  }
  for (size_t index : plan.demote) {
    if (index < book.blocks.size()) book.blocks[index].structure = kStructureBody;
  }
  RecordChange(std::move(before), HintChaptersChanged);
  if (host_ && !message.empty()) host_->ShowStatus(message);
  return true;
}

// Returns the new block's id, or 0 when nothing was inserted. Inserting at the found index pushes
// the given block and all after it back by one.
uint32_t CBrindlecastDoc::InsertChapterHeadingBefore(uint32_t blockId) {
  if (!AllowUserEdit()) return 0;
  const int index = book.IndexOfBlock(blockId);
  if (index < 0) return 0;
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  BookBlock block = NewTextBlock(u"Chapter", {});
  block.structure = kStructureChapter;
  const uint32_t newId = block.id;
  book.blocks.insert(book.blocks.begin() + index, std::move(block));
  book.selectedBlockId = newId;
  RecordChange(std::move(before), HintBlockListChanged);
  return newId;
}
