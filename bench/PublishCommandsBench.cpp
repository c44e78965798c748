// What Publish to PDF, EPUB and DOCX cost after their save dialogs: the
// corpus book (the whole public-domain novel of the test data, about
// 124,000 words, imported from its text file) with twelve 256 x 256
// pictures, one of them with a colour step and a drawing, written by the
// commands' own calls. Targets: PDF 1 s, EPUB and DOCX 0.15 s. The PDF is
// also measured with pictures at 300 ppi (every picture upscaled).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "document/BrindlecastDoc.h"
#include "document/DocumentCallbacks.h"
#include "document/ImportCommands.h"
#include "document/PictureDrawings.h"
#include "document/PublishPdf.h"
#include "drawing/PannFormat.h"
#include "formats/PublishDocx.h"
#include "formats/PublishEpub.h"
#include "typeset/ShippedFonts.h"

namespace {

namespace fs = std::filesystem;
const fs::path kData = fs::path(QUILLFERN_SOURCE_DIR) / "tests/data";

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Edit(BookBlock& block) {
  PictureEditStep grey;
  grey.kind = 2;  // desaturate, wholly
  grey.SetSlotFloat(0, 1.0f);
  block.picture.editSteps.push_back(grey);
  pathlib::Document drawing;
  pathlib::PathStyle black;
  black.fill = pathlib::SolidPaint(pathlib::MakeColor(0, 0, 0));
  black.filled = true;
  black.stroked = false;
  pathlib::Path square;
  for (auto [x, y] : {std::pair{32.0, 32.0}, {96.0, 32.0}, {96.0, 96.0}, {32.0, 96.0}})
    square.Append(square.Empty() ? pathlib::kMoveTo : pathlib::kLineTo, {x, y});
  square.CloseLast();
  drawing.AddPath(drawing.rootId, square, black);
  block.picture.annotations = *document::MakeSceneFromDrawing(drawing);
}

CBrindlecastDoc& CorpusBook() {
  static CBrindlecastDoc* doc = [] {
    typeset::SetShippedFontsFolder(fs::path(QUILLFERN_SOURCE_DIR) / "resources/fonts");
    auto* made = new CBrindlecastDoc;
    document::ImportAndAppendFiles(*made, {kData / "pride-and-prejudice.txt"});
    const size_t step = made->book.blocks.size() / 13;
    for (int i = 11; i >= 0; --i) {
      BookBlock block = made->NewPictureBlock(
          ReadBytes(kData / "upscale" / ("heldout-" + std::to_string(i % 6) + ".png")), 256, 256);
      if (i == 0) Edit(block);
      made->book.blocks.insert(made->book.blocks.begin() + std::ptrdiff_t(step * size_t(i + 1)), std::move(block));
    }
    return made;
  }();
  return *doc;
}

publish::ExportOptions Options(const CBrindlecastDoc& doc, int format) {
  return publish::ExportOptionsFromDocument(doc.book, doc.title, format, false);
}

// Argument 1: pictures at 300 ppi.
void BM_PublishPdfCorpusBook(benchmark::State& state) {
  CBrindlecastDoc& doc = CorpusBook();
  doc.book.pictures300Ppi = state.range(0) != 0;
  const fs::path path = fs::temp_directory_path() / "quillfern-bench-publish.pdf";
  for (auto _ : state) {
    if (!document::PublishPdf(doc, path, {}).written) state.SkipWithError("PDF export failed");
  }
  state.counters["pages"] = doc.lastPdfPageCount;
  fs::remove(path);
  doc.book.pictures300Ppi = false;
}
BENCHMARK(BM_PublishPdfCorpusBook)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PublishEpubCorpusBook(benchmark::State& state) {
  CBrindlecastDoc& doc = CorpusBook();
  const fs::path path = fs::temp_directory_path() / "quillfern-bench-publish.epub";
  for (auto _ : state) {
    if (!formats::PublishEpub(doc.book, Options(doc, publish::kExportEpub), document::MakeExportPictures(&doc), path)
             .ok)
      state.SkipWithError("EPUB export failed");
  }
  fs::remove(path);
}
BENCHMARK(BM_PublishEpubCorpusBook)->Unit(benchmark::kMillisecond);

void BM_PublishDocxCorpusBook(benchmark::State& state) {
  CBrindlecastDoc& doc = CorpusBook();
  const fs::path path = fs::temp_directory_path() / "quillfern-bench-publish.docx";
  for (auto _ : state) {
    if (!formats::PublishDocx(doc.book, Options(doc, publish::kExportDocx), document::MakeExportPictures(&doc), path)
             .ok)
      state.SkipWithError("DOCX export failed");
  }
  fs::remove(path);
}
BENCHMARK(BM_PublishDocxCorpusBook)->Unit(benchmark::kMillisecond);

}  // namespace
