// A phone's 200-megapixel photograph (16320 x 12240, JPEG) imported into a
// picture block through the picture editor, in the whole main window: how
// long from the start of the import until the main window is painted again
// (ms_first_paint; target 100 ms: the file chooser closing has left it to
// be painted), until the import has ended with the picture shown
// (ms_import), and how long selecting the block again takes once another
// block was selected (ms_select_again). Needs an X display (xvfb-run); runs
// in a home folder of its own.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <wx/app.h>
#include <wx/eventfilter.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "bench/ui/MainWindowBench.h"
#include "document/BrindlecastDoc.h"
#include "pictureeditor/ui/ImageEditorPane.h"
#include "platform/ImageCodec.h"
#include "platform/SettingsStore.h"
#include "tests/support/Photographs.h"
#include "typeset/ShippedFonts.h"

namespace {

using mainwindowbench::Clock;
using mainwindowbench::RunFor;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs the window until `done` or 60 s.
template <typename Done>
void RunUntil(Done done) {
  mainwindowbench::RunUntil(done, std::chrono::seconds(60));
}

// The moment of the first paint of any window inside `frame` after Arm.
class FirstPaint : public wxEventFilter {
 public:
  explicit FirstPaint(wxWindow* frame) : frame_(frame) { wxEvtHandler::AddFilter(this); }
  ~FirstPaint() override { wxEvtHandler::RemoveFilter(this); }
  void Arm() { painted.reset(); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_PAINT && !painted) {
      auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
      if (window && wxGetTopLevelParent(window) == frame_) painted = Clock::now();
    }
    return Event_Skip;
  }
  std::optional<Clock::time_point> painted;

 private:
  wxWindow* frame_;
};

void BM_ImportPhotographIntoPictureBlock(benchmark::State& state) {
  typeset::SetShippedFontsFolder(std::string(QUILLFERN_SOURCE_DIR) + "/resources/fonts");
  const std::filesystem::path home = getenv("HOME");
  testsupport::PhotographShape shape;
  shape.width = 16320;
  shape.height = 12240;
  const std::vector<uint8_t> jpeg = testsupport::PhotographJpeg(shape);
  const std::filesystem::path photo = home / "photo.jpg";
  std::ofstream(photo, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
  state.counters["jpeg_mb"] = double(jpeg.size()) / (1024.0 * 1024.0);

  platform::SettingsStore settings(home / ".config/Quillfern.ini");
  auto* frame = new appui::CMainFrame(settings);
  frame->SetSize(1600, 1000);
  frame->Show();
  CBrindlecastDoc& doc = frame->Doc();
  platform::RasterImage small{300, 200, std::vector<uint8_t>(size_t(300) * 200 * 4, 200)};
  doc.book.blocks.push_back(doc.NewPictureBlock(platform::EncodePng(small).bytes, 300, 200));
  const uint32_t pictureBlock = doc.book.blocks.back().id;
  const uint32_t textBlock = doc.book.blocks.front().id;
  doc.UpdateAllViews(HintRebuildAll);
  frame->View()->OnInitialUpdate();
  doc.SelectBlock(pictureBlock);
  RunFor(std::chrono::seconds(1));
  pictureeditor::ui::CImageEditorPane& pane = *frame->View()->PictureEditor();

  FirstPaint paint(frame);
  for (auto _ : state) {
    frame->Refresh();
    paint.Arm();
    const auto start = Clock::now();
    const bool imported = pane.LoadPictureFile(photo, true);
    state.counters["ms_import"] = MillisecondsSince(start);
    RunUntil([&] { return paint.painted.has_value(); });
    state.counters["ms_first_paint"] =
        std::chrono::duration<double, std::milli>(paint.painted.value_or(Clock::now()) - start).count();
    if (!imported) state.SkipWithError("the photograph did not come in");
  }
  doc.SelectBlock(textBlock);
  RunFor(std::chrono::seconds(1));
  const auto start = Clock::now();
  doc.SelectBlock(pictureBlock);
  state.counters["ms_select_again"] = MillisecondsSince(start);
  doc.SetModifiedFlag(false);
  frame->Destroy();
  RunUntil([] { return !wxTheApp->GetTopWindow(); });
}
BENCHMARK(BM_ImportPhotographIntoPictureBlock)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(mainwindowbench::MainWindowBenchApp);

int main(int argc, char** argv) { return mainwindowbench::RunInOwnHome(argc, argv); }
