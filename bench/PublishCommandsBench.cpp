// What Publish to PDF, EPUB and DOCX cost after their save dialogs: the
// corpus book (the whole public-domain novel of the test data, about
// 124,000 words, imported from its text file) with twelve 256 x 256
// pictures, one of them with a colour step and a drawing, written by the
// commands' own calls. Targets: PDF 1 s, EPUB and DOCX 0.15 s. The PDF is
// also measured with pictures at 300 ppi (every picture upscaled), and so is
// how long the command takes to end after Cancel is pressed while the
// upscaler enlarges a 1200 x 900 picture (goal: 200 ms).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "document/BrindlecastDoc.h"
#include "document/DocumentCallbacks.h"
#include "document/ImportCommands.h"
#include "document/PublishPdf.h"
#include "formats/PublishDocx.h"
#include "formats/PublishEpub.h"
#include "platform/ImageCodec.h"
#include "tests/document/EditedPicture.h"
#include "typeset/ShippedFonts.h"

namespace {

namespace fs = std::filesystem;
const fs::path kData = fs::path(QUILLFERN_SOURCE_DIR) / "tests/data";

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

CBrindlecastDoc& CorpusBook() {
  static CBrindlecastDoc* doc = [] {
    typeset::SetShippedFontsFolder(fs::path(QUILLFERN_SOURCE_DIR) / "resources/fonts");
    ::setenv("QUILLFERN_UPSCALE_DICT", QUILLFERN_SOURCE_DIR "/resources/upscale/zerevov-2x-base-v1.npxd", 0);
    auto* made = new CBrindlecastDoc;
    document::ImportAndAppendFiles(*made, {kData / "pride-and-prejudice.txt"});
    const size_t step = made->book.blocks.size() / 13;
    for (int i = 11; i >= 0; --i) {
      BookBlock block = made->NewPictureBlock(
          ReadBytes(kData / "upscale" / ("heldout-" + std::to_string(i % 6) + ".png")), 256, 256);
      if (i == 0) docsupport::GreyWithBlackSquare(block, 64);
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

// Presses Cancel `after` the first picture's upscaling began, and notes when.
// The run sets the status on its worker and pumps on the calling thread.
class CancelAfter final : public document::PrintProgress {
 public:
  explicit CancelAfter(std::chrono::milliseconds after, std::chrono::steady_clock::time_point* pressed)
      : after_(after), pressed_(pressed) {}
  void SetStatus(std::u16string_view text) override {
    if (text.starts_with(u"Upscaling pictures 1 "))
      started_.store(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  bool Pump() override {
    const auto started = started_.load();
    if (started == 0) return false;
    const std::chrono::steady_clock::time_point at{std::chrono::steady_clock::duration(started)};
    if (std::chrono::steady_clock::now() - at < after_) return false;
    if (*pressed_ == std::chrono::steady_clock::time_point{}) *pressed_ = std::chrono::steady_clock::now();
    return true;
  }

 private:
  std::chrono::milliseconds after_;
  std::atomic<std::chrono::steady_clock::rep> started_{0};
  std::chrono::steady_clock::time_point* pressed_;
};

void BM_PublishPdfCancelDuringUpscale(benchmark::State& state) {
  typeset::SetShippedFontsFolder(fs::path(QUILLFERN_SOURCE_DIR) / "resources/fonts");
  // The upscaler's table, which the program finds beside itself.
  ::setenv("QUILLFERN_UPSCALE_DICT", QUILLFERN_SOURCE_DIR "/resources/upscale/zerevov-2x-base-v1.npxd", 0);
  CBrindlecastDoc doc;
  platform::RasterImage noise{1200, 900, std::vector<uint8_t>(size_t(1200) * 900 * 4)};
  uint32_t seed = 1;
  for (uint8_t& value : noise.pixels) value = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
  for (size_t i = 3; i < noise.pixels.size(); i += 4) noise.pixels[i] = 255;
  doc.book.blocks.push_back(doc.NewPictureBlock(platform::EncodePng(noise).bytes, noise.width, noise.height));
  doc.book.pictures300Ppi = true;
  const fs::path path = fs::temp_directory_path() / "quillfern-bench-cancel.pdf";
  double worst = 0;
  for (auto _ : state) {
    std::chrono::steady_clock::time_point pressed{};
    document::PdfRunHooks hooks;
    hooks.openProgress = [&](int32_t) {
      return std::make_unique<CancelAfter>(std::chrono::milliseconds(state.range(0)), &pressed);
    };
    const document::PdfRunResult result = document::PublishPdf(doc, path, hooks);
    if (result.written || !result.message.empty() || pressed == std::chrono::steady_clock::time_point{}) {
      state.SkipWithError("the run was not cancelled during the upscale");
      break;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pressed).count();
    state.SetIterationTime(ms / 1000);
    worst = std::max(worst, ms);
  }
  state.counters["worst_ms"] = worst;
}
// Cancel pressed as the picture's work begins (while it is decoded and
// converted, before the upscaler), 30 ms and 150 ms into it; the time is
// Cancel to the end of the command.
BENCHMARK(BM_PublishPdfCancelDuringUpscale)->Arg(0)->Arg(30)->Arg(150)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
