// Chapter structure over a 3,000-block book: the block outline, the chapter
// list with its heading splits and chapter detection.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "document/ChapterDetection.h"
#include "model/ChapterList.h"

namespace {

BookBlock TextBlock(uint32_t id, uint8_t structure, std::u16string text) {
  BookBlock block;
  block.id = id;
  block.structure = structure;
  BlockVersion version;
  version.SetText(std::move(text));
  block.versions.push_back(std::move(version));
  return block;
}

// 3,000 blocks: a chapter heading every 50 blocks (some in "Chapter N: Title"
// form, some with emphasis), paragraphs of 40 to 160 words between them.
const BookData& ThreeThousandBlocks() {
  static const BookData book = [] {
    std::mt19937 random(3000);
    std::uniform_int_distribution<int> words(40, 160);
    BookData b;
    for (uint32_t i = 0; i < 3000; ++i) {
      if (i % 50 == 0) {
        const auto n = std::to_string(i / 50 + 1);
        std::u16string heading = i % 100 == 0 ? u"# Chapter " + std::u16string(n.begin(), n.end()) + u": The *Storm*"
                                              : u"## A **quiet** morning";
        b.blocks.push_back(TextBlock(i + 1, kStructureChapter, heading + u"\nIt began to rain."));
        continue;
      }
      std::u16string text;
      for (int w = words(random); w > 0; --w) text += u"word ";
      b.blocks.push_back(TextBlock(i + 1, kStructureBody, text));
    }
    return b;
  }();
  return book;
}

void BM_DetectChapterHeadings(benchmark::State& state) {
  const auto& book = ThreeThousandBlocks();
  const std::vector<bool> flagged(book.blocks.size() / 2, true);
  for (auto _ : state) {
    const auto outline = model::BuildBlockOutline(book);
    benchmark::DoNotOptimize(document::DetectChapterHeadings(outline, flagged));
  }
}
BENCHMARK(BM_DetectChapterHeadings)->Unit(benchmark::kMillisecond);

void BM_BuildChapterList(benchmark::State& state) {
  const auto& book = ThreeThousandBlocks();
  for (auto _ : state) benchmark::DoNotOptimize(model::BuildChapterList(model::BuildBlockOutline(book)));
}
BENCHMARK(BM_BuildChapterList)->Unit(benchmark::kMillisecond);

}  // namespace
