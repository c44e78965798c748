#include "blockview/PageMarks.h"

#include <gtest/gtest.h>

#include "blockview/MergeVersions.h"

namespace blockview {

bool operator==(const PageMark& a, const PageMark& b) {
  return a.blockId == b.blockId && a.rowIndex == b.rowIndex && a.pageNumber == b.pageNumber &&
         a.blankBefore == b.blankBefore;
}

void PrintTo(const PageMark& m, std::ostream* out) {
  *out << "{" << m.blockId << ", row " << m.rowIndex << ", page " << m.pageNumber << (m.blankBefore ? ", blank" : "")
       << "}";
}

namespace {

TEST(BuildPageMarks, PairsRowsWithTypesetLinesAndListsMismatches) {
  const std::vector<PageLine> lines = {
      // Block 1: three lines over pages 1 and 2, logged out of order, with a
      // second piece of the first line at the same baseline and a blank piece.
      {1, 2, 700, "third"},
      {1, 1, 100, "second"},
      {1, 1, 500, "first"},
      {1, 1, 500.005, "first, a run of its own"},
      {1, 1, 300, " \t"},
      // Block 2: two lines, but the view shows four rows (rows 1 and 2 beyond
      // the last line take its page).
      {2, 2, 600, "a"},
      {2, 3, 700, "b"},
      // Block 3: three typeset lines, one row in the view: the surplus places nothing.
      {3, 3, 500, "x"},
      {3, 4, 700, "y"},
      {3, 4, 600, "z"},
      // Block 5: the same page as the last mark.
      {5, 3, 100, "w"},
      // Block 7: a typeset line, and no row in the view that shows text.
      {7, 4, 300, "v"},
  };
  const std::vector<PageImage> images = {{4, 5}, {4, 6}, {6, 4}};
  const std::vector<BlockRowInfo> blocks = {
      {1, false, {0, 1, 3}},    // row 2 has no visible text
      {2, false, {0, 1, 2, 4}},
      {3, false, {0}},
      {9, false, {0, 1}},       // no typeset lines: nothing
      {4, true, {}},            // picture on page 5 then 6: the first counts
      {6, true, {}},            // picture on a page already passed
      {7, false, {}},
      {5, false, {0}},
  };
  const PageMarkList result = BuildPageMarks(lines, images, blocks);
  const std::vector<PageMark> expected = {
      {1, -1, 1, false}, {1, 3, 2, false}, {2, 1, 3, false}, {4, -1, 5, true}};
  EXPECT_EQ(result.marks, expected);
  EXPECT_EQ(result.mismatched, (std::vector<uint32_t>{2, 3, 7}));
}

// A paragraph cut into blocks is printed as one but its lines stay logged
// under the blocks they came from; reading mode shows it in the rows of its
// first block, and the blocks after show none. Their lines are its lines.
TEST(BuildPageMarks, TheRowsOfACutParagraphTakeTheLinesOfItsBlocks) {
  const std::vector<PageLine> lines = {{1, 1, 700, "a"}, {1, 1, 600, "b"}, {2, 1, 500, "c"},
                                       {2, 2, 700, "d"}, {3, 2, 600, "e"}, {4, 2, 500, "f"}};
  const std::vector<BlockRowInfo> blocks = {{1, false, {0, 1, 2, 3, 4}}, {2, false, {}}, {3, false, {}},
                                            {4, false, {0}}};
  const PageMarkList result = BuildPageMarks(lines, {}, blocks);
  EXPECT_EQ(result.marks, (std::vector<PageMark>{{1, -1, 1, false}, {1, 3, 2, false}}));
  EXPECT_TRUE(result.mismatched.empty());
}

TEST(BuildPageMarks, PictureAfterASkippedPageIsBlankBefore) {
  const std::vector<PageLine> lines = {{1, 5, 400, "text"}};
  const std::vector<PageImage> images = {{2, 7}};
  const PageMarkList result = BuildPageMarks(lines, images, {{1, false, {0}}, {2, true, {}}});
  const std::vector<PageMark> expected = {{1, -1, 5, false}, {2, -1, 7, true}};
  EXPECT_EQ(result.marks, expected) << "the first mark has no page marked before it";
  EXPECT_TRUE(result.mismatched.empty());
}

TEST(BuildPageMarks, LogsLeaveOutDropCapsAndLabels) {
  DryRunResult result;
  result.lineLog.resize(3);
  result.lineLog[0] = {2, 7, 10, 500, "F1", 11, 0, false, false, true, "O"};
  result.lineLog[1] = {2, 7, 40, 500, "F1", 11, 0, false, false, false, "nce upon"};
  result.lineLog[2] = {2, 8, 10, 480, "F1", 11, 0, false, true, false, "1."};
  result.imageLog.push_back({3, 100, 50, 9});
  std::vector<PageLine> lines;
  std::vector<PageImage> images;
  TakePageDivisionLogs(result, lines, images);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].blockId, 7u);
  EXPECT_EQ(lines[0].pageNumber, 2);
  EXPECT_EQ(lines[0].baseline, 500);
  EXPECT_EQ(lines[0].text, "nce upon");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].blockId, 9u);
  EXPECT_EQ(images[0].pageNumber, 3);
}

TEST(NextOtherVersion, SkipsTheEditVersionAndStopsAtTheEnds) {
  struct Case {
    int32_t other, edit, count, direction, expected;
  };
  const Case cases[] = {
      {0, 1, 3, +1, 2},   // steps over the edit version
      {2, 1, 3, -1, 0},
      {2, 1, 3, +1, -1},  // past the end
      {0, 1, 3, -1, -1},
      {1, 0, 3, +1, 2},
      {2, 0, 3, -1, 1},
      {1, 0, 3, -1, -1},  // only the edit version before it
      {0, 0, 1, +1, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NextOtherVersion(c.other, c.edit, c.count, c.direction), c.expected)
        << c.other << " " << c.edit << " " << c.count << " " << c.direction;
}

}  // namespace
}  // namespace blockview
