// Block texts as inline runs.
#include "blockview/InlineRuns.h"

#include <gtest/gtest.h>

namespace blockview {
namespace {

// Parses short block texts and checks the runs that come back, mostly by way of ExpectRuns, which
// has Simple reduce each run to this struct so that a case needs only text, kind and italics. In
// the expected lists kind 0 is a word, 1 other visible characters, 2 a blank and 3 a line break
// with empty text. Tests of code, tables and links read the full runs instead.
struct R {
  std::u16string text;
  int32_t kind;
  bool italic = false;
};

std::vector<R> Simple(const std::vector<InlineRun>& runs) {
  std::vector<R> out;
  for (const auto& run : runs) out.push_back({run.text, run.kind, bool(run.italic)});
  return out;
}

void ExpectRuns(std::u16string_view text, const std::vector<R>& expected) {
  const auto runs = Simple(ParseInlineRunsOfText(text, 0));
  // A fatal check, because the loop indexes expected by the position in runs; it leaves only this
  // helper, so the calling test goes on to its next case.
  ASSERT_EQ(runs.size(), expected.size()) << std::string(text.begin(), text.end());
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].text, expected[i].text) << i;
    EXPECT_EQ(runs[i].kind, expected[i].kind) << i;
    EXPECT_EQ(runs[i].italic, expected[i].italic) << i;
  }
}

TEST(InlineRuns, WordsBlanksOthersAndEmphasis) {
  ExpectRuns(u"a *b* c", {{u"a", 0}, {u" ", 2}, {u"b", 0, true}, {u" ", 2}, {u"c", 0}});
  ExpectRuns(u"end.", {{u"end", 0}, {u".", 1}});
  ExpectRuns(u"don't", {{u"don't", 0}});
  // Underscores between letters are no emphasis marks, so the name stays one word.
  ExpectRuns(u"snake_case_name", {{u"snake_case_name", 0}});
  ExpectRuns(u"a\n", {{u"a", 0}, {u"", 3}});
  ExpectRuns(u"a\n\nb", {{u"a", 0}, {u"", 3}, {u"", 3}, {u"b", 0}});
}

TEST(InlineRuns, HardBreaksAndQuotationGaps) {
  // The backslash before the line feed is consumed, and the line holding only the quotation mark
  // adds just its break: two breaks in a row.
  ExpectRuns(u"a\\\n>\nb", {{u"a", 0}, {u"", 3}, {u"", 3}, {u"b", 0}});
  ExpectRuns(u"a\\\\", {{u"a", 0}, {u"\\", 1}});  // an escaped backslash shows
}

TEST(InlineRuns, FencedCodeKeepsMarkersAndLineBreaks) {
  const auto runs = ParseInlineRunsOfText(u"```cpp\n*x*\n```\nafter", 0);
  ASSERT_GE(runs.size(), 4u);
  // The opening fence line yields no run of its own, so the first run is already the asterisk,
  // kept because emphasis is not read inside code.
  EXPECT_EQ(runs[0].text, u"*");
  EXPECT_TRUE(runs[0].code);
  EXPECT_EQ(runs[1].text, u"x");
  EXPECT_EQ(runs[3].kind, 3);
  EXPECT_EQ(runs.back().text, u"after");
  EXPECT_FALSE(runs.back().code);
  // Three backticks inside a line: plain runs, no emphasis.
  for (const auto& run : ParseInlineRunsOfText(u"a ``` *b*", 0)) EXPECT_FALSE(run.italic);
}

TEST(InlineRuns, TablesWithAlignmentsAndMissingCells) {
  const auto runs = ParseInlineRunsOfText(u"| a | b |\n|:--|--:|\n| 1 |", 0);
  std::vector<const InlineRun*> cells;
  for (const auto& run : runs)
    if (run.kind != 3) cells.push_back(&run);
  ASSERT_EQ(cells.size(), 5u);  // a, blank, b, 1, blank
  EXPECT_EQ(cells[0]->text, u"a");
  EXPECT_TRUE(cells[0]->bold);
  EXPECT_TRUE(cells[0]->header);
  EXPECT_EQ(cells[0]->columnCount, 2);
  EXPECT_EQ(cells[2]->alignment, 2);
  EXPECT_EQ(cells[2]->column, 1);
  EXPECT_EQ(cells[3]->text, u"1");
  EXPECT_FALSE(cells[3]->bold);
  // The last row has one cell for two columns; the missing one is filled with a blank run that
  // still carries column 1.
  EXPECT_EQ(cells[4]->kind, 2);
  EXPECT_EQ(cells[4]->column, 1);

  // The second line decides: a single dash is enough for a table, numbered from 0, while without a
  // separator line the runs keep table -1.
  EXPECT_EQ(ParseInlineRunsOfText(u"|a|\n|-|", 0).front().table, 0);
  EXPECT_EQ(ParseInlineRunsOfText(u"|a|\n|x|", 0).front().table, -1);
}

TEST(InlineRuns, LineClassifiers) {
  EXPECT_TRUE(IsCodeFenceLine(u"  ```c++ "));
  EXPECT_FALSE(IsCodeFenceLine(u"``` two words"));
  EXPECT_FALSE(IsCodeFenceLine(u"``"));
  std::vector<uint8_t> alignments;
  EXPECT_TRUE(ParseTableSeparatorLine(u"|:-:|:--|--:|", alignments));
  EXPECT_EQ(alignments, (std::vector<uint8_t>{1, 0, 2}));
  // Colons without a dash between them make no separator.
  EXPECT_FALSE(ParseTableSeparatorLine(u"|::|", alignments));
  EXPECT_EQ(SplitTableRowCells(u"| a \\| b | c |"), (std::vector<std::u16string>{u"a | b", u"c"}));
}

TEST(InlineRuns, ReadingModeLinks) {
  // Joins the run texts, so the checks do not depend on where runs are divided.
  auto text = [](const std::vector<InlineRun>& runs) {
    std::u16string out;
    for (const auto& run : runs) out += run.text;
    return out;
  };
  EXPECT_EQ(text(ParseInlineRunsOfText(u"see [here](http://x)", 2)), u"see here");
  EXPECT_EQ(text(ParseInlineRunsOfText(u"see [here](http://x)", 1)), u"see here (http://x)");
  // Mode 2 reduces a link to its label but leaves image markup as written.
  EXPECT_EQ(text(ParseInlineRunsOfText(u"![pic](a.png)", 2)), u"![pic](a.png)");
  EXPECT_EQ(text(ParseInlineRunsOfText(u"![pic](a.png)", 1)), u"[Image: pic]");
}

}  // namespace
}  // namespace blockview
