// Reading, writing and trimming the document's export records.
#include "exchange/ExportRecord.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace exchange {
namespace {

using platform::Archive;
using platform::ArchiveException;

// Records and items of zeros read as sound empty ones, so beside the bytes
// left their counts have limits of their own: far more records than are
// kept, and items for every block of the largest books in all of them.
constexpr size_t kMaxReadRecords = size_t{1} << 16;
constexpr size_t kMaxReadItems = size_t{1} << 20;

// Fewest bytes a stored record or item can take: fixed fields plus one byte
// for every string (an empty one).
size_t MinRecordBytes(int32_t version) { return 8 + 1 + 1 + 4 + (version >= 4 ? 1 : 0); }
size_t MinItemBytes(int32_t version) {
  return 4 + 8 + 4 + 4 + 1 + (version >= 2 ? 1 + 8 : 0) + (version >= 3 ? 1 + 1 : 0);
}

uint32_t ExchangeTypeOrZero(uint32_t type) { return type <= 5 ? type : 0; }
uint32_t StyleOrZero(uint32_t style) { return style <= 3 ? style : 0; }

ExportRecordItem ReadItem(Archive& archive, int32_t version) {
  ExportRecordItem item;
  item.blockId = archive.ReadU32();
  item.hash = archive.ReadU64();
  item.type = ExchangeTypeOrZero(archive.ReadU32());
  item.style = StyleOrZero(archive.ReadU32());
  item.label = archive.ReadString();
  if (version >= 2) {
    item.hasXhash = archive.ReadBool();
    item.xhash = archive.ReadU64();
  }
  if (version >= 3) {
    item.hasText = archive.ReadBool();
    item.text = archive.ReadString();
  }
  return item;
}

void WriteItem(Archive& archive, const ExportRecordItem& item) {
  archive.WriteU32(item.blockId);
  archive.WriteU64(item.hash);
  archive.WriteU32(item.type);
  archive.WriteU32(item.style);
  archive.WriteString(item.label);
  archive.WriteBool(item.hasXhash);
  archive.WriteU64(item.xhash);
  archive.WriteBool(item.hasText);
  archive.WriteString(item.text);
}

void WriteCount(Archive& archive, size_t count) {
  if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    throw ArchiveException(ArchiveException::kGeneric, "Too many export records to store.");
  }
  archive.WriteU32(static_cast<uint32_t>(count));
}

size_t TextUnits(const ExportRecord& record) {
  return std::accumulate(record.items.begin(), record.items.end(), size_t{0},
                         [](size_t sum, const ExportRecordItem& item) { return sum + item.text.size(); });
}

}  // namespace

void WriteExportRecords(Archive& archive, const std::vector<ExportRecord>& records) {
  WriteCount(archive, records.size());
  for (const ExportRecord& record : records) {
    archive.WriteU64(record.exportId);
    archive.WriteString(record.stamp);
    archive.WriteBool(record.imported);
    WriteCount(archive, record.items.size());
    for (const ExportRecordItem& item : record.items) WriteItem(archive, item);
    archive.WriteString(record.filePath);
  }
}

void ReadExportRecords(Archive& archive, std::vector<ExportRecord>& records, int32_t version) {
  // Counts are stored unsigned, but no real list comes near 2^31: a count
  // with the top bit set is damage, and every count must fit the bytes left.
  const size_t recordCount = archive.ReadCount(MinRecordBytes(version), kMaxReadRecords);
  size_t itemsLeft = kMaxReadItems;  // for all the records together
  for (size_t r = 0; r < recordCount; ++r) {
    ExportRecord record;
    record.exportId = archive.ReadU64();
    record.stamp = archive.ReadString();
    record.imported = archive.ReadBool();
    const size_t itemCount = archive.ReadCount(MinItemBytes(version), itemsLeft);
    itemsLeft -= itemCount;
    record.items.reserve(std::min<size_t>(itemCount, 4096));  // the count is bounded only by the bytes left
    for (size_t i = 0; i < itemCount; ++i) record.items.push_back(ReadItem(archive, version));
    if (version >= 4) record.filePath = archive.ReadString();
    records.push_back(std::move(record));
  }
}

void SerializeExportRecords(Archive& archive, std::vector<ExportRecord>& records) {
  if (archive.IsStoring()) {
    archive.WriteI32(kExportRecordsVersion);
    Archive nested = Archive::ForStoring();
    WriteExportRecords(nested, records);
    const std::vector<uint8_t> payload = nested.TakeBuffer();
    WriteCount(archive, payload.size());
    archive.WriteBytes(payload);
    return;
  }

  records.clear();
  const int32_t version = archive.ReadI32();
  if (version <= 0) {
    throw ArchiveException(ArchiveException::kBadSchema, "Bad export-record version " + std::to_string(version) + ".");
  }
  std::vector<ExportRecord> loaded;
  if (version == 1) {
    ReadExportRecords(archive, loaded, version);
    records = std::move(loaded);
    return;
  }
  const size_t length = archive.ReadCount(1);
  const std::vector<uint8_t> payload = archive.ReadBytes(length);
  // A newer program's records are skipped: the document still opens, only
  // without its export history.
  if (version > kExportRecordsVersion) return;
  Archive nested = Archive::ForLoading(payload);
  ReadExportRecords(nested, loaded, version);
  records = std::move(loaded);
}

void TrimExportRecords(std::vector<ExportRecord>& records) {
  if (records.size() > kMaxExportRecords) {
    records.erase(records.begin(), records.end() - static_cast<std::ptrdiff_t>(kMaxExportRecords));
  }
  size_t total = 0;
  for (const ExportRecord& record : records) total += TextUnits(record);
  size_t drop = 0;
  while (records.size() - drop > 1 && total > kMaxExportRecordTextUnits) total -= TextUnits(records[drop++]);
  records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(drop));
}

}  // namespace exchange
