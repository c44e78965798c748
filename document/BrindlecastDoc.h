// The document: the book with its id counters, picture pool, document id and
// export records, every edit of the book as one undo step, and the updates
// its views receive.
//
// Everything here runs on the UI thread. A changing operation commits the
// pending typing, snapshots the book, changes it, records one undo step, sets
// the modified flag and sends one update hint. Operations return false (or 0)
// and change nothing when their target block or version is missing.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/BookData.h"
#include "document/DocumentView.h"
#include "document/PictureThumbnail.h"
#include "document/UndoStep.h"
#include "exchange/ExportRecord.h"
#include "typeset/PageSetup.h"

namespace platform {
class Archive;
}
namespace document {
class IBlockClipboard;
}

class CBrindlecastDoc {
 public:
  static constexpr int32_t kOuterRecordVersion = 3;
  static constexpr size_t kMaxUndoSteps = 100;

  BookData book;
  uint32_t nextBlockId = 1;
  uint32_t nextVersionId = 1;
  PicturePool pictures;
  int32_t nextPictureId = 1;
  PictureCache pictureCache;  // decoded pool pictures; entries go with their pool entry
  uint64_t contentGeneration = 0;
  uint64_t documentId = 0;
  std::vector<exchange::ExportRecord> exportRecords;
  bool convertedOnLoad = false;
  bool dirtySinceAutosave = false;  // set with the modified flag, cleared by saves and autosaves
  // Typing in a pane's editor not yet recorded; panes set it through
  // LoadPendingTextEdit and ClearPendingTextEdit.
  PendingTextEdit pendingTextEdit;
  // Applies the certain quote fixes of the book's quote style to a note
  // before it is stored; without one, notes are stored as given.
  std::function<std::u16string(std::u16string_view note)> fixNoteQuotes;

  // ---- File (document/BrindlecastDoc.cpp) ----

  // The document record in the archive's direction. Storing draws a document
  // id when there is none and drops pool pictures that neither the book nor
  // any undo or redo step refers to; loading replaces the content only when
  // the whole record was read (a failed load leaves the document as it was)
  // and then empties both undo stacks.
  void Serialize(platform::Archive& archive);

  // Removes the pool pictures that neither the book nor `otherBooks` refer
  // to; does nothing when some drawing could not be looked into.
  void DropUnusedPictures(const std::vector<const BookData*>& otherBooks = {});

  // ---- Modified flag and views (document/BrindlecastDoc.cpp) ----

  void SetModifiedFlag(bool modified = true);
  bool IsModified() const { return modified_; }
  void AddView(document::IDocumentView* view);
  void RemoveView(document::IDocumentView* view);
  // Calls every view with the hint; `structure` only for -2 and -3.
  void UpdateAllViews(DocumentUpdateHint hint, uint32_t blockId = 0, const BlockStructureUpdateHint* structure = nullptr);
  // The program's services; null uses the defaults of IDocumentHost.
  void SetHost(document::IDocumentHost* host) { host_ = host; }

  // ---- Undo and redo (document/UndoRedo.cpp) ----

  DocSnapshot TakeSnapshot();
  // Appends the step (dropping the oldest beyond 100) and empties redo;
  // ignored while Undo or Redo applies a step.
  void PushUndo(UndoStep step);
  // Records the pending typing as one version-text step; true when recorded.
  bool CommitPendingTextEdit();
  // A pane loaded version `versionIndex` of the block into its editor: the
  // text now is the baseline, unless typing in that same version is already
  // pending. Block id 0 clears the record.
  void LoadPendingTextEdit(uint32_t blockId, uint32_t versionIndex);
  void ClearPendingTextEdit() { pendingTextEdit = PendingTextEdit{}; }
  // Edit menu Undo and Redo; false when there was nothing to apply.
  bool Undo();
  bool Redo();
  // The one block whose shown text applying `step` would change (direction 0
  // undo, 1 redo), else 0.
  uint32_t FindAnimatedBlock(const UndoStep& step, int direction) const;
  // Records a snapshot step from `before` to now, sets the modified flag and
  // sends hint -1 with the block id.
  void PushSnapshotStep(DocSnapshot before, uint32_t blockId);
  // Empties both stacks and the pending typing (new and open).
  void ClearUndoHistory();
  const std::vector<UndoStep>& UndoSteps() const { return undoSteps_; }
  const std::vector<UndoStep>& RedoSteps() const { return redoSteps_; }
  // The page setup of the book's page layout and print style.
  PageSetup EffectivePageSetup() const;

  // ---- Versions (document/VersionOperations.cpp) ----

  bool SelectBlock(uint32_t blockId);
  bool PreviousVariation(uint32_t blockId);
  bool NextVariation(uint32_t blockId);
  bool SetVariationRange(uint32_t blockId, uint32_t liveIndex, uint32_t editIndex);
  bool SetVersionGrade(uint32_t blockId, int32_t grade);
  bool SetEditVersionText(uint32_t blockId, std::u16string text);
  // Live typing: writes the text without recording (the pending edit does).
  bool SetVersionTextById(uint32_t blockId, uint32_t versionId, std::u16string text);
  bool AddVersion(uint32_t blockId, std::u16string text);
  bool DeleteVersion(uint32_t blockId);
  bool SetLiveToEdit(uint32_t blockId);
  bool CollapseVariations();
  bool SetLiveVariations(uint32_t n);

  // ---- Blocks (document/BlockOperations.cpp) ----

  // A new block, not inserted; the id counters advance.
  BookBlock NewTextBlock(std::u16string text, std::u16string note);
  // A picture block; with bytes they join the pool and the thumbnail is made.
  BookBlock NewPictureBlock(std::vector<uint8_t> bytes, int32_t width, int32_t height);
  bool AddBlockOfKind(uint32_t afterId, uint32_t kind, std::u16string text, std::u16string note, uint8_t structure);
  bool InsertEmptyBlockAfter(uint32_t blockId);
  bool AddFirstBlock();
  // Inserts a block the caller built after committing the pending typing
  // and taking `before`.
  bool InsertPreparedBlock(uint32_t afterId, BookBlock block, DocSnapshot before);
  bool InsertTitlePageBlock(std::u16string text, std::u16string note);
  void InsertTitlePage(std::u16string_view title, std::u16string_view author);
  // `position` is an insertion index into the block list, 0 to its size.
  bool MoveBlock(uint32_t blockId, size_t position);
  bool DuplicateBlock(uint32_t blockId, size_t position);
  void ReorderBlocks(const std::vector<uint32_t>& blockIds, uint32_t targetId);
  bool DeleteBlock(uint32_t blockId);
  void DeleteBlocks(const std::vector<uint32_t>& blockIds);
  bool SetBlockNote(uint32_t blockId, std::u16string note);
  uint32_t RemoveAllNotes();
  bool SetParagraphStyle(uint32_t blockId, int32_t style);
  bool SetStructureKind(uint32_t blockId, uint8_t structure);
  bool SetChapters(int level);
  uint32_t InsertChapterHeadingBefore(uint32_t blockId);

  // ---- Block clipboard (document/ClipboardOperations.cpp) ----

  // Puts the listed blocks (in book order) on the clipboard; false when
  // there was nothing to copy or the clipboard refused.
  bool CopyBlocks(const std::vector<uint32_t>& blockIds, document::IBlockClipboard& clipboard);
  // Copies, then deletes as one step; deletes nothing when the copy failed.
  bool CutBlocks(const std::vector<uint32_t>& blockIds, document::IBlockClipboard& clipboard);
  // Inserts the clipboard's blocks after the selected block with fresh ids.
  bool PasteBlocks(document::IBlockClipboard& clipboard);

  // ---- Pictures (document/PictureOperations.cpp) ----

  uint32_t AddPicture(std::vector<uint8_t> bytes, int32_t width, int32_t height);
  uint32_t FindOrAddPicture(std::vector<uint8_t> bytes, int32_t width, int32_t height);
  bool SetBlockPicture(uint32_t blockId, std::vector<uint8_t> bytes, int32_t width, int32_t height);
  bool ReplacePicture(uint32_t blockId, std::vector<uint8_t> bytes, int32_t width, int32_t height,
                      drawing::SharedAnnotationScene scene);
  bool SetBlockPictureEdits(uint32_t blockId, std::vector<PictureEditStep> edits);
  bool SetPictureAnnotations(uint32_t blockId, drawing::SharedAnnotationScene scene);
  bool SelectPoolPicture(uint32_t blockId, uint32_t pictureId);
  bool PrepareImagesForEink(bool on);
  // Rebuilds every picture block's thumbnail from the pool.
  void LinkPictureBlocks();
  void RefreshBlockThumbnail(BookBlock& block);

 private:
  void Store(platform::Archive& archive);
  void Load(platform::Archive& archive);
  bool AutoSelectVariation() const;
  // Records the change from `before` to now as one snapshot step, sets the
  // modified flag and sends `hint`.
  void RecordChange(DocSnapshot before, DocumentUpdateHint hint, uint32_t blockId = 0);
  bool PendingEditChanged() const;
  // Applies `step` backwards (direction 0) or forwards (1), moves it to the
  // other stack and tells the views.
  void ApplyStep(UndoStep step, int direction);
  void ApplyStepToBook(const UndoStep& step, int direction);
  void RestoreSnapshot(const DocSnapshot& snapshot);
  void RemoveBlocks(const std::vector<uint32_t>& blockIds);
  void SetBlockPictureBytes(BookBlock& block, std::vector<uint8_t> bytes, int32_t width, int32_t height);
  std::vector<BookData> PictureBooksOfSteps() const;

  bool modified_ = false;
  std::vector<document::IDocumentView*> views_;
  document::IDocumentHost* host_ = nullptr;
  std::vector<UndoStep> undoSteps_;  // oldest first
  std::vector<UndoStep> redoSteps_;  // the next to redo last
  bool recordingSuppressed_ = false;
  // The blocks of the latest snapshot taken or restored, by block id, so the
  // next snapshot shares those that did not change.
  std::unordered_map<uint32_t, std::shared_ptr<const BookBlock>> snapshotBlocks_;
  std::shared_ptr<const SharedBlockList> lastBlockList_;
};
