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

struct Shape {
  std::string name;
  std::vector<uint8_t> bytes;
  std::optional<Kind> refusal;  // none: it comes in
  int width = 0;                // when it comes in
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
      if (shapes[i].refusal) {
        EXPECT_FALSE(gated.picture);
        EXPECT_EQ(gated.refusal.kind, *shapes[i].refusal) << gated.refusal.detail;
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

}  // namespace
}  // namespace formats
