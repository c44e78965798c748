// Learns the upscaler's NPXD lookup table from pictures and their half-size
// copies, and writes the held-out pictures its quality is measured on.
//
//   npxdtrain table <out.npxd> <pictures> <font file>... [--photos <picture file>...]
//   npxdtrain heldout <folder> <pictures> <font file>...
//
// The table maps each 3 x 3 shape code of the half-size picture to the
// sixteen full-size values around its centre pixel (in units of the
// neighbourhood's range above its minimum). It learns from rendered
// pictures and from the photographs and artwork named after --photos (PNG
// or JPEG files).
//
// The upscaler's output is linear in the table: every full-size value is
// the blend of four cells' bases plus their ranges times one table value
// each. So the table is fitted end to end, by least squares of the actual
// output over every full-size value of every training picture, solved by
// conjugate gradients. It is fitted twice: first to what a Lanczos (3-lobe)
// enlargement gives, which makes the closest the table comes to the plain
// resize; then to the full-size pictures themselves, each value pulled
// towards that first fit with the weight of kPull of its own observations.
// A code seen fewer than kMinEvidence times keeps what the fit to Lanczos
// gives it (the mean Lanczos enlargement, when seen fewer than
// kLanczosMinEvidence times): with too little evidence the table gives what
// the plain resize would, as near as the table can.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Pictures.h"
#include "platform/ImageCodec.h"
#include "upscale/NpxdCells.h"
#include "upscale/NpxdTable.h"

namespace {

using npxdtrain::PictureKind;
using npxdtrain::Random;
using upscale::NpxdCell;

// Header values of the table written. Values v of the table span
// -2.5..3.5 of a neighbourhood's range: the fit leaves all but about one
// in four thousand inside, and those are clamped.
constexpr double kQuantisationScale = 4.0;
constexpr double kDetailThreshold = 1.0 / 255;
constexpr float kGain = 6.0f;
constexpr float kOffset = -2.5f;
constexpr int kTrainingSize = 512;
constexpr int kHeldOutSize = 256;
constexpr std::uint64_t kTrainingSeed = 1;
constexpr std::uint64_t kHeldOutSeed = 1'000'003;
// Cells of a code before the fit to the full-size pictures learns it, and
// before the fit to Lanczos does: below that a code keeps the values of the
// mean Lanczos enlargement, up to kMinEvidence the fit to Lanczos.
constexpr double kMinEvidence = 24;
constexpr double kLanczosMinEvidence = 4;
// The fits: iterations, and the pull towards where each starts in
// observations' worth. The first fit is barely pulled; the second keeps
// close to the first: pulled harder it forgoes what the full-size pictures
// teach, less hard it learns their sharpening, which costs photographs.
constexpr int kLanczosIterations = 15;
constexpr double kLanczosPull = 1;
constexpr int kIterations = 10;
constexpr double kPull = 1024;
constexpr int kThreads = 2;

// Sixteen values per code: rows then columns of the output positions 1..4
// of the level's 6 x 6 grid (b = 2).
constexpr std::size_t kPositions = 16;
constexpr std::size_t kEntries = std::size_t{upscale::kNpxdCodeCount} * kPositions;

PictureKind KindOf(int index) {
  static const PictureKind kinds[] = {PictureKind::Text, PictureKind::Text, PictureKind::Drawing,
                                      PictureKind::Mixed, PictureKind::Text, PictureKind::Gradient};
  return kinds[index % 6];
}

// The smooth guess for a code: the quantised neighbourhood (levels 0..3 as
// 0, 1/3, 2/3, 1) interpolated bilinearly at the output positions, which
// lie at 0.75, 1.25, 1.75 and 2.25 pixels into the neighbourhood.
void SmoothGuess(std::uint32_t code, double out[kPositions]) {
  double q[9];
  for (int n = 0; n < 9; ++n) q[n] = ((code >> (2 * n)) & 3) / 3.0;
  const double at[4] = {0.75, 1.25, 1.75, 2.25};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      const double u = at[c] - 0.5, v = at[r] - 0.5;  // in pixel-centre units
      const int iu = std::min(1, static_cast<int>(u)), iv = std::min(1, static_cast<int>(v));
      const double fu = u - iu, fv = v - iv;
      auto Q = [&](int x, int y) { return q[y * 3 + x]; };
      out[r * 4 + c] = (Q(iu, iv) * (1 - fu) + Q(iu + 1, iv) * fu) * (1 - fv) +
                       (Q(iu, iv + 1) * (1 - fu) + Q(iu + 1, iv + 1) * fu) * fv;
    }
}


// A w x h plane enlarged to 2w x 2h by a Lanczos (3-lobe) kernel, edges
// clamped, each output the normalised sum of its six taps per axis.
std::vector<double> LanczosDouble(const std::vector<double>& plane, int w, int h) {
  struct Taps {
    int at[6];
    double weight[6];
  };
  auto taps = [](int outputs, int inputs) {
    std::vector<Taps> all(static_cast<std::size_t>(outputs));
    for (int i = 0; i < outputs; ++i) {
      const double s = (i + 0.5) / 2 - 0.5;
      const int s0 = static_cast<int>(std::floor(s));
      double total = 0;
      for (int k = 0; k < 6; ++k) {
        all[i].at[k] = std::clamp(s0 - 2 + k, 0, inputs - 1);
        all[i].weight[k] = upscale::Lanczos3(s - (s0 - 2 + k));
        total += all[i].weight[k];
      }
      for (double& weight : all[i].weight) weight /= total;
    }
    return all;
  };
  const std::vector<Taps> tx = taps(2 * w, w), ty = taps(2 * h, h);
  std::vector<double> wide(static_cast<std::size_t>(2 * w) * h);
  for (int y = 0; y < h; ++y)
    for (int X = 0; X < 2 * w; ++X) {
      double sum = 0;
      for (int k = 0; k < 6; ++k) sum += tx[X].weight[k] * plane[static_cast<std::size_t>(y) * w + tx[X].at[k]];
      wide[static_cast<std::size_t>(y) * 2 * w + X] = sum;
    }
  std::vector<double> out(static_cast<std::size_t>(2 * w) * 2 * h);
  for (int Y = 0; Y < 2 * h; ++Y)
    for (int X = 0; X < 2 * w; ++X) {
      double sum = 0;
      for (int k = 0; k < 6; ++k) sum += ty[Y].weight[k] * wide[static_cast<std::size_t>(ty[Y].at[k]) * 2 * w + X];
      out[static_cast<std::size_t>(Y) * 2 * w + X] = sum;
    }
  return out;
}

// The cells and positions one full-size coordinate draws on: along each
// axis two cells (grid index) with their position (0..3) and weight.
struct Axis {
  int cell[2], position[2];
  double weight[2];
};

Axis AxisOf(int i) {
  const int a = i / 2;
  Axis axis;
  if (i % 2 == 0) {  // a quarter into source pixel a
    axis.cell[0] = a;      // neighbourhood starting at a - 2
    axis.position[0] = 3;  // output index 4 of the grid
    axis.cell[1] = a + 1;
    axis.position[1] = 1;
    axis.weight[0] = 0.25;
    axis.weight[1] = 0.75;
  } else {
    axis.cell[0] = a + 1;
    axis.position[0] = 2;
    axis.cell[1] = a + 2;
    axis.position[1] = 0;
    axis.weight[0] = 0.75;
    axis.weight[1] = 0.25;
  }
  return axis;
}

// One plane of one training picture as the fit sees it: the cells of the
// half-size copy (code, and range, 0 for a flat cell) and, for every
// full-size value, what the fit aims at less the blend of the four cells'
// bases, which the table does not change.
struct PlaneData {
  int w = 0, h = 0;  // half size
  double weight = 1;
  std::vector<std::uint32_t> code;
  std::vector<float> range;
  std::vector<float> target;
};

// The weight of each plane's error: an error e in Y changes R, G and B by
// e each, one in P1 or P2 moves B or R by e and G by e / 2, so these weights
// make the plane error close to the error in R, G and B.
constexpr double kPlaneWeights[3] = {3.0, 1.25, 1.25};

enum class Aim { Lanczos, FullSize };

// Sums over the training pictures, kept across the two fits: per entry the
// Lanczos enlargements' values and their weights, per code the cells seen.
struct Evidence {
  std::vector<double> lanczos = std::vector<double>(kEntries);
  std::vector<double> lanczosWeight = std::vector<double>(kEntries);
  std::vector<double> count = std::vector<double>(upscale::kNpxdCodeCount);
};


void AddPicture(const platform::RasterImage& picture, Aim aim, std::vector<PlaneData>& out, Evidence* evidence) {
  const platform::RasterImage half = upscale::HalveBox(picture);
  const upscale::UpscalePlanes small = upscale::SplitPlanes(half);
  const upscale::UpscalePlanes large = upscale::SplitPlanes(picture);
  const int w = half.width, h = half.height, gw = w + 3, W = 2 * w;
  const std::vector<double>* halves[3] = {&small.y, &small.p1, &small.p2};
  const std::vector<double>* fulls[3] = {&large.y, &large.p1, &large.p2};
  std::vector<NpxdCell> cells(static_cast<std::size_t>(gw) * (h + 3));
  for (int p = 0; p < 3; ++p) {
    upscale::AnalyseGridRows(halves[p]->data(), 0, w, h, kQuantisationScale, kDetailThreshold, cells.data(), 0,
                             h + 3);
    const std::vector<double> lanczos = LanczosDouble(*halves[p], w, h);
    PlaneData d;
    d.w = w;
    d.h = h;
    d.weight = kPlaneWeights[p];
    d.code.resize(cells.size());
    d.range.resize(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      d.code[i] = cells[i].detailed ? cells[i].code : 0;
      d.range[i] = cells[i].detailed ? static_cast<float>(cells[i].range) : 0.0f;
    }
    d.target.resize(static_cast<std::size_t>(W) * 2 * h);
    for (int Y = 0; Y < 2 * h; ++Y) {
      const Axis ay = AxisOf(Y);
      for (int X = 0; X < W; ++X) {
        const Axis ax = AxisOf(X);
        const std::size_t at = static_cast<std::size_t>(Y) * W + X;
        double base = 0;
        for (int k = 0; k < 4; ++k) {
          const int dx = k & 1, dy = k >> 1;
          const NpxdCell& cell = cells[static_cast<std::size_t>(ay.cell[dy]) * gw + ax.cell[dx]];
          const double weight = ax.weight[dx] * ay.weight[dy];
          base += weight * cell.base;
          if (evidence != nullptr && cell.detailed) {
            // The entry's Lanczos value in the cell's units, weighted by
            // the square of what it contributes.
            const std::size_t e = cell.code * kPositions + ay.position[dy] * 4 + ax.position[dx];
            const double c = weight * cell.range;
            evidence->lanczos[e] += c * (lanczos[at] - cell.base);
            evidence->lanczosWeight[e] += c * cell.range;
          }
        }
        d.target[at] = static_cast<float>((aim == Aim::Lanczos ? lanczos[at] : (*fulls[p])[at]) - base);
      }
    }
    if (evidence != nullptr)
      for (int gy = 2; gy < h; ++gy)
        for (int gx = 2; gx < w; ++gx) {
          const NpxdCell& cell = cells[static_cast<std::size_t>(gy) * gw + gx];
          if (cell.detailed) evidence->count[cell.code] += 1;
        }
    out.push_back(std::move(d));
  }
  // Each picture weighs by the inverse of the squared error a Lanczos
  // enlargement makes on it (plus (1 / 255)^2 per value), so that each
  // counts by how far the table falls behind the plain resize in dB, not by
  // its contrast: else the pictures of strong edges would outweigh the
  // smooth ones.
  const platform::RasterImage plain = upscale::LanczosDouble(half);
  double squared = 0;
  for (int y = 0; y < plain.height; ++y)
    for (int x = 0; x < plain.width; ++x)
      for (int c = 0; c < 3; ++c) {
        const double e = (plain.pixels[(static_cast<std::size_t>(y) * plain.width + x) * 4 + c] -
                          picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 4 + c]) /
                         255.0;
        squared += e * e;
      }
  const double meanSquared = squared / (3.0 * plain.width * plain.height) + 1.0 / (255 * 255);
  for (std::size_t i = out.size() - 3; i < out.size(); ++i) out[i].weight /= meanSquared;
}

// Over planes [begin, end): q += A^T W A p when p is given, diag += the
// diagonal of A^T W A and rhs += A^T W t when asked; A maps the table to
// the planes' output less the bases, t is the planes' targets and W their
// weights.
void Accumulate(const std::vector<PlaneData>& planes, std::size_t begin, std::size_t end, const double* p,
                double* q, double* diag, double* rhs) {
  for (std::size_t i = begin; i < end; ++i) {
    const PlaneData& d = planes[i];
    const int W = 2 * d.w, gw = d.w + 3;
    for (int Y = 0; Y < 2 * d.h; ++Y) {
      const Axis ay = AxisOf(Y);
      for (int X = 0; X < W; ++X) {
        const Axis ax = AxisOf(X);
        std::size_t entry[4];
        double c[4];
        double s = 0;
        for (int k = 0; k < 4; ++k) {
          const int dx = k & 1, dy = k >> 1;
          const std::size_t g = static_cast<std::size_t>(ay.cell[dy]) * gw + ax.cell[dx];
          c[k] = ax.weight[dx] * ay.weight[dy] * d.range[g];
          entry[k] = d.code[g] * kPositions + ay.position[dy] * 4 + ax.position[dx];
          if (p != nullptr) s += c[k] * p[entry[k]];
        }
        const double t = d.target[static_cast<std::size_t>(Y) * W + X];
        for (int k = 0; k < 4; ++k) {
          if (c[k] == 0) continue;
          const double wc = d.weight * c[k];
          if (p != nullptr) q[entry[k]] += wc * s;
          if (diag != nullptr) diag[entry[k]] += wc * c[k];
          if (rhs != nullptr) rhs[entry[k]] += wc * t;
        }
      }
    }
  }
}

// Accumulate over all planes on kThreads threads, each into arrays of its
// own, summed at the end; the outputs asked for are overwritten.
void AccumulateAll(const std::vector<PlaneData>& planes, const double* p, std::vector<double>* q,
                   std::vector<double>* diag, std::vector<double>* rhs) {
  std::vector<double> parts[kThreads][3];
  std::vector<double>* outs[3] = {q, diag, rhs};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    for (int o = 0; o < 3; ++o)
      if (outs[o] != nullptr) parts[t][o].assign(kEntries, 0.0);
    const std::size_t begin = planes.size() * t / kThreads, end = planes.size() * (t + 1) / kThreads;
    threads.emplace_back([&, t, begin, end] {
      auto at = [&](int o) { return outs[o] != nullptr ? parts[t][o].data() : nullptr; };
      Accumulate(planes, begin, end, p, at(0), at(1), at(2));
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int o = 0; o < 3; ++o) {
    if (outs[o] == nullptr) continue;
    outs[o]->assign(kEntries, 0.0);
    for (int t = 0; t < kThreads; ++t)
      for (std::size_t e = 0; e < kEntries; ++e) (*outs[o])[e] += parts[t][o][e];
  }
}

// The table values that minimise the weighted squared error of the
// upscaler's output against the planes' targets plus, per entry,
// pull x (mean squared contribution of one observation) x (v - prior)^2;
// entries of codes seen fewer than minEvidence times stay at the prior.
// Solved by conjugate gradients with the diagonal as preconditioner,
// starting from the prior.
std::vector<double> Fit(const std::vector<PlaneData>& planes, const Evidence& evidence,
                        const std::vector<double>& prior, double pull, double minEvidence, int iterations,
                        const char* what) {
  std::vector<double> diag, rhs, product;
  AccumulateAll(planes, nullptr, nullptr, &diag, &rhs);
  std::vector<double> lambda(kEntries);
  for (std::size_t e = 0; e < kEntries; ++e) {
    const double seen = evidence.count[e / kPositions];
    lambda[e] = seen < minEvidence ? 1e6 * (diag[e] + 1) : pull * diag[e] / seen;
    if (!(lambda[e] > 0)) lambda[e] = 1;  // an entry no output reads
  }
  std::vector<double> v = prior;
  AccumulateAll(planes, v.data(), &product, nullptr, nullptr);
  std::vector<double> r(kEntries), z(kEntries), p(kEntries);
  double rz = 0;
  for (std::size_t e = 0; e < kEntries; ++e) {
    r[e] = rhs[e] - product[e];  // the pull's term is 0 at the prior
    z[e] = r[e] / (diag[e] + lambda[e]);
    p[e] = z[e];
    rz += r[e] * z[e];
  }
  for (int it = 0; it < iterations; ++it) {
    AccumulateAll(planes, p.data(), &product, nullptr, nullptr);
    double pAp = 0;
    for (std::size_t e = 0; e < kEntries; ++e) {
      product[e] += lambda[e] * p[e];
      pAp += p[e] * product[e];
    }
    if (!(pAp > 0)) break;
    const double step = rz / pAp;
    double rzNext = 0, rr = 0;
    for (std::size_t e = 0; e < kEntries; ++e) {
      v[e] += step * p[e];
      r[e] -= step * product[e];
      z[e] = r[e] / (diag[e] + lambda[e]);
      rzNext += r[e] * z[e];
      rr += r[e] * r[e];
    }
    const double beta = rzNext / rz;
    rz = rzNext;
    for (std::size_t e = 0; e < kEntries; ++e) p[e] = z[e] + beta * p[e];
    std::fprintf(stderr, "npxdtrain: %s, iteration %d, residual %.4g\n", what, it + 1, std::sqrt(rr));
  }
  return v;
}

// The level's 6 x 6 grid per code: the fitted 4 x 4 in the middle, edge
// values copied outwards (the border is read only with weight 0).
std::vector<std::uint16_t> LevelTable(const std::vector<double>& values) {
  std::vector<std::uint16_t> table(static_cast<std::size_t>(upscale::kNpxdCodeCount) * 36);
  for (std::uint32_t code = 0; code < upscale::kNpxdCodeCount; ++code)
    for (int row = 0; row < 6; ++row)
      for (int col = 0; col < 6; ++col) {
        const int r = std::clamp(row - 1, 0, 3), c = std::clamp(col - 1, 0, 3);
        const double v = values[code * kPositions + r * 4 + c];
        const double t = (v - kOffset) / kGain;
        table[code * 36 + row * 6 + col] = static_cast<std::uint16_t>(std::lround(std::clamp(t, 0.0, 1.0) * 65535));
      }
  return table;
}

template <typename T>
void Put(std::vector<std::uint8_t>& out, T value) {
  std::uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));  // the file is little-endian, as is every machine we build on
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

std::vector<std::uint8_t> NpxdFile(const std::vector<std::uint16_t>& table, const std::string& note) {
  const std::uint64_t dataOffset = 64 + 48;
  const std::uint64_t dataSize = table.size() * 2;
  const std::uint64_t noteOffset = dataOffset + dataSize;
  const std::uint64_t chunkTable = noteOffset + (note.size() + 7) / 8 * 8;
  std::vector<std::uint8_t> out;
  out.insert(out.end(), {'N', 'P', 'X', 'D'});
  Put<std::uint32_t>(out, 1);   // version
  Put<std::uint32_t>(out, 64);  // header size
  Put<std::uint32_t>(out, 1);   // levels
  Put<std::uint32_t>(out, upscale::kNpxdCodeBits);
  Put<std::uint32_t>(out, 1);
  Put<double>(out, kQuantisationScale);
  Put<double>(out, kDetailThreshold);
  Put<float>(out, kGain);
  Put<float>(out, kOffset);
  Put<std::uint32_t>(out, 0);
  Put<std::uint32_t>(out, 1);  // chunks
  Put<std::uint64_t>(out, chunkTable);
  // The level: b = 2, c = 8, d = 6, e = 1.
  for (std::uint32_t v : {2u, 8u, 6u, 1u, 1u, 0u}) Put<std::uint32_t>(out, v);
  Put<std::uint64_t>(out, dataOffset);
  Put<std::uint64_t>(out, dataSize);
  Put<std::uint64_t>(out, 0);
  for (std::uint16_t v : table) Put<std::uint16_t>(out, v);
  out.insert(out.end(), note.begin(), note.end());
  out.resize(chunkTable, 0);
  out.insert(out.end(), {'I', 'N', 'F', 'O'});
  Put<std::uint32_t>(out, 0);
  Put<std::uint64_t>(out, noteOffset);
  Put<std::uint64_t>(out, note.size());
  Put<std::uint64_t>(out, 0);
  return out;
}

// Training picture `index`: the rendered ones first, then the photographs.
platform::RasterImage TrainingPicture(int index, const std::vector<std::string>& fonts,
                                      const std::vector<std::string>& photos, int rendered) {
  if (index < rendered) {
    Random random(kTrainingSeed * 7919 + static_cast<std::uint64_t>(index));
    return npxdtrain::RenderPicture(KindOf(index), kTrainingSize, kTrainingSize, fonts, random);
  }
  const std::string& path = photos[static_cast<std::size_t>(index - rendered)];
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  platform::DecodeResult decoded = platform::DecodeImage(bytes);
  if (!decoded.ok()) throw std::runtime_error(path + ": " + decoded.error);
  return std::move(decoded.image);
}

int Train(const std::filesystem::path& output, int rendered, const std::vector<std::string>& fonts,
          const std::vector<std::string>& photos) {
  const int pictures = rendered + static_cast<int>(photos.size());
  Evidence evidence;
  std::vector<double> values(kEntries);
  {
    std::vector<PlaneData> planes;
    for (int i = 0; i < pictures; ++i)
      AddPicture(TrainingPicture(i, fonts, photos, rendered), Aim::Lanczos, planes, &evidence);
    // Where the fit starts and where rare codes stay: the mean Lanczos
    // value of each entry, the smooth guess for an entry never seen.
    std::size_t seen = 0, learnt = 0;
    for (std::uint32_t code = 0; code < upscale::kNpxdCodeCount; ++code) {
      double guess[kPositions];
      SmoothGuess(code, guess);
      seen += evidence.count[code] > 0;
      learnt += evidence.count[code] >= kMinEvidence;
      for (std::size_t k = 0; k < kPositions; ++k) {
        const std::size_t e = code * kPositions + k;
        values[e] = evidence.lanczosWeight[e] > 0 ? evidence.lanczos[e] / evidence.lanczosWeight[e] : guess[k];
      }
    }
    std::fprintf(stderr, "npxdtrain: %zu of %u shape codes seen, %zu learnt\n", seen, upscale::kNpxdCodeCount,
                 learnt);
    values = Fit(planes, evidence, values, kLanczosPull, kLanczosMinEvidence, kLanczosIterations, "fit to Lanczos");
  }
  {
    std::vector<PlaneData> planes;
    for (int i = 0; i < pictures; ++i)
      AddPicture(TrainingPicture(i, fonts, photos, rendered), Aim::FullSize, planes, nullptr);
    values = Fit(planes, evidence, values, kPull, kMinEvidence, kIterations, "fit to the full-size pictures");
  }
  std::string note = "Trained by tools/npxdtrain from " + std::to_string(rendered) +
                     " pictures rendered with Cairo (text, line drawings, gradients) and " +
                     std::to_string(photos.size()) +
                     " crops of photographs and artwork from Debian's plasma-workspace-wallpapers, "
                     "gnome-backgrounds, ukui-wallpapers and lomiri-wallpapers (see tools/npxdtrain/PICTURES.md), "
                     "each with its 2x2 "
                     "box-filtered half-size copy: fitted by least squares to a Lanczos (3-lobe) enlargement, then "
                     "to the full-size pictures pulled towards that fit; codes seen fewer than " +
                     std::to_string(static_cast<int>(kMinEvidence)) +
                     " times give what the fit to Lanczos gives. Fonts:";
  for (const std::string& font : fonts) note += " " + std::filesystem::path(font).filename().string();
  note += ".";
  const std::vector<std::uint8_t> bytes = NpxdFile(LevelTable(values), note);
  upscale::ParseNpxdBytes(output.string(), bytes);  // refuse to write what the program would refuse
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + output.string());
  return 0;
}

int WriteHeldOut(const std::filesystem::path& folder, int pictures, const std::vector<std::string>& fonts) {
  std::filesystem::create_directories(folder);
  for (int i = 0; i < pictures; ++i) {
    Random random(kHeldOutSeed + static_cast<std::uint64_t>(i));
    const platform::RasterImage picture =
        npxdtrain::RenderPicture(KindOf(i), kHeldOutSize, kHeldOutSize, fonts, random);
    const platform::EncodeResult png = platform::EncodePng(picture);
    if (!png.ok()) throw std::runtime_error(png.error);
    const std::filesystem::path path = folder / ("heldout-" + std::to_string(i) + ".png");
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(png.bytes.data()), static_cast<std::streamsize>(png.bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: npxdtrain table <out.npxd> <pictures> <font file>... [--photos <picture file>...]\n"
                         "       npxdtrain heldout <folder> <pictures> <font file>...\n");
    return 2;
  }
  try {
    const std::string mode = argv[1];
    const int pictures = std::stoi(argv[3]);
    std::vector<std::string> fonts(argv + 4, argv + argc), photos;
    const auto split = std::find(fonts.begin(), fonts.end(), std::string("--photos"));
    if (split != fonts.end()) {
      photos.assign(split + 1, fonts.end());
      fonts.erase(split, fonts.end());
    }
    if (mode == "table") return Train(argv[2], pictures, fonts, photos);
    if (mode == "heldout") return WriteHeldOut(argv[2], pictures, fonts);
    std::fprintf(stderr, "npxdtrain: unknown mode %s\n", mode.c_str());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "npxdtrain: %s\n", error.what());
    return 1;
  }
}
