// Inputs shaped to find quadratic work and memory blow-ups: the text
// importer's short paragraphs, CR-only lines, deep nesting, one long line and
// form feeds; a settings file of many keys; a document whose picture blocks
// share one small picture that declares a huge size.
#include <benchmark/benchmark.h>

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/BrindlecastDoc.h"
#include "formats/MarkdownBlockImporter.h"
#include "platform/Archive.h"
#include "platform/SettingsStore.h"

namespace {

// Imports `text`, counting a refusal (the importer's limit error) as an answer.
void TimeImport(benchmark::State& state, const std::u16string& text) {
  size_t chunks = 0;
  bool refused = false;
  for (auto _ : state) {
    try {
      auto result = formats::MarkdownBlockImporter::Import(formats::ImportChunkingOptions{}, text, false);
      chunks = result.size();
      benchmark::DoNotOptimize(result.data());
    } catch (const std::exception&) {  // the importer's limit
      refused = true;
    }
  }
  state.counters["chunks"] = static_cast<double>(chunks);
  state.counters["refused"] = refused ? 1 : 0;
  state.counters["chars"] = static_cast<double>(text.size());
}

// "Hi." and a blank line, n times: every short paragraph merges with the
// growing chunk before it.
void BM_ImportShortParagraphs(benchmark::State& state) {
  std::u16string text;
  for (int64_t i = 0; i < state.range(0); ++i) text += u"Hi.\n\n";
  TimeImport(state, text);
}
BENCHMARK(BM_ImportShortParagraphs)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Sentence lines ended by a lone CR: each becomes a short paragraph.
void BM_ImportCarriageReturnLines(benchmark::State& state) {
  std::u16string text;
  for (int64_t i = 0; i < state.range(0); ++i) text += u"She opened the door and looked out.\r";
  TimeImport(state, text);
}
BENCHMARK(BM_ImportCarriageReturnLines)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One paragraph inside n block quotes, or n list levels.
void BM_ImportNestedQuotes(benchmark::State& state) {
  std::u16string text;
  for (int64_t i = 0; i < state.range(0); ++i) text += u"> ";
  TimeImport(state, text + u"deep");
}
BENCHMARK(BM_ImportNestedQuotes)->Arg(10'000)->Arg(100'000)->Arg(300'000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ImportNestedLists(benchmark::State& state) {
  std::u16string text;
  for (int64_t i = 0; i < state.range(0); ++i) text += u"- ";
  TimeImport(state, text + u"deep");
}
BENCHMARK(BM_ImportNestedLists)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One line of n characters of prose: split into many blocks from the front.
void BM_ImportSingleLongLine(benchmark::State& state) {
  std::u16string text;
  while (text.size() < static_cast<size_t>(state.range(0))) text += u"The rain went on and on. ";
  TimeImport(state, text);
}
BENCHMARK(BM_ImportSingleLongLine)->Arg(2'000'000)->Arg(5'000'000)->Arg(10'000'000)->Arg(20'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// n form feeds: a page break each.
void BM_ImportFormFeeds(benchmark::State& state) {
  TimeImport(state, std::u16string(static_cast<size_t>(state.range(0)), u'\f'));
}
BENCHMARK(BM_ImportFormFeeds)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A settings file of n keys in one section.
void BM_SettingsLoadManyKeys(benchmark::State& state) {
  char pattern[] = "/tmp/quillfern-bench-XXXXXX";
  const std::filesystem::path folder = ::mkdtemp(pattern);
  const std::filesystem::path file = folder / "Quillfern.ini";
  {
    std::ofstream out(file, std::ios::binary);
    out << "[Section]\n";
    for (int64_t i = 0; i < state.range(0); ++i) out << "key" << i << "=value" << i << "\n";
  }
  for (auto _ : state) {
    platform::SettingsStore store(file);
    benchmark::DoNotOptimize(store.Load());
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SettingsLoadManyKeys)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A progressive 8 x 8 JPEG whose frame header then claims `width` x
// `height`: a couple of hundred bytes.
std::vector<uint8_t> HostileProgressiveJpeg(unsigned width, unsigned height) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = 8;
  info.image_height = 8;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  unsigned char row[8 * 3];
  for (unsigned i = 0; i < sizeof row; ++i) row[i] = static_cast<unsigned char>(i * 9);
  JSAMPROW rows[] = {row};
  while (info.next_scanline < 8) jpeg_write_scanlines(&info, rows, 1);
  jpeg_finish_compress(&info);
  std::vector<uint8_t> bytes(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  free(buffer);
  for (size_t at = 2; at + 9 < bytes.size(); ++at) {
    if (bytes[at] == 0xFF && bytes[at + 1] == 0xC2) {
      bytes[at + 5] = static_cast<uint8_t>(height >> 8), bytes[at + 6] = static_cast<uint8_t>(height);
      bytes[at + 7] = static_cast<uint8_t>(width >> 8), bytes[at + 8] = static_cast<uint8_t>(width);
      break;
    }
  }
  return bytes;
}

// Opening a document of 20 picture blocks that share one such picture
// declaring 10,000 x 10,000 pixels.
void BM_OpenDocumentSharingAHugeDeclaredPicture(benchmark::State& state) {
  CBrindlecastDoc doc;
  const uint32_t picture = doc.AddPicture(HostileProgressiveJpeg(10'000, 10'000), 10'000, 10'000);
  for (int i = 0; i < 20; ++i) {
    BookBlock block;
    block.id = doc.nextBlockId++;
    block.kind = kBlockPicture;
    block.picture.pictureId = picture;
    doc.book.blocks.push_back(std::move(block));
  }
  auto archive = platform::Archive::ForStoring();
  doc.Serialize(archive);
  const auto bytes = archive.TakeBuffer();
  for (auto _ : state) {
    CBrindlecastDoc loaded;
    auto reader = platform::Archive::ForLoading(bytes);
    loaded.Serialize(reader);
    benchmark::DoNotOptimize(loaded.book.blocks.data());
  }
  state.counters["file bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_OpenDocumentSharingAHugeDeclaredPicture)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
