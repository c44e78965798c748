// Import MD with Images over hostile folders: 500 pictures that are small
// on disk but declare huge sizes or begin like a picture and go on as junk,
// GIFs of a few dozen bytes declaring 10,000 x 10,000 pixels they have no
// data for or data that fails once decoded, one-pixel PNGs with 500 MB of
// text, colour profile or palette, and a Markdown file naming 100,000
// pictures that are not there. Target: each import under 3 s and 400 MB
// (run one at a time under /usr/bin/time -v for the peak), its pictures
// loaded or refused with a message.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "document/BrindlecastDoc.h"
#include "document/ImportCommands.h"
#include "tests/support/HostilePictures.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPictures = 500;

// A grey RGB PNG of 10,000 x 10,000 pixels: about 380 KB.
std::string GreyPngAtTheCap() {
  return testsupport::PngByRows(10'000, 10'000, true,
                                [](uint32_t, std::string& row) { std::fill(row.begin(), row.end(), '\xc8'); });
}

enum Folder {
  kHugeSvg,
  kPngAtTheCap,
  kPngSignatureThenJunk,
  kJpegMarkersThenJunk,
  kMissing,
  kGifWithoutPixels,
  kGifFailingOnceDecoded,
  kPngWithHugeText,
  kPngWithHugeProfile,
  kPngWithHugePalette,
};

// A folder of pictures of one kind and a Markdown file naming them.
fs::path MakeFolder(Folder kind) {
  char pattern[] = "/tmp/quillfern-picture-bench-XXXXXX";
  const fs::path folder = ::mkdtemp(pattern);
  const auto write = [](const fs::path& path, const std::string& bytes, uint64_t size) {
    std::ofstream(path, std::ios::binary) << bytes;
    if (size > bytes.size()) fs::resize_file(path, size);  // sparse: junk that costs no disk
  };
  // Hard links: one file on disk, 500 paths to read.
  const auto once = [&folder](int i, const fs::path& path, const std::function<void(const fs::path&)>& make) {
    if (i == 0) make(path);
    else fs::create_hard_link(folder / ("p0" + path.extension().string()), path);
  };
  const auto gifOf = [&write](std::vector<uint8_t> bytes) {
    return [&write, bytes](const fs::path& path) { write(path, std::string(bytes.begin(), bytes.end()), 0); };
  };
  const auto pngWith = [](const char* chunk) {
    return [chunk](const fs::path& path) { testsupport::WritePngWithChunk(path, chunk, 500u << 20); };  // sparse
  };
  std::string markdown = "# Pictures\n\n";
  const int lines = kind == kMissing ? 100'000 : kPictures;
  const bool gif = kind == kGifWithoutPixels || kind == kGifFailingOnceDecoded;
  for (int i = 0; i < lines; ++i) {
    const std::string name = "p" + std::to_string(i) + (kind == kHugeSvg ? ".svg" : gif ? ".gif" : ".png");
    markdown += "![](" + name + ")\n\n";
    const fs::path path = folder / name;
    switch (kind) {
      case kHugeSvg:
        write(path, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000\" height=\"100000\"><rect "
                    "width=\"100%\" height=\"100%\"/></svg>", 0);
        break;
      case kPngAtTheCap:
        once(i, path, [&write](const fs::path& first) { write(first, GreyPngAtTheCap(), 0); });
        break;
      case kPngSignatureThenJunk: write(path, "\x89PNG\r\n\x1a\n", uint64_t{512} << 20); break;
      case kJpegMarkersThenJunk: write(path, "\xff\xd8\xff\xe0", uint64_t{512} << 20); break;
      case kMissing: break;
      case kGifWithoutPixels: once(i, path, gifOf(testsupport::GifWithoutPixels(10'000, 10'000))); break;
      case kGifFailingOnceDecoded:
        once(i, path, gifOf(testsupport::GifOfCodesThatMeanNothing(10'000, 10'000, 16 << 10)));
        break;
      case kPngWithHugeText: once(i, path, pngWith("tEXt")); break;
      case kPngWithHugeProfile: once(i, path, pngWith("iCCP")); break;
      case kPngWithHugePalette: once(i, path, pngWith("PLTE")); break;
    }
  }
  write(folder / "book.md", markdown, 0);
  return folder;
}

void BM_ImportHostilePictures(benchmark::State& state) {
  const fs::path folder = MakeFolder(static_cast<Folder>(state.range(0)));
  size_t pictures = 0, messages = 0;
  for (auto _ : state) {
    CBrindlecastDoc doc;
    const document::ImportOutcome outcome = document::ImportMarkdownFilesWithImages(doc, {folder / "book.md"});
    pictures = doc.pictures.size();
    messages = outcome.messages.size();
    benchmark::DoNotOptimize(doc.book.blocks.data());
  }
  state.counters["pictures"] = static_cast<double>(pictures);
  state.counters["messages"] = static_cast<double>(messages);
  fs::remove_all(folder);
}
BENCHMARK(BM_ImportHostilePictures)
    ->ArgName("folder")
    ->Arg(kHugeSvg)
    ->Arg(kPngAtTheCap)
    ->Arg(kPngSignatureThenJunk)
    ->Arg(kJpegMarkersThenJunk)
    ->Arg(kMissing)
    ->Arg(kGifWithoutPixels)
    ->Arg(kGifFailingOnceDecoded)
    ->Arg(kPngWithHugeText)
    ->Arg(kPngWithHugeProfile)
    ->Arg(kPngWithHugePalette)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
