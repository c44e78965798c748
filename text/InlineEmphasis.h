// The inline Markdown-like syntax of block texts (bold, italic, bold italic,
// strike-through, inline code, backslash escapes) split into styled spans,
// and the test for the comment line that marks a page break.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace blockview {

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

// True for "<!-- quillfern-page-break -->" alone on the line: blanks around
// and inside the comment are allowed, ASCII letters compare without case.
bool IsPageBreakMarker(std::u16string_view line);

}  // namespace blockview
