// Chapter levels after splits and imports, and the Set Chapters plan.
#include "document/ChapterDetection.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "formats/ImportHeuristics.h"
#include "model/BlockStructureNames.h"
#include "platform/TextConvert.h"
#include "text/HeadingMarks.h"

namespace document {
namespace {

std::u16string Digits(size_t n) { return platform::Utf8ToUtf16(std::to_string(n)); }

// A chapter that takes no number (a part of the book that holds chapters,
// the back matter) opens the book's parts at a level of its own: it neither
// sets the chapters' level nor loses its place to it.
bool IsChapterHeading(const model::BlockOutlineEntry& entry) {
  return entry.structure == kStructureChapter && entry.isText && entry.headingLevel > 0 && entry.numbered;
}

bool IsFlagged(const std::vector<bool>& flagged, size_t index) { return index < flagged.size() && flagged[index]; }

// The smallest level counted at least twice, else the smallest counted once.
// A level whose headings all come before the first heading of a deeper level
// that occurs at least twice is the book's title and front matter, not its
// chapters ("# Pride and Prejudice" above 61 "## Chapter" headings).
int ChooseLevel(const std::vector<std::pair<size_t, int>>& headings) {
  std::array<int, 7> counts{};
  std::array<size_t, 7> first{}, last{};
  for (const auto& [index, level] : headings) {
    const auto l = static_cast<size_t>(level);
    if (counts[l]++ == 0) first[l] = index;
    last[l] = index;
  }
  auto frontMatterOnly = [&](int level) {
    for (int deeper = level + 1; deeper <= 6; ++deeper) {
      const auto d = static_cast<size_t>(deeper);
      if (counts[d] >= 2 && last[static_cast<size_t>(level)] < first[d]) return true;
    }
    return false;
  };
  for (int level = 1; level <= 6; ++level) {
    if (counts[static_cast<size_t>(level)] >= 2 && !frontMatterOnly(level)) return level;
  }
  for (int level = 1; level <= 6; ++level) {
    if (counts[static_cast<size_t>(level)] == 1 && !frontMatterOnly(level)) return level;
  }
  return 0;
}

std::u16string ChapterWord(int count) { return count == 1 ? u"chapter" : u"chapters"; }

}  // namespace

ChapterDetectionResult DetectChapterHeadings(const std::vector<model::BlockOutlineEntry>& outline,
                                             const std::vector<bool>& flagged) {
  std::vector<std::pair<size_t, int>> existing, added;
  for (size_t i = 0; i < outline.size(); ++i) {
    if (!IsChapterHeading(outline[i])) continue;
    const std::pair<size_t, int> heading{i, std::min(outline[i].headingLevel, 6)};
    (IsFlagged(flagged, i) ? added : existing).push_back(heading);
  }
  ChapterDetectionResult result;
  result.level = ChooseLevel(existing.empty() ? added : existing);
  // New headings of the chapter level above the first one that carries a
  // chapter label and number are front matter ("## By Jane Austen" above
  // "## Chapter 1").
  size_t firstNumbered = outline.size();
  for (size_t i = 0; i < outline.size(); ++i) {
    if (IsChapterHeading(outline[i]) && outline[i].headingLevel == result.level &&
        formats::IsNumberedChapterHeading(model::TrimBlankText(text::StripHeadingMarks(outline[i].firstLine)))) {
      firstNumbered = i;
      break;
    }
  }
  for (size_t i = 0; i < outline.size(); ++i) {
    if (!IsChapterHeading(outline[i])) continue;
    const bool frontMatter = i < firstNumbered && firstNumbered < outline.size() && IsFlagged(flagged, i);
    if (outline[i].headingLevel == result.level && !frontMatter) ++result.chapterCount;
    else if (IsFlagged(flagged, i)) result.demote.push_back(i);
  }
  return result;
}

std::u16string DescribeChapterChange(const ChapterDetectionResult& result) {
  if (result.demote.empty()) return {};
  std::u16string text = Digits(static_cast<size_t>(result.chapterCount)) + u" " + ChapterWord(result.chapterCount) + u"; ";
  if (result.demote.size() == 1) return text + u"1 other heading is not a chapter.";
  return text + Digits(result.demote.size()) + u" other headings are not chapters.";
}

ChapterDetectionResult PlanSetChapters(const std::vector<model::BlockOutlineEntry>& outline, int level) {
  ChapterDetectionResult plan;
  plan.level = level;
  for (size_t i = 0; i < outline.size(); ++i) {
    const auto& entry = outline[i];
    if (!entry.isText || entry.headingLevel <= 0) continue;
    if (entry.headingLevel == level) {
      if (entry.structure == kStructureBody) plan.promote.push_back(i);
      if (entry.structure == kStructureBody || entry.structure == kStructureChapter) ++plan.chapterCount;
    } else if (entry.structure == kStructureChapter) {
      plan.demote.push_back(i);
    }
  }
  return plan;
}

std::u16string SetChaptersQuestion(const ChapterDetectionResult& plan, std::u16string_view headingLine) {
  auto heading = model::TrimBlankText(text::StripHeadingMarks(headingLine));
  if (heading.size() > 40) heading = heading.substr(0, 37) + u"\u2026";
  std::u16string text = u"Make headings like \u201C" + heading + u"\u201D the chapters?\n\n";
  if (plan.chapterCount == 1) text += u"The one heading of this size will be a chapter.";
  else text += u"The " + Digits(static_cast<size_t>(plan.chapterCount)) + u" headings of this size will be chapters.";
  if (plan.demote.size() == 1) {
    text += u"\nOne heading of another size that is a chapter now will become an ordinary heading; its text does not "
            u"change.";
  } else if (plan.demote.size() >= 2) {
    text += u"\nThe " + Digits(plan.demote.size()) +
            u" headings of other sizes that are chapters now will become ordinary headings; their text does not "
            u"change.";
  }
  return text + u"\n\nYou can undo this with Edit > Undo.";
}

std::u16string SetChaptersResultMessage(const ChapterDetectionResult& plan) {
  if (plan.promote.empty() && plan.demote.empty()) return u"The chapters are already set this way.";
  std::u16string text = Digits(static_cast<size_t>(plan.chapterCount)) + u" " + ChapterWord(plan.chapterCount);
  if (plan.demote.empty()) return text + u".";
  if (plan.demote.size() == 1) return text + u"; 1 other heading is no longer a chapter.";
  return text + u"; " + Digits(plan.demote.size()) + u" other headings are no longer chapters.";
}

}  // namespace document
