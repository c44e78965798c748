// Saving and loading a novel-sized document: about 150,000 words in 3,000
// text blocks of two versions each.
#include <benchmark/benchmark.h>

#include <random>

#include "bench/NovelText.h"
#include "document/BrindlecastDoc.h"
#include "platform/Archive.h"

namespace {

using bench::Paragraph;

CBrindlecastDoc MakeNovel() {
  std::mt19937 random(1342);
  CBrindlecastDoc doc;
  uint32_t versionId = 1;
  for (uint32_t id = 1; id <= 3000; ++id) {
    BookBlock block;
    block.id = id;
    block.structure = id % 50 == 1 ? kStructureChapter : kStructureBody;
    for (int v = 0; v < 2; ++v) {
      BlockVersion version;
      version.id = versionId++;
      version.SetText(Paragraph(random, 50));
      block.versions.push_back(std::move(version));
    }
    doc.book.blocks.push_back(std::move(block));
  }
  doc.nextBlockId = 3001;
  doc.nextVersionId = versionId;
  return doc;
}

void BM_DocumentSave150kWords(benchmark::State& state) {
  CBrindlecastDoc doc = MakeNovel();
  size_t bytes = 0;
  for (auto _ : state) {
    auto archive = platform::Archive::ForStoring();
    doc.Serialize(archive);
    bytes = archive.Buffer().size();
    benchmark::DoNotOptimize(archive.Buffer().data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DocumentSave150kWords)->Unit(benchmark::kMillisecond);

void BM_DocumentLoad150kWords(benchmark::State& state) {
  CBrindlecastDoc doc = MakeNovel();
  auto archive = platform::Archive::ForStoring();
  doc.Serialize(archive);
  const auto bytes = archive.TakeBuffer();
  for (auto _ : state) {
    CBrindlecastDoc loaded;
    auto reader = platform::Archive::ForLoading(bytes);
    loaded.Serialize(reader);
    benchmark::DoNotOptimize(loaded.book.blocks.data());
  }
}
BENCHMARK(BM_DocumentLoad150kWords)->Unit(benchmark::kMillisecond);

}  // namespace
