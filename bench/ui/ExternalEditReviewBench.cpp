// Opening the external-edit review over a generated 150,000-word novel in
// which 5 % of the blocks were edited outside: the preview built, the dialog
// created, filled, shown and painted with its first change marked word by
// word. Target: 300 ms. Needs an X display (xvfb-run).
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <filesystem>

#include "bench/ui/WxBenchMain.h"
#include "../EditedNovel.h"
#include "exchange/ImportPlan.h"
#include "exchange/ImportTargets.h"
#include "exchange/ui/ExternalEditReviewDlg.h"
#include "platform/SettingsStore.h"

namespace {

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

void Settle() {
  for (int i = 0; i < 3; ++i) {
    wxTheApp->ProcessPendingEvents();
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    wxTheApp->Yield(true);
  }
}

void BM_OpenReviewOfEditedNovel(benchmark::State& state) {
  const bench::EditedNovel& novel = bench::EditedExchangeNovel();
  const auto parsed = exchange::ReadExchangeFile(novel.editedFile);
  const auto plan = exchange::PlanExchangeImport(novel.items, parsed, &novel.record);
  const std::filesystem::path ini = std::filesystem::temp_directory_path() / "quillfern-review-bench.ini";
  platform::SettingsStore settings(ini);
  auto* owner = new wxFrame(nullptr, wxID_ANY, "Owner", wxPoint(0, 0), wxSize(1400, 900));
  owner->Show();
  Settle();
  for (auto _ : state) {
    auto preview = exchange::BuildImportPreview(novel.items, parsed, plan, plan.allParagraphsWrapped, {});
    auto* dialog = new exchange::ui::CExternalEditReviewDlg(owner, plan, parsed, novel.items, std::move(preview), {},
                                                           settings, ::ui::kThemeCream,
                                                           ::ui::GetThemePalette(::ui::kThemeCream));
    dialog->Show();
    dialog->Update();
    Settle();
    state.PauseTiming();
    dialog->Destroy();
    Settle();
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(plan.rows.size());
  owner->Destroy();
  Settle();
  std::filesystem::remove(ini);
}
BENCHMARK(BM_OpenReviewOfEditedNovel)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) { return RunWxBenchmarks(argc, argv); }
