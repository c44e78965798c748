// What both line breakers and the composer share: the chosen line ranges,
// optical margin factors, the first-fit breaker and the spreading of a
// justified line's surplus or deficit over its spaces, letters and glyphs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "typeset/compose/Shaper.h"
#include "typeset/compose/TextRun.h"

namespace typeset {

// One line chosen by a breaker, as shaped item indexes.
struct LineRange {
  uint64_t start = 0;       // first item of the line
  uint64_t end = 0;         // one past the last item kept (white space before the break excluded)
  uint64_t next = 0;        // where the next line starts (white space after the break skipped)
  bool hyphenated = false;  // the composer adds a hyphen at the end
  bool hardBreak = false;   // ends at the paragraph end or a line separator
  friend bool operator==(const LineRange&, const LineRange&) = default;
};

// Available width of line i (counted from 0), in points.
using LineWidthFunction = std::function<double(size_t)>;

// How far a character may hang into the left margin when it starts a line
// and into the right margin when it ends one, as fractions of its advance.
std::pair<double, double> ProtrusionFactors(uint32_t codePoint);

// First fit: each line takes items while they fit, ending at the last space,
// explicit hyphen or dash, or hyphenation point (where the hyphen itself still
// fits); a word wider than the line is cut between characters. Always gives
// at least one range.
std::vector<LineRange> BreakLinesGreedy(const std::vector<ShapedItem>& items, const std::vector<bool>& hyphenAfter,
                                        const JustificationParams& params, const LineWidthFunction& lineWidth);

// Spreads `amount` (> 0: room to fill, < 0: excess to absorb) over a line's
// items: interword spaces first, then letter-spacing, then glyph expansion.
// `extra` and `scale` hold one entry per item, set by the caller to 0 and 1.
// A shrink beyond every capacity is not applied.
void DistributeJustification(const ShapedItem* items, size_t count, const std::vector<size_t>& spaces, double amount,
                             const JustificationParams& params, std::vector<double>& extra,
                             std::vector<double>& scale);

}  // namespace typeset
