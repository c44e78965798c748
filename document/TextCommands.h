// Text helpers of the document's text commands that need no document:
// Replace All over one text and the word-boundary rule it uses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace document {

// Replaces every occurrence of `find` in `text` by `replacement` and returns
// the count; `text` changes only when the count is above 0. Without
// `matchCase` both sides are compared lower-cased unit by unit (the copied
// text keeps its own case). With `wholeWord` an occurrence counts only when
// neither neighbour is a letter, a digit, an apostrophe (' or U+2019) or an
// underscore. An empty `find` or `text` gives 0.
uint32_t ReplaceAllInText(std::u16string& text, std::u16string_view find, std::u16string_view replacement,
                          bool matchCase, bool wholeWord);

// One piece of a text cut at its Markdown heading lines.
struct MarkdownHeadingPiece {
  std::u16string text;
  int32_t style = 0;  // 1 to 3 for a heading line of that level, 0 for the text between
};

// True when a line outside fenced code is a heading line of level 1 to 3
// ("# ", "## ", "### " after optional blanks, then some text).
bool HasMarkdownHeadingLine(std::u16string_view text);

// The text cut at its heading lines: each heading line, its marks removed,
// is a piece of its level; the lines between, trimmed and joined with line
// feeds, are style 0 pieces (blank stretches are dropped). Lines inside
// fenced code never count as headings. No pieces for an empty text.
std::vector<MarkdownHeadingPiece> SplitMarkdownHeadingPieces(std::u16string_view text);

}  // namespace document
