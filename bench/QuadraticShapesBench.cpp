// Shapes that once took time growing with the square of their size: each
// benchmark times the shape at n and at 2n and reports the ratio of the two
// times, which stays near 2 for linear work (4 for quadratic).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include <stdlib.h>

#include "document/BrindlecastDoc.h"
#include "document/ImportCommands.h"
#include "exchange/ExchangeReader.h"
#include "formats/DocxImport.h"
#include "formats/EpubImport.h"
#include "formats/ZipWriter.h"

namespace {

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times `make(n)` fed to `run`, at n and at 2n (the inputs are built
// outside the timing), and reports both times and their ratio.
template <typename Input>
void TimeDoubling(benchmark::State& state, const std::function<Input(int64_t)>& make,
                  const std::function<void(const Input&)>& run) {
  const int64_t n = state.range(0);
  const Input small = make(n);
  const Input large = make(2 * n);
  double once = 0, twice = 0;
  for (auto _ : state) {
    once = Seconds([&] { run(small); });
    twice = Seconds([&] { run(large); });
  }
  state.counters["ms_n"] = once * 1000;
  state.counters["ms_2n"] = twice * 1000;
  state.counters["ratio"] = once > 0 ? twice / once : 0;
}

void ConvertBody(const std::string& xml) {
  formats::docx::ConvertContext context;
  try {
    benchmark::DoNotOptimize(formats::docx::ConvertDocxBody(xml, context).size());
  } catch (const std::exception&) {  // a malformed body is refused
  }
}

std::string Body(const std::string& inner) { return "<w:document><w:body>" + inner + "</w:body></w:document>"; }

std::string Repeat(std::string_view piece, int64_t n) {
  std::string out;
  out.reserve(piece.size() * static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) out += piece;
  return out;
}

// n paragraphs each inside the one before.
void BM_DocxNestedParagraphs(benchmark::State& state) {
  TimeDoubling<std::string>(
      state, [](int64_t n) { return Body(Repeat("<w:p><w:r><w:t>x</w:t></w:r>", n) + Repeat("</w:p>", n)); },
      ConvertBody);
}
BENCHMARK(BM_DocxNestedParagraphs)->Arg(50'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// n paragraphs that never close.
void BM_DocxUnclosedParagraphs(benchmark::State& state) {
  TimeDoubling<std::string>(state, [](int64_t n) { return Body(Repeat("<w:p><w:r><w:t>x</w:t></w:r>", n)); },
                            ConvertBody);
}
BENCHMARK(BM_DocxUnclosedParagraphs)->Arg(50'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// n tables, each in the one cell of the one before.
void BM_DocxNestedTables(benchmark::State& state) {
  TimeDoubling<std::string>(
      state,
      [](int64_t n) {
        return Body(Repeat("<w:tbl><w:tr><w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p>", n) +
                    Repeat("</w:tc></w:tr></w:tbl>", n));
      },
      ConvertBody);
}
BENCHMARK(BM_DocxNestedTables)->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// n hyperlinks, each inside the one before, in one paragraph.
void BM_DocxNestedHyperlinks(benchmark::State& state) {
  TimeDoubling<std::string>(
      state,
      [](int64_t n) {
        return Body("<w:p>" + Repeat("<w:hyperlink><w:r><w:t>x</w:t></w:r>", n) + Repeat("</w:hyperlink>", n) +
                    "</w:p>");
      },
      ConvertBody);
}
BENCHMARK(BM_DocxNestedHyperlinks)->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// An EPUB whose spine lists its one chapter n times.
class EpubFile {
 public:
  explicit EpubFile(int64_t n) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillfern-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) folder_ = pattern;
    path_ = folder_ / "book.epub";
    formats::ZipWriter zip;
    zip.Open(path_, nullptr);
    zip.AddEntry("mimetype", "application/epub+zip", true, nullptr);
    zip.AddEntry("META-INF/container.xml",
                 "<container><rootfiles><rootfile full-path=\"content.opf\"/></rootfiles></container>", false,
                 nullptr);
    zip.AddEntry("content.opf",
                 "<package><manifest><item id=\"c\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/>"
                 "</manifest><spine>" + Repeat("<itemref idref=\"c\"/>", n) + "</spine></package>",
                 false, nullptr);
    zip.AddEntry("c.xhtml", "<html><body><p>A short chapter.</p></body></html>", false, nullptr);
    zip.Close(nullptr);
  }
  ~EpubFile() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path folder_, path_;
};

void BM_EpubSpineRepeatingOneChapter(benchmark::State& state) {
  TimeDoubling<std::shared_ptr<EpubFile>>(
      state, [](int64_t n) { return std::make_shared<EpubFile>(n); },
      [](const std::shared_ptr<EpubFile>& file) {
        benchmark::DoNotOptimize(formats::ConvertEpubToMarkdown(file->Path()).markdown.size());
      });
}
BENCHMARK(BM_EpubSpineRepeatingOneChapter)->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Markdown of n page-break markers, with a short chapter between each
// (range 1) or with nothing between (range 0), through the document's import.
void BM_MarkdownPageBreakMarkers(benchmark::State& state) {
  const int64_t shape = state.range(1);
  TimeDoubling<std::u16string>(
      state,
      [shape](int64_t n) {
        std::u16string text;
        for (int64_t i = 0; i < n; ++i)
          text += shape == 1   ? u"A line of a chapter.\n\n<!-- quillfern-page-break -->\n---\n\n"
                  : shape == 2 ? u"A line.\n<!-- quillfern-page-break -->\n"
                  : shape == 3 ? u"# Chapter\n\nIt began.\n\n<!-- quillfern-page-break -->\n\n"
                               : u"<!-- quillfern-page-break -->\n";
        return text;
      },
      [](const std::u16string& text) {
        CBrindlecastDoc doc;
        benchmark::DoNotOptimize(document::ReplaceWithImportedText(doc, text).size());
      });
}
BENCHMARK(BM_MarkdownPageBreakMarkers)->Args({5'000, 0})->Args({5'000, 1})->Args({5'000, 2})->Args({5'000, 3})->Unit(benchmark::kMillisecond)->Iterations(1);

// An exchange file with one line of n backticks.
void BM_ExchangeBacktickLine(benchmark::State& state) {
  TimeDoubling<std::u16string>(
      state, [](int64_t n) { return std::u16string(static_cast<size_t>(n), u'`'); },
      [](const std::u16string& text) { benchmark::DoNotOptimize(exchange::ReadExchangeFile(text).entries.size()); });
}
BENCHMARK(BM_ExchangeBacktickLine)->Arg(400'000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
