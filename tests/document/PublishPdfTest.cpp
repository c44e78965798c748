// Publish to PDF without its windows: the 300 ppi rule and the plan of print
// pictures, pictures printed with their edits at JPEG quality 95 (at 1x and
// enlarged for print), and a cancelled or failed run that leaves the
// previous file.
#include "document/PublishPdf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "DocumentTestSupport.h"
#include "EditedPicture.h"
#include "document/PictureDrawings.h"
#include "document/PublishFront.h"
#include "drawing/PannFormat.h"
#include "platform/TextConvert.h"
#include "upscale/NpxUpscaler.h"
#include "upscale/NpxdTable.h"
#include "document/DocumentCallbacks.h"
#include "formats/ExportPictures.h"
#include "tests/support/ColourPictures.h"
#include "tests/support/DamagedPictures.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/ShellCommand.h"
#include "tests/support/TempFolder.h"

using namespace docsupport;
namespace fs = std::filesystem;

namespace {

// The first value of a JPEG's first quantisation table: 2 at quality 95,
// 3 at quality 90 and 92 (the IJG scaling of the standard tables).
int FirstQuantiser(const std::string& jpeg) {
  for (size_t i = 2; i + 5 < jpeg.size(); ++i) {
    if (uint8_t(jpeg[i]) == 0xFF && uint8_t(jpeg[i + 1]) == 0xDB) return uint8_t(jpeg[i + 5]);
  }
  return -1;
}

const uint8_t* Pixel(const platform::RasterImage& image, int x, int y) {
  return &image.pixels[(size_t(y) * image.width + x) * 4];
}

// A red picture made grey by a desaturate step, with a black square drawn
// over its left part.
BookBlock EditedPictureBlock(CBrindlecastDoc& doc, int width, int height) {
  BookBlock block = doc.NewPictureBlock(SolidPng(width, height, 230), width, height);
  docsupport::GreyWithBlackSquare(block, width / 4.0);
  return block;
}

// Black inside the square, an even grey (not red) outside it.
void ExpectBothEdits(const platform::RasterImage& image) {
  ASSERT_GT(image.width, 0);
  const int side = image.width / 4;
  const uint8_t* inside = Pixel(image, side, side);
  EXPECT_LT(inside[0], 40);
  const uint8_t* outside = Pixel(image, image.width - side / 2, image.height - side / 2);
  EXPECT_NEAR(outside[0], outside[1], 6) << "the colour step is missing";
  EXPECT_NEAR(outside[1], outside[2], 6);
}

TEST(PrintPictures, ThreeHundredPpiRuleSizesForTheTextBlock) {
  struct Case {
    int width, height;
    bool below;
  };
  // A text block of 360 by 540 pt.
  for (const Case c : {Case{1250, 500, true}, Case{1500, 600, false}, Case{300, 1500, true},
                       Case{600, 3000, false}, Case{0, 10, false}}) {
    EXPECT_EQ(document::PrintsBelow300Ppi(c.width, c.height, 360, 540), c.below) << c.width << "x" << c.height;
  }
}

TEST(PrintPictures, PlanCountsEachUseOfAKeyAndThePicturesDrawingsShow) {
  CBrindlecastDoc doc;
  BookBlock small = doc.NewPictureBlock(SolidPng(40, 30), 40, 30);
  for (int i = 0; i < 3; ++i) {
    BookBlock copy = small;
    copy.id = 100 + i;
    doc.book.blocks.push_back(copy);
  }
  // A drawing that shows pool picture 77 twice and a large picture at
  // print resolution already.
  pathlib::Document drawing;
  pathlib::ImageObject image;
  image.pictureKey = 77;
  drawing.AddImage(drawing.rootId, image);
  drawing.AddImage(drawing.rootId, image);
  doc.book.blocks[0].picture.annotations = *document::MakeSceneFromDrawing(drawing);
  doc.book.blocks.push_back(doc.NewPictureBlock(SolidPng(3000, 20), 3000, 20));

  document::UpscalePlan plan;
  EXPECT_EQ(document::PlanPrintPictures(doc.book, doc.pictures, 360, 540, &plan), 3);
  const uint64_t key = pathlib::PicturePaintKey(small.picture.pictureId, small.picture.editSteps);
  EXPECT_EQ(plan, (document::UpscalePlan{{77, 1}, {key, 3}}));
}

TEST(PrintPictures, PicturesArePrintedWithTheirEditsAtQuality95) {
  CBrindlecastDoc doc;
  doc.book.blocks.push_back(EditedPictureBlock(doc, 80, 60));
  const BookBlock& block = doc.book.blocks.back();
  std::string jpeg;
  int32_t width = 0, height = 0;
  int scale = 0;

  // 1x: no print resolution.
  const auto plain = document::MakeExportPdfAssets(doc, nullptr);
  ASSERT_EQ(plain->GetPicture(block, jpeg, width, height, scale), 0);
  EXPECT_EQ(scale, 1);
  EXPECT_EQ(FirstQuantiser(jpeg), 2);
  ExpectBothEdits(platform::DecodeImage(std::vector<uint8_t>(jpeg.begin(), jpeg.end())).image);

  // 2x: a small picture enlarged for print keeps both edits too.
  std::atomic<bool> cancel{false};
  document::PrintPictures print;
  print.textWidth = 360;
  print.textHeight = 540;
  print.cancel = &cancel;
  const auto enlarged = document::MakeExportPdfAssets(doc, &print);
  ASSERT_EQ(enlarged->GetPicture(block, jpeg, width, height, scale), 0);
  EXPECT_EQ(scale, 2);
  EXPECT_EQ(width, 80);
  const platform::RasterImage twice = platform::DecodeImage(std::vector<uint8_t>(jpeg.begin(), jpeg.end())).image;
  EXPECT_EQ(twice.width, 160);
  ExpectBothEdits(twice);
  EXPECT_EQ(print.done, 1);
  EXPECT_TRUE(print.printedAsIs.empty());

  // The drop-cap plates are JPEG at quality 95 as well.
  std::string cap;
  int32_t capWidth = 0;
  if (plain->GetDropCap(u'A', 120, cap, capWidth)) {
    EXPECT_EQ(FirstQuantiser(cap), 2);
  }
}

// Every way a picture goes into the PDF shows its colours: where only the
// picture's own pixels are written (as they are, cropped, after colour
// steps) its JPEG carries the picture's profile; where sRGB colours are
// mixed in (a drawing, the e-ink levels, the enlargement for print, which
// draws the drawing) the picture is converted to sRGB.
TEST(PrintPictures, PicturesKeepTheirColoursOnEveryPath) {
  using testsupport::ColourRgb;
  const std::vector<uint8_t> rgb = testsupport::ColourFile("swapped-rgb.icc");
  const auto [r, g, b] = testsupport::kSwappedSample;
  const ColourRgb srgb = testsupport::SwappedInSrgb(r, g, b);
  const int grey = int(0.587f * srgb.g + 0.114f * srgb.b + 0.299f * srgb.r);
  const int level = ((grey * 15 + 127) / 255 * 255 + 7) / 15;
  PictureEditStep brighter;
  brighter.kind = 3;
  brighter.SetSlotFloat(0, 0.1f);  // 25 levels
  const struct {
    const char* name;
    std::function<void(CBrindlecastDoc&, BookBlock&)> edit;
    bool enlarged;
    std::vector<uint8_t> profile;
    ColourRgb colour;
  } cases[] = {
      {"as it is", [](CBrindlecastDoc&, BookBlock&) {}, false, rgb, {r, g, b}},
      {"cropped and brightened",
       [&](CBrindlecastDoc&, BookBlock& block) { block.picture.editSteps = {Crop(1, 1, 6, 6), brighter}; },
       false, rgb, {r + 25, g + 25, b + 25}},
      {"under a drawing",
       [&](CBrindlecastDoc&, BookBlock& block) {
         // In the picture's colour as shown, so that the JPEG's blocks
         // carry no other colour to the pixel measured.
         block.picture.annotations = FilledBoxScene(0, 0, 1, 1, pathlib::MakeColor(srgb.r, srgb.g, srgb.b));
       },
       false, {}, srgb},
      {"for an e-reader", [](CBrindlecastDoc& doc, BookBlock&) { doc.book.einkEnabled = true; }, false, {},
       {level, level, level}},
      {"enlarged for print", [](CBrindlecastDoc&, BookBlock&) {}, true, {}, srgb},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CBrindlecastDoc doc;
    doc.book.blocks.push_back(doc.NewPictureBlock(testsupport::ColourFile("swapped.png"), 8, 8));
    BookBlock& block = doc.book.blocks.back();
    c.edit(doc, block);
    std::atomic<bool> cancel{false};
    document::PrintPictures print;
    print.textWidth = 360;
    print.textHeight = 540;
    print.cancel = &cancel;
    std::string jpeg;
    int32_t width = 0, height = 0;
    int scale = 0;
    ASSERT_EQ(document::MakeExportPdfAssets(doc, c.enlarged ? &print : nullptr)->GetPicture(block, jpeg, width, height,
                                                                                              scale),
              0);
    EXPECT_EQ(scale, c.enlarged ? 2 : 1);
    const std::vector<uint8_t> bytes(jpeg.begin(), jpeg.end());
    EXPECT_TRUE(testsupport::JpegProfileByLibjpeg(bytes) == c.profile);
    const platform::RasterImage image = platform::DecodeImage(bytes).image;
    const uint8_t* p = Pixel(image, image.width - 2, image.height - 2);
    EXPECT_NEAR(p[0], c.colour.r, 3);
    EXPECT_NEAR(p[1], c.colour.g, 3);
    EXPECT_NEAR(p[2], c.colour.b, 3);
  }

  // A grey picture prints as a grey JPEG under its grey profile.
  CBrindlecastDoc doc;
  doc.book.blocks.push_back(doc.NewPictureBlock(testsupport::ColourFile("grey.png"), 8, 8));
  std::string jpeg;
  int32_t width = 0, height = 0;
  int scale = 0;
  ASSERT_EQ(document::MakeExportPdfAssets(doc, nullptr)->GetPicture(doc.book.blocks.back(), jpeg, width, height, scale),
            0);
  int components = 0;
  EXPECT_TRUE(testsupport::JpegProfileByLibjpeg({jpeg.begin(), jpeg.end()}, &components) ==
              testsupport::ColourFile("grey-linear.icc"));
  EXPECT_EQ(components, 1);
}

// A photograph of more pixels than the decoders hold at once is printed and
// exported reduced to fit rather than left out: uncropped through the plain
// path, which decodes and encodes it, and cropped through the composing one,
// its crop taken from the same part of it. Left half red, right half blue;
// the crop keeps the blue.
TEST(PrintPictures, APhotographOverTheDecodeCapIsPrintedAndExportedReduced) {
  constexpr uint32_t kSide = 10240;  // 105 megapixels
  // Under a profile, which the reduced picture keeps on both paths.
  const std::vector<uint8_t> profile = testsupport::ColourFile("swapped-rgb.icc");
  const std::string png = testsupport::WithIccpChunk(testsupport::RedAndBluePng(kSide), profile);
  CBrindlecastDoc doc;
  doc.book.blocks.push_back(doc.NewPictureBlock(std::vector<uint8_t>(png.begin(), png.end()), kSide, kSide));
  const BookBlock whole = doc.book.blocks.back();
  BookBlock cropped = whole;
  cropped.picture.editSteps.push_back(Crop(kSide / 2, 0, kSide / 2, kSide));
  // Blue from `blueFrom` (a fraction of the width) to the right edge, red
  // before it.
  const auto expectHalves = [&profile](const std::vector<uint8_t>& bytes, int width, int height, double blueFrom) {
    const platform::RasterImage image = platform::DecodeImage(bytes).image;
    EXPECT_TRUE(image.iccProfile == profile);
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    for (const auto& [x, y] :
         {std::pair{0, 0}, {width - 1, height - 1}, {width / 2 + 8, height / 2}, {8, height / 2}}) {
      const bool blue = x >= blueFrom * width;
      const uint8_t* p = Pixel(image, x, y);
      EXPECT_EQ(p[0] > 200, !blue) << x << "," << y;
      EXPECT_EQ(p[2] > 200, blue) << x << "," << y;
    }
  };

  const auto printed = [&](const BookBlock& block) {
    std::string jpeg;
    int32_t width = 0, height = 0;
    int scale = 0;
    EXPECT_EQ(document::MakeExportPdfAssets(doc, nullptr)->GetPicture(block, jpeg, width, height, scale), 0);
    return std::vector<uint8_t>(jpeg.begin(), jpeg.end());
  };
  expectHalves(printed(whole), kSide / 2, kSide / 2, 0.5);
  expectHalves(printed(cropped), kSide / 4, kSide / 2, 0);

  // The exports: an unedited picture goes out as the pool holds it and is
  // converted as a whole (the EPUB's JPEG), a cropped one is drawn first.
  std::vector<uint8_t> exported;
  int32_t exportedWidth = 0, exportedHeight = 0;
  const formats::ExportPictures pictures = document::MakeExportPictures(&doc);
  ASSERT_EQ(formats::PrepareExportPicture(doc.book, whole, pictures, exported, exportedWidth, exportedHeight, nullptr),
            formats::PictureStatus::kReady);
  expectHalves(formats::TranscodeToJpeg(exported).bytes, kSide / 2, kSide / 2, 0.5);
  ASSERT_EQ(formats::PrepareExportPicture(doc.book, cropped, pictures, exported, exportedWidth, exportedHeight,
                                          nullptr),
            formats::PictureStatus::kReady);
  expectHalves(exported, kSide / 4, kSide / 2, 0);
}

// A progress window whose user presses Cancel once it shows `at`. The run
// sets the status on its worker and pumps the window on the calling thread.
class CancellingProgress : public document::PrintProgress {
 public:
  CancellingProgress(std::u16string at, std::vector<std::u16string>* shown) : at_(std::move(at)), shown_(shown) {}
  void SetStatus(std::u16string_view text) override {
    shown_->emplace_back(text);
    if (text == at_) seen_.store(true);
  }
  bool Pump() override { return seen_.load(); }

 private:
  std::u16string at_;
  std::atomic<bool> seen_{false};
  std::vector<std::u16string>* shown_;
};

class PdfRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing_support::MakeTempFolder("publish-pdf");
    fs::create_directories(folder_);
    doc.book.printStyle.bodyFont = u"Liberation Serif";
    BookBlock chapter = doc.NewTextBlock(u"The First Chapter", u"");
    chapter.structure = kStructureChapter;
    doc.book.blocks.push_back(chapter);
    doc.book.blocks.push_back(doc.NewTextBlock(u"It was a bright cold day, and the clocks were striking thirteen.", u""));
    doc.book.blocks.push_back(EditedPictureBlock(doc, 200, 120));
    doc.book.blocks.push_back(doc.NewPictureBlock(SolidPng(120, 90, 30), 120, 90));
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path Path(const char* name) const { return folder_ / name; }
  // Through the document file and back, as the reader brings it in.
  void StoreAndReload() {
    auto stored = platform::Archive::ForStoring();
    doc.Serialize(stored);
    const auto bytes = stored.TakeBuffer();
    auto loading = platform::Archive::ForLoading(bytes);
    doc.Serialize(loading);
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  CBrindlecastDoc doc;
  fs::path folder_;
};

TEST_F(PdfRun, WritesThePdfAndRecordsItsPages) {
  const auto result = document::PublishPdf(doc, Path("book.pdf"), {});
  ASSERT_TRUE(result.written) << platform::Utf16ToUtf8(result.message);
  EXPECT_EQ(Files(), (std::vector<std::string>{"book.pdf"}));
  EXPECT_GE(doc.lastPdfPageCount, 1u);
  std::ifstream in(Path("book.pdf"), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
  // Both pictures reach the file, each as a JPEG.
  size_t images = 0;
  for (size_t at = bytes.find("/DCTDecode"); at != std::string::npos; at = bytes.find("/DCTDecode", at + 1)) ++images;
  EXPECT_EQ(images, 2u);
}

// With QUILLFERN_DUMP_PDFLOG naming a prefix, Publish to PDF writes the
// typesetting log beside a dry run of the block view's page division, and
// the log of what it saved.
TEST_F(PdfRun, TheTypesettingLogIsDumpedWhenAsked) {
  const fs::path dump = folder_ / "logs";
  fs::create_directories(dump);
  {
    testing_support::ScopedVariable prefix{"QUILLFERN_DUMP_PDFLOG", (dump / "run").string()};
    ASSERT_TRUE(document::PublishPdf(doc, Path("book.pdf"), {}).written);
  }
  auto read = [&](const char* name) {
    std::ifstream in(dump / name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string{std::istreambuf_iterator<char>(in), {}};
  };
  const std::string exported = read("run.export.txt");
  EXPECT_NE(exported.find(" It was a bright cold day, and the clocks"), std::string::npos) << exported;
  EXPECT_EQ(read("run.saved.txt"), exported);
  const std::string dryRun = read("run.dryrun.txt");
  EXPECT_NE(dryRun.find("the clocks"), std::string::npos) << dryRun;
  // The page items of page 1, text lines among them.
  EXPECT_NE(read("run.saved.ops.txt").find("L 1 "), std::string::npos);
}

// Pictures whose bytes a disk fault damaged are left out of the file, which
// the readers of PDF files take, and the notes name their blocks; wanted at
// 2x, they are not said to be printed as is.
TEST_F(PdfRun, PicturesADiskFaultDamagedAreLeftOutAndNamed) {
  doc.book.blocks.push_back(doc.NewPictureBlock(testsupport::DamagedAsByADiskFault(SolidPng(300, 200, 90)), 300, 200));
  doc.book.blocks.push_back(doc.NewTextBlock(u"Between the damaged pictures.", u""));
  platform::RasterImage photo{160, 120, std::vector<uint8_t>(size_t(160) * 120 * 4, 120)};
  doc.book.blocks.push_back(
      doc.NewPictureBlock(testsupport::DamagedAsByADiskFault(platform::EncodeJpeg(photo, 90).bytes), 160, 120));
  StoreAndReload();
  for (const bool enlarged : {false, true}) {
    SCOPED_TRACE(enlarged ? "at 300 ppi" : "as they are");
    doc.book.pictures300Ppi = enlarged;
    const auto result = document::PublishPdf(doc, Path("book.pdf"), {});
    ASSERT_TRUE(result.written) << platform::Utf16ToUtf8(result.message);
    const std::string notes = platform::Utf16ToUtf8(result.notes);
    EXPECT_NE(notes.find("The picture of block 5 could not be decoded and was left out of the PDF.\n"
                         "The picture of block 7 could not be decoded and was left out of the PDF.\n"),
              std::string::npos)
        << notes;
    EXPECT_EQ(notes.find("printed as is"), std::string::npos) << notes;
    const std::string pdf = "'" + Path("book.pdf").string() + "'";
    const auto check = testsupport::RunShell("qpdf --check " + pdf + " 2>&1");
    EXPECT_EQ(check.status, 0) << check.output;
    const auto images = testsupport::RunShell("pdfimages -list " + pdf + " | tail -n +3 | wc -l");
    EXPECT_EQ(std::stoi(images.output), 2) << "the two sound pictures";
  }
}

// A document file whose page measures are absurd still publishes pages of a
// size a printer can take, and its notes speak of numbers, never of "-inf".
TEST_F(PdfRun, AbsurdMeasuresInTheFileGiveSanePagesAndNotes) {
  PageLayout& layout = doc.book.pageLayout;
  layout.binding = 0;
  layout.trimWidth = 1e308;
  layout.trimHeight = -std::numeric_limits<double>::infinity();
  layout.insideMargin = -std::numeric_limits<double>::infinity();
  layout.topMargin = layout.bottomMargin = 0;  // a page of 72 pt still has its text block
  layout.bodySize = std::nan("");
  StoreAndReload();

  const auto result = document::PublishPdf(doc, Path("book.pdf"), {});
  ASSERT_TRUE(result.written) << platform::Utf16ToUtf8(result.message);
  std::ifstream in(Path("book.pdf"), std::ios::binary);
  const std::string pdf{std::istreambuf_iterator<char>(in), {}};
  size_t boxes = 0;
  for (size_t at = pdf.find("/MediaBox [0 0 "); at != std::string::npos; at = pdf.find("/MediaBox [0 0 ", at + 1)) {
    double width = 0, height = 0;
    std::istringstream(pdf.substr(at + 15, 40)) >> width >> height;
    EXPECT_EQ(width, 3000);
    EXPECT_EQ(height, 72);
    ++boxes;
  }
  EXPECT_GE(boxes, 1u);
  const std::string notes = platform::Utf16ToUtf8(result.notes);
  EXPECT_NE(notes.find("the inside margin of this file is 0.000 in (0.0 pt)"), std::string::npos) << notes;
  EXPECT_EQ(notes.find("inf"), std::string::npos) << notes;
  EXPECT_EQ(notes.find("nan"), std::string::npos) << notes;
}

// An inside margin that is zero with a minus sign (or rounds to zero from
// below) is noted as 0, never as "-0.000 in (-0.0 pt)".
TEST_F(PdfRun, ANegativeZeroMarginIsNotedWithoutItsSign) {
  for (const double inside : {-0.0, -1e-9}) {
    SCOPED_TRACE(inside);
    doc.book.pageLayout.binding = 0;
    doc.book.pageLayout.insideMargin = inside;
    StoreAndReload();
    const auto result = document::PublishPdf(doc, Path("book.pdf"), {});
    ASSERT_TRUE(result.written) << platform::Utf16ToUtf8(result.message);
    const std::string notes = platform::Utf16ToUtf8(result.notes);
    EXPECT_NE(notes.find("the inside margin of this file is 0.000 in (0.0 pt)"), std::string::npos) << notes;
    EXPECT_EQ(notes.find("-0.0"), std::string::npos) << notes;
  }
}

// Margins each in range that leave no text block would give a page per
// line; the book is set on the default page instead, and the notes say so.
TEST_F(PdfRun, APageWithoutRoomForTextIsPublishedOnTheDefaultPage) {
  for (int i = 0; i < 39; ++i) doc.book.blocks.push_back(doc.NewTextBlock(u"A short paragraph of the book.", u""));
  PageLayout& layout = doc.book.pageLayout;
  layout.trimWidth = layout.trimHeight = 72;
  layout.insideMargin = layout.outsideMargin = layout.topMargin = layout.bottomMargin = 1000;
  StoreAndReload();

  const auto result = document::PublishPdf(doc, Path("book.pdf"), {});
  ASSERT_TRUE(result.written) << platform::Utf16ToUtf8(result.message);
  EXPECT_LT(result.pages, 12);
  std::ifstream in(Path("book.pdf"), std::ios::binary);
  const std::string pdf{std::istreambuf_iterator<char>(in), {}};
  const size_t box = pdf.find("/MediaBox [0 0 ");
  ASSERT_NE(box, std::string::npos);
  double width = 0, height = 0;
  std::istringstream(pdf.substr(box + 15, 40)) >> width >> height;
  EXPECT_EQ(width, PageLayout{}.trimWidth);
  EXPECT_EQ(height, PageLayout{}.trimHeight);
  const std::string notes = platform::Utf16ToUtf8(result.notes);
  EXPECT_NE(notes.find("left less than 1 in for text across or down, so this book was set on the default page"),
            std::string::npos)
      << notes;
}

// What a progress window was told and how it was pumped.
struct SeenProgress {
  std::vector<std::u16string> shown;
  std::vector<bool> onCaller;  // per status: set on the calling thread
  int pumps = 0;  // counted on the calling thread
  bool pumpedElsewhere = false;
};

class RecordingProgress : public document::PrintProgress {
 public:
  explicit RecordingProgress(SeenProgress& seen) : seen_(seen) {}
  void SetStatus(std::u16string_view text) override {
    seen_.shown.emplace_back(text);
    seen_.onCaller.push_back(std::this_thread::get_id() == caller_);
  }
  bool Pump() override {
    seen_.pumpedElsewhere = seen_.pumpedElsewhere || std::this_thread::get_id() != caller_;
    ++seen_.pumps;
    return false;
  }

 private:
  SeenProgress& seen_;
  const std::thread::id caller_ = std::this_thread::get_id();
};

// The book (a copy: the document stays as it is) is typeset and written on a
// thread of its own; the progress window, opened without pictures to
// enlarge, says what is being done and is pumped on the calling thread all
// the while.
TEST_F(PdfRun, TypesettingAndWritingRunBehindTheProgressWindow) {
  SeenProgress seen;
  document::PdfRunHooks hooks;
  hooks.openProgress = [&](int32_t planned) -> std::unique_ptr<document::PrintProgress> {
    EXPECT_EQ(planned, 0);
    return std::make_unique<RecordingProgress>(seen);
  };
  const std::vector<BookBlock> before = doc.book.blocks;
  ASSERT_TRUE(document::PublishPdf(doc, Path("book.pdf"), hooks).written);
  ASSERT_GE(seen.shown.size(), 3u);
  EXPECT_EQ(seen.shown.front(), u"Typesetting the book");
  EXPECT_EQ(seen.shown[1], u"Typesetting page 1");
  EXPECT_EQ(seen.shown.back(), u"Writing book.pdf");
  // The opening status is the caller's; the work's are the worker's.
  std::vector<bool> expected(seen.shown.size(), false);
  expected[0] = true;
  EXPECT_EQ(seen.onCaller, expected);
  EXPECT_FALSE(seen.pumpedElsewhere);
  EXPECT_GE(seen.pumps, 1);
  EXPECT_EQ(doc.book.blocks, before);
}

TEST_F(PdfRun, CancelDuringUpscalingLeavesThePreviousFileAndNoOther) {
  doc.book.pictures300Ppi = true;
  std::ofstream(Path("book.pdf")) << "the previous file";
  std::vector<std::u16string> shown;
  document::PdfRunHooks hooks;
  int opened = 0;
  hooks.openProgress = [&](int32_t planned) -> std::unique_ptr<document::PrintProgress> {
    ++opened;
    EXPECT_EQ(planned, 2);
    return std::make_unique<CancellingProgress>(u"Upscaling pictures 1 of 2", &shown);
  };
  const auto result = document::PublishPdf(doc, Path("book.pdf"), hooks);
  EXPECT_FALSE(result.written);
  EXPECT_TRUE(result.message.empty());
  EXPECT_EQ(opened, 1);
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0], u"Upscaling pictures 0 of 2");
  EXPECT_NE(std::find(shown.begin(), shown.end(), u"Upscaling pictures 1 of 2"), shown.end());
  EXPECT_EQ(std::find(shown.begin(), shown.end(), u"Writing book.pdf"), shown.end());
  EXPECT_EQ(Files(), (std::vector<std::string>{"book.pdf"}));
  std::ifstream in(Path("book.pdf"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the previous file");
}

// An upscaler whose one picture takes until the test lets it go, as a very
// large picture does; it never looks at the run's cancel flag.
class HeldUpscaler final : public pathapp::RasterUpscaler {
 public:
  std::unique_ptr<upscale::PremultipliedImage> Upscale(const upscale::PremultipliedImage&, int, uint64_t) override {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
    return nullptr;  // the caller enlarges it itself
  }
  bool WaitEntered() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [this] { return entered_; });
  }
  // Lets the picture go once `done` is set, or after a minute at most.
  void ReleaseWhen(const std::atomic<bool>& done) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(60), [&done] { return done.load(); });
    released_ = true;
    changed_.notify_all();
  }
  void Notify() {
    std::lock_guard lock(mutex_);
    changed_.notify_all();
  }
  bool Released() {
    std::lock_guard lock(mutex_);
    return released_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false, released_ = false;
};

// Cancel pressed while one picture is being enlarged: the picture is left
// out at once, without waiting for the enlargement, whose worker ends on
// its own later and lets go of what the run lent it.
TEST(PrintPictures, CancelDuringOneLongEnlargementLeavesThePictureOutAtOnce) {
  CBrindlecastDoc doc;
  const std::string png = testsupport::RedAndBluePng(200);  // of two colours, so the upscaler is asked
  doc.book.blocks.push_back(doc.NewPictureBlock(std::vector<uint8_t>(png.begin(), png.end()), 200, 200));
  // What the run lends the picture's worker; its end is told.
  struct Lent {
    explicit Lent(std::promise<void>& gone) : gone(gone) {}
    ~Lent() { gone.set_value(); }
    std::promise<void>& gone;
    std::atomic<bool> cancel{false};
    HeldUpscaler upscaler;
  };
  std::promise<void> gone;
  const std::future<void> lentGone = gone.get_future();
  auto lent = std::make_shared<Lent>(gone);
  document::PrintPictures print;
  print.textWidth = 360;
  print.textHeight = 540;
  print.upscaler = &lent->upscaler;
  print.cancel = &lent->cancel;
  print.keepAlive = lent;
  std::atomic<bool> returned{false};
  std::thread user([&lent, &returned] {
    if (lent->upscaler.WaitEntered()) lent->cancel.store(true);
    lent->upscaler.ReleaseWhen(returned);
  });
  std::string jpeg;
  int32_t width = 0, height = 0;
  int scale = 0;
  const int got = document::MakeExportPdfAssets(doc, &print)->GetPicture(doc.book.blocks[0], jpeg, width, height,
                                                                          scale);
  const bool stillEnlarging = !lent->upscaler.Released();
  returned.store(true);
  lent->upscaler.Notify();
  user.join();
  EXPECT_EQ(got, 1);
  EXPECT_TRUE(jpeg.empty());
  EXPECT_TRUE(stillEnlarging) << "the picture waited for its enlargement to end";
  print.keepAlive.reset();
  lent.reset();
  EXPECT_EQ(lentGone.wait_for(std::chrono::seconds(60)), std::future_status::ready);
}

TEST_F(PdfRun, PicturesPrintedAsIsAreNamedInTheNotes) {
  doc.book.pictures300Ppi = true;
  ::setenv("QUILLFERN_UPSCALE_FAULT", "fail2x", 1);
  const auto result = document::PublishPdf(doc, Path("book.pdf"), {});
  ::unsetenv("QUILLFERN_UPSCALE_FAULT");
  ASSERT_TRUE(result.written);
  EXPECT_NE(result.notes.find(u"2 picture(s) could not be rendered at 300 ppi and were printed as is: block 3 block 4\n"),
            std::u16string::npos)
      << platform::Utf16ToUtf8(result.notes);
  EXPECT_EQ(doc.picturesBelowPrintQuality, (std::set<uint32_t>{doc.book.blocks[2].id, doc.book.blocks[3].id}));
}

TEST(PublishFront, NormalizingTrimsAndKeepsTheReferenceSpellings) {
  publish::ExportOptions reference;
  reference.houseStyle.bodyFont = u"";
  publish::ExportOptions options;
  options.title = u"  A Title\t\n";
  options.language = u" en ";
  options.houseStyle.bodyFont = u"Georgia";
  document::NormalizeExportOptions(options, reference);
  EXPECT_EQ(options.title, u"A Title");
  EXPECT_EQ(options.language, u"");
  EXPECT_EQ(options.houseStyle.bodyFont, u"");
  options.language = u"EN";
  document::NormalizeExportOptions(options, reference);
  EXPECT_EQ(options.language, u"EN");
}

// The title a publish run proposes and the PDF carries: the book's title,
// else the document file's name, else "Quillfern Export"; never the window's
// name for a document without a file ("Untitled", "Recovered Document").
TEST(PublishFront, TheTitleIsTheBooksElseTheFilesNameElseQuillfernExport) {
  struct Case {
    const char* name;
    const char16_t* windowTitle;
    const char* path;
    const char16_t* bookTitle;
    const char* title;
  } cases[] = {
      {"a new book", u"Untitled", "", u"", "Quillfern Export"},
      {"a recovered book", u"Recovered Document", "", u"", "Quillfern Export"},
      {"a saved book", u"Harbour 2.final.qfk", "Harbour 2.final.qfk", u"", "Harbour 2.final"},
      {"a titled book", u"Untitled", "", u"The Tide Tables", "The Tide Tables"},
  };
  const testing_support::TempFolder folder("quillfern-export-title");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBrindlecastDoc doc;
    doc.book.printStyle.bodyFont = u"Liberation Serif";
    doc.book.blocks.push_back(doc.NewTextBlock(u"Words on the page.", u""));
    doc.title = c.windowTitle;
    if (*c.path) doc.pathName = folder / c.path;
    doc.book.title = c.bookTitle;
    document::PublishSettings settings;
    std::u16string proposed;
    const auto dialog = [&proposed](int, const publish::ExportOptions& start, publish::ExportOptions& result, bool) {
      proposed = start.title;
      result = start;
      return 1;
    };
    EXPECT_TRUE(document::RunPublish(doc, publish::kExportPdf, false, dialog, settings));
    EXPECT_EQ(platform::Utf16ToUtf8(proposed), c.title);
    EXPECT_EQ(doc.book.title, c.bookTitle) << "a proposed title stays out of the book";
    const fs::path pdf = folder / "book.pdf";
    ASSERT_TRUE(document::PublishPdf(doc, pdf, {}).written);
    const auto info = testsupport::RunShell("pdfinfo '" + pdf.string() + "' | sed -n 's/^Title: *//p'");
    EXPECT_EQ(info.output, std::string(c.title) + "\n");
  }
}

TEST(PublishFront, OptionsAsTheyAreChangeNothingAndAChangedStyleIsOneUndoStep) {
  CBrindlecastDoc doc;
  doc.book.blocks.push_back(doc.NewTextBlock(u"Words.", u""));
  doc.SetModifiedFlag(false);
  const testing_support::TempFolder folder("quillfern-export-dialog");
  const fs::path log = folder / "export-dialog.log";
  ::setenv("QUILLFERN_DUMP_EXPORT_DIALOG", log.c_str(), 1);
  document::PublishSettings settings;
  int stored = -1;
  settings.storeDefaultBookKind = [&stored](int kind) { stored = kind; };
  const auto asTheyAre = [](int, const publish::ExportOptions& start, publish::ExportOptions& result, bool) {
    result = start;
    return 1;
  };
  EXPECT_TRUE(document::RunPublish(doc, publish::kExportPdf, false, asTheyAre, settings));
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.book.title, u"");  // the proposed title is not frozen into the book

  const auto technical = [](int, const publish::ExportOptions& start, publish::ExportOptions& result, bool) {
    result = start;
    result.houseStyle.family = 1;
    return 1;
  };
  EXPECT_TRUE(document::RunPublish(doc, publish::kExportPdf, false, technical, settings));
  EXPECT_EQ(doc.book.printStyle.family, 1u);
  EXPECT_EQ(stored, 1);
  EXPECT_EQ(doc.book.title, u"");
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(doc.book.printStyle.family, 0u);

  const auto cancel = [](int, const publish::ExportOptions&, publish::ExportOptions&, bool) { return 0; };
  EXPECT_FALSE(document::RunPublish(doc, publish::kExportEpub, false, cancel, settings));
  ::unsetenv("QUILLFERN_DUMP_EXPORT_DIALOG");
  std::ifstream in(log);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "export-dialog format=pdf outcome=unchanged undo=0->0 redo=0->0 modified=0->0\n"
            "export-dialog format=pdf outcome=committed undo=0->1 redo=0->0 modified=0->1\n"
            "export-dialog format=epub outcome=cancel undo=0->0 redo=1->1 modified=1->1\n");
}

}  // namespace
