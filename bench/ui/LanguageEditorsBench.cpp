// The language tools in the editors, on the corpus book: re-marking the
// misspelt words of the visible lines after a keystroke (target 2 ms),
// opening Review Quotes over the whole book up to its first paint (target
// 300 ms), opening the synonym popup (target 16 ms), and a frame of the word
// space at rest (painted at twice the size) and in flight (one frame per
// 15 ms timer tick). Needs an X display (xvfb-run).
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench/ui/WxBenchMain.h"
#include "document/BrindlecastDoc.h"
#include "language/SpellChecker.h"
#include "language/QuoteReview.h"
#include "language/ui/QuoteReviewDialog.h"
#include "language/ui/SpellingInEditors.h"
#include "language/ui/SynonymPopupWnd.h"
#include "language/ui/WordSpacePaint.h"
#include "language/ui/WordSpaceWnd.h"
#include "language/ThesaurusEngine.h"
#include "platform/TextConvert.h"
#include "platform/ui/ModalDialog.h"
#include "ui/ThemedCheckListCtrl.h"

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

const std::filesystem::path kDictionaries = QUILLFERN_DICTIONARIES_DIR;

// The corpus book's paragraphs (its hard-wrapped lines joined), each
// "Chapter N" line a chapter start.
std::vector<std::pair<std::u16string, bool>> CorpusParagraphs() {
  std::ifstream in(std::filesystem::path(QUILLFERN_SOURCE_DIR) / "tests/data/pride-and-prejudice.txt", std::ios::binary);
  std::ostringstream read;
  read << in.rdbuf();
  std::vector<std::pair<std::u16string, bool>> paragraphs;
  std::string paragraph;
  std::istringstream lines(read.str());
  std::string line;
  const auto flush = [&] {
    if (paragraph.empty()) return;
    paragraphs.emplace_back(platform::Utf8ToUtf16(paragraph), paragraph.rfind("Chapter ", 0) == 0);
    paragraph.clear();
  };
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      flush();
      continue;
    }
    if (!paragraph.empty()) paragraph += ' ';
    paragraph += line;
  }
  flush();
  return paragraphs;
}

// A chapter-long text in an editor of the program's size; each iteration
// types one character in the middle of the visible lines and re-marks them.
void BM_RecheckVisibleLinesAfterAKeystroke(benchmark::State& state) {
  if (!std::filesystem::exists(kDictionaries / "en_US.dic")) return state.SkipWithError("no built dictionaries");
  language::SpellChecker checker;
  checker.Load(kDictionaries / "en_US.aff", kDictionaries / "en_US.dic");
  std::string chapter;
  const auto paragraphs = CorpusParagraphs();
  for (size_t i = 100; i < paragraphs.size() && chapter.size() < 40000; ++i) {
    chapter += platform::Utf16ToUtf8(paragraphs[i].first) + "\n";
  }
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Editor", wxPoint(0, 0), wxSize(700, 900));
  auto* editor = new wxStyledTextCtrl(frame, wxID_ANY);
  editor->SetCodePage(wxSTC_CP_UTF8);
  editor->SetWrapMode(wxSTC_WRAP_WORD);
  editor->SetTextRaw(chapter.c_str());
  frame->Show();
  Settle();
  language::ui::MarkMisspellings(*editor, checker);
  const int first = editor->DocLineFromVisible(editor->GetFirstVisibleLine());
  const int last = editor->DocLineFromVisible(editor->GetFirstVisibleLine() + editor->LinesOnScreen());
  const int at = editor->PositionFromLine((first + last) / 2) + 3;
  int lines = 0;
  for (auto _ : state) {
    editor->InsertText(at, "x");
    language::ui::RecheckSpellingLines(*editor, checker, first, last);
    state.PauseTiming();
    editor->DeleteRange(at, 1);
    state.ResumeTiming();
    lines = last - first + 1;
  }
  state.counters["lines"] = lines;
  frame->Destroy();
  Settle();
}
BENCHMARK(BM_RecheckVisibleLinesAfterAKeystroke)->Unit(benchmark::kMillisecond);

// Review Quotes over the corpus book: findings collected, the dialog built,
// filled, shown and painted.
void BM_OpenQuoteReviewOfCorpusBook(benchmark::State& state) {
  CBrindlecastDoc doc;
  for (auto& [text, chapter] : CorpusParagraphs()) {
    doc.book.blocks.push_back(doc.NewTextBlock(std::move(text), {}));
    if (chapter) doc.book.blocks.back().structure = kStructureChapter;
  }
  auto* owner = new wxFrame(nullptr, wxID_ANY, "Owner", wxPoint(0, 0), wxSize(1400, 900));
  owner->Show();
  Settle();
  size_t rows = 0;
  platform::ui::SetModalDialogResponder([&](wxDialog& dialog) {
    dialog.Show();
    dialog.Update();
    Settle();
    rows = dynamic_cast<language::ui::CQuoteReviewDlg&>(dialog).List()->rows.size();
    return wxID_CANCEL;
  });
  for (auto _ : state) {
    language::ui::RunQuoteReview(doc, language::kQuoteListProblems, ::ui::kThemeCream,
                                 ::ui::GetThemePalette(::ui::kThemeCream), owner);
    state.PauseTiming();
    Settle();
    state.ResumeTiming();
  }
  platform::ui::SetModalDialogResponder({});
  state.counters["blocks"] = static_cast<double>(doc.book.blocks.size());
  state.counters["findings"] = static_cast<double>(rows);
  owner->Destroy();
  Settle();
}
BENCHMARK(BM_OpenQuoteReviewOfCorpusBook)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The synonym popup for a looked-up word: laid out, placed, shown and
// painted (target 16 ms).
void BM_OpenSynonymPopup(benchmark::State& state) {
  language::ThesaurusEngine engine;
  engine.SetDictionaryFolder(kDictionaries);
  engine.SetInflectionTablePath((kDictionaries / "agid_infl.tsv").string());
  engine.SetTaggerModelPath((kDictionaries / "tagger.model").string());
  engine.SetDictionaryName("en_thesaurus.dic");
  engine.LoadSupportFiles();
  language::SynonymLookupResult result;
  if (!engine.Lookup("bright", "The bright morning came over the hills.", result)) {
    return state.SkipWithError("no built dictionaries");
  }
  auto* owner = new wxFrame(nullptr, wxID_ANY, "Owner", wxPoint(0, 0), wxSize(900, 700));
  owner->Show();
  Settle();
  language::ui::CSynonymPopupWnd popup;
  for (auto _ : state) {
    popup.ShowAt(owner, wxRect(100, 120, 60, 24), result);
    popup.Window()->Update();
    state.PauseTiming();
    popup.Hide();
    Settle();
    state.ResumeTiming();
  }
  state.counters["rows"] = popup.Layout().rows;
  owner->Destroy();
  Settle();
}
BENCHMARK(BM_OpenSynonymPopup)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame of the word space for "bright" in a 900 x 640 window, painted as
// the window paints it: at rest twice the size and averaged down, in flight
// at its size; both copy the cached backdrop and glows. "uncached" paints a
// resting frame with every layer painted afresh, for comparison.
void BM_WordSpaceFrame(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));  // 0 at rest, 1 in flight, 2 at rest uncached
  language::ThesaurusEngine engine;
  engine.SetDictionaryFolder(kDictionaries);
  engine.SetInflectionTablePath((kDictionaries / "agid_infl.tsv").string());
  engine.SetTaggerModelPath((kDictionaries / "tagger.model").string());
  engine.SetDictionaryName("en_thesaurus.dic");
  engine.LoadSupportFiles();
  auto* owner = new wxFrame(nullptr, wxID_ANY, "Owner", wxPoint(0, 0), wxSize(900, 640));
  auto* space = new language::ui::CWordSpaceWnd(owner, wxID_ANY);
  owner->Show();
  Settle();
  space->SetSize(900, 640);
  if (!space->Init(&engine, "bright", "The bright morning came over the hills.")) {
    owner->Destroy();
    return state.SkipWithError("no built dictionaries");
  }
  if (mode == 1) space->NavigateTo(1);  // the timer is not served: the flight stays at its start
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 900, 640);
  cairo_t* cr = cairo_create(target);
  for (auto _ : state) {
    if (mode == 2) {
      language::ui::PaintWordSpaceFrame(cr, 900, 640, 2, [&](cairo_t* big) {
        language::ui::PaintWordSpace(big, space->Graph(), space->Scene(), -1, 1.0f, nullptr);
      });
    } else {
      space->PaintTo(cr, 900, 640);
    }
    cairo_surface_flush(target);
  }
  state.counters["labels"] = static_cast<double>(space->Scene().labels.size());
  cairo_destroy(cr);
  cairo_surface_destroy(target);
  owner->Destroy();
  Settle();
}
BENCHMARK(BM_WordSpaceFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) { return RunWxBenchmarks(argc, argv); }
