// Classification of the blocks of an edited exchange file.
#include "exchange/ChangeClassification.h"

#include <optional>
#include <unordered_set>

#include "exchange/ExchangeMarker.h"
#include "exchange/TextComparison.h"
#include "exchange/TextForms.h"

namespace exchange {
namespace {

// Decides what an edited exchange file would change and records it as plan rows, messages and
// counts in a ClassifiedChanges. The text check is three-way: the file's text and the program's
// current text are each compared with the hash taken at export, which shows which side moved.
// ClassifyEntry handles one entry of the file and passes existing text blocks on to the text,
// style and label rules, while ClassifyMissingBlocks covers blocks the file no longer mentions.
// Deletions from either path go through AssessBlockRemoval. Split rows point to their parent by
// index in out.rows, so rows are only appended here.
std::u16string StructurePhrase(uint32_t structure) {
  switch (structure) {
    case 1: return u"a chapter";
    case 2: return u"the title page";
    case 3: return u"a page break";
    case 4: return u"a scene break";
    default: return u"";
  }
}

void AppendReason(std::u16string& text, std::u16string_view reason) {
  if (!text.empty()) text += u"; ";
  text += reason;
}

std::u16string LinePrefix(const ExchangeEntry& entry) { return u"Line " + DecimalString(entry.line); }

// Single-line paragraphs say nothing about wrapping and are left out of both counts, so
// machineWrappedParagraphs grows only together with multiLineParagraphs.
void FeedWrapStatistic(const std::vector<std::u16string>& paragraphs, ClassifiedChanges& out) {
  for (const auto& paragraph : paragraphs) {
    if (paragraph.empty() || paragraph.find(u'\n') == std::u16string::npos) continue;
    ++out.multiLineParagraphs;
    if (LooksMachineWrapped(paragraph)) ++out.machineWrappedParagraphs;
  }
}

// Leaves blockId alone because the entry stands for no existing block; the restore case in
// ClassifyEntry sets it afterwards.
ExchangePlanRow AddedRow(size_t entryIndex, const ExchangeEntry& entry, bool ticked) {
  ExchangePlanRow row;
  row.kind = kRowAdded;
  row.entryIndex = static_cast<int64_t>(entryIndex);
  row.ticked = ticked;
  row.after = ShortNormalizedText(entry.text, 90);
  return row;
}

// The view functions produce a pair of texts, and the callers here need the second one for
// row.after. They pass the file's text as b.
std::u16string SecondOutput(void (*view)(std::u16string_view, std::u16string_view, std::u16string&, std::u16string&),
                            std::u16string_view a, std::u16string_view b) {
  std::u16string first;
  std::u16string second;
  view(a, b, first, second);
  return second;
}

// Each paragraph's lines trimmed and joined by single spaces: the text as it
// reads once line wrapping is taken away, with the spacing inside lines kept.
std::u16string UnwrappedText(std::u16string_view text) {
  // For example, "one \n two\n\nthree" becomes "one two\n\nthree", while the double space in "a
  // b" stays.
  std::u16string out;
  for (const auto& paragraph : SplitTextParagraphs(text)) {
    if (!out.empty()) out += u"\n\n";
    bool firstLine = true;
    for (const auto& line : SplitLinesWide(paragraph)) {
      if (!firstLine) out.push_back(u' ');
      out += TrimWhitespace(line);
      firstLine = false;
    }
  }
  return out;
}

// True when the file text differs from the exported one only where its lines
// wrap. The layout test alone lets a changed run of spaces inside a line
// pass, which is a spacing edit, not a re-wrap.
bool OnlyWrappingDiffers(std::u16string_view file, std::u16string_view exported) {
  return SameApartFromWrapping(file, exported) && UnwrappedText(file) == UnwrappedText(exported);
}

// After an Edited row: split handling of a text that gained paragraph
// breaks, and the wrap statistic.
void HandleParagraphBreaks(size_t editedRow, const ExchangeEntry& entry, const ExchangeItem& item,
                           std::u16string_view exported, ClassifiedChanges& out) {
  const auto paragraphs = SplitTextParagraphs(TrimBlockText(entry.text));
  // Counted only when the block has no line feed of its own; otherwise line breaks in the file
  // could be the block's formatting and would distort the statistic.
  if (item.text.find(u'\n') == std::u16string::npos) FeedWrapStatistic(paragraphs, out);
  if (paragraphs.size() < 2) return;

  // A split needs a text block that was exported as a single paragraph at most. A chapter may
  // split whatever its number of versions; other blocks need at most one version and must not be
  // the title page.
  const bool splittable = SplitTextParagraphs(TrimBlockText(exported)).size() <= 1 && item.type == kExchangeText &&
                          (item.structure == 1 || (item.versionCount <= 1 && item.structure != 2));
  if (!splittable) {
    std::u16string& note = out.rows[editedRow].note;
    note += note.empty() ? u"gained a paragraph break; kept as one block" : u"; gained a paragraph break, kept as one block";
    return;
  }
  ExchangePlanRow split;
  split.kind = kRowSplit;
  split.blockId = item.id;
  split.entryIndex = out.rows[editedRow].entryIndex;
  split.ticked = true;
  // Ties the split to the Edited row by position, so rows before it must not be inserted or
  // removed afterwards.
  split.parentRow = static_cast<int64_t>(editedRow);
  split.after = u"becomes " + DecimalString(paragraphs.size()) + u" blocks";

  // One paragraph has to inherit the existing block. The choice goes to the one equal to the
  // current text, then to a chapter's heading line, then to the first.
  const std::u16string current = NormalizeBlockText(item.text);
  std::optional<size_t> same;
  size_t sameCount = 0;
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    // Matches are counted as well as located. With block B and file text "A, B" the match is
    // paragraph 1 and unique; with "B, B" there are two, neither can be preferred, and the later
    // rules decide.
    if (NormalizeBlockText(paragraphs[i]) == current) {
      if (!same) same = i;
      ++sameCount;
    }
  }
  std::optional<size_t> title;
  if (item.structure == 1) {
    for (size_t i = 0; i < paragraphs.size() && !title; ++i) {
      // Leading spaces and tabs are skipped, so an indented # line still counts as the heading.
      const auto start = paragraphs[i].find_first_not_of(u" \t");
      if (start != std::u16string::npos && paragraphs[i][start] == u'#') title = i;
    }
  }
  if (sameCount == 1) {
    split.keeperParagraph = *same;
    split.note = u"the unchanged paragraph keeps this block's history";
  } else if (title) {
    split.keeperParagraph = *title;
    split.note = u"the chapter title keeps this block's history";
  } else {
    split.keeperParagraph = 0;
    split.note = u"the first paragraph keeps this block's history";
  }
  split.paragraphs = paragraphs;
  out.rows.push_back(std::move(split));
}

// The text rule of an existing text block.
void ClassifyText(const ExchangeEntry& entry, size_t entryIndex, const ExchangeItem& item,
                  const ExportRecordItem* recordItem, bool noExportRecord, ClassifiedChanges& out) {
  const std::u16string& file = entry.text;
  const std::u16string& app = item.text;

  // The normalized base hash comes from the export record when there is one, and otherwise from
  // the marker in the file. It stays empty when neither has it.
  std::optional<uint64_t> normalBase;
  if (recordItem) normalBase = recordItem->hash;
  else if (entry.hasHash) normalBase = entry.hash;
  std::optional<uint64_t> exactBase;
  bool trusted = false;
  // An exact hash from the record outranks the one in the marker, since the marker travels in a
  // file that can be edited. The flag remembers which source was used.
  if (recordItem && recordItem->hasXhash) {
    exactBase = recordItem->xhash;
    trusted = true;
  } else if (entry.hasXhash) {
    exactBase = entry.xhash;
  }
  const bool exactOn = exactBase.has_value();
  // This only reports the mismatch; the comparison goes on with the recorded hash.
  if (trusted && entry.hasXhash && entry.xhash != *exactBase) {
    out.messages.push_back(LinePrefix(entry) + u": block " + DecimalString(entry.id) +
                           u" carries a different exact hash from the one this export recorded; the marker may have "
                           u"been rewritten or copied from another file.");
  }
  const uint64_t fileNormal = NormalizedTextHash(file);
  const uint64_t appNormal = NormalizedTextHash(app);
  const uint64_t fileExact = ExactTextHash(file);
  const uint64_t appExact = ExactTextHash(app);
  // Where an exact base exists it decides alone, so a spacing change counts as a change. Without
  // any base both flags are false, which leads to the "no hash" case below.
  const bool fileSame = exactOn ? fileExact == *exactBase : normalBase && fileNormal == *normalBase;
  const bool appSame = exactOn ? appExact == *exactBase : normalBase && appNormal == *normalBase;
  // Without a recorded text the block's current text serves as the exported one. The reference
  // avoids a copy and stays valid because both sources outlive this call.
  const std::u16string& exported = recordItem && recordItem->hasText ? recordItem->text : app;

  ExchangePlanRow row;
  row.blockId = item.id;
  row.entryIndex = static_cast<int64_t>(entryIndex);
  const auto differenceAfter = [&] { return SecondOutput(DifferenceExcerpts, app, file); };

  if (fileSame) {
    // The file matches its base, which normally means it was left alone. The exception is an exact
    // hash known only from the marker while the program's text differs: a marker rewritten to
    // match edited text would look the same, so a row is made.
    if (!exactOn || trusted || fileExact == appExact) {
      // Without exact hashes a spacing edit in the file cannot be told from
      // the block's own formatting; it is left alone, but the plan says so.
      if (!exactOn && fileExact != ExactTextHash(exported)) out.uncomparedSpacing = true;
      ++out.unchangedCount;
      return;
    }
    row.kind = kRowEdited;
    row.note = u"cannot be verified: this block's marker may have been rewritten";
    row.after = differenceAfter();
  } else if (TrimBlockText(file).empty() && !TrimBlockText(app).empty()) {
    // Removing the text but keeping the marker is handled as a deletion and gets the same checks
    // as a missing block. It returns early because there are no paragraphs left to split.
    const RemovalAssessment removal = AssessBlockRemoval(item, recordItem, noExportRecord);
    row.kind = kRowEmptied;
    row.ticked = removal.safe;
    row.note = u"text removed but the marker kept, so the block is deleted";
    if (!removal.reasons.empty()) row.note += u"; " + removal.reasons;
    out.rows.push_back(std::move(row));
    return;
  } else if (!normalBase) {
    row.kind = kRowEdited;
    row.note = u"cannot be verified: this marker carries no hash";
    row.after = differenceAfter();
  } else if (appSame) {
    // The program's text is still as exported, so the difference comes from the file. Lines merely
    // wrapped elsewhere, as many editors do, are no edit.
    if (OnlyWrappingDiffers(file, exported)) {
      ++out.unchangedCount;
      return;
    }
    row.kind = kRowEdited;
    // Equal normalized hashes with different exact ones leave spacing as the whole difference.
    // This needs an exact base: without one, an equal normalized hash would already have made
    // fileSame true.
    if (fileNormal == *normalBase) {
      row.spacingOnly = true;
      row.note = u"spacing or line breaks only";
      row.after = SecondOutput(WhitespaceViews, exported, file);
    } else {
      // Only the file changed, and in more than spacing, so the edit can be taken over without
      // touching later work in the program.
      row.ticked = true;
      row.after = differenceAfter();
    }
  } else if (fileNormal == *normalBase && appNormal == *normalBase) {
    // Both sides moved away from the export, but each still has the exported words, so this is a
    // spacing row and no conflict.
    row.kind = kRowEdited;
    row.spacingOnly = true;
    row.note = u"spacing or line breaks only, and you changed this block's spacing too";
    row.after = SecondOutput(WhitespaceViews, app, file);
  } else {
    // Both sides differ from the export, at least one of them in more than spacing. The early
    // return means a conflict does not also get a Split row.
    row.kind = kRowConflict;
    row.ticked = true;
    row.note = u"you also changed this in Quillfern; added as a version, your text stays live -- use Merge Versions";
    row.after = differenceAfter();
    out.rows.push_back(std::move(row));
    return;
  }
  out.rows.push_back(std::move(row));
  // The row is passed by index, not by reference, because adding the Split row can reallocate
  // out.rows.
  HandleParagraphBreaks(out.rows.size() - 1, entry, item, exported, out);
}

// A file style equal to the recorded one means the file did not touch it and any difference was
// made in the program, so no row results. With recorded 1, program 1 and file 2 the row is ticked;
// with recorded 1, program 3 and file 2 both sides changed and it only gets a note.
void ClassifyStyle(const ExchangeEntry& entry, size_t entryIndex, const ExchangeItem& item,
                   const ExportRecordItem* recordItem, ClassifiedChanges& out) {
  if (!entry.hasStyle || entry.style == item.style) return;
  if (recordItem && entry.style == recordItem->style) return;
  ExchangePlanRow row;
  row.kind = kRowStyle;
  row.blockId = item.id;
  row.entryIndex = static_cast<int64_t>(entryIndex);
  row.before = StyleWord(item.style);
  row.after = StyleWord(entry.style);
  if (recordItem && recordItem->style == item.style) row.ticked = true;
  else row.note = recordItem ? u"you also changed this block's style in Quillfern" : u"cannot be verified without the export record";
  out.rows.push_back(std::move(row));
}

// Follows the same three-way rule as ClassifyStyle, but a label can also decide a block's
// structure, so even a change made only in the file may be left for the user to confirm.
void ClassifyLabel(const ExchangeEntry& entry, size_t entryIndex, const ExchangeItem& item,
                   const ExportRecordItem* recordItem, ClassifiedChanges& out) {
  if (!entry.hasLabel || entry.label == item.label) return;
  if (recordItem && entry.label == recordItem->label) return;
  ExchangePlanRow row;
  row.kind = kRowLabel;
  row.blockId = item.id;
  row.entryIndex = static_cast<int64_t>(entryIndex);
  row.before = item.label.empty() ? u"(none)" : item.label;
  row.after = entry.label.empty() ? u"(none)" : entry.label;
  if (recordItem && recordItem->label == item.label) {
    const std::u16string trimmed = TrimWhitespace(entry.label);
    if (item.structure != 0) {
      row.note = u"this block is " + StructurePhrase(item.structure) + u", and the new label may change that";
    } else if (!trimmed.empty() && !trimmed.starts_with(u"note: ")) {
      row.note = u"the new label may make this block a chapter or a break";
    } else {
      row.ticked = true;
    }
  } else {
    row.note = recordItem ? u"you also changed this block's label in Quillfern" : u"cannot be verified without the export record";
  }
  out.rows.push_back(std::move(row));
}

}  // namespace

// The position in kWords is the numeric kind, so a change to the order or number of the row kinds
// has to be repeated here. A value outside the table gives an empty word.
std::u16string RowKindWord(int32_t kind) {
  static constexpr std::u16string_view kWords[] = {u"Edited",  u"Conflict", u"Split",   u"Style", u"Label",
                                                   u"Deleted", u"Emptied",  u"Restore", u"Added", u"Order"};
  return kind >= 0 && kind < static_cast<int32_t>(std::size(kWords)) ? std::u16string(kWords[kind]) : u"";
}

// Gathers the reasons against a deletion; the result allows ticking only when none was found. The
// record checks yield at most one reason, while those on pictures, versions and structure add up:
// a picture with three versions lists both.
RemovalAssessment AssessBlockRemoval(const ExchangeItem& item, const ExportRecordItem* recordItem, bool noExportRecord) {
  RemovalAssessment result;
  if (!recordItem || noExportRecord) {
    AppendReason(result.reasons, u"no export record, so this may be a block you added since");
  } else if (recordItem->hasXhash) {
    // The exact hash is used, so even a spacing change made in the program after the export counts
    // as later work that a deletion would lose.
    if (ExactTextHash(item.text) != recordItem->xhash) {
      AppendReason(result.reasons, u"you changed this block in Quillfern after the export");
    } else if (recordItem->style != item.style || recordItem->label != item.label) {
      AppendReason(result.reasons, u"you changed this block's heading or label in Quillfern after the export");
    }
  } else {
    // Without an exact hash nothing shows whether the block changed since the export, so such a
    // record always holds back the tick.
    AppendReason(result.reasons, u"this export predates exact comparison, so it cannot be confirmed");
  }
  if (item.type == kExchangeImage) AppendReason(result.reasons, u"a picture cannot be recovered from this file");
  if (item.versionCount > 1) AppendReason(result.reasons, DecimalString(item.versionCount) + u" versions would be removed");
  if (item.structure != 0) AppendReason(result.reasons, u"deleting this block removes " + StructurePhrase(item.structure));
  result.safe = result.reasons.empty();
  return result;
}

// The index holds pointers into record->items, so the record must outlive it and its item list
// must not change meanwhile. A null record gives an empty index.
RecordItemIndex IndexRecordItems(const ExportRecord* record) {
  RecordItemIndex index;
  if (!record) return index;
  index.reserve(record->items.size());
  for (const auto& item : record->items) index.emplace(item.blockId, &item);
  return index;
}

// The order of the tests matters: new entries have no block to compare with, and a second copy has
// to be caught before its id leads to the block that the first copy already stands for. After
// them, item may still be null for a block that is gone.
void ClassifyEntry(const ExchangeEntry& entry, size_t entryIndex, bool secondCopy, const ExchangeItem* item,
                   const ExportRecordItem* recordItem, bool noExportRecord, ClassifiedChanges& out) {
  if (entry.isNew) {
    if (TrimBlockText(entry.text).empty()) {
      out.messages.push_back(LinePrefix(entry) + u": a new block with no text was skipped.");
      return;
    }
    ExchangePlanRow row = AddedRow(entryIndex, entry, true);
    const auto paragraphs = SplitTextParagraphs(entry.text);
    // The entry stays one row however many paragraphs it holds; the note tells the user how many
    // blocks to expect.
    if (paragraphs.size() >= 2) row.note = DecimalString(paragraphs.size()) + u" blocks";
    out.rows.push_back(std::move(row));
    FeedWrapStatistic(paragraphs, out);
    return;
  }
  if (secondCopy) {
    // Left unticked, since a repeated marker may be a deliberate copy or a slip in pasting.
    ExchangePlanRow row = AddedRow(entryIndex, entry, false);
    row.note = u"second copy of block " + DecimalString(entry.id) + u"; added as a new block only if you tick it";
    out.rows.push_back(std::move(row));
    return;
  }
  if (!item) {
    const bool hasContent = !entry.imagePath.empty() || !SplitTextParagraphs(entry.text).empty();
    // The record separates two cases: an id it does not know is merely offered as new text, while
    // a known id means the block existed at export and was deleted since.
    if (!recordItem) {
      ExchangePlanRow row = AddedRow(entryIndex, entry, false);
      row.note = noExportRecord ? u"unknown block; may be one you deleted, so it is not added unless you tick it"
                                : u"this block is not part of the document";
      out.rows.push_back(std::move(row));
    } else if (hasContent) {
      ExchangePlanRow row = AddedRow(entryIndex, entry, false);
      row.kind = kRowRestore;
      // Unlike other rows made by AddedRow, a restore keeps the id from the file, which ties it to
      // the deleted block.
      row.blockId = entry.id;
      row.note = u"this block was deleted in Quillfern after the export";
      out.rows.push_back(std::move(row));
    } else {
      out.messages.push_back(LinePrefix(entry) + u": block " + DecimalString(entry.id) +
                             u" was deleted in Quillfern, and this file holds nothing that could bring it back" +
                             (recordItem->type == kExchangeImage ? u" (pictures do not travel with the file)." : u"."));
    }
    return;
  }
  // Picture blocks take no changes from the file and count as unchanged. Text found under one is
  // reported, not imported, when the entry carries no image path.
  if (item->type == kExchangeImage) {
    if (!entry.text.empty() && entry.imagePath.empty()) {
      out.messages.push_back(LinePrefix(entry) + u": text written under picture block " + DecimalString(entry.id) +
                             u" was not imported (" + ShortNormalizedText(entry.text, 50) + u").");
    }
    ++out.unchangedCount;
    return;
  }
  if (entry.hasType && entry.type != item->type) {
    out.messages.push_back(LinePrefix(entry) + u": block " + DecimalString(entry.id) +
                           u" cannot change its type, so that was ignored.");
  }
  // Both positions are taken before ClassifyText runs: rowsBefore shows whether it made a row, and
  // messageAt lets the picture message go ahead of the ones it added. The test must also precede
  // the style and label rules, whose rows are no text change.
  const size_t messageAt = out.messages.size();
  const size_t rowsBefore = out.rows.size();
  ClassifyText(entry, entryIndex, *item, recordItem, noExportRecord, out);
  // A picture reference only matters when the text changed: a block that
  // always held such a line is left without a message.
  if (!entry.imagePath.empty() && out.rows.size() != rowsBefore) {
    out.messages.insert(out.messages.begin() + static_cast<std::ptrdiff_t>(messageAt),
                        LinePrefix(entry) + u": a picture reference was written into text block " +
                            DecimalString(entry.id) + u"; the picture itself was not moved.");
  }
  ClassifyStyle(entry, entryIndex, *item, recordItem, out);
  ClassifyLabel(entry, entryIndex, *item, recordItem, out);
}

void ClassifyMissingBlocks(const std::vector<ExchangeItem>& items, const ParsedExchangeFile& parsed,
                           const ExportRecord* record, const RecordItemIndex& recordItems, ClassifiedChanges& out) {
  std::unordered_set<uint32_t> fileIds;
  // New entries and id 0 stand for no existing block and must not hide a missing one.
  for (const auto& entry : parsed.entries) {
    if (!entry.isNew && entry.id != 0) fileIds.insert(entry.id);
  }
  std::optional<std::unordered_set<std::u16string>> fileParagraphs;  // made on first need
  for (const ExchangeItem& item : items) {
    if (fileIds.contains(item.id)) continue;
    const auto found = recordItems.find(item.id);
    const ExportRecordItem* recordItem = found == recordItems.end() ? nullptr : found->second;
    if (record && !recordItem) continue;  // added in the program after the export
    // A null record reaches this point for every missing block, and the assessment then gives the
    // lack of a record as a reason, so those rows start unticked.
    const RemovalAssessment removal = AssessBlockRemoval(item, recordItem, record == nullptr);
    ExchangePlanRow row;
    row.kind = kRowDeleted;
    row.blockId = item.id;
    row.ticked = removal.safe;
    row.note = removal.reasons;
    // Any picture already has a reason against removal; this adds a second one for work done on
    // the picture inside the program.
    if (item.type == kExchangeImage && item.pictureEdited) {
      row.ticked = false;
      AppendReason(row.note, u"this picture carries annotations or effects");
    }
    const std::u16string normal = NormalizeBlockText(item.text);
    if (!normal.empty()) {
      // The set is built once, for the first missing block that has text, so a file without such
      // blocks costs nothing. Both sides are normalized, so wrapping and spacing do not hide a
      // match.
      if (!fileParagraphs) {
        fileParagraphs.emplace();
        for (const auto& entry : parsed.entries) {
          for (const auto& paragraph : SplitTextParagraphs(entry.text)) fileParagraphs->insert(NormalizeBlockText(paragraph));
        }
      }
      // This only extends the note and leaves ticked as it was: text that moved under another
      // marker is a hint for the user.
      if (fileParagraphs->contains(normal)) AppendReason(row.note, u"its text is still present under another marker");
    }
    out.rows.push_back(std::move(row));
  }
}

}  // namespace exchange
