// The colour planes and the 3 x 3 neighbourhood cells the lookup table is
// indexed by; shared by the upscaler and the tool that trains its table.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ImageCodec.h"

namespace upscale {

// A straight-alpha RGBA picture (platform::RasterImage: width, height and
// width x height x 4 bytes R, G, B, A, row by row).
using RgbaImage = platform::RasterImage;

// The planes the upscaler works on, w x h values each, row by row:
// luma Y = (2G + R + B) / 4, chroma P1 = B - Y and P2 = R - Y (colours in
// 0..1), and alpha in 0..1.
struct UpscalePlanes {
  std::vector<double> y, p1, p2;
  std::vector<float> alpha;
};

// The half-size picture the table is learnt from: each pixel the rounded
// mean of a 2 x 2 block, channel by channel (an odd last row or column is
// dropped). The training tool and the quality test both use it.
RgbaImage HalveBox(const RgbaImage& image);

// The Lanczos (3-lobe) kernel.
double Lanczos3(double x);

// A picture enlarged to twice its size by the Lanczos (3-lobe) kernel,
// channel by channel, each output the normalised sum of six taps per axis,
// edges clamped, rounded to 8 bits: the plain resize the table is measured
// against and, where evidence is thin, learnt from.
RgbaImage LanczosDouble(const RgbaImage& image);

// Splits `image` (its buffer already checked) into planes.
UpscalePlanes SplitPlanes(const RgbaImage& image);

// One 3 x 3 neighbourhood of a plane. A cell that is not detailed stands
// for the flat value `base` = (min + max) / 2; a detailed one for the table
// entry of its 18-bit shape `code`, scaled by `range` above `base` = min.
// Left uninitialised by default: grids of millions are filled right after
// they are made.
struct NpxdCell {
  double base;
  double range;
  std::uint32_t code;
  bool detailed;
};

// The cell of nine plane values s[0..8], row by row: each value is quantised
// to 0..3 as floor((s - min) x scale / range), and value n gives bits 2n and
// 2n + 1 of the code. Detailed when range > threshold. A quotient that is not
// a number (a table whose scale over a tiny range overflows) counts as 0.
NpxdCell AnalyseNeighbourhood(const double s[9], double quantisationScale, double detailThreshold);

// Splits source rows [rowBegin, rowEnd) of `image` into the three colour
// planes, w values per row, written from the start of each buffer.
void SplitPlaneRows(const RgbaImage& image, int rowBegin, int rowEnd, double* y, double* p1, double* p2);

// Computes grid rows [rowBegin, rowEnd) of the (w + 3) x (h + 3) cell grid of
// a w x h plane into `out`, one grid row after another: the cell at
// (x + 2, y + 2), x in -2..w and y in -2..h, covers columns x..x + 2 and rows
// y..y + 2, each clamped into the plane. `planeRows` holds the plane's rows
// from `firstRow` on, as many as those grid rows read.
void AnalyseGridRows(const double* planeRows, int firstRow, int w, int h, double quantisationScale,
                     double detailThreshold, NpxdCell* out, int rowBegin, int rowEnd);

}  // namespace upscale
