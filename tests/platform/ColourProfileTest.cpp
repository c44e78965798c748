// Tests of colour profiles in the picture codecs: which profiles count as
// sound, what the decoders keep, what the encoders embed (read back by
// libjpeg and libpng themselves), and the conversions to sRGB.
#include "platform/ColourProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ImageCodec.h"
#include "tests/support/ColourPictures.h"

namespace {

using Bytes = std::vector<uint8_t>;
using platform::DecodeImage;
using platform::RasterImage;
using testsupport::ColourFile;
using testsupport::kSwappedSample;

void ExpectNear(const RasterImage& image, int r, int g, int b, int tolerance) {
  ASSERT_GT(image.width, 0);
  for (size_t i = 0; i < image.pixels.size(); i += 4) {
    ASSERT_NEAR(image.pixels[i], r, tolerance) << "pixel " << i / 4;
    ASSERT_NEAR(image.pixels[i + 1], g, tolerance) << "pixel " << i / 4;
    ASSERT_NEAR(image.pixels[i + 2], b, tolerance) << "pixel " << i / 4;
  }
}

void PutU32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (24 - 8 * i));
}

}  // namespace

// Only a profile whose header, tag table and tags hold together counts, and
// never one over the size limit.
TEST(ColourProfile, SoundProfilesAreTold) {
  const Bytes rgb = ColourFile("swapped-rgb.icc");
  Bytes wrongSize = rgb;
  PutU32(wrongSize, 0, uint32_t(rgb.size() + 1));
  Bytes notIcc = rgb;
  notIcc[36] = 'x';
  Bytes tagOutside = rgb;
  PutU32(tagOutside, 128 + 4 + 4, uint32_t(rgb.size() - 4));  // the first tag's offset, its data past the end
  Bytes labSpace = rgb;
  std::copy_n("Lab ", 4, labSpace.begin() + 16);  // the colour space
  Bytes link = rgb;
  std::copy_n("link", 4, link.begin() + 12);  // the profile class
  Bytes huge(platform::kMaxColourProfileBytes + 4, 0);
  std::copy(rgb.begin(), rgb.end(), huge.begin());
  PutU32(huge, 0, uint32_t(huge.size()));
  const struct {
    const char* name;
    Bytes profile;
    int channels;
  } cases[] = {
      {"RGB", rgb, 3},
      {"grey", ColourFile("grey-linear.icc"), 1},
      {"CMYK", ColourFile("cmyk-lab.icc"), 4},
      {"RGB without its curves", ColourFile("no-curves.icc"), 0},
      {"size field one too large", wrongSize, 0},
      {"cut short", Bytes(rgb.begin(), rgb.end() - 10), 0},
      {"no ICC signature", notIcc, 0},
      {"a tag past the end", tagOutside, 0},
      {"Lab colours", labSpace, 0},
      {"a device link", link, 0},
      {"over the size limit", huge, 0},
      {"empty", {}, 0},
      {"text", Bytes{'I', 'C', 'C'}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::ColourProfileChannels(c.profile), c.channels) << c.name;
  }
}

// A decoder keeps a sound profile that fits the pixels, its samples as they
// are (a PNG's gAMA beside an iCCP chunk is not applied; 16-bit samples are
// not taken as linear), and drops one that is damaged or does not fit.
TEST(ColourProfile, DecodersKeepTheProfileTheFileEmbeds) {
  const Bytes rgb = ColourFile("swapped-rgb.icc"), grey = ColourFile("grey-linear.icc");
  const auto [r, g, b] = kSwappedSample;
  const struct {
    const char* file;
    Bytes profile;
    int red, green, blue, tolerance;
  } cases[] = {
      {"swapped.png", rgb, r, g, b, 0},
      {"swapped16.png", rgb, r, g, b, 0},
      {"grey.png", grey, 128, 128, 128, 0},
      {"no-curves.png", {}, r, g, b, 0},
      {"swapped.jpg", rgb, r, g, b, 2},  // the profile in three APP2 segments
      {"grey.jpg", grey, 128, 128, 128, 1},
      {"wrong-size.jpg", {}, r, g, b, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    for (double scale : {1.0, 0.5}) {
      const auto decoded = DecodeImage(ColourFile(c.file), {platform::DecodeLimits{}.maxPixels, scale});
      ASSERT_TRUE(decoded.ok()) << decoded.error;
      EXPECT_EQ(decoded.scale, scale);
      EXPECT_TRUE(decoded.image.iccProfile == c.profile) << "scale " << scale;
      ExpectNear(decoded.image, c.red, c.green, c.blue, c.tolerance);
    }
  }
  // A JPEG's profile on its own, as the PDF writer reads it.
  EXPECT_TRUE(platform::JpegColourProfile(ColourFile("swapped.jpg")) == rgb);
  EXPECT_TRUE(platform::JpegColourProfile(ColourFile("grey.jpg")) == grey);
  EXPECT_TRUE(platform::JpegColourProfile(ColourFile("wrong-size.jpg")).empty());
  EXPECT_TRUE(platform::JpegColourProfile(ColourFile("swapped.png")).empty());
}

// The encoders embed the picture's profile where libpng and libjpeg find
// it, a grey picture's as grey; a profile that cannot be used is left out
// and the file is plain sRGB.
TEST(ColourProfile, EncodersEmbedTheProfileReadersFind) {
  const Bytes rgb = ColourFile("swapped-rgb.icc"), grey = ColourFile("grey-linear.icc");
  RasterImage damaged = DecodeImage(ColourFile("swapped.png")).image;
  damaged.iccProfile = ColourFile("no-curves.icc");
  const struct {
    const char* name;
    RasterImage image;
    Bytes profile;
    int pngColourType, jpegComponents;
  } cases[] = {
      {"RGB", DecodeImage(ColourFile("swapped.jpg")).image, rgb, PNG_COLOR_TYPE_RGB, 3},
      {"grey", DecodeImage(ColourFile("grey.png")).image, grey, PNG_COLOR_TYPE_GRAY, 1},
      {"unusable profile", damaged, {}, PNG_COLOR_TYPE_RGB, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto png = platform::EncodePng(c.image);
    ASSERT_TRUE(png.ok()) << png.error;
    int colourType = -1;
    EXPECT_TRUE(testsupport::PngProfileByLibpng(png.bytes, &colourType) == c.profile);
    EXPECT_EQ(colourType, c.pngColourType);
    const auto jpeg = platform::EncodeJpeg(c.image, 95);
    ASSERT_TRUE(jpeg.ok()) << jpeg.error;
    int components = 0;
    EXPECT_TRUE(testsupport::JpegProfileByLibjpeg(jpeg.bytes, &components) == c.profile);
    EXPECT_EQ(components, c.jpegComponents);
    // What the file says is what comes back.
    const auto again = DecodeImage(png.bytes);
    EXPECT_TRUE(again.image.pixels == c.image.pixels);
    EXPECT_TRUE(again.image.iccProfile == c.profile);
  }
}

// A grey profile over pixels that are not grey cannot be written as it is:
// the file holds them converted to sRGB.
TEST(ColourProfile, ColourUnderAGreyProfileIsWrittenAsSrgb) {
  RasterImage image = DecodeImage(ColourFile("grey.png")).image;
  image.pixels[1] = 0;  // one pixel (128, 0, 128)
  const auto png = platform::EncodePng(image);
  ASSERT_TRUE(png.ok()) << png.error;
  int colourType = -1;
  EXPECT_TRUE(testsupport::PngProfileByLibpng(png.bytes, &colourType).empty());
  EXPECT_EQ(colourType, PNG_COLOR_TYPE_RGB);
  const RasterImage back = DecodeImage(png.bytes).image;
  const int grey = testsupport::LinearGreyInSrgb(128);
  ExpectNear(back, grey, grey, grey, 1);
}

// Conversion to sRGB shows the colours the profile describes.
TEST(ColourProfile, ConversionToSrgbShowsTheProfilesColours) {
  const auto [r, g, b] = testsupport::SwappedInSrgb(kSwappedSample.r, kSwappedSample.g, kSwappedSample.b);
  for (const char* file : {"swapped.png", "swapped16.png"}) {
    RasterImage image = DecodeImage(ColourFile(file)).image;
    platform::ConvertToSrgb(image);
    EXPECT_TRUE(image.iccProfile.empty());
    ExpectNear(image, r, g, b, 2);
  }
  RasterImage grey = DecodeImage(ColourFile("grey.png")).image;
  platform::ConvertToSrgb(grey);
  const int level = testsupport::LinearGreyInSrgb(128);
  ExpectNear(grey, level, level, level, 1);
  // A profile that cannot be used goes; the pixels stay as they are.
  RasterImage plain = DecodeImage(ColourFile("no-curves.png")).image;
  plain.iccProfile = ColourFile("no-curves.icc");
  platform::ConvertToSrgb(plain);
  EXPECT_TRUE(plain.iccProfile.empty());
  ExpectNear(plain, kSwappedSample.r, kSwappedSample.g, kSwappedSample.b, 0);
}

// Converting to PNG as a JPEG decodes gives the file EncodePng writes for
// the decoded picture, profile and all.
TEST(ColourProfile, ConvertToPngKeepsTheProfile) {
  for (const char* file : {"swapped.jpg", "grey.jpg", "wrong-size.jpg"}) {
    SCOPED_TRACE(file);
    const Bytes jpeg = ColourFile(file);
    const auto decoded = DecodeImage(jpeg);
    const auto png = platform::ConvertToPng(jpeg);
    ASSERT_TRUE(png.ok()) << png.error;
    EXPECT_TRUE(png.bytes == platform::EncodePng(decoded.image).bytes);
    EXPECT_TRUE(testsupport::PngProfileByLibpng(png.bytes) == decoded.image.iccProfile);
  }
}
