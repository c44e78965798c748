// Number labels of headings, composed chapter headings and their Markdown.
#include "model/ChapterHeadings.h"

#include <gtest/gtest.h>

#include "model/ChapterNumbering.h"
#include "platform/TextConvert.h"

namespace model {
namespace {

std::string U8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

// Empty text still gives one empty line, and a newline at the end adds an empty last line. A
// carriage return on its own does not split.
TEST(ChapterHeadings, SplitTextLines) {
  EXPECT_EQ(SplitTextLines(u""), (std::vector<std::u16string>{u""}));
  EXPECT_EQ(SplitTextLines(u"a\r\nb\n"), (std::vector<std::u16string>{u"a", u"b", u""}));
  EXPECT_EQ(SplitTextLines(u"a\rb"), (std::vector<std::u16string>{u"a\rb"}));
}

// After "Chapter", "Part" or "Book" the number may be digits, words or capital Roman numerals;
// words reach "One Hundred" but not beyond, and digits allow neither a leading zero nor 1000.
// Without such a word, only digits and Roman numerals count, so "Twelve. Arrival" stays a title.
TEST(ChapterHeadings, SplitNumberedHeading) {
  struct Case {
    std::u16string heading;
    bool matched;
    std::u16string label, title;
  };
  // A separator has to be followed by a blank, which keeps "12:30 train" and "3.5 million" whole,
  // and a dash needs a blank on both sides. A full stop after a bare Roman numeral does not count,
  // since "M. Smith" and "V. S. Naipaul" begin with initials; a colon does.
  const Case cases[] = {
      {u"Chapter Twelve: The Storm", true, u"Chapter Twelve", u"The Storm"},
      {u"Part IV", true, u"Part IV", u""},
      {u"chapter twenty-one \u2014 Home", true, u"chapter twenty-one", u"Home"},
      {u"Book One Hundred. End", true, u"Book One Hundred", u"End"},
      {u"CHAPTER ONE HUNDRED THIRTY-FIVE. Brit.", false, u"", u""},
      {u"Chapter Two Hundred", false, u"", u""},
      {u"  12. Arrival  ", true, u"12", u"Arrival"},
      {u"XIV: Winter", true, u"XIV", u"Winter"},
      {u"I went home.", false, u"", u""},
      {u"I: Beginnings", true, u"I", u"Beginnings"},
      {u"M", true, u"M", u""},
      {u"M. Smith", false, u"", u""},
      {u"V. S. Naipaul", false, u"", u""},
      {u"3.5 million", false, u"", u""},
      {u"12:30 train", false, u"", u""},
      {u"0. Zero", false, u"", u""},
      {u"Chapter 07", false, u"", u""},
      {u"Chapter 1000", false, u"", u""},
      {u"Chapter iv", false, u"", u""},
      {u"Chapter:", false, u"", u""},
      {u"Chapters 3", false, u"", u""},
      {u"Chapter One The Storm", false, u"", u""},
      {u"Chapter 3 - Title", true, u"Chapter 3", u"Title"},
      {u"Chapter 3 -Title", false, u"", u""},
      {u"Chapter 3- Title", false, u"", u""},
      {u"Chapter\u00A0\u00A05 \u2013 Rain", true, u"Chapter\u00A0\u00A05", u"Rain"},
      {u"Twelve. Arrival", false, u"", u""},
      {u"PART IV - Winter", true, u"PART IV", u"Winter"},
      {u"", false, u"", u""},
  };
  for (const auto& c : cases) {
    const auto split = SplitNumberedHeading(c.heading);
    EXPECT_EQ(split.matched, c.matched) << U8(c.heading);
    // Checked for unmatched rows too: label and title are then empty, so a caller has to go on
    // using the heading it passed in.
    EXPECT_EQ(split.label, c.label) << U8(c.heading);
    EXPECT_EQ(split.title, c.title) << U8(c.heading);
  }
}

// Only the label and its separator go: the heading marks stay, and so does the newline before the
// second line, even when nothing is left of the first. Text without a label comes back unchanged.
TEST(ChapterHeadings, StripChapterNumberLabel) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"## Chapter 3: Home\nSecond line", u"## Home\nSecond line"},
      {u"Chapter 3", u""},
      {u"Chapter 3\nThe rest", u"\nThe rest"},
      {u"Home", u"Home"},
      {u"  # XIV \u2014 Winter", u"# Winter"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(StripChapterNumberLabel(text), expected) << U8(text);
}

// The number comes from the argument, and a number already in the title is not removed, so "#
// Chapter One" keeps it under the label "1". Number 0 gives no label. Without a title the label
// itself becomes the heading line instead of a bold line above it. "#Storm" has no blank after the
// mark, so the mark belongs to the title.
TEST(ChapterHeadings, FormatAndMarkdown) {
  struct Case {
    std::u16string text;
    int number;
    uint8_t style;
    ChapterHeading heading;
    std::u16string markdown;
  };
  const Case cases[] = {
      {u"# Chapter One", 1, kNumberingDigits, {u"1", u"Chapter One", {}, false}, u"**1**\n# Chapter One"},
      {u"", 3, kNumberingChapterDigits, {u"CHAPTER 3", u"", {}, true}, u"# CHAPTER 3"},
      {u"#", 2, kNumberingNone, {u"", u"", {}, false}, u""},
      {u"#Storm", 2, kNumberingNone, {u"", u"#Storm", {}, false}, u"# #Storm"},
      {u"####### Deep", 0, kNumberingDigits, {u"", u"Deep", {}, false}, u"# Deep"},
      {u" The Storm \n\n  A *tale*  \r\n", 1, kNumberingChapterWords,
       {u"CHAPTER ONE", u"The Storm", {u"A *tale*"}, false}, u"**CHAPTER ONE**\n# The Storm\n_A tale_"},
      {u"Home\nx", 4, kNumberingRoman, {u"IV", u"Home", {u"x"}, false}, u"**IV**\n# Home\n_x_"},
  };
  for (const auto& c : cases) {
    const auto heading = FormatChapterHeading(c.text, c.number, c.style);
    EXPECT_EQ(heading, c.heading) << U8(c.text);
    EXPECT_EQ(ChapterHeadingMarkdown(heading), c.markdown) << U8(c.text);
  }
}

// The whole line is wrapped in underscores, so emphasis inside it is dropped and bold is written
// with asterisks: "***both***" becomes "_**both**_". Code spans, escaped asterisks, underscores
// within a word and unclosed marks stay as typed. An empty line stays empty, as bare underscores
// would show up as text.
TEST(ChapterHeadings, ItalicMarkdownLine) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"a *b* **c**", u"_a b **c**_"},
      {u"__x__", u"_**x**_"},
      {u"snake_case_name", u"_snake_case_name_"},
      {u"", u""},
      {u"\\*x\\*", u"_\\*x\\*_"},
      {u"***both***", u"_**both**_"},
      {u"`a*b*` ~~gone~~", u"_`a*b*` ~~gone~~_"},
      {u"**unclosed", u"_**unclosed_"},
      {u"*", u"_*_"},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(ItalicMarkdownLine(line), expected) << U8(line);
}

}  // namespace
}  // namespace model
