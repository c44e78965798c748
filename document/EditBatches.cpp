// Edit batches: script runs, agent runs and multi-block commands recorded as
// one undo step each, the writes scripts and agents make inside them, and
// the chat transcript kept in the book.
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "document/BrindlecastDoc.h"
#include "document/IncrementalSave.h"
#include "platform/Archive.h"
#include "platform/Folders.h"
#include "platform/TextConvert.h"

namespace {

// The book's members other than its blocks, as the file stores them.
std::vector<uint8_t> SettingsBytes(const BookData& settings) {
  // The work is done on a copy because the blocks are cleared before storing, and the caller's
  // book must keep its own. BookDiffersFrom compares two of these byte vectors instead of testing
  // each member.
  BookData copy = settings;
  copy.blocks.clear();
  auto archive = platform::Archive::ForStoring();
  copy.Serialize(archive);
  return archive.TakeBuffer();
}

BookBlock* WritableTextBlock(BookData& book, uint32_t blockId) {
  BookBlock* block = book.FindBlock(blockId);
  return block && !block->IsPicture() ? block : nullptr;
}

namespace fs = std::filesystem;

// A script names its copy by a bare file name: no folder part, no "..",
// nothing that could leave the saves folder.
void CheckBareFileName(std::u16string_view name) {
  if (!document::IsBareFileName(name)) {
    throw std::invalid_argument("SaveIncremental: \"" + platform::Utf16ToUtf8(name) +
                                "\" is not a plain file name; give a name without folders, drive or \"..\".");
  }
}

}  // namespace

bool CBrindlecastDoc::AnyBatchOpen() const { return scriptBatch_.open || agentBatch_.open || commandBatch_.open; }

// A command batch does not pause the user. During a script or agent run, editing counts as paused
// only while runWriteDepth_ is zero; at any other depth this check lets edits through.
bool CBrindlecastDoc::UserEditsPaused() const { return (scriptBatch_.open || agentBatch_.open) && runWriteDepth_ == 0; }

bool CBrindlecastDoc::AllowUserEdit() {
  // The refusal does not depend on the host: without one the edit is still turned down, just
  // silently. With a script and an agent batch both open, the script's message is shown.
  if (!UserEditsPaused()) return true;
  if (host_) {
    host_->ShowStatus(scriptBatch_.open ? u"Editing is paused while the script runs"
                                        : u"Editing is paused while the recipe runs");
  }
  return false;
}

// Drops the open batches without recording a step. The suppression flag has to be cleared with
// them, since the End methods return early on a closed batch and would leave recording off.
void CBrindlecastDoc::DiscardEditBatches() {
  scriptBatch_ = EditBatch{};
  agentBatch_ = EditBatch{};
  commandBatch_ = EditBatch{};
  outerBatchSnapshot_ = DocSnapshot{};
  outerBatchRecords_ = false;
  recordingSuppressed_ = false;
}

void CBrindlecastDoc::OpenBatch(EditBatch& batch) {
  // Typing from before the batch stays a step of its own.
  CommitPendingTextEdit();
  // Each batch keeps its own snapshot, which EndAgentRun compares against. The undo step uses
  // outerBatchSnapshot_ instead, taken by the first batch to open.
  batch.snapshot = TakeSnapshot();
  batch.dirty = false;
  // This test has to come before batch.open is set, or the batch would count itself as open and
  // the outer snapshot would not be taken.
  if (!AnyBatchOpen()) {
    outerBatchSnapshot_ = batch.snapshot;
    outerBatchRecords_ = false;
  }
  batch.open = true;
  // Operations called while any batch is open record no steps of their own:
  // the outermost batch records them all as one.
  recordingSuppressed_ = true;
}

// The last batch to close pushes the step, whichever opened first. With an agent run inside a
// script run, closing the agent batch returns false and passes on its record flag; closing the
// script batch then pushes one step from before the script to now. The result is true only when a
// step was pushed.
bool CBrindlecastDoc::CloseBatch(EditBatch& batch, bool record) {
  batch.open = false;
  batch.snapshot = DocSnapshot{};
  outerBatchRecords_ = outerBatchRecords_ || record;
  if (AnyBatchOpen()) return false;
  recordingSuppressed_ = false;
  const bool recorded = outerBatchRecords_;
  if (recorded) {
    UndoStep step;
    step.before = std::move(outerBatchSnapshot_);
    step.after = TakeSnapshot();
    PushUndo(std::move(step));
  }
  outerBatchSnapshot_ = DocSnapshot{};
  outerBatchRecords_ = false;
  return recorded;
}

bool CBrindlecastDoc::BookDiffersFrom(const DocSnapshot& snapshot) const {
  // Blocks are compared by position, so a moved block counts as a difference. The settings are
  // serialised only when the blocks all match, and the size test keeps the index within both
  // lists.
  const auto& then = snapshot.Blocks();
  if (then.size() != book.blocks.size()) return true;
  for (size_t i = 0; i < then.size(); ++i) {
    if (!(*then[i] == book.blocks[i])) return true;
  }
  return SettingsBytes(snapshot.settings) != SettingsBytes(book);
}

void CBrindlecastDoc::BeginScriptEdits() {
  // Begins are not counted: a second one while the batch is open does nothing, and the first end
  // closes it.
  if (!scriptBatch_.open) OpenBatch(scriptBatch_);
}

void CBrindlecastDoc::EndScriptEdits() {
  // Without a matching begin there is no start state to go back to.
  if (!scriptBatch_.open) return;
  // The run is one step, also when it changed nothing.
  CloseBatch(scriptBatch_, true);
}

void CBrindlecastDoc::BeginCommandEdits() {
  if (!commandBatch_.open) OpenBatch(commandBatch_);
}

void CBrindlecastDoc::EndCommandEdits() {
  if (commandBatch_.open) CloseBatch(commandBatch_, true);
}

void CBrindlecastDoc::BeginAgentRun() {
  if (!agentBatch_.open) OpenBatch(agentBatch_);
}

void CBrindlecastDoc::EndAgentRun() {
  if (!agentBatch_.open) return;
  // Operations that would have recorded their own steps changed the book
  // without marking the batch; they count as writes too.
  const bool dirty = agentBatch_.dirty || BookDiffersFrom(agentBatch_.snapshot);
  // The comparison above has to come first, because closing clears the agent batch's snapshot. A
  // run that changed nothing asks for no step, though an enclosing batch may still record one.
  CloseBatch(agentBatch_, dirty);
  agentBatch_.dirty = false;
  if (!dirty) return;
  // NoteAgentWrite holds back the modified flag and the view update during a run; both are made up
  // for here, once.
  SetModifiedFlag(true);
  UpdateAllViews(HintRebuildAll);
}

bool CBrindlecastDoc::SetVersionTextFromScript(uint32_t blockId, uint32_t versionIndex, std::u16string text) {
  BookBlock* block = WritableTextBlock(book, blockId);
  if (!block || versionIndex >= block->versions.size()) return false;
  BlockVersion& version = block->versions[versionIndex];
  if (version.text == text) return true;
  version.SetText(std::move(text));
  book.selectedBlockId = blockId;
  SetModifiedFlag(true);
  UpdateAllViews(HintBlockChanged, blockId);
  return true;
}

bool CBrindlecastDoc::SetNoteFromScript(uint32_t blockId, std::u16string_view note) {
  std::u16string fixed = ConformQuotesForBlock(0, note);
  BookBlock* block = book.FindBlock(blockId);
  if (!block) return false;
  // The comparison uses the note after its quotes were conformed. Notes may be set on picture
  // blocks too, hence the plain FindBlock above.
  if (block->note == fixed) return true;
  block->note = std::move(fixed);
  book.selectedBlockId = blockId;
  SetModifiedFlag(true);
  UpdateAllViews(HintBlockChanged, blockId);
  return true;
}

bool CBrindlecastDoc::AppendVersionFromScript(uint32_t blockId, std::u16string text) {
  BookBlock* block = WritableTextBlock(book, blockId);
  if (!block) return false;
  BlockVersion& version = block->versions.emplace_back();
  version.id = nextVersionId++;
  version.SetText(std::move(text));
  block->liveIndex = block->editIndex = static_cast<uint32_t>(block->versions.size() - 1);
  book.selectedBlockId = blockId;
  SetModifiedFlag(true);
  UpdateAllViews(HintBlockChanged, blockId);
  return true;
}

bool CBrindlecastDoc::DeleteVersionFromScript(uint32_t blockId, uint32_t versionIndex) {
  BookBlock* block = WritableTextBlock(book, blockId);
  // The last remaining version cannot be deleted, so liveIndex and editIndex still have one to
  // name.
  if (!block || block->versions.size() < 2 || versionIndex >= block->versions.size()) return false;
  block->versions.erase(block->versions.begin() + versionIndex);
  const auto last = static_cast<uint32_t>(block->versions.size() - 1);
  // Keeps an index on the version it named, or on a neighbour if that one went. Deleting index 1
  // of four turns 3 into 2, while an index of 1 stays and now names the next version. Deleting
  // index 3 of four brings an index of 3 down to 2.
  auto follow = [&](uint32_t& index) {
    if (index > versionIndex) --index;
    if (index > last) index = last;
  };
  follow(block->liveIndex);
  follow(block->editIndex);
  book.selectedBlockId = blockId;
  SetModifiedFlag(true);
  UpdateAllViews(HintBlockChanged, blockId);
  return true;
}

bool CBrindlecastDoc::AddBlockFromScript(uint32_t afterId, uint32_t kind, std::u16string text, std::u16string note) {
  int at = 0;
  if (afterId == 0) {
    // Id 0 is accepted only in an empty book, where the block goes in at 0. After a block at index
    // 2, the new one goes in at 3.
    if (!book.blocks.empty()) return false;
  } else {
    const int index = book.IndexOfBlock(afterId);
    if (index < 0) return false;
    at = index + 1;
  }
  BookBlock block = NewTextBlock(std::move(text), {});
  block.kind = kind;
  block.note = std::move(note);
  const uint32_t id = block.id;
  book.blocks.insert(book.blocks.begin() + at, std::move(block));
  book.selectedBlockId = id;
  SetModifiedFlag(true);
  UpdateAllViews(HintBlockListChanged);
  return true;
}

bool CBrindlecastDoc::SetLiveVersionFromScript(uint32_t blockId, uint32_t versionIndex) {
  // Typing is committed before the snapshot is taken, so it does not become part of this change.
  CommitPendingTextEdit();
  BookBlock* block = book.FindBlock(blockId);
  if (!block || block->versions.empty()) return false;
  // An index past the end means the last version: 9 with three versions gives 2. A choice already
  // in place returns false, as an unknown block does.
  const auto target = std::min(versionIndex, static_cast<uint32_t>(block->versions.size() - 1));
  if (block->liveIndex == target && block->editIndex == target) return false;
  DocSnapshot before = TakeSnapshot();
  block = book.FindBlock(blockId);
  block->liveIndex = block->editIndex = target;
  RecordChange(std::move(before), HintBlockChanged, blockId);
  return true;
}

bool CBrindlecastDoc::WriteAgentResult(uint32_t blockId, std::u16string_view text, bool asNewVersion) {
  std::u16string fixed = ConformQuotesForBlock(blockId, text);
  BookBlock* block = WritableTextBlock(book, blockId);
  if (!block || block->versions.empty()) return false;
  if (asNewVersion) {
    BlockVersion& version = block->versions.emplace_back();
    version.id = nextVersionId++;
    version.SetText(std::move(fixed));
    block->liveIndex = static_cast<uint32_t>(block->versions.size() - 1);
  } else {
    // Replaces the live version's text in place. A live index past the end is pulled back first,
    // which needs the check for empty versions above: size() - 1 would wrap around.
    block->liveIndex = std::min(block->liveIndex, static_cast<uint32_t>(block->versions.size() - 1));
    block->versions[block->liveIndex].SetText(std::move(fixed));
  }
  block->editIndex = block->liveIndex;
  NoteAgentWrite(blockId);
  return true;
}

bool CBrindlecastDoc::WriteAgentSummary(uint32_t blockId, std::u16string_view text, int mode, bool& skipped) {
  skipped = false;
  std::u16string fixed = ConformQuotesForBlock(blockId, text);
  BookBlock* block = book.FindBlock(blockId);
  if (!block || block->kind != kBlockSummary || block->versions.empty()) return false;
  block->liveIndex = std::min(block->liveIndex, static_cast<uint32_t>(block->versions.size() - 1));
  BlockVersion& live = block->versions[block->liveIndex];
  const bool blank = live.text.str().find_first_not_of(u" \t\r\n") == std::u16string::npos;
  // Mode 1 fills blank summaries only; other modes overwrite. A skipped summary still returns
  // true, so the caller needs `skipped` to tell it from a write.
  if (mode == 1 && !blank) {
    skipped = true;
    return true;
  }
  live.SetText(std::move(fixed));
  block->editIndex = block->liveIndex;
  NoteAgentWrite(blockId);
  return true;
}

void CBrindlecastDoc::NoteAgentWrite(uint32_t blockId) {
  if (agentBatch_.open) {
    agentBatch_.dirty = true;
    return;
  }
  SetModifiedFlag(true);
  UpdateAllViews(HintBlockChanged, blockId);
}

void CBrindlecastDoc::AppendChatMessage(int32_t key, std::u16string text) {
  book.chatMessages.push_back(KeyedText{key, std::move(text)});
  // Transcript changes mark the document modified but record no undo step and update no views.
  SetModifiedFlag(true);
}

void CBrindlecastDoc::SetChatMessageText(size_t index, std::u16string text) {
  if (index >= book.chatMessages.size() || book.chatMessages[index].text == text) return;
  book.chatMessages[index].text = std::move(text);
  SetModifiedFlag(true);
}

void CBrindlecastDoc::EraseChatMessages(size_t first, size_t count) {
  std::vector<KeyedText>& messages = book.chatMessages;
  if (first >= messages.size() || count == 0) return;
  // Clamping to what is left keeps first + count from overflowing: with five messages, first 3 and
  // a huge count, two are erased.
  count = std::min(count, messages.size() - first);
  messages.erase(messages.begin() + static_cast<std::ptrdiff_t>(first),
                 messages.begin() + static_cast<std::ptrdiff_t>(first + count));
  SetModifiedFlag(true);
}

void CBrindlecastDoc::SetChatSystemPrompt(std::u16string text) {
  if (book.chatSystemPrompt == text) return;
  book.chatSystemPrompt = std::move(text);
  SetModifiedFlag(true);
}

bool CBrindlecastDoc::SaveIncremental(std::u16string_view label, std::u16string_view fileName, bool overwrite) {
  // A bad name throws here, before either save, so nothing has been written.
  if (!fileName.empty()) CheckBareFileName(fileName);
  if (pathName.empty()) return false;
  const fs::path ownPath = pathName;
  if (!OnSaveDocument(ownPath)) return false;
  fs::path target;
  if (!fileName.empty()) {
    const fs::path documents = platform::DocumentsFolder();
    if (documents.empty()) return false;
    // The Saves folder of the user data folder, where the agent's named
    // copies go too. It is not made here: without it the copy fails below.
    target = documents / "Quillfern" / "Saves" / fs::path(platform::Utf16ToUtf8(fileName));
    if (!overwrite) {
      // The error-code form separates a file that is not there from one that could not be checked;
      // the second throws instead of passing as absent.
      std::error_code error;
      const bool exists = fs::exists(target, error);
      if (error) throw fs::filesystem_error("exists", target, error);
      // The existing copy is left as it is and this counts as success; the document's own file has
      // been saved by now.
      if (exists) return true;
    }
  } else {
    target = document::MakeIncrementalSavePath(ownPath, label);
    if (target.empty()) return false;
  }
  if (!OnSaveDocument(target)) return false;
  // The copy went through the same OnSaveDocument as the document's own file. Putting the path
  // back keeps later saves going to that file and not to the copy.
  pathName = ownPath;
  SetModifiedFlag(false);
  return true;
}
