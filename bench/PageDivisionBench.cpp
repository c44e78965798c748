// Page division of the generated 150,000-word novel (40 chapters of 75
// paragraphs of 50 words) after a one-word edit: from the edit through the
// request's snapshot, the worker's dry run with a warm paragraph cache, to
// the posted result. A cold run fills the cache before timing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "bench/NovelBook.h"
#include "blockview/PageDivisionWorker.h"
#include "model/BookData.h"

namespace {

class WaitingPoster : public blockview::PageDivisionPoster {
 public:
  bool Post(int32_t generation, std::unique_ptr<blockview::DryRunResult> result) override {
    std::lock_guard<std::mutex> guard(mutex_);
    latest_ = generation;
    pages_ = result->pageCount;
    failed_ = result->failed;
    arrived_.notify_all();
    return true;
  }
  void DiscardQueued() override {}
  // Waits for the result of `generation`; false when the run failed.
  bool Wait(int32_t generation, uint64_t& pages) {
    std::unique_lock<std::mutex> guard(mutex_);
    arrived_.wait(guard, [&] { return latest_ == generation; });
    pages = pages_;
    return !failed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  int32_t latest_ = 0;
  uint64_t pages_ = 0;
  bool failed_ = false;
};

void BM_PageDivisionAfterOneWordEdit(benchmark::State& state) {
  BookData book = bench::MakeTypesetNovel();
  auto poster = std::make_shared<WaitingPoster>();
  blockview::PageDivisionWorker worker(poster);
  typeset::DropCapCache dropCaps;
  int32_t generation = 1;
  uint64_t pages = 0;
  worker.Submit(blockview::BuildPageDivisionRequest(book, {}, u"", generation, dropCaps));
  if (!poster->Wait(generation, pages)) {
    state.SkipWithError("the novel could not be typeset (is Liberation Serif installed?)");
    return;
  }
  // Each edit changes one word of a paragraph in the middle of a chapter.
  BookBlock& chapter = book.blocks[41];
  const std::u16string original = chapter.versions[0].text.str();
  const size_t word = original.find(u"the");
  for (auto _ : state) {
    std::u16string text = original;
    if (generation % 2 && word != std::u16string::npos) text.replace(word, 3, u"one");
    chapter.versions[0].SetText(std::move(text));
    ++generation;
    worker.Submit(blockview::BuildPageDivisionRequest(book, {}, u"", generation, dropCaps));
    poster->Wait(generation, pages);
  }
  state.counters["pages"] = double(pages);
}
BENCHMARK(BM_PageDivisionAfterOneWordEdit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
