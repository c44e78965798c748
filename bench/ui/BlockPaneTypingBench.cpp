// Typing latency of the block pane: 200 characters typed into a block in the
// middle of the generated 150,000-word novel (3,000 blocks of 50 words, a
// chapter every 100), each keystroke going the whole way a keystroke goes:
// the live text written into the document as pending typing, the update
// hint to the pane, the layout of the changed block and the repaint of its
// band through the back buffer. Reported per keystroke; target 2 ms.
// Needs an X display (xvfb-run).
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <time.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "bench/ui/WxBenchMain.h"
#include "bench/NovelText.h"
#include "blockview/ui/BlockPane.h"
#include "document/BrindlecastDoc.h"
#include "platform/SettingsStore.h"
#include "typeset/ShippedFonts.h"

namespace {

constexpr int kBlocks = 3000;
constexpr int kWordsPerBlock = 50;
constexpr int kKeystrokes = 200;

void LoadNovel(CBrindlecastDoc& doc) {
  std::mt19937 random(1342);
  for (int i = 0; i < kBlocks; ++i) {
    if (i % 100 == 0) {
      BookBlock chapter = doc.NewTextBlock(u"# Chapter " + std::u16string(1, char16_t(u'A' + (i / 100) % 26)), {});
      chapter.structure = kStructureChapter;
      doc.book.blocks.push_back(std::move(chapter));
    }
    doc.book.blocks.push_back(doc.NewTextBlock(bench::Paragraph(random, kWordsPerBlock), {}));
  }
  doc.book.printStyle.bodyFont = u"Liberation Serif";
}

double ThreadCpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

class PaneView : public document::IDocumentView {
 public:
  blockview::ui::CBlockPane* pane = nullptr;
  void OnDocumentUpdate(DocumentUpdateHint hint, uint32_t blockId, const BlockStructureUpdateHint* structure) override {
    pane->RouteViewUpdate(hint, blockId, structure);
  }
};

// Types into the block `offset` places after the middle one. The middle
// block of the generated novel is a chapter heading (a chapter every 101
// blocks), so typing there renames the chapter on every keystroke and the
// whole view is repainted; one place further is a body paragraph, where a
// keystroke repaints the paragraph's band.
void TypeIntoBlock(benchmark::State& state, size_t offset) {
  typeset::SetShippedFontsFolder(std::string(QUILLFERN_SOURCE_DIR) + "/resources/fonts");
  platform::SettingsStore settings(std::filesystem::temp_directory_path() / "quillfern_bench_pane.ini");
  CBrindlecastDoc doc;
  LoadNovel(doc);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Typing", wxDefaultPosition, wxSize(1000, 900));
  auto* pane = new blockview::ui::CBlockPane(settings);
  pane->Create(frame);
  frame->Show();
  pane->SetSize(0, 0, 980, 880);
  PaneView view;
  view.pane = pane;
  doc.AddView(&view);
  pane->SetDocument(&doc);
  pane->ReflowAll();
  BookBlock& block = doc.book.blocks[doc.book.blocks.size() / 2 + offset];
  const uint32_t blockId = block.id, versionId = block.versions[0].id;
  doc.SelectBlock(blockId);
  pane->ScrollBlockToTop(blockId);
  for (int i = 0; i < 5; ++i) wxYield();
  pane->Update();
  const std::u16string typed = u"And so the evening passed, with a quiet word here and there about the letter. ";
  std::u16string text = block.versions[0].text.str() + u' ';
  using Clock = std::chrono::steady_clock;
  auto since = [](Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  double update = 0, paint = 0;
  const double cpuStart = ThreadCpuMilliseconds();
  for (auto _ : state) {
    for (int k = 0; k < kKeystrokes; ++k) {
      text.push_back(typed[static_cast<size_t>(k) % typed.size()]);
      const auto start = Clock::now();
      doc.SetVersionTextById(blockId, versionId, text);  // the pane lays the block out and invalidates it
      const auto laidOut = Clock::now();
      pane->Update();                                     // the repaint of what was invalidated
      update += std::chrono::duration<double, std::milli>(laidOut - start).count();
      paint += since(laidOut);
    }
  }
  const double keystrokes = static_cast<double>(kKeystrokes) * static_cast<double>(state.iterations());
  state.counters["ms_per_keystroke"] = (update + paint) / keystrokes;
  state.counters["ms_update_and_layout"] = update / keystrokes;
  state.counters["ms_repaint"] = paint / keystrokes;
  // This thread's processor time alone: the wall time also waits for the X
  // server, which a loaded machine starves.
  state.counters["cpu_ms_per_keystroke"] = (ThreadCpuMilliseconds() - cpuStart) / keystrokes;
  doc.RemoveView(&view);
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}
void BM_BlockPaneTyping(benchmark::State& state) { TypeIntoBlock(state, 0); }
BENCHMARK(BM_BlockPaneTyping)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_BlockPaneTypingParagraph(benchmark::State& state) { TypeIntoBlock(state, 1); }
BENCHMARK(BM_BlockPaneTypingParagraph)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) { return RunWxBenchmarks(argc, argv); }
