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
// or JPEG files). It starts from the mean of what the training pictures
// show for each code, pulled towards what a Lanczos (3-lobe) enlargement
// gives for that code where the code was seen rarely, and is then refined
// against the upscaler's actual output, in which every pixel blends the
// guesses of four cells. A code seen fewer than kMinEvidence times keeps
// the Lanczos values throughout: with too little evidence the table gives
// what the plain resize would.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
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
// -0.25..1.25 of a neighbourhood's range, leaving room to overshoot edges.
constexpr double kQuantisationScale = 4.0;
constexpr double kDetailThreshold = 1.0 / 255;
constexpr float kGain = 1.5f;
constexpr float kOffset = -0.25f;
constexpr int kTrainingSize = 512;
constexpr int kHeldOutSize = 256;
constexpr std::uint64_t kTrainingSeed = 1;
constexpr std::uint64_t kHeldOutSeed = 1'000'003;
constexpr int kRefinePasses = 4;
constexpr double kPriorWeight = 4.0;  // samples' worth of trust in the smooth guess
constexpr double kDamping = 0.6;
constexpr double kRidge = 0.02;
constexpr double kMinEvidence = 24;  // cells of a code before it is learnt

// Sixteen values per code: rows then columns of the output positions 1..4
// of the level's 6 x 6 grid (b = 2).
constexpr std::size_t kPositions = 16;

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

// Lanczos (3-lobe) kernel.
double Lanczos3(double x) {
  x = std::abs(x);
  if (x < 1e-9) return 1;
  if (x >= 3) return 0;
  constexpr double kPi = 3.14159265358979323846;
  const double px = kPi * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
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
        all[i].weight[k] = Lanczos3(s - (s0 - 2 + k));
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

// One training picture as the learner sees it: for each plane, the cells of
// the half-size copy, the full-size values and the Lanczos enlargement of
// the half-size copy.
struct Sample {
  int w = 0, h = 0;  // half size
  std::vector<NpxdCell> cells[3];
  std::vector<double> full[3];
  std::vector<double> lanczos[3];
};

Sample SampleOf(const platform::RasterImage& picture) {
  const platform::RasterImage half = upscale::HalveBox(picture);
  const upscale::UpscalePlanes small = upscale::SplitPlanes(half);
  upscale::UpscalePlanes large = upscale::SplitPlanes(picture);
  Sample sample;
  sample.w = half.width;
  sample.h = half.height;
  const double* planes[3] = {small.y.data(), small.p1.data(), small.p2.data()};
  std::vector<double>* fulls[3] = {&large.y, &large.p1, &large.p2};
  for (int p = 0; p < 3; ++p) {
    sample.cells[p].resize(static_cast<std::size_t>(sample.w + 3) * (sample.h + 3));
    upscale::AnalyseGridRows(planes[p], 0, sample.w, sample.h, kQuantisationScale, kDetailThreshold,
                             sample.cells[p].data(), 0, sample.h + 3);
    sample.full[p] = std::move(*fulls[p]);
  }
  const std::vector<double>* halves[3] = {&small.y, &small.p1, &small.p2};
  for (int p = 0; p < 3; ++p) sample.lanczos[p] = LanczosDouble(*halves[p], sample.w, sample.h);
  return sample;
}

// Training picture `index`: the rendered ones first, then the photographs.
Sample MakeSample(int index, const std::vector<std::string>& fonts, const std::vector<std::string>& photos,
                  int rendered) {
  if (index < rendered) {
    Random random(kTrainingSeed * 7919 + static_cast<std::uint64_t>(index));
    return SampleOf(npxdtrain::RenderPicture(KindOf(index), kTrainingSize, kTrainingSize, fonts, random));
  }
  const std::string& path = photos[static_cast<std::size_t>(index - rendered)];
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  platform::DecodeResult decoded = platform::DecodeImage(bytes);
  if (!decoded.ok()) throw std::runtime_error(path + ": " + decoded.error);
  return SampleOf(decoded.image);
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

class Learner {
 public:
  Learner()
      : values_(upscale::kNpxdCodeCount * kPositions),
        sum_(values_.size()),
        weight_(values_.size()),
        lanczos_(values_.size()),
        count_(upscale::kNpxdCodeCount),
        learnt_(upscale::kNpxdCodeCount) {}

  // Pass 0: each cell's sixteen positions against the full-size picture.
  void AddMeans(const Sample& s) {
    const int gw = s.w + 3;
    for (int p = 0; p < 3; ++p)
      for (int gy = 2; gy < s.h; ++gy)
        for (int gx = 2; gx < s.w; ++gx) {
          const NpxdCell& cell = s.cells[p][static_cast<std::size_t>(gy) * gw + gx];
          if (!cell.detailed) continue;
          const int x = gx - 2, y = gy - 2;  // neighbourhood origin
          for (int r = 0, k = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c, ++k) {
              const double target =
                  s.full[p][static_cast<std::size_t>(2 * y + r + 1) * (2 * s.w) + 2 * x + c + 1];
              const std::size_t at = cell.code * kPositions + r * 4 + c;
              const double plain =
                  s.lanczos[p][static_cast<std::size_t>(2 * y + r + 1) * (2 * s.w) + 2 * x + c + 1];
              // Weighted by the range squared, the weight of the cell's
              // error in plane units.
              sum_[at] += (target - cell.base) * cell.range;
              lanczos_[at] += (plain - cell.base) * cell.range;
              weight_[at] += cell.range * cell.range;
              count_[at / kPositions] += k == 0;
            }
        }
  }

  void FinishMeans() {
    double guess[kPositions];
    std::size_t seen = 0, learnt = 0;
    for (std::uint32_t code = 0; code < upscale::kNpxdCodeCount; ++code) {
      const double count = count_[code];
      const double squares = weight_[code * kPositions];
      const double prior = kPriorWeight * squares / std::max(count, 1.0);  // kPriorWeight cells' worth
      seen += count > 0;
      learnt_[code] = count >= kMinEvidence;
      learnt += learnt_[code];
      // What the plain resize gives for the code: the mean of its Lanczos
      // enlargements; for a code never seen, the smooth guess.
      SmoothGuess(code, guess);
      for (std::size_t k = 0; k < kPositions; ++k) {
        const std::size_t at = code * kPositions + k;
        if (count > 0) guess[k] = lanczos_[at] / squares;
        values_[at] = learnt_[code] ? Clamp((sum_[at] + prior * guess[k]) / (weight_[at] + prior))
                                    : Clamp(guess[k]);
      }
    }
    std::fprintf(stderr, "npxdtrain: %zu of %u shape codes seen, %zu learnt\n", seen, upscale::kNpxdCodeCount,
                 learnt);
  }

  // Refinement: the residual of every full-size value against the blend of
  // four cells, spread back onto the entries that made it. Returns the
  // squared error before the update.
  double AddResiduals(const Sample& s) {
    const int gw = s.w + 3;
    double squared = 0;
    for (int p = 0; p < 3; ++p)
      for (int Y = 4; Y < 2 * s.h - 4; ++Y) {
        const Axis ay = AxisOf(Y);
        for (int X = 4; X < 2 * s.w - 4; ++X) {
          const Axis ax = AxisOf(X);
          double out = 0;
          const NpxdCell* cells[4];
          std::size_t entries[4];
          double weights[4];
          for (int k = 0; k < 4; ++k) {
            const int dx = k & 1, dy = k >> 1;
            const NpxdCell& cell = s.cells[p][static_cast<std::size_t>(ay.cell[dy]) * gw + ax.cell[dx]];
            cells[k] = &cell;
            weights[k] = ax.weight[dx] * ay.weight[dy];
            entries[k] = cell.code * kPositions + ay.position[dy] * 4 + ax.position[dx];
            out += weights[k] * (cell.detailed ? values_[entries[k]] * cell.range + cell.base : cell.base);
          }
          const double residual = s.full[p][static_cast<std::size_t>(Y) * (2 * s.w) + X] - out;
          squared += residual * residual;
          for (int k = 0; k < 4; ++k) {
            if (!cells[k]->detailed) continue;
            const double g = weights[k] * cells[k]->range;
            sum_[entries[k]] += g * residual;
            weight_[entries[k]] += g * g;
          }
        }
      }
    return squared;
  }

  void FinishResiduals() {
    for (std::size_t at = 0; at < values_.size(); ++at)
      if (learnt_[at / kPositions]) values_[at] = Clamp(values_[at] + kDamping * sum_[at] / (weight_[at] + kRidge));
  }

  void Reset() {
    std::fill(sum_.begin(), sum_.end(), 0.0);
    std::fill(weight_.begin(), weight_.end(), 0.0);
  }

  // The level's 6 x 6 grid per code: the learnt 4 x 4 in the middle, edge
  // values copied outwards (the border is read only with weight 0).
  std::vector<std::uint16_t> LevelTable() const {
    std::vector<std::uint16_t> table(static_cast<std::size_t>(upscale::kNpxdCodeCount) * 36);
    for (std::uint32_t code = 0; code < upscale::kNpxdCodeCount; ++code)
      for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 6; ++col) {
          const int r = std::clamp(row - 1, 0, 3), c = std::clamp(col - 1, 0, 3);
          const double v = values_[code * kPositions + r * 4 + c];
          const double t = (v - kOffset) / kGain;
          table[code * 36 + row * 6 + col] = static_cast<std::uint16_t>(std::lround(std::clamp(t, 0.0, 1.0) * 65535));
        }
    return table;
  }

 private:
  static double Clamp(double v) { return std::clamp(v, double{kOffset}, double{kOffset + kGain}); }

  std::vector<double> values_;
  std::vector<double> sum_;
  std::vector<double> weight_;
  std::vector<double> lanczos_;  // sums of the Lanczos enlargements' values
  std::vector<double> count_;    // per code: cells seen
  std::vector<char> learnt_;     // per code: seen often enough to learn
};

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

int Train(const std::filesystem::path& output, int rendered, const std::vector<std::string>& fonts,
          const std::vector<std::string>& photos) {
  Learner learner;
  const int pictures = rendered + static_cast<int>(photos.size());
  for (int i = 0; i < pictures; ++i) learner.AddMeans(MakeSample(i, fonts, photos, rendered));
  learner.FinishMeans();
  for (int pass = 0; pass < kRefinePasses; ++pass) {
    learner.Reset();
    double squared = 0, count = 0;
    for (int i = 0; i < pictures; ++i) {
      const Sample sample = MakeSample(i, fonts, photos, rendered);
      squared += learner.AddResiduals(sample);
      count += 3.0 * (2 * sample.w - 8) * (2 * sample.h - 8);
    }
    learner.FinishResiduals();
    std::fprintf(stderr, "npxdtrain: pass %d, plane PSNR before it %.3f dB\n", pass + 1,
                 10 * std::log10(count / squared));
  }
  std::string note = "Trained by tools/npxdtrain from " + std::to_string(rendered) +
                     " pictures rendered with Cairo (text, line drawings, gradients) and " +
                     std::to_string(photos.size()) +
                     " crops of photographs and artwork from Debian's plasma-workspace-wallpapers and "
                     "gnome-backgrounds (see tools/npxdtrain/PICTURES), each with its 2x2 box-filtered half-size "
                     "copy; codes seen fewer than " +
                     std::to_string(static_cast<int>(kMinEvidence)) +
                     " times give what a Lanczos (3-lobe) enlargement gives. Fonts:";
  for (const std::string& font : fonts) note += " " + std::filesystem::path(font).filename().string();
  note += ".";
  const std::vector<std::uint8_t> bytes = NpxdFile(learner.LevelTable(), note);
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
