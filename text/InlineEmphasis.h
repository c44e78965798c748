// The inline Markdown-like syntax of block texts (bold, italic, bold italic,
// strike-through, inline code, backslash escapes) split into styled spans,
// and the test for the comment line that marks a page break.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace text {

struct EmphasisSpan {
  std::u16string text;
  bool bold = false;
  bool italic = false;
  bool code = false;
  bool strike = false;
  friend bool operator==(const EmphasisSpan&, const EmphasisSpan&) = default;
};

// Splits one line into spans in text order; spans are never empty. Only the
// delimiters it takes and escape backslashes are dropped. The work stays
// linear on lines full of unmatched markers.
std::vector<EmphasisSpan> ParseInlineEmphasis(std::u16string_view line);

// A span of ScanInlineMarkdown, in UTF-16 offsets.
struct InlineSpan {
  size_t start = 0;
  size_t end = 0;
  bool delimiter = false;  // emphasis, strike-through or code marks
  friend bool operator==(const InlineSpan&, const InlineSpan&) = default;
};

// The same scan as ParseInlineEmphasis, as offsets: the text between marks
// (escapes and unmatched marks included, code contents too) and the marks.
std::vector<InlineSpan> ScanInlineMarkdown(std::u16string_view line);

// True for "<!-- quillfern-page-break -->" alone on the line: blanks around
// and inside the comment are allowed, ASCII letters compare without case.
bool IsPageBreakMarker(std::u16string_view line);

}  // namespace text
