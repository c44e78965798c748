// Tables on pages: the ruled grid, its geometry and the repeated header row.
#include <gtest/gtest.h>

#include <set>

#include "ComposerFixture.h"
#include "typeset/pages/BookPdfWriter.h"

namespace typeset {
namespace {

using test::BookSetup;
using test::SerifFontSet;
using test::Texts;

std::vector<RuleOp> Rules(const BookPdfWriter& writer, size_t page) {
  std::vector<RuleOp> rules;
  for (const PageOp& op : writer.Page(page).ops)
    if (const auto* rule = std::get_if<RuleOp>(&op)) rules.push_back(*rule);
  return rules;
}

TEST(TablePlacement, GridGeometry) {
  BookPdfWriter writer(SerifFontSet(), BookSetup(), false);
  writer.PlaceTable({{"a", "b"}, {"c", "d", "e"}, {"f"}}, 10.5, 4, 16);
  const std::vector<RuleOp> rules = Rules(writer, 0);
  ASSERT_EQ(rules.size(), 3u * (4 + 2));  // four column edges, top and bottom, per row
  // Three equal columns over the 342-pt text block.
  for (size_t j = 0; j < 4; ++j) EXPECT_NEAR(rules[j].x1, 54 + 114.0 * double(j), 1e-9);
  EXPECT_NEAR(rules[0].y1, 594 - 4, 1e-9);
  EXPECT_NEAR(rules[0].y1 - rules[0].y2, 19.215, 1e-9);  // 14.175 + 2 x 2.52
  EXPECT_NEAR(rules[0].lineWidth, 0.63, 1e-9);
  EXPECT_NEAR(writer.cursorY, 594 - 4 - 3 * 19.215 - 16, 1e-9);
  // Header bold, cells padded by 3 pt, first baseline 2.52 + 10.5 below the top.
  EXPECT_EQ(Texts(writer, 0), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
  EXPECT_EQ(writer.textSpans[0].x, 54 + 3);
  EXPECT_NEAR(writer.textSpans[0].baselineY, 594 - 4 - 2.52 - 10.5, 1e-9);
  EXPECT_NE(writer.textSpans[0].fontName, writer.textSpans[2].fontName);

  // A size below 6 is raised to 6.
  BookPdfWriter small(SerifFontSet(), BookSetup(), false);
  small.PlaceTable({{"x"}}, 2, 0, 0);
  EXPECT_NEAR(Rules(small, 0)[0].y1 - Rules(small, 0)[0].y2, 6 * 1.35 + 4, 1e-9);
  EXPECT_EQ(Rules(small, 0)[0].lineWidth, 0.6);
  BookPdfWriter empty(SerifFontSet(), BookSetup(), false);
  empty.PlaceTable({{}, {}}, 10.5, 4, 16);
  EXPECT_TRUE(empty.Page(0).ops.empty());
}

TEST(TablePlacement, HeaderRepeatsOnTheNextPage) {
  std::vector<std::vector<std::string>> rows = {{"Name", "Value"}};
  for (int i = 1; i <= 40; ++i) rows.push_back({"row " + std::to_string(i), std::to_string(i * i)});
  for (bool keep : {true, false}) {
    PageSetup setup = BookSetup();
    setup.keepLinesTogether = keep;
    BookPdfWriter writer(SerifFontSet(), setup, false);
    writer.NewPage();  // the table starts the verso, page 2
    writer.NewPage();
    writer.PlaceTable(rows, 10.5, 4, 16);
    ASSERT_EQ(writer.PageCount(), 3u);
    const std::vector<std::string> first = Texts(writer, 1), second = Texts(writer, 2);
    EXPECT_EQ(first[0], "Name");
    EXPECT_EQ(Rules(writer, 1)[0].x1, 36);  // verso: the outside margin
    EXPECT_EQ(Rules(writer, 2)[0].x1, 54);
    if (keep) {
      EXPECT_EQ(second[0], "Name");
      EXPECT_EQ(second[1], "Value");
    } else {
      EXPECT_EQ(second[0].substr(0, 4), "row ");
    }
  }
}

// A table whose source marks no header row sets its first row as it sets
// the others and draws it once, however many pages the table takes.
TEST(TablePlacement, WithoutAHeaderRowTheFirstRowIsDrawnOnce) {
  std::vector<std::vector<std::string>> rows = {{"Enter", "Maud"}};
  for (int i = 1; i <= 60; ++i) rows.push_back({"row " + std::to_string(i), std::to_string(i * i)});
  BookPdfWriter writer(SerifFontSet(), BookSetup(), false);  // keeping lines together, as books do
  ASSERT_TRUE(BookSetup().keepLinesTogether);
  writer.PlaceTable(rows, 10.5, 4, 16, false);
  ASSERT_GE(writer.PageCount(), 3u);
  size_t enter = 0;
  for (const TextSpanRecord& span : writer.textSpans) enter += span.text == "Enter";
  EXPECT_EQ(enter, 1u);
  EXPECT_EQ(Texts(writer, 1)[0].substr(0, 4), "row ");
  EXPECT_EQ(writer.textSpans[0].fontName, writer.textSpans[2].fontName);  // "Enter" set as "row 1" is
}

// A table in a quotation stands in by the inset, its columns sharing the
// narrower measure; emphasis in a cell takes the italic face.
TEST(TablePlacement, InsetAndEmphasisInCells) {
  BookPdfWriter writer(SerifFontSet(), BookSetup(), false);
  writer.PlaceTable({{"Ferryman.", "Who *waits*?"}}, 10.5, 0, 0, false, 24);
  const std::vector<RuleOp> rules = Rules(writer, 0);
  ASSERT_EQ(rules.size(), 3u + 2);
  for (size_t j = 0; j < 3; ++j) EXPECT_NEAR(rules[j].x1, 54 + 24 + 159.0 * double(j), 1e-9);
  EXPECT_EQ(Texts(writer, 0), (std::vector<std::string>{"Ferryman.", "Who waits?"}));
  const auto fonts = [](const TextRunOp& run) {
    std::set<uint32_t> used;
    for (const PlacedGlyph& glyph : run.glyphs) used.insert(glyph.fontIndex);
    return used.size();
  };
  const std::vector<const TextRunOp*> runs = test::Runs(writer, 0);
  EXPECT_EQ(fonts(*runs[0]), 1u);
  EXPECT_EQ(fonts(*runs[1]), 2u);  // "waits" in the italic beside the regular "Who" and "?"
}

TEST(TablePlacement, WideRowsAreCappedAndCellsWrap) {
  std::vector<std::string> wide;
  for (int i = 0; i < 70; ++i) wide.push_back("c" + std::to_string(i));
  BookPdfWriter writer(SerifFontSet(), BookSetup(), false);
  writer.PlaceTable({wide}, 10.5, 0, 0);
  EXPECT_EQ(Rules(writer, 0).size(), 65u + 2);

  const std::vector<TableCellLine> lines =
      ComposeTableCell(writer, "one two three four five six seven\n\nlast", test::Body(10.5), 40);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[lines.size() - 2].paragraph, nullptr);  // the empty hard line
  EXPECT_NE(lines.back().paragraph, nullptr);
}

// A pipe table's rows are padded to its header's cells, so a header of
// thousands of cells would make every row draw and compose thousands: each
// row draws a bounded grid instead, and the padding adds no text.
TEST(TablePlacement, AVeryWideHeaderCostsEachRowABoundedGrid) {
  std::vector<std::vector<std::string>> rows(1);
  for (int i = 0; i < 2000; ++i) rows[0].push_back("h" + std::to_string(i));
  for (int r = 0; r < 200; ++r) {
    rows.push_back({"a", "b"});
    rows.back().resize(rows[0].size());  // as the Markdown reader pads a short row
  }
  BookPdfWriter writer(SerifFontSet(), BookSetup(), false);
  writer.PlaceTable(rows, 10.5, 0, 0);
  size_t rules = 0, drawnRows = 0;
  for (size_t page = 0; page < writer.PageCount(); ++page) rules += Rules(writer, page).size();
  std::string text;  // every line's text, one after another
  for (const TextSpanRecord& span : writer.textSpans) {
    drawnRows += span.text == "a";
    text += span.text;
  }
  EXPECT_EQ(drawnRows, 200u);
  // Every drawing of a row, the header's repeats included, has at most 70
  // rules: a column edge each and its top and bottom.
  EXPECT_LE(rules, (200 + writer.PageCount()) * 70);
  EXPECT_NE(text.find("h1999"), std::string::npos);  // the header's cells are all kept
}

// A line break a cell holds ("<br>", as the book stores it) starts a new line
// of the cell; two in a row leave an empty line.
TEST(TablePlacement, LineBreaksInACell) {
  BookPdfWriter writer(SerifFontSet(), BookSetup(), false);
  writer.PlaceTable({{"12 Lantern Row<br>Harbour Town", "*Verse*<br><br>its end"}}, 10.5, 0, 0, false);
  EXPECT_EQ(Texts(writer, 0), (std::vector<std::string>{"12 Lantern Row", "Harbour Town", "Verse", "its end"}));
  EXPECT_NEAR(writer.textSpans[1].baselineY, writer.textSpans[0].baselineY - 14.175, 1e-9);
  EXPECT_NEAR(writer.textSpans[3].baselineY, writer.textSpans[2].baselineY - 2 * 14.175, 1e-9);
  EXPECT_NEAR(Rules(writer, 0)[0].y1 - Rules(writer, 0)[0].y2, 3 * 14.175 + 2 * 2.52, 1e-9);
}

// A speech three pages long in one row runs on over the next pages, the
// speech continuing line for line, every word printed inside the text block.
// The header row repeats above the rest only where the table has one.
TEST(TablePlacement, ARowTallerThanAPageRunsOnOverPages) {
  std::string speech;
  for (int w = 1; w <= 600; ++w) speech += (w > 1 ? " word" : "word") + std::to_string(w);
  for (bool header : {true, false}) {
    BookPdfWriter writer(SerifFontSet(), BookSetup(), false);
    writer.AddParagraph("A scene.", test::Body(), 0, 0, 0, false, "", 0, 1, 0, std::nullopt, false, false, 0, 0);
    writer.PlaceTable({{"Who", "Speech"}, {"Maud", "Briefly."}, {"Tom", "Aye."}, {"Maud", "Then go on."}, {"Tom", speech},
                       {"Maud", "Well."}},
                      10.5, 4, 16, header);
    ASSERT_GE(writer.PageCount(), 3u);
    std::string text;
    size_t headers = 0;
    for (const TextSpanRecord& span : writer.textSpans) {
      EXPECT_GE(span.baselineY, writer.textBottomY) << span.text << " on page " << span.pageNumber;
      text += span.text + " ";
      headers += span.text == "Speech";
    }
    for (int w = 1; w <= 600; ++w)
      EXPECT_NE(text.find(" word" + std::to_string(w) + " "), std::string::npos) << "word" << w;
    EXPECT_EQ(headers, header ? writer.PageCount() : 1u);
    EXPECT_EQ(Texts(writer, writer.PageCount() - 1).back(), "Well.");
  }
}

}  // namespace
}  // namespace typeset
