// Column widths of a Markdown table in the block view, fitted to the width
// of the text column.
#pragma once

#include <cstdint>
#include <vector>

namespace blockview {

// `natural`: the widest cell of each column; `longest`: its widest single
// word (pixels). Each column takes its natural width plus the cell insets
// (at least 28); when the sum passes `width`, columns within an even share
// keep theirs and the rest share what is left, none below its longest word
// (capped at half the width). The sum may still pass `width`.
std::vector<int32_t> FitTableColumns(const std::vector<int32_t>& natural, const std::vector<int32_t>& longest,
                                     int32_t width);

}  // namespace blockview
