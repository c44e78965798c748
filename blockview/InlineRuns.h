// The Markdown subset of block texts (emphasis, code spans and fences, pipe
// tables, links) turned into flat runs of words, blanks, other characters
// and line breaks; the line classifiers used on the way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "blockview/BlockRenderer.h"

namespace blockview {

bool IsCodeFenceLine(std::u16string_view line);
bool IsTableRowLine(std::u16string_view line);
// Fills one alignment per cell (0 left, 1 centre, 2 right).
bool ParseTableSeparatorLine(std::u16string_view line, std::vector<uint8_t>& alignments);
std::vector<std::u16string> SplitTableRowCells(std::u16string_view line);

void AppendPlainRuns(std::vector<InlineRun>& runs, std::u16string_view text, bool code);
// `linkMode`: 0 links as typed, 1 links flattened to "text (target)", 2 links
// shown as their text.
void AppendEmphasisRuns(std::vector<InlineRun>& runs, std::u16string_view line, int linkMode = 0);
void AppendLineBreakRun(std::vector<InlineRun>& runs, size_t lineIndex, size_t lineCount);

// 0 word (letters, digits, apostrophes, underscores), 1 other, 2 blank.
int32_t CharacterRunKind(char32_t c);

// The runs of a whole text; `linkMode` as above, quotes already normalised.
std::vector<InlineRun> ParseInlineRunsOfText(std::u16string_view text, int linkMode);

}  // namespace blockview
