// The picture codecs every import goes through, over photographs made at
// run time (tests/support/Photographs.h) and a hostile GIF. Each run is
// timed in a child process of its own: its CPU time, and the most memory it
// held beyond what it started with ("peak_MB", resident). Goals:
//   - a 12-megapixel JPEG photograph decoded and written as PNG in at most
//     0.25 x the CPU of ImageMagick's default conversion of the same file,
//     run beside it ("x_imagemagick"; left out without /usr/bin/convert);
//   - a photograph imported by Import MD with Images, its thumbnail made,
//     in at most 0.12 x ImageMagick's conversion for 12 megapixels and
//     0.1 x for 50;
//   - a progressive 8000 x 6000 JPEG converted in at most 3 x the CPU of
//     libjpeg decoding it alone, run beside it ("x_libjpeg");
//   - peak memory no more than the decoded picture, the PNG file and small
//     buffers;
//   - a 10,000 x 10,000 GIF whose frame fails at its first code refused in
//     a few milliseconds and megabytes.
// "png_MB" is the file written. Beside the decode and write of the whole
// picture runs libpng's writer at its default settings, as the program
// wrote PNG before ("x_libpng", "libpng_png_MB"). Run with
// --benchmark_filter=PictureCodec.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/ProcessCost.h"
#include "document/BrindlecastDoc.h"
#include "document/ImportCommands.h"
#include "formats/PictureGate.h"
#include "platform/ImageCodec.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/LargeJpeg.h"
#include "tests/support/Photographs.h"
#include "tests/support/TempFolder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using bench::Cost;

// A baseline JPEG of 12 megapixels, as a camera writes them.
const Bytes& Photo12Mp() {
  static const Bytes jpeg = platform::EncodeJpeg(testsupport::Photograph(4000, 3000), 90).bytes;
  return jpeg;
}

// A baseline JPEG of 50 megapixels (8660 x 5774), as a full-frame camera
// writes them.
const Bytes& Photo50Mp() {
  static const Bytes jpeg = platform::EncodeJpeg(testsupport::Photograph(8660, 5774, 3), 90).bytes;
  return jpeg;
}

// A progressive JPEG of 8000 x 6000 pixels.
const Bytes& Progressive48Mp() {
  static const Bytes jpeg =
      testsupport::ProgressiveJpeg(platform::EncodeJpeg(testsupport::Photograph(8000, 6000, 2), 90).bytes);
  return jpeg;
}

// ImageMagick's default conversion of `jpeg` to PNG: its CPU time over all
// its threads, and its resident peak. Not ok without /usr/bin/convert.
Cost ImageMagickConversion(const Bytes& jpeg) {
  if (!std::filesystem::exists("/usr/bin/convert")) return {};
  const testing_support::TempFolder folder("quillfern-codec-bench");
  const auto in = folder.Write("photo.jpg", std::string(jpeg.begin(), jpeg.end()));
  const auto out = folder / "photo.png";
  Cost cost = bench::CommandCost({"/usr/bin/convert", in.string(), out.string()});
  if (cost.ok) cost.outputMiB = static_cast<double>(std::filesystem::file_size(out)) / (1 << 20);
  return cost;
}

// libjpeg decoding a JPEG on its own, each row into the same buffer, as
// djpeg does on its way to a file. Makes no file.
long LibjpegDecode(const Bytes& jpeg) {
  testsupport::LibjpegRows(jpeg, [](const uint8_t* row, size_t) { benchmark::DoNotOptimize(row); });
  return 0;
}

// libpng's simplified writer at its default settings, as EncodePng wrote
// before (an opaque picture without its alpha): the file's size.
long LibpngDefaultPngBytes(const platform::RasterImage& image) {
  std::vector<uint8_t> rgb;
  rgb.reserve(image.pixels.size() / 4 * 3);
  for (size_t i = 0; i < image.pixels.size(); i += 4) rgb.insert(rgb.end(), &image.pixels[i], &image.pixels[i + 3]);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // Asked without a buffer, libpng compresses to count the bytes.
  const bool ok = png_image_write_to_memory(&png, nullptr, &size, 0, rgb.data(), 0, nullptr);
  png_image_free(&png);
  return ok ? static_cast<long>(size) : -1;
}

// The JPEG through the picture gate, as an import takes it in: its
// structure walked, then written as PNG as it decodes (ConvertToPng).
long GatedBytes(const Bytes& jpeg) {
  const formats::GatedPicture gated = formats::GatePicture(formats::PictureSource::Bytes(jpeg));
  return gated.picture ? static_cast<long>(gated.picture->bytes.size()) : -1;
}

// The JPEG as Import MD with Images takes it in, the one picture of a book:
// through the gate, and its block's thumbnail made. The stored PNG's size.
long ImportedBytes(const std::filesystem::path& markdown) {
  CBrindlecastDoc doc;
  document::ImportMarkdownFilesWithImages(doc, {markdown});
  if (doc.pictures.size() != 1 || doc.book.blocks.empty()) return -1;
  for (const auto& block : doc.book.blocks) {
    if (block.IsPicture() && block.picture.thumbnail.empty()) return -1;
  }
  return static_cast<long>(doc.pictures.begin()->second.bytes.size());
}

long DecodedAndEncodedBytes(const Bytes& jpeg) {
  const platform::DecodeResult decoded = platform::DecodeImage(jpeg);
  if (!decoded.ok()) return -1;
  const platform::EncodeResult png = platform::EncodePng(decoded.image);
  return png.ok() ? static_cast<long>(png.bytes.size()) : -1;
}

// Runs `ours` and `beside` in turn each iteration, so that both meet the
// same load, and reports our CPU as the iteration's time, what we made, the
// peaks, and our CPU as a multiple of the other's ("x_<name>").
void RunBeside(benchmark::State& state, const std::function<Cost()>& ours, const std::function<Cost()>& beside,
               const std::string& name) {
  double ourCpu = 0, besideCpu = 0, ourPeak = 0, besidePeak = 0, made = 0, besideMade = 0;
  bool compared = true;
  for (auto _ : state) {
    const Cost cost = ours();
    if (!cost.ok) {
      state.SkipWithError("the conversion failed");
      return;
    }
    state.SetIterationTime(cost.cpuSeconds);
    ourCpu += cost.cpuSeconds;
    ourPeak = std::max(ourPeak, cost.peakMiB);
    made = cost.outputMiB;
    const Cost other = beside ? beside() : Cost{};
    compared = compared && other.ok;
    besideCpu += other.cpuSeconds;
    besidePeak = std::max(besidePeak, other.peakMiB);
    besideMade = other.outputMiB;
  }
  state.counters["png_MB"] = made;
  state.counters["peak_MB"] = ourPeak;
  if (compared) {
    state.counters[name + "_cpu_s"] = benchmark::Counter(besideCpu, benchmark::Counter::kAvgIterations);
    state.counters[name + "_peak_MB"] = besidePeak;
    if (besideMade > 0) state.counters[name + "_png_MB"] = besideMade;
    state.counters["x_" + name] = ourCpu / besideCpu;
  }
}

// The import's way: through the gate, the JPEG written as PNG as it
// decodes, beside ImageMagick.
void BM_PictureCodecPhoto12MpConvertToPng(benchmark::State& state) {
  const Bytes& jpeg = Photo12Mp();
  RunBeside(
      state, [&] { return bench::CostInChild({}, [&] { return GatedBytes(jpeg); }); },
      [&] { return ImageMagickConversion(jpeg); }, "imagemagick");
  state.counters["jpeg_MB"] = static_cast<double>(jpeg.size()) / (1 << 20);
}
BENCHMARK(BM_PictureCodecPhoto12MpConvertToPng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A photograph imported, the one picture of a book, beside ImageMagick.
// Goals: at most 0.12 x ImageMagick's CPU for 12 megapixels, 0.1 x for 50.
void ImportBeside(benchmark::State& state, const Bytes& jpeg) {
  const testing_support::TempFolder folder("quillfern-codec-bench");
  folder.Write("photo.jpg", std::string(jpeg.begin(), jpeg.end()));
  const auto markdown = folder.Write("book.md", "![](photo.jpg)\n");
  RunBeside(
      state, [&] { return bench::CostInChild({}, [&] { return ImportedBytes(markdown); }); },
      [&] { return ImageMagickConversion(jpeg); }, "imagemagick");
  state.counters["jpeg_MB"] = static_cast<double>(jpeg.size()) / (1 << 20);
}

void BM_PictureCodecPhoto12MpImported(benchmark::State& state) { ImportBeside(state, Photo12Mp()); }
BENCHMARK(BM_PictureCodecPhoto12MpImported)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PictureCodecPhoto50MpImported(benchmark::State& state) { ImportBeside(state, Photo50Mp()); }
BENCHMARK(BM_PictureCodecPhoto50MpImported)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The same photograph decoded whole, then written: the way of every other
// format, and of a caller that holds the picture. Beside it, libpng's
// writer at its default settings, as before.
void BM_PictureCodecPhoto12MpDecodeThenEncodePng(benchmark::State& state) {
  const Bytes& jpeg = Photo12Mp();
  RunBeside(
      state, [&] { return bench::CostInChild({}, [&] { return DecodedAndEncodedBytes(jpeg); }); },
      [&] {
        return bench::CostInChild({}, [&] {
          const platform::DecodeResult decoded = platform::DecodeImage(jpeg);
          return decoded.ok() ? LibpngDefaultPngBytes(decoded.image) : -1;
        });
      },
      "libpng");
}
BENCHMARK(BM_PictureCodecPhoto12MpDecodeThenEncodePng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The progressive 8000 x 6000 photograph through the gate, beside libjpeg
// decoding it alone.
void BM_PictureCodecProgressive48MpConvertToPng(benchmark::State& state) {
  const Bytes& jpeg = Progressive48Mp();
  RunBeside(
      state, [&] { return bench::CostInChild({}, [&] { return GatedBytes(jpeg); }); },
      [&] { return bench::CostInChild({}, [&] { return LibjpegDecode(jpeg); }); }, "libjpeg");
  state.counters["jpeg_MB"] = static_cast<double>(jpeg.size()) / (1 << 20);
}
BENCHMARK(BM_PictureCodecProgressive48MpConvertToPng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A 10,000 x 10,000 GIF whose frame fails at its first code.
void BM_PictureCodecGifFailingAtItsFirstCode(benchmark::State& state) {
  const Bytes gif = testsupport::GifOfCodesThatMeanNothing(10000, 10000, 64 << 10);
  // The child reports the failure as its output, so a decode counts as not
  // ok.
  const Cost total = bench::CostOfIterations(
      state, {}, [&] { return platform::DecodeImage(gif).ok() ? -1L : 0L; }, "the GIF decoded");
  if (total.ok) state.counters["peak_MB"] = total.peakMiB;
}
BENCHMARK(BM_PictureCodecGifFailingAtItsFirstCode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
