// The exchange benchmarks' input: the exchange file of a generated
// 150,000-word novel in which every twentieth block (5 %) was edited outside,
// with the document's items and the export record, from a seeded engine.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "NovelText.h"
#include "exchange/ExchangeFile.h"

namespace bench {

struct EditedNovel {
  std::vector<exchange::ExchangeItem> items;
  exchange::ExportRecord record;
  std::u16string editedFile;
};

inline const EditedNovel& EditedExchangeNovel() {
  static const EditedNovel novel = [] {
    EditedNovel out;
    std::mt19937 random(1342);
    size_t words = 0;
    for (uint32_t id = 1; words < 150000; ++id) {
      exchange::ExchangeItem item;
      item.id = id;
      item.versionId = 100000 + id;
      item.versionCount = 1;
      const int count = 20 + static_cast<int>(random() % 100);
      item.text = Paragraph(random, count);
      words += static_cast<size_t>(count);
      out.items.push_back(std::move(item));
    }
    exchange::ExchangeHeader header;
    header.docId = 1;
    header.exportId = 2;
    std::u16string file;
    std::u16string error;
    exchange::ExchangeFileWriter(out.items, header, file, out.record, error);
    // Every twentieth block gets a sentence more, written outside.
    size_t at = 0;
    size_t block = 0;
    while ((at = file.find(u"<!-- quillfern:block id=", at)) != std::u16string::npos) {
      const size_t textEnd = file.find(u"\n\n", at);
      if (block++ % 20 == 7) file.insert(textEnd, u" And then the rain came.");
      at = textEnd;
    }
    out.editedFile = std::move(file);
    return out;
  }();
  return novel;
}

}  // namespace bench
