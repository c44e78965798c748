// Designed chapter openings as lines for the e-book and word-processor writers.
#include "formats/detail/ChapterOpeningLines.h"

namespace formats::detail {

// Turns one heading record and a book style into an ordered list of lines with their spacing. Two
// local builders append lines, and later steps adjust the newest one through lines.back(), so the
// order of the calls is the order on the page.
std::vector<ChapterHeadingLine> BuildChapterHeadingLines(const ChapterHeadingRecord& heading,
                                                         const typeset::ChapterOpeningStyle& style, bool opensPage,
                                                         double& sink) {
  sink = 0;
  std::vector<ChapterHeadingLine> lines;
  const std::string& titleText = heading.labelIsHeading ? heading.label : heading.title;
  const std::string numberText = heading.labelIsHeading ? std::string() : heading.label;
  // Past this point a number, title or subtitle line is certain to be added, which front() and
  // back() below rely on.
  if (titleText.empty() && numberText.empty() && heading.subtitles.empty()) return lines;
  // With label "3" and title "Storm" this gives one title line with the prefix "3" and no number
  // line.
  const bool inlineNumber = style.numberInline && !numberText.empty() && !titleText.empty();
  const auto rule = [&] {
    ChapterHeadingLine line;
    line.kind = kLineRule;
    line.noText = true;
    line.spaceBefore = line.spaceAfter = style.ruleGap;
    line.ruleWidth = style.ruleLength;
    line.ruleThickness = style.ruleThickness;
    lines.push_back(line);
  };
  const auto text = [&](int kind, const std::string& content, const typeset::TextRole& role) {
    ChapterHeadingLine line;
    line.kind = kind;
    line.text = content;
    line.spaceBefore = role.spaceBefore;
    line.spaceAfter = role.spaceAfter;
    lines.push_back(line);
  };
  if (style.ruleAbove) rule();
  if (!numberText.empty() && !inlineNumber) text(kLineNumber, numberText, style.number);
  if (style.ruleBetween && !lines.empty() && lines.back().kind == kLineNumber && !titleText.empty()) rule();
  if (!titleText.empty()) {
    text(kLineTitle, titleText, style.title);
    if (inlineNumber) lines.back().prefix = numberText;
    if (style.ruleAfterTitle) rule();
  }
  for (size_t i = 0; i < heading.subtitles.size(); ++i) {
    text(kLineSubtitle, heading.subtitles[i], style.subtitle);
    if (i > 0) lines.back().spaceBefore = 0;
  }
  // Must run before the closing rule is added, while the last line is still the last subtitle.
  if (!heading.subtitles.empty() && style.spaceAfterSubtitle > 0) lines.back().spaceAfter = style.spaceAfterSubtitle;
  if (style.ruleAtEnd) rule();
  lines.front().spaceBefore += style.extraSpaceAbove;
  // Applies to whichever line came last, so a closing rule has its gap below replaced.
  if (!style.defaultSpaceBelow) lines.back().spaceAfter = style.spaceBelow;
  if (opensPage) sink = style.sink;
  return lines;
}

}  // namespace formats::detail
