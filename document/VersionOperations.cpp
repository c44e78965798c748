// The document's version operations: selecting blocks, stepping through a
// block's versions, changing a version's text, grade and live status, adding
// and deleting versions, and the two whole-book version commands.
#include <algorithm>

#include "document/BrindlecastDoc.h"
#include "platform/TimingTrace.h"

namespace {

// A text block with at least one version, or null.
BookBlock* VersionedBlock(BookData& book, uint32_t blockId) {
  BookBlock* block = book.FindBlock(blockId);
  if (!block || block->IsPicture() || block->versions.empty()) return nullptr;
  // The result points into the book's block list, so it must be looked up again once that list is
  // replaced.
  return block;
}

// As above, and its edit index names a version.
BookBlock* EditableBlock(BookData& book, uint32_t blockId) {
  BookBlock* block = VersionedBlock(book, blockId);
  // Callers index `versions` with the edit index without a further check, relying on this test.
  return block && block->editIndex < block->versions.size() ? block : nullptr;
}

}  // namespace

bool CBrindlecastDoc::SelectBlock(uint32_t blockId) {
  if (!book.FindBlock(blockId)) return false;
  // Selecting the current block again commits nothing, so typing in progress stays one step.
  if (book.selectedBlockId == blockId) return true;
  CommitPendingTextEdit();
  book.selectedBlockId = blockId;
  UpdateAllViews(HintCurrentBlockChanged);
  return true;
}

bool CBrindlecastDoc::PreviousVariation(uint32_t blockId) {
  if (!AllowUserEdit()) return false;
  BookBlock* block = VersionedBlock(book, blockId);
  if (!block || block->editIndex == 0) return false;
  CommitPendingTextEdit();
  book.selectedBlockId = blockId;
  // An edit index beyond the end is first pulled back to the count: with 3 versions, 7 becomes 3
  // and then 2, the last one. Index 0 was refused above, so the subtraction cannot wrap.
  block->editIndex = std::min<uint32_t>(block->editIndex, static_cast<uint32_t>(block->versions.size())) - 1;
  if (AutoSelectVariation()) block->liveIndex = block->editIndex;
  UpdateAllViews(HintBlockChanged, blockId);
  return true;
}

bool CBrindlecastDoc::NextVariation(uint32_t blockId) {
  if (!AllowUserEdit()) return false;
  BookBlock* block = VersionedBlock(book, blockId);
  if (!block || size_t(block->editIndex) + 1 >= block->versions.size()) return false;
  CommitPendingTextEdit();
  book.selectedBlockId = blockId;
  ++block->editIndex;
  if (AutoSelectVariation()) block->liveIndex = block->editIndex;
  UpdateAllViews(HintBlockChanged, blockId);
  return true;
}

// Moves the live version by one place and records it as a step. The edit index follows only when
// AutoSelectVariation is on or the block was not the selected one.
bool CBrindlecastDoc::StepLiveVersion(uint32_t blockId, int step) {
  if (!AllowUserEdit() || (step != -1 && step != 1)) return false;
  BookBlock* block = VersionedBlock(book, blockId);
  if (!block || block->liveIndex >= block->versions.size()) return false;
  // Refuses to move past either end. With 3 versions and live index 2, a step of 1 would give 3,
  // which names no version.
  if (step < 0 ? block->liveIndex == 0 : size_t(block->liveIndex) + 1 >= block->versions.size()) return false;
  if (book.selectedBlockId != blockId) {
    CommitPendingTextEdit();
    book.selectedBlockId = blockId;
    // A newly selected block starts editing at the version that was live before this step.
    block->editIndex = block->liveIndex;
  }
  UndoStep undo;
  undo.kind = kUndoLiveVersion;
  undo.blockId = blockId;
  undo.liveBefore = block->liveIndex;
  block->liveIndex = static_cast<uint32_t>(static_cast<int>(block->liveIndex) + step);
  undo.liveAfter = block->liveIndex;
  if (AutoSelectVariation()) block->editIndex = block->liveIndex;
  PushUndo(std::move(undo));
  SetModifiedFlag(true);
  UpdateAllViews(HintBlockChanged, blockId);
  return true;
}

bool CBrindlecastDoc::SetVariationRange(uint32_t blockId, uint32_t liveIndex, uint32_t editIndex) {
  if (!AllowUserEdit()) return false;
  BookBlock* block = VersionedBlock(book, blockId);
  if (!block) return false;
  // VersionedBlock guarantees at least one version, so this cannot wrap below 0.
  const auto last = static_cast<uint32_t>(block->versions.size() - 1);
  liveIndex = std::min(liveIndex, last);
  editIndex = std::min(editIndex, last);
  // Compared after clamping: with 4 versions and both indexes at 3, a request for 9 and 9 changes
  // nothing and still succeeds.
  if (liveIndex == block->liveIndex && editIndex == block->editIndex) return true;
  CommitPendingTextEdit();
  block->liveIndex = liveIndex;
  block->editIndex = editIndex;
  UpdateAllViews(HintBlockChanged, blockId);
  return true;
}

bool CBrindlecastDoc::SetVersionGrade(uint32_t blockId, int32_t grade) {
  if (!AllowUserEdit()) return false;
  BookBlock* block = EditableBlock(book, blockId);
  if (!block) return false;
  BlockVersion& version = block->versions[block->editIndex];
  // An equal grade counts as success but adds no step and leaves the modified flag alone.
  if (version.grade == grade) return true;
  UndoStep step;
  step.kind = kUndoVersionGrade;
  step.blockId = blockId;
  step.versionIndex = block->editIndex;
  step.gradeBefore = version.grade;
  step.gradeAfter = grade;
  version.grade = grade;
  PushUndo(std::move(step));
  book.selectedBlockId = blockId;
  SetModifiedFlag(true);
  UpdateAllViews(HintVersionMarksChanged, blockId);
  return true;
}

bool CBrindlecastDoc::SetVersionColourMark(uint32_t blockId, uint32_t colour) {
  if (!AllowUserEdit()) return false;
  BookBlock* block = EditableBlock(book, blockId);
  if (!block) return false;
  if (block->versions[block->editIndex].colour == colour) return true;
  // Commits typing first so the steps stand in the order the changes were made: Undo then takes
  // back the colour before the text.
  CommitPendingTextEdit();
  BlockVersion& version = block->versions[block->editIndex];
  UndoStep step;
  step.kind = kUndoVersionColour;
  step.blockId = blockId;
  step.versionIndex = block->editIndex;
  step.colourBefore = version.colour;
  step.colourAfter = colour;
  version.colour = colour;
  PushUndo(std::move(step));
  book.selectedBlockId = blockId;
  SetModifiedFlag(true);
  UpdateAllViews(HintVersionMarksChanged, blockId);
  return true;
}

bool CBrindlecastDoc::SetEditVersionText(uint32_t blockId, std::u16string text) {
  if (!AllowUserEdit()) return false;
  BookBlock* block = EditableBlock(book, blockId);
  if (!block) return false;
  // Returns before the commit, so a call that brings no new text does not cut the current typing
  // into a separate step.
  if (block->versions[block->editIndex].text == text) return true;
  CommitPendingTextEdit();  // records a step; the book itself is unchanged
  BlockVersion& version = block->versions[block->editIndex];
  UndoStep step;
  step.kind = kUndoVersionText;
  step.blockId = blockId;
  step.versionIndex = block->editIndex;
  // The old text must be saved before SetText replaces it; the new text is read back from the
  // version, so the step holds what was really stored.
  step.oldText = version.text;
  version.SetText(std::move(text));
  step.newText = version.text;
  PushUndo(std::move(step));
  book.selectedBlockId = blockId;
  SetModifiedFlag(true);
  UpdateAllViews(HintBlockChanged, blockId);
  return true;
}

// Finds the version by its id rather than the edit index, and leaves the selection and the edit
// index as they are, unlike SetEditVersionText.
bool CBrindlecastDoc::SetVersionTextAsStep(uint32_t blockId, uint32_t versionId, std::u16string text) {
  if (!AllowUserEdit()) return false;
  BookBlock* block = EditableBlock(book, blockId);
  if (!block) return false;
  const auto found = std::find_if(block->versions.begin(), block->versions.end(),
                                  [&](const BlockVersion& v) { return v.id == versionId; });
  if (found == block->versions.end()) return false;
  if (found->text == text) return true;
  // Steps name versions by position, so the id is turned into an index here.
  const auto index = static_cast<uint32_t>(found - block->versions.begin());
  CommitPendingTextEdit();  // records a step; the book itself is unchanged
  block = book.FindBlock(blockId);
  BlockVersion& version = block->versions[index];
  UndoStep step;
  step.kind = kUndoVersionText;
  step.blockId = blockId;
  step.versionIndex = index;
  step.oldText = version.text;
  version.SetText(std::move(text));
  step.newText = version.text;
  PushUndo(std::move(step));
  SetModifiedFlag(true);
  UpdateAllViews(HintBlockChanged, blockId);
  return true;
}

// Changes the text without pushing a step. The history gets it when the pending record is
// committed, so LoadPendingTextEdit must have stored this version's baseline before the first
// change arrives.
bool CBrindlecastDoc::SetVersionTextById(uint32_t blockId, uint32_t versionId, std::u16string text) {
  // Live typing reaches the book here, so a trace shows what each pause costs.
  const platform::ScopedTiming timing("Doc::SetVersionTextById");
  if (!AllowUserEdit()) return false;
  BookBlock* block = book.FindBlock(blockId);
  if (!block || block->IsPicture()) return false;
  const auto version = std::find_if(block->versions.begin(), block->versions.end(),
                                    [&](const BlockVersion& v) { return v.id == versionId; });
  if (version == block->versions.end()) return false;
  if (version->text == text) return true;
  version->SetText(std::move(text));
  SetModifiedFlag(true);
  UpdateAllViews(HintBlockChanged, blockId);
  return true;
}

bool CBrindlecastDoc::AddVersion(uint32_t blockId, std::u16string text) {
  if (!AllowUserEdit()) return false;
  const BookBlock* found = book.FindBlock(blockId);
  if (!found || found->IsPicture()) return false;
  // Gives earlier typing a step of its own, so that undoing the new version does not take the
  // typing with it.
  CommitPendingTextEdit();
  // Taken before the version is added, as RecordChange takes the matching state afterwards.
  DocSnapshot before = TakeSnapshot();
  BookBlock* block = book.FindBlock(blockId);
  BlockVersion& version = block->versions.emplace_back();
  // RestoreSnapshot never lowers this counter, so a version added after an undo does not get the
  // id of the one undone.
  version.id = nextVersionId++;
  version.SetText(std::move(text));
  block->editIndex = static_cast<uint32_t>(block->versions.size() - 1);
  if (AutoSelectVariation()) block->liveIndex = block->editIndex;
  book.selectedBlockId = blockId;
  RecordChange(std::move(before), HintBlockListChanged);
  return true;
}

bool CBrindlecastDoc::DeleteVersion(uint32_t blockId) {
  if (!AllowUserEdit()) return false;
  const BookBlock* found = EditableBlock(book, blockId);
  // A block keeps at least one version, which also keeps `last` below from wrapping.
  if (!found || found->versions.size() < 2) return false;
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  BookBlock* block = book.FindBlock(blockId);
  const uint32_t edit = block->editIndex;
  block->versions.erase(block->versions.begin() + edit);
  const auto last = static_cast<uint32_t>(block->versions.size() - 1);
  // Erasing an earlier version shifts the live one down: with 4 versions, edit 1 and live 3, live
  // becomes 2 and names the same version. If the live version itself is erased, its index passes
  // to the one after it, or to the new last one when it was at the end.
  if (edit < block->liveIndex) {
    --block->liveIndex;
  } else if (block->liveIndex > last) {
    block->liveIndex = last;
  }
  // Editing moves on to the version that took the erased place, or to the last one if there is
  // none.
  block->editIndex = std::min(edit, last);
  book.selectedBlockId = blockId;
  RecordChange(std::move(before), HintBlockChanged, blockId);
  return true;
}

bool CBrindlecastDoc::SetLiveToEdit(uint32_t blockId) {
  if (!AllowUserEdit()) return false;
  BookBlock* block = EditableBlock(book, blockId);
  if (!block) return false;
  // Already live counts as success and adds no step.
  if (block->liveIndex == block->editIndex) return true;
  UndoStep step;
  step.kind = kUndoLiveVersion;
  step.blockId = blockId;
  step.liveBefore = block->liveIndex;
  step.liveAfter = block->editIndex;
  block->liveIndex = block->editIndex;
  PushUndo(std::move(step));
  book.selectedBlockId = blockId;
  SetModifiedFlag(true);
  UpdateAllViews(HintBlockChanged, blockId);
  return true;
}

// Reduces each block to its live version. The versions dropped remain only in the `before`
// snapshot, so it has to be taken ahead of the loop.
bool CBrindlecastDoc::CollapseVariations() {
  if (!AllowUserEdit()) return false;
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  bool changed = false;
  for (auto& block : book.blocks) {
    if (block.versions.size() > 1) {
      // Clamps a live index beyond the end to the last version, so there is always one to keep.
      const size_t keep = std::min<size_t>(block.liveIndex, block.versions.size() - 1);
      // Moved into a local first, because assign replaces the very elements it would otherwise
      // read from.
      BlockVersion live = std::move(block.versions[keep]);
      block.versions.assign(1, std::move(live));
      changed = true;
    }
    block.liveIndex = block.editIndex = 0;
  }
  if (!changed) return false;
  RecordChange(std::move(before), HintRebuildAll);
  return true;
}

// Here `n` counts from 1, and 0 asks for the last version. For a block with 3 versions, 2 gives
// index 1, while 5 and 0 both give index 2.
bool CBrindlecastDoc::SetLiveVariations(uint32_t n) {
  if (!AllowUserEdit()) return false;
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  bool changed = false;
  for (auto& block : book.blocks) {
    // A block without versions, such as one with an empty list, gets index 0.
    uint32_t target = 0;
    if (!block.versions.empty()) {
      const auto last = static_cast<uint32_t>(block.versions.size() - 1);
      target = n >= 1 ? std::min(n - 1, last) : last;
    }
    // Either index being off target counts as a change, since both are set together.
    if (target != block.liveIndex || target != block.editIndex) {
      block.liveIndex = block.editIndex = target;
      changed = true;
    }
  }
  // With nothing changed, the snapshot is discarded and the command adds no step.
  if (!changed) return false;
  RecordChange(std::move(before), HintRebuildAll);
  return true;
}
