// Tests of the synonym popup's layout with a measurer that gives every
// character the same advance: the collapsed rows and the "more" link, its
// narrow fall-backs, the 220-pixel floor, tabs on a second line, line
// separators; the keyboard moves and the placement beside the word.
#include "language/SynonymPopupLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace language {
namespace {

// 7 pixels per byte on one line; wrapped text 18 pixels per started line.
class FixedAdvance : public SynonymTextMeasurer {
 public:
  double TextWidth(SynonymFont, double, std::string_view text) const override { return 7.0 * text.size(); }
  double WrappedHeight(SynonymFont, double, std::string_view text, double width) const override {
    const double perLine = std::max(1.0, std::floor(width / 7.0));
    return 18.0 * std::ceil(static_cast<double>(text.size()) / perLine);
  }
};

SynonymLookupResult Result(const std::string& senseName, int rows, int lines = 1) {
  SynonymLookupResult result;
  result.word = "quick";
  result.dictionaryName = "General";
  SynonymSense sense;
  sense.name = senseName;
  sense.tabLabel = SenseTabLabel(senseName);
  for (int i = 0; i < rows; ++i) sense.rows.push_back({"word" + std::to_string(i % 10), i * lines / rows, false, false});
  sense.totalCount = rows;
  result.senses.push_back(sense);
  result.tabOrder = {0};
  return result;
}

TEST(LayoutSynonymPopup, CollapsedShowsFifteenRowsAndTheMoreLink) {
  const FixedAdvance measure;
  SynonymLookupResult result = Result("Synonym", 40);
  SynonymPopupLayout layout = LayoutSynonymPopup(measure, result, 560, 0, 0);
  // Column: "word0" is 5 x 7 + 2.5 -> 37, plus 20 -> 57; (560 - 26) / 57 = 9 -> 5 columns.
  EXPECT_EQ(layout.columns, 5);
  EXPECT_EQ(layout.rows, 15);
  EXPECT_EQ(layout.toggleText, "25 more synonyms\xE2\x80\xA6");
  EXPECT_EQ(layout.rowCells[0], (PopupRect{13, 9 + 31, 53, 24}));
  EXPECT_EQ(layout.rowCells[6], (PopupRect{13 + 57, 9 + 31 + 24, 53, 24}));
  EXPECT_EQ(layout.width, 2 * 13 + 57 * 5 > 220 ? 2 * 13 + 57 * 5 : 220);
  // Three grid lines, a footer: 9 + 31 + 3 x 24 + 4 + 25 + 8.
  EXPECT_EQ(layout.height, 9 + 31 + 72 + 4 + 25 + 8);
  EXPECT_EQ(layout.toggleLink.y, layout.height - 2 - 25);
  EXPECT_EQ(layout.thesaurusLink.width, 0);  // one sense: no "Thesaurus" link

  result.expanded = true;
  layout = LayoutSynonymPopup(measure, result, 560, 0, 0);
  EXPECT_EQ(layout.rows, 40);
  EXPECT_EQ(layout.toggleText, "Show fewer");
  // A height limit cuts rows off: the link says how many. The limit is
  // tested before a row wraps to a new grid line: the row at y 136 passes
  // (136 + 24 + 25 + 14 = 199), wraps to 160 and is the last one placed.
  layout = LayoutSynonymPopup(measure, result, 560, 200, 0);
  EXPECT_EQ(layout.rows, 26);
  EXPECT_EQ(layout.toggleText, "Show fewer  (14 still hidden)");
}

TEST(LayoutSynonymPopup, NarrowLimitsFallBackAndNeverGoBelowTheFloor) {
  const FixedAdvance measure;
  SynonymLookupResult result = Result("Antonym", 16);
  result.senses.push_back(result.senses[0]);
  result.senses[1].name = "Noun";
  result.senses[1].tabLabel = "NN";
  result.tabOrder = {1, 0};
  SynonymPopupLayout layout = LayoutSynonymPopup(measure, result, 560, 0, 0);
  EXPECT_EQ(layout.toggleText, "1 more antonym\xE2\x80\xA6");
  EXPECT_GT(layout.thesaurusLink.width, 0);
  EXPECT_FALSE(layout.tabsOnSecondLine);
  // 150 px: the card keeps its 220-px floor, the tabs go to a second line,
  // and "1 more antonym…" (15 x 7 + 2 = 107) does not fit beside
  // "Thesaurus" (65 + 18) in 220 - 26: "More…" (7 bytes) does.
  layout = LayoutSynonymPopup(measure, result, 150, 0, 0);
  EXPECT_EQ(layout.width, 220);
  EXPECT_TRUE(layout.tabsOnSecondLine);
  EXPECT_EQ(layout.headerHeight, 17 + 5 + 31);
  EXPECT_EQ(layout.tabCells[0].x, 13);
  EXPECT_EQ(layout.tabCells[0].y, 30);
  EXPECT_EQ(layout.toggleText, "More\xE2\x80\xA6");
  EXPECT_EQ(layout.columns, 2);  // (150 - 26) / 57 within the 150-px limit
  // Tabs on the heading line sit after the word.
  layout = LayoutSynonymPopup(measure, result, 900, 0, 0);
  EXPECT_EQ(layout.tabCells[0].x, 13 + 14 + 37);
  EXPECT_EQ(layout.tabCells[1].x, layout.tabCells[0].x + layout.tabCells[0].width + 4);
}

TEST(LayoutSynonymPopup, LinesStartNewGridRowsWithSeparators) {
  const FixedAdvance measure;
  SynonymLookupResult result = Result("Noun", 6, 3);  // line indices 0 0 1 1 2 2
  const SynonymPopupLayout layout = LayoutSynonymPopup(measure, result, 560, 0, 0);
  ASSERT_EQ(layout.rows, 6);
  EXPECT_EQ(layout.separators.size(), 2u);
  EXPECT_EQ(layout.rowCells[2].x, 13);  // a new line starts at the first column
  EXPECT_EQ(layout.rowCells[2].y, 40 + 24 + 9);
  EXPECT_EQ(layout.separators[0], 40 + 24 + 3);
}

TEST(LayoutSynonymPopup, MessageWithoutSensesAndZoom) {
  const FixedAdvance measure;
  SynonymLookupResult result;
  result.word = "xyzzy";
  result.message = std::string(100, 'm');
  SynonymPopupLayout layout = LayoutSynonymPopup(measure, result, 560, 0, 0);
  EXPECT_EQ(layout.width, 340);
  // 314 px hold 44 characters: three lines of 18.
  EXPECT_EQ(layout.messageBox, (PopupRect{13, 9 + 2 + 31, 314, 54}));
  EXPECT_EQ(layout.height, 42 + 14 + 54);
  // Zoom -10: fonts at 5 points, zoomed metrics by 5 / 10.5.
  EXPECT_EQ(SynonymFontPoints(SynonymFont::kRow, -10), 5.0);
  EXPECT_EQ(SynonymFontPoints(SynonymFont::kHeading, 3), 15.0);
  layout = LayoutSynonymPopup(measure, Result("Noun", 3), 560, 0, -10);
  EXPECT_EQ(layout.headerHeight, 15);  // round(31 x 5 / 10.5)
  EXPECT_EQ(layout.rowCells[0].height, 11);
}

TEST(MovePopupSelection, GridArithmetic) {
  // 7 rows in 3 columns.
  EXPECT_EQ(MovePopupSelection(-1, PopupKey::kDown, 7, 3), 0);
  EXPECT_EQ(MovePopupSelection(1, PopupKey::kUp, 7, 3), 1);     // first line: stays
  EXPECT_EQ(MovePopupSelection(4, PopupKey::kDown, 7, 3), 6);   // past the last row: the last
  EXPECT_EQ(MovePopupSelection(5, PopupKey::kRight, 7, 3), 5);  // never wraps
  EXPECT_EQ(MovePopupSelection(6, PopupKey::kRight, 7, 3), 6);  // 7 is past the last row
  EXPECT_EQ(MovePopupSelection(4, PopupKey::kLeft, 7, 3), 3);
  EXPECT_EQ(MovePopupSelection(4, PopupKey::kEnd, 7, 3), 6);
  EXPECT_EQ(MovePopupSelection(4, PopupKey::kHome, 7, 3), 0);
  EXPECT_EQ(MovePopupSelection(2, PopupKey::kDown, 0, 3), -1);
}

TEST(PlacePopup, BelowTheWordElseAboveInsideTheWorkArea) {
  const PopupRect work{0, 0, 1000, 800};
  PopupPlacement at = PlacePopup({100, 100, 40, 20}, work, 300, 200);
  EXPECT_EQ(at.x, 100);
  EXPECT_EQ(at.y, 124);
  at = PlacePopup({900, 700, 40, 20}, work, 300, 200);
  EXPECT_EQ(at.y, 700 - 200 - 4);
  EXPECT_EQ(at.x, 700);
  const PopupPlacement limits = PopupLimits({100, 700, 40, 20}, work, 560, 0);
  EXPECT_EQ(limits.maxHeight, 700 - 12);
  EXPECT_EQ(limits.maxWidth, 560);
  EXPECT_EQ(PopupLimits({0, 0, 1, 1}, {0, 0, 500, 400}, 560, 10).maxWidth, 476);
}

}  // namespace
}  // namespace language
