// The lines of a chapter heading set in the book style's designed opening,
// as the EPUB and DOCX writers lay them out: rules, the number, the title
// and the subtitles, each with its spacing.
#pragma once

#include <string>
#include <vector>

#include "typeset/style/BookStyle.h"

namespace formats::detail {

// One chapter's heading texts (UTF-8, links flattened).
struct ChapterHeadingRecord {
  std::string label;  // the number label, e.g. "CHAPTER THREE"; empty when unnumbered
  std::string title;
  std::vector<std::string> subtitles;
  bool labelIsHeading = false;  // a label and no title: the label is the heading
  std::string numberWords;
};

enum ChapterLineKind : int { kLineRule = 0, kLineNumber = 1, kLineTitle = 2, kLineSubtitle = 3 };

struct ChapterHeadingLine {
  int kind = kLineTitle;
  bool noText = false;
  std::string text;
  std::string prefix;       // shown before the text on the same line (an inline number)
  double spaceBefore = 0;   // pt
  double spaceAfter = 0;    // pt
  double ruleWidth = 0;     // fraction of the text width
  double ruleThickness = 0; // pt
};

// The lines in order: rule above, number, rule between, title, rule below the
// title, subtitles, rule under. `sink` receives the share of the text height
// left empty above a heading that opens a page (0 otherwise). No lines when
// the record has no text.
std::vector<ChapterHeadingLine> BuildChapterHeadingLines(const ChapterHeadingRecord& heading,
                                                         const typeset::ChapterOpeningStyle& style, bool opensPage,
                                                         double& sink);

}  // namespace formats::detail
