// The 2x upscaler over a realistic picture (text, drawing and gradient
// tiled from the held-out pictures): a 1000 x 1000 picture on one core, and a
// 20,000 x 300 strip done in tiles, with the process's peak resident memory.
// Run alone (--benchmark_filter=Upscale) for a peak that is the upscaler's.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <fstream>
#include <iterator>

#include "platform/ImageCodec.h"
#include "upscale/Upscale2x.h"

namespace {

const upscale::NpxdTable& Table() {
  static const upscale::NpxdTable table =
      upscale::ParseNpxdTable(QUILLFERN_SOURCE_DIR "/resources/upscale/zerevov-2x-base-v1.npxd");
  return table;
}

upscale::RgbaImage TiledPicture(int width, int height) {
  std::ifstream file(QUILLFERN_SOURCE_DIR "/tests/data/upscale/heldout-3.png", std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  const platform::RasterImage tile = platform::DecodeImage(bytes).image;
  upscale::RgbaImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 4; ++c)
        image.pixels[(static_cast<std::size_t>(y) * width + x) * 4 + c] =
            tile.pixels[(static_cast<std::size_t>(y % tile.height) * tile.width + x % tile.width) * 4 + c];
  return image;
}

double PeakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

void BM_Upscale1000x1000OneCore(benchmark::State& state) {
  const upscale::RgbaImage picture = TiledPicture(1000, 1000);
  for (auto _ : state) benchmark::DoNotOptimize(upscale::UpscaleInBands(picture, Table(), {1, nullptr}));
  state.counters["peak_rss_MB"] = PeakResidentMegabytes();
}
BENCHMARK(BM_Upscale1000x1000OneCore)->Unit(benchmark::kMillisecond);

void BM_Upscale20000x300(benchmark::State& state) {
  const upscale::RgbaImage picture = TiledPicture(20000, 300);
  for (auto _ : state) benchmark::DoNotOptimize(upscale::UpscaleInBands(picture, Table(), {}));
  state.counters["peak_rss_MB"] = PeakResidentMegabytes();
}
BENCHMARK(BM_Upscale20000x300)->Unit(benchmark::kMillisecond);

}  // namespace
