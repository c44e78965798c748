// Undo and redo of the document: snapshots that share unchanged blocks, the
// two stacks, coalesced typing, and the block whose text an undo animates.
#include <algorithm>

#include "document/BrindlecastDoc.h"

namespace {

// Keeps the document's undo and redo history and moves the book along it. A step holds either two
// whole-book snapshots or one small change to a single block, and recording a new one clears the
// redo stack. Undo and Redo deal with typing not yet recorded, then hand one step to ApplyStep,
// which writes its old or new values into the book, moves it to the other stack and refreshes the
// views. Snapshot commands call TakeSnapshot before changing the book and RecordChange after it.
// snapshotBlocks_ and lastBlockList_ carry the sharing of blocks from one snapshot to the next.
document::IVersionAnimation* g_versionAnimation = nullptr;

// The text a block shows, or null for a picture block, a block without
// versions or one whose live index is not valid.
const model::SharedText* ShownText(const BookBlock& block) {
  if (block.IsPicture() || block.liveIndex >= block.versions.size()) return nullptr;
  return &block.versions[block.liveIndex].text;
}

// Two blocks that both show no text count as equal; one with text against one without counts as
// different.
bool ShownTextsDiffer(const BookBlock& a, const BookBlock& b) {
  const auto* textA = ShownText(a);
  const auto* textB = ShownText(b);
  if (!textA || !textB) return (textA == nullptr) != (textB == nullptr);
  return !(*textA == *textB);
}

}  // namespace

namespace document {

// The pointer is stored without taking ownership, so the object must outlive its use here. Null
// turns the animation off, because ApplyStep tests for it.
void SetVersionAnimation(IVersionAnimation* animation) { g_versionAnimation = animation; }
IVersionAnimation* CurrentVersionAnimation() { return g_versionAnimation; }

}  // namespace document

const SharedBlockList& DocSnapshot::Blocks() const {
  // Stands in for a snapshot that holds no list; being static, it keeps the returned reference
  // valid.
  static const SharedBlockList none;
  return blocks ? *blocks : none;
}

BookData DocSnapshot::Book() const {
  BookData book = settings;
  book.blocks.reserve(Blocks().size());
  // Copies each block by value, so the book can be edited without touching the immutable blocks
  // that other snapshots share.
  for (const auto& block : Blocks()) book.blocks.push_back(*block);
  return book;
}

DocSnapshot CBrindlecastDoc::TakeSnapshot() {
  DocSnapshot snapshot;
  // Copy every book member but the blocks, which are shared below.
  std::vector<BookBlock> blocks;
  // Takes the blocks out so that copying the book copies only its other members. The book has no
  // blocks until the second swap, so the failure path must swap them back too.
  blocks.swap(book.blocks);
  try {
    snapshot.settings = book;
  } catch (...) {
    blocks.swap(book.blocks);
    throw;
  }
  blocks.swap(book.blocks);

  std::unordered_map<uint32_t, std::shared_ptr<const BookBlock>> shared;
  shared.reserve(book.blocks.size());
  SharedBlockList list;
  list.reserve(book.blocks.size());
  for (const auto& block : book.blocks) {
    const auto previous = snapshotBlocks_.find(block.id);
    // An equal block reuses the copy made by the last snapshot, found by id. In a book of 200
    // blocks with one edited, 199 pointers are reused and one block is copied.
    auto copy = previous != snapshotBlocks_.end() && *previous->second == block ? previous->second
                                                                                 : std::make_shared<const BookBlock>(block);
    shared.emplace(block.id, copy);
    list.push_back(std::move(copy));
  }
  // The new map names only blocks now in the book, so the copy of a deleted block lives on only
  // while some snapshot holds it.
  snapshotBlocks_ = std::move(shared);
  // This compares pointers, not block contents, which is enough because unchanged blocks received
  // their earlier pointer above. A moved, added, removed or edited block gives a new list.
  if (!lastBlockList_ || *lastBlockList_ != list) lastBlockList_ = std::make_shared<const SharedBlockList>(std::move(list));
  snapshot.blocks = lastBlockList_;
  snapshot.nextBlockId = nextBlockId;
  snapshot.nextVersionId = nextVersionId;
  return snapshot;
}

void CBrindlecastDoc::RestoreSnapshot(const DocSnapshot& snapshot) {
  book = snapshot.Book();
  // Refills the cache with the restored copies, so the next snapshot shares blocks with this one
  // instead of copying them all.
  snapshotBlocks_.clear();
  for (const auto& block : snapshot.Blocks()) snapshotBlocks_.emplace(block->id, block);
  lastBlockList_ = snapshot.blocks;
  // Ids are never handed out twice, so the counters never go back.
  nextBlockId = std::max(nextBlockId, snapshot.nextBlockId);
  nextVersionId = std::max(nextVersionId, snapshot.nextVersionId);
  // Snapshots keep each block's thumbnail; only a block that never had one
  // and is not waiting to be shown for it is made now.
  for (auto& block : book.blocks) {
    if (block.IsPicture() && block.picture.ThumbnailMissing()) RefreshBlockThumbnail(block);
  }
}

void CBrindlecastDoc::PushUndo(UndoStep step) {
  // While recording is off the step is dropped and both stacks stay as they are.
  if (recordingSuppressed_) return;
  undoSteps_.push_back(std::move(step));
  if (undoSteps_.size() > kMaxUndoSteps) undoSteps_.erase(undoSteps_.begin());
  // The redo steps started from a state that the new change has replaced, so they no longer fit
  // the book.
  redoSteps_.clear();
}

void CBrindlecastDoc::ClearUndoHistory() {
  undoSteps_.clear();
  redoSteps_.clear();
  // Pending typing is forgotten here without becoming a step.
  ClearPendingTextEdit();
  snapshotBlocks_.clear();
  lastBlockList_.reset();
}

bool CBrindlecastDoc::PendingEditChanged() const {
  if (!pendingTextEdit.active) return false;
  const BookBlock* block = book.FindBlock(pendingTextEdit.blockId);
  if (!block || pendingTextEdit.versionIndex >= block->versions.size()) return false;
  return !(block->versions[pendingTextEdit.versionIndex].text == pendingTextEdit.baseline);
}

bool CBrindlecastDoc::CommitPendingTextEdit() {
  if (!pendingTextEdit.active) return false;
  // The record is taken out and cleared before any check, so it is used up even when its block has
  // gone or its text is unchanged, and cannot be committed twice.
  const PendingTextEdit pending = std::move(pendingTextEdit);
  ClearPendingTextEdit();
  const BookBlock* block = book.FindBlock(pending.blockId);
  if (!block || pending.versionIndex >= block->versions.size()) return false;
  const auto& current = block->versions[pending.versionIndex].text;
  // Typing that ends at the text it started from leaves no step.
  if (current == pending.baseline) return false;
  UndoStep step;
  step.kind = kUndoVersionText;
  step.blockId = pending.blockId;
  step.versionIndex = pending.versionIndex;
  step.oldText = pending.baseline;
  step.newText = current;
  PushUndo(std::move(step));
  return true;
}

void CBrindlecastDoc::LoadPendingTextEdit(uint32_t blockId, uint32_t versionIndex) {
  // Keeps the baseline when the same version is loaded again. Taking it anew in mid-typing would
  // make Undo return to half-typed text.
  if (pendingTextEdit.active && pendingTextEdit.blockId == blockId && pendingTextEdit.versionIndex == versionIndex) return;
  // Typing in another version is recorded before the record moves on, so it
  // can never be lost from the history.
  CommitPendingTextEdit();
  const BookBlock* block = book.FindBlock(blockId);
  if (blockId == 0 || !block || versionIndex >= block->versions.size()) return;
  pendingTextEdit.active = true;
  pendingTextEdit.blockId = blockId;
  pendingTextEdit.versionIndex = versionIndex;
  pendingTextEdit.baseline = block->versions[versionIndex].text;
}

PageSetup CBrindlecastDoc::EffectivePageSetup() const {
  return MakePageSetup(book.pageLayout, book.printStyle, book.justify, book.hyphenate);
}

bool CBrindlecastDoc::Undo() {
  if (!AllowUserEdit()) return false;
  // Typed text becomes a step first, so it is the first thing undone. An
  // unchanged record stays, so typing after a refused Undo is still caught.
  if (PendingEditChanged()) CommitPendingTextEdit();
  if (undoSteps_.empty()) return false;
  UndoStep step = std::move(undoSteps_.back());
  undoSteps_.pop_back();
  ApplyStep(std::move(step), 0);
  return true;
}

bool CBrindlecastDoc::Redo() {
  if (!AllowUserEdit()) return false;
  // Typing since the last Undo is a new change: it becomes a step, which
  // ends the redo history, rather than being thrown away.
  if (PendingEditChanged()) {
    CommitPendingTextEdit();
    // Returns false because nothing was redone, even though the typing has just been recorded.
    return false;
  }
  if (redoSteps_.empty()) return false;
  UndoStep step = std::move(redoSteps_.back());
  redoSteps_.pop_back();
  ApplyStep(std::move(step), 1);
  return true;
}

void CBrindlecastDoc::ApplyStep(UndoStep step, int direction) {
  auto* animation = document::CurrentVersionAnimation();
  // Must come before the book changes, since FindAnimatedBlock compares the text shown now with
  // the text the step will bring. An id of 0 means there is no single block to animate.
  if (animation) animation->Arm(FindAnimatedBlock(step, direction));
  const bool wait = step.kind == kUndoSnapshot && book.blocks.size() >= 100;
  if (wait && host_) host_->BeginWaitCursor();
  // A snapshot also restores the page settings, so the setup is kept for comparison to choose the
  // hint for the views.
  const PageSetup pageBefore = EffectivePageSetup();
  // Stops PushUndo from recording while the step is applied, which would also clear the redo
  // stack.
  recordingSuppressed_ = true;
  ApplyStepToBook(step, direction);
  // An open edit batch keeps recording off until it closes.
  recordingSuppressed_ = AnyBatchOpen();
  (direction == 0 ? redoSteps_ : undoSteps_).push_back(std::move(step));
  // The baseline belongs to the text before this step; if kept, the restored text would look like
  // new typing.
  ClearPendingTextEdit();
  SetModifiedFlag(true);
  UpdateAllViews(EffectivePageSetup() == pageBefore ? HintRebuildAll : HintPageSetupChanged);
  if (wait && host_) host_->EndWaitCursor();
  if (animation) animation->Commit();
}

void CBrindlecastDoc::ApplyStepToBook(const UndoStep& step, int direction) {
  const bool forward = direction == 1;
  if (step.kind == kUndoSnapshot) {
    RestoreSnapshot(forward ? step.after : step.before);
    return;
  }
  // A step whose block or version has gone applies as nothing.
  BookBlock* block = book.FindBlock(step.blockId);
  if (!block) return;
  const bool versionValid = step.versionIndex < block->versions.size();
  switch (step.kind) {
    case kUndoVersionText:
      if (!versionValid) return;
      block->versions[step.versionIndex].SetText(forward ? step.newText : step.oldText);
      // Puts the edit index on the version whose text was just restored.
      block->editIndex = step.versionIndex;
      break;
    case kUndoLiveVersion: {
      const uint32_t live = forward ? step.liveAfter : step.liveBefore;
      if (live >= block->versions.size()) return;
      block->liveIndex = live;
      break;
    }
    case kUndoVersionColour:
      if (!versionValid) return;
      block->versions[step.versionIndex].colour = forward ? step.colourAfter : step.colourBefore;
      break;
    case kUndoVersionGrade:
      if (!versionValid) return;
      block->versions[step.versionIndex].grade = forward ? step.gradeAfter : step.gradeBefore;
      break;
    default:
      return;
  }
  // Steps of one block select that block; a snapshot brings back its own selection with the book
  // record.
  book.selectedBlockId = step.blockId;
}

uint32_t CBrindlecastDoc::FindAnimatedBlock(const UndoStep& step, int direction) const {
  const bool forward = direction == 1;
  switch (step.kind) {
    case kUndoVersionText: {
      const BookBlock* block = book.FindBlock(step.blockId);
      // A change to a version that is not live does not alter what the block shows.
      if (!block || block->IsPicture() || block->liveIndex != step.versionIndex) return 0;
      const auto* shown = ShownText(*block);
      if (!shown) return 0;
      return *shown == (forward ? step.newText : step.oldText) ? 0 : step.blockId;
    }
    case kUndoLiveVersion: {
      const BookBlock* block = book.FindBlock(step.blockId);
      if (!block || block->IsPicture()) return 0;
      const uint32_t target = forward ? step.liveAfter : step.liveBefore;
      if (target >= block->versions.size() || target == block->liveIndex) return 0;
      if (block->liveIndex >= block->versions.size()) return 0;
      return block->versions[target].text == block->versions[block->liveIndex].text ? 0 : step.blockId;
    }
    case kUndoSnapshot: {
      const auto& target = (forward ? step.after : step.before).Blocks();
      // A different block count means blocks were added or removed, which is not a change of one
      // text.
      if (target.empty() || target.size() != book.blocks.size()) return 0;
      uint32_t candidate = 0;
      for (size_t i = 0; i < target.size(); ++i) {
        const BookBlock& now = book.blocks[i];
        const BookBlock& then = *target[i];
        if (now.id != then.id || now.kind != then.kind || now.paragraphStyle != then.paragraphStyle ||
            now.note != then.note) {
          return 0;
        }
        if (!ShownTextsDiffer(now, then)) continue;
        // A second changed text rules the animation out. If blocks 2 and 3 both differ, block 2
        // becomes the candidate and block 3 then gives 0.
        if (candidate != 0) return 0;
        candidate = now.id;
      }
      return candidate;
    }
    default:
      return 0;
  }
}

// Call this after the book has been changed: the after state is taken here, while `before` must
// come from a TakeSnapshot made earlier. The step keeps its default kind, kUndoSnapshot.
void CBrindlecastDoc::RecordChange(DocSnapshot before, DocumentUpdateHint hint, uint32_t blockId) {
  UndoStep step;
  step.before = std::move(before);
  step.after = TakeSnapshot();
  PushUndo(std::move(step));
  SetModifiedFlag(true);
  UpdateAllViews(hint, blockId);
}

void CBrindlecastDoc::PushSnapshotStep(DocSnapshot before, uint32_t blockId) {
  RecordChange(std::move(before), HintBlockChanged, blockId);
}

// Without a host the live version follows the edited one.
bool CBrindlecastDoc::AutoSelectVariation() const { return host_ ? host_->AutoSelectVariation() : true; }
