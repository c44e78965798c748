// The judgement of every block of an edited exchange file against what the
// export wrote and what the document holds now: unchanged, or one proposed
// change with a default tick and a note that says why.
//
// A change is ticked by default only when the export record proves that the
// program did not change the block since the export. Pure functions; any
// thread.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "exchange/ExchangeFile.h"
#include "exchange/ExchangeReader.h"
#include "exchange/ExportRecord.h"

namespace exchange {

enum ExchangeRowKind : int32_t {
  kRowEdited = 0,    // the file's text becomes the live version
  kRowConflict = 1,  // the file's text is added as a version; the live text stays
  kRowSplit = 2,     // an edited block becomes several blocks
  kRowStyle = 3,
  kRowLabel = 4,
  kRowDeleted = 5,   // a block the file no longer holds is removed
  kRowEmptied = 6,   // the marker stayed but the text went; the block is removed
  kRowRestore = 7,   // a block deleted in the program comes back as a new block
  kRowAdded = 8,
  kRowOrder = 9,
};

// "Edited", "Conflict", ... as the change list shows the kind.
std::u16string RowKindWord(int32_t kind);

// One proposed change.
struct ExchangePlanRow {
  int32_t kind = kRowEdited;
  uint32_t blockId = 0;      // 0 for Added and Order rows
  int64_t entryIndex = -1;   // the file entry that brings the change; -1 for Deleted and Order
  bool ticked = false;
  std::u16string before;     // Style and Label rows: the old value
  std::u16string after;      // the "What happens" column
  std::u16string note;       // reasons joined by "; "
  bool spacingOnly = false;
  int64_t parentRow = -1;    // Split rows: index of the block's Edited row
  std::vector<std::u16string> paragraphs;  // Split rows: the blocks-to-be
  uint64_t keeperParagraph = 0;            // Split rows: the one that keeps the block's id

  friend bool operator==(const ExchangePlanRow&, const ExchangePlanRow&) = default;
};

struct RemovalAssessment {
  bool safe = false;
  std::u16string reasons;  // joined by "; "; empty when safe
};

// Whether removing the document block is provably harmless.
RemovalAssessment AssessBlockRemoval(const ExchangeItem& item, const ExportRecordItem* recordItem, bool noExportRecord);

// What the rules add up while the planner runs them.
struct ClassifiedChanges {
  std::vector<ExchangePlanRow> rows;
  std::vector<std::u16string> messages;
  uint64_t unchangedCount = 0;
  uint64_t multiLineParagraphs = 0;      // fed paragraphs holding a line feed
  uint64_t machineWrappedParagraphs = 0; // of those, the ones that look machine-wrapped
  // A file text matched its baseline only after normalisation (an export
  // without exact hashes), so a spacing edit may have been left alone.
  bool uncomparedSpacing = false;
};

// The first record item of each block id.
using RecordItemIndex = std::unordered_map<uint32_t, const ExportRecordItem*>;
RecordItemIndex IndexRecordItems(const ExportRecord* record);

// The rules for one file entry. `secondCopy`: an earlier entry carried the
// same id, or the id is 0. `item` and `recordItem` are the document block and
// the record item with the entry's id, or null.
void ClassifyEntry(const ExchangeEntry& entry, size_t entryIndex, bool secondCopy, const ExchangeItem* item,
                   const ExportRecordItem* recordItem, bool noExportRecord, ClassifiedChanges& out);

// Deleted rows for the document blocks, in order, that no entry with an id
// carries. `record` is null without an export record.
void ClassifyMissingBlocks(const std::vector<ExchangeItem>& items, const ParsedExchangeFile& parsed,
                           const ExportRecord* record, const RecordItemIndex& recordItems, ClassifiedChanges& out);

}  // namespace exchange
