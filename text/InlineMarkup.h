// The inline markup of one paragraph line in UTF-8 (strong emphasis,
// emphasis, code spans, strike-through, backslash escapes) as styled runs:
// the one inline parser of the PDF typesetter and the EPUB and DOCX writers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace text {

struct InlineRun {
  std::string text;  // UTF-8, marks removed, escapes resolved; never empty
  bool bold = false;
  bool italic = false;
  bool code = false;  // a code span, its text verbatim
  bool strike = false;
  friend bool operator==(const InlineRun&, const InlineRun&) = default;
};

// Splits one line (no block marks left: no heading, list or quote marks) into
// runs in text order; joined, their texts are the visible text. Works byte by
// byte, so multi-byte characters pass through whole. Unmatched marks stay
// text; links, HTML and entities are ordinary text. Linear even on lines full
// of unmatched marks. An empty line gives no runs. Never fails.
std::vector<InlineRun> ParseInlineMarkup(std::string_view line);

}  // namespace text
