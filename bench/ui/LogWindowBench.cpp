// Appending to a long log: 100,000 lines in batches of 100. Each batch wraps
// only its own lines, so the time per batch stays flat as the log grows; the
// first and the last batch are reported side by side.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ui/ScriptLogModel.h"

namespace {

// A fixed-width font: seven pixels per UTF-16 unit.
int Measure(std::u16string_view text) { return static_cast<int>(text.size()) * 7; }

std::u16string Batch() {
  std::u16string text;
  for (int i = 0; i < 100; ++i) {
    text += u"Phase 2: wrote chapter summary for block " + std::u16string(1, char16_t(u'0' + i % 10)) +
            u" \u2014 the agent updated the outline and moved on to the next scene of the book.";
    if (i < 99) text += u'\n';
  }
  return text;
}

// state.range(0): how many batches are already in the log (0 or 999).
void BM_LogAppendBatch(benchmark::State& state) {
  const std::u16string batch = Batch();
  std::unique_ptr<ui::ScriptLogModel> model;
  for (auto _ : state) {
    state.PauseTiming();
    model = std::make_unique<ui::ScriptLogModel>();  // the previous log is freed untimed
    model->SetLayout(Measure, 600, 30, true);
    for (int i = 0; i < state.range(0); ++i) model->Append(batch);
    state.ResumeTiming();
    model->Append(batch);
    benchmark::DoNotOptimize(model->wrapped.size());
  }
}
BENCHMARK(BM_LogAppendBatch)->Arg(0)->Arg(999)->Unit(benchmark::kMicrosecond)->Iterations(5);

}  // namespace
