// The import planner: the classification rules over the whole file, then the
// passes that need the whole picture.
#include "exchange/ImportPlan.h"

#include <unordered_map>
#include <unordered_set>

#include "exchange/ExchangeMarker.h"
#include "exchange/TextComparison.h"
#include "exchange/TextForms.h"

namespace exchange {
namespace {

// Turns a parsed exchange file into a list of proposed changes, each with a default tick the user
// can alter. Every file entry is classified against the live block and the exported record of the
// same id, then blocks absent from the file are classified. Later passes work on that shared row
// list: they drop pairs that cancel out, untick doubtful rows, append an order row and set the
// findings about the whole file. Rows refer to one another by index, so a pass that removes rows
// has to remap those references, and the passes that clear ticks wholesale come last.
void AddNote(std::u16string& note, std::u16string_view text) {
  if (!note.empty()) note += u"; ";
  note += text;
}

bool IsRemoval(const ExchangePlanRow& row) { return row.kind == kRowDeleted || row.kind == kRowEmptied; }

// Added text that the book, or an earlier added block, already holds.
void UntickRepeatedText(const std::vector<ExchangeItem>& items, const ParsedExchangeFile& parsed,
                        ExchangeImportPlan& plan) {
  // Normalized texts seen so far: first those of the document's blocks, pictures aside, then those
  // of the added paragraphs as they are walked.
  std::unordered_set<std::u16string> known;
  for (const auto& item : items) {
    if (item.type == kExchangeImage) continue;
    std::u16string normal = NormalizeBlockText(item.text);
    if (!normal.empty()) known.insert(std::move(normal));
  }
  for (auto& row : plan.rows) {
    // A row that is already unticked adds nothing to the known texts, so it can't cause a later
    // row to be unticked.
    if (row.kind != kRowAdded || !row.ticked || row.entryIndex < 0) continue;
    for (const auto& paragraph : SplitTextParagraphs(parsed.entries[static_cast<size_t>(row.entryIndex)].text)) {
      std::u16string normal = NormalizeBlockText(paragraph);
      if (normal.empty()) continue;
      // One known paragraph unticks the whole row. This includes a repeat within the same entry:
      // with paragraphs "A" and "A", the second finds the first.
      if (known.contains(normal)) {
        row.ticked = false;
        AddNote(row.note, u"this text already exists in the document");
        break;
      }
      known.insert(std::move(normal));
    }
  }
}

// An added entry whose text is that of a block the file no longer holds is
// that block under a marker whose id was changed (to an unknown id, a
// duplicate or "new"): the pair is dropped, so the block stays as it is
// instead of being deleted while its text comes back unticked.
void KeepRenumberedBlocks(const std::vector<ExchangeItem>& items, const std::unordered_map<uint32_t, size_t>& itemIndex,
                          const ParsedExchangeFile& parsed, ExchangeImportPlan& plan) {
  std::unordered_map<std::u16string, std::vector<size_t>> deletedByText;
  // Walked backwards so that back() yields the earliest row. Deleted rows 4 and 7 with equal text
  // are stored as 7, 4, and the first matching added entry takes 4.
  for (size_t r = plan.rows.size(); r-- > 0;) {
    const auto& row = plan.rows[r];
    if (row.kind != kRowDeleted) continue;
    const auto found = itemIndex.find(row.blockId);
    if (found == itemIndex.end() || items[found->second].type == kExchangeImage) continue;
    std::u16string normal = NormalizeBlockText(items[found->second].text);
    if (!normal.empty()) deletedByText[std::move(normal)].push_back(r);  // the first deleted block last
  }
  if (deletedByText.empty()) return;
  std::vector<bool> drop(plan.rows.size(), false);
  for (size_t r = 0; r < plan.rows.size(); ++r) {
    const auto& row = plan.rows[r];
    if (row.kind != kRowAdded || row.entryIndex < 0) continue;
    const auto& entry = parsed.entries[static_cast<size_t>(row.entryIndex)];
    const auto found = deletedByText.find(NormalizeBlockText(entry.text));
    // Each deleted row pairs with one added row at most. Once the list is used up, further added
    // rows with that text stay in the plan.
    if (found == deletedByText.end() || found->second.empty()) continue;
    const size_t deleted = found->second.back();
    found->second.pop_back();
    drop[r] = drop[deleted] = true;
    ++plan.unchangedCount;
    plan.messages.push_back(u"Line " + DecimalString(entry.line) + u": this block's marker id was changed; its text is "
                            u"that of block " + DecimalString(plan.rows[deleted].blockId) +
                            u", which is kept as it is");
  }
  // Maps old row indexes to new ones while the kept rows close up. With rows 0 to 4 and rows 1 and
  // 3 dropped, it holds 0, -1, 1, -1, 2, so a parentRow of 4 becomes 2.
  std::vector<int64_t> moved(plan.rows.size(), -1);
  size_t kept = 0;
  for (size_t r = 0; r < plan.rows.size(); ++r) {
    if (drop[r]) continue;
    moved[r] = static_cast<int64_t>(kept);
    if (kept != r) plan.rows[kept] = std::move(plan.rows[r]);
    ++kept;
  }
  plan.rows.resize(kept);
  for (auto& row : plan.rows) {
    if (row.parentRow >= 0) row.parentRow = moved[static_cast<size_t>(row.parentRow)];
  }
}

// Compares the order of the file, the document and the export, each reduced to blocks that both
// the file and the document hold, so additions and deletions don't pass for moves.
void PlanOrder(const std::vector<ExchangeItem>& items, const ParsedExchangeFile& parsed, const ExportRecord* record,
               const std::unordered_map<uint32_t, size_t>& itemIndex, ExchangeImportPlan& plan) {
  std::vector<uint32_t> fileOrder;
  std::unordered_set<uint32_t> inFile;
  for (const auto& entry : parsed.entries) {
    if (entry.isNew || entry.id == 0 || !itemIndex.contains(entry.id)) continue;
    // Only the first entry of an id sets the block's place; later copies are ignored.
    if (inFile.insert(entry.id).second) fileOrder.push_back(entry.id);
  }
  std::vector<uint32_t> documentOrder;
  for (const auto& item : items) {
    if (inFile.contains(item.id)) documentOrder.push_back(item.id);
  }
  bool keptOrder = false;
  bool programReordered = false;
  if (record) {
    std::vector<uint32_t> exportOrder;
    std::unordered_set<uint32_t> seen;
    for (const auto& recorded : record->items) {
      if (inFile.contains(recorded.blockId) && seen.insert(recorded.blockId).second) exportOrder.push_back(recorded.blockId);
    }
    // A file still in export order asks for no move, even if the document has changed. With export
    // 1, 2, 3, document 3, 1, 2 and file 1, 2, 3, no row is added.
    keptOrder = fileOrder == exportOrder;
    programReordered = documentOrder != exportOrder;
  } else {
    keptOrder = fileOrder == documentOrder;
  }
  if (keptOrder || fileOrder == documentOrder) return;
  ExchangePlanRow row;
  row.kind = kRowOrder;
  row.after = u"apply the order in the file";
  row.ticked = record != nullptr;
  if (programReordered) {
    row.ticked = false;
    row.note = u"you also reordered blocks in Quillfern since the export";
  } else if (!record) {
    row.note = u"no export record, so the order is not applied unless you tick it";
  }
  // Appended at the end, so the row indexes held in parentRow stay valid.
  plan.rows.push_back(std::move(row));
}

void PlanCutOffEnd(const ParsedExchangeFile& parsed, const ExportRecord& record,
                   const std::unordered_map<uint32_t, size_t>& itemIndex, ExchangeImportPlan& plan) {
  std::unordered_set<uint32_t> fileIds;
  for (const auto& entry : parsed.entries) {
    if (!entry.isNew && entry.id != 0) fileIds.insert(entry.id);
  }
  std::unordered_set<uint32_t> tail;
  // Collects the recorded blocks behind the last one the file still holds. With record 1 to 6 and
  // a file holding 1 to 4, the tail is 6 and 5; if the file holds 6 but lacks 5, the tail is
  // empty.
  for (auto it = record.items.rbegin(); it != record.items.rend(); ++it) {
    if (fileIds.contains(it->blockId)) break;
    if (itemIndex.contains(it->blockId)) tail.insert(it->blockId);
  }
  if (tail.empty()) return;
  plan.fileStopsEarly = true;
  for (auto& row : plan.rows) {
    if (row.kind != kRowDeleted || !tail.contains(row.blockId)) continue;
    row.ticked = false;
    if (row.note.empty()) row.note = u"the file stops before the end of the document, so this may be missing rather than deleted";
    else row.note += u"; and the file stops before the end of the document";
  }
}

}  // namespace

ExchangeImportPlan PlanExchangeImport(const std::vector<ExchangeItem>& items, const ParsedExchangeFile& parsed,
                                      const ExportRecord* record) {
  ExchangeImportPlan plan;
  plan.noExportRecord = record == nullptr;
  if (record && record->imported) {
    plan.alreadyImported = true;
    plan.exportedWhen = record->stamp;
  }

  std::unordered_map<uint32_t, size_t> itemIndex;
  itemIndex.reserve(items.size());
  // emplace keeps the first item when an id occurs twice.
  for (size_t i = 0; i < items.size(); ++i) itemIndex.emplace(items[i].id, i);
  std::unordered_map<uint32_t, size_t> firstEntry;
  for (size_t i = 0; i < parsed.entries.size(); ++i) {
    const auto& entry = parsed.entries[i];
    if (!entry.isNew && entry.id != 0) firstEntry.emplace(entry.id, i);
  }
  const RecordItemIndex recordItems = IndexRecordItems(record);

  ClassifiedChanges changes;
  // At most about one row per entry as a rule: the list is allocated once.
  changes.rows.reserve(parsed.entries.size());
  for (size_t i = 0; i < parsed.entries.size(); ++i) {
    const auto& entry = parsed.entries[i];
    const ExchangeItem* item = nullptr;
    const ExportRecordItem* recordItem = nullptr;
    bool secondCopy = false;
    if (!entry.isNew) {
      const auto first = firstEntry.find(entry.id);
      // An entry with id 0 that is not marked new is absent from firstEntry, so it counts as a
      // second copy too.
      secondCopy = first == firstEntry.end() || first->second != i;
      if (const auto found = itemIndex.find(entry.id); found != itemIndex.end()) item = &items[found->second];
      if (const auto found = recordItems.find(entry.id); found != recordItems.end()) recordItem = found->second;
    }
    ClassifyEntry(entry, i, secondCopy, item, recordItem, plan.noExportRecord, changes);
  }
  ClassifyMissingBlocks(items, parsed, record, recordItems, changes);
  plan.rows = std::move(changes.rows);
  // Room was reserved for one row per entry. With 1000 entries and 10 rows, the capacity of at
  // least 1000 exceeds 20 and the surplus is given back.
  if (plan.rows.capacity() > 2 * plan.rows.size()) plan.rows.shrink_to_fit();  // a book with few changes
  plan.messages = std::move(changes.messages);
  plan.unchangedCount = changes.unchangedCount;

  // Runs before the removals are counted, so a block that merely lost its id does not add to that
  // count.
  KeepRenumberedBlocks(items, itemIndex, parsed, plan);
  UntickRepeatedText(items, parsed, plan);
  PlanOrder(items, parsed, record, itemIndex, plan);
  if (record) PlanCutOffEnd(parsed, *record, itemIndex, plan);

  size_t removals = 0;
  for (const auto& row : plan.rows) removals += IsRemoval(row) ? 1 : 0;
  const size_t bookSize = record ? record->items.size() : items.size();
  // Needs at least five removals and more than a quarter of the book, whether ticked or not. Five
  // of 20 blocks gives 20 > 20 and passes unflagged; five of 19 gives 20 > 19 and unticks them.
  if (removals >= 5 && bookSize != 0 && 4 * removals > bookSize) {
    plan.manyRemovals = true;
    for (auto& row : plan.rows) {
      if (IsRemoval(row)) row.ticked = false;
    }
  }
  // Comes after the passes that set ticks, so nothing can tick a row again.
  if (plan.alreadyImported) {
    for (auto& row : plan.rows) row.ticked = false;
  }
  if (changes.uncomparedSpacing) plan.messages.emplace_back(kUncomparedSpacingMessage);
  // Without the first test, a file with no multi-line paragraphs would count as wrapped, since 0
  // equals 0.
  plan.allParagraphsWrapped =
      changes.multiLineParagraphs > 0 && changes.machineWrappedParagraphs == changes.multiLineParagraphs;
  return plan;
}

}  // namespace exchange
