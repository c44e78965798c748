// Which headings are chapters: after a split or an import (the chapters
// already in the book decide the chapter level), and for the Set Chapters
// command, with the sentences that report those changes.
//
// All functions are pure; the commands that use them apply the result as
// one undo step.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/ChapterList.h"

namespace document {

struct ChapterDetectionResult {
  int level = 0;              // the heading level that makes chapters; 0 when none
  std::vector<size_t> promote;  // blocks that become chapter starts
  std::vector<size_t> demote;   // chapter blocks that become body blocks (text unchanged)
  int chapterCount = 0;       // headings of `level` that are, or will be, chapters
  friend bool operator==(const ChapterDetectionResult&, const ChapterDetectionResult&) = default;
};

// Decides which chapter headings among newly made blocks (their bits set in
// `flagged`; indexes beyond it count as not flagged) are really chapters.
// Chapters that take no number are left as they are.
ChapterDetectionResult DetectChapterHeadings(const std::vector<model::BlockOutlineEntry>& outline,
                                             const std::vector<bool>& flagged);

// "12 chapters; 3 other headings are not chapters." or empty when nothing
// was demoted.
std::u16string DescribeChapterChange(const ChapterDetectionResult& result);

// Makes the headings of level `level` the chapters of the whole book.
ChapterDetectionResult PlanSetChapters(const std::vector<model::BlockOutlineEntry>& outline, int level);

// The Yes/No question before Set Chapters; `headingLine` is the first line
// of the selected block's live text.
std::u16string SetChaptersQuestion(const ChapterDetectionResult& plan, std::u16string_view headingLine);

// The status message after Set Chapters.
std::u16string SetChaptersResultMessage(const ChapterDetectionResult& plan);

}  // namespace document
