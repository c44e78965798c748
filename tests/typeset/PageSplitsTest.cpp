// Page breaks of paragraph lines and table rows, and the table-row cap.
#include "typeset/pages/PageSplits.h"

#include <gtest/gtest.h>

#include "typeset/pages/TableRows.h"

namespace typeset {
namespace {

TEST(PageSplits, LinesThatFit) {
  EXPECT_EQ(LinesThatFit(700, 100, 12, 1000), 50u);
  EXPECT_EQ(LinesThatFit(700, 100, 12, 7), 7u);
  EXPECT_EQ(LinesThatFit(100, 100, 12, 10), 0u);
}

TEST(PageSplits, LinesOverPages) {
  const struct {
    size_t n, here, perPage;
    bool hasContent;
    size_t minFirst, minLast;
    std::vector<size_t> breaks;
  } cases[] = {
      {10, 4, 30, true, 3, 3, {4}},
      {10, 2, 30, true, 3, 3, {0}},   // too few lines here: the paragraph moves
      {10, 2, 30, false, 3, 3, {2}},  // nothing to move away from: forced break
      {5, 4, 30, false, 3, 3, {3}},   // the widow rule moves one line
      {10, 10, 30, true, 3, 3, {}},   // fits where it starts
      {1, 0, 30, true, 3, 3, {}},     // one line is never broken
      {10, 4, 0, true, 3, 3, {}},
      {70, 10, 30, true, 2, 2, {10, 40}},
      {41, 10, 30, true, 2, 2, {10, 39}},  // 10 + 30 + 1 before the widow rule, 10 + 29 + 2 after
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitLinesOverPages(c.n, c.here, c.perPage, c.hasContent, c.minFirst, c.minLast), c.breaks)
        << c.n << " lines, " << c.here << " here";
  }
}

TEST(PageSplits, RowsOverPages) {
  const std::vector<double> rows(10, 20);  // 200 pt
  const struct {
    std::vector<double> heights;
    bool header;
    double here, full;
    bool hasContent;
    double atStart;
    std::vector<size_t> breaks;
  } cases[] = {
      {rows, true, 200, 500, true, 300, {}},       // everything fits here
      {rows, true, 100, 500, true, 100, {0}},      // the whole table moves on
      {rows, true, 100, 500, false, 300, {5}},     // header and rows 1 to 4 here
      {rows, false, 100, 150, false, 300, {5}},    // 5 rows, then the other 5 fit on the next page
      {rows, true, 30, 120, true, 300, {0, 6}},    // the first body row does not fit: next page, header too
      {rows, false, 60, 60, false, 300, {3, 6, 8}},  // widow rule: the last page gets two rows
      {{}, true, 0, 100, true, 0, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitRowsOverPages(c.heights, c.header, c.here, c.full, c.hasContent, c.atStart, 500), c.breaks)
        << c.here << " here, " << c.full << " full";
  }
}

TEST(TableRows, LongRowsJoinTheirExtraCellsIntoTheLast) {
  std::vector<std::string> row;
  for (size_t i = 0; i < kMaxTableColumns + 3; ++i) row.push_back("c" + std::to_string(i));
  CapTableRow(row);
  ASSERT_EQ(row.size(), kMaxTableColumns);
  EXPECT_EQ(row.back(), "c63 | c64 | c65 | c66");
  // Padding adds no text: empty cells are left out of the join.
  row.assign(kMaxTableColumns + 3, "");
  row[kMaxTableColumns - 2] = "x";
  row[kMaxTableColumns] = "y";
  CapTableRow(row);
  ASSERT_EQ(row.size(), kMaxTableColumns);
  EXPECT_EQ(row[kMaxTableColumns - 2], "x");
  EXPECT_EQ(row.back(), "y");
  std::vector<std::string> shortRow{"a", "b"};
  CapTableRow(shortRow);
  EXPECT_EQ(shortRow, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace typeset
