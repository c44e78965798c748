// Whole-pixel starts for the words of a composed line. The block view draws
// glyphs at whole pixels, and rounding each one on its own can take most of
// a pixel from a narrow space; placing whole words at whole pixels keeps
// every space at least as wide as the typesetter allows, to the pixel.
#pragma once

#include <cstdint>
#include <vector>

namespace blockview {

// A run of glyphs with no space between them; pixels.
struct SnapWord {
  double start = 0;         // the first glyph's pen position as composed
  int32_t width = 0;        // from the first glyph's pen position to the pen position after the last
  int32_t minGapAfter = 0;  // the least space before the next word, to the nearest pixel
};

// One whole-pixel start per word: the first word at its rounded start, each
// other as near its own as the least spaces before and after it allow, and
// the last word where it is unless the words before it need the room (then
// it moves right).
std::vector<int32_t> SnapWordStarts(const std::vector<SnapWord>& words);

}  // namespace blockview
