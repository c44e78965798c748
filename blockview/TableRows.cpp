// Markdown tables of a block: column widths fitted to the column, cells
// wrapped inside their columns (and broken where they hold a line break) and
// aligned, one row per table line.
#include <algorithm>

#include "blockview/TableColumns.h"
#include "blockview/detail/ParagraphBreaker.h"

namespace blockview {

namespace {

constexpr int32_t kMinColumn = 28;
constexpr int32_t kCellInsetX = 7;
constexpr int32_t kCellInsetY = 3;
constexpr int32_t kMinUsable = 8;

}  // namespace

std::vector<int32_t> FitTableColumns(const std::vector<int32_t>& natural, const std::vector<int32_t>& longest,
                                     int32_t W) {
  // With natural widths 20, 100 and 400, longest words 20, 60 and 80 and W = 300, the columns want
  // 34, 114 and 414. The first share of 100 fixes 34, the next of 133 fixes 114, and the last
  // column gets the 152 left.
  const int32_t columns = int32_t(natural.size());
  std::vector<int32_t> colWidth(columns);
  int64_t total = 0;
  for (int32_t c = 0; c < columns; ++c) total += colWidth[c] = std::max(kMinColumn, 2 * kCellInsetX + natural[c]);
  if (total <= W) return colWidth;
  int64_t widthLeft = W;
  int32_t columnsLeft = columns;
  std::vector<bool> fixed(columns, false);
  // Columns no wider than an even share of what is left keep their width;
  // the pass repeats until it fixes nothing.
  while (columnsLeft > 0) {
    // The share holds for a whole pass. Fixing columns narrower than it raises the next share, so
    // a column refused now may fit later.
    const int64_t share = widthLeft / std::max(1, columnsLeft);
    bool any = false;
    for (int32_t c = 0; c < columns; ++c) {
      if (fixed[c] || colWidth[c] > share) continue;
      fixed[c] = true;
      any = true;
      widthLeft -= colWidth[c];
      --columnsLeft;
    }
    if (!any) break;
  }
  int64_t S = 0;
  for (int32_t c = 0; c < columns; ++c)
    if (!fixed[c]) S += colWidth[c];
  // Nothing is left to shrink, and S divides below.
  if (S < 1) return colWidth;
  for (int32_t c = 0; c < columns; ++c) {
    if (fixed[c]) continue;
    const int64_t proportional = widthLeft < 1 ? 0 : widthLeft * colWidth[c] / S;
    const int32_t word = c < int32_t(longest.size()) ? longest[c] : 0;
    // The word's floor is capped so that one long word can't take the table: at W = 300 a word of
    // 200 wants 214 but gets 150, and then sticks out of its column.
    const int32_t floor = std::max(kMinColumn, std::min(std::max(kMinColumn, W / 2), 2 * kCellInsetX + word));
    colWidth[c] = int32_t(std::max<int64_t>(proportional, floor));
  }
  return colWidth;
}

namespace detail {

// Needs at least one run in lines[first]. Appends finished rows to b.rows, moves b.y below them
// and returns the index of the last source line used, so the caller goes on after it.
size_t LayoutTableRows(ParagraphBreaker& b, const std::vector<SourceLine>& lines, size_t first) {
  CBlockRenderer& r = b.renderer;
  r.EnsureStyleFonts();
  const int32_t table = lines[first].runs.front().table;
  size_t last = first;
  while (last + 1 < lines.size() && !lines[last + 1].runs.empty() && lines[last + 1].runs.front().table == table) ++last;

  // Starting at 1 keeps the clamp in columnOf valid even when no run gives a column count.
  int32_t columns = 1;
  for (size_t li = first; li <= last; ++li)
    for (const InlineRun& run : lines[li].runs) columns = std::max(columns, run.columnCount);
  std::vector<uint8_t> alignment(columns, 0);
  auto columnOf = [&](const InlineRun& run) { return std::clamp(run.column, 0, columns - 1); };
  for (size_t li = first; li <= last; ++li)
    for (const InlineRun& run : lines[li].runs)
      if (run.column >= 0 && run.column < columns) alignment[run.column] = run.alignment;

  // Cell lines are all one body row high, whatever font their runs use, so lines of neighbouring
  // cells stay level.
  const int32_t L = r.RowHeightForFont(r.bodyFont.get());
  auto fontOf = [&](const InlineRun& run) -> const ScreenFont* {
    if (run.code) return r.codeFont.get();
    if (run.bold && run.italic) return r.boldItalicFont.get();
    if (run.bold) return r.boldFont.get();
    if (run.italic) return r.italicFont.get();
    return r.bodyFont.get();
  };

  // Widths of every run, natural column widths and longest words.
  std::vector<std::vector<int32_t>> widths(last - first + 1);
  std::vector<int32_t> natural(columns, 0), longest(columns, 0);
  for (size_t li = first; li <= last; ++li) {
    std::vector<int32_t> cell(columns, 0);
    // Spaces (kind 2) before a cell line's first word are not measured, because placement drops
    // them too.
    std::vector<bool> started(columns, false);
    for (const InlineRun& run : lines[li].runs) {
      const int32_t w = fontOf(run)->TextExtent(run.text);
      // Stored before the break test so that widths keeps one entry per run; placement reads it by
      // run index.
      widths[li - first].push_back(w);
      const int32_t c = columnOf(run);
      if (run.cellBreak) {
        // A break ends one line of the cell, so the natural width is that of its widest line and
        // not the sum of them.
        natural[c] = std::max(natural[c], cell[c]);
        cell[c] = 0;
        started[c] = false;
        continue;
      }
      if (run.kind != 2) {
        started[c] = true;
        longest[c] = std::max(longest[c], w);
      }
      if (run.kind != 2 || started[c]) cell[c] += w;
    }
    for (int32_t c = 0; c < columns; ++c) natural[c] = std::max(natural[c], cell[c]);
  }
  const std::vector<int32_t> colWidth = FitTableColumns(natural, longest, b.width);
  int64_t total = 0;
  for (int32_t w : colWidth) total += w;
  std::vector<int32_t> edges(columns + 1, b.x0);
  for (int32_t c = 0; c < columns; ++c) edges[c + 1] = edges[c] + colWidth[c];

  for (size_t li = first; li <= last; ++li) {
    const auto& runs = lines[li].runs;
    struct Placed {
      size_t run;
      int32_t line;
      int32_t x;
    };
    std::vector<Placed> placed;
    // Holds the width used on each line of each cell. Starting with one line gives an empty cell a
    // line's height too.
    std::vector<std::vector<int32_t>> cellLines(columns, std::vector<int32_t>(1, 0));
    for (size_t k = 0; k < runs.size(); ++k) {
      const int32_t c = columnOf(runs[k]);
      const int32_t usable = std::max(kMinUsable, colWidth[c] - 2 * kCellInsetX);
      const int32_t w = widths[li - first][k];
      auto& cl = cellLines[c];
      if (runs[k].cellBreak) {
        cl.push_back(0);
        continue;
      }
      // Wraps only when the line already holds something, so an overwide word stands alone on its
      // line rather than leaving an empty one above it. With 100 usable and 70 used, a word of 40
      // starts a new line.
      if (runs[k].kind != 2 && cl.back() + w > usable && cl.back() > 0) cl.push_back(0);
      if (runs[k].kind == 2 && cl.back() == 0) continue;
      // Only the position within the line is known here; alignment has to wait until the line's
      // full width is.
      placed.push_back({k, int32_t(cl.size() - 1), cl.back()});
      cl.back() += w;
    }
    size_t most = 1;
    for (const auto& cl : cellLines) most = std::max(most, cl.size());
    const int32_t H = int32_t(most) * L + 2 * kCellInsetY;
    LayoutLine row;
    bool header = false;
    for (const Placed& p : placed) {
      const InlineRun& run = runs[p.run];
      const int32_t c = columnOf(run);
      const int32_t usable = std::max(kMinUsable, colWidth[c] - 2 * kCellInsetX);
      // Negative when a word is wider than the cell; the offset then stays 0 and the text starts
      // at the left inset.
      const int32_t free = usable - cellLines[c][p.line];
      // Alignment 1 centres, 2 sets to the right and anything else to the left.
      const int32_t offset = alignment[c] == 1 ? std::max(0, free / 2) : alignment[c] == 2 ? std::max(0, free) : 0;
      LineAtom atom;
      atom.text = run.text;
      atom.kind = run.kind;
      atom.bold = run.bold;
      atom.italic = run.italic;
      atom.code = run.code;
      atom.strike = run.strike;
      atom.diffStatus = run.diffStatus;
      atom.rectangle.left = edges[c] + kCellInsetX + offset + p.x;
      atom.rectangle.top = b.y + kCellInsetY + p.line * L;
      atom.rectangle.right = atom.rectangle.left + widths[li - first][p.run];
      atom.rectangle.bottom = atom.rectangle.top + L;
      row.atoms.push_back(std::move(atom));
    }
    for (const InlineRun& run : runs) header = header || run.header;
    row.rectangle = {b.x0, b.y, b.x0 + int32_t(total), b.y + H};
    row.lineHeight = H;
    row.tableRow = 1;
    row.tableHeaderRow = header ? 1 : 0;
    row.firstTableRow = li == first ? 1 : 0;
    row.lastTableRow = li == last ? 1 : 0;
    row.columnEdges = edges;
    row.paragraphEnd = lines[li].endedByBreak ? 1 : 0;
    b.rows.push_back(std::move(row));
    b.y += H;
  }

  // The rows above were pushed without going through the breaker's current row, so its style,
  // indent and position are reset for the text after the table.
  b.currentStyle = 0;
  b.hangingIndent = 0;
  b.FreshRow();
  b.currentX = b.x0;
  b.rowHasContent = false;
  return last;
}

}  // namespace detail

}  // namespace blockview
