// Measures the shipped table against bicubic enlargement on pictures it was
// not trained on: each is halved, enlarged back by both, and compared with
// the original. Writes original | table | bicubic side by side as PNGs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/ImageCodec.h"
#include "upscale/NpxdCells.h"
#include "upscale/Upscale2x.h"

namespace upscale {
namespace {

const std::filesystem::path kTablePath = QUILLFERN_SOURCE_DIR "/resources/upscale/zerevov-2x-base-v1.npxd";

RgbaImage ReadPng(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  platform::DecodeResult decoded = platform::DecodeImage(bytes);
  EXPECT_TRUE(decoded.ok()) << path << ": " << decoded.error;
  return std::move(decoded.image);
}

// Keys' cubic convolution (a = -0.5), edges clamped.
double Cubic(double x) {
  x = std::abs(x);
  if (x < 1) return (1.5 * x - 2.5) * x * x + 1;
  if (x < 2) return ((-0.5 * x + 2.5) * x - 4) * x + 2;
  return 0;
}

RgbaImage BicubicDouble(const RgbaImage& image) {
  RgbaImage out;
  out.width = image.width * 2;
  out.height = image.height * 2;
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 4);
  for (int Y = 0; Y < out.height; ++Y) {
    const double sy = (Y + 0.5) / 2 - 0.5;
    const int y0 = static_cast<int>(std::floor(sy));
    for (int X = 0; X < out.width; ++X) {
      const double sx = (X + 0.5) / 2 - 0.5;
      const int x0 = static_cast<int>(std::floor(sx));
      for (int c = 0; c < 4; ++c) {
        double sum = 0;
        for (int j = -1; j <= 2; ++j)
          for (int i = -1; i <= 2; ++i) {
            const int x = std::clamp(x0 + i, 0, image.width - 1), y = std::clamp(y0 + j, 0, image.height - 1);
            sum += Cubic(sx - (x0 + i)) * Cubic(sy - (y0 + j)) *
                   image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4 + c];
          }
        out.pixels[(static_cast<std::size_t>(Y) * out.width + X) * 4 + c] =
            static_cast<std::uint8_t>(std::clamp(std::lround(sum), 0L, 255L));
      }
    }
  }
  return out;
}

// Squared error summed over R, G and B.
double SquaredError(const RgbaImage& a, const RgbaImage& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    if (i % 4 == 3) continue;
    const double d = static_cast<double>(a.pixels[i]) - b.pixels[i];
    sum += d * d;
  }
  return sum;
}

double Psnr(double squared, double samples) { return 10 * std::log10(255.0 * 255.0 * samples / squared); }

RgbaImage SideBySide(const std::vector<const RgbaImage*>& pictures) {
  RgbaImage sheet;
  for (const RgbaImage* p : pictures) sheet.width += p->width;
  sheet.height = pictures.front()->height;
  sheet.pixels.resize(static_cast<std::size_t>(sheet.width) * sheet.height * 4);
  int left = 0;
  for (const RgbaImage* p : pictures) {
    for (int y = 0; y < p->height; ++y)
      std::copy_n(p->pixels.data() + static_cast<std::size_t>(y) * p->width * 4, p->width * 4,
                  sheet.pixels.data() + (static_cast<std::size_t>(y) * sheet.width + left) * 4);
    left += p->width;
  }
  return sheet;
}

TEST(UpscaleQuality, TableBeatsBicubicOnHeldOutPictures) {
  const NpxdTable table = ParseNpxdTable(kTablePath.string());
  const std::filesystem::path artifacts = QUILLFERN_ARTIFACTS_DIR;
  std::filesystem::create_directories(artifacts);
  double tableSquared = 0, bicubicSquared = 0, samples = 0;
  int pictures = 0;
  for (int i = 0;; ++i) {
    const std::filesystem::path path =
        std::filesystem::path(QUILLFERN_TEST_DATA_DIR) / "upscale" / ("heldout-" + std::to_string(i) + ".png");
    if (!std::filesystem::exists(path)) break;
    const RgbaImage original = ReadPng(path);
    const RgbaImage half = HalveBox(original);
    const RgbaImage byTable = UpscaleRgba2x(half, table, {});
    const RgbaImage byBicubic = BicubicDouble(half);
    ASSERT_EQ(byTable.pixels.size(), original.pixels.size());
    const double t = SquaredError(original, byTable), b = SquaredError(original, byBicubic);
    const double n = 3.0 * original.width * original.height;
    std::printf("upscale quality %s: table %.2f dB, bicubic %.2f dB\n", path.filename().c_str(), Psnr(t, n),
                Psnr(b, n));
    tableSquared += t;
    bicubicSquared += b;
    samples += n;
    ++pictures;

    const platform::EncodeResult png = platform::EncodePng(SideBySide({&original, &byTable, &byBicubic}));
    ASSERT_TRUE(png.ok()) << png.error;
    std::ofstream out(artifacts / ("upscale-heldout-" + std::to_string(i) + ".png"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.bytes.data()), static_cast<std::streamsize>(png.bytes.size()));
  }
  ASSERT_GT(pictures, 0);
  const double tablePsnr = Psnr(tableSquared, samples), bicubicPsnr = Psnr(bicubicSquared, samples);
  std::printf("upscale quality, all %d pictures: table %.2f dB, bicubic %.2f dB\n", pictures, tablePsnr, bicubicPsnr);
  RecordProperty("table_psnr", std::to_string(tablePsnr));
  RecordProperty("bicubic_psnr", std::to_string(bicubicPsnr));
  EXPECT_GT(tablePsnr, bicubicPsnr);
}

}  // namespace
}  // namespace upscale
