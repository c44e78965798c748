// Opening document files of 2 GiB (sparse) whose counts and lengths claim as
// much as the bytes left allow, one benchmark per claim (the cases of
// tests/support/HostileDocuments.h, by index). Goal for each: refused in
// under 1 s and 64 MB. The resident peak of the process so far is reported
// ("rss_MB"); run one case at a time for its own peak.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "document/BrindlecastDoc.h"
#include "tests/support/HostileDocuments.h"
#include "tests/support/SilentLifecycleHost.h"
#include "tests/support/TempFolder.h"

namespace {

void BM_OpenHostileDocument(benchmark::State& state) {
  static const auto files = testsupport::HostileDocuments();
  const auto& hostile = files.at(static_cast<size_t>(state.range(0)));
  const testing_support::TempFolder scratch("quillfern-hostile-bench");
  const auto path = testsupport::WriteHostileDocument(hostile, scratch / "claims.qfk");
  testsupport::SilentLifecycleHost host(scratch / "Quillfern.ini");
  bool opened = false;
  for (auto _ : state) {
    CBrindlecastDoc doc;
    doc.SetLifecycleHost(&host);
    opened = doc.OnOpenDocument(path);
  }
  if (opened) state.SkipWithError("the file opened");
  state.SetLabel(hostile.what);
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_OpenHostileDocument)->DenseRange(0, 13)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
