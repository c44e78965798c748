// Typesetting the generated 150,000-word novel (40 chapters of 75 paragraphs
// of 50 words, 6 x 9 in trim) to a PDF file: justified and hyphenated, a
// drop cap and lead-in at every chapter opening, running heads and folios,
// subset TrueType fonts. Reports pages and the process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/NovelBook.h"
#include "model/BookData.h"
#include "typeset/book/TypesetBook.h"
#include "typeset/style/BookStyle.h"

namespace {

const BookData& Novel() {
  static const BookData book = bench::MakeTypesetNovel();
  return book;
}

typeset::ExportFontSet NovelFonts() {
  return typeset::LoadExportFontSet(typeset::ResolveStyleFontFamilies(Novel().printStyle, typeset::kTargetPrintPdf));
}

class NoPictures : public typeset::BookPdfAssets {
 public:
  int GetPicture(const BookBlock&, std::string&, int32_t&, int32_t&, int&) override { return 1; }
  bool GetDropCap(uint32_t, int32_t, std::string&, int32_t&) override { return false; }
};

void BM_TypesetNovelToPdf(benchmark::State& state) {
  const BookData& book = Novel();
  const typeset::ExportFontSet fonts = NovelFonts();
  if (!fonts.fonts) {
    state.SkipWithError("Liberation Serif is not installed");
    return;
  }
  const std::filesystem::path pdf =
      std::filesystem::temp_directory_path() / ("quillfern-bench-novel-" + std::to_string(getpid()) + ".pdf");
  size_t pages = 0;
  for (auto _ : state) {
    std::unique_ptr<typeset::BookPdfWriter> writer = typeset::MakeBookPdfWriter(book, fonts.fonts, u"");
    NoPictures assets;
    if (typeset::TypesetBook(book, {}, *writer, assets, nullptr) != typeset::TypesetStatus::Done ||
        !writer->WriteFile(pdf)) {
      state.SkipWithError("the novel could not be typeset");
      return;
    }
    pages = writer->PageCount();
  }
  state.counters["pages"] = double(pages);
  state.counters["pdf_MiB"] = double(std::filesystem::file_size(pdf)) / (1 << 20);
  std::filesystem::remove(pdf);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_TypesetNovelToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same run without the PDF file: the composer's share of the time.
void BM_TypesetNovelPagesOnly(benchmark::State& state) {
  const BookData& book = Novel();
  const typeset::ExportFontSet fonts = NovelFonts();
  if (!fonts.fonts) {
    state.SkipWithError("Liberation Serif is not installed");
    return;
  }
  for (auto _ : state) {
    std::unique_ptr<typeset::BookPdfWriter> writer = typeset::MakeBookPdfWriter(book, fonts.fonts, u"");
    NoPictures assets;
    typeset::TypesetBook(book, {}, *writer, assets, nullptr);
    writer->Finish();
    benchmark::DoNotOptimize(writer->PageCount());
  }
}
BENCHMARK(BM_TypesetNovelPagesOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
