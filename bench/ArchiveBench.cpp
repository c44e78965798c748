// Archive throughput over a document-like payload: many short wide strings
// with the integers and switches that surround them in a block record.
#include <benchmark/benchmark.h>

#include <random>

#include "platform/Archive.h"

namespace {

// The fixed seed yields the same paragraphs on every run of a given build, so timings stay
// comparable between runs.
std::vector<std::u16string> MakeParagraphs(size_t totalBytes) {
  std::mt19937 random(1342);
  std::uniform_int_distribution<int> wordLength(1, 10);
  std::uniform_int_distribution<int> letter(0, 25);
  std::uniform_int_distribution<int> wordsPerParagraph(5, 120);
  std::vector<std::u16string> paragraphs;
  size_t bytes = 0;
  while (bytes < totalBytes) {
    std::u16string text;
    const int words = wordsPerParagraph(random);
    for (int w = 0; w < words; ++w) {
      if (w) text.push_back(u' ');
      for (int i = wordLength(random); i > 0; --i) text.push_back(static_cast<char16_t>(u'a' + letter(random)));
    }
    // This character lies outside Latin-1, so no paragraph is plain ASCII.
    text.push_back(u'\u201D');
    // Counts two bytes per UTF-16 unit plus a flat 30 per record: five one-letter words give 5 + 4
    // spaces + 1 quote = 10 units, hence 50. The last paragraph may overshoot the total.
    bytes += text.size() * 2 + 30;
    paragraphs.push_back(std::move(text));
  }
  return paragraphs;
}

// Built on the first call and then shared; both benchmarks call it before their timed loops.
const std::vector<std::u16string>& Paragraphs() {
  static const auto paragraphs = MakeParagraphs(20u << 20);
  return paragraphs;
}

// The count comes first, then six fields per paragraph; BM_ArchiveRead20MB must read them back in
// exactly this order.
std::vector<uint8_t> Store(const std::vector<std::u16string>& paragraphs) {
  auto archive = platform::Archive::ForStoring();
  archive.WriteI32(static_cast<int32_t>(paragraphs.size()));
  int32_t id = 1;
  for (const auto& text : paragraphs) {
    archive.WriteI32(id++);
    archive.WriteI32(1);
    archive.WriteString(text);
    archive.WriteI32(0);
    archive.WriteBool(true);
    archive.WriteString(u"");
  }
  return archive.TakeBuffer();
}

void BM_ArchiveWrite20MB(benchmark::State& state) {
  const auto& paragraphs = Paragraphs();
  size_t bytes = 0;
  for (auto _ : state) {
    auto buffer = Store(paragraphs);
    // Every pass stores the same data, so the last size stands for all iterations.
    bytes = buffer.size();
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ArchiveWrite20MB)->Unit(benchmark::kMillisecond);

void BM_ArchiveRead20MB(benchmark::State& state) {
  // Encoded once outside the loop, so only loading is timed.
  const auto buffer = Store(Paragraphs());
  for (auto _ : state) {
    auto archive = platform::Archive::ForLoading(buffer);
    const size_t count = archive.ReadCount(4);
    std::vector<std::u16string> texts;
    texts.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      // Values other than the text are read and dropped, to advance to the next field.
      archive.ReadI32();
      archive.ReadI32();
      texts.push_back(archive.ReadString());
      archive.ReadI32();
      archive.ReadBool();
      archive.ReadString();
    }
    benchmark::DoNotOptimize(texts.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_ArchiveRead20MB)->Unit(benchmark::kMillisecond);

}  // namespace
