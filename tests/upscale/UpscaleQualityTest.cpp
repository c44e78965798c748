// Measures the shipped table against bicubic and Lanczos (3-lobe)
// enlargement on pictures it was not trained on: each is halved, enlarged
// back by each, and compared with the original. Writes original | table |
// Lanczos | bicubic side by side as PNGs.
//
// Two sets: pictures rendered like the table's own training pictures
// (heldout-N.png), and 256 x 256 crops of photographs and a painting from
// Debian's mate-backgrounds (photo-*.png, GPL-2+; the table never learnt
// from that package).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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


// Mean SSIM of the luma (0.299 R + 0.587 G + 0.114 B) over 8 x 8 windows
// four pixels apart, with the usual constants for 8-bit values.
double Ssim(const RgbaImage& a, const RgbaImage& b) {
  auto luma = [](const RgbaImage& image, int x, int y) {
    const std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
  };
  constexpr double kC1 = (0.01 * 255) * (0.01 * 255), kC2 = (0.03 * 255) * (0.03 * 255);
  double total = 0;
  int windows = 0;
  for (int y0 = 0; y0 + 8 <= a.height; y0 += 4)
    for (int x0 = 0; x0 + 8 <= a.width; x0 += 4) {
      double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
      for (int y = y0; y < y0 + 8; ++y)
        for (int x = x0; x < x0 + 8; ++x) {
          const double u = luma(a, x, y), v = luma(b, x, y);
          sa += u;
          sb += v;
          saa += u * u;
          sbb += v * v;
          sab += u * v;
        }
      const double n = 64, ma = sa / n, mb = sb / n;
      const double va = saa / n - ma * ma, vb = sbb / n - mb * mb, cov = sab / n - ma * mb;
      total += (2 * ma * mb + kC1) * (2 * cov + kC2) / ((ma * ma + mb * mb + kC1) * (va + vb + kC2));
      ++windows;
    }
  return total / windows;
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

void WritePng(const RgbaImage& image, const std::filesystem::path& path) {
  const platform::EncodeResult png = platform::EncodePng(image);
  ASSERT_TRUE(png.ok()) << png.error;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.bytes.data()), static_cast<std::streamsize>(png.bytes.size()));
}

// One held-out picture halved and enlarged back by the table, Lanczos and
// bicubic: each one's squared error and SSIM against the original.
struct Comparison {
  double samples = 0;
  double tableSquared = 0, lanczosSquared = 0, bicubicSquared = 0;
  double tableSsim = 0, lanczosSsim = 0, bicubicSsim = 0;
};

Comparison Compare(const NpxdTable& table, const std::filesystem::path& path, const std::string& artifact) {
  const RgbaImage original = ReadPng(path);
  const RgbaImage half = HalveBox(original);
  const RgbaImage byTable = UpscaleRgba2x(half, table, {});
  const RgbaImage byLanczos = upscale::LanczosDouble(half);
  const RgbaImage byBicubic = BicubicDouble(half);
  Comparison c;
  EXPECT_EQ(byTable.pixels.size(), original.pixels.size());
  if (byTable.pixels.size() != original.pixels.size()) return c;
  c.samples = 3.0 * original.width * original.height;
  c.tableSquared = SquaredError(original, byTable);
  c.lanczosSquared = SquaredError(original, byLanczos);
  c.bicubicSquared = SquaredError(original, byBicubic);
  c.tableSsim = Ssim(original, byTable);
  c.lanczosSsim = Ssim(original, byLanczos);
  c.bicubicSsim = Ssim(original, byBicubic);
  std::printf("upscale quality %s: table %.2f dB / %.4f, Lanczos %.2f dB / %.4f, bicubic %.2f dB / %.4f\n",
              path.filename().c_str(), Psnr(c.tableSquared, c.samples), c.tableSsim,
              Psnr(c.lanczosSquared, c.samples), c.lanczosSsim, Psnr(c.bicubicSquared, c.samples), c.bicubicSsim);
  const std::filesystem::path artifacts = QUILLFERN_ARTIFACTS_DIR;
  std::filesystem::create_directories(artifacts);
  WritePng(SideBySide({&original, &byTable, &byLanczos, &byBicubic}), artifacts / artifact);
  return c;
}

std::vector<std::filesystem::path> HeldOutPhotographs() {
  std::vector<std::filesystem::path> photos;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QUILLFERN_TEST_DATA_DIR) / "upscale"))
    if (entry.path().filename().string().starts_with("photo-")) photos.push_back(entry.path());
  std::sort(photos.begin(), photos.end());
  return photos;
}

// The table learnt from photographs stays close to Lanczos on photographs
// it never saw: one learnt from rendered pictures alone fell 4 to 6.5 dB
// behind, sharp but noisy, and one fitted cell by cell rather than to the
// upscaler's whole output up to 2.2 dB and 0.03 in SSIM.
TEST(UpscaleQuality, TableStaysNearLanczosOnEachHeldOutPhotograph) {
  const NpxdTable table = ParseNpxdTable(kTablePath.string());
  const std::vector<std::filesystem::path> photos = HeldOutPhotographs();
  ASSERT_GE(photos.size(), 6u);
  for (const std::filesystem::path& path : photos) {
    SCOPED_TRACE(path.filename().string());
    const Comparison c = Compare(table, path, "upscale-" + path.filename().string());
    EXPECT_GT(Psnr(c.tableSquared, c.samples), Psnr(c.lanczosSquared, c.samples) - 1.0);
    EXPECT_GT(c.tableSsim, c.lanczosSsim - 0.015);
  }
}

// The rendered held-out pictures, taken together.
TEST(UpscaleQuality, TableBeatsBicubicAndLanczosOnHeldOutPictures) {
  const NpxdTable table = ParseNpxdTable(kTablePath.string());
  Comparison all;
  int pictures = 0;
  for (int i = 0;; ++i) {
    const std::filesystem::path path =
        std::filesystem::path(QUILLFERN_TEST_DATA_DIR) / "upscale" / ("heldout-" + std::to_string(i) + ".png");
    if (!std::filesystem::exists(path)) break;
    const Comparison c = Compare(table, path, "upscale-heldout-" + std::to_string(i) + ".png");
    all.samples += c.samples;
    all.tableSquared += c.tableSquared;
    all.lanczosSquared += c.lanczosSquared;
    all.bicubicSquared += c.bicubicSquared;
    all.tableSsim += c.tableSsim;
    all.lanczosSsim += c.lanczosSsim;
    ++pictures;
  }
  ASSERT_GT(pictures, 0);
  const double tablePsnr = Psnr(all.tableSquared, all.samples), bicubicPsnr = Psnr(all.bicubicSquared, all.samples),
               lanczosPsnr = Psnr(all.lanczosSquared, all.samples);
  std::printf("upscale quality, all %d pictures: table %.2f dB, Lanczos %.2f dB, bicubic %.2f dB\n", pictures,
              tablePsnr, lanczosPsnr, bicubicPsnr);
  RecordProperty("table_psnr", std::to_string(tablePsnr));
  RecordProperty("lanczos_psnr", std::to_string(lanczosPsnr));
  RecordProperty("bicubic_psnr", std::to_string(bicubicPsnr));
  EXPECT_GT(tablePsnr, bicubicPsnr);
  EXPECT_GT(tablePsnr, lanczosPsnr);
  EXPECT_GT(all.tableSsim, all.lanczosSsim);
}

}  // namespace
}  // namespace upscale
