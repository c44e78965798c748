// The block view painting the generated 150,000-word novel (3,000 text
// blocks of 50 words, a chapter every 100 blocks; laid out once, warm): one
// whole frame of the editing view and of reading mode at 1280 pixels wide,
// and a random edit followed by the partial reflow and the repaint of the
// spans it made dirty.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <random>
#include <string>

#include "bench/NovelBook.h"
#include "blockview/BlockRenderer.h"
#include "typeset/ShippedFonts.h"

namespace {

const BookData& Novel() {
  static const BookData book = [] {
    typeset::SetShippedFontsFolder(std::string(QUILLFERN_SOURCE_DIR) + "/resources/fonts");
    return bench::MakeBlockViewNovel();
  }();
  return book;
}

// The Cream theme's colours.
constexpr blockview::PaletteColours kCream = {
    0xF3F8FA, 0xFFFFFF, 0xFFF3EC, 0xFFFFFF, 0xC6D2D8, 0xC77D56, 0xC6CCF2, 0xC8E8C8, 0x8CD6FF,
    0xF5CDAA, 0x222222, 0x838F96, 0xDCE9F0, 0xC9D2D6, 0xE0E8EC, 0xA9B5BC, 0xC9D2D6, 0xF3F8FA,
    0xFFFFFF, 0xDCD6D6, 0x232323, 0x4B4B4B, 0xFFFFFF, 0x222222, 0x9FB1BD};

struct Frame {
  Frame(int width, int height)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)), cr(cairo_create(surface)) {}
  ~Frame() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  cairo_surface_t* surface;
  cairo_t* cr;
};

// One frame of `state.range(0)` pixels high, the view scrolled to a new
// place in the middle of the book each time (reading mode when range(1)).
void BM_BlockPaintFrame(benchmark::State& state) {
  BookData book = Novel();
  blockview::CBlockRenderer renderer;
  const int height = int(state.range(0));
  renderer.viewRect = {0, 0, 1280, height};
  renderer.readingMode = state.range(1) != 0;
  renderer.SetBook(&book);
  renderer.SetTheme(1, kCream);
  renderer.Reflow();
  Frame frame(1280, height);
  renderer.Draw(frame.cr);  // fonts made once, as after the first paint
  const int32_t middle = renderer.contentHeight / 2;
  int step = 0;
  for (auto _ : state) {
    renderer.scrollY = middle + (step++ % 16) * 173;
    renderer.Draw(frame.cr);
    cairo_surface_flush(frame.surface);
  }
}
BENCHMARK(BM_BlockPaintFrame)->Args({900, 0})->Args({1024, 0})->Args({1024, 1})->Unit(benchmark::kMillisecond);

// A random block on screen gets a word more or a word less; the partial
// reflow runs and only the dirty spans are painted again (clipped).
void BM_BlockEditReflowRepaint(benchmark::State& state) {
  BookData book = Novel();
  blockview::CBlockRenderer renderer;
  renderer.viewRect = {0, 0, 1280, 1024};
  renderer.SetBook(&book);
  renderer.SetTheme(1, kCream);
  renderer.Reflow();
  renderer.scrollY = renderer.contentHeight / 2;
  Frame frame(1280, 1024);
  renderer.Draw(frame.cr);
  std::mt19937 random(77);
  std::vector<size_t> visible;
  for (size_t i = 0; i < renderer.layouts.size(); ++i)
    if (renderer.layouts[i].card.bottom > renderer.scrollY && renderer.layouts[i].card.top < renderer.scrollY + 1024)
      visible.push_back(i);
  for (auto _ : state) {
    const size_t at = visible[size_t(random()) % visible.size()];
    BookBlock* block = book.FindBlock(renderer.layouts[at].blockId);
    std::u16string text = block->versions[0].text.str();
    if (random() % 2 && text.size() > 12)
      text.resize(text.rfind(u' '));
    else
      text += u" again";
    block->versions[0].SetText(text);
    renderer.dirtyBands.clear();
    renderer.repaintAll = false;
    renderer.ReflowDirty();
    if (renderer.repaintAll) {
      renderer.Draw(frame.cr);
    } else {
      for (const blockview::Rect& band : renderer.dirtyBands) {
        const int32_t top = std::max(0, band.top - renderer.scrollY);
        const int32_t bottom = std::min(1024, band.bottom - renderer.scrollY);
        if (bottom <= top) continue;
        cairo_save(frame.cr);
        cairo_rectangle(frame.cr, 0, top, 1280, bottom - top);
        cairo_clip(frame.cr);
        renderer.Draw(frame.cr);
        cairo_restore(frame.cr);
      }
    }
    cairo_surface_flush(frame.surface);
  }
}
BENCHMARK(BM_BlockEditReflowRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The chapter statistics recounted after a partial reflow with nothing
// changed (the outline of 3,030 blocks, the counts, the repaint decisions).
void BM_BlockRefreshChapterStats(benchmark::State& state) {
  BookData book = Novel();
  blockview::CBlockRenderer renderer;
  renderer.viewRect = {0, 0, 1280, 1024};
  renderer.SetBook(&book);
  renderer.Reflow();
  for (auto _ : state) {
    renderer.RefreshChapterStats();
    benchmark::DoNotOptimize(renderer.chapterStats.totalWords);
  }
}
BENCHMARK(BM_BlockRefreshChapterStats)->Unit(benchmark::kMicrosecond);

}  // namespace
