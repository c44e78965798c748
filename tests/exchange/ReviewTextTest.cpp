// Tests: the texts, cells, colours and mark ranges of the external-edit review.
#include "exchange/ReviewText.h"

#include <gtest/gtest.h>

#include "exchange/ExchangeMarker.h"
#include "exchange/TextComparison.h"
#include "exchange/TextForms.h"

using namespace exchange;

namespace {

// Fills in the three members the review texts depend on most; tests set notes, parents and the
// rest on the result. Block id 0 stands for a row without a block.
ExchangePlanRow Row(int32_t kind, bool ticked = true, uint32_t blockId = 1) {
  ExchangePlanRow row;
  row.kind = kind;
  row.ticked = ticked;
  row.blockId = blockId;
  return row;
}

// The marked pieces of `text` as the byte ranges name them in its UTF-8 form.
std::vector<std::string> MarkedPieces(std::u16string_view first, std::u16string_view second) {
  // Built separately from the code under test, so that the ranges are checked against
  // independently encoded bytes.
  std::string utf8;
  // A unit that matches no branch adds no byte and would shift every later range, so a test text
  // with other characters needs another branch. The surrogate halves add three bytes and one,
  // which together make the four of U+1F600.
  for (char16_t c : first) {
    // Enough of UTF-8 for the test texts: ASCII, CR, é and one surrogate pair.
    if (c < 0x80) utf8 += static_cast<char>(c);
    else if (c == u'\u00E9') utf8 += "\xC3\xA9";
    else if (c == 0xD83D) utf8 += "\xF0\x9F\x98";
    else if (c == 0xDE00) utf8 += "\x80";
  }
  std::vector<std::string> pieces;
  // The ranges refer to the first text only; words that exist just in the second never appear
  // among the pieces.
  for (const ByteRange& range : WordDiffByteRanges(first, text::ComputeWordDiff(first, second, true))) {
    pieces.push_back(utf8.substr(range.start, range.length));
  }
  return pieces;
}

// Offsets must count bytes and not UTF-16 units. In the emoji case x is unit 7 but byte 9, since
// the pair takes two units and four bytes. The CR counts as a byte too, which puts the accented
// word at byte 9.
TEST(WordDiffByteRanges, MarksLandOnTheChangedWordsInUtf8) {
  EXPECT_EQ(MarkedPieces(u"the cat sat", u"the dog sat"), std::vector<std::string>{"cat"});
  EXPECT_EQ(MarkedPieces(u"one\r\ntwo caf\u00E9 three", u"one\r\ntwo three"), std::vector<std::string>{"caf\xC3\xA9"});
  EXPECT_EQ(MarkedPieces(u"a \U0001F600 b x", u"a \U0001F600 b y"), std::vector<std::string>{"x"});
  EXPECT_EQ(MarkedPieces(u"same", u"same"), std::vector<std::string>{});
}

// The runs may belong to another text than the one passed in. Marking must then end at the first
// mismatch and never run past the text.
TEST(WordDiffByteRanges, StopsWhereRunsAndTextDisagree) {
  const auto runs = text::ComputeWordDiff(u"alpha beta gamma", u"alpha delta", true);
  // "beta" is bytes 6 to 9 and "gamma" 11 to 15; the space between them gets no mark.
  EXPECT_EQ(WordDiffByteRanges(u"alpha beta gamma", runs), (std::vector<ByteRange>{{6, 4}, {11, 5}}));
  // The text departs from the runs at byte 7, so only the "b" before it is marked and "gamma" gets
  // nothing, though it matches again.
  EXPECT_EQ(WordDiffByteRanges(u"alpha bXta gamma", runs), (std::vector<ByteRange>{{6, 1}}));
  // The text ends before the first changed word, so there is nothing to mark.
  EXPECT_EQ(WordDiffByteRanges(u"alpha", runs), std::vector<ByteRange>{});
}

// An entry with an empty title adds neither a title line nor a title range, and an empty text
// leaves no extra blank line.
TEST(BuildReviewPane, TitlesTextsAndTrailingLineFeeds) {
  const ReviewPaneText pane =
      BuildReviewPane({{u"Block 3", u"Some  text", false}, {u"Block removed", u"", true}, {u"", u"tail", false}}, false);
  EXPECT_EQ(pane.text, u"Block 3\nSome  text\n\nBlock removed\n\ntail");
  // Start, length and the removal flag. The second title starts at 20: 7 units of title, a line
  // feed, 10 of text and two line feeds come before it.
  EXPECT_EQ(pane.titles, (std::vector<ReviewPaneTitle>{{0, 7, false}, {20, 13, true}}));
  EXPECT_EQ(BuildReviewPane({}, false).text, u"");
  // With the flag set, whitespace is made visible in the text, while the title and its line feed
  // stay as they are.
  EXPECT_EQ(BuildReviewPane({{u"T", u"end  \nnext", false}}, true).text, u"T\n" + VisibleWhitespaceText(u"end  \nnext"));
}

// Edited and Conflict count as changed; Split, Restore and Added as added; Deleted and Emptied as
// removed.
TEST(ReviewSummaryLine, GroupsTheKinds) {
  ExchangeImportPlan plan;
  plan.unchangedCount = 12;
  for (int32_t kind : {kRowEdited, kRowConflict, kRowSplit, kRowRestore, kRowAdded, kRowDeleted, kRowEmptied}) {
    // Only the Deleted row is unticked. It still counts among the two removed, because the groups
    // count rows and the ticks are summed apart.
    plan.rows.push_back(Row(kind, kind != kRowDeleted));
  }
  EXPECT_EQ(ReviewSummaryLine(plan), u"12 unchanged, 2 changed, 3 added, 2 removed  -  6 of 7 ticked");
  // Order belongs to none of the three groups, so it brings the "other changes" wording without a
  // number and raises the total from 7 to 8.
  plan.rows.push_back(Row(kRowOrder, false, 0));
  EXPECT_EQ(ReviewSummaryLine(plan), u"12 unchanged, 2 changed, 3 added, 2 removed, plus other changes  -  6 of 8 ticked");
}

// The flags are set one after another and never cleared, so each step shows that the new finding
// outranks those before it. An import already done outranks them all.
TEST(ReviewHeaderText, FirstFindingThatApplies) {
  ExchangeImportPlan plan;
  // Comparing only the opening words tells the headers apart and leaves the rest of their wording
  // free.
  EXPECT_EQ(ReviewHeaderText(plan).substr(0, 25), u"Select a change to see it");
  plan.noExportRecord = true;
  EXPECT_EQ(ReviewHeaderText(plan).substr(0, 32), u"Quillfern has no record of this ");
  plan.manyRemovals = true;
  EXPECT_EQ(ReviewHeaderText(plan).substr(0, 32), u"This file would remove a large p");
  plan.fileStopsEarly = true;
  EXPECT_EQ(ReviewHeaderText(plan).substr(0, 32), u"This file stops before the end o");
  plan.alreadyImported = true;
  plan.exportedWhen = u"2026-12-14 06:30";
  EXPECT_EQ(ReviewHeaderText(plan), u"This file has already been imported (exported 2026-12-14 06:30). Every change is "
                                    u"unticked: importing it twice would repeat edits you already have.");
}

// The placeholder stands only when both lists are empty. Otherwise each message, the last
// included, ends with CR LF.
TEST(ReviewWarningsText, ReaderWarningsThenPlanMessages) {
  ParsedExchangeFile parsed;
  ExchangeImportPlan plan;
  EXPECT_EQ(ReviewWarningsText(parsed, plan), u"No warnings.");
  parsed.warnings = {u"Line 3: w."};
  plan.messages = {u"m."};
  EXPECT_EQ(ReviewWarningsText(parsed, plan), u"Line 3: w.\r\nm.\r\n");
}

// The version column shows the number the import would create, not the current one.
TEST(ChangeListCells, KindBlockAndVersionColumns) {
  ExchangeItem text;
  text.id = 4;
  // Two versions exist, so an edit of block 4 shows 3 and its split "3 + new".
  text.versionCount = 2;
  ExchangeItem picture;
  picture.id = 5;
  picture.type = kExchangeImage;
  // Block 9 is left out on purpose: an edited row whose block is not found gets an empty version
  // cell, as does the picture. Added and Restore rows show 1 without any lookup, and Deleted and
  // Order rows create no version.
  const std::vector<ExchangeItem> items = {text, picture};
  struct Case {
    ExchangePlanRow row;
    std::vector<std::u16string> cells;
  };
  ExchangePlanRow split = Row(kRowSplit, true, 4);
  split.after = u"becomes 2 blocks";
  split.note = u"n";
  const Case cases[] = {
      {Row(kRowEdited, true, 4), {u"Edited", u"4", u"3", u"", u""}},
      {split, {u"Split", u"4", u"3 + new", u"becomes 2 blocks", u"n"}},
      {Row(kRowConflict, true, 5), {u"Conflict", u"5", u"", u"", u""}},
      {Row(kRowEdited, true, 9), {u"Edited", u"9", u"", u"", u""}},
      {Row(kRowAdded, true, 0), {u"Added", u"new", u"1", u"", u""}},
      {Row(kRowRestore, true, 7), {u"Restore", u"7", u"1", u"", u""}},
      {Row(kRowOrder, true, 0), {u"Order", u"", u"", u"", u""}},
      {Row(kRowDeleted, true, 4), {u"Deleted", u"4", u"", u"", u""}},
  };
  for (const Case& c : cases) EXPECT_EQ(ChangeListCells(c.row, items), c.cells) << c.row.kind;
}

// Colours hold red in the lowest byte and blue in the third, so 178, 148, 207 is the value
// 0xCF94B2. Each coloured kind has one tint for dark lists and one for light ones.
TEST(ChangeKindColour, ByKindAndListBrightness) {
  const uint32_t dark = 0x202020;
  const uint32_t light = 0xF0F0F0;
  EXPECT_EQ(ChangeKindColour(kRowConflict, dark), 178u | 148u << 8 | 207u << 16);
  EXPECT_EQ(ChangeKindColour(kRowConflict, light), 126u | 91u << 8 | 160u << 16);
  EXPECT_EQ(ChangeKindColour(kRowSplit, light), 166u | 126u << 8 | 38u << 16);
  EXPECT_EQ(ChangeKindColour(kRowEmptied, dark), 216u | 125u << 8 | 120u << 16);
  EXPECT_EQ(ChangeKindColour(kRowAdded, light), 70u | 136u << 8 | 74u << 16);
  // Pure blue is dark: its brightness is 114 * 255 / 1000 = 29.
  EXPECT_EQ(ChangeKindColour(kRowEdited, 0xFF0000), 213u | 178u << 8 | 103u << 16);
  // These kinds get no tint and keep the list's ordinary text colour, whatever the background.
  for (int32_t kind : {kRowStyle, kRowLabel, kRowOrder}) EXPECT_EQ(ChangeKindColour(kind, light), kListTextColour);
}

TEST(EnforceSplitParents, UnticksSplitsOfUntickedEditedRows) {
  ExchangeImportPlan plan;
  plan.rows = {Row(kRowEdited), Row(kRowSplit), Row(kRowEdited), Row(kRowSplit)};
  // An index into plan.rows, so it holds only while the rows keep their places.
  plan.rows[1].parentRow = 0;
  plan.rows[3].parentRow = 2;
  // The Edited row 0 is ticked in the plan but not here. The result follows this vector, so the
  // Split at 1 is cleared while the one at 3 keeps its tick.
  std::vector<bool> ticks = {false, true, true, true};
  EnforceSplitParents(plan, ticks);
  EXPECT_EQ(ticks, (std::vector<bool>{false, false, true, true}));
}

// The order panes of a book as Untick All and Tick All show them: the reader
// keeps the blocks they were reading, wherever the lines above went.
TEST(MovedLines, LinesStayWithTheTextTheyHeld) {
  std::u16string ticked, unticked;
  for (int i = 1; i <= 40; ++i) {
    const std::u16string line = DecimalString(uint64_t(i)) + u"  Paragraph " + DecimalString(uint64_t(i)) + u"\n";
    unticked += line;
    ticked += line;
    // Four lines without a counterpart in the other text push the blocks after 5 down.
    if (i == 5) ticked += u"New block  One\nNew block  Two\nNew block  Three\nNew block  Four\n";
    // The line was appended just above, so cutting its length off the end removes exactly that
    // line.
    if (i == 9) ticked.erase(ticked.size() - line.size());  // moved to the end
  }
  ticked += u"9  Paragraph 9\n";
  // Line 20 ticked reads "18  Paragraph 18": 4 new blocks above, block 9 gone.
  EXPECT_EQ(MovedLines(ticked, {20}, unticked), std::vector<size_t>{17}) << "Untick All";
  // The way back must give the starting line again, or each Untick All and Tick All would make the
  // view drift.
  EXPECT_EQ(MovedLines(unticked, {17}, ticked), std::vector<size_t>{20}) << "Tick All";
  EXPECT_EQ(MovedLines(ticked, {0, 3, 40}, ticked), (std::vector<size_t>{0, 3, 40})) << "the same text";

  const struct {
    const char* what;
    std::u16string_view before;
    size_t line;
    std::u16string_view after;
    size_t expected;
  } cases[] = {
      {"an edited line moves with the one below it", u"a\nb\nc\nd", 1, u"x\ny\na\nB!\nc\nd", 3},
      {"with no line below, with the one above", u"a\nb\nc", 2, u"z\na\nb\nC!", 3},
      {"a blank line moves with its neighbours", u"a\n\nb", 1, u"new\na\n\nb", 2},
      {"of two equal lines, the nearest", u"x\na\nx\nb", 2, u"x\na\nb\nx\nx", 3},
      {"nothing found: the number, within the text", u"a\nb\nc\nd", 3, u"x\ny", 1},
      {"a line past the old end keeps its number", u"a", 5, u"a\nb\nc\nd\ne\nf\ng", 5},
      {"CR LF and a lone CR end lines as in the editor", u"a\r\nb\rc\nd", 3, u"new\na\nb\nc\nd", 4},
      {"empty texts", u"", 0, u"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(MovedLines(c.before, {c.line}, c.after), std::vector<size_t>{c.expected}) << c.what;
}

}  // namespace
