// A streamed rewrite's chunk on screen: from the moment the loopback server
// is let to send one more event of the stream to the moment the right pane's
// result editor has painted it (socket, client, worker, posted message,
// append and paint). Target: 50 ms. Needs an X display (xvfb-run).
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include <chrono>
#include <filesystem>

#include "bench/ui/WxBenchMain.h"
#include "assistant/ui/RightPane.h"
#include "document/BrindlecastDoc.h"
#include "platform/SettingsStore.h"
#include "tests/support/LoopbackServer.h"
#include "ui/ThemedScintillaCtrl.h"

namespace {

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

void Pump() {
  wxTheApp->ProcessPendingEvents();
  while (wxTheApp->Pending()) wxTheApp->Dispatch();
  wxTheApp->Yield(true);
}

constexpr int kChunks = 60;

void BM_StreamedChunkOnScreen(benchmark::State& state) {
  testing_http::LoopbackServer server;
  auto gate = std::make_shared<testing_http::Gate>();
  testing_http::ScriptedReply reply;
  reply.Head(200, "text/event-stream", true);
  for (int i = 1; i <= kChunks + 1; ++i) {
    reply.WaitFor(gate, i).Chunk("data: {\"choices\":[{\"delta\":{\"content\":\"word \"}}]}\n\n");
  }
  reply.Chunk("data: [DONE]\n\n").EndChunks();
  server.Enqueue(std::move(reply));

  const std::filesystem::path ini = std::filesystem::temp_directory_path() / "quillfern-rewrite-bench.ini";
  platform::SettingsStore settings(ini);
  settings.WriteInt(u"View", u"RightPaneLayout", 1);
  CBrindlecastDoc doc;
  doc.book.blocks.push_back(doc.NewTextBlock(u"The coach set me down at the inn after dark.", {}));
  doc.book.selectedBlockId = doc.book.blocks.back().id;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Rewrite", wxPoint(0, 0), wxSize(900, 1000));
  auto* pane = new assistant::ui::CRightPane(frame, settings);
  frame->Show();
  pane->SetDocument(&doc);
  pane->serverProvider = [&] { return assistant::RewriteServer{server.BaseUrl(), u"k", u"m", false}; };
  wxStyledTextCtrl* editor = pane->ResultEditor()->editor;
  int paintedLength = 0;
  editor->Bind(wxEVT_STC_PAINTED, [&](wxStyledTextEvent& event) {
    paintedLength = editor->GetLength();
    event.Skip();
  });
  for (int i = 0; i < 20; ++i) Pump();
  pane->OnActionStrip(assistant::ui::kButtonRun);
  // The first chunk opens the stream; the timed ones follow it.
  int expected = 5;
  gate->Open();
  while (paintedLength < expected) Pump();

  for (auto _ : state) {
    expected += 5;
    gate->Open();
    while (paintedLength < expected) Pump();
  }
  gate->Open(kChunks);
  while (pane->IsBusy()) Pump();
  frame->Destroy();
  Pump();
  std::filesystem::remove(ini);
}
BENCHMARK(BM_StreamedChunkOnScreen)->Unit(benchmark::kMillisecond)->Iterations(kChunks)->UseRealTime();

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) { return RunWxBenchmarks(argc, argv); }
