// Word diffs carried into the block view: a two-sided diff as styled runs, a
// greedy row layout of diff tokens, and change marks copied onto the atoms
// of a laid-out block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "blockview/BlockRenderer.h"

namespace blockview {

// A position in a list of inline runs: the run and the characters of it
// already used. A line-break run reads as one line feed.
struct RunCursor {
  const std::vector<InlineRun>* runs = nullptr;
  uint64_t index = 0;
  uint64_t offset = 0;

  std::u16string_view TokenText() const;
  void SkipEmpty();
  void SkipBlanks();
  // Takes the characters of `t` (compared without case) from the runs,
  // appending one run per piece to `output` when given; false when they are
  // not there.
  bool Consume(std::u16string_view t, int32_t kind, int32_t status, std::vector<InlineRun>* output);
};

// Rows of the tokens from (x, y) within `width` pixels, measured in `font`;
// never empty.
std::vector<LayoutLine> LayoutDiffTokens(const std::vector<text::WordDiffToken>& tokens, int32_t x, int32_t y,
                                         int32_t width, const ScreenFont& font, int32_t rowHeight);

// Sets the changed mark of the block's word and punctuation atoms from the
// tokens of a one-sided diff.
void AttachChangeMarks(BlockLayout& layout, const std::vector<text::WordDiffToken>& tokens);

}  // namespace blockview
