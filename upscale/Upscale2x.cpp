// Doubles the size of a picture with the NPXD lookup table.
#include "upscale/Upscale2x.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "upscale/ParallelFor.h"

namespace upscale {
namespace {

constexpr int kScale = 2;

// Where an output column (or row) samples the cell grid: the two cells along
// the axis that it blends, and for each the table position (index, fraction
// and the next index) of the output pixel inside that cell's neighbourhood.
struct AxisSample {
  int cell[2];   // grid index of the first and second cell along the axis
  int index[2];  // floor(t) - e for each cell
  int next[2];   // min(floor(t) + 1, 4b - 1) - e
  double frac[2];
  double weight;  // share of the second cell
};

std::vector<AxisSample> SampleAxis(int outputCount, const NpxdLevel& level) {
  std::vector<AxisSample> samples(static_cast<std::size_t>(outputCount));
  const double b = level.b;
  const int e = static_cast<int>(level.e);
  const int last = static_cast<int>(4 * level.b) - 1;
  for (int i = 0; i < outputCount; ++i) {
    const double t = (i + 0.5) / kScale;
    const double a = std::floor(t);
    const double f = t - a;
    const double z = std::clamp(2 * f - 1, -1.0, 1.0);
    int base;
    double half, weight;
    if (z > 0) {
      base = static_cast<int>(a) - 1;
      half = 0.0;
      weight = std::abs(z) / 2;
    } else {
      base = static_cast<int>(a) - 2;
      half = 1.0;
      weight = 1 - std::abs(z) / 2;
    }
    AxisSample& s = samples[static_cast<std::size_t>(i)];
    s.weight = weight;
    const double offsets[2] = {1.5, 0.5};
    for (int d = 0; d < 2; ++d) {
      s.cell[d] = base + d + 2;
      const double tu = (offsets[d] + f + half) * b - 0.5;
      const double iu = std::floor(tu);
      s.frac[d] = tu - iu;
      s.index[d] = static_cast<int>(iu) - e;
      s.next[d] = std::min(static_cast<int>(iu) + 1, last) - e;
    }
  }
  return samples;
}

struct RowContext {
  const std::uint16_t* table;
  int d;
  double gain, offset;
  int gridWidth;
};

// The value a cell predicts for one output pixel.
inline double CellSample(const RowContext& ctx, const NpxdCell& cell, const AxisSample& sx, int dx,
                         const AxisSample& sy, int dy) {
  if (!cell.detailed) return cell.base;
  const std::size_t d = static_cast<std::size_t>(ctx.d);
  const std::uint16_t* entry = ctx.table + static_cast<std::size_t>(cell.code) * d * d;
  constexpr float kInv257 = 1.0f / 257;
  const double fu = sx.frac[dx], fv = sy.frac[dy];
  const float t00 = entry[sy.index[dy] * d + sx.index[dx]] * kInv257;
  double t;
  if (fu == 0 && fv == 0) {
    // The bilinear weights are exactly 1 and 0: the same value, without the
    // three lookups that would be multiplied by zero.
    t = t00 / 255.0;
  } else {
    const float t10 = entry[sy.index[dy] * d + sx.next[dx]] * kInv257;
    const float t01 = entry[sy.next[dy] * d + sx.index[dx]] * kInv257;
    const float t11 = entry[sy.next[dy] * d + sx.next[dx]] * kInv257;
    t = ((t00 * (1 - fu) + t10 * fu) * (1 - fv) + (t01 * (1 - fu) + t11 * fu) * fv) / 255;
  }
  return (t * ctx.gain + ctx.offset) * cell.range + cell.base;
}

inline double PlaneValue(const RowContext& ctx, const NpxdCell* grid, const AxisSample& sx, const AxisSample& sy) {
  const NpxdCell* row0 = grid + static_cast<std::size_t>(sy.cell[0]) * ctx.gridWidth;
  const NpxdCell* row1 = grid + static_cast<std::size_t>(sy.cell[1]) * ctx.gridWidth;
  const double s0 = CellSample(ctx, row0[sx.cell[0]], sx, 0, sy, 0);
  const double s1 = CellSample(ctx, row0[sx.cell[1]], sx, 1, sy, 0);
  const double s2 = CellSample(ctx, row1[sx.cell[0]], sx, 0, sy, 1);
  const double s3 = CellSample(ctx, row1[sx.cell[1]], sx, 1, sy, 1);
  return (s0 * (1 - sx.weight) + s1 * sx.weight) * (1 - sy.weight) + (s2 * (1 - sx.weight) + s3 * sx.weight) * sy.weight;
}

// Bilinear source position of an output coordinate for the alpha plane.
struct AlphaSample {
  int lo, hi;
  float frac;
};

std::vector<AlphaSample> SampleAlphaAxis(int outputCount, int sourceCount) {
  std::vector<AlphaSample> samples(static_cast<std::size_t>(outputCount));
  for (int i = 0; i < outputCount; ++i) {
    const float p = (i + 0.5f) / kScale - 0.5f;
    const float lo = std::floor(p);
    AlphaSample& s = samples[static_cast<std::size_t>(i)];
    s.frac = p - lo;
    s.lo = std::clamp(static_cast<int>(lo), 0, sourceCount - 1);
    s.hi = std::clamp(static_cast<int>(lo) + 1, 0, sourceCount - 1);
  }
  return samples;
}

void CheckImage(const RgbaImage& image) {
  if (image.width < 1 || image.height < 1) throw std::runtime_error("image must be at least 1x1");
  const std::uint64_t bytes = std::uint64_t{static_cast<std::uint32_t>(image.width)} *
                              static_cast<std::uint32_t>(image.height) * 4;
  if (image.pixels.size() != bytes) throw std::runtime_error("image buffer is not width*height*4 bytes");
  if (image.width > INT_MAX / kScale || image.height > INT_MAX / kScale)
    throw std::runtime_error("image too large to double");
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

RgbaImage UpscaleRgba2x(const RgbaImage& image, const NpxdTable& table, const UpscaleOptions& options) {
  CheckImage(image);
  const NpxdLevel& level = table.FindLevel(kScale);
  const int workers = options.workers > 0 ? options.workers : ProcessorCount();
  const int w = image.width, h = image.height, W = w * kScale, H = h * kScale;

  auto clock = std::chrono::steady_clock::now();
  const UpscalePlanes planes = SplitPlanes(image);
  const double convertSeconds = SecondsSince(clock);

  clock = std::chrono::steady_clock::now();
  const int gridWidth = w + 3, gridHeight = h + 3;
  const std::size_t gridSize = static_cast<std::size_t>(gridWidth) * gridHeight;
  std::vector<NpxdCell> grids(3 * gridSize);
  const double* planeData[3] = {planes.y.data(), planes.p1.data(), planes.p2.data()};
  ParallelFor(3 * std::int64_t{gridHeight}, workers, [&](std::int64_t begin, std::int64_t end) {
    for (std::int64_t row = begin; row < end; ++row) {
      const int p = static_cast<int>(row / gridHeight), gy = static_cast<int>(row % gridHeight);
      AnalyseGridRows(planeData[p], w, h, table.quantisationScale, table.detailThreshold,
                      grids.data() + p * gridSize, gy, gy + 1);
    }
  });
  const double analyseSeconds = SecondsSince(clock);

  clock = std::chrono::steady_clock::now();
  const std::vector<AxisSample> columns = SampleAxis(W, level);
  const std::vector<AxisSample> rows = SampleAxis(H, level);
  const std::vector<AlphaSample> alphaColumns = SampleAlphaAxis(W, w);
  const std::vector<AlphaSample> alphaRows = SampleAlphaAxis(H, h);
  const RowContext ctx{level.table.data(), static_cast<int>(level.d), table.gain, table.offset, gridWidth};

  RgbaImage out;
  out.width = W;
  out.height = H;
  out.pixels.resize(static_cast<std::size_t>(W) * H * 4);
  ParallelFor(H, workers, [&](std::int64_t begin, std::int64_t end) {
    for (std::int64_t Y = begin; Y < end; ++Y) {
      const AxisSample& sy = rows[static_cast<std::size_t>(Y)];
      const AlphaSample& ay = alphaRows[static_cast<std::size_t>(Y)];
      const float* alphaLo = planes.alpha.data() + static_cast<std::size_t>(ay.lo) * w;
      const float* alphaHi = planes.alpha.data() + static_cast<std::size_t>(ay.hi) * w;
      std::uint8_t* px = out.pixels.data() + static_cast<std::size_t>(Y) * W * 4;
      for (int X = 0; X < W; ++X, px += 4) {
        const AlphaSample& ax = alphaColumns[static_cast<std::size_t>(X)];
        const float top = alphaLo[ax.lo] * (1 - ax.frac) + alphaLo[ax.hi] * ax.frac;
        const float bottom = alphaHi[ax.lo] * (1 - ax.frac) + alphaHi[ax.hi] * ax.frac;
        const float alpha = std::clamp(top * (1 - ay.frac) + bottom * ay.frac, 0.0f, 1.0f);
        const double a8 = std::nearbyint(alpha * 255.0f);
        if (a8 <= 0) {
          std::memset(px, 0, 4);
          continue;
        }
        const AxisSample& sx = columns[static_cast<std::size_t>(X)];
        const double luma = std::clamp(PlaneValue(ctx, grids.data(), sx, sy), 0.0, 1.0);
        const double p1 = PlaneValue(ctx, grids.data() + gridSize, sx, sy);
        const double p2 = PlaneValue(ctx, grids.data() + 2 * gridSize, sx, sy);
        const double colour[3] = {luma + p2, luma - (p1 + p2) / 2, luma + p1};
        for (int c = 0; c < 3; ++c) {
          const double pm = std::nearbyint(alpha * std::clamp(colour[c], 0.0, 1.0) * 255);
          px[c] = static_cast<std::uint8_t>(std::min(255.0, std::nearbyint(pm * 255 / a8)));
        }
        px[3] = static_cast<std::uint8_t>(a8);
      }
    }
  });
  if (options.timing != nullptr) {
    options.timing->convertSeconds = convertSeconds;
    options.timing->analyseSeconds = analyseSeconds;
    options.timing->rowsSeconds = SecondsSince(clock);
    options.timing->workers = workers;
  }
  return out;
}

RgbaImage UpscaleInBands(const RgbaImage& image, const NpxdTable& table, const UpscaleOptions& options) {
  CheckImage(image);
  const int w = image.width, h = image.height;
  if (std::int64_t{w} * h <= kUpscaleWholeLimit) return UpscaleRgba2x(image, table, options);

  constexpr int kContext = 3;
  const int W = w * kScale;
  RgbaImage out;
  out.width = W;
  out.height = h * kScale;
  out.pixels.resize(static_cast<std::size_t>(W) * out.height * 4);
  UpscaleTiming total;
  UpscaleTiming bandTiming;
  UpscaleOptions bandOptions = options;
  if (options.timing != nullptr) bandOptions.timing = &bandTiming;

  RgbaImage tile;
  for (int y0 = 0; y0 < h; y0 += kUpscaleBand) {
    const int y1 = std::min(y0 + kUpscaleBand, h);
    const int ty0 = std::max(y0 - kContext, 0), ty1 = std::min(y1 + kContext, h);
    for (int x0 = 0; x0 < w; x0 += kUpscaleBand) {
      const int x1 = std::min(x0 + kUpscaleBand, w);
      const int tx0 = std::max(x0 - kContext, 0), tx1 = std::min(x1 + kContext, w);
      tile.width = tx1 - tx0;
      tile.height = ty1 - ty0;
      tile.pixels.resize(static_cast<std::size_t>(tile.width) * tile.height * 4);
      for (int y = ty0; y < ty1; ++y)
        std::memcpy(tile.pixels.data() + static_cast<std::size_t>(y - ty0) * tile.width * 4,
                    image.pixels.data() + (static_cast<std::size_t>(y) * w + tx0) * 4,
                    static_cast<std::size_t>(tile.width) * 4);
      const RgbaImage up = UpscaleRgba2x(tile, table, bandOptions);
      // Only the tile's own pixels are kept: their neighbourhoods lie inside
      // the context, so they equal what the whole picture gives.
      const std::size_t ownBytes = static_cast<std::size_t>(x1 - x0) * kScale * 4;
      for (int y = kScale * y0; y < kScale * y1; ++y)
        std::memcpy(out.pixels.data() + (static_cast<std::size_t>(y) * W + kScale * x0) * 4,
                    up.pixels.data() + (static_cast<std::size_t>(y - kScale * ty0) * up.width +
                                        kScale * (x0 - tx0)) * 4,
                    ownBytes);
      total.convertSeconds += bandTiming.convertSeconds;
      total.analyseSeconds += bandTiming.analyseSeconds;
      total.rowsSeconds += bandTiming.rowsSeconds;
      total.workers = bandTiming.workers;
    }
  }
  if (options.timing != nullptr) *options.timing = total;
  return out;
}

}  // namespace upscale
