// Tests: the preview worker (newest generation only, Stop, pages past the
// end, the drop-cap plate round trip) and the requests filled for it.
#include "publish/PublishPreview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <mutex>
#include <thread>

#include "model/HouseStyles.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/ShippedFontFiles.h"
#include "tests/support/TempFolder.h"
#include "text/WordCount.h"
#include "typeset/ShippedFonts.h"

using namespace publish;
using typeset::PreviewBuilder;
using typeset::PreviewRequest;
using typeset::PreviewResult;

namespace {

namespace fs = std::filesystem;

class PreviewTest : public ::testing::Test {
 protected:
  // These settings belong to the process and not to a builder, so they are made once for the
  // suite, before any request is filled.
  static void SetUpTestSuite() {
    typeset::SetShippedFontsFolder(fs::path(QUILLFERN_SOURCE_DIR) / "resources/fonts");
    typeset::SetDropCapLetterFontFile("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf");
#ifdef QUILLFERN_DROPCAP_DECORATIONS
    // Set only when the build supplies the decoration folder.
    typeset::SetDropCapDecorationFolder(QUILLFERN_DROPCAP_DECORATIONS);
#endif
  }
  // Clears the drop-cap settings so that suites run later in the same process do not inherit them.
  static void TearDownTestSuite() {
    typeset::SetDropCapLetterFontFile({});
    typeset::SetDropCapDecorationFolder({});
  }

  // A request for `book` with the publish choices of a PDF run applied.
  PreviewRequest Request(BookData book, std::vector<int32_t> pages, bool sample, uint64_t generation = 1) {
    PreviewRequest request;
    request.generation = generation;
    ExportOptions options;
    options.houseStyle = book.printStyle;
    // A separate copy, because ApplyExportOptions rewrites the book, and a style read from that
    // same book could change while it is being applied.
    const HouseStyle style = book.printStyle;
    ApplyExportOptions(book, kExportPdf, options, style);
    // The book is moved in only after the options have been applied to it.
    request.book = std::move(book);
    request.sample = sample;
    request.pages = std::move(pages);
    // Half a pixel per point makes pages small and quick to draw: a 432-point width becomes 216
    // pixels.
    request.pixelsPerPoint = 0.5;
    // Comes last, as it completes a request whose book is already in place. It also adds the
    // plates resources_ holds at this moment; plates made later need a new request.
    FillPreviewRequest(request, resources_, {}, u"");
    return request;
  }

  // The sample book's body repeated until it fills many pages.
  static BookData LongBook() {
    BookData book = MakeSamplePreviewBook(model::FindBuiltInHouseStyle("prose.standard"));
    // A copy of the first chapter, since the loop appends to book.blocks and must not walk the
    // vector it is growing.
    const std::vector<BookBlock> chapter = book.blocks;
    for (int copy = 0; copy < 60; ++copy) {
      for (BookBlock block : chapter) {
        // Continues the numbering, so ids stay unique: the sample has nine blocks and the first
        // copy starts at 10. With 60 copies the book has 549 blocks.
        block.id = uint32_t(book.blocks.size() + 1);
        block.versions[0].id = block.id;
        book.blocks.push_back(std::move(block));
      }
    }
    return book;
  }

  PreviewResources resources_;
};

// Collects what a started builder hands out.
struct Inbox {
  std::mutex mutex;
  std::condition_variable arrived;
  // Counts wakes from the start and is never reset. A wait for a count already reached returns at
  // once, so a wake that comes before the wait is not lost.
  int wakes = 0;
  // Called from the builder's thread, so the count changes under the mutex that the waiting test
  // also holds.
  void Wake() {
    std::lock_guard lock(mutex);
    ++wakes;
    arrived.notify_all();
  }
  // Returns false when the limit passes first. The predicate guards against spurious wake-ups.
  bool WaitFor(int count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, limit, [&] { return wakes >= count; });
  }
};

TEST_F(PreviewTest, TenRapidSubmitsPostOnlyTheLastGeneration) {
  SKIP_WITHOUT_SHIPPED_FONTS("LibreBaskerville-Regular.ttf", "CrimsonPro-Regular.ttf");
  PreviewBuilder builder;
  Inbox inbox;
  builder.Start([&] { inbox.Wake(); });
  const BookData book = LongBook();
  // Page 60 of the long book keeps the worker busy. Waiting until nothing is pending shows that it
  // has taken this request, so the next one interrupts a running build instead of replacing a
  // waiting one.
  builder.Submit(Request(book, {60}, false, 1));
  while (builder.HasPending()) std::this_thread::sleep_for(std::chrono::microseconds(100));
  for (uint64_t generation = 2; generation <= 10; ++generation) {
    builder.Submit(Request(book, {20, 21}, false, generation));
  }
  // Waits for the newest request's result: nothing can come after it. A
  // loaded machine may finish a middle request before the next one arrives,
  // so those may post too, but never the long first one, which the second
  // cut short, and never out of order.
  std::vector<uint64_t> posted;
  // Each result brings one wake, so the count waited for rises with the results taken.
  for (int woken = 1; posted.empty() || posted.back() != 10; ++woken) {
    ASSERT_TRUE(inbox.WaitFor(woken, std::chrono::seconds(120))) << "no result for the newest request";
    std::unique_ptr<PreviewResult> result = builder.TakeResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, "");
    // Two pages identify the later requests; the first asked for one page.
    ASSERT_EQ(result->pages.size(), 2u);
    EXPECT_GT(result->pages[0].width, 0);
    posted.push_back(result->generation);
  }
  EXPECT_TRUE(std::is_sorted(posted.begin(), posted.end()));
  EXPECT_NE(posted.front(), 1u) << "a build cut short posts nothing";
  // After the newest result the queue is empty, and the wake count below shows that no wake came
  // without a result.
  EXPECT_FALSE(builder.TakeResult());
  EXPECT_EQ(inbox.wakes, int(posted.size()));
  // The count includes builds cut short, so the first request adds one to those that posted.
  EXPECT_GE(builder.BuildCount(), posted.size() + 1);
}

TEST_F(PreviewTest, TimingLogHasALinePerBuildWithCutShortOnesMarked) {
  SKIP_WITHOUT_SHIPPED_FONTS("LibreBaskerville-Regular.ttf", "CrimsonPro-Regular.ttf");
  const testing_support::TempFolder folder("quillfern-preview");
  const std::filesystem::path log = folder / "preview-timing.txt";
  {
    // The builder has a block of its own, so that it is destroyed, and its worker finished, before
    // the log is read.
    PreviewBuilder builder;
    Inbox inbox;
    {
      // The variable is set only while Start runs. The path must therefore be read there and
      // remembered, as the check after the block shows.
      const testing_support::ScopedVariable dump("QUILLFERN_DUMP_PREVIEW_TIMING", log.string());
      builder.Start([&] { inbox.Wake(); });
    }
    EXPECT_EQ(builder.TimingLogPath(), log);
    const BookData book = LongBook();
    builder.Submit(Request(book, {60}, false, 1));
    while (builder.HasPending()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    builder.Submit(Request(book, {1}, false, 2));  // cuts the long build short
    ASSERT_TRUE(inbox.WaitFor(1, std::chrono::seconds(120)));
    const std::unique_ptr<PreviewResult> result = builder.TakeResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->generation, 2u);
  }
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // One line for the build cut short and one for the finished build.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("preview gen=1 sample=0 pages=60 built=0 CANCELLED missingPlates=0 ")) << lines[0];
  // The text stops before the count, which depends on how the page was built.
  EXPECT_TRUE(lines[1].starts_with("preview gen=2 sample=0 pages=1 built=")) << lines[1];
  EXPECT_NE(lines[1].find(" ok missingPlates=0 "), std::string::npos) << lines[1];
  // The value is the 0.5 pixels per point that Request sets.
  EXPECT_NE(lines[1].find(" ppp=0.500 hint=0"), std::string::npos) << lines[1];
}

TEST_F(PreviewTest, SubmitBeforeStartOrAfterStopPostsNothing) {
  PreviewBuilder builder;
  Inbox inbox;
  // A request made before Start is dropped and not kept for later; otherwise the build count at
  // the end would not be 0.
  builder.Submit(Request(MakeSamplePreviewBook({}), {1}, true));
  builder.Start([&] { inbox.Wake(); });
  builder.Stop();
  builder.Submit(Request(MakeSamplePreviewBook({}), {1}, true));
  // Proving that nothing arrives means waiting out the whole limit, so it is kept short.
  EXPECT_FALSE(inbox.WaitFor(1, std::chrono::milliseconds(300)));
  EXPECT_FALSE(builder.TakeResult());
  EXPECT_EQ(builder.BuildCount(), 0u);
}

TEST_F(PreviewTest, StopFreesResultsNotYetTaken) {
  PreviewBuilder builder;
  Inbox inbox;
  builder.Start([&] { inbox.Wake(); });
  builder.Submit(Request(MakeSamplePreviewBook({}), {1}, true));
  // The wake shows that a finished result lies ready, so the empty answer after Stop comes from
  // the result being discarded and not from a build that never ended.
  ASSERT_TRUE(inbox.WaitFor(1, std::chrono::seconds(60)));
  builder.Stop();
  EXPECT_FALSE(builder.TakeResult());
}

TEST_F(PreviewTest, PagesPastTheEndComeBackEmptyWithoutError) {
  SKIP_WITHOUT_SHIPPED_FONTS("LibreBaskerville-Regular.ttf", "CrimsonPro-Regular.ttf");
  auto raster = typeset::PageRaster::Create();
  auto cache = std::make_shared<typeset::ParagraphCache>();
  // Starts as true so that the check below proves BuildPreview sets it. These calls run on the
  // test's own thread, without a builder.
  bool cancelled = true;
  const PreviewResult result =
      typeset::BuildPreview(Request(MakeSamplePreviewBook({}), {1, 2, 200}, true), nullptr, cache, *raster, cancelled);
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(result.error, "");
  EXPECT_FALSE(result.nothing);
  ASSERT_GE(result.pageCount, 1);
  // Makes sure that page 200 really lies past the end of the sample.
  ASSERT_LT(result.pageCount, 200);
  // One entry for each page asked for, in that order, so a caller can match results to requests by
  // position. A page past the end keeps its entry with width 0 and no pixels.
  ASSERT_EQ(result.pages.size(), 3u);
  EXPECT_EQ(result.pages[0].width, int(std::lround(432 * 0.5)));
  EXPECT_EQ(result.pages[2].width, 0);
  EXPECT_TRUE(result.pages[2].rgb.empty());

  PreviewRequest none = Request(MakeSamplePreviewBook({}), {1}, true);
  none.fonts.reset();
  const PreviewResult failed = typeset::BuildPreview(none, nullptr, cache, *raster, cancelled);
  // Missing fonts are an error, whereas the empty book below sets the nothing flag and leaves the
  // error text empty.
  EXPECT_EQ(failed.error, "No typeface could be loaded for the preview.");
  EXPECT_TRUE(failed.pages.empty());

  const PreviewResult empty = typeset::BuildPreview(Request(BookData{}, {1}, false), nullptr, cache, *raster, cancelled);
  EXPECT_TRUE(empty.nothing);
  EXPECT_EQ(empty.error, "");
}

TEST_F(PreviewTest, MissingPlatesAreReportedOnceThenMadeAndUsed) {
  SKIP_WITHOUT_SHIPPED_FONTS("LibreBaskerville-Regular.ttf", "CrimsonPro-Regular.ttf");
  HouseStyle style = model::FindBuiltInHouseStyle("prose.standard");
  // Both the chapter's first paragraph and the one after a scene break get a picture drop cap, so
  // the sample asks for more than one place to be filled.
  style.firstLine = model::kParagraphDropCap;
  style.dropCap = model::kDropCapOrnamental;  // a picture drop cap
  style.afterBreak = model::kParagraphDropCap;
  auto raster = typeset::PageRaster::Create();
  auto cache = std::make_shared<typeset::ParagraphCache>();
  bool cancelled = false;

  PreviewRequest first = Request(MakeSamplePreviewBook(style), {1}, true);
  // The letter's measurements are in the request before its picture exists, so the page can be
  // laid out while the plate is still missing.
  ASSERT_TRUE(first.letterMetrics.contains(u'T'));
  EXPECT_TRUE(first.plates.empty());
  const PreviewResult before = typeset::BuildPreview(first, nullptr, cache, *raster, cancelled);
  ASSERT_FALSE(before.missingLetters.empty());
  // Sorted as a copy, because the check on the first missing letter below needs the original
  // order.
  std::vector<char16_t> sorted = before.missingLetters;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "each letter once";
  EXPECT_EQ(before.missingLetters.front(), u'T');

  // The return value counts plates newly made, so a second call with the same letters gives 0.
  EXPECT_EQ(resources_.MakeDropCapPlates(before.missingLetters), int(before.missingLetters.size()));
  EXPECT_EQ(resources_.MakeDropCapPlates(before.missingLetters), 0) << "a plate is made once";
  ASSERT_TRUE(resources_.PlateFor(u'T'));
  EXPECT_FALSE(resources_.PlateFor(u'T')->bytes.empty());

  // A fresh request is needed, as the first one was filled before the plates existed.
  const PreviewRequest second = Request(MakeSamplePreviewBook(style), {1}, true, 2);
  EXPECT_TRUE(second.plates.contains(u'T'));
  const PreviewResult after = typeset::BuildPreview(second, nullptr, cache, *raster, cancelled);
  EXPECT_TRUE(after.missingLetters.empty());
  EXPECT_EQ(after.error, "");
}

TEST_F(PreviewTest, OneLetterListedThreeTimesMakesOnePlate) {
  EXPECT_EQ(resources_.MakeDropCapPlates({u'A', u'A', u'A'}), 1);
  // Each test gets its own resources_, so the count starts at 0 here.
  EXPECT_EQ(resources_.PlatesMade(), 1);
}

TEST(PublishPreview, DocxDropsDropCapsAndHeadingSizes) {
  HouseStyle style = model::FindBuiltInHouseStyle("prose.classic");
  style.firstLine = model::kParagraphDropCapAndShortLeadIn;
  style.afterBreak = model::kParagraphDropCap;
  style.headingCase = model::kCaseSmallCaps;
  ExportOptions options;
  options.title = u"T";
  options.docxPageNumbers = true;
  BookData book;
  ApplyExportOptions(book, kExportDocx, options, style);
  // Only the drop-cap half of the combined value is removed and the short lead-in stays. A plain
  // drop cap, as after a break, leaves nothing.
  EXPECT_EQ(book.printStyle.firstLine, model::kParagraphShortLeadIn);
  EXPECT_EQ(book.printStyle.afterBreak, model::kParagraphNone);
  EXPECT_EQ(book.printStyle.h2Scale, 1.0);
  EXPECT_EQ(book.printStyle.headingCase, model::kCaseAsTyped);
  EXPECT_FALSE(book.justify || book.hyphenate);
  EXPECT_EQ(book.pageLayout.bodySize, 12);
  EXPECT_EQ(book.pageLayout.leading, 1.2);
  EXPECT_FALSE(book.pageLayout.runningHeads);
  // The page comes from the DOCX choices in the options and not from the book's own layout.
  EXPECT_EQ(book.pageLayout.trimWidth, options.docxPage.width);
  EXPECT_EQ(book.title, u"T");

  options.justify = false;
  BookData epub;
  ApplyExportOptions(epub, kExportEpub, options, style);
  EXPECT_TRUE(epub.justify) << "EPUB text is always justified";
  // The drop cap survives for EPUB. The style handed in was not altered by the DOCX call, which
  // changed the book's copy.
  EXPECT_EQ(epub.printStyle.firstLine, model::kParagraphDropCapAndShortLeadIn);
}

TEST(PublishPreview, UndrawnPicturesAreNamedByTheirBlocks) {
  BookData book;
  // Ids from 11 to 15 differ from the places 1 to 5, so a text that printed ids would fail: id 12
  // must read as block 2.
  for (uint32_t id = 11; id <= 15; ++id) {
    BookBlock block;
    block.id = id;
    book.blocks.push_back(block);
  }
  EXPECT_EQ(UndrawnPicturesText(book, {}), u"");
  EXPECT_EQ(UndrawnPicturesText(book, {12}), u"The picture of block 2 could not be drawn.");
  EXPECT_EQ(UndrawnPicturesText(book, {12, 15}), u"The pictures of blocks 2 and 5 could not be drawn.");
  EXPECT_EQ(UndrawnPicturesText(book, {11, 13, 15}), u"The pictures of blocks 1, 3 and 5 could not be drawn.");
}

TEST(PublishPreview, SampleBookOpensWithTheStorm) {
  const BookData book = MakeSamplePreviewBook(model::FindBuiltInHouseStyle("prose.modern"));
  ASSERT_EQ(book.blocks.size(), 9u);
  EXPECT_EQ(book.printStyle.id, "prose.modern");
  EXPECT_EQ(book.blocks[0].versions[0].text.str(), u"The Storm\nin which Anna misses the last train");
  EXPECT_EQ(book.blocks[0].structure, kStructureChapter);
  EXPECT_EQ(book.blocks[5].structure, kStructureSceneBreak);
  EXPECT_EQ(book.blocks[7].versions[0].text.str(), u"## On the Platform");
  EXPECT_TRUE(book.blocks[1].versions[0].text.str().starts_with(u"The rain had started before the town was out of sight,"));
  for (size_t i = 0; i < book.blocks.size(); ++i) {
    // Ids count from 1 in order, which lets copies of these blocks continue from the block count.
    EXPECT_EQ(book.blocks[i].id, i + 1);
    // The stored word count must match a fresh count of the same text.
    EXPECT_EQ(book.blocks[i].versions[0].wordCount, ::CountWords(book.blocks[i].versions[0].text.str()));
  }
  EXPECT_FALSE(BookHasNoText(book));
  BookData blank;
  blank.blocks.resize(1);
  blank.blocks[0].versions.resize(1);
  // Blanks, tabs and line ends do not count as text.
  blank.blocks[0].versions[0].SetText(u" \t\r\n ");
  EXPECT_TRUE(BookHasNoText(blank));
}

}  // namespace
