// What each export for external editing wrote, as the document keeps it, and
// the export-record block that stores the list at the end of the document
// file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Archive.h"

namespace exchange {

// One block written by an export.
struct ExportRecordItem {
  uint32_t blockId = 0;
  uint64_t hash = 0;      // NormalizedTextHash of the live text at export
  bool hasXhash = false;  // false in items of the oldest record layout
  uint64_t xhash = 0;     // ExactTextHash of that text
  bool hasText = false;   // false in items of record layouts 1 and 2
  std::u16string text;    // TrimBlockText form; empty for a picture
  uint32_t type = 0;      // exchange type 0 to 5
  uint32_t style = 0;     // 0 paragraph, 1 to 3 heading level
  std::u16string label;   // structure label, unescaped

  friend bool operator==(const ExportRecordItem&, const ExportRecordItem&) = default;
};

// One export, kept oldest first.
struct ExportRecord {
  uint64_t exportId = 0;  // never 0 for a record an export made
  std::u16string stamp;   // local time "YYYY-MM-DD HH:MM"
  bool imported = false;  // an import of this export's file was committed
  std::vector<ExportRecordItem> items;
  std::u16string filePath;  // empty in records of layouts 1 to 3

  friend bool operator==(const ExportRecord&, const ExportRecord&) = default;
};

constexpr int32_t kExportRecordsVersion = 4;
constexpr size_t kMaxExportRecords = 5;
constexpr size_t kMaxExportRecordTextUnits = 0x400000;

// Stores or loads the export-record block, by the archive's direction:
// version 4, then the byte length and bytes of a nested archive holding the
// records. Loading empties `records` first; version 1 reads records inline,
// 2 to 4 from the nested archive, and a newer version skips its bytes and
// leaves the list empty. A version of 0 or less, a negative count or length,
// and any count or length beyond the bytes left throw platform::ArchiveException.
void SerializeExportRecords(platform::Archive& archive, std::vector<ExportRecord>& records);

// The records in the layout of version 4.
void WriteExportRecords(platform::Archive& archive, const std::vector<ExportRecord>& records);
// Appends the records stored in the layout of `version` (1 to 4).
void ReadExportRecords(platform::Archive& archive, std::vector<ExportRecord>& records, int32_t version);

// Keeps at most five records, then drops the oldest while more than one is
// kept and their item texts hold more than 4,194,304 UTF-16 units together.
// The newest record always stays.
void TrimExportRecords(std::vector<ExportRecord>& records);

}  // namespace exchange
