// Chapter openings: the heading of a chapter block turned into its lines
// (number, title, subtitles and decorative rules), how far the opening sinks
// down a fresh page, and placing the lines on the page composer; also the
// chapter-number map of a book and the test for placeholder headings.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/BookData.h"
#include "model/ChapterHeadings.h"
#include "model/PageSetup.h"
#include "typeset/pages/BookPdfWriter.h"
#include "typeset/style/BookStyle.h"

namespace typeset {

struct ChapterHeadingRecord {  // UTF-8 texts
  std::string label;
  std::string title;
  std::vector<std::string> subtitles;
  bool labelOnly = false;
  std::string numeral;  // the bare number: digits, or roman numerals under Roman numbering
};

enum HeadingLineKind : int32_t { kHeadingRule = 0, kHeadingNumber = 1, kHeadingTitle = 2, kHeadingSubtitle = 3 };

struct HeadingLine {
  int32_t kind = kHeadingRule;
  bool isRule = false;
  TextRole role;       // all zero for a rule
  std::string text;    // UTF-8
  std::string prefix;  // a run-in number
  double spaceBefore = 0;
  double spaceAfter = 0;
  double ruleLength = 0;  // fraction of the text width
  double ruleThickness = 0;
};

struct HeadingLines {
  std::vector<HeadingLine> lines;
  double sinkFraction = 0;  // 0 unless the opening starts at the top of a page
};

// Block id -> chapter number, for every chapter block.
std::map<uint32_t, int32_t> MapChapterNumbers(const BookData& book);
// First block id -> the title the chapter outline gives each chapter: its
// heading's title, else its number label ("Chapter 4"), else empty.
std::map<uint32_t, std::u16string> MapChapterTitles(const BookData& book);
// Empty after trimming, or "chapter", "page", "chapter page", "title page",
// "(untitled chapter)" in any case.
bool IsPlaceholderHeading(std::u16string_view text);

ChapterHeadingRecord MakeChapterHeading(const model::ChapterHeading& heading, int32_t number, uint8_t numbering,
                                        const ChapterOpeningStyle& opening);
HeadingLines BuildChapterHeadingLines(const ChapterHeadingRecord& record, const ChapterOpeningStyle& opening,
                                      bool atTop);
// The sink in points (at least 0), measured on a scratch composer.
double MeasureChapterHeading(const BookPdfWriter& writer, const PageSetup& setup, const HeadingLines& lines,
                             double bodySize);
void PlaceChapterHeading(BookPdfWriter& writer, const HeadingLines& lines, double bodySize);

// The prefix and an em space before the text, upper-cased for spaced capitals.
std::string FormatHeadingLineText(const HeadingLine& line);
HeadingLine MakeHeadingLine(int32_t kind, const TextRole& role, std::string text, double spaceBefore,
                            double spaceAfter);

}  // namespace typeset
