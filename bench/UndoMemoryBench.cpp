// Heap memory held by 100 undo steps of edits on a novel of about 150,000
// words (3,000 text blocks of 50 words), against the memory of the book
// itself.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstddef>
#include <random>

#include "bench/NovelText.h"
#include "document/BrindlecastDoc.h"

// Present only in sanitizer builds, whose allocator the C library's
// statistics do not see.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

using bench::Paragraph;

// Bytes the heap holds in live allocations. The resident set is no measure
// here: after earlier benchmarks freed their memory the book is built in
// pages the process already holds, and it seems to cost nothing.
double HeapBytes() {
  if (__sanitizer_get_current_allocated_bytes) return static_cast<double>(__sanitizer_get_current_allocated_bytes());
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
}

// One of four everyday edits, on a block chosen at random.
void Edit(CBrindlecastDoc& doc, std::mt19937& random, int step) {
  const uint32_t id = doc.book.blocks[random() % doc.book.blocks.size()].id;
  switch (step % 4) {
    case 0: doc.SetBlockNote(id, u"note " + Paragraph(random, 3)); break;
    case 1: doc.AddVersion(id, Paragraph(random, 50)); break;
    case 2: doc.MoveBlock(id, random() % doc.book.blocks.size()); break;
    default: doc.SetEditVersionText(id, Paragraph(random, 50)); break;
  }
}

void BM_UndoStepsMemory150kWords(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const double start = HeapBytes();
    std::mt19937 random(1342);
    auto doc = std::make_unique<CBrindlecastDoc>();
    for (int i = 0; i < 3000; ++i) doc->book.blocks.push_back(doc->NewTextBlock(Paragraph(random, 50), {}));
    const double withBook = HeapBytes();
    state.ResumeTiming();
    for (int step = 0; step < 100; ++step) Edit(*doc, random, step);
    state.PauseTiming();
    const double withSteps = HeapBytes();
    state.counters["book_words"] = static_cast<double>(doc->book.CountLiveWords());
    state.counters["book_heap_mb"] = (withBook - start) / 1e6;
    state.counters["steps_heap_mb"] = (withSteps - withBook) / 1e6;
    state.counters["steps_in_books"] = (withSteps - withBook) / (withBook - start);
    state.counters["undo_steps"] = static_cast<double>(doc->UndoSteps().size());
    doc.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_UndoStepsMemory150kWords)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
