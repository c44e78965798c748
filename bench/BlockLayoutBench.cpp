// The block view laying out the generated 150,000-word novel (3,000 text
// blocks of 50 words, a chapter every 100 blocks) at 1280 pixels: cold (a new
// renderer, every cache empty), warm (a second full pass over the same
// renderer), and the relayout of one edited block in the middle with the
// blocks below it moved.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "bench/NovelBook.h"
#include "blockview/BlockRenderer.h"
#include "blockview/LineDump.h"
#include "typeset/ShippedFonts.h"

namespace {

const BookData& Novel() {
  static const BookData book = [] {
    typeset::SetShippedFontsFolder(std::string(QUILLFERN_SOURCE_DIR) + "/resources/fonts");
    return bench::MakeBlockViewNovel();
  }();
  return book;
}

void Attach(blockview::CBlockRenderer& renderer, BookData& book) {
  renderer.viewRect = {0, 0, 1280, 900};
  renderer.SetBook(&book);
}

void BM_BlockLayoutCold(benchmark::State& state) {
  BookData book = Novel();
  for (auto _ : state) {
    blockview::CBlockRenderer renderer;
    Attach(renderer, book);
    blockview::LayOutAllBlocks(renderer);
    benchmark::DoNotOptimize(renderer.contentHeight);
  }
}
BENCHMARK(BM_BlockLayoutCold)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BlockLayoutWarm(benchmark::State& state) {
  BookData book = Novel();
  blockview::CBlockRenderer renderer;
  Attach(renderer, book);
  blockview::LayOutAllBlocks(renderer);
  const size_t entries = renderer.composeCache.size();
  for (auto _ : state) {
    blockview::LayOutAllBlocks(renderer);
    benchmark::DoNotOptimize(renderer.contentHeight);
  }
  state.counters["composeCacheRuns"] = double(renderer.composeCacheItemCount);
  state.counters["entriesAdded"] = double(renderer.composeCache.size()) - double(entries);
}
BENCHMARK(BM_BlockLayoutWarm)->Unit(benchmark::kMillisecond);

// One block in the middle gets a new word each iteration; it is laid out
// again at its old place and the blocks below move by the change in height.
void BM_BlockLayoutOneEditedBlock(benchmark::State& state) {
  BookData book = Novel();
  blockview::CBlockRenderer renderer;
  Attach(renderer, book);
  blockview::LayOutAllBlocks(renderer);
  const size_t middle = renderer.layouts.size() / 2;
  const size_t bookIndex = size_t(book.IndexOfBlock(renderer.layouts[middle].blockId));
  std::u16string text = book.blocks[bookIndex].versions[0].text.str();
  int edit = 0;
  for (auto _ : state) {
    text += (++edit % 2) ? u" again" : u" anew";
    book.blocks[bookIndex].versions[0].SetText(text);
    blockview::BlockLayout& old = renderer.layouts[middle];
    const int32_t top = old.card.top - renderer.SpaceBeforeBlock(bookIndex);
    const int32_t oldBottom = renderer.layouts[middle + 1].card.top - renderer.SpaceBeforeBlock(bookIndex + 1);
    blockview::BlockLayout fresh;
    int32_t next = top;
    renderer.LayoutBlock(bookIndex, top, fresh, next);
    old = std::move(fresh);
    if (const int32_t dy = next - oldBottom; dy != 0)
      for (size_t i = middle + 1; i < renderer.layouts.size(); ++i) renderer.layouts[i].OffsetVertically(dy);
    benchmark::DoNotOptimize(next);
  }
}
BENCHMARK(BM_BlockLayoutOneEditedBlock)->Unit(benchmark::kMicrosecond);

// A random block gets a word more or a word less; the partial reflow
// reconciles the list with the book, lays out that block and moves the
// blocks below. Reported per edit; dirtyBands and repaintAll are what a
// window would repaint.
void BM_BlockReflowDirtyRandomEdit(benchmark::State& state) {
  BookData book = Novel();
  blockview::CBlockRenderer renderer;
  Attach(renderer, book);
  renderer.Reflow();
  std::mt19937 random(77);
  for (auto _ : state) {
    BookBlock& block = book.blocks[size_t(random()) % book.blocks.size()];
    std::u16string text = block.versions[0].text.str();
    if (random() % 2 && text.size() > 12)
      text.resize(text.rfind(u' '));
    else
      text += u" again";
    block.versions[0].SetText(text);
    renderer.dirtyBands.clear();
    renderer.repaintAll = false;
    benchmark::DoNotOptimize(renderer.ReflowDirty());
  }
}
BENCHMARK(BM_BlockReflowDirtyRandomEdit)->Unit(benchmark::kMicrosecond);

// Nothing changed: the partial reflow only reconciles and refreshes states.
void BM_BlockReflowDirtyNoChange(benchmark::State& state) {
  BookData book = Novel();
  blockview::CBlockRenderer renderer;
  Attach(renderer, book);
  renderer.Reflow();
  for (auto _ : state) benchmark::DoNotOptimize(renderer.ReflowDirty());
}
BENCHMARK(BM_BlockReflowDirtyNoChange)->Unit(benchmark::kMicrosecond);

}  // namespace
