// Publishing a novel: the 150,000-word generated book (40 chapters of 75
// paragraphs of 50 words, a title page, a scene break every 25 paragraphs)
// written as EPUB and as DOCX files, drop caps and lead-ins on. The EPUB's
// drop caps are drawn as pictures with the typesetter's plates, in Liberation
// Serif (the program's letter face, Georgia, is not a Debian font).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "bench/NovelText.h"
#include "formats/PublishDocx.h"
#include "formats/PublishEpub.h"
#include "model/HouseStyles.h"
#include "typeset/dropcaps/DropCapPlates.h"

namespace {

BookData MakeNovel() {
  std::mt19937 random(1342);
  BookData book;
  uint32_t id = 0;
  const auto add = [&](std::u16string text, uint8_t structure) {
    BookBlock block;
    block.id = ++id;
    block.structure = structure;
    BlockVersion version;
    version.id = id;
    version.SetText(std::move(text));
    block.versions.push_back(std::move(version));
    book.blocks.push_back(std::move(block));
  };
  add(u"# The Generated Novel\n\nby Nobody", kStructureTitlePage);
  for (int chapter = 1; chapter <= 40; ++chapter) {
    add(u"Chapter " + std::u16string(1, static_cast<char16_t>(u'A' + chapter % 26)), kStructureChapter);
    for (int paragraph = 0; paragraph < 75; ++paragraph) {
      if (paragraph > 0 && paragraph % 25 == 0) add(u"", kStructureSceneBreak);
      add(bench::Paragraph(random, 50), kStructureBody);
    }
  }
  return book;
}

publish::ExportOptions Options() {
  publish::ExportOptions options;
  options.title = u"The Generated Novel";
  options.author = u"Nobody";
  options.houseStyle.firstLine = model::kParagraphDropCapAndLeadIn;
  options.houseStyle.dropCap = model::kDropCapOrnamental;  // picture drop caps
  options.houseStyle.afterBreak = model::kParagraphLeadIn;
  return options;
}

void BM_PublishEpub150kWords(benchmark::State& state) {
  const BookData book = MakeNovel();
  const auto path = std::filesystem::temp_directory_path() / "quillfern-bench.epub";
  typeset::SetDropCapLetterFontFile("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf");
  typeset::SetDropCapDecorationFolder(QUILLFERN_DROPCAP_DECORATIONS);
  int caps = 0;
  for (auto _ : state) {
    // A fresh renderer each run, as the command has: every plate is drawn again.
    formats::EpubPublishSettings settings;
    caps = 0;
    settings.dropCaps = [&caps, render = formats::MakeDropCapRenderer()](char16_t letter, std::vector<uint8_t>& jpeg,
                                                                         int& width) {
      const bool drawn = render(letter, jpeg, width);
      caps += drawn ? 1 : 0;
      return drawn;
    };
    if (state.range(0) == 0) settings.dropCaps = formats::NoDropCaps;
    const auto report = formats::PublishEpub(book, Options(), {}, path, settings);
    if (!report.ok) state.SkipWithError("EPUB export failed");
  }
  if (caps == 0 && state.range(0) != 0) state.SkipWithError("no drop-cap picture was drawn");
  state.counters["dropcaps"] = caps;
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  std::filesystem::remove(path);
}
// Argument 1: drop caps drawn as pictures; 0: the same book without them.
BENCHMARK(BM_PublishEpub150kWords)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_PublishDocx150kWords(benchmark::State& state) {
  const BookData book = MakeNovel();
  const auto path = std::filesystem::temp_directory_path() / "quillfern-bench.docx";
  for (auto _ : state) {
    const auto report = formats::PublishDocx(book, Options(), {}, path);
    if (!report.ok) state.SkipWithError("DOCX export failed");
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  std::filesystem::remove(path);
}
BENCHMARK(BM_PublishDocx150kWords)->Unit(benchmark::kMillisecond);

}  // namespace
