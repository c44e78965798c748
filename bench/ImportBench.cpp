// Importing a 150,000-word Markdown novel into blocks, and the book-wide
// quote pass over the imported book.
#include <benchmark/benchmark.h>

#include <random>

#include "bench/NovelText.h"
#include "formats/MarkdownBlockImporter.h"
#include "language/QuoteReview.h"

namespace {

// Makes one block with a single version per chunk, in chunk order. Ids count from 1, so three
// chunks give blocks 1, 2 and 3.
std::vector<BookBlock> ToBlocks(const std::vector<formats::ImportChunk>& chunks) {
  std::vector<BookBlock> blocks;
  uint32_t id = 1;
  for (const auto& chunk : chunks) {
    BookBlock block;
    block.id = id;
    block.structure = chunk.role;
    BlockVersion version;
    // The increment waits until block.id has taken the value, so a block and its version share one
    // id.
    version.id = id++;
    version.SetText(chunk.text);
    block.versions.push_back(std::move(version));
    blocks.push_back(std::move(block));
  }
  return blocks;
}

void BM_ImportMarkdownNovel150kWords(benchmark::State& state) {
  // Generated before the loop, so that only the import is timed.
  const auto novel = bench::MakeMarkdownNovel();
  size_t chunks = 0;
  for (auto _ : state) {
    auto result = formats::MarkdownBlockImporter::Import(formats::ImportChunkingOptions{}, novel, false);
    // Overwritten each iteration, not summed, so the counter is the chunk count of one import.
    chunks = result.size();
    benchmark::DoNotOptimize(result.data());
  }
  state.counters["chunks"] = static_cast<double>(chunks);
  // Counts UTF-16 code units, not bytes or words.
  state.counters["chars"] = static_cast<double>(novel.size());
}
BENCHMARK(BM_ImportMarkdownNovel150kWords)->Unit(benchmark::kMillisecond);

void BM_BookQuotePass150kWords(benchmark::State& state) {
  // Import and conversion to blocks stay outside the timed loop.
  const auto blocks =
      ToBlocks(formats::MarkdownBlockImporter::Import(formats::ImportChunkingOptions{}, bench::MakeMarkdownNovel(), false));
  const language::QuoteSettings settings;
  size_t findings = 0;
  for (auto _ : state) {
    // Collected anew each iteration, so the time covers gathering the paragraphs as well as
    // converting their quotes.
    const auto paragraphs = language::CollectQuoteReviewItems(blocks, false);
    const auto items = language::ConvertBookQuoteStyle(paragraphs, settings, language::kQuoteListProblems);
    findings = items.size();
    benchmark::DoNotOptimize(items.data());
  }
  state.counters["findings"] = static_cast<double>(findings);
  state.counters["blocks"] = static_cast<double>(blocks.size());
}
BENCHMARK(BM_BookQuotePass150kWords)->Unit(benchmark::kMillisecond);

}  // namespace
