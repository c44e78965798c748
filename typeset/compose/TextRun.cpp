// Line geometry of the composition settings.
#include "typeset/compose/TextRun.h"

#include <algorithm>

namespace typeset {

// Picks a line's indent from the per-line list, the shaped indent or the first-line indent, and
// derives a width that stays at least 1.
double ComposeOptions::LineIndent(size_t line) const {
  if (shapedLineCount <= 0) return line == 0 ? firstLineIndent : 0;
  if (line >= size_t(shapedLineCount)) return 0;
  return line < perLineIndents.size() ? perLineIndents[line] : shapedLineIndent;
}

double ComposeOptions::LineWidth(size_t line) const {
  return std::max(1.0, measure - leftIndent - LineIndent(line));
}

}  // namespace typeset
