// Tests of the synonym sheet's content with a fixed-advance measurer:
// sections, commas, wrapping at the right margin, the message of an empty
// lookup, and arrow-key moves across lines and sections.
#include "language/SynonymSheetLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace language {
namespace {

// 10 pixels per byte; a space 4 (so the word gap is 4).
class FixedAdvance : public SynonymTextMeasurer {
 public:
  double TextWidth(SynonymFont, double, std::string_view text) const override {
    double w = 0;
    for (const char c : text) w += c == ' ' ? 4 : 10;
    return w;
  }
  double WrappedHeight(SynonymFont, double, std::string_view text, double width) const override {
    return 20.0 * std::ceil(10.0 * text.size() / width);
  }
};

SynonymLookupResult Lookup() {
  SynonymLookupResult result;
  result.word = "quick";
  result.dictionaryName = "General";
  SynonymSense adjective{"Adjective", "JJ", 7, {}, false};
  for (const char* w : {"fast", "rapid", "swift", "speedy", "brisk", "nimble", "hasty"}) adjective.rows.push_back({w, 0, false, false});
  SynonymSense antonym{"Antonym", "AN", 2, {{"slow", 0, true, false}, {"sluggish", 0, true, false}}, true};
  result.senses = {adjective, antonym};
  result.tabOrder = {0, 1};
  return result;
}

TEST(SynonymSheet, DataKeepsSenseOrderWithCommasAndTotals) {
  const SynonymSheetData data = BuildSynonymSheetData(Lookup());
  EXPECT_EQ(data.tabSummary, "JJ  AN");
  EXPECT_EQ(data.totalCount, 9);
  ASSERT_EQ(data.rows.size(), 9u);
  EXPECT_EQ(SheetRowText(data.rows[0]), "fast,");
  EXPECT_EQ(SheetRowText(data.rows[6]), "hasty");  // last of its section
  EXPECT_TRUE(data.rows[7].antonym);
  EXPECT_EQ(data.sections[1].firstRow, 7);
}

TEST(SynonymSheet, WordsWrapAtTheRightMargin) {
  const SynonymSheetData data = BuildSynonymSheetData(Lookup());
  // Width 300: right margin at 280; rows start at 20 + 18 = 38.
  const SynonymSheetLayout layout = LayoutSynonymSheet(FixedAdvance(), data, 300, 0);
  ASSERT_EQ(layout.rowCells.size(), 9u);
  const int firstLine = layout.rowCells[0].y;
  EXPECT_EQ(layout.rowCells[0].x, 38);
  EXPECT_EQ(layout.rowCells[0].width, 52);                      // "fast," 50 + 2.5
  EXPECT_EQ(layout.rowCells[1].x, 38 + 52 + 4);                  // the word gap
  // fast, rapid, swift, = 52 + 4 + 62 + 4 + 62 = 184 from 38: speedy, (72) would end at 298 > 280.
  EXPECT_EQ(layout.rowCells[2].y, firstLine);
  EXPECT_EQ(layout.rowCells[3].y, firstLine + 22);
  EXPECT_EQ(layout.rowCells[3].x, 38);
  EXPECT_EQ(layout.counts[0], (PopupRect{280 - 32, layout.sectionNames[0].y + 4, 32, 18}));  // "(7)"
  EXPECT_EQ(layout.sectionNames[0].y, 16 + 12 + 10 + 34 + 1);
  EXPECT_GT(layout.sectionNames[1].y, layout.rowCells[6].y);
  // A word wider than the line stays on its own line.
  SynonymLookupResult wide = Lookup();
  wide.senses[0].rows[0].text = std::string(40, 'w');
  const SynonymSheetLayout cut = LayoutSynonymSheet(FixedAdvance(), BuildSynonymSheetData(wide), 300, 0);
  EXPECT_EQ(cut.rowCells[0].x, 38);
  EXPECT_EQ(cut.rowCells[1].x, 38);
  EXPECT_GT(cut.rowCells[1].y, cut.rowCells[0].y);
}

TEST(SynonymSheet, EmptyLookupShowsItsMessage) {
  SynonymLookupResult result;
  result.word = "xyzzy";
  result.message = std::string(52, 'm');
  const SynonymSheetLayout layout = LayoutSynonymSheet(FixedAdvance(), BuildSynonymSheetData(result), 300, 0);
  EXPECT_TRUE(layout.rowCells.empty());
  EXPECT_EQ(layout.messageBox.width, 260);
  EXPECT_EQ(layout.messageBox.height, 40);  // 520 px of text in 260
  EXPECT_EQ(layout.contentHeight, 73 + 40 + 22 + 16);
}

TEST(SynonymSheet, ArrowsMoveByLineAndNearestLeftEdge) {
  const SynonymSheetLayout layout = LayoutSynonymSheet(FixedAdvance(), BuildSynonymSheetData(Lookup()), 300, 0);
  EXPECT_EQ(layout.NextCell(-1, PopupKey::kDown), 0);
  EXPECT_EQ(layout.NextCell(0, PopupKey::kUp), 0);      // first line: stays
  // Lines: fast rapid swift / speedy(38) brisk(114) nimble(180) / hasty / slow sluggish.
  EXPECT_EQ(layout.NextCell(1, PopupKey::kDown), 4);    // rapid at 94: brisk's left edge is nearest
  EXPECT_EQ(layout.NextCell(7, PopupKey::kLeft), 6);    // into the previous section
  EXPECT_EQ(layout.NextCell(7, PopupKey::kUp), 6);      // up from the antonyms: the last line above
  EXPECT_EQ(layout.NextCell(8, PopupKey::kRight), 8);
  EXPECT_EQ(layout.RowAtPoint(layout.rowCells[1].x + 1, layout.rowCells[1].y + 1), 1);
  EXPECT_EQ(layout.RowAtPoint(layout.rowCells[0].x - 3, layout.rowCells[0].y), 0);  // widened by 3
  EXPECT_EQ(layout.RowAtPoint(0, 0), -1);
  EXPECT_EQ(SynonymSheetLayout().NextCell(0, PopupKey::kDown), -1);
}

}  // namespace
}  // namespace language
