// Benchmarks of the exchange import: reading and classifying an exchange
// file of a 150,000-word novel in which 5 % of the blocks were edited outside.
#include <benchmark/benchmark.h>

#include "EditedNovel.h"
#include "exchange/ExchangeReader.h"
#include "exchange/ImportPlan.h"

namespace {

using bench::EditedNovel;
using bench::EditedExchangeNovel;

void BM_ClassifyEditedNovel(benchmark::State& state) {
  const EditedNovel& novel = EditedExchangeNovel();
  const auto parsed = exchange::ReadExchangeFile(novel.editedFile);
  for (auto _ : state) {
    auto plan = exchange::PlanExchangeImport(novel.items, parsed, &novel.record);
    benchmark::DoNotOptimize(plan);
  }
  state.counters["blocks"] = static_cast<double>(novel.items.size());
}
BENCHMARK(BM_ClassifyEditedNovel)->Unit(benchmark::kMillisecond);

void BM_ReadAndClassifyEditedNovel(benchmark::State& state) {
  const EditedNovel& novel = EditedExchangeNovel();
  for (auto _ : state) {
    const auto parsed = exchange::ReadExchangeFile(novel.editedFile);
    auto plan = exchange::PlanExchangeImport(novel.items, parsed, &novel.record);
    benchmark::DoNotOptimize(plan);
  }
}
BENCHMARK(BM_ReadAndClassifyEditedNovel)->Unit(benchmark::kMillisecond);

}  // namespace
