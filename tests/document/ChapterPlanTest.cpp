// Start Chapter Here plans and the chapter decisions of imports and old files.
#include "document/ChapterPlan.h"

#include <gtest/gtest.h>

#include "model/ChapterNumbering.h"
#include "platform/TextConvert.h"

namespace document {
namespace {

std::string U8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

model::BlockOutlineEntry Entry(uint8_t structure, std::u16string firstLine = {}, int level = 0) {
  model::BlockOutlineEntry entry;
  entry.structure = structure;
  entry.isText = true;
  entry.firstLine = std::move(firstLine);
  entry.headingLevel = level;
  return entry;
}

TEST(ChapterPlan, HeadingLines) {
  struct Case {
    std::u16string text;
    bool heading;
  };
  const Case cases[] = {
      {u"The Storm", true},      {u"Run!", true},          {u"Why?", true},
      {u"  Home  \n", true},     {u"The end.", false},     {u"- item", false},
      {u"1. First", false},      {u"2) Second", false},    {u"![](x.png)", false},
      {u"* bullet", false},      {std::u16string(81, u'a'), false}, {std::u16string(80, u'a'), true},
      {u"2024", false},          {u"Two\nlines", false},   {u"\u201CQuoted", false},
      {u"He said:", false},      {u"Wait\u2026", false},   {u"", false},
      {u"*Emphasis*", true},     {u"12 Angry Men", true},
  };
  for (const auto& c : cases) EXPECT_EQ(LooksLikeHeadingLine(c.text), c.heading) << U8(c.text);

  const std::pair<std::u16string, int> levels[] = {
      {u"## Title\nbody", 2}, {u"  # x", 1}, {u"# \u00A0", 0}, {u"#x", 0}, {u"####### x", 0}, {u"", 0}};
  for (const auto& [text, level] : levels) EXPECT_EQ(FirstLineHeadingLevel(text), level) << U8(text);
}

TEST(ChapterPlan, StartChapterHere) {
  struct Case {
    uint8_t structure;
    bool isText;
    int styleLevel;
    std::vector<std::u16string> versions;
    int liveIndex;
    ChapterStartPlan plan;
  };
  const Case cases[] = {
      {kStructureBody, true, 0, {u"Home"}, 0, {kMarkAsChapter, 0}},
      {kStructureBody, true, 0, {u"# Home\nIt was late."}, 0, {kSplitAfterHeading, 6}},
      {kStructureBody, true, 0, {u"# Home\n  \n"}, 0, {kMarkAsChapter, 0}},
      {kStructureBody, true, 0, {u"It was late."}, 0, {kInsertHeadingBefore, 0}},
      {kStructureBody, true, 0, {u"# A\nx", u"## A\nx"}, 0, {kInsertHeadingBefore, 0}},
      {kStructureBody, true, 0, {u"# A", u"## A"}, 1, {kMarkAsChapter, 0}},
      {kStructureBody, true, 0, {u"# A\nx", u"# B\ny"}, 1, {kSplitAfterHeading, 3}},
      {kStructureBody, true, 2, {u"Plain words here.\nMore."}, 0, {kSplitAfterHeading, 17}},
      {kStructureChapter, true, 0, {u"Home"}, 0, {kChapterToBody, 0}},
      {kStructureTitlePage, false, 0, {}, 0, {kMarkAsChapter, 0}},
      {kStructureBody, false, 0, {u"Home"}, 0, {kInsertHeadingBefore, 0}},
      {kStructureBody, true, 0, {u"Home"}, 3, {kInsertHeadingBefore, 0}},
      {kStructureBody, true, 0, {}, 0, {kInsertHeadingBefore, 0}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(PlanChapterStart(c.structure, c.isText, c.styleLevel, c.versions, c.liveIndex), c.plan) << i;
  }
}

TEST(ChapterPlan, ChaptersWithoutHeadingAndRedundantPageBreaks) {
  model::BlockOutlineEntry picture = Entry(kStructureChapter);
  picture.isText = false;
  const std::vector<model::BlockOutlineEntry> chapters = {
      Entry(kStructureChapter, u"Old note"), Entry(kStructureChapter, u"# Heading", 1),
      Entry(kStructureChapter, u"  "), picture, Entry(kStructureBody, u"Body")};
  EXPECT_EQ(ChaptersWithoutHeading(chapters), (std::vector<size_t>{0, 3}));

  const std::vector<model::BlockOutlineEntry> outline = {
      Entry(kStructureTitlePage, u"Book"), Entry(kStructurePageBreak),       Entry(kStructureBody, u"x"),
      Entry(kStructurePageBreak),          Entry(kStructureChapter, u"One"), Entry(kStructurePageBreak, u"Text"),
      Entry(kStructureChapter, u"Two"),    Entry(kStructurePageBreak),       Entry(kStructureTitlePage),
      Entry(kStructurePageBreak),
  };
  const std::vector<bool> all(outline.size(), true);
  EXPECT_EQ(FindRedundantPageBreaks(outline, all, true), (std::vector<size_t>{1, 3, 7}));
  EXPECT_EQ(FindRedundantPageBreaks(outline, all, false), (std::vector<size_t>{1, 7}));
  EXPECT_EQ(FindRedundantPageBreaks(outline, {true, false}, true), (std::vector<size_t>{}));
}

TEST(ChapterPlan, ImportedNumberingStyle) {
  auto chapter = [](std::u16string line) { return Entry(kStructureChapter, std::move(line)); };
  struct Case {
    std::vector<model::BlockOutlineEntry> outline;
    std::vector<bool> flagged;
    uint8_t currentStyle;
    NumberingDetection expected;
  };
  const Case cases[] = {
      {{chapter(u"Chapter One"), chapter(u"Chapter Two")}, {true, true}, 0, {model::kNumberingChapterWords, {0, 1}}},
      {{chapter(u"1"), chapter(u"2. Rain")}, {true, true}, 0, {model::kNumberingDigits, {0, 1}}},
      // Numbers of their own that no style gives: the book prints those.
      {{chapter(u"Chapter 1"), chapter(u"Chapter 3")}, {true, true}, 0, {0, {}, true}},
      {{chapter(u"I. Arrival"), chapter(u"II. Fog"), chapter(u"I. Night")}, {true, true, true}, 0, {0, {}, true}},
      {{chapter(u"A"), chapter(u"B"), chapter(u"Chapter 3"), chapter(u"chapter  4: End")},
       {false, false, true, true}, model::kNumberingChapterDigits, {model::kNumberingChapterDigits, {2, 3}}},
      {{chapter(u"A"), chapter(u"B"), chapter(u"III"), chapter(u"IV")},
       {false, false, true, true}, model::kNumberingChapterDigits, {}},
      {{chapter(u"A"), chapter(u"II")}, {false, true}, model::kNumberingNone, {}},
      // Some chapters carry a number and some none: the book adds none, so
      // that "I" is not printed under a number of the book's.
      {{chapter(u"I"), chapter(u"Untitled")}, {true, true}, model::kNumberingChapterWords, {0, {}, true}},
      {{chapter(u"Letter 1"), chapter(u"Letter 2")}, {true, true}, model::kNumberingChapterWords, {0, {}, true}},
      {{chapter(u"ACT I"), chapter(u"ACT II")}, {true, true}, model::kNumberingChapterWords, {0, {}, true}},
      // A "Chapter" label with a Roman numeral is the chapter's numeral.
      {{chapter(u"CHAPTER I"), chapter(u"CHAPTER II")}, {true, true}, model::kNumberingChapterWords,
       {model::kNumberingRoman, {0, 1}}},
      {{Entry(kStructureBody, u"1")}, {true}, 0, {}},
      // A new book that numbers in words takes the digits its imported
      // headings carry, so each chapter shows its number once.
      {{chapter(u"# Chapter 1"), chapter(u"# Chapter 2: Rain")}, {true, true}, model::kNumberingChapterWords,
       {model::kNumberingChapterDigits, {0, 1}}},
      {{chapter(u"# Chapter One"), chapter(u"# Chapter Two")}, {true, true}, model::kNumberingChapterWords,
       {model::kNumberingChapterWords, {0, 1}}},
      {{chapter(u"# Chapter 1"), chapter(u"# Chapter 3")}, {true, true}, model::kNumberingChapterWords, {0, {}, true}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(DetectImportedNumberingStyle(c.outline, c.flagged, c.currentStyle), c.expected) << i;
  }
  EXPECT_EQ(NormalizeLabelForCompare(u"  Chapter \t\u00A0 Twenty-One \n"), u"chapter twenty-one");
}

}  // namespace
}  // namespace document
