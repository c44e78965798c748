/*
 * Checks how a book is turned into a self-contained request for a trial typesetting run, and what
 * that run returns. A snapshot keeps the text and settings needed for print, while picture sizes
 * and drop-cap letters are gathered separately from the book and the picture pool. The request
 * built from these goes to the dry run, which logs the lines and pictures it places and can reuse
 * composed paragraphs through a cache handed from run to run. Placeholder assets answer the
 * typesetter's picture and drop-cap queries from the sizes in the request.
 */
#include "blockview/PageDivisionRequest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "BlockViewTestSupport.h"

namespace blockview {
namespace {

using test::BlockSpec;
using test::MakeBook;

// Two ids are in play: pictureId finds the asset in the pool, while the collected sizes are stored
// under the block's own id. Several blocks can thus show the same picture with different crops.
BookBlock PictureBlockWith(uint32_t id, uint32_t pictureId, std::vector<PictureEditStep> steps = {}) {
  BookBlock block;
  block.id = id;
  block.kind = kBlockPicture;
  block.picture.pictureId = pictureId;
  block.picture.editSteps = std::move(steps);
  return block;
}

// The three bytes are no real image. The tests depend on whether bytes is empty and on the stated
// width and height, so nothing here needs decoding.
PictureAsset Asset(int32_t width, int32_t height) {
  PictureAsset asset;
  asset.bytes = {1, 2, 3};
  asset.width = width;
  asset.height = height;
  return asset;
}

// Paragraphs are joined by line breaks with none at the end, so count gives the exact number of
// paragraphs. The letter differs for the first 26 and then repeats.
std::u16string Paragraphs(int count) {
  std::u16string text;
  for (int i = 0; i < count; ++i) {
    if (i) text += u'\n';
    text += u"Paragraph " + std::u16string(1, char16_t(u'a' + i % 26)) +
            u" holds enough words to run over more than one line of the printed page, and then some more.";
  }
  return text;
}

TEST(PageDivisionSnapshot, KeepsOnlyWhatTheTypesetterReads) {
  BookData book = MakeBook({BlockSpec(u"first", kStructureChapter, kBlockText, u"a note"), BlockSpec(u"body")});
  book.blocks[0].versions.push_back(book.blocks[0].versions[0]);
  book.blocks[0].versions[1].SetText(u"second");
  book.blocks[0].liveIndex = 1;
  // The edit index points at the other version on purpose: the snapshot must follow the live one.
  // As that version becomes the sole entry, its index has to move from 1 to 0.
  book.blocks[0].editIndex = 0;
  book.blocks[0].expanded = true;
  book.blocks[1].liveIndex = 7;  // points at no version: every version kept
  book.blocks.push_back(PictureBlockWith(3, 9, {PictureEditStep::MakeCrop(1, 2, 3, 4)}));
  book.blocks.back().picture.thumbnail = {1, 2};
  book.title = u"Title";
  book.quoteStyle = 2;
  book.pageLayout.bodySize = 12;
  book.selectedBlockId = 2;
  book.rewritePrompt = u"not for print";

  const BookData snapshot = SnapshotBookData(book);
  ASSERT_EQ(snapshot.blocks.size(), 3u);
  const BookBlock& chapter = snapshot.blocks[0];
  ASSERT_EQ(chapter.versions.size(), 1u);
  EXPECT_EQ(chapter.versions[0].text.str(), u"second");
  EXPECT_EQ(chapter.liveIndex, 0u);
  EXPECT_EQ(chapter.structure, kStructureChapter);
  EXPECT_TRUE(chapter.note.empty());
  EXPECT_FALSE(chapter.expanded);
  EXPECT_EQ(snapshot.blocks[1].versions.size(), 1u);
  // The index is carried over as it is, not pulled into range, so the block still counts as having
  // no live version in the snapshot.
  EXPECT_EQ(snapshot.blocks[1].liveIndex, 7u);
  EXPECT_EQ(snapshot.blocks[2].picture.pictureId, 9u);
  EXPECT_EQ(snapshot.blocks[2].picture.editSteps, book.blocks[2].picture.editSteps);
  EXPECT_TRUE(snapshot.blocks[2].picture.thumbnail.empty());
  EXPECT_EQ(snapshot.title, u"Title");
  EXPECT_EQ(snapshot.quoteStyle, 2);
  EXPECT_EQ(snapshot.pageLayout, book.pageLayout);
  EXPECT_EQ(snapshot.printStyle, book.printStyle);
  EXPECT_EQ(snapshot.selectedBlockId, 0u);
  EXPECT_TRUE(snapshot.rewritePrompt.empty());
}

TEST(PageDivisionSnapshot, PictureSizesFollowTheCropSteps) {
  BookData book;
  book.blocks.push_back(PictureBlockWith(1, 10));
  book.blocks.push_back(PictureBlockWith(2, 10, {PictureEditStep::MakeCrop(10, 20, 50, 30)}));
  // A crop starting beyond the picture keeps one pixel.
  book.blocks.push_back(PictureBlockWith(3, 10, {PictureEditStep::MakeCrop(500, 0, 80, 500)}));
  // The second crop is measured inside the result of the first. From 90 x 90, starting at 60 and
  // 70 (70.9 is truncated), 30 x 20 remain, although 100 x 100 was asked for.
  book.blocks.push_back(PictureBlockWith(4, 10, {PictureEditStep::MakeCrop(0, 0, 90, 90),
                                                 PictureEditStep::MakeCrop(60, 70.9f, 100, 100)}));
  book.blocks.push_back(PictureBlockWith(5, 11));  // pool entry without bytes
  book.blocks.push_back(PictureBlockWith(6, 12));  // not in the pool
  PicturePool pool;
  pool[10] = Asset(200, 100);
  pool[11] = Asset(5, 5);
  pool[11].bytes.clear();

  std::unordered_map<uint32_t, PictureSize> sizes;
  std::vector<char16_t> letters;
  CopyPicturesForSnapshot(book, pool, sizes, letters);
  // Blocks 5 and 6 get no entry at all rather than a size of zero, so a lookup has to allow for a
  // missing id.
  EXPECT_EQ(sizes.size(), 4u);
  const auto expect = [&](uint32_t id, int32_t w, int32_t h) {
    ASSERT_TRUE(sizes.contains(id)) << id;
    EXPECT_EQ(sizes[id].width, w) << id;
    EXPECT_EQ(sizes[id].height, h) << id;
  };
  expect(1, 200, 100);
  expect(2, 50, 30);
  expect(3, 1, 100);
  expect(4, 30, 20);
  EXPECT_TRUE(letters.empty());
}

TEST(PageDivisionSnapshot, DropCapCandidatesSkipMarkdownMarks) {
  BookData book = MakeBook({BlockSpec(u"# Heading\n>  quoted\nPlain\n\n  *[x"), BlockSpec(u"Zed", kStructureBody, kBlockNotes)});
  std::unordered_map<uint32_t, PictureSize> sizes;
  std::vector<char16_t> letters;
  CopyPicturesForSnapshot(book, {}, sizes, letters);
  // A line that isn't empty gives two candidates: its first character after blanks, and the first
  // one after the markdown marks. "# Heading" gives # and H, while "Plain" gives P twice. The
  // empty line adds nothing, and neither does the notes block with "Zed".
  EXPECT_EQ(std::u16string(letters.begin(), letters.end()), u"#H>qPP*x");
}

TEST(PageDivisionSizeRule, SixHundredThousandLiveUnitsIsTooLarge) {
  EXPECT_FALSE(IsBookTooLargeForPageDivision(nullptr));
  BookData empty;
  EXPECT_FALSE(IsBookTooLargeForPageDivision(&empty));
  // The limit itself is already too large. The text is split over two blocks to show that lengths
  // are summed, and the 50000 units of notes must not count, since 599999 would otherwise go over.
  for (const auto& [units, tooLarge] : {std::pair{599999, false}, std::pair{600000, true}}) {
    BookData book = MakeBook({BlockSpec(std::u16string(size_t(units) - 100000, u'a')),
                              BlockSpec(std::u16string(100000, u'b')),
                              BlockSpec(std::u16string(50000, u'n'), kStructureBody, kBlockNotes)});
    // A block whose live index points at no version counts nothing.
    book.blocks.push_back(book.blocks[1]);
    book.blocks.back().liveIndex = 3;
    EXPECT_EQ(IsBookTooLargeForPageDivision(&book), tooLarge) << units;
  }
}

// Test fonts are set up before each test because building a request needs a font set. The drop-cap
// cache is a member, so it is shared by the requests of one test and starts new for the next.
class PageDivisionDryRunTest : public testing::Test {
 protected:
  void SetUp() override { test::UseTestFonts(); }
  typeset::DropCapCache dropCaps_;
};

TEST_F(PageDivisionDryRunTest, LogsEveryLineAndPictureAndReusesTheCache) {
  BookData book = MakeBook({BlockSpec(u"# One", kStructureChapter), BlockSpec(Paragraphs(30))});
  book.blocks.push_back(PictureBlockWith(3, 10));
  book.blocks.push_back(PictureBlockWith(4, 99));  // no pool bytes: left out
  PicturePool pool;
  pool[10] = Asset(400, 300);

  const PageDivisionRequest request = BuildPageDivisionRequest(book, pool, u"", 5, dropCaps_);
  ASSERT_TRUE(request.fontSet);
  EXPECT_EQ(request.generation, 5);
  EXPECT_EQ(request.options.quoteMode, 0);
  // The body paragraphs start with "P", so their letter must have been measured while the request
  // was built; the run itself then works from the stored metrics.
  EXPECT_TRUE(request.dropCapMetrics.contains(u'P'));

  DryRunCache cache;
  const DryRunResult cold = RunPageDivisionDryRun(request, nullptr, &cache);
  EXPECT_FALSE(cold.failed);
  EXPECT_EQ(cold.generation, 5);
  EXPECT_EQ(cold.status, typeset::TypesetStatus::Done);
  EXPECT_GE(cold.pageCount, 2u);
  EXPECT_TRUE(std::any_of(cold.lineLog.begin(), cold.lineLog.end(), [](const auto& l) { return l.blockId == 2; }));
  ASSERT_EQ(cold.imageLog.size(), 1u);
  EXPECT_EQ(cold.imageLog[0].blockId, 3);
  EXPECT_GT(cache.paragraphs->Size(), 0u);

  const uint64_t misses = cache.paragraphs->Misses();
  const DryRunResult warm = RunPageDivisionDryRun(request, nullptr, &cache);
  EXPECT_EQ(cache.paragraphs->Misses(), misses) << "an unchanged book composes nothing again";
  // This has to stop the test on a mismatch, because the loop below uses the same index for both
  // logs.
  ASSERT_EQ(warm.lineLog.size(), cold.lineLog.size());
  for (size_t i = 0; i < warm.lineLog.size(); ++i) {
    EXPECT_EQ(warm.lineLog[i].text, cold.lineLog[i].text);
    EXPECT_EQ(warm.lineLog[i].pageNumber, cold.lineLog[i].pageNumber);
  }

  // A run over a smaller book sweeps what it no longer needs.
  BookData small = MakeBook({BlockSpec(u"Just this.")});
  const size_t before = cache.paragraphs->Size();
  RunPageDivisionDryRun(BuildPageDivisionRequest(small, {}, u"", 6, dropCaps_), nullptr, &cache);
  EXPECT_LT(cache.paragraphs->Size(), before);
}

TEST_F(PageDivisionDryRunTest, StraightQuoteBooksAreSetInStraightQuotes) {
  BookData book = MakeBook({BlockSpec(u"\u201CQuoted,\u201D she said.")});
  book.quoteStyle = 2;
  // The stored text has curly quotes and the run must set straight ones without the book being
  // edited. The cache argument may be null, which makes this a run without reuse.
  const DryRunResult result = RunPageDivisionDryRun(BuildPageDivisionRequest(book, {}, u"", 1, dropCaps_), nullptr, nullptr);
  std::string text;
  // A printed line can be logged as several pieces, so the pieces are joined before searching for
  // the quoted word.
  for (const auto& line : result.lineLog) text += line.text;
  EXPECT_NE(text.find("\"Quoted,\""), std::string::npos) << text;
}

TEST_F(PageDivisionDryRunTest, CancelledAndFailedRunsCarryNoLogs) {
  const BookData book = MakeBook({BlockSpec(Paragraphs(5))});
  PageDivisionRequest request = BuildPageDivisionRequest(book, {}, u"", 1, dropCaps_);
  // The flag is set before the run starts, so the result cannot depend on timing.
  std::atomic<bool> cancel{true};
  const DryRunResult cancelled = RunPageDivisionDryRun(request, &cancel, nullptr);
  EXPECT_EQ(cancelled.status, typeset::TypesetStatus::Cancelled);
  EXPECT_TRUE(cancelled.lineLog.empty());
  EXPECT_EQ(cancelled.pageCount, 0u);

  // A missing font set is reported through the failed flag and an empty log, so callers check
  // failed before they use the result.
  request.fontSet.reset();
  const DryRunResult failed = RunPageDivisionDryRun(request, nullptr, nullptr);
  EXPECT_TRUE(failed.failed);
  EXPECT_TRUE(failed.lineLog.empty());
}

TEST(PageDivisionAssets, PlaceholdersOfTheRequestedSizes) {
  PageDivisionRequest request;
  request.pictureSizes[7] = {640, 480};
  request.dropCapMetrics[u'A'] = 200;
  request.dropCapMetrics[u'B'] = 0;
  DryRunAssets assets(request);
  // The block id is 7 and the picture id 1. The size is found under 7, which shows that the lookup
  // goes by block.
  BookBlock picture = PictureBlockWith(7, 1);
  std::string bytes;
  int32_t width = 0, height = 0;
  int scale = 0;
  // Zero means success here and 1 means that no size is known, the opposite of GetDropCap, which
  // returns true on success. One zero byte takes the place of the image, as placing it needs just
  // the dimensions.
  EXPECT_EQ(assets.GetPicture(picture, bytes, width, height, scale), 0);
  EXPECT_EQ(bytes, std::string(1, '\0'));
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(scale, 1);
  picture.id = 8;
  EXPECT_EQ(assets.GetPicture(picture, bytes, width, height, scale), 1);

  EXPECT_TRUE(assets.GetDropCap(u'A', 128, bytes, width));
  // The stored metric of 200 is scaled to the requested size of 128 and comes back as 100. A
  // metric of 0, as for B, counts as having no drop cap.
  EXPECT_EQ(width, 100);
  EXPECT_FALSE(assets.GetDropCap(u'B', 128, bytes, width));
  EXPECT_FALSE(assets.GetDropCap(u'C', 128, bytes, width));
  // The low 16 bits of 0x10041 are 0x41, the letter A. Cutting the code point down to 16 bits
  // before the lookup would wrongly find A's metric.
  EXPECT_FALSE(assets.GetDropCap(0x10041, 128, bytes, width));
}

}  // namespace
}  // namespace blockview
