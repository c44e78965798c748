// Optimum-fit line breaking: a paragraph's shaped items as boxes, glues and
// penalties, and the breakpoints with the least total demerits over all
// feasible lines, tried at a strict tolerance first and looser ones after.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "typeset/compose/LineBreaking.h"
#include "typeset/compose/Shaper.h"

namespace typeset {

enum LineBreakItemKind : uint8_t { kBox = 0, kGlue = 1, kPenalty = 2 };

// Lengths in points. The three stretch and shrink parts are interword
// (glue), letter-spacing (box) and expansion (box). A box stands for the
// glyphs between two breaks, so the breaker steps over a word at once.
struct LineBreakItem {
  uint8_t kind = kBox;
  bool flagged = false;           // the break ends the line with a hyphen
  bool hyphenationPoint = false;  // soft hyphen or pattern point inside a word
  bool emergency = false;         // a break inside an over-wide word
  uint32_t glyphs = 0;            // box: how many glyphs it stands for
  double width = 0;  // glue: its width; penalty: the width added when the line breaks there
  double penalty = 0;     // >= 10000 forbids the break, <= -10000 forces it
  double protrusion = 0;  // box: left hang of its first glyph; glue, penalty: right hang before it
  // The widths, stretch and shrink of everything before the item, added up
  // glyph by glyph in paragraph order.
  double totalWidth = 0;
  std::array<double, 3> totalStretch{};
  std::array<double, 3> totalShrink{};
  int64_t lastInterwordBreak = -1;  // hyphenation penalties: latest interword break before
  // Glue: its own; box: its last glyph's, which the end of a line gives back.
  // Kept after the totals, which the breaker reads at every break.
  std::array<double, 3> stretch{};
  std::array<double, 3> shrink{};
  double leastWidth = 0;  // box: its glyphs' width with all their shrink taken

  LineBreakItem() = default;
  // An item of `kind` after the given totals, every other field at its
  // default: the item builder makes items in place with it.
  LineBreakItem(uint8_t kind, double totalWidth, const std::array<double, 3>& totalStretch,
                const std::array<double, 3>& totalShrink)
      : kind(kind), totalWidth(totalWidth), totalStretch(totalStretch), totalShrink(totalShrink) {}
};

// One feasible breakpoint, kept in a growing pool; links are pool indexes.
struct BreakNode {
  size_t position = 0;  // item index
  size_t line = 0;      // index of the line that starts after it
  uint8_t fitness = 1;  // 0 tight, 1 decent, 2 loose, 3 very loose
  double totalWidth = 0;
  std::array<double, 3> totalStretch{};
  std::array<double, 3> totalShrink{};
  double totalDemerits = 0;
  int64_t previous = -1;
  uint32_t consecutiveHyphens = 0;
  bool flagged = false;
  double lineWidth = 0;  // width of the line that starts here
};

// The items of a paragraph; `itemMap` gives, for each item, the shaped index
// at which a break on it splits the paragraph, for a box its first glyph.
// `emergencyBits` (one per shaped item, or empty) allow breaks inside
// over-wide words. Returns the largest least width of a box (0 when none).
double BuildLineBreakItems(const std::vector<ShapedItem>& shaped, const std::vector<bool>& hyphenAfter,
                           const std::vector<bool>& emergencyBits, const JustificationParams& params,
                           std::vector<LineBreakItem>& items, std::vector<size_t>& itemMap);

// Bits allowing a break after each character of a word whose least width
// exceeds `narrowest`; empty when there is no such word.
std::vector<bool> MarkOverwideWords(const std::vector<LineBreakItem>& items, const std::vector<size_t>& itemMap,
                                    const std::vector<ShapedItem>& shaped, double narrowest);

// Line ranges of the chosen break items, in paragraph order.
std::vector<LineRange> MakeLineRanges(const std::vector<LineBreakItem>& items, const std::vector<size_t>& itemMap,
                                      const std::vector<ShapedItem>& shaped, const std::vector<size_t>& breaks);

class KnuthPlassBreaker {
 public:
  // One pass at `tolerance` (the largest adjustment ratio of a line); with
  // `emergency` an overfull line is accepted rather than no solution. False
  // when the pass finds no way through the paragraph.
  static bool Break(const std::vector<LineBreakItem>& items, const std::vector<size_t>& itemMap,
                    const std::vector<ShapedItem>& shaped, const JustificationParams& params,
                    const LineWidthFunction& lineWidth, double tolerance, bool emergency,
                    std::vector<LineRange>& lines);
};

// The adjustment ratio of a line that falls `shortfall` points short of its
// width (negative: too long), given its stretch and shrink parts; sets
// `feasible` to false when it cannot shrink that far.
double AdjustmentRatio(double shortfall, const std::array<double, 3>& stretch, const std::array<double, 3>& shrink,
                       bool* feasible);

// The line ranges of a paragraph: Knuth-Plass at tolerance 2.5, then 12,
// then without limit (overfull lines allowed), and first fit when all fail.
std::vector<LineRange> BreakParagraphLines(const std::vector<ShapedItem>& shaped, const std::vector<bool>& hyphenAfter,
                                           const JustificationParams& params, const LineWidthFunction& lineWidth,
                                           bool breakOverwideWords);

}  // namespace typeset
