// The colour planes and neighbourhood cells of the upscaler.
#include "upscale/NpxdCells.h"

#include <algorithm>
#include <cmath>

namespace upscale {

namespace {

// Turns RGBA pixels into a brightness plane and two colour difference planes, sums up each 3 x 3
// neighbourhood of a plane as a cell, and resizes whole pictures by two in either direction.
// SplitPlanes and SplitPlaneRows share one pixel formula, so a band of rows gets the same values
// as the full picture. Cells are formed in AnalyseWithin, whether they come singly through
// AnalyseNeighbourhood or by rows through AnalyseGridRows. The functions keep no state between
// calls.
inline void SplitPixel(const std::uint8_t* px, double& y, double& p1, double& p2) {
  const double r = px[0] / 255.0, g = px[1] / 255.0, b = px[2] / 255.0;
  // Green needs no plane of its own: it follows from the three values as y - (p1 + p2) / 2.
  y = (2 * g + r + b) * 0.25;
  p1 = b - y;
  p2 = r - y;
}

// The body of AnalyseNeighbourhood, inlined into the grid loop.
// `lo` and `hi` are the least and greatest of the nine values.
inline NpxdCell AnalyseWithin(const double s[9], double lo, double hi, double quantisationScale,
                              double detailThreshold) {
  NpxdCell cell{};
  cell.range = hi - lo;
  // The comparison is strict, so a range equal to the threshold still counts as flat. A flat cell
  // keeps code 0 and takes the midpoint as its base, while a detailed one takes the minimum.
  cell.detailed = cell.range > detailThreshold;
  if (!cell.detailed) {
    cell.base = (lo + hi) / 2;
    return cell;
  }
  cell.base = lo;
  // A negative threshold lets a range of 0 get this far; k = 0 then avoids the division and gives
  // code 0.
  const double k = cell.range > 0 ? quantisationScale / cell.range : 0;
  std::uint32_t code = 0;
  for (int n = 0; n < 9; ++n) {
    // floor clamped to 0..3 without a branch: x is never negative, and a
    // quotient that is not a number fails every comparison, giving 0.
    const double x = (s[n] - lo) * k;
    const std::uint32_t q = static_cast<std::uint32_t>(x >= 1) + static_cast<std::uint32_t>(x >= 2) +
                            static_cast<std::uint32_t>(x >= 3);
    // Each sample takes two bits, the first sample the lowest, 18 bits in all. With a scale of 4,
    // lo 0 and hi 0.5, k is 8: a centre sample (n = 4) of 0.25 has level 2 and adds 2 << 8 = 512,
    // while a sample of 0.5 reaches 4 and is held at 3.
    code |= q << (2 * n);
  }
  cell.code = code;
  return cell;
}

inline NpxdCell Analyse(const double s[9], double quantisationScale, double detailThreshold) {
  double lo = s[0], hi = s[0];
  for (int n = 1; n < 9; ++n) {
    lo = std::min(lo, s[n]);
    hi = std::max(hi, s[n]);
  }
  return AnalyseWithin(s, lo, hi, quantisationScale, detailThreshold);
}

}  // namespace

UpscalePlanes SplitPlanes(const RgbaImage& image) {
  const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  UpscalePlanes planes;
  planes.y.resize(count);
  planes.p1.resize(count);
  planes.p2.resize(count);
  planes.alpha.resize(count);
  const std::uint8_t* px = image.pixels.data();
  for (std::size_t i = 0; i < count; ++i, px += 4) {
    SplitPixel(px, planes.y[i], planes.p1[i], planes.p2[i]);
    planes.alpha[i] = px[3] / 255.0f;
  }
  return planes;
}

void SplitPlaneRows(const RgbaImage& image, int rowBegin, int rowEnd, double* y, double* p1, double* p2) {
  const std::size_t count = static_cast<std::size_t>(rowEnd - rowBegin) * static_cast<std::size_t>(image.width);
  // Only the source is offset by rowBegin; the outputs are filled from index 0 and need room for
  // just the requested rows.
  const std::uint8_t* px = image.pixels.data() + static_cast<std::size_t>(rowBegin) * image.width * 4;
  for (std::size_t i = 0; i < count; ++i, px += 4) SplitPixel(px, y[i], p1[i], p2[i]);
}

NpxdCell AnalyseNeighbourhood(const double s[9], double quantisationScale, double detailThreshold) {
  return Analyse(s, quantisationScale, detailThreshold);
}

void AnalyseGridRows(const double* planeRows, int firstRow, int w, int h, double quantisationScale,
                     double detailThreshold, NpxdCell* out, int rowBegin, int rowEnd) {
  // Cell gx covers plane columns gx - 2 to gx, so w + 3 cells run from one touching only column 0
  // to one wholly past the right edge.
  const int gridWidth = w + 3;
  for (int gy = rowBegin; gy < rowEnd; ++gy, out += gridWidth) {
    const int y = gy - 2;
    const double* rows[3];
    // Grid row gy reads plane rows gy - 2 to gy, clamped to the picture. planeRows starts at row
    // firstRow, so the caller's buffer must hold all of those clamped rows.
    for (int j = 0; j < 3; ++j)
      rows[j] = planeRows + static_cast<std::size_t>(std::clamp(y + j, 0, h - 1) - firstRow) * w;
    auto cellAt = [&](int gx) {
      const int x = gx - 2;
      const int c0 = std::clamp(x, 0, w - 1), c1 = std::clamp(x + 1, 0, w - 1), c2 = std::clamp(x + 2, 0, w - 1);
      const double s[9] = {rows[0][c0], rows[0][c1], rows[0][c2], rows[1][c0], rows[1][c1],
                           rows[1][c2], rows[2][c0], rows[2][c1], rows[2][c2]};
      out[gx] = Analyse(s, quantisationScale, detailThreshold);
    };
    // Cells 2 .. w - 1 lie inside the plane and need no clamping.
    const int inner = std::max(w - 2, 0);
    for (int gx = 0; gx < std::min(2, gridWidth); ++gx) cellAt(gx);
    // There the least and greatest of each column of three are shared by
    // three cells. Plane values are never NaN or -0, so the order in which
    // they are compared does not change the result.
    constexpr int kStrip = 256;
    // Each cell spans three columns, so a strip needs two more columns than it has cells.
    double columnLo[kStrip + 2], columnHi[kStrip + 2];
    for (int first = 0; first < inner; first += kStrip) {
      const int cells = std::min(kStrip, inner - first);
      for (int i = 0; i < cells + 2; ++i) {
        const int x = first + i;
        columnLo[i] = std::min(std::min(rows[0][x], rows[1][x]), rows[2][x]);
        columnHi[i] = std::max(std::max(rows[0][x], rows[1][x]), rows[2][x]);
      }
      for (int i = 0; i < cells; ++i) {
        const int x = first + i;
        const double s[9] = {rows[0][x], rows[0][x + 1], rows[0][x + 2], rows[1][x], rows[1][x + 1],
                             rows[1][x + 2], rows[2][x], rows[2][x + 1], rows[2][x + 2]};
        const double lo = std::min(std::min(columnLo[i], columnLo[i + 1]), columnLo[i + 2]);
        const double hi = std::max(std::max(columnHi[i], columnHi[i + 1]), columnHi[i + 2]);
        out[x + 2] = AnalyseWithin(s, lo, hi, quantisationScale, detailThreshold);
      }
    }
    // The right edge needs clamping again. For w = 1 there are no inner cells, and the two edge
    // loops produce all four.
    for (int gx = 2 + inner; gx < gridWidth; ++gx) cellAt(gx);
  }
}

double Lanczos3(double x) {
  x = std::abs(x);
  // The formula below would be 0 / 0 at the centre, where the limit is 1.
  if (x < 1e-9) return 1;
  if (x >= 3) return 0;
  constexpr double kPi = 3.14159265358979323846;
  const double px = kPi * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

RgbaImage LanczosDouble(const RgbaImage& image) {
  const int w = image.width, h = image.height, W = 2 * w, H = 2 * h;
  auto weights = [](int i, int& s0, double k[6]) {
    // Maps the centre of output pixel i to source coordinates. For i = 0, s is -0.25 and s0 is -3,
    // so the six taps are -3 to 2; the callers clamp those outside the picture to its edge.
    const double s = (i + 0.5) / 2 - 0.5;
    s0 = static_cast<int>(std::floor(s)) - 2;
    double total = 0;
    for (int j = 0; j < 6; ++j) total += k[j] = Lanczos3(s - (s0 + j));
    // Making the weights sum to 1 keeps an area of even colour unchanged.
    for (int j = 0; j < 6; ++j) k[j] /= total;
  };
  // The horizontal pass stays in doubles, so values are rounded only once, after the vertical
  // pass.
  std::vector<double> wide(static_cast<std::size_t>(W) * h * 4);
  for (int X = 0; X < W; ++X) {
    int s0;
    double k[6];
    weights(X, s0, k);
    for (int y = 0; y < h; ++y)
      for (int c = 0; c < 4; ++c) {
        double sum = 0;
        for (int j = 0; j < 6; ++j)
          sum += k[j] * image.pixels[(static_cast<std::size_t>(y) * w + std::clamp(s0 + j, 0, w - 1)) * 4 + c];
        wide[(static_cast<std::size_t>(y) * W + X) * 4 + c] = sum;
      }
  }
  RgbaImage out;
  out.width = W;
  out.height = H;
  out.pixels.resize(static_cast<std::size_t>(W) * H * 4);
  for (int Y = 0; Y < H; ++Y) {
    int s0;
    double k[6];
    weights(Y, s0, k);
    for (int X = 0; X < W; ++X)
      for (int c = 0; c < 4; ++c) {
        double sum = 0;
        for (int j = 0; j < 6; ++j)
          sum += k[j] * wide[(static_cast<std::size_t>(std::clamp(s0 + j, 0, h - 1)) * W + X) * 4 + c];
        // Some Lanczos weights are negative, so sums near sharp edges can leave 0 to 255 and must
        // be clamped before the cast.
        out.pixels[(static_cast<std::size_t>(Y) * W + X) * 4 + c] =
            static_cast<std::uint8_t>(std::clamp(std::lround(sum), 0L, 255L));
      }
  }
  return out;
}

RgbaImage HalveBox(const RgbaImage& image) {
  RgbaImage half;
  // Integer division drops the last column or row of an odd size: a width of 5 gives 2 and reads
  // columns 0 to 3.
  half.width = image.width / 2;
  half.height = image.height / 2;
  half.pixels.resize(static_cast<std::size_t>(half.width) * half.height * 4);
  for (int y = 0; y < half.height; ++y)
    for (int x = 0; x < half.width; ++x)
      for (int c = 0; c < 4; ++c) {
        auto at = [&](int dx, int dy) {
          return image.pixels[(static_cast<std::size_t>(2 * y + dy) * image.width + 2 * x + dx) * 4 + c];
        };
        // The 2 rounds to the nearest, halves upwards: samples 1, 1, 0, 0 give 4 / 4 = 1.
        half.pixels[(static_cast<std::size_t>(y) * half.width + x) * 4 + c] =
            static_cast<std::uint8_t>((at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1) + 2) / 4);
      }
  return half;
}

}  // namespace upscale
