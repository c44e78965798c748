// The picture gate: every hostile shape is refused for its true reason, or
// bounded, whether it comes from a file, a package entry or memory; real
// pictures come in with their thumbnails, as PNG or, from a source that
// keeps them, byte for byte; only pictures decoded whole are held to a
// pixel bound; the work done so far decides, in order, which pictures that
// declare far more than their bytes hold are still decoded, and how long
// SVG pictures may take; Cancel stops a run without waiting on a drawing,
// and no worker decodes more once it is told.
#include "formats/PictureGate.h"

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ZipFixture.h"
#include "formats/ZipReader.h"
#include "platform/ImageCodec.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/Photographs.h"

namespace formats {
namespace {

using Kind = PictureFailureKind;
using testing::TempFolder;
using testing::WriteZip;
using testing::ZipFixtureEntry;

std::vector<uint8_t> Of(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> SmallPng() { return platform::EncodePng({3, 2, std::vector<uint8_t>(24, 90)}).bytes; }

std::vector<uint8_t> SmallPhotograph() {
  testsupport::PhotographShape shape;
  shape.width = 160;
  shape.height = 120;
  return testsupport::PhotographJpeg(shape);
}

// A small photograph whose frame header then claims width x height.
std::vector<uint8_t> JpegClaiming(unsigned width, unsigned height) {
  std::vector<uint8_t> jpeg = SmallPhotograph();
  for (size_t at = 2; at + 9 < jpeg.size(); ++at) {
    if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xC0) {
      jpeg[at + 5] = static_cast<uint8_t>(height >> 8), jpeg[at + 6] = static_cast<uint8_t>(height);
      jpeg[at + 7] = static_cast<uint8_t>(width >> 8), jpeg[at + 8] = static_cast<uint8_t>(width);
      break;
    }
  }
  return jpeg;
}

// Every SVG picture gets its second, whatever its size; the allowance is
// out of reach.
PictureGateOptions OneSecondForSvg() {
  PictureGateOptions options;
  options.rules.svgMostMicroseconds = options.rules.svgMicroseconds;
  options.rules.svgAllowanceMicroseconds = 60'000'000;
  return options;
}

// A black 1-bit PNG of side x side pixels, written a row at a time by
// libpng: a few bytes for each of its rows.
std::vector<uint8_t> OneBitPng(int side) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> out;
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, side, side, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  std::vector<png_byte> row((side + 7) / 8, 0);
  for (int y = 0; y < side; ++y) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

struct Shape {
  std::string name;
  std::vector<uint8_t> bytes;
  std::optional<Kind> refusal;  // none: it comes in
  int width = 0;                // when it comes in
  // When refused from a source that keeps a PNG's bytes (whose walk is held
  // to the pixels of any picture): the words, where the row says them.
  std::string detail;
  // Refused, for its sparse pixels or those decoded whole, but never past
  // the pixels any picture may have.
  bool withinTheCap = false;
};

std::vector<Shape> Shapes() {
  const std::vector<uint8_t> png = SmallPng();
  std::vector<Shape> shapes = {
      {"GIF of 10,000 x 10,000 without a pixel", testsupport::GifWithoutPixels(10'000, 10'000), Kind::kDamaged},
      {"GIF failing at its first code", testsupport::GifOfCodesThatMeanNothing(1000, 1000, 1024), Kind::kDamaged},
      {"GIF failing at 90 %", testsupport::GifFailingPartway(1000, 1000, 0.9), Kind::kDamaged},
      {"GIF with a 17 MiB comment", testsupport::GifWithComment(testsupport::GifOfOneColour(40, 30), 17 << 20),
       Kind::kTooLarge},
      {"SVG of nested references", Of(testsupport::SvgOfNestedReferences(7, 10)), Kind::kSvgOutOfTime},
      {"SVG of 20,000 crossing segments", Of(testsupport::SvgOfCrossingPath(20'000, 4000)), Kind::kSvgOutOfTime},
      {"SVG stating 100,000 x 100,000",
       Of("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000\" height=\"100000\"/>"), Kind::kTooLarge},
      {"PNG with 20 MiB of text", testsupport::PngWithChunk(png, "tEXt", std::string(20 << 20, 'a')), Kind::kTooLarge},
      {"PNG with a 20 MiB profile", testsupport::PngWithChunk(png, "iCCP", std::string(20 << 20, 'p')),
       Kind::kTooLarge},
      {"PNG with a palette of 1000 bytes", testsupport::PngWithChunk(png, "PLTE", std::string(1000, 'c')),
       Kind::kDamaged},
      {"PNG with 9 MiB of an editor's notes", testsupport::PngWithChunk(png, "iTXt", testsupport::EditorNotes(9 << 20)),
       std::nullopt, 3},
      {"JPEG claiming 10,000 x 10,000", JpegClaiming(10'000, 10'000), Kind::kDamaged},
      {"JPEG with 17 MiB of EXIF", testsupport::JpegWithApplicationData(SmallPhotograph(), 17 << 20), Kind::kTooLarge},
      {"EMF", std::vector<uint8_t>(64, 1), Kind::kUnsupported},
      {"photograph", SmallPhotograph(), std::nullopt, 160},
      // Just past the thousand megapixels any picture may have, in 121 KB;
      // one row and column fewer is within them.
      {"1-bit PNG of 31,623 x 31,623", OneBitPng(31'623), Kind::kTooLarge, 0,
       "picture too large: 1000.01 megapixels, more than the 1000 megapixels a picture may have"},
      {"1-bit PNG of 31,622 x 31,622", OneBitPng(31'622), std::nullopt, 0, "", true},
  };
  for (const auto& [name, svg] : testsupport::DamagedSvgs())
    shapes.push_back({"damaged SVG " + name, Of(svg), Kind::kDamaged});
  return shapes;
}

// Each shape comes in, or not, for the same reason from each way in: a
// batch of files (a Markdown file's, an exchange file's), of package
// entries (a DOCX's, an EPUB's) and of bytes, one picture file (the picture
// editor's import) and one picture's bytes (the clipboard's). A source that
// keeps a PNG's bytes (a file or entry named as a PNG) stores what it read;
// the others store a PNG of the picture alone.
TEST(PictureGateTest, EveryShapeFromEverySource) {
  const std::vector<Shape> shapes = Shapes();
  TempFolder temp;
  std::vector<ZipFixtureEntry> entries;
  for (size_t i = 0; i < shapes.size(); ++i) {
    temp.Write("p" + std::to_string(i), std::string(shapes[i].bytes.begin(), shapes[i].bytes.end()));
    entries.push_back({"media/p" + std::to_string(i), std::string(shapes[i].bytes.begin(), shapes[i].bytes.end())});
  }
  ASSERT_TRUE(WriteZip(temp.path() / "book.docx", entries));
  std::shared_ptr<ZipReader> package = ZipReader::Open(temp.path() / "book.docx");
  ASSERT_TRUE(package);
  PictureGateOptions options = OneSecondForSvg();
  options.finish = [](const platform::RasterImage& pixels, PoolPicture& picture) {
    picture.thumbnail = {1};
    picture.thumbnailWidth = pixels.width;
  };
  const auto file = [&](size_t i, bool keep) {
    return PictureSource::File(temp.path() / ("p" + std::to_string(i)), keep);
  };
  const auto batch = [&](const std::function<PictureSource(size_t)>& source) {
    std::vector<PictureSource> list;
    for (size_t i = 0; i < shapes.size(); ++i) list.push_back(source(i));
    return *GatePictures(std::move(list), options);
  };
  const auto one = [&](const std::function<PictureSource(size_t)>& source) {
    std::vector<GatedPicture> results;
    for (size_t i = 0; i < shapes.size(); ++i) results.push_back(GatePicture(source(i), options));
    return results;
  };
  const struct {
    const char* name;
    bool keeps;
    std::function<std::vector<GatedPicture>()> gate;
  } sources[] = {
      {"files", false, [&] { return batch([&](size_t i) { return file(i, false); }); }},
      {"files named as PNGs", true, [&] { return batch([&](size_t i) { return file(i, true); }); }},
      {"package entries named as PNGs", true, [&] {
         return batch([&](size_t i) { return PictureSource::PackageEntry(package, "media/p" + std::to_string(i), true); });
       }},
      {"bytes", false, [&] { return batch([&](size_t i) { return PictureSource::Bytes(shapes[i].bytes); }); }},
      {"one file", false, [&] { return one([&](size_t i) { return file(i, false); }); }},
      {"one picture's bytes", false, [&] { return one([&](size_t i) { return PictureSource::Bytes(shapes[i].bytes); }); }},
  };
  for (const auto& from : sources) {
    const std::vector<GatedPicture> results = from.gate();
    ASSERT_EQ(results.size(), shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
      SCOPED_TRACE(from.name + (": " + shapes[i].name));
      const GatedPicture& gated = results[i];
      if (shapes[i].withinTheCap) {
        EXPECT_FALSE(gated.picture);
        EXPECT_EQ(gated.refusal.detail.find("a picture may have"), std::string::npos) << gated.refusal.detail;
        continue;
      }
      if (shapes[i].refusal) {
        EXPECT_FALSE(gated.picture);
        EXPECT_EQ(gated.refusal.kind, *shapes[i].refusal) << gated.refusal.detail;
        if (from.keeps && !shapes[i].detail.empty()) EXPECT_EQ(gated.refusal.detail, shapes[i].detail);
        // The reader's words stand in the notice's brackets as they are.
        EXPECT_EQ(gated.refusal.detail.find_last_of("\n\r"), std::string::npos) << gated.refusal.detail;
        continue;
      }
      ASSERT_TRUE(gated.picture) << gated.refusal.detail;
      EXPECT_EQ(gated.picture->width, shapes[i].width);
      EXPECT_EQ(gated.picture->thumbnailWidth, shapes[i].width);
      const platform::DecodeResult stored = platform::DecodeImage(gated.picture->bytes);
      ASSERT_TRUE(stored.ok()) << stored.error;
      EXPECT_EQ(stored.image.width, shapes[i].width);
      if (from.keeps) {
        EXPECT_EQ(gated.picture->bytes, shapes[i].bytes);
      } else {
        EXPECT_EQ(platform::SniffImageFormat(gated.picture->bytes), platform::ImageFormat::Png);
        // The picture, not the notes beside it.
        EXPECT_LT(gated.picture->bytes.size(), 256u << 10);
      }
    }
  }
}

// A drawing program that cannot be started is the program's failure, not
// the picture's.
TEST(PictureGateTest, AnSvgPictureIsNotDamagedWhenItsDrawingProgramFails) {
  TempFolder temp;
  PictureGateOptions options;
  options.svgDrawProgram = temp.path() / "no-such-program";
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\"/>";
  std::vector<PictureSource> sources;
  sources.push_back(PictureSource::Bytes(Of(svg)));
  const GatedPicture batched = (*GatePictures(std::move(sources), options))[0];
  for (const GatedPicture& gated : {batched, GatePicture(PictureSource::Bytes(Of(svg)), options)}) {
    EXPECT_FALSE(gated.picture);
    EXPECT_EQ(gated.refusal.kind, Kind::kSvgProgramFailed);
    EXPECT_EQ(DescribeRefusal(gated.refusal),
              u"SVG pictures not drawn, as the drawing program failed (the drawing program " +
                  (temp.path() / "no-such-program").u16string() + u" could not be started)");
  }
}

// The pixels a picture decoded whole may have bound only the pictures that
// are: a baseline JPEG written a band at a time and a PNG stored as it is
// come in at any size their bytes pay for.
TEST(PictureGateTest, OnlyPicturesDecodedWholeAreHeldToTheirPixelBound) {
  PictureGateOptions options;
  options.rules.maxDecodedPixels = 1'000'000;
  options.finishMaxPixels = 500'000;
  options.finish = [](const platform::RasterImage&, PoolPicture& picture) { picture.thumbnail = {1}; };
  testsupport::PhotographShape shape;
  shape.width = 1600;
  shape.height = 1000;
  const std::vector<uint8_t> baseline = testsupport::PhotographJpeg(shape);
  shape.progressive = true;
  const std::vector<uint8_t> progressive = testsupport::PhotographJpeg(shape);
  const std::vector<uint8_t> png = platform::ConvertToPng(baseline, {2'000'000}).bytes;
  const struct {
    const char* name;
    PictureSource source;
    bool in;
  } cases[] = {
      {"baseline JPEG", PictureSource::Bytes(baseline), true},
      {"PNG stored as it is", PictureSource::Bytes(png, true), true},
      {"progressive JPEG", PictureSource::Bytes(progressive), false},
      {"PNG written again", PictureSource::Bytes(png), false},
      {"JPEG stored as it is", PictureSource::Bytes(baseline, true), false},
      {"GIF", PictureSource::Bytes(testsupport::GifOfCodesThatMeanNothing(1600, 1000, 300'000)), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const GatedPicture gated = GatePicture(c.source, options);
    ASSERT_EQ(static_cast<bool>(gated.picture), c.in) << gated.refusal.detail;
    if (c.in) {
      EXPECT_EQ(gated.picture->width, 1600);
      EXPECT_TRUE(gated.picture->thumbnail.empty());  // over the bound for thumbnails: never held whole
    } else {
      EXPECT_EQ(gated.refusal.kind, Kind::kTooLarge) << gated.refusal.detail;
    }
  }
}

// A picture the gate cannot read says why: a file that is not there, an
// entry the package lacks, one past the package reader's cap for an entry,
// and one past what it reads from the package in all (which names the
// package, not the entry) are told apart.
TEST(PictureGateTest, WhyAPictureCouldNotBeRead) {
  TempFolder temp;
  const std::vector<uint8_t> png = SmallPng();
  const std::string text(png.begin(), png.end());
  ASSERT_TRUE(WriteZip(temp.path() / "book.epub", {{"big.png", text}, {"first.png", text}, {"second.png", text}}));
  ZipLimits entryLimits;
  entryLimits.maxEntryBytes = 16;
  std::shared_ptr<ZipReader> package = ZipReader::Open(temp.path() / "book.epub", entryLimits);
  ZipLimits totalLimits;
  totalLimits.maxTotalBytes = png.size() * 3 / 2;
  totalLimits.totalPerPackageByte = 0;
  std::shared_ptr<ZipReader> small = ZipReader::Open(temp.path() / "book.epub", totalLimits);
  ASSERT_TRUE(package && small);
  std::vector<PictureSource> sources;
  sources.push_back(PictureSource::File(temp.path() / "absent.png"));
  sources.push_back(PictureSource::File(temp.path()));
  sources.push_back(PictureSource::PackageEntry(package, "gone.png"));
  sources.push_back(PictureSource::PackageEntry(package, "big.png"));
  sources.push_back(PictureSource::Bytes({}));
  sources.push_back(PictureSource::PackageEntry(small, "first.png"));
  sources.push_back(PictureSource::PackageEntry(small, "second.png"));
  const auto results = GatePictures(std::move(sources));
  ASSERT_TRUE(results);
  EXPECT_EQ((*results)[0].refusal.kind, Kind::kMissing);
  EXPECT_EQ((*results)[1].refusal.kind, Kind::kUnreadable);
  EXPECT_EQ((*results)[2].refusal.kind, Kind::kMissing);
  EXPECT_EQ((*results)[3].refusal.kind, Kind::kUnreadable);
  EXPECT_EQ((*results)[3].refusal.detail, "larger than the 0 MiB the package reader takes for an entry");
  EXPECT_EQ((*results)[4].refusal.kind, Kind::kDamaged);
  EXPECT_EQ(DescribeRefusal((*results)[4].refusal), u"damaged (the file is empty)");
  EXPECT_TRUE((*results)[5].picture);
  EXPECT_EQ((*results)[6].refusal.kind, Kind::kUnreadable);
  EXPECT_EQ((*results)[6].refusal.detail, "book.epub holds more than the 0 MiB the package reader takes from it");
}

// Pictures that declare far more pixels than their bytes pay for are
// decoded, in order, while the import's allowance for them lasts; pictures
// whose bytes pay for them never touch it.
TEST(PictureGateTest, TheAllowanceForSparsePicturesIsSpentInOrder) {
  PictureGateOptions options;
  // A 2000 x 2000 GIF of one colour is a few KB: each declares about 3.5
  // megapixels more than 128 pixels a byte pay for.
  options.rules.sparsePixelAllowance = 8'000'000;
  std::vector<PictureSource> sources;
  for (int i = 0; i < 4; ++i) {
    sources.push_back(PictureSource::Bytes(testsupport::GifOfOneColour(2000, 2000)));
    sources.push_back(PictureSource::Bytes(SmallPhotograph()));
  }
  const auto results = GatePictures(std::move(sources), options);
  ASSERT_TRUE(results);
  const std::vector<bool> in = {true, true, true, true, false, true, false, true};
  for (size_t i = 0; i < in.size(); ++i) {
    EXPECT_EQ(static_cast<bool>((*results)[i].picture), in[i]) << i;
    if (!in[i]) {
      EXPECT_EQ((*results)[i].refusal.kind, Kind::kSparse);
    }
  }
  // One picture alone is held to the whole allowance, and notes beside its
  // pixel data pay for none of them: a megabyte of comment makes no
  // difference.
  options.rules.sparsePixelAllowance = 3'000'000;
  const std::vector<uint8_t> commented =
      testsupport::GifWithComment(testsupport::GifOfOneColour(2000, 2000), 4096 * 255);
  for (const auto& gif : {testsupport::GifOfOneColour(2000, 2000), commented}) {
    const GatedPicture alone = GatePicture(PictureSource::Bytes(gif), options);
    EXPECT_EQ(alone.refusal.kind, Kind::kSparse);
    EXPECT_EQ(alone.refusal.detail, "it declares more than 128 pixels for each byte of its pixel data, 3 megapixels and "
                                    "more past them");
  }
}

// SVG pictures that run out of time spend the import's allowance; once it
// is spent, no further SVG picture is drawn, and those that draw in time
// never spend it.
TEST(PictureGateTest, SvgPicturesThatRunOutOfTimeSpendTheAllowance) {
  PictureGateOptions options = OneSecondForSvg();
  options.rules.svgAllowanceMicroseconds = 2'500'000;
  const std::string slow = testsupport::SvgOfCrossingPath(20'000, 4000);
  const std::string quick = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\"><rect width=\"9\" "
                            "height=\"9\"/></svg>";
  std::vector<PictureSource> sources;
  sources.push_back(PictureSource::Bytes(Of(quick)));
  for (int i = 0; i < 5; ++i) sources.push_back(PictureSource::Bytes(Of(slow)));
  const auto results = GatePictures(std::move(sources), options);
  ASSERT_TRUE(results);
  ASSERT_TRUE((*results)[0].picture) << (*results)[0].refusal.detail;
  EXPECT_EQ((*results)[0].picture->width, 40);
  EXPECT_EQ((*results)[1].refusal.kind, Kind::kSvgOutOfTime);
  EXPECT_EQ((*results)[2].refusal.kind, Kind::kSvgOutOfTime);
  for (size_t i = 3; i < results->size(); ++i) EXPECT_EQ((*results)[i].refusal.kind, Kind::kSvgTimeSpent) << i;
}

// Cancel ends a run at once: a drawing in its child process is stopped, not
// waited for.
TEST(PictureGateTest, CancelDoesNotWaitForADrawing) {
  PictureGateOptions options;
  options.rules.svgMicroseconds = options.rules.svgMostMicroseconds = 30'000'000;
  options.rules.svgAllowanceMicroseconds = 60'000'000;
  std::vector<PictureSource> sources;
  sources.push_back(PictureSource::Bytes(Of(testsupport::SvgOfCrossingPath(20'000, 4000))));
  sources.push_back(PictureSource::Bytes(SmallPhotograph()));
  int reports = 0;
  const auto started = std::chrono::steady_clock::now();
  const auto results = GatePictures(std::move(sources), options, [&reports](int done, int total) {
    EXPECT_EQ(total, 2);
    EXPECT_LE(done, total);
    return ++reports < 3;
  });
  EXPECT_FALSE(results);
  EXPECT_EQ(reports, 3);
  // Far less than the drawing's thirty seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

// After Cancel no worker decodes more than the picture it already holds:
// one worker, held inside its first picture from the second report until
// the call has returned, decodes no other.
TEST(PictureGateTest, CancelDecodesNothingMore) {
  struct Decodes {
    std::mutex mutex;
    std::condition_variable changed;
    bool returned = false;
    int count = 0;
  };
  auto decodes = std::make_shared<Decodes>();
  std::optional<std::vector<GatedPicture>> results;
  {
    PictureGateOptions options;
    options.workers = 1;
    options.finish = [decodes](const platform::RasterImage&, PoolPicture&) {
      std::unique_lock lock(decodes->mutex);
      ++decodes->count;
      decodes->changed.notify_all();
      decodes->changed.wait(lock, [&] { return decodes->returned; });
    };
    std::vector<PictureSource> sources;
    for (int i = 0; i < 6; ++i) sources.push_back(PictureSource::Bytes(SmallPhotograph()));
    int reports = 0;
    // Cancelled at the second report, once the worker holds its first picture.
    results = GatePictures(std::move(sources), options, [&reports, &decodes](int, int) {
      if (++reports < 2) return true;
      std::unique_lock lock(decodes->mutex);
      decodes->changed.wait(lock, [&] { return decodes->count > 0; });
      return false;
    });
  }
  EXPECT_FALSE(results);
  {
    std::lock_guard lock(decodes->mutex);
    decodes->returned = true;
  }
  decodes->changed.notify_all();
  // The run's last thread lets go of the options, and of `decodes` with
  // them, as it ends.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (decodes.use_count() > 1 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(decodes.use_count(), 1) << "the worker never ended";
  EXPECT_EQ(decodes->count, 1);
}

// A batch gates each key once, and finds every key it was given.
TEST(PictureGateTest, ABatchGatesEachKeyOnce) {
  PictureBatch batch;
  int made = 0;
  const auto photograph = [&made] {
    ++made;
    return PictureSource::Bytes(SmallPhotograph());
  };
  batch.Add("a", photograph);
  batch.Add("b", [] { return PictureSource::Bytes({1, 2, 3}); });
  batch.Add("a", photograph);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(batch.Size(), 2u);
  ASSERT_TRUE(batch.Run());
  ASSERT_TRUE(batch.Find("a") && batch.Find("a")->picture);
  EXPECT_EQ(batch.Find("a")->picture->width, 160);
  ASSERT_TRUE(batch.Find("b"));
  EXPECT_EQ(batch.Find("b")->refusal.kind, Kind::kUnsupported);
  EXPECT_EQ(batch.Find("c"), nullptr);
}

// The pictures of one import carry no more besides their pixels than its
// allowance, counted in order whether they come from files or package
// entries or memory: a picture past it is refused as too large, saying what
// it carries and the allowance, and the pictures after it that carry less
// still come in, PNGs byte for byte.
TEST(PictureGateTest, ThePicturesOfAnImportCarryNoMoreThanTheirAllowanceBesideTheirPixels) {
  const std::vector<uint8_t> noted = testsupport::PngWithChunk(SmallPng(), "iTXt", testsupport::EditorNotes(1 << 20));
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> pictures = {
      {"n0.png", noted},
      {"n1.png", noted},
      {"exif.jpg", testsupport::JpegWithApplicationData(SmallPhotograph(), 500 << 10)},
      {"n3.png", noted},  // 2.5 MiB spent: its 1 MiB passes the 3 MiB
      {"plain.png", SmallPng()},
      {"photo.jpg", SmallPhotograph()},
  };
  const std::vector<bool> in = {true, true, true, false, true, true};
  TempFolder temp;
  std::vector<ZipFixtureEntry> entries;
  for (const auto& [name, bytes] : pictures) {
    temp.Write(name, std::string(bytes.begin(), bytes.end()));
    entries.push_back({name, std::string(bytes.begin(), bytes.end())});
  }
  ASSERT_TRUE(WriteZip(temp.path() / "book.epub", entries));
  std::shared_ptr<ZipReader> package = ZipReader::Open(temp.path() / "book.epub");
  ASSERT_TRUE(package);
  PictureGateOptions options;
  options.rules.notesAllowanceBytes = 3 << 20;
  const struct {
    const char* name;
    std::function<PictureSource(const std::string& name, const std::vector<uint8_t>& bytes)> source;
  } sources[] = {
      {"files", [&](const auto& name, const auto&) { return PictureSource::NamedFile(temp.path() / name); }},
      {"package entries", [&](const auto& name, const auto&) { return PictureSource::NamedEntry(package, name); }},
      {"bytes", [&](const auto& name, const auto& bytes) { return PictureSource::Bytes(bytes, HasPngExtension(name)); }},
  };
  for (const auto& from : sources) {
    SCOPED_TRACE(from.name);
    std::vector<PictureSource> list;
    for (const auto& [name, bytes] : pictures) list.push_back(from.source(name, bytes));
    const auto results = GatePictures(std::move(list), options);
    ASSERT_TRUE(results);
    for (size_t i = 0; i < in.size(); ++i) {
      SCOPED_TRACE(pictures[i].first);
      const GatedPicture& gated = (*results)[i];
      ASSERT_EQ(static_cast<bool>(gated.picture), in[i]) << gated.refusal.detail;
      if (!in[i]) {
        EXPECT_EQ(gated.refusal.kind, Kind::kTooLarge);
        EXPECT_EQ(gated.refusal.detail,
                  "its 1.0 MiB besides the pixel data pass the 3 MiB that the pictures of one import may carry in all");
      } else if (HasPngExtension(pictures[i].first)) {
        EXPECT_EQ(gated.picture->bytes, pictures[i].second);
      }
    }
  }
  // One picture alone has the whole allowance.
  EXPECT_TRUE(GatePicture(PictureSource::Bytes(noted, true), options).picture);
}

// No picture may have more pixels than any picture may, however it would be
// read: a baseline JPEG written a band of rows at a time and a PNG stored as
// it is are refused as too large by what their structure declares, before
// any of their pixels is decoded.
TEST(PictureGateTest, NoPictureHasMorePixelsThanAnyPictureMay) {
  testsupport::PhotographShape shape;
  shape.width = 2000;
  shape.height = 1000;
  const std::vector<uint8_t> jpeg = testsupport::PhotographJpeg(shape);
  const std::vector<uint8_t> png = platform::ConvertToPng(jpeg).bytes;
  int decoded = 0;
  PictureGateOptions options;
  options.rules.maxPixels = 1'999'999;
  options.finish = [&decoded](const platform::RasterImage&, PoolPicture&) { ++decoded; };
  for (const PictureSource& source : {PictureSource::Bytes(jpeg), PictureSource::Bytes(png, true)}) {
    const GatedPicture gated = GatePicture(source, options);
    EXPECT_FALSE(gated.picture);
    EXPECT_EQ(gated.refusal.kind, Kind::kTooLarge);
    EXPECT_EQ(gated.refusal.detail, "picture too large: 2 megapixels, more than the 1 megapixels a picture may have");
  }
  EXPECT_EQ(decoded, 0);
  options.rules.maxPixels = 2'000'000;
  EXPECT_TRUE(GatePicture(PictureSource::Bytes(jpeg), options).picture);
  EXPECT_TRUE(GatePicture(PictureSource::Bytes(png, true), options).picture);
  EXPECT_EQ(decoded, 2);
}

// The picture's width x height RGBA pixels averaged over squares of
// `denominator` pixels a side, each rounded to the nearest value: what a
// copy of an opaque picture holds.
platform::RasterImage AveragedSquares(const platform::RasterImage& picture, int denominator) {
  platform::RasterImage out;
  out.width = (picture.width + denominator - 1) / denominator;
  out.height = (picture.height + denominator - 1) / denominator;
  out.pixels.resize(size_t(out.width) * out.height * 4);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      for (int channel = 0; channel < 4; ++channel) {
        unsigned sum = 0, count = 0;
        for (int sy = y * denominator; sy < std::min(picture.height, (y + 1) * denominator); ++sy) {
          for (int sx = x * denominator; sx < std::min(picture.width, (x + 1) * denominator); ++sx, ++count)
            sum += picture.pixels[(size_t(sy) * picture.width + sx) * 4 + channel];
        }
        out.pixels[(size_t(y) * out.width + x) * 4 + channel] = static_cast<uint8_t>((sum + count / 2) / count);
      }
    }
  }
  return out;
}

// `finish` gets the pixels of the picture's own decode, whatever its size:
// a photograph written as PNG a band of rows at a time, a PNG stored as it
// is (checked a row at a time), a progressive JPEG and a GIF give a copy
// averaged from the rows they decode, reduced as far as the picture fitted
// into the box still gets all its pixels; a small picture gives itself. A
// copy past its bound is not made.
TEST(PictureGateTest, FinishGetsTheRowsOfThePicturesOwnDecodeAveraged) {
  testsupport::PhotographShape shape;
  shape.width = 3000;
  shape.height = 2000;
  const std::vector<uint8_t> jpeg = testsupport::PhotographJpeg(shape);
  const std::vector<uint8_t> png = platform::ConvertToPng(jpeg).bytes;
  shape.width = 1600;
  shape.height = 1000;
  shape.progressive = true;
  const std::vector<uint8_t> progressive = testsupport::PhotographJpeg(shape);
  PictureGateOptions options;
  options.finishWidth = 512;
  options.finishHeight = 256;
  options.finishMaxPixels = 400'000;
  std::vector<platform::RasterImage> given;
  options.finish = [&given](const platform::RasterImage& pixels, PoolPicture& picture) {
    EXPECT_GT(picture.width, 0);
    given.push_back(pixels);
  };
  const struct {
    const char* name;
    PictureSource source;
    int width, height;  // of the copy
  } cases[] = {
      // 512 / 3000 and 256 / 2000 need more than an eighth: a quarter.
      {"baseline JPEG", PictureSource::Bytes(jpeg), 750, 500},
      {"PNG stored as it is", PictureSource::Bytes(png, true), 750, 500},
      {"progressive JPEG", PictureSource::Bytes(progressive), 800, 500},
      {"GIF", PictureSource::Bytes(testsupport::GifOfOneColour(3000, 2000)), 750, 500},
      {"small photograph", PictureSource::Bytes(SmallPhotograph()), 160, 120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    given.clear();
    const GatedPicture gated = GatePicture(c.source, options);
    ASSERT_TRUE(gated.picture) << gated.refusal.detail;
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0].width, c.width);
    EXPECT_EQ(given[0].height, c.height);
  }
  // The copy is the decoded picture's squares averaged.
  const platform::RasterImage whole = platform::DecodeImage(jpeg).image;
  for (const PictureSource& source : {PictureSource::Bytes(jpeg), PictureSource::Bytes(png, true)}) {
    given.clear();
    ASSERT_TRUE(GatePicture(source, options).picture);
    ASSERT_EQ(given.size(), 1u);
    EXPECT_TRUE(given[0].pixels == AveragedSquares(whole, 4).pixels);
  }
  options.finishMaxPixels = 374'999;
  given.clear();
  EXPECT_TRUE(GatePicture(PictureSource::Bytes(jpeg), options).picture);
  EXPECT_TRUE(given.empty());
}

// What the book will hold of an import's pictures is told before they are
// read whole: a picture written as PNG its decoded rows, a PNG stored as it
// is its bytes, an SVG picture its document; a picture refused by itself
// nothing (past the size or the pixels of a picture or the notes of one,
// damaged, a package entry claiming more than the package reader takes);
// the pictures past the import's notes nothing, in order; and a package no
// more than its reader takes from it, which reading them to tell takes none
// of twice.
TEST(PictureGateTest, WhatAnImportHoldsIsToldBeforeItsPicturesAreRead) {
  TempFolder temp;
  const std::vector<uint8_t> png = SmallPng(), photo = SmallPhotograph();
  const std::string pngText(png.begin(), png.end());
  temp.Write("photo.jpg", std::string(photo.begin(), photo.end()));
  temp.Write("kept.png", pngText);
  std::filesystem::resize_file(temp.Write("huge.png", pngText), uint64_t{600} << 20);  // sparse
  testsupport::WritePngWithChunk(temp.path() / "notes.png", "prIv", 17 << 20);       // sparse
  for (int i = 0; i < 3; ++i) testsupport::WritePngWithChunk(temp.path() / ("ten" + std::to_string(i) + ".png"), "tEXt", 10 << 20);
  ASSERT_TRUE(WriteZip(temp.path() / "book.epub",
                       {{"kept.png", pngText},
                        {"claims.png", pngText, false, false, uint64_t{4} << 30},
                        {"bomb.png", pngText, false, false, uint64_t{100} << 20}}));
  std::shared_ptr<ZipReader> package = ZipReader::Open(temp.path() / "book.epub");
  ASSERT_TRUE(package);
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\"/>";
  const struct {
    const char* name;
    std::function<PictureSource()> source;
    uint64_t held;
  } cases[] = {
      {"photograph written as PNG", [&] { return PictureSource::NamedFile(temp.path() / "photo.jpg"); }, 160 * 120 * 3},
      {"PNG stored as it is", [&] { return PictureSource::NamedFile(temp.path() / "kept.png"); }, png.size()},
      {"PNG written again", [&] { return PictureSource::File(temp.path() / "kept.png"); }, 3 * 2 * 4},
      {"package entry stored as it is", [&] { return PictureSource::NamedEntry(package, "kept.png"); }, png.size()},
      {"SVG picture", [&] { return PictureSource::Bytes(Of(svg)); }, svg.size()},
      {"file past a picture's size", [&] { return PictureSource::NamedFile(temp.path() / "huge.png"); }, 0},
      {"PNG past a picture's notes", [&] { return PictureSource::NamedFile(temp.path() / "notes.png"); }, 0},
      {"package entry claiming 4 GiB", [&] { return PictureSource::NamedEntry(package, "claims.png"); }, 0},
      {"package entry claiming a bomb's ratio", [&] { return PictureSource::NamedEntry(package, "bomb.png"); }, 0},
      {"missing file", [&] { return PictureSource::NamedFile(temp.path() / "gone.png"); }, 0},
      {"damaged", [&] { return PictureSource::Bytes({1, 2, 3}); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PictureBatch batch;
    batch.Add("one", c.source);
    EXPECT_EQ(batch.HeldBytes(), c.held);
  }
  PictureGateRules rules;
  rules.maxPixels = 160 * 120 - 1;
  PictureBatch one;
  one.Add("photo", [&] { return PictureSource::NamedFile(temp.path() / "photo.jpg"); });
  EXPECT_EQ(one.HeldBytes(rules), 0u);

  // Three PNGs of 10 MiB of text, of which two pass 25 MiB of notes.
  rules = {};
  rules.notesAllowanceBytes = 25 << 20;
  PictureBatch noted;
  for (int i = 0; i < 3; ++i) {
    const auto path = temp.path() / ("ten" + std::to_string(i) + ".png");
    noted.Add(path.string(), [path] { return PictureSource::NamedFile(path); });
  }
  EXPECT_EQ(noted.HeldBytes(rules), 2 * std::filesystem::file_size(temp.path() / "ten0.png"));

  // A package whose reader takes three of its five pictures in all.
  std::vector<ZipFixtureEntry> five;
  for (int i = 0; i < 5; ++i) five.push_back({"p" + std::to_string(i) + ".png", pngText});
  ASSERT_TRUE(WriteZip(temp.path() / "five.epub", five));
  ZipLimits limits;
  limits.maxTotalBytes = 3 * png.size();
  limits.totalPerPackageByte = 0;
  std::shared_ptr<ZipReader> small = ZipReader::Open(temp.path() / "five.epub", limits);
  ASSERT_TRUE(small);
  PictureBatch batch;
  for (int i = 0; i < 5; ++i)
    batch.Add(std::to_string(i), [&small, i] { return PictureSource::NamedEntry(small, "p" + std::to_string(i) + ".png"); });
  EXPECT_EQ(batch.HeldBytes(), 3 * png.size());
  ASSERT_TRUE(batch.Run());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(static_cast<bool>(batch.Find(std::to_string(i))->picture), i < 3) << i;
}

}  // namespace
}  // namespace formats
