// Tests of chapter headings and title pages: the lines of an opening, its
// sink, the placeholder test, and the title page's parts and layout.
#include <gtest/gtest.h>

#include "TestFontSet.h"
#include "model/HouseStyles.h"
#include "text/ExportText.h"
#include "typeset/book/ChapterHeadings.h"
#include "typeset/book/TitlePages.h"

namespace typeset {
namespace {

// The last two numbers of each role are its space before and after. They all differ, so a sum in a
// test shows which spaces went into it. Rules are switched on by the tests that need them.
ChapterOpeningStyle Opening() {
  ChapterOpeningStyle opening;
  opening.number = {12, true, false, model::kCaseAsTyped, 0, kTextCentre, 0, 3, 5};
  opening.title = {20, true, false, model::kCaseAsTyped, 0, kTextCentre, 1, 7, 9};
  opening.subtitle = {14, false, true, model::kCaseAsTyped, 0, kTextCentre, 0, 2, 4};
  opening.sink = 0.5;
  opening.extraSpaceAbove = 30;
  opening.ruleLength = 0.3;
  opening.ruleThickness = 0.8;
  opening.ruleGap = 6;
  return opening;
}

// Reduces each line to its kind and visible text, so that order and wording can be compared
// without the spacing.
std::vector<std::pair<int32_t, std::string>> Kinds(const HeadingLines& lines) {
  std::vector<std::pair<int32_t, std::string>> out;
  for (const HeadingLine& line : lines.lines) out.emplace_back(line.kind, FormatHeadingLineText(line));
  return out;
}

TEST(ChapterHeadings, LayoutsOfNumberAndTitle) {
  ChapterOpeningStyle opening = Opening();
  model::ChapterHeading heading{u"CHAPTER THREE", u"Arrival", {u"In which", u"they land"}, false};
  ChapterHeadingRecord record = MakeChapterHeading(heading, 3, model::kNumberingChapterWords, opening);
  EXPECT_EQ(record.numeral, "3");
  // The last argument says whether the opening starts a page. If so, the sink applies and the
  // extra space doesn't; the mid-page case below is the reverse.
  HeadingLines lines = BuildChapterHeadingLines(record, opening, true);
  EXPECT_EQ(Kinds(lines), (std::vector<std::pair<int32_t, std::string>>{{kHeadingNumber, "CHAPTER THREE"},
                                                                        {kHeadingTitle, "Arrival"},
                                                                        {kHeadingSubtitle, "In which"},
                                                                        {kHeadingSubtitle, "they land"}}));
  EXPECT_EQ(lines.sinkFraction, 0.5);
  EXPECT_EQ(lines.lines[1].spaceBefore, 0) << "no space between number and title";
  // Only the first subtitle line gets the role's space before, so the lines of one subtitle stay
  // together.
  EXPECT_EQ(lines.lines[2].spaceBefore, 2);
  EXPECT_EQ(lines.lines[3].spaceBefore, 0);

  // Small capitals take the label in mixed case; run-in numbers prefix the title.
  opening.number.textCase = model::kCaseSmallCaps;
  record = MakeChapterHeading(heading, 3, model::kNumberingChapterWords, opening);
  EXPECT_EQ(record.label, "Chapter Three");
  // Running the number in leaves three lines: one joined line and two subtitles. The label is in
  // capitals again, and an em space parts it from the title.
  opening.numberInline = true;
  record = MakeChapterHeading(heading, 3, model::kNumberingChapterWords, opening);
  lines = BuildChapterHeadingLines(record, opening, false);
  ASSERT_EQ(lines.lines.size(), 3u);
  EXPECT_EQ(FormatHeadingLineText(lines.lines[0]), "CHAPTER THREE\u2003Arrival");
  EXPECT_EQ(lines.lines[0].spaceBefore, 7 + 30) << "mid-page openings get the extra space";
  EXPECT_EQ(lines.sinkFraction, 0);

  // Numeral only: roman numerals under Roman numbering.
  opening = Opening();
  // The record keeps the numeral apart from the label, so the number can be shown without its
  // word. Under word numbering the numeral is in digits, as the 3 above; under Roman numbering it
  // is XII.
  opening.numeralOnly = true;
  record = MakeChapterHeading({u"XII", u"Home", {}, false}, 12, model::kNumberingRoman, opening);
  EXPECT_EQ(Kinds(BuildChapterHeadingLines(record, opening, true))[0],
            (std::pair<int32_t, std::string>{kHeadingNumber, "XII"}));
  // A label without a title becomes the title line.
  record = MakeChapterHeading({u"CHAPTER 4", u"", {}, true}, 4, model::kNumberingChapterDigits, Opening());
  EXPECT_EQ(Kinds(BuildChapterHeadingLines(record, Opening(), true)),
            (std::vector<std::pair<int32_t, std::string>>{{kHeadingTitle, "CHAPTER 4"}}));
  // Nothing to show: no lines, no rules.
  opening = Opening();
  // All these rules are asked for, yet without a number, title or subtitle they would frame
  // nothing.
  opening.ruleAbove = opening.ruleAfterTitle = opening.ruleAtEnd = true;
  record = MakeChapterHeading({u"", u"", {}, false}, 1, model::kNumberingNone, opening);
  EXPECT_TRUE(BuildChapterHeadingLines(record, opening, true).lines.empty());
}

TEST(ChapterHeadings, RulesAndTheirSpacing) {
  ChapterOpeningStyle opening = Opening();
  // With these three rules the lines run rule, number, rule, title, rule. ruleGap alone sets the
  // distance from a rule to the text, which is why the neighbouring text spaces are dropped.
  opening.ruleAbove = opening.ruleBetween = opening.ruleAtEnd = true;
  opening.defaultSpaceBelow = false;
  opening.spaceBelow = 18;
  const ChapterHeadingRecord record =
      MakeChapterHeading({u"CHAPTER ONE", u"Start", {}, false}, 1, model::kNumberingChapterWords, opening);
  const HeadingLines lines = BuildChapterHeadingLines(record, opening, true);
  ASSERT_EQ(lines.lines.size(), 5u);
  EXPECT_TRUE(lines.lines[0].isRule);
  EXPECT_EQ(lines.lines[0].spaceBefore, 0);
  EXPECT_EQ(lines.lines[0].spaceAfter, 6);
  EXPECT_EQ(lines.lines[1].spaceBefore, 0) << "a text line after a rule loses its space before";
  EXPECT_EQ(lines.lines[1].spaceAfter, 0) << "and before a rule its space after";
  EXPECT_TRUE(lines.lines[2].isRule);
  EXPECT_TRUE(lines.lines[4].isRule);
  // The space below the opening goes on its last line, whatever that is; here it is the closing
  // rule, which gets 18 in place of its gap.
  EXPECT_EQ(lines.lines[4].spaceAfter, 18);
  EXPECT_EQ(lines.lines[4].ruleLength, 0.3);
}

TEST(ChapterHeadings, SinkNeverPushesTheTextOffThePage) {
  auto writer = std::make_unique<BookPdfWriter>(test::SerifFontSet(), PageSetup{432, 648, 0, 54, 36, 54, 54, 11, 1.35}, false);
  const PageSetup& setup = writer->setup;
  HeadingLines lines;
  lines.lines.push_back(MakeHeadingLine(kHeadingTitle, Opening().title, "Title", 0, 0));
  lines.sinkFraction = 0.5;
  const double textBlock = 648 - 108;
  // The text block is 648 - 54 - 54 = 540 pt high, so a short heading sinks the full half, 270 pt.
  EXPECT_NEAR(MeasureChapterHeading(*writer, setup, lines, 11), textBlock * 0.5, 1e-9);
  // A heading that leaves no room for three lines below it sinks less, down to 0.
  for (int i = 0; i < 14; ++i) lines.lines.push_back(MakeHeadingLine(kHeadingSubtitle, Opening().title, "Line", 0, 0));
  // Fifteen lines of 20-pt type need at least 300 pt, more than the 270 left under a full sink, so
  // the sink has to shrink. It must not turn negative, which would lift the heading above the text
  // block.
  const double sink = MeasureChapterHeading(*writer, setup, lines, 11);
  EXPECT_LT(sink, textBlock * 0.5);
  EXPECT_GE(sink, 0);
  lines.sinkFraction = 0;
  EXPECT_EQ(MeasureChapterHeading(*writer, setup, lines, 11), 0);
}

TEST(ChapterHeadings, Placeholders) {
  // Blank text counts as a placeholder. Surrounding spaces and letter case don't matter, and a
  // stock phrase in brackets is still recognised.
  for (const char16_t* text : {u"", u"  ", u" Chapter Page ", u"TITLE PAGE", u"(Untitled Chapter)", u"page"})
    EXPECT_TRUE(IsPlaceholderHeading(text)) << text::NarrowUtf8(text);
  EXPECT_FALSE(IsPlaceholderHeading(u"chapter one"));
}

TEST(TitlePages, PartsOfTheBlock) {
  // Blank lines at the ends of a part are dropped, while one between lines stays as an empty line
  // of level 0. Marker lines vanish whatever their case or inner spacing, and the foot marker
  // sends what follows to the second list. Four hashes are no heading level here, so that line
  // stays as typed.
  TitlePageParts parts = ParseTitlePageBlock(
      u"\n# Title\r\n\n## Sub\n<!--  AUTHOR -->\nMara\n#### four\n\n<!--Foot-->\nPress\n\n", 0);
  EXPECT_EQ(parts.main, (std::vector<LevelledLine>{{u"Title", 1}, {u"", 0}, {u"Sub", 2}, {u"Mara", 0},
                                                  {u"#### four", 0}}));
  EXPECT_EQ(parts.foot, (std::vector<LevelledLine>{{u"Press", 0}}));
  // The second argument is the level for lines without hash marks: 0 above, 1 here.
  parts = ParseTitlePageBlock(u"Book\nAuthor", 1);
  EXPECT_EQ(parts.main, (std::vector<LevelledLine>{{u"Book", 1}, {u"Author", 1}}));
  // A marker is removed only when it has the line to itself, so the one after b stays. The line
  // goes with its break, which leaves no newline at the end, and the carriage return after a is
  // kept.
  EXPECT_EQ(StripTitlePageMarkers(u"a\r\n <!-- foot --> \nb <!-- foot -->\n<!--quillfern-author-->"),
            u"a\r\nb <!-- foot -->");
  EXPECT_EQ(StripTitlePageMarkers(u"plain\ntext"), u"plain\ntext");
}

TEST(TitlePages, MainLinesSinkAndTheFootEndsAtTheBottom) {
  BookPdfWriter writer(test::SerifFontSet(), PageSetup{432, 648, 0, 54, 36, 54, 54, 11, 1.35}, false);
  writer.NewPage();
  // Main lines and foot are placed separately on the page already open; the page count shows that
  // no second one is started.
  TypesetTitlePage(u"# The Title\n\nAuthor\n<!-- foot -->\nPress", 0, writer);
  ASSERT_EQ(writer.PageCount(), 1u);
  // The last baseline sits close above the bottom margin; the title well below the top.
  double firstBaseline = 1e9, lastBaseline = -1e9;
  // PDF y grows upwards, so the first line has the largest baseline and the last the smallest. The
  // start values mark that no run has been seen: the first run swaps them for the opposite
  // extreme, since a maximum starting at 1e9 would never change.
  for (const PageOp& op : writer.Page(0).ops)
    if (const auto* run = std::get_if<TextRunOp>(&op)) {
      firstBaseline = std::max(firstBaseline == 1e9 ? -1e9 : firstBaseline, run->baselineY);
      lastBaseline = std::min(lastBaseline == -1e9 ? 1e9 : lastBaseline, run->baselineY);
    }
  // The text block starts at 594, so the title must be more than 150 pt below it. The foot's
  // baseline has to fall between 54 and 74, just above the bottom margin.
  EXPECT_LT(firstBaseline, 648 - 54 - 150);
  EXPECT_GT(lastBaseline, 54);
  EXPECT_LT(lastBaseline, 54 + 20);
}

}  // namespace
}  // namespace typeset
