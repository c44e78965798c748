// The upscaler the PDF export uses: its cache of results by expected uses,
// refusals, and the premultiplied conversions.
#include "upscale/NpxUpscaler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <thread>
#include <filesystem>
#include <fstream>

#include "tests/support/TempFolder.h"
#include "SharedTable.h"

namespace upscale {
namespace {

// Builds a repeatable test picture. As 37 is odd, the alphas run through all 256 values before
// repeating. No colour exceeds its alpha, as premultiplied pixels require: for i = 5, a = 185, r =
// 185, g = 61 and b = 185.
PremultipliedImage Bitmap(int w, int h) {
  PremultipliedImage bitmap{w, h, {}};
  for (int i = 0; i < w * h; ++i) {
    const std::uint32_t a = static_cast<std::uint32_t>(i * 37 % 256);
    const std::uint32_t r = a * (i % 3) / 2, g = a / 3, b = a;
    bitmap.pixels.push_back(a << 24 | r << 16 | g << 8 | b);
  }
  return bitmap;
}

TEST(NpxUpscaler, KeyUsedThreeTimesIsComputedOnceAndHandedOutUntilItsLastUse) {
  NpxUpscaler upscaler(testing::ShippedTable());
  // Three uses are announced for key 42. The first call computes the picture and keeps it for the
  // other two; the third call takes the last use and drops it from the cache.
  upscaler.SetExpectedUses(42, 3);
  const PremultipliedImage source = Bitmap(9, 5);
  auto first = upscaler.Upscale(source, 2, 42);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->width, 18);
  EXPECT_EQ(first->height, 10);
  EXPECT_EQ(upscaler.Retained(), 1u);
  auto second = upscaler.Upscale(source, 2, 42);
  auto third = upscaler.Upscale(source, 2, 42);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(third, nullptr);
  // The results are compared after the cache has let go of the picture, so a returned image must
  // stay valid for its holder beyond that point.
  EXPECT_EQ(second->pixels, first->pixels);
  EXPECT_EQ(third->pixels, first->pixels);
  EXPECT_EQ(upscaler.Computed(), 1);
  EXPECT_EQ(upscaler.Retained(), 0u);
}

// Keeping a picture depends on announced uses; without them a kept result might never be released,
// so the second call computes again.
TEST(NpxUpscaler, KeyWithoutExpectedUsesIsComputedEveryTimeAndNeverKept) {
  NpxUpscaler upscaler(testing::ShippedTable());
  const PremultipliedImage source = Bitmap(4, 4);
  EXPECT_NE(upscaler.Upscale(source, 2, 1), nullptr);
  EXPECT_NE(upscaler.Upscale(source, 2, 1), nullptr);
  EXPECT_EQ(upscaler.Computed(), 2);
  EXPECT_EQ(upscaler.Retained(), 0u);
}

TEST(NpxUpscaler, RefusesOtherFactorsTheRefusedKeyAndBrokenBitmaps) {
  NpxUpscaler upscaler(testing::ShippedTable());
  const PremultipliedImage source = Bitmap(4, 4);
  // Only doubling is supported: factors 3 and 1 both give null.
  EXPECT_EQ(upscaler.Upscale(source, 3, 1), nullptr);
  EXPECT_EQ(upscaler.Upscale(source, 1, 1), nullptr);
  upscaler.RefuseKey(7);
  EXPECT_EQ(upscaler.Upscale(source, 2, 7), nullptr);
  EXPECT_NE(upscaler.Upscale(source, 2, 8), nullptr);
  // The bitmap claims 3 x 3 but has two pixels; it must be refused before anything reads past
  // them.
  EXPECT_EQ(upscaler.Upscale(PremultipliedImage{3, 3, {1, 2}}, 2, 9), nullptr);
  EXPECT_EQ(upscaler.Upscale(PremultipliedImage{}, 2, 9), nullptr);
  // Refusals do not count as computed, so only the call with key 8 shows here.
  EXPECT_EQ(upscaler.Computed(), 1);
}

TEST(NpxUpscaler, FaultSwitchRefusesOnlyAWellFormedKey) {
  const PremultipliedImage source = Bitmap(2, 2);
  // A bad value must be ignored as a whole. "refuse:12x" does not count as 12, and the twenty
  // nines do not fit in 64 bits. Key 12 is served in each of those cases.
  const struct {
    const char* value;
    bool refused;
  } cases[] = {{"refuse:12", true}, {"refuse:12x", false}, {"refuse:", false}, {"refuse:-12", false},
               {"refuse 12", false}, {"refuse:99999999999999999999", false}};
  for (const auto& c : cases) {
    ::setenv("QUILLFERN_UPSCALE_FAULT", c.value, 1);
    // A new upscaler for each value, so that a refusal set by one case cannot carry over to the
    // next.
    NpxUpscaler upscaler(testing::ShippedTable());
    upscaler.ApplyFaultInjection();
    EXPECT_EQ(upscaler.Upscale(source, 2, 12) == nullptr, c.refused) << c.value;
  }
  ::unsetenv("QUILLFERN_UPSCALE_FAULT");
}

TEST(NpxUpscaler, RaisedCancelFlagStopsTheWorkWhileItRuns) {
  NpxUpscaler upscaler(testing::ShippedTable());
  std::atomic<bool> cancel{false};
  // The upscaler is given the flag's address, so the flag must live as long as it may be read.
  // While it is false, work goes on as usual, which the next line checks.
  upscaler.SetCancelFlag(&cancel);
  ASSERT_NE(upscaler.Upscale(Bitmap(40, 30), 2, 1), nullptr);
  // Raised from another thread as a large picture begins to be enlarged:
  // the flag stops it wherever it is by then.
  const PremultipliedImage large = Bitmap(3000, 2000);
  // The promise holds the canceller back until the large picture is ready, so the time spent
  // building it does not count. The flag may then rise just before the work or during it; both
  // must end in null.
  std::promise<void> starting;
  std::thread canceller([&cancel, begun = starting.get_future()] {
    begun.wait();
    cancel.store(true);
  });
  starting.set_value();
  EXPECT_EQ(upscaler.Upscale(large, 2, 2), nullptr);
  canceller.join();
  // The abandoned picture is not counted; the 1 is the small picture from before.
  EXPECT_EQ(upscaler.Computed(), 1);
  // The upscaler does not lower the flag, so even a tiny picture is refused while it stays raised.
  EXPECT_EQ(upscaler.Upscale(Bitmap(4, 4), 2, 3), nullptr);
}

TEST(NpxUpscaler, LogsEachComputedPictureWhenAsked) {
  const testing_support::TempFolder folder("quillfern-upscale-log");
  const std::filesystem::path log = folder / "upscale.log";
  ::setenv("QUILLFERN_DUMP_UPSCALE", log.c_str(), 1);
  NpxUpscaler upscaler(testing::ShippedTable());
  upscaler.Upscale(Bitmap(3, 2), 2, 0xABCDEF);
  ::unsetenv("QUILLFERN_DUMP_UPSCALE");
  std::ifstream in(log);
  std::string line;
  std::getline(in, line);
  // Calling rfind with position 0 tests for a prefix. The time after "ms=" differs from run to run
  // and is left out; the key is written as 16 hexadecimal digits.
  EXPECT_EQ(line.rfind("upscale key=0000000000abcdef src=3x2 out=6x4 ms=", 0), 0u) << line;
}

TEST(PremultipliedImage, ConversionsRoundEachWay) {
  // Straight colour from premultiplied: (a / 2 + c x 255) / a, at most 255.
  const PremultipliedImage bitmap{4, 1, {0x00000000, 0x80402010, 0xFFFF8000, 0x02030201}};
  // For 0x80402010 alpha is 128, so red is (64 + 64 * 255) / 128 = 128. In the last pixel red 3 is
  // above alpha 2 and would give 383, which is capped at 255.
  const RgbaImage rgba = PremultipliedToRgba(bitmap);
  const std::vector<std::uint8_t> expected = {0,   0,   0,   0,   128, 64,  32, 128,
                                              255, 128, 0,   255, 255, 255, 128, 2};
  EXPECT_EQ(rgba.pixels, expected);
  const auto back = RgbaToPremultiplied(rgba);
  ASSERT_NE(back, nullptr);
  // Three pixels come back unchanged. The last cannot: its capped red returns as 2, the alpha,
  // instead of 3.
  const std::vector<std::uint32_t> again = {0x00000000, 0x80402010, 0xFFFF8000, 0x02020201};
  EXPECT_EQ(back->pixels, again);
  // Four pixels are promised and one is there. This conversion reports that by throwing, not by
  // returning null.
  EXPECT_THROW(PremultipliedToRgba(PremultipliedImage{2, 2, {0}}), std::runtime_error);
}

}  // namespace
}  // namespace upscale
