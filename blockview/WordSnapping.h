// Whole-pixel starts for the words of a composed line. The block view draws
// glyphs at whole pixels, and rounding each one on its own can take most of
// a pixel from a narrow space; placing whole words at whole pixels keeps
// every space at least as wide as the typesetter allows, to the pixel, where
// the line has the room.
#pragma once

#include <cstdint>
#include <vector>

namespace blockview {

// A run of glyphs with no space between them; pixels.
struct SnapWord {
  double start = 0;         // the first glyph's pen position as composed
  int32_t width = 0;        // from the first glyph's pen position to the pen position after the last
  double minGapAfter = 0;   // the least space before the next word
};

// One whole-pixel start per word: the first and the last word at their
// rounded starts, each other as near its own as the least spaces (to the
// nearest pixel) before and after it allow. When the words' whole-pixel
// widths and those spaces need more room than the line has, spaces spread
// over the line give back the part of a pixel rounding added, so the line
// ends where it was composed to end; only a line composed with spaces below
// their least carries its last word further right.
std::vector<int32_t> SnapWordStarts(const std::vector<SnapWord>& words);

}  // namespace blockview
