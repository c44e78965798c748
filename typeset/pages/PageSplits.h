// Planning where a paragraph's lines or a table's rows break across pages.
// A break position is the index of the first line (row) on a new page; a
// list holding just 0 sends everything to the next page.
#pragma once

#include <cstddef>
#include <vector>

namespace typeset {

// Lines of `lineHeight` that fit from `top` down to `bottom` (y upward), at
// most `limit`; the height is taken off line by line.
size_t LinesThatFit(double top, double bottom, double lineHeight, size_t limit);

// Breaks for `n` lines when `here` fit on this page and `perPage` on each
// later one, keeping at least `minFirst` lines at the foot of a page and
// `minLast` at the head of the next. With `hasContent` the whole paragraph
// may move to the next page instead. A paragraph that fits here, or of one
// line, is not broken.
std::vector<size_t> SplitLinesOverPages(size_t n, size_t here, size_t perPage, bool hasContent, size_t minFirst,
                                        size_t minLast);

// Breaks for table rows of the given heights (points): `header` repeats row 0
// on every page; `here` is the room on this page, `full` on an empty page;
// `atStart` is the room below the start of the current keep group and
// `fullForMove` the text-block height the move rule compares it with.
std::vector<size_t> SplitRowsOverPages(const std::vector<double>& heights, bool header, double here, double full,
                                       bool hasContent, double atStart, double fullForMove);

}  // namespace typeset
