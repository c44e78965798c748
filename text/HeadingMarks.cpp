// Heading clean-up over the inline emphasis parser.
#include "text/HeadingMarks.h"

#include "text/ExportText.h"
#include "text/InlineEmphasis.h"

namespace text {

std::u16string StripHeadingMarks(std::u16string_view line) {
  size_t pos = 0;
  while (pos < line.size() && (line[pos] == u' ' || line[pos] == u'\t')) ++pos;
  while (pos < line.size() && line[pos] == u'#') ++pos;
  // The blank after the '#' run stays in rest until the final trim: "## **A** b" gives the spans "
  // ", "A" and " b", and so "A b".
  const auto rest = line.substr(pos);
  std::u16string joined;
  for (const auto& span : text::ParseInlineEmphasis(rest)) joined += span.text;
  return TrimLineWhitespace(joined.empty() ? rest : std::u16string_view(joined));
}

}  // namespace text
