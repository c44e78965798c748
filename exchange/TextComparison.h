// Comparisons and one-line views of block texts for the import planner and
// the review dialog: spotting changes that only re-wrap or re-space a text,
// making whitespace visible, and cutting short excerpts around an edit.
// Every function is pure, never fails and may run on any thread; lengths
// count UTF-16 units.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace exchange {

// The shape of one paragraph. A word is a maximal run of characters other
// than space and tab.
struct LineLayout {
  size_t lineCount = 0;
  std::vector<std::u16string> indents;  // leading spaces and tabs of every line
  size_t wordCount = 0;
  std::vector<size_t> breaks;           // words up to each line end but the last
  std::vector<bool> hardBreaks;         // that line ends in two or more spaces or tabs
};

LineLayout LineLayoutOf(std::u16string_view paragraph);

// Runs of non-blank lines, each in TrimBlockText form; empty ones dropped.
std::vector<std::u16string> SplitTextParagraphs(std::u16string_view text);
// Two or more lines, every line but the last at least 55 units long when
// trimmed.
bool LooksMachineWrapped(std::u16string_view text);
// Paragraphs separated by one blank line; machine-wrapped ones joined onto
// one line with single spaces.
std::u16string JoinMachineWrappedLines(std::u16string_view text);

bool SameLayoutIgnoringWrap(std::u16string_view a, std::u16string_view b);
// Same words and paragraphs, hard breaks and indentation; only the places
// where lines wrap may differ.
bool SameApartFromWrapping(std::u16string_view a, std::u16string_view b);

// The exact form with line ends shown as a pilcrow, tabs as an arrow, and
// spaces that would not be seen (at line ends, line starts, hard breaks) as
// middle dots.
std::u16string VisibleWhitespaceText(std::u16string_view text);
// Both visible-whitespace views, each cut to 87 units and "..." when longer
// than 90.
void WhitespaceViews(std::u16string_view a, std::u16string_view b, std::u16string& outA, std::u16string& outB);

// The normalised form on one line.
std::u16string OneLineNormalizedText(std::u16string_view text);
// At most `maxLength` units, cut with "..." when longer.
std::u16string ShortNormalizedText(std::u16string_view text, size_t maxLength);
// At most `length` units from `start`, with "..." where text was left out.
std::u16string ExcerptWindow(std::u16string_view text, size_t start, size_t length);
// Matching excerpts of both texts that begin a little before their first
// difference, at a word boundary.
void DifferenceExcerpts(std::u16string_view a, std::u16string_view b, std::u16string& outA, std::u16string& outB);

}  // namespace exchange
