// Page breaks of paragraphs and tables, with the orphan and widow limits.
#include "typeset/pages/PageSplits.h"

#include <algorithm>
#include <numeric>

namespace typeset {

// Repeated subtraction follows the way PlaceParagraph lowers its cursor, so both round alike and
// agree on the last line. A line ending exactly on `bottom` fits.
size_t LinesThatFit(double top, double bottom, double lineHeight, size_t limit) {
  size_t count = 0;
  double y = top;
  while (count < limit) {
    y -= lineHeight;
    if (y < bottom) break;
    ++count;
  }
  return count;
}

std::vector<size_t> SplitLinesOverPages(size_t n, size_t here, size_t perPage, bool hasContent, size_t minFirst,
                                        size_t minLast) {
  // A zero perPage must stop here, as the loop below would never use up the remaining lines.
  if (n < 2 || n <= here || perPage == 0) return {};
  size_t remaining = n, room = here;
  bool mayMove = hasContent, started = false;
  std::vector<size_t> pieces;
  while (remaining > room) {
    size_t piece = room;
    if (!started) {
      // Holds back minLast lines for the next page: 10 lines with room for 9 and minLast 2 give a
      // first piece of 8, not 9.
      const size_t k = remaining > minLast ? std::min(remaining - minLast, room) : 0;
      // Too few lines for the foot of this page: move the paragraph when the
      // page already has content, else break where the page ends.
      piece = k >= minFirst ? k : mayMove ? 0 : room;
    }
    pieces.push_back(piece);
    remaining -= piece;
    started = started || piece > 0;
    room = perPage;
    // The paragraph may move only once; on the next page it must break even if the limits cannot
    // be met.
    mayMove = false;
  }
  pieces.push_back(remaining);

  // Widow rule: the last piece borrows lines from the one before it.
  if (pieces.size() >= 2 && pieces.back() < minLast) {
    size_t& last = pieces.back();
    size_t& secondLast = pieces[pieces.size() - 2];
    const bool nothingBefore = std::all_of(pieces.begin(), pieces.end() - 2, [](size_t p) { return p == 0; });
    // If the piece before the last is the paragraph's first, it must still satisfy minFirst after
    // lending lines.
    const size_t keep = nothingBefore ? minFirst : 2;
    // The conditionals guard the unsigned subtractions. Pieces 10, 10, 1 with minLast 2 become 10,
    // 9, 2, giving breaks 10 and 19.
    const size_t move = std::min({minLast - last, secondLast > keep ? secondLast - keep : 0,
                                  perPage > last ? perPage - last : 0});
    secondLast -= move;
    last += move;
  }
  std::vector<size_t> breaks;
  size_t sum = 0;
  // Breaks are running sums without the last piece; a leading piece of 0 yields break 0, the move
  // to the next page.
  for (size_t i = 0; i + 1 < pieces.size(); ++i) breaks.push_back(sum += pieces[i]);
  return breaks;
}

std::vector<size_t> SplitRowsOverPages(const std::vector<double>& heights, bool header, double here, double full,
                                       bool hasContent, double atStart, double fullForMove) {
  const size_t count = heights.size();
  const double total = std::accumulate(heights.begin(), heights.end(), 0.0);
  if (count == 0 || here >= total) return {};
  // The whole table moves only if it fits an empty page and at most a quarter of the text block is
  // left, 150 of 600 points.
  if (hasContent && full >= total && 0.25 * fullForMove >= atStart) return {0};

  const size_t first = header && count >= 2 ? 1 : 0;
  const double h0 = first ? heights[0] : 0;
  const size_t minFirst = std::min<size_t>(count - first, 2);
  const auto rowsFitting = [&](double space, size_t from) {
    size_t rows = 0;
    double sum = 0;
    for (size_t i = from; i < count && sum + heights[i] <= space; ++i, ++rows) sum += heights[i];
    return rows;
  };

  std::vector<size_t> breaks, pieces;
  size_t piece = here < h0 ? 0 : rowsFitting(here - h0, first);
  if (piece < minFirst) {
    if (hasContent) {
      breaks.push_back(0);
      piece = rowsFitting(full - h0, first);
    } else {
      piece = rowsFitting(std::max(here - h0, 0.0), first);
    }
    // At least one row is placed even when it is taller than the page, so planning always
    // advances.
    if (first < count) piece = std::max<size_t>(piece, 1);
  }
  pieces.push_back(piece);
  for (size_t p = first + piece; p < count; p += piece) {
    breaks.push_back(p);
    piece = std::max<size_t>(rowsFitting(full - h0, p), 1);
    pieces.push_back(piece);
  }

  // Widow rule: a short last piece takes the row before it along.
  if (pieces.size() >= 2 && pieces.back() < minFirst && !breaks.empty()) {
    // With two pieces the earlier one is the table's start and keeps minFirst rows; a later piece
    // may shrink to one.
    const size_t keep = pieces.size() == 2 ? minFirst : 1;
    const size_t b = breaks.back();
    // The borrowed row must fit with the last piece under the repeated header. Six 100-point rows
    // without a header, on 500-point pages, break at 4 instead of 5.
    if (b > 0 && pieces[pieces.size() - 2] > keep &&
        std::accumulate(heights.begin() + ptrdiff_t(b - 1), heights.end(), 0.0) <= full - h0) {
      breaks.back() = b - 1;
    }
  }
  return breaks;
}

}  // namespace typeset
