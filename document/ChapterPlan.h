// Decisions about chapters that operations make before they change the
// book: what Start Chapter Here does with a block, which old chapters lack
// a heading, which imported page breaks are redundant, and whether imported
// chapter labels follow one of the book's numbering styles.
//
// All functions are pure and never fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/ChapterList.h"

namespace document {

// Start Chapter Here actions.
enum ChapterStartAction : int {
  kChapterToBody = 0,         // the chapter becomes a body block again
  kMarkAsChapter = 1,         // the block becomes a chapter
  kSplitAfterHeading = 2,     // split at splitAt; the first part becomes the chapter
  kInsertHeadingBefore = 3,   // a new chapter heading block goes before the block
};

struct ChapterStartPlan {
  int action = kInsertHeadingBefore;
  size_t splitAt = 0;  // UTF-16 offset of the live text's first line feed, for action 2 only
  friend bool operator==(const ChapterStartPlan&, const ChapterStartPlan&) = default;
};

struct NumberingDetection {
  uint8_t style = 0;            // 1 to 4, or 0 when the labels fit no style
  std::vector<size_t> chapters;  // the imported numbered chapters
  // Style 0, every numbered chapter of the book is new, and some carry a
  // number of their own that no style gives them all ("I. The Arrival" in a
  // book whose count starts again in each part, "Letter 2"): the book
  // prints those numbers and no other.
  bool ownNumbers = false;
  friend bool operator==(const NumberingDetection&, const NumberingDetection&) = default;
};

// The level of a Markdown heading on the text's first line (its remainder
// trimmed of every blank, no-break space included), else 0.
int FirstLineHeadingLevel(std::u16string_view text);

// True when the trimmed text reads like a one-line heading: 1 to 80
// characters, a letter, no list, picture or quotation start, no sentence end.
bool LooksLikeHeadingLine(std::u16string_view text);

// `styleLevel` is the block's paragraph style when it is 1 to 3, else 0.
ChapterStartPlan PlanChapterStart(uint8_t structure, bool isText, int styleLevel,
                                  const std::vector<std::u16string>& versionTexts, int liveIndex);

// Chapter blocks whose first line is not a heading (an old note, say).
std::vector<size_t> ChaptersWithoutHeading(const std::vector<model::BlockOutlineEntry>& outline);

// Flagged empty page breaks next to a title page, or before a chapter when
// chapters start a page anyway; never the last block. Increasing order.
std::vector<size_t> FindRedundantPageBreaks(const std::vector<model::BlockOutlineEntry>& outline,
                                            const std::vector<bool>& flagged, bool chaptersStartPage);

// Trimmed, lower-cased, inner white-space runs as one space.
std::u16string NormalizeLabelForCompare(std::u16string_view text);

// The numbering style in which every newly imported (flagged) numbered
// chapter is labelled, counting chapters through the whole book. A book
// with chapters of its own only keeps `currentStyle`; a book with none
// tries `currentStyle` first and then every other style.
NumberingDetection DetectImportedNumberingStyle(const std::vector<model::BlockOutlineEntry>& outline,
                                                const std::vector<bool>& flagged, uint8_t currentStyle);

}  // namespace document
