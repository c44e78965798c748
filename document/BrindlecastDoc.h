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
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/DocumentLifecycle.h"
#include "document/DocumentView.h"
#include "drawing/Document.h"
#include "drawing/PictureCompositing.h"
#include "document/PictureThumbnail.h"
#include "document/UndoStep.h"
#include "exchange/ExportRecord.h"
#include "formats/ImportChunk.h"
#include "language/QuoteMarks.h"
#include "model/BookData.h"
#include "model/PageSetup.h"
#include "typeset/pagesetup/PageMeasures.h"

namespace platform {
class Archive;
}
namespace document {
class IBlockClipboard;
}
namespace publish {
struct ExportOptions;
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
  // The file's page left too little room for text and was replaced by the
  // default page; set until another page is chosen.
  bool pageLayoutReset = false;
  bool dirtySinceAutosave = false;  // set with the modified flag, cleared by saves and autosaves
  // Typing in a pane's editor not yet recorded; panes set it through
  // LoadPendingTextEdit and ClearPendingTextEdit.
  PendingTextEdit pendingTextEdit;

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
  // True when typing since the pending record began changed the text: Undo
  // has that to take back even with no step recorded.
  bool PendingEditChanged() const;
  const std::vector<UndoStep>& UndoSteps() const { return undoSteps_; }
  const std::vector<UndoStep>& RedoSteps() const { return redoSteps_; }
  // The page setup of the book's page layout and print style.
  PageSetup EffectivePageSetup() const;

  // ---- Versions (document/VersionOperations.cpp) ----

  bool SelectBlock(uint32_t blockId);
  bool PreviousVariation(uint32_t blockId);
  bool NextVariation(uint32_t blockId);
  // The block view's version arrows: moves the live version one step
  // (`step` -1 or +1) as one live-switch undo step, making the block current
  // (its edit index set to its live index when it was not) and, under
  // AutoSelectVariation, the edit version follow. False (nothing recorded)
  // for a picture block, a block without versions, or at either end.
  bool StepLiveVersion(uint32_t blockId, int step);
  bool SetVariationRange(uint32_t blockId, uint32_t liveIndex, uint32_t editIndex);
  bool SetVersionGrade(uint32_t blockId, int32_t grade);
  // The edit version's colour mark (COLORREF, 0 none) as one step; a mark
  // the version already has records nothing.
  bool SetVersionColourMark(uint32_t blockId, uint32_t colour);
  bool SetEditVersionText(uint32_t blockId, std::u16string text);
  // The text of the version `versionId` (edit version or not) as one step;
  // false when the block or the version is gone.
  bool SetVersionTextAsStep(uint32_t blockId, uint32_t versionId, std::u16string text);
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
  // `shown`, when given, is the picture already decoded (whole or reduced):
  // it goes into the picture cache, so that neither the thumbnail nor the
  // picture editor decodes the picture again.
  bool SetBlockPicture(uint32_t blockId, std::vector<uint8_t> bytes, int32_t width, int32_t height,
                       std::shared_ptr<const platform::RasterImage> shown = nullptr);
  bool ReplacePicture(uint32_t blockId, std::vector<uint8_t> bytes, int32_t width, int32_t height,
                      model::SharedAnnotationScene scene);
  bool SetBlockPictureEdits(uint32_t blockId, std::vector<PictureEditStep> edits);
  bool SetPictureAnnotations(uint32_t blockId, model::SharedAnnotationScene scene);
  // Stores the drawing as the block's annotations; false (nothing changed)
  // when it cannot be encoded, or as SetPictureAnnotations.
  bool SetPictureDrawing(uint32_t blockId, const pathlib::Document& drawing);
  // The drawing codec of the object clipboard: the drawing's bytes wrapped
  // with the pool pictures it shows (empty when it cannot be encoded), and
  // back, adding those pictures to this pool (an identical entry is reused)
  // and pointing the image objects at them (0 for a picture not carried).
  // Decoding fails (drawing untouched) for damaged bytes.
  std::vector<uint8_t> EncodeAnnotationDocument(const pathlib::Document& drawing) const;
  bool DecodeAnnotationDocument(const uint8_t* data, size_t size, pathlib::Document& drawing);
  bool SelectPoolPicture(uint32_t blockId, uint32_t pictureId);
  bool PrepareImagesForEink(bool on);
  // Links every picture block to the pool: each whose picture is there gets
  // a due thumbnail (MarkThumbnailDue), made when the block is shown, so
  // that a book of many photographs opens without decoding them.
  void LinkPictureBlocks();
  void RefreshBlockThumbnail(BookBlock& block);
  // A job for the due thumbnails of the blocks that show the picture block
  // `blockId` shows, that block's first; nullopt when its thumbnail is not
  // due. Copies the pool picture, for a worker to run (RunThumbnailJob).
  std::optional<ThumbnailJob> MakeThumbnailJob(uint32_t blockId) const;
  // Takes a run job's thumbnails into the blocks that still wait for them
  // and still show what they were made from (nothing else changes: no undo
  // step, no modified flag); answers those blocks' ids.
  std::vector<uint32_t> TakeThumbnails(const ThumbnailJob& job);
  // The book's e-ink switch as the picture composition takes it.
  pathlib::EinkOutputSetting EinkSetting() const;

 private:
  void Store(platform::Archive& archive);
  void Load(platform::Archive& archive);
  // Throws the archive error Load raises for a record version it cannot read.
  static void CheckRecordVersion(int32_t version);
  bool AutoSelectVariation() const;
  // Records the change from `before` to now as one snapshot step, sets the
  // modified flag and sends `hint`.
  void RecordChange(DocSnapshot before, DocumentUpdateHint hint, uint32_t blockId = 0);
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

  // Lifecycle: new, open, save, autosave, recovery
  // (document/DocumentLifecycle.cpp; the file helpers are in DocumentLifecycle.h)
 public:
  std::filesystem::path pathName;  // the saved file; empty while untitled
  std::u16string title = u"Untitled";
  // Set by the main frame after each written autosave; 0 until then. It tells
  // new and open that the leaving document's autosave must be deleted.
  uint64_t lastAutosaveTick = 0;
  // The system calls of saves and autosaves; null means the real ones (tests
  // make a step fail).
  const platform::AtomicFileOps* fileOps = nullptr;

  // The program's services for the operations below, which need one.
  // Binds the document to the program around it (null unbinds). The
  // document takes the program's Chunking settings from the host's store as
  // its own then, as a document does when the program makes it.
  void SetLifecycleHost(document::ILifecycleHost* host);
  // Empties the book for a new document or before a file is read: pending
  // typing and both undo stacks, blocks, ids, document id, export records.
  void DeleteContents();
  // File New: a fresh book with the program's defaults and one empty text
  // block; the leaving document's autosave is deleted.
  bool OnNewDocument();
  // File Open, offering to recover a newer autosave beside the file. False
  // after a reported failure, or when the user stopped the read in its
  // progress window (LastFileWorkCancelled); the document then is as it was.
  bool OnOpenDocument(const std::filesystem::path& path);
  // Writes the document to `path` crash-safely with rotating backups, then
  // deletes its autosave. False after a reported failure, or when the user
  // stopped the write; the file and its backups are then as they were. The
  // document's own file is never written over when it changed on disk since
  // the document read or last wrote it (DoSave asks first; other callers get
  // the failure).
  bool OnSaveDocument(const std::filesystem::path& path);
  // The last open, save or autosave was stopped by the user (nothing was
  // reported, nothing changed).
  bool LastFileWorkCancelled() const { return fileWorkCancelled_; }
  // Deletes the document's autosave as it closes (a held one stays, see
  // HoldAutosave).
  void OnCloseDocument();
  // Save (`replace` with the path name) and Save As (empty `path`: asks for
  // one). With `replace` the saved path becomes the document's path name.
  // When the path name's file changed on disk since it was read or last
  // written, asks first: overwrite it, save under another name, or cancel.
  bool DoSave(const std::filesystem::path& path, bool replace);
  // The document's file from now on, as this document has just read or
  // written it, else as it is on disk now; empty for an untitled document.
  void SetPathName(const std::filesystem::path& path);
  // Shows a failed load or save: a file from a newer version of the program
  // gets its own message.
  void ReportSaveLoadException(const std::filesystem::path& path, const std::exception& error, bool saving);
  // The path name followed by ".autosave", or the untitled autosave; while
  // that name is held (HoldAutosave), the spare name taken beside it.
  std::filesystem::path GetAutosavePath() const;
  // Writes the autosave atomically; false leaves the previous one as it was
  // and no temporary file, as does a call while the document's file is being
  // read or written. The modified flag is not touched. A failure, an empty
  // `target` (no autosave folder) and a held one included, is logged and
  // queued for the status line once until an autosave is written again;
  // the first backup in a spare since a save emptied it names the spare.
  bool WriteAutosave(const std::filesystem::path& target);
  // "<file name>" was saved by a newer version... for the last component of
  // `path`.
  static std::u16string FormatNewerVersionMessage(const std::filesystem::path& path);
  // Start-up: when backups lie under this instance's untitled autosave name
  // (the file and its spares), asks whether to recover the newest that
  // reads; Yes opens it as an untitled, modified document titled "Recovered
  // Document". The file is deleted after it opened or after No; a file that
  // fails to open is kept beside itself (KeepUnreadAutosave). A dismissed
  // question keeps it, and the others are kept, to be asked about at a later
  // start. True when the document was recovered.
  bool RecoverUntitledAutosave();

 private:
  document::ILifecycleHost& LifecycleHost() const;
  // Reads the file into the document; reports and answers false on failure
  // (a read the user stopped is not reported).
  bool ReadDocumentFile(const std::filesystem::path& path);
  // The path name followed by ".autosave", or the untitled autosave.
  std::filesystem::path UsualAutosavePath() const;
  // Opening `path`: the backups left under its autosave name `autosave`
  // that are newer than it are offered, the newest that reads, with the
  // recovery question (`restored` when Yes read it); older ones are deleted
  // unless they cannot be read. False when the user stopped the read.
  bool OfferBackupBeside(const std::filesystem::path& path, const std::filesystem::path& autosave, bool& restored);
  // A backup left under the document's autosave name `usual` that could not
  // be read (`why`) is the user's only copy of unsaved work: it is kept
  // beside itself before a later autosave or close replaces or deletes it.
  // One that cannot be kept is held (HoldAutosave).
  void KeepUnreadAutosave(const std::filesystem::path& backup, const std::filesystem::path& usual,
                          std::string_view why);
  // A backup under `usual` (that file or a spare) that is neither deleted
  // nor written over while the document has that name: it could not be read
  // nor kept, or its question was dismissed or not yet asked. When it is
  // `usual` itself, the document's autosaves go to a spare name beside it,
  // and the user is told which.
  void HoldAutosave(const std::filesystem::path& backup, const std::filesystem::path& usual);
  // Holds each of `left` but `offered`, to be offered later.
  void HoldOtherBackups(const std::vector<std::filesystem::path>& left, const std::filesystem::path& offered,
                        const std::filesystem::path& usual);
  void AnnounceSpare(const std::filesystem::path& usual, document::SpareAutosave& spare);
  // Whether `usual` is the untitled autosave while the document is a book
  // (its backup asked about at start, after a book opened).
  bool IsUntitledNameOverABook(const std::filesystem::path& usual) const;
  // The backup's name is free again: it was recovered, kept or deleted.
  void ReleaseHeldAutosave(const std::filesystem::path& backup);
  // Deletes the document's own autosave under `usual`: the file unless it is
  // held, and the spare the document's autosaves took.
  void RemoveAutosave(const std::filesystem::path& usual) const;
  // The document leaves the book whose autosave name is `usual`: its holds
  // and its spare there are given up (the files stay).
  void LeaveAutosave(const std::filesystem::path& usual);
  // After a save to `saved`: a held `usual` stays newer than the book, so
  // its next open offers it again, and the status line stops naming the
  // spare the save emptied.
  void KeepHeldAutosaveThroughSave(const std::filesystem::path& usual, const std::filesystem::path& saved);
  void TellAutosaveFailure(std::u16string sentence, std::string_view logLine);
  // Stores the document into `write` as its file `path`, telling the host's
  // progress of `work` and digesting the bytes into `digest` (may be null).
  void StoreTo(document::FileWork work, const std::filesystem::path& path, const platform::AtomicFileSink& write,
               document::ContentDigest* digest);
  // About the size of the document's file, for the progress of a save.
  uint64_t ApproximateFileBytes() const;
  void ResetForNewBook();
  // The path name's file as it is now.
  void RememberDiskStamp();
  // The path name's file as this document has just read or written it whole
  // (as it was then, though it may have changed since), else as it is now.
  void RememberWorkedFile();
  bool ChangedOnDisk() const;

  // Marks the document's file as being read or written while it lives.
  class FileWorkScope {
   public:
    explicit FileWorkScope(CBrindlecastDoc& doc) : doc_(doc) {
      doc_.fileWorkRunning_ = true;
      doc_.fileWorkCancelled_ = false;
    }
    ~FileWorkScope() { doc_.fileWorkRunning_ = false; }
    FileWorkScope(const FileWorkScope&) = delete;
    FileWorkScope& operator=(const FileWorkScope&) = delete;

   private:
    CBrindlecastDoc& doc_;
  };

  document::ILifecycleHost* lifecycleHost_ = nullptr;
  std::optional<document::FileStamp> diskStamp_;
  std::optional<uint64_t> diskDigest_;
  // The file this document last read or wrote whole: its stamp then (taken
  // before a read, so that a change made while it ran shows) and the digest
  // of its bytes, so that it need not be read again to be remembered.
  struct KnownFile {
    std::filesystem::path path;
    document::FileStamp stamp;
    uint64_t digest = 0;
  };
  std::optional<KnownFile> knownFile_;
  bool fileWorkRunning_ = false;
  bool fileWorkCancelled_ = false;
  // Why the last ReadDocumentFile failed, for the log.
  std::string readFailure_;
  // Backups left that are neither deleted nor written (HoldAutosave).
  std::set<std::filesystem::path> heldAutosaves_;
  // By usual autosave name, the spare the document took there: where its
  // autosaves go while that name is held. The untitled one lasts while the
  // program runs; a book's goes when the document leaves the book.
  std::map<std::filesystem::path, document::SpareAutosave> spareAutosaves_;
  // The last autosave failure told, until an autosave is written again.
  std::u16string autosaveFailure_;

  // Text commands (document/TextCommands.cpp)
 public:
  // The document's copy of the Chunking settings, used by the split commands.
  formats::ImportChunkingOptions chunking;
  // The application's Chunking/QuoteNormalization setting, which decides the
  // quote style of books read from files that stored none (0 detect from
  // the text, 1 straight, 2 US).
  int32_t legacyQuoteNormalization = 1;

  // Splits the block at `position` (UTF-16 units into its live text; a line
  // feed there is dropped), every other version at the matching place.
  // Records and sends nothing; false when either part would be blank.
  bool SplitBlockAtPosition(uint32_t blockId, size_t position, uint32_t& newBlockId);
  // The block view's manual split, as one step with hint -2.
  bool ChangeBlockStructureAt(uint32_t blockId, size_t position);
  // As ChangeBlockStructureAt; the first part becomes a chapter start.
  bool MakeChapterStart(uint32_t blockId, size_t position);
  // Split: re-cuts a one-version text block with the Markdown importer.
  bool SplitBlock(uint32_t blockId);
  // Split on every one-version text block; false when nothing changed.
  bool AutoSplitParagraphs();
  // Joins the block with the next one, version by version, live with live.
  bool MergeWithNextBlock(uint32_t blockId);
  // Inserts an empty summary block before every text block starting with
  // `prefix` (case-insensitive) that has none; returns how many.
  uint32_t AddSummaryPoints(std::u16string_view prefix);
  // Replace # markdown with H Style: cuts one-version text blocks at their
  // heading lines into blocks with paragraph styles, as one step (hint 0).
  // `skipped` counts blocks with several versions that hold heading lines.
  bool ReplaceMarkdownHeadings(uint32_t& converted, uint32_t& skipped);
  // Replace All over the live versions (block id 0: every block) as one
  // undo step; returns the replacements, `blocksChanged` the blocks.
  uint32_t ReplaceInBook(std::u16string_view find, std::u16string_view replacement, bool matchCase, bool wholeWord,
                         uint32_t blockId, uint32_t& blocksChanged);

 private:
  bool SplitAndRecord(uint32_t blockId, size_t position, bool chapterStart);
  void RecordStructureChange(DocSnapshot before, DocumentUpdateHint hint, BlockStructureUpdateHint structure);

  // Book settings (document/BookSettings.cpp)
 public:
  // The quote analysis of one block as the editors show it.
  struct BlockQuoteCheck {
    bool isText = false;  // a text block was found and analysed
    language::QuoteCarryState carryIn;  // quotations open before the block
    language::QuoteAnalysis analysis;
    std::u16string nextText;  // the following paragraph when quotes may carry into it
  };

  // Open-document state, never saved: pages of the last PDF export, the
  // picture blocks it could not print at full print quality, and the quote
  // findings the user ignored as (version id, finding key) pairs.
  uint32_t lastPdfPageCount = 0;
  std::set<uint32_t> picturesBelowPrintQuality;
  std::set<std::pair<uint32_t, uint64_t>> ignoredQuoteFindings;

  // Sets the print style, switches and page layout as one step; false when
  // all were equal. Sends -7 when the effective page setup changed, else 0.
  bool SetHouseStyle(const HouseStyle& style, bool justify, bool hyphenate, uint8_t quoteStyle,
                     const PageLayout& layout);
  // What the page setup's page-count estimate needs of the book: the last
  // export's pages, the text blocks' length, the print style's family.
  typeset::PageSetupFacts GetPageSetupFacts() const;
  // Writes a publish run's choices back into the book as one step: the
  // format's style slot (e-book for format 1, print otherwise) with its
  // custom variant, the switches, both pages, title, author, language and
  // the embed-fonts and pictures switches. A chosen body font naming the same
  // family as the stored one keeps the stored spelling. False when nothing
  // differs; sends -7 when the effective page setup changed, else 0.
  bool ApplyExportDialogResult(const publish::ExportOptions& options, int format);
  // The settings every quote check and fix of this book uses; the body
  // font's prime glyphs are tested once per family.
  language::QuoteSettings GetQuoteSettings();
  BlockQuoteCheck CheckBlockQuotes(uint32_t blockId);
  // `text` with its quote marks put into the book's quote style
  // (language::ConformQuotesToStyle), read where it will stand: after the
  // quotations open before block `blockId` and before the paragraph after
  // it. Every text the program writes into the book for the writer passes
  // through here. Block 0, or one that is not a text block, reads the text
  // on its own (notes, summaries).
  std::u16string ConformQuotesForBlock(uint32_t blockId, std::u16string_view text);
  // Lower-cased, trimmed, de-duplicated; one step; false when unchanged.
  bool SetApostropheWords(const std::vector<std::u16string>& words);
  // Adds to the spell checker's project words; no undo step.
  void AddProjectWord(std::u16string word);
  // Stores the document's thesaurus dictionary (empty: the general one);
  // marks the document modified when it changed. No undo step, no update.
  void SetThesaurusDictionary(std::u16string name);
  // A message for the main frame's status bar; nothing without a host.
  void ShowStatus(std::u16string_view text);

 private:
  std::u16string primeFamilyTested_;
  bool primeFamilyHasPrimes_ = true;

  // Edit batches (document/EditBatches.cpp)
 public:
  // A script run as one undo step: operations inside record no steps of
  // their own; the end records one step back to the state at the begin
  // when the book changed (a run that changed nothing records none and
  // keeps the redo history). A begin while open is ignored.
  void BeginScriptEdits();
  void EndScriptEdits();
  // A multi-block command (Replace All, quote fixes) as one undo step; inside
  // a script or agent run it becomes part of that run's step.
  void BeginCommandEdits();
  void EndCommandEdits();
  // An agent run: one undo step at the end when the book changed.
  void BeginAgentRun();
  void EndAgentRun();
  bool ScriptBatchOpen() const { return scriptBatch_.open; }
  bool AgentBatchOpen() const { return agentBatch_.open; }

  // The edit gate. While a script or agent run is open its one undo step
  // goes back to the book as it was at the start, so an edit the user made
  // meanwhile would be lost with it. The operations the panes and commands
  // call for the user (edits, Undo and Redo) are therefore refused while a
  // run is open: they change nothing, return false (or 0) and show a status
  // that editing is paused. The run's own writes pass: the ...FromScript
  // operations and the agent writes always, every other operation while a
  // RunWriteScope is alive, which the script host and the agent runner hold
  // around each call they make for the run.
  bool UserEditsPaused() const;
  // True when the user may edit now; otherwise shows the paused status.
  bool AllowUserEdit();
  class RunWriteScope {
   public:
    explicit RunWriteScope(CBrindlecastDoc& doc) : doc_(doc) { ++doc_.runWriteDepth_; }
    ~RunWriteScope() { --doc_.runWriteDepth_; }
    RunWriteScope(const RunWriteScope&) = delete;
    RunWriteScope& operator=(const RunWriteScope&) = delete;

   private:
    CBrindlecastDoc& doc_;
  };

  // Writes of the script host; each sets the modified flag and sends -1
  // (-4 for a new block) and records nothing.
  bool SetVersionTextFromScript(uint32_t blockId, uint32_t versionIndex, std::u16string text);
  bool SetNoteFromScript(uint32_t blockId, std::u16string_view note);
  bool AppendVersionFromScript(uint32_t blockId, std::u16string text);
  bool DeleteVersionFromScript(uint32_t blockId, uint32_t versionIndex);
  // After-block id 0 only for an empty book.
  bool AddBlockFromScript(uint32_t afterId, uint32_t kind, std::u16string text, std::u16string note);
  // Makes the version live and edit; a step of its own outside a batch.
  bool SetLiveVersionFromScript(uint32_t blockId, uint32_t versionIndex);
  // Saves to the document's own file, then a copy: a bare file name inside
  // Documents/Quillfern/saves (false when that folder is missing), or with an
  // empty name the next numbered name beside the document. An existing copy
  // is kept unless `overwrite` (true, nothing written). A refused name throws
  // std::invalid_argument with the reason; a copy whose state cannot be read
  // throws std::filesystem::filesystem_error.
  bool SaveIncremental(std::u16string_view label, std::u16string_view fileName, bool overwrite);

  // Writes of the agent runner, quotes fixed first. Inside a run they only
  // mark it changed; outside one they set modified and send -1.
  bool WriteAgentResult(uint32_t blockId, std::u16string_view text, bool asNewVersion);
  // Mode 1 fills only a blank summary (else `skipped` is set).
  bool WriteAgentSummary(uint32_t blockId, std::u16string_view text, int mode, bool& skipped);

  // The chat transcript; no undo steps, modified flag set.
  void AppendChatMessage(int32_t key, std::u16string text);
  void SetChatMessageText(size_t index, std::u16string text);
  // Removes `count` messages from `first`, clamped to the list's end.
  void EraseChatMessages(size_t first, size_t count);
  void SetChatSystemPrompt(std::u16string text);

 private:
  struct EditBatch {
    bool open = false;
    bool dirty = false;
    DocSnapshot snapshot;
  };
  bool AnyBatchOpen() const;
  // Forgets every open batch without recording (the content is being replaced).
  void DiscardEditBatches();
  void OpenBatch(EditBatch& batch);
  // Records the outermost batch's step when no batch stays open; true then.
  bool CloseBatch(EditBatch& batch, bool record);
  bool BookDiffersFrom(const DocSnapshot& snapshot) const;
  void NoteAgentWrite(uint32_t blockId);

  EditBatch scriptBatch_;
  EditBatch agentBatch_;
  EditBatch commandBatch_;
  DocSnapshot outerBatchSnapshot_;  // the state when the first open batch began
  bool outerBatchRecords_ = false;  // a closed batch wants the outer step
  int runWriteDepth_ = 0;           // live RunWriteScopes

  // External-edit exchange (document/ExternalEditCommands.cpp)
 public:
  // File > Roundtrip Edit > Export for External Editing...
  void OnExportForExternalEditing();
  // Writes the whole book to an exchange file the user chooses and keeps an
  // export record of it; every outcome is shown through the lifecycle host.
  // The book is untouched; the document gains an id when it had none and,
  // after a complete write, a record (and the modified flag).
  void ExportForExternalEditing();
};
