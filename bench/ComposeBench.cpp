// Composing every paragraph of the generated 150,000-word novel (3,000
// paragraphs of 50 words) at 6 x 9 in trim, justified and hyphenated, as the
// page division and the preview do: through the paragraph cache, cold (both
// caches empty), warm (every paragraph cached), warm within the default
// glyph budget, and after one paragraph was edited.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>
#include <random>

#include "bench/NovelText.h"
#include "typeset/FontFace.h"
#include "typeset/PdfPrimitives.h"
#include "typeset/compose/ParagraphCache.h"
#include "typeset/pages/TextRuns.h"

namespace {

constexpr int kParagraphs = 3000;
constexpr int kWordsPerParagraph = 50;

std::shared_ptr<const typeset::FontSet> BookFonts() {
  static const auto fonts = [] {
    auto set = std::make_shared<typeset::FontSet>();
    set->name = u"Liberation Serif";
    set->LoadFamily(u"Liberation Serif", typeset::kBodyRegular);
    set->AddFallbackFaces(u"Consolas");
    return std::shared_ptr<const typeset::FontSet>(set);
  }();
  return fonts;
}

// The body text as the page composer hands it over: word and space runs.
const std::vector<std::vector<typeset::TextRun>>& Novel() {
  static const auto novel = [] {
    std::mt19937 random(1342);
    typeset::RunStyle body;
    body.size = 11;
    body.alignment = typeset::kAlignJustified;
    std::vector<std::vector<typeset::TextRun>> paragraphs;
    for (int i = 0; i < kParagraphs; ++i) {
      const std::string text = typeset::EncodeUtf8(bench::Paragraph(random, kWordsPerParagraph));
      paragraphs.push_back(typeset::StyledTextRuns(text, body).runs);
    }
    return paragraphs;
  }();
  return novel;
}

// 6 x 9 in (432 x 648 pt) with 54 pt inside and 36 pt outside margins.
typeset::ComposeOptions BodyOptions() {
  typeset::ComposeOptions options;
  options.measure = 432 - 54 - 36;
  options.firstLineIndent = 11;
  options.alignment = typeset::kAlignJustified;
  options.hyphenate = true;
  return options;
}

void ComposeBook(typeset::ParagraphCache& cache, typeset::ShapingCache& shaping) {
  const auto fonts = BookFonts();
  const auto options = BodyOptions();
  for (const auto& runs : Novel()) benchmark::DoNotOptimize(cache.Find(fonts, shaping, runs, options));
  cache.Sweep();
}

void ReportMemory(benchmark::State& state, const typeset::ParagraphCache& cache) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024;
  state.counters["cached_glyphs"] = double(cache.GlyphTotal());
  state.counters["cached_paragraphs"] = double(cache.Size());
}

void BM_ComposeNovelCold(benchmark::State& state) {
  Novel();
  for (auto _ : state) {
    typeset::ParagraphCache cache;
    typeset::ShapingCache shaping;
    ComposeBook(cache, shaping);
    state.PauseTiming();
    ReportMemory(state, cache);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kParagraphs);
}
BENCHMARK(BM_ComposeNovelCold)->Unit(benchmark::kMillisecond)->MinTime(2);

// Every paragraph in the cache: the budget is raised to hold the whole book.
void BM_ComposeNovelWarm(benchmark::State& state) {
  typeset::ParagraphCache cache;
  cache.SetGlyphLimit(uint64_t(1) << 40);
  typeset::ShapingCache shaping;
  ComposeBook(cache, shaping);
  for (auto _ : state) ComposeBook(cache, shaping);
  state.SetItemsProcessed(state.iterations() * kParagraphs);
  ReportMemory(state, cache);
}
BENCHMARK(BM_ComposeNovelWarm)->Unit(benchmark::kMillisecond);

// The default 600,000-glyph budget holds about half of this book; the rest is
// composed again on every pass.
void BM_ComposeNovelWarmDefaultBudget(benchmark::State& state) {
  typeset::ParagraphCache cache;
  typeset::ShapingCache shaping;
  ComposeBook(cache, shaping);
  for (auto _ : state) ComposeBook(cache, shaping);
  state.SetItemsProcessed(state.iterations() * kParagraphs);
  ReportMemory(state, cache);
}
BENCHMARK(BM_ComposeNovelWarmDefaultBudget)->Unit(benchmark::kMillisecond);

// One paragraph edited (a word appended) and composed through the warm cache.
void BM_ComposeEditedParagraph(benchmark::State& state) {
  typeset::ParagraphCache cache;
  cache.SetGlyphLimit(uint64_t(1) << 40);
  typeset::ShapingCache shaping;
  ComposeBook(cache, shaping);
  cache.SetGlyphLimit(cache.GlyphTotal());  // edits are composed, never stored
  const auto fonts = BookFonts();
  const auto options = BodyOptions();
  std::vector<typeset::TextRun> edited = Novel()[kParagraphs / 2];
  edited.push_back({u" ", 0, 11, int32_t(edited.size()), 0});
  edited.push_back({u"", 0, 11, int32_t(edited.size()), 0});
  uint64_t edits = 0;
  for (auto _ : state) {
    state.PauseTiming();
    edited.back().text = u"edit" + std::u16string(1, char16_t(u'a' + edits % 26)) +
                         std::u16string(1, char16_t(u'a' + edits / 26 % 26)) + std::u16string(1, char16_t(u'a' + edits / 676 % 26));
    ++edits;
    state.ResumeTiming();
    benchmark::DoNotOptimize(cache.Find(fonts, shaping, edited, options));
  }
  ReportMemory(state, cache);
}
BENCHMARK(BM_ComposeEditedParagraph)->Unit(benchmark::kMicrosecond);

}  // namespace
