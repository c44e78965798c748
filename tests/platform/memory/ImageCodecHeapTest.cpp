// The heap the picture codecs take: a GIF whose frame fails at once never
// takes its screen, a PNG is written with the file and a band of rows
// besides the picture, and a JPEG converted to PNG is never held whole.
// Every allocation of this test program is counted (its own executable, so
// that no other test pays for the counting): through the sanitizer's hooks
// in a sanitizer build, libraries' allocations included, else by replacing
// operator new.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/ImageCodec.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/LargeJpeg.h"
#include "tests/support/Photographs.h"

namespace {

// A band of rows, a row or two, the compressor's tables and libjpeg's.
constexpr size_t kSmallBuffers = size_t{4} << 20;

TEST(ImageCodecHeap, GifFailingAtItsFirstCodeNeverTakesItsScreen) {
  // A 10,000 x 10,000 screen would take 400 MB; the frame has data enough
  // for its pixels by their count, but its first code names no entry.
  const std::vector<uint8_t> gif = testsupport::GifOfCodesThatMeanNothing(10000, 10000, 64 << 10);
  const size_t before = test::StartHeapPeak();
  const platform::DecodeResult result = platform::DecodeImage(gif);
  const size_t peak = test::HeapPeak() - before;
  EXPECT_EQ(result.error.rfind("damaged GIF data: ", 0), 0u) << result.error;
  EXPECT_LT(peak, kSmallBuffers);
}

TEST(ImageCodecHeap, PngIsWrittenWithTheFileAndABandOfRows) {
  const platform::RasterImage picture = testsupport::Photograph(2000, 1500);
  const size_t before = test::StartHeapPeak();
  const platform::EncodeResult png = platform::EncodePng(picture);
  const size_t peak = test::HeapPeak() - before;
  ASSERT_TRUE(png.ok()) << png.error;
  // The compressed data is held twice only while the file is put together.
  EXPECT_LT(peak, 2 * png.bytes.size() + kSmallBuffers) << png.bytes.size();
}

TEST(ImageCodecHeap, JpegConvertedToPngIsNeverHeldWhole) {
  // 24 MB of pixels, each row one shade: a PNG of a few kilobytes.
  const std::vector<uint8_t> jpeg = testsupport::LargeJpeg(3000, 2000);
  const size_t before = test::StartHeapPeak();
  const platform::PngConversion png = platform::ConvertToPng(jpeg);
  const size_t peak = test::HeapPeak() - before;
  ASSERT_TRUE(png.ok()) << png.error;
  EXPECT_EQ(png.width, 3000);
  EXPECT_LT(peak, 2 * png.bytes.size() + kSmallBuffers) << png.bytes.size();
}

}  // namespace
