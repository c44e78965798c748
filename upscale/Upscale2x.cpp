// Doubles the size of a picture with the NPXD lookup table.
#include "upscale/Upscale2x.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "upscale/ParallelFor.h"

namespace upscale {
namespace {

constexpr int kScale = 2;
constexpr std::int64_t kPixelsPerWorker = 16384;  // source pixels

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

// One blended row of a plane for one of the two grid rows an output row
// reads: for every output column X, the first term of the vertical blend,
// s0 (1 - wx) + s1 wx, with s0 and s1 the samples of the two cells of that
// column in grid row `cells`, taken at the row's table position `dy`.
void BlendRow(const RowContext& ctx, const NpxdCell* cells, const std::vector<AxisSample>& columns,
              const AxisSample& sy, int dy, double* out) {
  const std::size_t count = columns.size();
  for (std::size_t X = 0; X < count; ++X) {
    const AxisSample& sx = columns[X];
    const double s0 = CellSample(ctx, cells[sx.cell[0]], sx, 0, sy, dy);
    const double s1 = CellSample(ctx, cells[sx.cell[1]], sx, 1, sy, dy);
    out[X] = s0 * (1 - sx.weight) + s1 * sx.weight;
  }
}

// When every table position falls on a table entry (no fraction on either
// axis, as for a level of b = 2), a sample is lut[entry] x mul + add, where
// lut[v] = (v / 257 / 255) x gain + offset is CellSample's arithmetic on the
// stored value v, and a flat cell takes mul = 0 and entry 0 of the table,
// which leaves its base (plane values are never -0, so base + 0 is base).
struct FlatCell {
  double mul, add;
  std::size_t entry;  // start of the cell's table entry
};

struct FlatColumn {
  int cell[2];
  int index[2];
  double keep, weight;  // 1 - wx and wx
};

// The four blended rows of one grid row, for the four table rows (offsets
// into an entry) that output rows read it at, in one pass so that each
// cell's table entry is fetched once.
void BlendRowsFlat(const std::uint16_t* table, const double* lut, const FlatCell* cells,
                   const std::vector<FlatColumn>& columns, const std::size_t rowOffsets[4], double* const out[4]) {
  const std::size_t count = columns.size();
  const FlatColumn* col = columns.data();
  for (std::size_t X = 0; X < count; ++X) {
    const FlatColumn& sx = col[X];
    const FlatCell& a = cells[sx.cell[0]];
    const FlatCell& b = cells[sx.cell[1]];
    const std::uint16_t* ea = table + a.entry + static_cast<std::size_t>(sx.index[0]);
    const std::uint16_t* eb = table + b.entry + static_cast<std::size_t>(sx.index[1]);
    for (int k = 0; k < 4; ++k) {
      const double s0 = lut[ea[rowOffsets[k]]] * a.mul + a.add;
      const double s1 = lut[eb[rowOffsets[k]]] * b.mul + b.add;
      out[k][X] = s0 * sx.keep + s1 * sx.weight;
    }
  }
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

// Rounds half to even, as nearbyint does in the default rounding mode, for
// 0 <= x < 2^52, without a library call: adding 2^52 leaves no fraction
// bits, and IEEE arithmetic (no fast-math here) keeps the sum from being
// folded away.
inline double RoundEven(double x) {
  constexpr double kShift = 0x1p52;
  return (x + kShift) - kShift;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

RgbaImage UpscaleRgba2x(const RgbaImage& image, const NpxdTable& table, const UpscaleOptions& options) {
  CheckImage(image);
  const NpxdLevel& level = table.FindLevel(kScale);
  const int w = image.width, h = image.height, W = w * kScale, H = h * kScale;
  // A thread is worth starting only for a share of some size: a band of a
  // narrow picture would otherwise spend more time starting threads than
  // working.
  const int requested = options.workers > 0 ? options.workers : ProcessorCount();
  const int workers = static_cast<int>(std::min<std::int64_t>(requested, 1 + std::int64_t{w} * h / kPixelsPerWorker));

  const int gridWidth = w + 3;
  const std::vector<AxisSample> columns = SampleAxis(W, level);
  const std::vector<AxisSample> rows = SampleAxis(H, level);
  const std::vector<AlphaSample> alphaColumns = SampleAlphaAxis(W, w);
  const std::vector<AlphaSample> alphaRows = SampleAlphaAxis(H, h);
  const RowContext ctx{level.table.data(), static_cast<int>(level.d), table.gain, table.offset, gridWidth};
  float alphaOf[256];
  for (int a = 0; a < 256; ++a) alphaOf[a] = a / 255.0f;

  // Table positions without a fraction take the flat path (see FlatCell).
  bool onEntries = true;
  for (const std::vector<AxisSample>* axis : {&columns, &rows})
    for (const AxisSample& sample : *axis) onEntries = onEntries && sample.frac[0] == 0 && sample.frac[1] == 0;
  // Output row Y reads grid row sy.cell[0] at table row sy.index[0] and grid
  // row sy.cell[1] at sy.index[1]; the table rows depend only on the parity
  // of Y, so a grid row is read at four table rows in all: kind 0 and 1 as
  // the upper row of an even and odd output row, 2 and 3 as the lower.
  for (std::size_t Y = 0; Y < rows.size(); ++Y)
    onEntries = onEntries && rows[Y].index[0] == rows[Y % 2].index[0] && rows[Y].index[1] == rows[Y % 2].index[1] &&
                rows[Y].cell[1] == rows[Y].cell[0] + 1;
  std::vector<double> lut;
  std::vector<FlatColumn> flatColumns;
  if (onEntries) {
    constexpr float kInv257 = 1.0f / 257;
    lut.resize(65536);
    for (std::size_t v = 0; v < lut.size(); ++v) {
      const float t00 = static_cast<float>(v) * kInv257;
      const double t = t00 / 255.0;
      lut[v] = t * ctx.gain + ctx.offset;
    }
    flatColumns.resize(columns.size());
    for (std::size_t X = 0; X < columns.size(); ++X) {
      const AxisSample& sx = columns[X];
      flatColumns[X] = {{sx.cell[0], sx.cell[1]}, {sx.index[0], sx.index[1]}, 1 - sx.weight, sx.weight};
    }
  }
  const std::size_t entrySize = std::size_t{level.d} * level.d;

  // Source rows whose pixels are all opaque.
  std::vector<char> opaqueRow(static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* px = image.pixels.data() + static_cast<std::size_t>(y) * w * 4;
    bool opaque = true;
    for (int x = 0; x < w; ++x) opaque = opaque && px[4 * x + 3] == 255;
    opaqueRow[static_cast<std::size_t>(y)] = opaque;
  }

  RgbaImage out;
  out.width = W;
  out.height = H;
  out.pixels.resize(static_cast<std::size_t>(W) * H * 4);
  std::mutex timingLock;
  UpscaleTiming timing;
  timing.workers = workers;

  // Each part takes a run of source rows and makes their output rows, chunk
  // by chunk: the chunk's plane rows and cell rows (with the two rows of
  // cells below it that its last output rows blend in) live in buffers of
  // the part that are reused, so the working memory is a few rows per
  // worker, not planes and grids of the whole picture.
  ParallelFor(h, workers, [&](std::int64_t begin, std::int64_t end) {
    constexpr int kChunk = 32;  // source rows
    const std::size_t planeCapacity = static_cast<std::size_t>(kChunk + 5) * w;
    const std::size_t gridCapacity = static_cast<std::size_t>(kChunk + 3) * gridWidth;
    const std::unique_ptr<double[]> planeBuffer(new double[3 * planeCapacity]);
    // The flat path needs one grid row at a time, converted into flatRow.
    const std::unique_ptr<NpxdCell[]> gridBuffer(new NpxdCell[onEntries ? gridWidth : 3 * gridCapacity]);
    const std::unique_ptr<FlatCell[]> flatRow(onEntries ? new FlatCell[gridWidth] : nullptr);
    // The two blended rows (upper and lower grid row) of each plane for the
    // output row being made.
    const std::unique_ptr<double[]> blendBuffer(new double[6 * static_cast<std::size_t>(W)]);
    // On the flat path, the four blended rows of each plane for the last
    // three grid rows made, by grid row modulo 3.
    const std::size_t ringRow = onEntries ? static_cast<std::size_t>(W) : 0;
    const std::unique_ptr<double[]> ringBuffer(new double[3 * 3 * 4 * ringRow]);
    auto ring = [&](int gridRow, int p, int kind) {
      return ringBuffer.get() + ((static_cast<std::size_t>(gridRow % 3) * 3 + p) * 4 + kind) * ringRow;
    };
    std::size_t rowOffsets[4] = {};
    if (onEntries)
      for (int kind = 0; kind < 4; ++kind)
        rowOffsets[kind] = static_cast<std::size_t>(rows[static_cast<std::size_t>(kind % 2)].index[kind / 2]) * level.d;
    double* planes[3] = {planeBuffer.get(), planeBuffer.get() + planeCapacity, planeBuffer.get() + 2 * planeCapacity};
    NpxdCell* grids[3] = {gridBuffer.get(), gridBuffer.get(), gridBuffer.get()};
    if (!onEntries)
      for (int p = 1; p < 3; ++p) grids[p] = gridBuffer.get() + p * gridCapacity;
    double* upper[3];
    double* lower[3];
    for (int p = 0; p < 3; ++p) {
      upper[p] = blendBuffer.get() + static_cast<std::size_t>(2 * p) * W;
      lower[p] = upper[p] + W;
    }
    UpscaleTiming spent;
    for (int sa = static_cast<int>(begin); sa < end; sa += kChunk) {
      if (options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed)) break;
      const int sb = static_cast<int>(std::min<std::int64_t>(sa + kChunk, end));
      // Output rows 2 sa .. 2 sb - 1 blend grid rows sa .. sb + 2, which
      // read source rows sa - 2 .. sb + 2 clamped into the picture.
      const int g0 = sa, g1 = sb + 3;
      const int r0 = std::max(g0 - 2, 0), r1 = std::min(g1 - 1, h - 1) + 1;
      auto clock = std::chrono::steady_clock::now();
      SplitPlaneRows(image, r0, r1, planes[0], planes[1], planes[2]);
      spent.convertSeconds += SecondsSince(clock);

      // The flat path analyses each grid row just before blending it, so
      // that its cells are still in the cache; the other path analyses the
      // chunk's grid rows first.
      clock = std::chrono::steady_clock::now();
      if (!onEntries)
        for (int p = 0; p < 3; ++p)
          AnalyseGridRows(planes[p], r0, w, h, table.quantisationScale, table.detailThreshold, grids[p], g0, g1);
      const double analysing = SecondsSince(clock);
      double analysingInRows = 0;

      clock = std::chrono::steady_clock::now();
      int blendedTo = g0 - 1;  // last grid row in the ring
      for (int Y = kScale * sa; Y < kScale * sb; ++Y) {
        if (options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed)) break;
        const AxisSample& sy = rows[static_cast<std::size_t>(Y)];
        if (onEntries) {
          for (; blendedTo < sy.cell[1]; ++blendedTo) {
            const int g = blendedTo + 1;
            for (int p = 0; p < 3; ++p) {
              const auto analyseClock = std::chrono::steady_clock::now();
              AnalyseGridRows(planes[p], r0, w, h, table.quantisationScale, table.detailThreshold, grids[0], g, g + 1);
              for (int i = 0; i < gridWidth; ++i) {
                const NpxdCell& cell = grids[0][i];
                flatRow[i].mul = cell.detailed ? cell.range : 0.0;
                flatRow[i].add = cell.base;
                flatRow[i].entry = cell.detailed ? cell.code * entrySize : 0;
              }
              analysingInRows += SecondsSince(analyseClock);
              double* const blended[4] = {ring(g, p, 0), ring(g, p, 1), ring(g, p, 2), ring(g, p, 3)};
              BlendRowsFlat(ctx.table, lut.data(), flatRow.get(), flatColumns, rowOffsets, blended);
            }
          }
          for (int p = 0; p < 3; ++p) {
            upper[p] = ring(sy.cell[0], p, Y % 2);
            lower[p] = ring(sy.cell[1], p, 2 + Y % 2);
          }
        } else {
          for (int p = 0; p < 3; ++p) {
            BlendRow(ctx, grids[p] + static_cast<std::size_t>(sy.cell[0] - g0) * gridWidth, columns, sy, 0, upper[p]);
            BlendRow(ctx, grids[p] + static_cast<std::size_t>(sy.cell[1] - g0) * gridWidth, columns, sy, 1, lower[p]);
          }
        }
        const double keepY = 1 - sy.weight, weightY = sy.weight;
        const AlphaSample& ay = alphaRows[static_cast<std::size_t>(Y)];
        const std::uint8_t* alphaLo = image.pixels.data() + static_cast<std::size_t>(ay.lo) * w * 4 + 3;
        const std::uint8_t* alphaHi = image.pixels.data() + static_cast<std::size_t>(ay.hi) * w * 4 + 3;
        std::uint8_t* px = out.pixels.data() + static_cast<std::size_t>(Y) * W * 4;
        if (opaqueRow[static_cast<std::size_t>(ay.lo)] && opaqueRow[static_cast<std::size_t>(ay.hi)]) {
          // Both source rows opaque: every blend of alpha 1 with weights
          // summing to 1 is exactly 1, so alpha is 1 and a8 is 255, and the
          // general formula below reduces to this.
          for (int X = 0; X < W; ++X, px += 4) {
            const double luma = std::clamp(upper[0][X] * keepY + lower[0][X] * weightY, 0.0, 1.0);
            const double p1 = upper[1][X] * keepY + lower[1][X] * weightY;
            const double p2 = upper[2][X] * keepY + lower[2][X] * weightY;
            const double colour[3] = {luma + p2, luma - (p1 + p2) / 2, luma + p1};
            for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>(RoundEven(std::clamp(colour[c], 0.0, 1.0) * 255));
            px[3] = 255;
          }
          continue;
        }
        for (int X = 0; X < W; ++X, px += 4) {
          const AlphaSample& ax = alphaColumns[static_cast<std::size_t>(X)];
          const float top = alphaOf[alphaLo[4 * ax.lo]] * (1 - ax.frac) + alphaOf[alphaLo[4 * ax.hi]] * ax.frac;
          const float bottom = alphaOf[alphaHi[4 * ax.lo]] * (1 - ax.frac) + alphaOf[alphaHi[4 * ax.hi]] * ax.frac;
          const float alpha = std::clamp(top * (1 - ay.frac) + bottom * ay.frac, 0.0f, 1.0f);
          const double a8 = RoundEven(alpha * 255.0f);
          if (a8 <= 0) {
            std::memset(px, 0, 4);
            continue;
          }
          const double luma = std::clamp(upper[0][X] * keepY + lower[0][X] * weightY, 0.0, 1.0);
          const double p1 = upper[1][X] * keepY + lower[1][X] * weightY;
          const double p2 = upper[2][X] * keepY + lower[2][X] * weightY;
          const double colour[3] = {luma + p2, luma - (p1 + p2) / 2, luma + p1};
          if (a8 == 255) {
            // pm x 255 / 255 is exactly pm, a whole number in 0..255.
            for (int c = 0; c < 3; ++c)
              px[c] = static_cast<std::uint8_t>(RoundEven(alpha * std::clamp(colour[c], 0.0, 1.0) * 255));
          } else {
            for (int c = 0; c < 3; ++c) {
              const double pm = RoundEven(alpha * std::clamp(colour[c], 0.0, 1.0) * 255);
              px[c] = static_cast<std::uint8_t>(std::min(255.0, RoundEven(pm * 255 / a8)));
            }
          }
          px[3] = static_cast<std::uint8_t>(a8);
        }
      }
      spent.rowsSeconds += SecondsSince(clock) - analysingInRows;
      spent.analyseSeconds += analysing + analysingInRows;
    }
    const std::lock_guard<std::mutex> lock(timingLock);
    timing.convertSeconds += spent.convertSeconds;
    timing.analyseSeconds += spent.analyseSeconds;
    timing.rowsSeconds += spent.rowsSeconds;
  });
  if (options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed)) throw UpscaleCancelled();
  if (options.timing != nullptr) *options.timing = timing;
  return out;
}

RgbaImage UpscaleInBands(const RgbaImage& image, const NpxdTable& table, const UpscaleOptions& options,
                         const UpscaleTiling& tiling) {
  CheckImage(image);
  const int w = image.width, h = image.height;
  if (std::int64_t{w} * h <= tiling.wholeLimit || tiling.band < 1) return UpscaleRgba2x(image, table, options);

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
  for (int y0 = 0; y0 < h; y0 += tiling.band) {
    const int y1 = y0 + std::min(tiling.band, h - y0);
    const int ty0 = std::max(y0 - kContext, 0), ty1 = std::min(y1 + kContext, h);
    for (int x0 = 0; x0 < w; x0 += tiling.band) {
      const int x1 = x0 + std::min(tiling.band, w - x0);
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
