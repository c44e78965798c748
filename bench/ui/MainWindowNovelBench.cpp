// The whole main window with the public-domain novel of the test data
// (about 124,000 words, Quick Imported from its text file): the memory the
// process holds with its first empty book (rss_empty_mb), once the novel is
// laid out (rss_open_mb) and after four Ctrl+wheel zoom steps and back
// (rss_after_zoom_mb), and for each of those eight steps (medians): how long
// the step itself takes, laying out the screen at the new size
// (ms_zoom_screen); how long the book then takes to be laid out again once
// the pane's quiet time after the last step has passed (ms_zoom_layout); and
// the whole, from the step until the whole book is laid out again
// (ms_zoom_settle), which includes that quiet time of 500 ms, kept so that a
// run of wheel notches lays the book out once. Targets: 150 MB open, 180 MB
// after zooming, 400 ms for the layout after the quiet time. The heap_
// counters are the bytes the heap has handed out at the same moments.
// Needs an X display (xvfb-run); runs in a home folder of its own.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "bench/ui/MainWindowBench.h"
#include "blockview/ui/BlockPane.h"
#include "document/BrindlecastDoc.h"
#include "document/ImportCommands.h"
#include "platform/HeapMemory.h"
#include "platform/SettingsStore.h"
#include "typeset/ShippedFonts.h"

namespace {

using mainwindowbench::Clock;
using mainwindowbench::RunFor;

const std::filesystem::path kNovel =
    std::filesystem::path(QUILLFERN_SOURCE_DIR) / "tests/data/pride-and-prejudice.txt";

// The resident memory of the process, in MB.
double ResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

// The bytes the heap holds now, in MB: what the process holds in its data,
// apart from pages the allocator keeps free.
double HeapInUseMegabytes() { return static_cast<double>(platform::HeapBytesHeld()) / (1024.0 * 1024.0); }

// Runs the window until `done` or 20 s.
template <typename Done>
void RunUntil(Done done) {
  mainwindowbench::RunUntil(done, std::chrono::seconds(20));
}

// How long the pane waits after a zoom step for another before it lays out
// the whole book.
constexpr std::chrono::milliseconds kQuietTime{500};

void BM_MainWindowNovel(benchmark::State& state) {
  typeset::SetShippedFontsFolder(std::string(QUILLFERN_SOURCE_DIR) + "/resources/fonts");
  platform::SettingsStore settings(std::filesystem::path(getenv("XDG_CONFIG_HOME")) / "Quillfern.ini");
  settings.WriteInt(u"BlockPane", u"FontSize", 11);
  auto* frame = new appui::CMainFrame(settings);
  frame->SetSize(1600, 1000);
  frame->Show();
  blockview::ui::CBlockPane& pane = *frame->View()->BlockPane();
  const auto settled = [&] { return !pane.DeferredReflowPending(); };
  RunFor(std::chrono::seconds(1));
  state.counters["rss_empty_mb"] = ResidentMegabytes();
  state.counters["heap_empty_mb"] = HeapInUseMegabytes();
  document::QuickImportFiles(frame->Doc(), {kNovel}, {});
  RunUntil(settled);
  // What a writer's session holds after a moment of rest with the book open.
  RunFor(std::chrono::seconds(1));
  state.counters["rss_open_mb"] = ResidentMegabytes();
  state.counters["heap_open_mb"] = HeapInUseMegabytes();
  std::vector<double> screen, layout, settle;
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  for (auto _ : state) {
    for (int delta : {120, 120, 120, 120, -120, -120, -120, -120}) {
      const auto start = Clock::now();
      pane.ScrollByWheel(delta, true);
      screen.push_back(ms(Clock::now() - start));
      RunUntil(settled);
      settle.push_back(ms(Clock::now() - start));
      layout.push_back(settle.back() - ms(kQuietTime));
    }
  }
  RunFor(std::chrono::seconds(1));
  state.counters["rss_after_zoom_mb"] = ResidentMegabytes();
  state.counters["heap_after_zoom_mb"] = HeapInUseMegabytes();
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  state.counters["ms_zoom_screen"] = median(screen);
  state.counters["ms_zoom_layout"] = median(layout);
  state.counters["ms_zoom_settle"] = median(settle);
  state.counters["ms_zoom_settle_longest"] = *std::max_element(settle.begin(), settle.end());
  frame->Doc().SetModifiedFlag(false);
  frame->Destroy();
  RunUntil([] { return !wxTheApp->GetTopWindow(); });
}
BENCHMARK(BM_MainWindowNovel)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(mainwindowbench::MainWindowBenchApp);

int main(int argc, char** argv) { return mainwindowbench::RunInOwnHome(argc, argv); }
