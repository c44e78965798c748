// The 2x upscaler: sizes, flat and transparent pictures, errors, and banded
// output equal to whole-picture output.
#include "upscale/Upscale2x.h"

#include <gtest/gtest.h>

#include "SharedTable.h"
#include "upscale/ParallelFor.h"

namespace upscale {
namespace {

using testing::ShippedTable;

// The same size and seed give the same bytes on each run, so two calls can be compared byte for
// byte.
RgbaImage Picture(int w, int h, std::uint32_t seed) {
  RgbaImage image;
  image.width = w;
  image.height = h;
  image.pixels.resize(static_cast<std::size_t>(w) * h * 4);
  // Stripes, edges and some noise, with alpha varying and sometimes zero.
  std::uint32_t state = seed;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Unsigned arithmetic wraps by definition. Only the top bits are used below, as the low bits
      // of such a generator repeat quickly.
      state = state * 1664525u + 1013904223u;
      std::uint8_t* px = image.pixels.data() + (static_cast<std::size_t>(y) * w + x) * 4;
      px[0] = static_cast<std::uint8_t>(((x / 3 + y / 5) % 2) * 200 + (state >> 28));
      // The cast wraps at 256, which adds hard edges: at y = 4, x = 35 gives 249 and x = 36 gives
      // 0.
      px[1] = static_cast<std::uint8_t>(x * 7 + y);
      // The square needs 64 bits: in the 666,667-pixel-wide picture x * x reaches about 4.4e11,
      // far beyond an int.
      px[2] = static_cast<std::uint8_t>((std::int64_t{x} * x + y) % 251);
      px[3] = static_cast<std::uint8_t>((x + y) % 9 == 0 ? 0 : 255 - (state >> 26));
    }
  return image;
}

TEST(UpscaleRgba2x, OpaqueSinglePixelKeepsItsColour) {
  for (const std::uint8_t colour : {std::uint8_t{0}, std::uint8_t{77}, std::uint8_t{255}}) {
    RgbaImage one{1, 1, {colour, static_cast<std::uint8_t>(255 - colour), 9, 255}};
    const RgbaImage out = UpscaleRgba2x(one, ShippedTable(), {});
    ASSERT_EQ(out.width, 2);
    ASSERT_EQ(out.height, 2);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(std::vector<std::uint8_t>(out.pixels.begin() + 4 * i, out.pixels.begin() + 4 * i + 4), one.pixels)
          << "pixel " << i << " of colour " << int{colour};
  }
}

TEST(UpscaleRgba2x, TransparentPictureGivesZeros) {
  RgbaImage clear = Picture(13, 7, 1);
  // Only alpha is cleared; the colour bytes keep their values, so the zeros expected below must
  // come from the upscaler.
  for (std::size_t i = 3; i < clear.pixels.size(); i += 4) clear.pixels[i] = 0;
  const RgbaImage out = UpscaleRgba2x(clear, ShippedTable(), {});
  ASSERT_EQ(out.pixels.size(), 26u * 14 * 4);
  EXPECT_EQ(std::count(out.pixels.begin(), out.pixels.end(), 0), static_cast<std::ptrdiff_t>(out.pixels.size()));
}

TEST(UpscaleRgba2x, RefusesEmptyPicturesAndWrongBuffers) {
  // The first image's empty buffer does match 0 * 5 * 4 bytes, so only the size check can refuse
  // it. The last two miss the required 16 bytes by one either way.
  const struct {
    RgbaImage image;
    const char* message;
  } cases[] = {
      {{0, 5, {}}, "image must be at least 1x1"},
      {{5, -1, {}}, "image must be at least 1x1"},
      {{2, 2, std::vector<std::uint8_t>(15)}, "image buffer is not width*height*4 bytes"},
      {{2, 2, std::vector<std::uint8_t>(17)}, "image buffer is not width*height*4 bytes"},
  };
  using Upscale = RgbaImage (*)(const RgbaImage&, const NpxdTable&, const UpscaleOptions&);
  const Upscale whole = &UpscaleRgba2x;
  // UpscaleInBands takes a fourth argument; a lambda without captures converts to the same pointer
  // type, so one loop tests both entry points.
  const Upscale banded = [](const RgbaImage& i, const NpxdTable& t, const UpscaleOptions& o) {
    return UpscaleInBands(i, t, o, {0, 1});
  };
  for (const auto& c : cases) {
    for (const Upscale upscale : {whole, banded}) {
      try {
        upscale(c.image, ShippedTable(), {});
        ADD_FAILURE() << c.message;
      } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), c.message);
      }
    }
  }
}

TEST(UpscaleRgba2x, WorkerCountDoesNotChangeTheResult) {
  const RgbaImage picture = Picture(301, 157, 3);
  UpscaleTiming timing;
  const RgbaImage one = UpscaleRgba2x(picture, ShippedTable(), {1, &timing});
  EXPECT_EQ(timing.workers, 1);
  const RgbaImage three = UpscaleRgba2x(picture, ShippedTable(), {5, &timing});
  // Five workers are requested but three reported, so the count is capped for this picture;
  // changing its size may change this number.
  EXPECT_EQ(timing.workers, 3);
  EXPECT_EQ(three.pixels, one.pixels);
  EXPECT_EQ(UpscaleInBands(picture, ShippedTable(), {3, nullptr}).pixels, one.pixels);
}

// One pixel over the whole-picture limit, as a tall and as a wide picture
// (2,000,001 = 3 x 666,667): the bands must join without a seam.
TEST(UpscaleInBands, BandedOutputEqualsWholeOutput) {
  for (const auto& [w, h] : {std::pair{3, 666'667}, std::pair{666'667, 3}}) {
    const RgbaImage picture = Picture(w, h, 7);
    // Ties the sizes to the default limit: if that changes, the test stops here rather than
    // continue with pictures no longer one pixel above it.
    ASSERT_EQ(std::int64_t{w} * h, UpscaleTiling{}.wholeLimit + 1);
    const RgbaImage banded = UpscaleInBands(picture, ShippedTable(), {});
    ASSERT_EQ(banded.width, 2 * w);
    ASSERT_EQ(banded.height, 2 * h);
    EXPECT_TRUE(banded.pixels == UpscaleRgba2x(picture, ShippedTable(), {}).pixels) << w << " x " << h;
  }
}

// Tiles cut both ways, with remainders of 1 and 2 pixels and tiles smaller
// than their context, on pictures small enough to try many cuts.
TEST(UpscaleInBands, TilesJoinWithoutSeams) {
  const RgbaImage picture = Picture(83, 62, 11);
  const RgbaImage whole = UpscaleRgba2x(picture, ShippedTable(), {});
  // Against 83 x 62, a band of 41 leaves 1 column, 5 leaves 2 rows, 61 leaves 1 row, and 82
  // exceeds the height.
  for (const int band : {1, 2, 5, 41, 61, 82}) {
    const RgbaImage tiled = UpscaleInBands(picture, ShippedTable(), {}, {100, band});
    EXPECT_TRUE(tiled.pixels == whole.pixels) << "band " << band;
  }
  // The boundary case: 83 * 62 = 5,146 is exactly the picture's pixel count.
  EXPECT_TRUE(UpscaleInBands(picture, ShippedTable(), {}, {83 * 62, 5}).pixels == whole.pixels);
}

// A finite but huge scale over a small range overflows to infinity, and the
// minimum's own quotient 0 x infinity is not a number: it must quantise to 0,
// not to whatever converting NaN to an integer happens to give.
TEST(AnalyseNeighbourhood, HugeScaleStillGivesAValidCode) {
  // The minimum is 0.5 and the range 1/64; sample 8 lies halfway up it. These fractions are exact
  // in binary, so rounding cannot shift the codes.
  const double s[9] = {0.5, 0.5 + 1.0 / 64, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5 + 1.0 / 128};
  const NpxdCell cell = AnalyseNeighbourhood(s, 1e308, 0.001);
  EXPECT_TRUE(cell.detailed);
  // Sample i occupies two bits from bit 2 * i, so samples 1 and 8 sit at bits 2 and 16. Both
  // saturate at 3.
  EXPECT_EQ(cell.code, (3u << 2) | (3u << 16));
  const NpxdCell plain = AnalyseNeighbourhood(s, 4.0, 0.001);
  // With scale 4, sample 8 gives 4 * 0.5 = 2, while sample 1 gives 4 and is capped at 3.
  EXPECT_EQ(plain.code, (3u << 2) | (2u << 16));
}

TEST(ParallelFor, CoversTheRangeOnceInOrderOfParts) {
  for (const auto& [count, workers] : {std::pair{0, 4}, std::pair{1, 4}, std::pair{10, 3}, std::pair{7, 7},
                                       std::pair{5, 16}, std::pair{100, 0}}) {
    std::vector<int> hits(static_cast<std::size_t>(count), 0);
    std::atomic<int> calls = 0;
    ParallelFor(count, workers, [&](std::int64_t begin, std::int64_t end) {
      ++calls;
      // These plain increments rely on the parts being disjoint; overlapping parts would race.
      for (std::int64_t i = begin; i < end; ++i) ++hits[static_cast<std::size_t>(i)];
    });
    EXPECT_EQ(std::count(hits.begin(), hits.end(), 1), count) << count << " over " << workers;
    // Holds for a count of 0 as well: the body must still be called at least once, with an empty
    // range.
    EXPECT_GE(calls.load(), 1);
  }
}

TEST(ParallelFor, RaisesTheFirstErrorInPartOrderAfterAllPartsFinished) {
  std::atomic<int> finished = 0;
  try {
    // Four items over four workers make one-item parts, so `begin` identifies the part.
    ParallelFor(4, 4, [&](std::int64_t begin, std::int64_t) {
      if (begin == 2) throw std::runtime_error("part 2");
      if (begin == 3) throw std::runtime_error("part 3");
      ++finished;
    });
    ADD_FAILURE();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "part 2");
  }
  // Parts 0 and 1 must both have finished before the error is raised, whatever order the threads
  // ran in.
  EXPECT_EQ(finished.load(), 2);
}

}  // namespace
}  // namespace upscale
