// Chapter levels after splits and imports, and the Set Chapters plan.
#include "document/ChapterDetection.h"

#include <gtest/gtest.h>

namespace document {
namespace {

model::BlockOutlineEntry Heading(uint8_t structure, int level, std::u16string firstLine = u"# Heading") {
  model::BlockOutlineEntry entry;
  entry.structure = structure;
  entry.isText = true;
  entry.headingLevel = level;
  entry.firstLine = std::move(firstLine);
  return entry;
}

TEST(ChapterDetection, ExistingChaptersDecideTheLevel) {
  // Existing level-2 chapters; new blocks bring level-1 and level-2 chapters.
  const std::vector<model::BlockOutlineEntry> outline = {
      Heading(kStructureChapter, 2), Heading(kStructureChapter, 2), Heading(kStructureChapter, 1),
      Heading(kStructureChapter, 2), Heading(kStructureBody, 1),    Heading(kStructureChapter, 1),
  };
  const std::vector<bool> flagged = {false, false, true, true, true};  // index 5 lies beyond: not flagged
  const auto result = DetectChapterHeadings(outline, flagged);
  EXPECT_EQ(result.level, 2);
  EXPECT_EQ(result.demote, (std::vector<size_t>{2}));  // the old level-1 chapter at 5 is never demoted
  EXPECT_TRUE(result.promote.empty());
  EXPECT_EQ(result.chapterCount, 3);
  EXPECT_EQ(DescribeChapterChange(result), u"3 chapters; 1 other heading is not a chapter.");
}

TEST(ChapterDetection, LevelChoice) {
  struct Case {
    std::vector<int> levels;  // existing chapter headings, in book order
    int level;
  };
  const Case cases[] = {{{1, 2, 2, 2}, 2}, {{3, 4}, 3},       {{5}, 5},          {{}, 0},
                        {{4, 4, 1, 1}, 1},  {{1, 1, 2, 2, 2}, 2}, {{1, 2, 2, 1, 2}, 1}, {{1, 2, 2}, 2}};
  for (const auto& c : cases) {
    std::vector<model::BlockOutlineEntry> outline;
    for (int level : c.levels) outline.push_back(Heading(kStructureChapter, level));
    EXPECT_EQ(DetectChapterHeadings(outline, {}).level, c.level);
  }
  // Without existing chapters the new blocks decide.
  const auto added = DetectChapterHeadings({Heading(kStructureChapter, 3), Heading(kStructureChapter, 1),
                                            Heading(kStructureChapter, 3)},
                                           {true, true, true});
  EXPECT_EQ(added.level, 3);
  EXPECT_EQ(added.demote, (std::vector<size_t>{1}));
}

// Parts of the book and its back matter open chapters without a number at
// a level of their own: they neither set the chapters' level nor lose it.
TEST(ChapterDetection, ChaptersWithoutANumberKeepTheirPlace) {
  auto unnumbered = [](int level) {
    auto entry = Heading(kStructureChapter, level);
    entry.numbered = false;
    return entry;
  };
  const std::vector<model::BlockOutlineEntry> outline = {unnumbered(2), Heading(kStructureChapter, 3),
                                                         Heading(kStructureChapter, 3), unnumbered(2),
                                                         Heading(kStructureChapter, 3), unnumbered(2)};
  const auto result = DetectChapterHeadings(outline, std::vector<bool>(outline.size(), true));
  EXPECT_EQ(result.level, 3);
  EXPECT_EQ(result.chapterCount, 3);
  EXPECT_TRUE(result.demote.empty());
}

TEST(ChapterDetection, NewHeadingsAboveTheFirstNumberedChapterAreFrontMatter) {
  const std::vector<model::BlockOutlineEntry> outline = {
      Heading(kStructureChapter, 1, u"# Pride and Prejudice"), Heading(kStructureChapter, 2, u"## By Jane Austen"),
      Heading(kStructureChapter, 2, u"## Chapter 1"), Heading(kStructureChapter, 2, u"## Chapter 2")};
  const auto result = DetectChapterHeadings(outline, {true, true, true, true});
  EXPECT_EQ(result.level, 2);
  EXPECT_EQ(result.chapterCount, 2);
  EXPECT_EQ(result.demote, (std::vector<size_t>{0, 1}));
  // Existing chapters are never demoted.
  EXPECT_EQ(DetectChapterHeadings(outline, {}).chapterCount, 3);
}

TEST(ChapterDetection, DescribeChapterChange) {
  ChapterDetectionResult result;
  result.chapterCount = 4;
  EXPECT_EQ(DescribeChapterChange(result), u"");
  result.chapterCount = 1;
  result.demote = {3, 4, 5};
  EXPECT_EQ(DescribeChapterChange(result), u"1 chapter; 3 other headings are not chapters.");
}

TEST(ChapterDetection, SetChaptersPlanAndSentences) {
  model::BlockOutlineEntry picture = Heading(kStructureChapter, 2);
  picture.isText = false;
  const std::vector<model::BlockOutlineEntry> outline = {
      Heading(kStructureBody, 2),    Heading(kStructureChapter, 2), Heading(kStructureChapter, 1),
      Heading(kStructureChapter, 3), Heading(kStructureChapter, 0), picture,
      Heading(kStructureSceneBreak, 2),
  };
  const auto plan = PlanSetChapters(outline, 2);
  EXPECT_EQ(plan.level, 2);
  EXPECT_EQ(plan.promote, (std::vector<size_t>{0}));
  EXPECT_EQ(plan.demote, (std::vector<size_t>{2, 3}));
  EXPECT_EQ(plan.chapterCount, 2);
  EXPECT_EQ(SetChaptersQuestion(plan, u"## **The** Storm"),
            u"Make headings like \u201CThe Storm\u201D the chapters?\n\n"
            u"The 2 headings of this size will be chapters.\n"
            u"The 2 headings of other sizes that are chapters now will become ordinary headings; their text does not "
            u"change.\n\nYou can undo this with Edit > Undo.");
  EXPECT_EQ(SetChaptersResultMessage(plan), u"2 chapters; 2 other headings are no longer chapters.");

  ChapterDetectionResult one;
  one.chapterCount = 1;
  one.promote = {0};
  one.demote = {1};
  const std::u16string fifty(50, u'x');
  EXPECT_EQ(SetChaptersQuestion(one, u"# " + fifty),
            u"Make headings like \u201C" + std::u16string(37, u'x') +
                u"\u2026\u201D the chapters?\n\nThe one heading of this size will be a chapter.\n"
                u"One heading of another size that is a chapter now will become an ordinary heading; its text does "
                u"not change.\n\nYou can undo this with Edit > Undo.");
  EXPECT_EQ(SetChaptersResultMessage(one), u"1 chapter; 1 other heading is no longer a chapter.");
  one.demote.clear();
  EXPECT_EQ(SetChaptersResultMessage(one), u"1 chapter.");
  EXPECT_EQ(SetChaptersResultMessage(ChapterDetectionResult{}), u"The chapters are already set this way.");
}

}  // namespace
}  // namespace document
