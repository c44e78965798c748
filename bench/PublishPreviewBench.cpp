// The Publish dialog's previews: the first screen of pages after an option
// change on the corpus book (the whole public-domain novel of the test data,
// imported from its text file), and every preset thumbnail of the gallery
// built one after another as the dialog builds them, drop-cap plates
// included. Targets: 300 ms for the pages, 1 s for all thumbnails.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "blockview/PageDivisionRequest.h"
#include "document/BrindlecastDoc.h"
#include "document/ImportCommands.h"
#include "model/HouseStyles.h"
#include "publish/HouseStyleEditing.h"
#include "publish/PublishPreview.h"
#include "typeset/ShippedFonts.h"

namespace {

namespace fs = std::filesystem;

const BookData& CorpusSnapshot() {
  static const BookData snapshot = [] {
    typeset::SetShippedFontsFolder(fs::path(QUILLFERN_SOURCE_DIR) / "resources/fonts");
    typeset::SetDropCapDecorationFolder(QUILLFERN_DROPCAP_DECORATIONS);
    CBrindlecastDoc doc;
    document::ImportAndAppendFiles(doc, {fs::path(QUILLFERN_SOURCE_DIR) / "tests/data/pride-and-prejudice.txt"});
    return blockview::SnapshotBookData(doc.book);
  }();
  return snapshot;
}

// Four pages a screen with facing pages at the scale a 620-pixel pane gives:
// pages 1 to 3 of the book, after stepping the paragraph spacing.
void BM_PreviewPagesAfterOptionChange(benchmark::State& state) {
  const BookData& book = CorpusSnapshot();
  publish::ExportOptions options;
  options.houseStyle = model::FindBuiltInHouseStyle("prose.classic");
  publish::PreviewResources resources;
  auto cache = std::make_shared<typeset::ParagraphCache>();
  auto raster = typeset::PageRaster::Create();
  int step = 0;
  for (auto _ : state) {
    options.houseStyle.paragraphScale = (step++ % 2) ? 1.15 : 1.0;
    typeset::PreviewRequest request;
    request.generation = uint64_t(step);
    request.book = book;
    publish::ApplyExportOptions(request.book, publish::kExportPdf, options, options.houseStyle);
    request.pages = {1, 2, 3};
    request.pixelsPerPoint = 0.43;
    publish::FillPreviewRequest(request, resources, {}, u"");
    bool cancelled = false;
    typeset::PreviewResult result = typeset::BuildPreview(request, nullptr, cache, *raster, cancelled);
    if (result.pages.size() != 3 || result.pages[0].width == 0) state.SkipWithError("no pages");
    if (!result.missingLetters.empty()) resources.MakeDropCapPlates(result.missingLetters);
  }
}
BENCHMARK(BM_PreviewPagesAfterOptionChange)->Unit(benchmark::kMillisecond);

// Every built-in preset of a PDF run, the sample book's first page at 120
// pixels wide, with a fresh client (fonts, metrics and plates made anew).
void BM_GalleryThumbnailsAll(benchmark::State& state) {
  CorpusSnapshot();
  const std::vector<model::HousePresetEntry> entries = publish::BuiltInPresetEntries(publish::kExportPdf);
  publish::ExportOptions options;
  for (auto _ : state) {
    publish::PreviewResources resources;
    auto cache = std::make_shared<typeset::ParagraphCache>();
    auto raster = typeset::PageRaster::Create();
    for (const model::HousePresetEntry& entry : entries) {
      const HouseStyle& style = model::FindBuiltInHouseStyle(entry.id);
      for (int round = 0; round < 2; ++round) {
        typeset::PreviewRequest request;
        request.sample = true;
        request.book = publish::MakeSamplePreviewBook(style);
        publish::ApplyExportOptions(request.book, publish::kExportPdf, options, style);
        request.pages = {1};
        request.pixelsPerPoint = 120.0 / std::max(72.0, request.book.pageLayout.trimWidth);
        publish::FillPreviewRequest(request, resources, {}, u"");
        bool cancelled = false;
        typeset::PreviewResult result = typeset::BuildPreview(request, nullptr, cache, *raster, cancelled);
        if (result.pages.size() != 1 || result.pages[0].width == 0) state.SkipWithError("no thumbnail");
        if (result.missingLetters.empty() || resources.MakeDropCapPlates(result.missingLetters) == 0) break;
      }
    }
  }
  state.counters["thumbnails"] = double(entries.size());
}
BENCHMARK(BM_GalleryThumbnailsAll)->Unit(benchmark::kMillisecond);

}  // namespace
