// Test helper: a book exported through the writer and read back, ready to be
// edited on either side before planning an import.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/ExchangeFile.h"
#include "exchange/ExchangeReader.h"
#include "exchange/ExportRecord.h"
#include "exchange/TextForms.h"

namespace exchange::testing {

inline ExchangeItem TextItem(uint32_t id, std::u16string text) {
  ExchangeItem item;
  item.id = id;
  item.text = std::move(text);
  item.versionId = id + 1000;
  item.versionCount = 1;
  return item;
}

struct Scenario {
  std::vector<ExchangeItem> items;  // the document; change it to play edits made in the program
  ExportRecord record;              // what the export wrote
  ParsedExchangeFile parsed;        // the file read back; change it to play edits made outside
  std::u16string fileText;

  explicit Scenario(std::vector<ExchangeItem> book) : items(std::move(book)) {
    ExchangeHeader header;
    header.docId = 1;
    header.exportId = 2;
    std::u16string error;
    EXPECT_TRUE(ExchangeFileWriter(items, header, fileText, record, error));
    parsed = ReadExchangeFile(fileText);
    EXPECT_TRUE(parsed.ok);
  }

  ExchangeEntry& Entry(uint32_t id) {
    for (auto& entry : parsed.entries) {
      if (entry.id == id) return entry;
    }
    ADD_FAILURE() << "no entry " << id;
    return parsed.entries.front();
  }
  ExchangeItem& Item(uint32_t id) {
    for (auto& item : items) {
      if (item.id == id) return item;
    }
    ADD_FAILURE() << "no item " << id;
    return items.front();
  }
  // Removes the file's entry with this id.
  void DropEntry(uint32_t id) {
    std::erase_if(parsed.entries, [id](const ExchangeEntry& entry) { return entry.id == id; });
  }
  // The entry a new-block marker with this text would give, at `position`.
  void AddNewEntry(size_t position, std::u16string text) {
    ExchangeEntry entry;
    entry.isNew = true;
    entry.text = TrimBlockText(text);
    entry.line = 9999;
    parsed.entries.insert(parsed.entries.begin() + static_cast<std::ptrdiff_t>(position), entry);
  }
  // Older exports: no exact hashes in the record and none in the markers.
  void ForgetExactHashes() {
    for (auto& item : record.items) {
      item.hasXhash = false;
      item.xhash = 0;
      item.hasText = false;
      item.text.clear();
    }
    for (auto& entry : parsed.entries) {
      entry.hasXhash = false;
      entry.xhash = 0;
    }
  }
};

inline std::vector<ExchangeItem> NumberedBook(uint32_t count) {
  std::vector<ExchangeItem> items;
  for (uint32_t id = 1; id <= count; ++id) items.push_back(TextItem(id, u"Paragraph number " + DecimalString(id) + u"."));
  return items;
}

}  // namespace exchange::testing
