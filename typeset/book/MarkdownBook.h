// Cutting a body block's Markdown text into typed items (headings,
// paragraphs, list items, quotations, fenced code, pipe tables, page breaks),
// the marker comments of block text, and the plain text of headings.
//
// Nothing here fails: text without structure gives one paragraph per line,
// and malformed tables or markers are read as ordinary lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "typeset/book/MarkdownItem.h"

namespace typeset {

// One line of a heading-styled block or a title page, with its level 0 to 3.
struct LevelledLine {
  std::u16string text;
  int32_t level = 0;
  friend bool operator==(const LevelledLine&, const LevelledLine&) = default;
};

// The block's items in text order.
std::vector<MarkdownItem> SplitMarkdownBook(std::string_view text);

// A line that, trimmed, is an HTML comment "<!-- word -->" standing alone;
// `word` receives the word trimmed and folded to lower case.
bool ParseMarkerComment(std::string_view line, std::string& word);
// The page-break marker "<!-- quillfern-page-break -->", in any case and spacing.
bool IsPageBreakMarker(std::string_view line);

// The line parsers: each takes the text after its marker, trimmed and with
// Markdown links flattened, and accepts the line only when that is not empty.
bool IsCodeFence(std::string_view line);
bool ParseHeadingLine(std::string_view line, uint32_t& level, std::string& text);
bool ParseBulletLine(std::string_view line, std::string& text);
// A number too large for a 32-bit signed integer does not make a numbered item.
bool ParseNumberedLine(std::string_view line, uint32_t& number, std::string& text);
// Quotations nested deeper than this print at this depth.
constexpr uint32_t kMaxQuoteDepth = 3;

// `depth` receives the number of quotations the line stands in ("> > " gives
// 2), at most kMaxQuoteDepth.
bool ParseQuoteLine(std::string_view line, uint32_t& depth, std::string& text);
// The cells of a pipe-table row (at least two), or none; with `flatten` each
// cell's links are flattened as a line's are, its emphasis marks kept.
std::optional<std::vector<std::string>> ParseTableRow(std::string_view line, bool flatten);
// A table starting at lines[index]: its item, and `next` the first line after
// it. A header row whose cells are all empty stands for no header: the item
// then holds the body rows alone, with `headerRow` false.
std::optional<MarkdownItem> ParseTable(const std::vector<std::string>& lines, size_t index, size_t& next);
// A table whose lines all stand behind the same quotation marks ("> | a |"),
// with its `quoteDepth` set (at most kMaxQuoteDepth).
std::optional<MarkdownItem> ParseQuotedTable(const std::vector<std::string>& lines, size_t index, size_t& next);

// A heading's plain text: leading '#' marks and emphasis marks dropped, trimmed.
std::u16string StripHeadingMarks(std::u16string_view text);
// The non-empty lines of a block with a heading paragraph style (all at that
// level, as written), or, for style 0, with their "# ", "## ", "### " read.
std::vector<LevelledLine> StripHeadingMarkers(std::u16string_view text, int32_t paragraphStyle);

}  // namespace typeset
