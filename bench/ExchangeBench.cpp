// Benchmarks of the exchange import: reading and classifying an exchange
// file of a 150,000-word novel in which 5 % of the blocks were edited outside.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "NovelText.h"
#include "exchange/ExchangeFile.h"
#include "exchange/ExchangeReader.h"
#include "exchange/ImportPlan.h"

namespace {

struct EditedNovel {
  std::vector<exchange::ExchangeItem> items;
  exchange::ExportRecord record;
  std::u16string editedFile;
};

const EditedNovel& Novel() {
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
      item.text = bench::Paragraph(random, count);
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

void BM_ClassifyEditedNovel(benchmark::State& state) {
  const EditedNovel& novel = Novel();
  const auto parsed = exchange::ReadExchangeFile(novel.editedFile);
  for (auto _ : state) {
    auto plan = exchange::PlanExchangeImport(novel.items, parsed, &novel.record);
    benchmark::DoNotOptimize(plan);
  }
  state.counters["blocks"] = static_cast<double>(novel.items.size());
}
BENCHMARK(BM_ClassifyEditedNovel)->Unit(benchmark::kMillisecond);

void BM_ReadAndClassifyEditedNovel(benchmark::State& state) {
  const EditedNovel& novel = Novel();
  for (auto _ : state) {
    const auto parsed = exchange::ReadExchangeFile(novel.editedFile);
    auto plan = exchange::PlanExchangeImport(novel.items, parsed, &novel.record);
    benchmark::DoNotOptimize(plan);
  }
}
BENCHMARK(BM_ReadAndClassifyEditedNovel)->Unit(benchmark::kMillisecond);

}  // namespace
