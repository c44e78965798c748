// Import External Edits: reading, planning and committing a reviewed import.
#include "document/ExternalEditImport.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "document/BrindlecastDoc.h"
#include "document/DocumentCallbacks.h"
#include "exchange/ExchangeMarker.h"
#include "exchange/ImportPlan.h"
#include "exchange/TextForms.h"
#include "formats/TextFileDecoding.h"
#include "language/QuoteMarks.h"
#include "language/QuoteReview.h"
#include "model/BlockStructureNames.h"
#include "platform/AtomicFile.h"
#include "platform/TextConvert.h"

namespace document {
namespace {

namespace fs = std::filesystem;

// An exchange file holds the book's text with a marker line per block, and
// must take back what the export wrote of a book at the block limit: more
// than a text import reads. The review holds every block's plan and target,
// so the blocks are bounded too.
constexpr uint64_t kMaxExchangeFileBytes = uint64_t{16} << 20;
constexpr size_t kMaxExchangeBlocks = 150'000;

// The paragraph style a row asks for: 1 to 3, anything else 0.
int32_t RowStyle(uint32_t style) { return style >= 1 && style <= 3 ? static_cast<int32_t>(style) : kStyleParagraph; }

// Types without a case of their own, pictures among them, become plain text. Callers that want a
// picture block set kBlockPicture themselves.
uint32_t BlockKindOfExchangeType(uint32_t type) {
  switch (type) {
    case exchange::kExchangeSummary: return kBlockSummary;
    case exchange::kExchangeLore: return kBlockLore;
    case exchange::kExchangeOutline: return kBlockOutline;
    case exchange::kExchangeNotes: return kBlockNotes;
    default: return kBlockText;
  }
}

// Replaces structure, note and numbering together. The locals start as body text, no note and
// numbered, so whatever the parser leaves alone gets those values and not the block's old ones.
void ApplyLabel(BookBlock& block, std::u16string_view label) {
  uint8_t structure = kStructureBody;
  std::u16string note;
  bool numbered = true;
  model::ParseStructureLabel(label, &structure, &note, &numbered);
  block.structure = structure;
  block.note = std::move(note);
  block.numbered = numbered;
}

BookBlock MakeImportedPictureBlock(const ExchangeCommitHooks& hooks, const exchange::ExchangeTargetRow& row,
                                   std::vector<uint8_t> bytes, int32_t width, int32_t height) {
  // The block gets a picture and no text version. The bytes are handed to addPicture, and the
  // block keeps only the id that comes back.
  BookBlock block;
  block.id = hooks.nextBlockId();
  block.kind = kBlockPicture;
  if (row.hasLabel) ApplyLabel(block, row.label);
  block.picture.pictureId = hooks.addPicture(std::move(bytes), width, height);
  return block;
}

BookBlock MakeNewBlock(const ExchangeCommitHooks& hooks, const exchange::ExchangeTargetRow& row) {
  BookBlock block = MakeImportedTextBlock(hooks, row.text, row.hasLabel ? std::u16string_view(row.label) : u"");
  block.kind = BlockKindOfExchangeType(row.exchangeType);
  block.paragraphStyle = RowStyle(row.style);
  // Only text blocks keep the structure read from the label. The other kinds go back to body,
  // while the note from the label stays.
  if (block.kind != kBlockText) block.structure = kStructureBody;
  return block;
}

// `block` is a copy, so the book's own block stays as it was until the commit swaps the list.
// Changed text is added as a further version and the older ones are kept. With two versions
// before, the new one is index 2, and it becomes live only if the row says so. Style and label
// change only where the row carries them.
void CarryOver(const ExchangeCommitHooks& hooks, const exchange::ExchangeTargetRow& row, BookBlock block,
               std::vector<BookBlock>& out) {
  if (row.textChanged && !block.IsPicture()) {
    BlockVersion& version = block.versions.emplace_back();
    version.id = hooks.nextVersionId();
    version.SetText(row.text);
    if (row.makeLive) {
      block.liveIndex = static_cast<uint32_t>(block.versions.size() - 1);
      block.editIndex = block.liveIndex;
    }
  }
  if (row.hasStyle) block.paragraphStyle = RowStyle(row.style);
  if (row.hasLabel) ApplyLabel(block, row.label);
  out.push_back(std::move(block));
}

// True when applying the rows would leave the book exactly as it is.
bool TargetsChangeNothing(const std::vector<exchange::ExchangeItem>& items,
                          const std::vector<exchange::ExchangeTargetRow>& targets) {
  // Rows are matched to items by position, so order counts: items 4, 7 against rows 7, 4 differ
  // although no text changed. A style or label the row leaves out cannot make a difference.
  if (items.size() != targets.size()) return false;
  for (size_t i = 0; i < targets.size(); ++i) {
    const exchange::ExchangeTargetRow& row = targets[i];
    const exchange::ExchangeItem& item = items[i];
    if (row.isNew || row.blockId != item.id || row.textChanged) return false;
    if (row.hasStyle && RowStyle(row.style) != static_cast<int32_t>(item.style)) return false;
    if (row.hasLabel && row.label != item.label) return false;
  }
  return true;
}

// SIZE_MAX cannot be a real index into a list, so it can stand for "not found".
constexpr size_t kNoPosition = SIZE_MAX;

// The position of the selected block in `blocks`, or kNoPosition.
size_t SelectedPosition(const std::vector<BookBlock>& blocks, uint32_t selectedId) {
  // Id 0 is taken as no selection and is not searched for.
  if (selectedId == 0) return kNoPosition;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].id == selectedId) return i;
  }
  return kNoPosition;
}

// The selected block stays selected; in place of a removed one, the block
// now at its position (the last when the book got shorter); without a known
// position the first block. `blocks` is not empty.
uint32_t SelectionAfterRebuild(const std::vector<BookBlock>& blocks, uint32_t selectedId, size_t oldPosition) {
  if (SelectedPosition(blocks, selectedId) != kNoPosition) return selectedId;
  if (oldPosition == kNoPosition) return blocks.front().id;
  // With the selected block removed from position 4 and three blocks left, min(4, 2) selects the
  // last one.
  return blocks[std::min(oldPosition, blocks.size() - 1)].id;
}

// 64-bit FNV-1a over the values fed to it.
class Fingerprint {
 public:
  void Add(uint64_t value) {
    // The value goes in as eight bytes, lowest first, whatever type the caller had, so the hash
    // depends on the value and not on the machine's byte order.
    for (int i = 0; i < 8; ++i) AddByte(static_cast<uint8_t>(value >> (8 * i)));
  }
  void AddBytes(const std::vector<uint8_t>& bytes) {
    // The length goes in first so that neighbouring lists cannot run together: {1} then {2, 3}
    // hashes other input than {1, 2} then {3}.
    Add(bytes.size());
    for (uint8_t b : bytes) AddByte(b);
  }
  uint64_t Value() const { return hash_; }

 private:
  void AddByte(uint8_t b) {
    hash_ ^= b;
    hash_ *= 0x100000001B3ull;
  }
  uint64_t hash_ = 0xCBF29CE484222325ull;
};

// Fed in place of the annotation bytes when a block has none. A drawing that exists but is empty
// feeds its length, 0, so the two cases give the hash different input.
constexpr uint64_t kNoDrawing = 0x9E3779B97F4A7C15ull;

// Builds the message for a plan without rows. `hasNotes` tells the caller whether the file's
// warnings or the plan's messages were added, which decides between the warning and the
// information icon.
std::u16string FormatNothingToImport(const exchange::ParsedExchangeFile& parsed,
                                     const exchange::ExchangeImportPlan& plan, bool& hasNotes) {
  std::u16string text;
  if (plan.alreadyImported) {
    text = u"Nothing to import: this file has already been imported";
    if (!plan.exportedWhen.empty()) text += u" (exported " + plan.exportedWhen + u")";
    text += u".";
  } else {
    text = u"Nothing to import: all " + exchange::DecimalString(plan.unchangedCount) +
           u" block(s) in that file match the document.";
  }
  if (plan.noExportRecord) {
    text += u"\n\nQuillfern has no record of this export, so it could only compare the text itself.";
  }
  if (plan.fileStopsEarly) text += u"\n\nThis file also stops before the end of the document.";
  std::u16string notes;
  for (const auto& warning : parsed.warnings) notes += u"\n" + warning;
  for (const auto& message : plan.messages) notes += u"\n" + message;
  hasNotes = !notes.empty();
  if (hasNotes) text += u"\n\nThe file could not do everything it asked for:\n" + notes;
  return text;
}

// The entries as the blocks of the book the file describes, in file order,
// each holding its text as its one version: what reading an entry's quote
// marks in its place needs of its neighbours. What an entry leaves out (its
// type, style or label) its block in the book keeps.
std::vector<BookBlock> BlocksOfEntries(const exchange::ParsedExchangeFile& parsed,
                                       const std::unordered_map<uint32_t, const exchange::ExchangeItem*>& byId) {
  std::vector<BookBlock> blocks(parsed.entries.size());
  for (size_t i = 0; i < blocks.size(); ++i) {
    const exchange::ExchangeEntry& entry = parsed.entries[i];
    // An entry marked new is not looked up, even if its id happens to match a block, so it takes
    // nothing from that block.
    const auto found = entry.isNew ? byId.end() : byId.find(entry.id);
    const exchange::ExchangeItem* item = found == byId.end() ? nullptr : found->second;
    // The entry's own type wins, then the type of its block in the book, then text. An entry
    // without a type whose id belongs to a summary is read as a summary.
    const uint32_t type = entry.hasType ? entry.type : item ? item->type : exchange::kExchangeText;
    BookBlock& block = blocks[i];
    // An image path is enough to make a picture, whatever type the entry states.
    const bool picture = !entry.imagePath.empty() || type == exchange::kExchangeImage;
    block.kind = picture ? kBlockPicture : BlockKindOfExchangeType(type);
    block.paragraphStyle = RowStyle(entry.hasStyle ? entry.style : item ? item->style : 0);
    if (entry.hasLabel) ApplyLabel(block, entry.label);
    else if (item) block.structure = static_cast<uint8_t>(item->structure);
    block.versions.emplace_back().SetText(entry.text);
  }
  return blocks;
}

// Entry texts from outside follow the document's quote style, each read
// where the file puts it: after the quotations the entries before it leave
// open and before the paragraph after it. A text that differs from its block
// only in quote marks reads back as the block's text.
void ConformEntryQuotes(CBrindlecastDoc& doc, exchange::ParsedExchangeFile& parsed,
                        const std::vector<exchange::ExchangeItem>& items) {
  std::unordered_map<uint32_t, const exchange::ExchangeItem*> byId;
  for (const auto& item : items) byId.emplace(item.id, &item);
  const language::QuoteSettings settings = doc.GetQuoteSettings();
  // The places are worked out once from the texts as the file gives them, before the loop starts
  // rewriting entries. There is one block per entry, so places[i] belongs to entries[i].
  const std::vector<BookBlock> blocks = BlocksOfEntries(parsed, byId);
  const std::vector<language::BlockQuotePlace> places = language::QuotePlacesOfBlocks(blocks, settings);
  for (size_t i = 0; i < parsed.entries.size(); ++i) {
    exchange::ExchangeEntry& entry = parsed.entries[i];
    // Picture entries are not rewritten, but they still have a block in the list above, which
    // keeps the indexes in step.
    if (!entry.imagePath.empty()) continue;
    // Stays unset for a new entry or an unknown id, where there is no block text to match the
    // quote marks against.
    std::optional<std::u16string> current;
    if (!entry.isNew) {
      if (const auto found = byId.find(entry.id); found != byId.end()) {
        current = exchange::TrimBlockText(found->second->text);
      }
    }
    entry.text = language::ConformQuotesToBlock(entry.text, current, settings, places[i].carryIn, places[i].nextText);
  }
}

const exchange::ExportRecord* FindRecord(const std::vector<exchange::ExportRecord>& records, uint64_t exportId) {
  // An export id of 0 means the file names no export, so it must not match a record. The plan then
  // gets a null record.
  if (exportId == 0) return nullptr;
  for (const auto& record : records) {
    if (record.exportId == exportId) return &record;
  }
  return nullptr;
}

// The exchange file's picture files through the picture gate, all at once;
// a ".png" file's bytes are kept as they are.
std::vector<exchange::PictureLoad> LoadExchangePictureFiles(const std::vector<fs::path>& files) {
  std::vector<formats::PictureSource> sources;
  // Sources are added in file order, and the results are read back by the same index, so loads[i]
  // answers files[i] with either a picture or the reason it was refused.
  for (const auto& file : files) sources.push_back(formats::PictureSource::NamedFile(file));
  std::vector<formats::GatedPicture> gated = *formats::GatePictures(std::move(sources));
  std::vector<exchange::PictureLoad> loads(files.size());
  for (size_t i = 0; i < gated.size(); ++i) {
    if (formats::PoolPicture* picture = gated[i].picture.get()) {
      loads[i].picture = exchange::LoadedPicture{std::move(picture->bytes), picture->width, picture->height};
    } else {
      loads[i].reason = formats::DescribeRefusal(gated[i].refusal);
    }
  }
  return loads;
}

}  // namespace

BookBlock MakeImportedTextBlock(const ExchangeCommitHooks& hooks, std::u16string text, std::u16string_view label) {
  BookBlock block;
  block.id = hooks.nextBlockId();
  // An empty label is applied too and goes through the same parser. MakeNewBlock relies on this
  // for rows without a label, then sets kind and style itself.
  ApplyLabel(block, label);
  BlockVersion& version = block.versions.emplace_back();
  version.id = hooks.nextVersionId();
  version.SetText(std::move(text));
  return block;
}

// The targets decide both content and order: a block of `current` that no row names is left out of
// `out`, which is how a removal happens. `current` is not changed. The result counts the picture
// rows that had to be kept as text.
uint32_t RebuildBlocksFromTargets(const std::vector<BookBlock>& current,
                                  const std::vector<exchange::ExchangeTargetRow>& targets,
                                  const ExchangeCommitHooks& hooks, std::vector<BookBlock>& out) {
  std::unordered_map<uint32_t, const BookBlock*> byId;
  for (const BookBlock& block : current) byId.emplace(block.id, &block);
  std::unordered_set<uint32_t> used;
  uint32_t missing = 0;
  for (const exchange::ExchangeTargetRow& row : targets) {
    if (row.isNew) {
      if (!row.imagePath.empty()) {
        // Without a lookup function the result is an empty picture, which takes the same path as
        // one that failed to load.
        const formats::GatedPicture found = hooks.pictureLookup ? hooks.pictureLookup(row.imagePath) : formats::GatedPicture{};
        if (found.picture && !found.picture->bytes.empty() && hooks.addPicture) {
          out.push_back(MakeImportedPictureBlock(hooks, row, found.picture->bytes, found.picture->width,
                                                 found.picture->height));
          continue;
        }
        // The row then falls through to MakeNewBlock, so the place in the book is kept and holds
        // the row's text.
        ++missing;
      }
      out.push_back(MakeNewBlock(hooks, row));
      continue;
    }
    const auto found = byId.find(row.blockId);
    // Rows for unknown ids are skipped, and so is the second row for the same id. With rows 5, 8,
    // 5 the first 5 is carried over and the last is dropped, so no two blocks share an id.
    if (found == byId.end() || !used.insert(row.blockId).second) continue;
    CarryOver(hooks, row, *found->second, out);
  }
  return missing;
}

// Reads the file, refuses it with a message or plans the import, and returns either a message or a
// review. Nothing from the file reaches the book here; that waits for CommitExternalEdits, which
// gets the review back with the target rows to apply.
ExternalEditReading ReadExternalEdits(CBrindlecastDoc& doc, const fs::path& file) {
  ExternalEditReading reading;
  // Each refusal goes through here: it sets a warning and gives back the reading with no review in
  // it.
  auto stop = [&reading](std::u16string text) {
    reading.message = {std::move(text), MessageIcon::kWarning};
    return std::move(reading);
  };
  std::vector<uint8_t> bytes;
  try {
    // The limit is given to the read itself, so a file that is too large ends as an error here and
    // is not decoded. The message shifts the limit back down: 16 << 20 bytes becomes 16 MiB.
    bytes = platform::ReadFileBytes(file, kMaxExchangeFileBytes);
  } catch (const std::system_error& error) {
    if (error.code() == std::errc::file_too_large) {
      return stop(u"Could not open that file: it is larger than the " +
                  exchange::DecimalString(static_cast<uint32_t>(kMaxExchangeFileBytes >> 20)) +
                  u" MiB that an external-edit file may hold.");
    }
    return stop(u"Could not open that file.");
  }
  const std::u16string text =
      formats::DecodeTextFileBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  exchange::ParsedExchangeFile parsed = exchange::ReadExchangeFile(text);
  if (parsed.entries.size() > kMaxExchangeBlocks) {
    return stop(u"This file holds more than " + exchange::DecimalString(kMaxExchangeBlocks) +
                u" blocks, more than an import of external edits takes on. Nothing has been changed.");
  }
  if (!parsed.ok) {
    return stop(u"This file could not be read as an Quillfern external-edit file.\n\n" + parsed.error +
                u"\n\nNothing has been changed. Fixing that one line in a text editor is usually enough.");
  }
  std::vector<exchange::ExchangeItem> items = exchange::BuildExchangeItems(doc.book);
  ConformEntryQuotes(doc, parsed, items);
  if (parsed.docId == 0) {
    return stop(
        u"This file does not say which document it was exported from, so its block numbers cannot be trusted to "
        u"mean anything here. Nothing has been changed.");
  }
  // Block ids have a meaning only inside one document. The same id in another book could name an
  // unrelated block, and the import would overwrite it.
  if (parsed.docId != doc.documentId) {
    return stop(
        u"This file was exported from a different document, so its block numbers mean nothing here. Nothing has "
        u"been changed.\n\nThe source document ID: " +
        exchange::HashToHex(parsed.docId) + u"; this document ID is " + exchange::HashToHex(doc.documentId) + u".");
  }

  // Typing is committed only once the file has passed the checks, so a refused file leaves it
  // pending. If that changed the book, the items built above are stale and the plan would compare
  // against old text.
  if (doc.CommitPendingTextEdit()) items = exchange::BuildExchangeItems(doc.book);
  exchange::ExchangeImportPlan plan =
      exchange::PlanExchangeImport(items, parsed, FindRecord(doc.exportRecords, parsed.exportId));
  // Without rows there is nothing to choose, so only a message goes back and `review` stays unset.
  if (plan.rows.empty()) {
    bool hasNotes = false;
    reading.message.text = FormatNothingToImport(parsed, plan, hasNotes);
    reading.message.icon = hasNotes ? MessageIcon::kWarning : MessageIcon::kInformation;
    return reading;
  }

  ExternalEditReview review;
  // The pictures come in through the picture gate, as a Markdown import's do.
  review.pictures = exchange::CollectExchangePictures(parsed, file.parent_path(), LoadExchangePictureFiles);
  // Taken after the typing was committed, so that commit does not look like a change made during
  // the review. CommitExchangeImport works it out again and refuses if the two differ.
  review.fingerprint = ContentFingerprint(doc);
  // The review builds the panes of the row it shows; only the target list
  // is built for the whole book here.
  review.preview.targets = exchange::BuildExchangeTargets(items, parsed, plan, plan.allParagraphsWrapped);
  // These moves come last because the pictures, the plan and the target list above are built from
  // the same objects.
  review.parsed = std::move(parsed);
  review.items = std::move(items);
  review.plan = std::move(plan);
  reading.review = std::move(review);
  return reading;
}

// Applies `targets` as the caller passes them, not the list stored in the review's preview, and
// turns the outcome into the message to show.
ExternalEditMessage CommitExternalEdits(CBrindlecastDoc& doc, const ExternalEditReview& review,
                                        const std::vector<exchange::ExchangeTargetRow>& targets) {
  uint32_t missing = 0;
  bool changed = false;
  const bool committed = CommitExchangeImport(doc, review.parsed, targets, review.fingerprint,
                                                  MakeExternalEditPictureLoader(&review.pictures), missing, changed);
  // Tested before `committed`, because a changed document also returns false and would otherwise
  // be reported as nothing ticked.
  if (changed) {
    return {u"The document changed while the review was open, so nothing was imported. Try the import again.",
            MessageIcon::kWarning};
  }
  if (!committed) return {u"Nothing was imported: no change was ticked.", MessageIcon::kInformation};
  std::u16string text = u"The external edits have been imported. One Undo reverses all of them.";
  if (missing > 0) {
    text += u"\n\n" + exchange::DecimalString(missing) + u" picture(s) could not be loaded and were kept as their Markdown text:";
    // At most five names are listed. With eight names in the list, five are shown with their
    // reasons, followed by "and 3 more".
    constexpr size_t kNamesShown = 5;
    const auto& named = review.pictures.missing;
    for (size_t i = 0; i < named.size() && i < kNamesShown; ++i) {
      const auto reason = review.pictures.reasons.find(named[i]);
      text += u"\n" + named[i];
      if (reason != review.pictures.reasons.end() && !reason->second.empty()) text += u" (" + reason->second + u")";
    }
    if (named.size() > kNamesShown) text += u"\nand " + exchange::DecimalString(uint32_t(named.size() - kNamesShown)) + u" more";
  }
  return {std::move(text), MessageIcon::kInformation};
}

// Hashes the block list so that a commit can tell whether the book moved on during the review.
// Ids, texts, notes and versions go in, and so do picture edits and annotations. The selection and
// the chat transcript do not, so selecting another block or chatting does not stop an import.
uint64_t ContentFingerprint(const CBrindlecastDoc& doc) {
  Fingerprint print;
  print.Add(doc.book.blocks.size());
  for (const BookBlock& block : doc.book.blocks) {
    print.Add(block.id);
    print.Add(block.kind);
    print.Add(static_cast<uint32_t>(block.paragraphStyle));
    print.Add(exchange::ExactTextHash(block.note));
    print.Add(block.liveIndex);
    // Counts go in before the items they cover, here and for the blocks and edit steps, so that
    // values cannot slide from one list into the next unnoticed.
    print.Add(block.versions.size());
    for (const BlockVersion& version : block.versions) {
      print.Add(version.id);
      print.Add(exchange::ExactTextHash(version.text.str()));
      print.Add(static_cast<uint32_t>(version.grade));
      print.Add(version.colour);
    }
    print.Add(block.picture.pictureId);
    print.Add(block.picture.editSteps.size());
    for (const PictureEditStep& step : block.picture.editSteps) {
      print.Add(step.kind);
      for (uint32_t slot : step.slots) print.Add(slot);
    }
    if (block.picture.annotations) print.AddBytes(block.picture.annotations->rawBytes);
    else print.Add(kNoDrawing);
  }
  return print.Value();
}

bool CommitExchangeImport(CBrindlecastDoc& doc, const exchange::ParsedExchangeFile& parsed,
                          const std::vector<exchange::ExchangeTargetRow>& targets, uint64_t fingerprint,
                          const formats::PictureLoader& pictureLookup, uint32_t& missingPictures,
                          bool& documentChanged) {
  // Both results are reset first, so the early returns leave them with defined values.
  missingPictures = 0;
  documentChanged = false;
  // Typing still pending from the time of the review has to reach the blocks before the
  // comparison, or it would go unnoticed and the rebuild would replace the list without it.
  doc.CommitPendingTextEdit();
  if (ContentFingerprint(doc) != fingerprint) {
    documentChanged = true;
    return false;
  }
  // Rows that match the book end here, before a snapshot is taken, so no empty undo step appears
  // and the document is not marked modified.
  if (TargetsChangeNothing(exchange::BuildExchangeItems(doc.book), targets)) return false;

  UndoStep step;
  // Taken before the hooks run and before the blocks are replaced, so Undo goes back to the book
  // as it was just ahead of the import.
  step.before = doc.TakeSnapshot();
  ExchangeCommitHooks hooks;
  hooks.nextBlockId = MakeNextBlockId(&doc);
  hooks.nextVersionId = MakeNextVersionId(&doc);
  hooks.pictureLookup = pictureLookup;
  hooks.addPicture = MakePictureAdder(&doc);
  // The new list is built beside the old one, because the rebuild reads the current blocks while
  // it fills this one.
  std::vector<BookBlock> blocks;
  missingPictures = RebuildBlocksFromTargets(doc.book.blocks, targets, hooks, blocks);
  for (BookBlock& block : blocks) {
    if (block.IsPicture() && block.picture.ThumbnailMissing()) doc.RefreshBlockThumbnail(block);
  }
  // Rows can remove every block. One empty text block is put in so that the book keeps a block and
  // SelectionAfterRebuild, which reads blocks.front(), has one to select.
  if (blocks.empty()) blocks.push_back(doc.NewTextBlock({}, {}));

  // The old position has to be read before the list is replaced; afterwards a removed block could
  // no longer be found.
  const size_t oldPosition = SelectedPosition(doc.book.blocks, doc.book.selectedBlockId);
  const uint32_t selected = SelectionAfterRebuild(blocks, doc.book.selectedBlockId, oldPosition);
  doc.book.blocks = std::move(blocks);
  doc.book.selectedBlockId = selected;
  // The mark that the file was imported belongs to the export record, not
  // to the book: Undo of the import leaves it set.
  if (parsed.exportId != 0) {
    for (auto& record : doc.exportRecords) {
      if (record.exportId == parsed.exportId) record.imported = true;
    }
  }
  // Taken after the selection is set, so Redo brings back the imported blocks together with the
  // block selected here.
  step.after = doc.TakeSnapshot();
  doc.PushUndo(std::move(step));
  doc.SetModifiedFlag(true);
  doc.UpdateAllViews(HintRebuildAll);
  return true;
}

}  // namespace document
