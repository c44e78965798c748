// Importing a 150,000-word Markdown novel into blocks, and the book-wide
// quote pass over the imported book.
#include <benchmark/benchmark.h>

#include <random>

#include "formats/MarkdownBlockImporter.h"
#include "language/QuoteReview.h"
#include "platform/Numbers.h"
#include "platform/TextConvert.h"

namespace {

constexpr int kNovelWords = 150000;

// Narration and dialogue with straight quotes, apostrophes and the odd
// nested quotation, in paragraphs of 20 to 120 words; a chapter heading
// every 60 paragraphs (plain "Chapter N" lines and Markdown headings in
// turn) and a scene break every 25.
std::u16string MakeMarkdownNovel() {
  static const std::u16string_view words[] = {
      u"the",     u"morning", u"Elizabeth", u"walked", u"towards", u"Pemberley", u"and",  u"quietly",
      u"thought", u"of",      u"her",       u"sister's", u"letter", u"which",    u"don't", u"seemed",
      u"rather",  u"strange", u"in",        u"Mr.",    u"Darcy's", u"house",     u"'tis", u"o'clock"};
  std::mt19937 random(1342);
  std::u16string text;
  int written = 0, paragraph = 0, chapter = 0;
  auto sentence = [&](int count) {
    std::u16string s;
    for (int i = 0; i < count; ++i) {
      if (i) s += u' ';
      s += words[random() % std::size(words)];
    }
    s[0] = static_cast<char16_t>(s[0] >= u'a' && s[0] <= u'z' ? s[0] - 32 : s[0]);
    written += count;
    return s + u'.';
  };
  while (written < kNovelWords) {
    if (paragraph % 60 == 0) {
      ++chapter;
      const auto number = u"Chapter " + platform::Utf8ToUtf16(platform::FormatInt(chapter));
      text += (chapter % 2 ? number : u"## " + number) + u"\n\n";
    } else if (paragraph % 25 == 0) {
      text += u"* * *\n\n";
    }
    const int sentences = 2 + static_cast<int>(random() % 8);
    switch (random() % 3) {
      case 0:
        text += u"\"" + sentence(6) + u"\" said Jane, \"" + sentence(8) + u" 'Indeed,' he wrote.\"";
        break;
      case 1:
        text += u"\"" + sentence(10);
        break;  // a quotation that runs on into the next paragraph
      default:
        for (int i = 0; i < sentences; ++i) text += (i ? u" " : u"") + sentence(5 + static_cast<int>(random() % 10));
        break;
    }
    text += u"\n\n";
    ++paragraph;
  }
  return text;
}

std::vector<BookBlock> ToBlocks(const std::vector<formats::ImportChunk>& chunks) {
  std::vector<BookBlock> blocks;
  uint32_t id = 1;
  for (const auto& chunk : chunks) {
    BookBlock block;
    block.id = id;
    block.structure = chunk.role;
    BlockVersion version;
    version.id = id++;
    version.SetText(chunk.text);
    block.versions.push_back(std::move(version));
    blocks.push_back(std::move(block));
  }
  return blocks;
}

void BM_ImportMarkdownNovel150kWords(benchmark::State& state) {
  const auto novel = MakeMarkdownNovel();
  size_t chunks = 0;
  for (auto _ : state) {
    auto result = formats::MarkdownBlockImporter::Import(formats::ImportChunkingOptions{}, novel, false);
    chunks = result.size();
    benchmark::DoNotOptimize(result.data());
  }
  state.counters["chunks"] = static_cast<double>(chunks);
  state.counters["chars"] = static_cast<double>(novel.size());
}
BENCHMARK(BM_ImportMarkdownNovel150kWords)->Unit(benchmark::kMillisecond);

void BM_BookQuotePass150kWords(benchmark::State& state) {
  const auto blocks =
      ToBlocks(formats::MarkdownBlockImporter::Import(formats::ImportChunkingOptions{}, MakeMarkdownNovel(), false));
  const language::QuoteSettings settings;
  size_t findings = 0;
  for (auto _ : state) {
    const auto paragraphs = language::CollectQuoteReviewItems(blocks, false);
    const auto items = language::ConvertBookQuoteStyle(paragraphs, settings, language::kQuoteListProblems);
    findings = items.size();
    benchmark::DoNotOptimize(items.data());
  }
  state.counters["findings"] = static_cast<double>(findings);
  state.counters["blocks"] = static_cast<double>(blocks.size());
}
BENCHMARK(BM_BookQuotePass150kWords)->Unit(benchmark::kMillisecond);

}  // namespace
