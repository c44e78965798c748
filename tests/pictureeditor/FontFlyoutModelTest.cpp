// The font picker's rules: the sorted, merged font list; the recent list of
// eight; the rows with and without recent fonts; scrolling, the thumb,
// keyboard moves and type-ahead.
#include "pictureeditor/FontFlyoutModel.h"

#include <gtest/gtest.h>

namespace {

using namespace pictureeditor;

std::vector<std::u16string> Names(const std::vector<FontFlyoutRow>& rows) {
  std::vector<std::u16string> out;
  for (const auto& r : rows) out.push_back(r.header ? u"[" + r.name + u"]" : r.name);
  return out;
}

TEST(FontFlyoutModel, FontListIsSortedIgnoringCaseAndMergesCaseTwins) {
  const auto sorted = SortFontList({{u"Noto Serif", false},
                                    {u"@Noto Sans CJK", false},
                                    {u"", false},
                                    {u"arial", false},
                                    {u"Arial", true},
                                    {u"DejaVu Sans", false},
                                    {u"Cardo", false}});
  // "Arial" sorts before "arial" (case-sensitive tie-break), keeps its
  // spelling and the symbol flag of either.
  EXPECT_EQ(sorted, (std::vector<FontListEntry>{
                        {u"Arial", true}, {u"Cardo", false}, {u"DejaVu Sans", false}, {u"Noto Serif", false}}));
}

TEST(FontFlyoutModel, RecentListKeepsEightNewestWithoutDuplicates) {
  std::vector<std::u16string> recent;
  for (const char16_t* name : {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H"}) AddRecentFontTo(recent, name);
  AddRecentFontTo(recent, u"");
  ASSERT_EQ(recent.size(), 8u);
  AddRecentFontTo(recent, u"I");  // a ninth drops the oldest
  EXPECT_EQ(recent, (std::vector<std::u16string>{u"I", u"H", u"G", u"F", u"E", u"D", u"C", u"B"}));
  AddRecentFontTo(recent, u"e");  // again, in another case: moved, not doubled
  EXPECT_EQ(recent, (std::vector<std::u16string>{u"e", u"I", u"H", u"G", u"F", u"D", u"C", u"B"}));
}

TEST(FontFlyoutModel, RowsListRecentFontsStillInstalledUnderTheirHeaders) {
  const std::vector<FontListEntry> fonts{{u"Cardo", false}, {u"Cinzel", false}, {u"Symbola", true}};
  EXPECT_EQ(Names(BuildFontFlyoutRows(fonts, {})), (std::vector<std::u16string>{u"Cardo", u"Cinzel", u"Symbola"}));
  const auto rows = BuildFontFlyoutRows(fonts, {u"symbola", u"Gone Sans", u"Cardo"});
  EXPECT_EQ(Names(rows), (std::vector<std::u16string>{u"[Recently used]", u"Symbola", u"Cardo", u"[All fonts]",
                                                       u"Cardo", u"Cinzel", u"Symbola"}));
  EXPECT_TRUE(rows[1].symbol);
  // The current face is found under "Recently used" first.
  EXPECT_EQ(FindFontRow(rows, u"CARDO"), 2);
  EXPECT_EQ(FindFontRow(rows, u"Recently used"), -1);
  // Only names no longer installed: the two headers, then all fonts.
  EXPECT_EQ(Names(BuildFontFlyoutRows(fonts, {u"Gone Sans"})),
            (std::vector<std::u16string>{u"[Recently used]", u"[All fonts]", u"Cardo", u"Cinzel", u"Symbola"}));
}

TEST(FontFlyoutModel, ScrollingAndTheThumb) {
  // 40 rows of 24 in a 22-row window (528 px): positions 0..432.
  const int content = 40 * 24, client = 22 * 24;
  EXPECT_EQ(ClampFontScroll(-5, content, client), 0);
  EXPECT_EQ(ClampFontScroll(1000, content, client), 432);
  EXPECT_EQ(ClampFontScroll(50, 100, client), 0);  // fits: always 0
  EXPECT_EQ(ScrollRowIntoView(0, 30, 24, client), 31 * 24 - client);
  EXPECT_EQ(ScrollRowIntoView(300, 2, 24, client), 48);
  EXPECT_EQ(ScrollRowIntoView(48, 10, 24, client), 48);
  // Thumb: 528 * 528 / 960 = 290 px; at the end its bottom meets the track's.
  const FontFlyoutThumb top = FontScrollThumb(0, content, client, 24);
  EXPECT_EQ(top.height, 290);
  EXPECT_EQ(top.top, 0);
  const FontFlyoutThumb end = FontScrollThumb(432, content, client, 24);
  EXPECT_EQ(end.top + end.height, client);
  EXPECT_EQ(FontScrollThumb(0, 100 * 24 * 24, client, 24).height, 24);  // never below the minimum
  // Dragging the thumb to the bottom shows the last row at the bottom edge.
  EXPECT_EQ(FontScrollFromThumb(client - 290, content, client, 290), 432);
  EXPECT_EQ(FontScrollFromThumb(client + 50, content, client, 290), 432);
  EXPECT_EQ(FontScrollFromThumb(-30, content, client, 290), 0);
}

TEST(FontFlyoutModel, KeysSkipHeadersAndStopAtTheEnds) {
  const auto rows = BuildFontFlyoutRows({{u"A1", false}, {u"B1", false}, {u"C1", false}, {u"D1", false}}, {u"C1"});
  // [Recently used] C1 [All fonts] A1 B1 C1 D1
  EXPECT_EQ(FirstFontRow(rows), 1);
  EXPECT_EQ(NextFontRow(rows, 1, +1), 3);   // over "All fonts"
  EXPECT_EQ(NextFontRow(rows, 3, -1), 1);
  EXPECT_EQ(NextFontRow(rows, 1, -1), 1);   // first row: nothing changes
  EXPECT_EQ(NextFontRow(rows, 6, +1), 6);   // last row
  EXPECT_EQ(NextFontRow(rows, -1, +1), 1);  // nothing selected: the first
  // Pages of (whole rows in view - 1), past headers, stopping at the ends.
  EXPECT_EQ(PageFontRow(rows, 1, 2, true), 3);   // 1 + 1 = 2 is a header: on to 3
  EXPECT_EQ(PageFontRow(rows, 3, 4, true), 6);
  EXPECT_EQ(PageFontRow(rows, 6, 4, true), 6);
  EXPECT_EQ(PageFontRow(rows, 3, 3, false), 1);  // 3 - 2 = 1
  EXPECT_EQ(PageFontRow(rows, 4, 3, false), 1);  // 4 - 2 = 2 is a header: back to 1
  EXPECT_EQ(PageFontRow(rows, 1, 9, false), 1);
}

TEST(FontFlyoutModel, TypeAheadSearchesQuickKeysTogether) {
  const auto rows = BuildFontFlyoutRows({{u"Arial", false}, {u"Cardo", false}, {u"Roboto", false}}, {});
  FontTypeAhead t;
  EXPECT_EQ(t.Type(rows, u'a', 1000), 0);
  EXPECT_EQ(t.Type(rows, u'R', 1500), 0);  // "aR": Arial
  EXPECT_EQ(t.text, u"aR");
  EXPECT_EQ(t.Type(rows, u'r', 2500), 2);  // a second later: a new search, Roboto
  EXPECT_EQ(t.Type(rows, u'x', 2600), -1);  // "rx" matches nothing: the text is "x"
  EXPECT_EQ(t.text, u"x");
  EXPECT_EQ(t.Type(rows, u'\b', 2700), -1);  // control characters ignored
  EXPECT_EQ(t.text, u"x");
}

}  // namespace
