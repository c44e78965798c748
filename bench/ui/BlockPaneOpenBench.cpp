// What a writer waits for in the block pane with the whole public-domain
// novel of the test data (about 124,000 words, imported from its text file):
// opening it (the document reloaded, up to the first screen painted), a
// Quick Import of it over a small book (the import, up to the first screen
// painted) and one Ctrl+wheel zoom step in its middle (up to the repaint).
// Targets: 300 ms, 400 ms and 100 ms. Each also reports, as
// ms_rest_of_layout, the layout that follows the first paint until the
// whole book is laid out, and as ms_longest_step the longest time the pane
// keeps the UI thread in one go while it does so.
// Needs an X display (xvfb-run).
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "blockview/ui/BlockPane.h"
#include "document/BrindlecastDoc.h"
#include "document/ImportCommands.h"
#include "platform/SettingsStore.h"
#include "typeset/ShippedFonts.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::filesystem::path kNovel =
    std::filesystem::path(QUILLFERN_SOURCE_DIR) / "tests/data/pride-and-prejudice.txt";

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class PaneView : public document::IDocumentView {
 public:
  blockview::ui::CBlockPane* pane = nullptr;
  void OnDocumentUpdate(DocumentUpdateHint hint, uint32_t blockId, const BlockStructureUpdateHint* structure) override {
    pane->RouteViewUpdate(hint, blockId, structure);
  }
};

// A block pane the size of the block column of a 1600 × 1000 main window,
// in a frame, over `doc`.
struct PaneWindow {
  PaneWindow(CBrindlecastDoc& document, platform::ISettingsStore& settings) : doc(document) {
    frame = new wxFrame(nullptr, wxID_ANY, "Open", wxDefaultPosition, wxSize(700, 1000));
    pane = new blockview::ui::CBlockPane(settings);
    pane->Create(frame);
    frame->Show();
    pane->SetSize(0, 0, 640, 900);
    view.pane = pane;
    doc.AddView(&view);
    pane->SetDocument(&doc);
    Settle();
  }
  ~PaneWindow() {
    doc.RemoveView(&view);
    pane->SetDocument(nullptr);
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) {
      wxTheApp->ProcessPendingEvents();
      wxYield();
    }
  }
  // Lets the pane finish what it left for after the first paint (the
  // deferred timer, then the layout steps it takes while idle), timing it
  // and its longest single step.
  void FinishLayout(double& total, double& longest) {
    const auto start = Clock::now();
    auto step = [&](auto run) {
      const auto begin = Clock::now();
      run();
      longest = std::max(longest, Since(begin));
    };
    step([&] { pane->RunTimer(blockview::ui::kTimerDeferredReflow); });
    while (pane->renderer.LayoutPending()) step([&] { pane->ContinueLayout(); });
    total += Since(start);
  }

  CBrindlecastDoc& doc;
  wxFrame* frame = nullptr;
  blockview::ui::CBlockPane* pane = nullptr;
  PaneView view;
};

// The novel as Quick Import makes it.
const BookData& ImportedNovel() {
  static const BookData book = [] {
    CBrindlecastDoc doc;
    document::QuickImportFiles(doc, {kNovel}, {});
    return doc.book;
  }();
  return book;
}

struct Counters {
  double rest = 0, longest = 0;
  void Report(benchmark::State& state) const {
    state.counters["ms_rest_of_layout"] = rest / static_cast<double>(state.iterations());
    state.counters["ms_longest_step"] = longest;
  }
};

void Setup() { typeset::SetShippedFontsFolder(std::string(QUILLFERN_SOURCE_DIR) + "/resources/fonts"); }

// Opening: the loaded book replaces an empty one (the document's reload
// hint, as after File > Open), up to the first screen painted.
void BM_BlockPaneOpenNovel(benchmark::State& state) {
  Setup();
  platform::SettingsStore settings(std::filesystem::temp_directory_path() / "quillfern_bench_open.ini");
  const BookData& novel = ImportedNovel();
  Counters counters;
  for (auto _ : state) {
    state.PauseTiming();
    CBrindlecastDoc doc;
    PaneWindow window(doc, settings);
    BookData book = novel;
    state.ResumeTiming();
    doc.book = std::move(book);
    doc.UpdateAllViews(HintDocumentReloaded);
    window.pane->Update();
    state.PauseTiming();
    window.FinishLayout(counters.rest, counters.longest);
    state.ResumeTiming();
  }
  counters.Report(state);
}
BENCHMARK(BM_BlockPaneOpenNovel)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Quick Import of the novel's text file over a book of one block, up to the
// first screen of the imported book painted.
void BM_BlockPaneImportNovel(benchmark::State& state) {
  Setup();
  platform::SettingsStore settings(std::filesystem::temp_directory_path() / "quillfern_bench_open.ini");
  Counters counters;
  for (auto _ : state) {
    state.PauseTiming();
    CBrindlecastDoc doc;
    doc.book.blocks.push_back(doc.NewTextBlock(u"A book of one block.", {}));
    PaneWindow window(doc, settings);
    state.ResumeTiming();
    document::QuickImportFiles(doc, {kNovel}, {});
    window.pane->Update();
    state.PauseTiming();
    window.FinishLayout(counters.rest, counters.longest);
    state.ResumeTiming();
  }
  counters.Report(state);
}
BENCHMARK(BM_BlockPaneImportNovel)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// One Ctrl+wheel step (a point larger) with the middle of the laid-out novel
// on screen, up to the repaint; the step back is not timed.
void BM_BlockPaneZoomStep(benchmark::State& state) {
  Setup();
  platform::SettingsStore settings(std::filesystem::temp_directory_path() / "quillfern_bench_open.ini");
  settings.WriteInt(u"BlockPane", u"FontSize", 11);
  CBrindlecastDoc doc;
  doc.book = ImportedNovel();
  PaneWindow window(doc, settings);
  window.pane->ReflowAll();
  window.pane->ScrollBlockToTop(doc.book.blocks[doc.book.blocks.size() / 2].id);
  window.pane->Update();
  Counters counters;
  double ignored = 0;
  for (auto _ : state) {
    window.pane->ScrollByWheel(120, true);
    window.pane->Update();
    state.PauseTiming();
    window.FinishLayout(counters.rest, counters.longest);
    window.pane->ScrollByWheel(-120, true);
    window.FinishLayout(ignored, ignored);
    window.pane->Update();
    state.ResumeTiming();
  }
  counters.Report(state);
}
BENCHMARK(BM_BlockPaneZoomStep)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
