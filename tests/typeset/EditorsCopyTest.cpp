// The editor's copy: its manuscript book, quotations, headers, device rows,
// and a whole preparation with its block numbers, bitmaps and page plans.
#include "typeset/book/EditorsCopy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <set>
#include <thread>

#include <cairo-pdf.h>
#include <cairo.h>

#include "model/HouseStyles.h"
#include "platform/ImageCodec.h"
#include "tests/support/DamagedPictures.h"
#include "tests/support/ShellCommand.h"
#include "typeset/preview/EditorsCopyJob.h"
#include "tests/support/TempFolder.h"

namespace typeset {
namespace {

namespace fs = std::filesystem;

// These tests follow the editor's copy from a book to printed pages. BuildEditorsCopy turns the
// chosen blocks into a manuscript book, with text helpers for quoted planning blocks, the word
// count and the header. PrintEditorsCopy composes that book into an EditorsCopyJob, which holds
// the pages and the block number marks, and must succeed before the job can plan, render or draw a
// page. PlanPage places bitmap, header and numbers in printer dots, DrawPage paints such a plan,
// and EditorsCopyPageMaker makes the same bitmaps ahead on threads. A block's number is its
// one-based place in the source book, not its id.
BookBlock Block(uint32_t id, std::u16string text, uint32_t kind = kBlockText, uint8_t structure = kStructureBody) {
  BookBlock block;
  block.id = id;
  block.kind = kind;
  block.structure = structure;
  BlockVersion version;
  version.SetText(std::move(text));
  block.versions.push_back(std::move(version));
  return block;
}

BookBlock Picture(uint32_t id, uint32_t pictureId) {
  // A picture block has no text version; its pictureId is the key under which the test puts the
  // image in the picture pool.
  BookBlock block;
  block.id = id;
  block.kind = kBlockPicture;
  block.picture.pictureId = pictureId;
  return block;
}

PictureAsset RedPicture() {
  platform::RasterImage image;
  image.width = 200;
  image.height = 120;
  // Four bytes a pixel, all zero at first, so that the loop need set only red and alpha.
  image.pixels.assign(size_t(image.width) * image.height * 4, 0);
  for (size_t i = 0; i < image.pixels.size(); i += 4) {
    // A strong red, so that the page showing the picture cannot pass for a grey one.
    image.pixels[i] = 220;
    image.pixels[i + 3] = 255;
  }
  PictureAsset asset;
  asset.bytes = platform::EncodePng(image).bytes;
  asset.width = image.width;
  asset.height = image.height;
  return asset;
}

std::u16string Paragraph(int sentences) {
  std::u16string text;
  for (int i = 0; i < sentences; ++i) text += u"The keeper climbed the stair and counted the ships in the night. ";
  return text;
}

// A selection has one flag for each block, in the order of book.blocks.
std::vector<bool> All(const BookData& book) { return std::vector<bool>(book.blocks.size(), true); }

TEST(EditorsCopyText, QuotesPlanningBlocks) {
  struct Case {
    uint32_t kind;
    std::u16string text;
    std::u16string quoted;
  } cases[] = {
      {kBlockSummary, u"First line.\n\n   Second line.  \r\n", u"\n> Summary: First line.\n> Second line."},
      {kBlockLore, u"\tThe tower is old.", u"\n> Lore: The tower is old."},
      {kBlockOutline, u"a\nb", u"\n> Outline: a\n> b"},
      {kBlockNotes, u"x", u"\n> Notes: x"},
      {kBlockNotes, u" \n\t\r\n ", u""},
      {kBlockSummary, u"", u""},
  };
  // Lines are trimmed and blank ones dropped, the label goes on the first line kept, and text with
  // nothing but blanks gives an empty string rather than a bare label.
  for (const Case& c : cases) EXPECT_EQ(QuotePlanningBlock(c.kind, c.text), c.quoted);
}

TEST(EditorsCopyText, RoundsTheAnnouncedWordCount) {
  // Counts go to the nearest hundred with halves going up, so 1249 gives 1200 and 1250 gives 1300.
  // A count above zero never falls below 100, as 30 shows, while 0 stays 0.
  const std::pair<uint64_t, uint64_t> cases[] = {{1249, 1200}, {1250, 1300}, {30, 100}, {0, 0}, {149, 100}, {150, 200}};
  for (auto [words, rounded] : cases) EXPECT_EQ(RoundedWordCount(words), rounded) << words;
}

TEST(EditorsCopyText, HeaderParts) {
  EXPECT_EQ(HeaderSurname(u"Ada  Mary Lovelace "), u"Lovelace");
  EXPECT_EQ(HeaderSurname(u"\tPlato\n"), u"Plato");
  EXPECT_EQ(HeaderSurname(u"Ada\tByron"), u"Byron");
  EXPECT_EQ(HeaderSurname(u""), u"");
  const std::u16string forty(40, u'a');
  // Forty UTF-16 units is the most a title may have. One of 41 keeps 39 and gains the ellipsis,
  // which makes 40 again; the cut can come out shorter when it falls on blanks or inside a
  // surrogate pair.
  EXPECT_EQ(HeaderShortTitle(forty), forty);
  EXPECT_EQ(HeaderShortTitle(u"  " + forty + u"  "), forty);
  EXPECT_EQ(HeaderShortTitle(forty + u"b"), std::u16string(39, u'a') + u"\u2026");
  // Blanks at the cut are trimmed before the ellipsis.
  EXPECT_EQ(HeaderShortTitle(std::u16string(37, u'a') + u"   tail of it"), std::u16string(37, u'a') + u"\u2026");
  // A cut never splits a surrogate pair.
  EXPECT_EQ(HeaderShortTitle(std::u16string(38, u'a') + u"\U0001F600zz"), std::u16string(38, u'a') + u"\u2026");
  EXPECT_EQ(PageHeaderText(u"Lovelace", u"Engines", 7), u"Lovelace / Engines / 7");
  // Without a surname its separator goes too, so the header does not begin with a slash.
  EXPECT_EQ(PageHeaderText(u"", u"Engines", 12), u"Engines / 12");
}

TEST(EditorsCopyBook, TakesTheBlocksTheSettingsAskFor) {
  BookData book;
  book.title = u"The Lamp";
  // The alternative style, the selected block and justification are set here so that the copy can
  // be seen to clear them; the Roman numbering set below must survive.
  book.printAltStyle = book.printStyle;
  book.selectedBlockId = 3;
  book.justify = true;
  book.printStyle.numbering = model::kNumberingRoman;
  book.blocks.push_back(Block(1, u"# The Lamp\nby someone", kBlockText, kStructureTitlePage));
  book.blocks.push_back(Block(2, u"# One", kBlockText, kStructureChapter));
  book.blocks.push_back(Block(3, u"Text of the chapter."));
  book.blocks.push_back(Block(4, u"What happens.\n\n  Then more.  ", kBlockSummary));
  book.blocks.push_back(Block(5, u"Old tower.", kBlockLore));
  book.blocks.push_back(Picture(6, 1));
  book.blocks.push_back(Block(7, u"odd kind", 9));
  book.blocks.push_back(Block(8, u"  ", kBlockNotes));

  EditorsCopySettings settings;
  settings.summary = true;
  settings.notes = true;
  const BookData copy = BuildEditorsCopy(book, All(book), settings, 612, 792, u"The Lamp", u"A. Keeper", u"1/2/27");
  std::vector<uint32_t> ids;
  for (const BookBlock& block : copy.blocks) ids.push_back(block.id);
  // Id 0 is the new title page, which replaces block 1. Block 5 is missing because lore is not
  // asked for, block 7 because its kind is unknown, and block 8 because its notes are blank.
  EXPECT_EQ(ids, (std::vector<uint32_t>{0, 2, 3, 4, 6}));
  EXPECT_EQ(copy.blocks[0].structure, kStructureTitlePage);
  EXPECT_EQ(copy.blocks[0].versions[0].text.str(),
            u"# The Lamp\n\nby A. Keeper\n<!-- foot -->\nabout 100 words\n1/2/27");
  // The summary has become an ordinary text block that holds the quoted form, so the composer
  // needs no rule for planning blocks.
  EXPECT_EQ(copy.blocks[3].kind, kBlockText);
  EXPECT_EQ(copy.blocks[3].versions.size(), 1u);
  EXPECT_EQ(copy.blocks[3].versions[0].text.str(), u"\n> Summary: What happens.\n> Then more.");
  // Pictures are taken over unchanged.
  EXPECT_EQ(copy.blocks[4], book.blocks[5]);

  EXPECT_EQ(copy.printStyle.bodyFont, u"Times New Roman");
  EXPECT_EQ(copy.printStyle.numbering, model::kNumberingRoman);
  EXPECT_EQ(copy.printStyle.paragraphScale, 2);
  EXPECT_EQ(copy.printStyle.opening, model::kOpeningNumeral);
  EXPECT_FALSE(copy.printAltStyle.has_value());
  EXPECT_EQ(copy.selectedBlockId, 0u);
  EXPECT_FALSE(copy.justify);
  EXPECT_FALSE(copy.hyphenate);
  EXPECT_EQ(copy.title, u"The Lamp");
  EXPECT_EQ(copy.pageLayout.trimWidth, 612);
  EXPECT_EQ(copy.pageLayout.binding, 1u);
  // Margins are in points: 72 is one inch and 108 an inch and a half.
  EXPECT_EQ(copy.pageLayout.insideMargin, 72);
  EXPECT_EQ(copy.pageLayout.outsideMargin, 108);
  EXPECT_EQ(copy.pageLayout.leading, 2.0);
  // The composed pages carry neither page numbers nor running heads, because the job's page plan
  // supplies a header that includes the number.
  EXPECT_EQ(copy.pageLayout.pageNumbers, 0u);
  EXPECT_FALSE(copy.pageLayout.runningHeads);

  // A chapter scope adds no title page; an untitled book without author or
  // date gets the short title page.
  settings.scope = kEditorsCopyChapter;
  // Only the block at index 2, the chapter's text, is chosen for both scopes below.
  std::vector<bool> chapter(book.blocks.size(), false);
  chapter[2] = true;
  EXPECT_EQ(BuildEditorsCopy(book, chapter, settings, 612, 792, u"", u"", u"").blocks.size(), 1u);
  settings.scope = kEditorsCopyEverything;
  const BookData bare = BuildEditorsCopy(book, chapter, settings, 612, 792, u"", u"", u"");
  // The author and date lines are left out altogether when empty, instead of leaving blank lines.
  EXPECT_EQ(bare.blocks[0].versions[0].text.str(), u"# Untitled\n<!-- foot -->\nabout 100 words");
  // Nothing taken: no title page either.
  EXPECT_TRUE(BuildEditorsCopy(book, {}, settings, 612, 792, u"T", u"", u"").blocks.empty());
}

// Holds a book of 16 blocks: a chapter heading, twelve long paragraphs, a lore block at index 13,
// a picture at index 14 and a short paragraph. The tests rely on this order, since block numbers
// are index plus one: lore is 14, the picture 15 and the last text 16. Adding or moving a block
// changes the expected numbers and selections below.
class EditorsCopyPrint : public testing::Test {
 protected:
  void SetUp() override {
    book_.title = u"The Lighthouse Keeper";
    // The blank at the end checks that the surname is still found as the last word.
    book_.author = u"Ada Mary Lovelace ";
    book_.blocks.push_back(Block(10, u"# Landfall", kBlockText, kStructureChapter));
    // Enough text for several pages, with at least one paragraph running over a page break, which
    // the numbering test requires.
    for (uint32_t id = 11; id <= 22; ++id) book_.blocks.push_back(Block(id, Paragraph(8)));
    book_.blocks.push_back(Block(23, u"The tower is old.", kBlockLore));
    book_.blocks.push_back(Picture(24, 1));
    book_.blocks.push_back(Block(25, Paragraph(2)));
    pool_[1] = RedPicture();
  }
  bool Prepare(EditorsCopyJob& job, const EditorsCopySettings& settings, std::vector<bool> set = {}) {
    // An empty set stands for the whole book, so an empty selection cannot be tested through this
    // helper.
    if (set.empty()) set = All(book_);
    // Cleared so that a message from an earlier failed preparation is not taken for this one's.
    error_.clear();
    return PrintEditorsCopy(job, book_, pool_, u"/tmp/keeper.qfk", settings, set, 612, 792, u"13/12/2026", error_);
  }
  BookData book_;
  PicturePool pool_;
  std::u16string error_;
};

TEST_F(EditorsCopyPrint, NumbersEachBlockOnceWhereItStarts) {
  EditorsCopyJob job;
  ASSERT_TRUE(Prepare(job, {})) << std::string(error_.begin(), error_.end());
  ASSERT_GE(job.PageCount(), 4);
  EXPECT_EQ(job.surname, u"Lovelace");
  EXPECT_EQ(job.shortTitle, u"The Lighthouse Keeper");
  EXPECT_TRUE(job.hasTitlePage);

  // Every text and picture block once, in book order, never the lore block
  // (lore is off) nor the title page.
  std::vector<int32_t> numbers;
  for (const BlockNumberMark& mark : job.marks) numbers.push_back(mark.blockNumber);
  std::vector<int32_t> expected;
  // Number 14 belongs to the lore block: though not printed, it keeps its place, and the picture
  // after it is still 15.
  for (int32_t n = 1; n <= 13; ++n) expected.push_back(n);
  expected.push_back(15);
  expected.push_back(16);
  EXPECT_EQ(numbers, expected);
  for (size_t i = 1; i < job.marks.size(); ++i) {
    const auto& a = job.marks[i - 1];
    const auto& b = job.marks[i];
    // Marks run down each page and then on to the next; two may share a height.
    EXPECT_TRUE(a.pageNumber < b.pageNumber || (a.pageNumber == b.pageNumber && a.fromTop <= b.fromTop));
  }
  EXPECT_GT(job.marks.front().pageNumber, 1);  // page 1 is the title page

  // A block that runs over a page break is numbered on the page it starts.
  std::map<int32_t, std::set<uint32_t>> pagesOfBlock;
  // Collects the pages on which each block has text. The set is ordered, so its first entry is the
  // page where the block starts.
  for (const TextSpanRecord& span : job.composer->textSpans) pagesOfBlock[span.blockId].insert(span.pageNumber);
  bool split = false;
  for (const BlockNumberMark& mark : job.marks) {
    // Goes from the mark's number to the block's index and from there to its id, which is what the
    // text spans record.
    const auto& pages = pagesOfBlock[static_cast<int32_t>(book_.blocks[mark.blockNumber - 1].id)];
    // A picture has no text spans to compare with.
    if (!mark.onText) continue;
    EXPECT_EQ(uint32_t(mark.pageNumber), *pages.begin());
    split |= pages.size() > 1;
  }
  // Without a block that spans two pages, the check of starting pages would prove nothing.
  EXPECT_TRUE(split);

  // Thirteen marks for blocks 1 to 13 come first, so index 13 is the picture's mark.
  const BlockNumberMark& picture = job.marks[13];
  EXPECT_FALSE(picture.onText);
  // Only the page with the red picture needs colour; the others can be rendered in grey.
  EXPECT_EQ(job.colourPages, std::set<int32_t>{picture.pageNumber});
  // Marks lie on or below the top margin.
  EXPECT_GE(picture.fromTop, 72 - 0.01);
  for (const BlockNumberMark& mark : job.marks) {
    if (mark.onText) {
      EXPECT_GE(mark.fromTop, 72) << mark.blockNumber << " on page " << mark.pageNumber;
    }
  }
}

TEST_F(EditorsCopyPrint, FailsWithTheMessageOfEachCause) {
  EditorsCopyJob job;
  EditorsCopySettings settings;
  settings.scope = kEditorsCopySelectedBlocks;
  std::vector<bool> loreOnly(book_.blocks.size(), false);
  // Index 13 is the lore block. With lore switched off the selection leaves nothing to print,
  // which is an error and not an empty job.
  loreOnly[13] = true;
  EXPECT_FALSE(Prepare(job, settings, loreOnly));
  EXPECT_EQ(error_, kEditorsCopyNothing);
  EXPECT_FALSE(job.composer);
  settings.lore = true;
  EXPECT_TRUE(Prepare(job, settings, loreOnly));
  EXPECT_EQ(job.marks.size(), 1u);
  // The number is the block's place in the whole book, even when it is the only block printed.
  EXPECT_EQ(job.marks[0].blockNumber, 14);
  EXPECT_FALSE(job.hasTitlePage);

  // The start of a PNG signature and nothing usable after it, so the picture cannot be decoded.
  pool_[1].bytes = {0x89, 'P', 'N', 'G', 1, 2};
  EXPECT_FALSE(Prepare(job, {}));
  EXPECT_EQ(error_, kEditorsCopyNoImage);
  // The preparation before this one succeeded, so an empty composer shows that a failure also
  // removes the old pages.
  EXPECT_FALSE(job.composer);
  // So does a JPEG whose header is sound and whose scans a disk fault ended
  // in zeros: the page would show a grey box in its place.
  platform::RasterImage photo{160, 120, std::vector<uint8_t>(size_t(160) * 120 * 4, 120)};
  pool_[1].bytes = testsupport::DamagedAsByADiskFault(platform::EncodeJpeg(photo, 90).bytes);
  EXPECT_FALSE(Prepare(job, {}));
  EXPECT_EQ(error_, kEditorsCopyNoImage);

  // A book whose only printable block is a chapter heading still prints.
  BookData heading;
  heading.blocks.push_back(Block(1, u"# Alone", kBlockText, kStructureChapter));
  // The pool still holds the damaged picture, but no block of this book uses it, so it does not
  // stop the print.
  EXPECT_TRUE(PrintEditorsCopy(job, heading, pool_, u"", {}, All(heading), 612, 792, u"", error_));
  // The title page and the page with the heading.
  EXPECT_EQ(job.PageCount(), 2);
  EXPECT_EQ(job.marks.size(), 1u);
}

TEST_F(EditorsCopyPrint, DumpsOneLinePerPage) {
  const testing_support::TempFolder folder("quillfern-editors-copy");
  const fs::path dump = folder / "editors-copy-dump.txt";
  // The dump is written during preparation when this variable names a file.
  setenv("QUILLFERN_DUMP_EDITORS_COPY", dump.c_str(), 1);
  EditorsCopyJob job;
  const bool prepared = Prepare(job, {});
  // Unset before the result is checked, because a failed assertion leaves the test at once and
  // later tests would then write dumps too.
  unsetenv("QUILLFERN_DUMP_EDITORS_COPY");
  ASSERT_TRUE(prepared);
  std::ifstream in(dump);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), size_t(job.PageCount()));
  EXPECT_EQ(lines[0], "page 1: header (none) grey numbers");
  // Searching backwards from position 0 matches only at the start of the line, so further block
  // numbers may follow 1 and 2.
  EXPECT_EQ(lines[1].rfind("page 2: header '13/12/2026' 'Lovelace / The Lighthouse Keeper / 2' grey numbers 1 2", 0),
            0u)
      << lines[1];
  bool colour = false;
  for (const std::string& line : lines) colour |= line.find(" colour numbers") != std::string::npos;
  EXPECT_TRUE(colour);
}

TEST_F(EditorsCopyPrint, PlansPagesForAPrinterAndCachesFourBitmaps) {
  EditorsCopyJob job;
  ASSERT_TRUE(Prepare(job, {}));
  // 600 dpi, with an unprintable edge of 50 x 40 dots: bitmaps at 300 dpi.
  const EditorsCopyPagePlan title = job.PlanPage(1, 600, 600, 50, 40);
  EXPECT_FALSE(title.header);
  ASSERT_TRUE(title.bitmap);
  EXPECT_EQ(title.bitmap->width, 2550);  // 8.5 in at 300 dpi
  EXPECT_EQ(title.bitmap->height, 3300);
  EXPECT_TRUE(title.bitmap->grey);
  // A row is counted with its padding, so the size comes from the stride and not from the width.
  EXPECT_EQ(title.bitmap->rows.size(), size_t(DeviceRowStride(2550, true)) * 3300);
  // Positions are measured from the corner of the printable area, so the corner of the paper lies
  // 50 dots left of it and 40 above.
  EXPECT_EQ(title.sheetX, -50);
  EXPECT_EQ(title.sheetY, -40);
  // The sheet at the full 600 dpi, 8.5 x 600 by 11 x 600 dots: the 300 dpi bitmap is drawn at
  // twice its size.
  EXPECT_EQ(title.sheetWidth, 5100);
  EXPECT_EQ(title.sheetHeight, 6600);

  const EditorsCopyPagePlan second = job.PlanPage(2, 600, 600, 50, 40);
  EXPECT_TRUE(second.header);
  // 75 dots at 600 dpi are 9 pt.
  EXPECT_EQ(second.headerFontHeight, 75);
  // One inch, the 72-pt inside margin, less the unprintable edge.
  EXPECT_EQ(second.dateX, 600 - 50);
  EXPECT_EQ(second.headerTop, 300 - 40);
  // The text ends at 612 - 108 = 504 pt, which is 4200 dots, less the edge.
  EXPECT_EQ(second.headerRight, 4200 - 50);
  EXPECT_EQ(second.headerText, u"Lovelace / The Lighthouse Keeper / 2");
  // 8 pt at 600 dpi is 66.67 dots, rounded to 67.
  EXPECT_EQ(second.numberFontHeight, 67);
  ASSERT_FALSE(second.numbers.empty());
  EXPECT_EQ(second.numbers[0].text, u"1");
  // The numbers end 450 dots, or 54 pt, from the paper's edge, which leaves 18 pt between them and
  // the text.
  EXPECT_EQ(second.numbers[0].right, 450 - 50);
  EXPECT_TRUE(second.numbers[0].baseline);

  // Five renders at 72 dpi go through a cache of four, so the 300 dpi bitmaps from above and page
  // 1 are pushed out and page 2 is the oldest left.
  for (int32_t page = 1; page <= 5; ++page) job.PlanPage(page, 72, 72, 0, 0);
  EXPECT_EQ(job.bitmaps.size(), EditorsCopyJob::kBitmapCache);
  EXPECT_EQ(job.bitmaps.front().pageNumber, 2);
  const uint64_t renders = job.raster->RenderCount();
  // Scale 1.0 is the 72 dpi of the loop above, so page 5 is found in the cache; a bitmap is
  // matched by page and scale together.
  job.PageBitmap(5, 1.0);
  EXPECT_EQ(job.raster->RenderCount(), renders);  // cached
  job.PageBitmap(5, 2.0);
  EXPECT_EQ(job.raster->RenderCount(), renders + 1);  // another scale renders again

  // A 96 dpi preview renders at 96 dpi; out-of-range pages plan nothing.
  EXPECT_EQ(job.PlanPage(3, 96, 96, 0, 0).bitmap->width, 816);
  EXPECT_FALSE(job.PlanPage(0, 96, 96, 0, 0).header);
  EXPECT_FALSE(job.PlanPage(job.PageCount() + 1, 96, 96, 0, 0).bitmap);

  // The setting is read when a page is planned, so it takes effect without preparing the job
  // again.
  job.settings.blockNumbers = false;
  EXPECT_TRUE(job.PlanPage(2, 600, 600, 0, 0).numbers.empty());
}

// The page maker's bitmaps, made ahead on threads, are those the job makes
// itself, whether the printer asks for the pages in order or jumps.
TEST_F(EditorsCopyPrint, PageMakerGivesTheJobsOwnBitmapsInAnyOrder) {
  EditorsCopyJob job;
  ASSERT_TRUE(Prepare(job, {}));
  const int32_t count = job.PageCount();
  ASSERT_GE(count, 4);
  // A page maker that never makes the page fails the test, however busy the
  // machine, instead of hanging the run.
  const auto await = [](EditorsCopyPageMaker& maker, int32_t page) -> std::optional<EditorsCopyBitmap> {
    constexpr auto kBound = std::chrono::seconds(120);
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    // Take reports through `made` whether the page has been dealt with. An empty bitmap alone is
    // no reason to go on waiting, since a page past the end is answered with one.
    for (bool made = false;;) {
      std::optional<EditorsCopyBitmap> bitmap = maker.Take(page, made);
      if (made) return bitmap;
      // Checked only after Take has been asked, so a page finished just at the limit is still
      // accepted.
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the page maker did not make page " << page << " within " << kBound.count() << " s";
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  const auto expectSame = [&job](const std::optional<EditorsCopyBitmap>& made, int32_t page) {
    ASSERT_TRUE(made) << "page " << page;
    // Rendered by the job at the page maker's own scale; at another scale the rows could not be
    // equal.
    const EditorsCopyBitmap* own = job.PageBitmap(page, 1.5);
    ASSERT_TRUE(own);
    EXPECT_EQ(made->pageNumber, page);
    EXPECT_EQ(made->grey, own->grey) << "page " << page;
    EXPECT_EQ(made->width, own->width);
    EXPECT_TRUE(made->rows == own->rows) << "page " << page;
  };
  {
    EditorsCopyPageMaker maker(job, 1.5, 1, 2, 2);
    // In order, as a printer normally asks, so the pages made ahead are the ones wanted next.
    for (int32_t page = 1; page <= count; ++page) expectSame(await(maker, page), page);
    bool made = false;
    EXPECT_FALSE(maker.Take(count + 1, made));
    EXPECT_TRUE(made);  // a page past the end is answered, empty
  }
  // Starts at page 3, so the request for page 1 below goes back before anything this maker has
  // made.
  EditorsCopyPageMaker maker(job, 1.5, 3);
  expectSame(await(maker, 3), 3);
  expectSame(await(maker, 1), 1);  // back: starts over there
  expectSame(await(maker, count), count);  // forward past the pages made ahead
}

TEST_F(EditorsCopyPrint, DrawsPagesAPdfReaderCanRead) {
  EditorsCopyJob job;
  ASSERT_TRUE(Prepare(job, {}));
  // A 300 dpi "printer" whose dots are drawn into a PDF in points.
  const testing_support::TempFolder folder("quillfern-editors-copy");
  const fs::path pdf = folder / "editors-copy-pages.pdf";
  cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), 612, 792);
  cairo_t* cr = cairo_create(surface);
  for (int32_t page = 1; page <= 2; ++page) {
    // Saving and restoring for each page keeps the scale from being applied twice on the second.
    cairo_save(cr);
    // One dot becomes 0.24 pt, so the 2550 dots of the page's width fill the 612-pt sheet.
    cairo_scale(cr, 72.0 / 300, 72.0 / 300);
    job.DrawPage(cr, job.PlanPage(page, 300, 300, 0, 0));
    cairo_restore(cr);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  // Finishing the surface writes the rest of the file. The status is read after that, to catch
  // write errors, and before the surface is destroyed.
  cairo_surface_finish(surface);
  ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(surface);

  // The header and the block numbers are text; the page itself is a picture.
  const auto second = testsupport::RunShell("pdftotext -layout -f 2 -l 2 '" + pdf.string() + "' -");
  ASSERT_EQ(second.status, 0);
  EXPECT_NE(second.output.find("13/12/2026"), std::string::npos) << second.output;
  EXPECT_NE(second.output.find("Lovelace / The Lighthouse Keeper / 2"), std::string::npos) << second.output;
  // The numbers in the margin, below the header line.
  std::istringstream lines(second.output.substr(second.output.find('\n') + 1));
  std::vector<std::string> numbers;
  for (std::string word; lines >> word;) {
    // Keeps words made only of digits. The header line was cut off before, so its page number is
    // not counted as a block number.
    if (word.find_first_not_of("0123456789") == std::string::npos) numbers.push_back(word);
  }
  std::vector<std::string> expected;
  for (const BlockNumberMark& mark : job.marks) {
    if (mark.pageNumber == 2) expected.push_back(std::to_string(mark.blockNumber));
  }
  EXPECT_EQ(numbers, expected);
  const auto first = testsupport::RunShell("pdftotext -f 1 -l 1 '" + pdf.string() + "' -");
  EXPECT_EQ(first.output.find("Lovelace"), std::string::npos);  // no header over the title page
  const auto images = testsupport::RunShell("pdfimages -list '" + pdf.string() + "'");
  // The page went into the PDF as one picture with its 300 dpi size, not resampled to points.
  EXPECT_NE(images.output.find("2550  3300"), std::string::npos) << images.output;
}

TEST(EditorsCopyRows, TurnsImagesIntoDeviceRows) {
  PageImage image;
  image.width = 2;
  image.height = 2;
  image.rgb = {255, 0, 0, 0, 255, 0,   // top: red, green
               0, 0, 255, 255, 255, 255};  // bottom: blue, white
  // Grey weighs the colours unequally: full red gives 76, green 150 and blue 29. Two bytes of grey
  // are padded to a row of four.
  EXPECT_EQ(ToDeviceRows(image, true),
            (std::vector<uint8_t>{29, 255, 0, 0,   // bottom row first, padded to 4
                                  76, 150, 0, 0}));
  // Colour dots are stored blue, green, red, so the blue dot reads 255, 0, 0. Two dots take six
  // bytes and two more pad the row to eight.
  EXPECT_EQ(ToDeviceRows(image, false), (std::vector<uint8_t>{255, 0, 0, 255, 255, 255, 0, 0,  //
                                                              0, 0, 255, 0, 255, 0, 0, 0}));
  // With a byte missing, the pixels no longer match width and height, and the result is empty
  // rather than a partial image.
  image.rgb.pop_back();
  EXPECT_TRUE(ToDeviceRows(image, true).empty());
  image.width = 0;
  EXPECT_TRUE(ToDeviceRows(image, false).empty());
}

}  // namespace
}  // namespace typeset
