// Tables on pages: a ruled grid of equal columns whose rows break over pages
// and repeat the header row, when the table has one, on every new page; a
// row taller than a page is itself split between pages.
#include <algorithm>

#include "text/ExportText.h"
#include "typeset/pages/BookPdfWriter.h"
#include "typeset/pages/PageSplits.h"
#include "typeset/pages/TableRows.h"

namespace typeset {

std::vector<TableCellLine> ComposeTableCell(BookPdfWriter& writer, const std::string& cellText, const RunStyle& style,
                                            double width) {
  std::vector<TableCellLine> entries;
  for (const std::string& hardLine : text::SplitLines(text::TableCellLines(cellText))) {
    const std::string trimmed = text::TrimAsciiSpace(hardLine);
    if (trimmed.empty()) {
      entries.emplace_back();
      continue;
    }
    ComposeOptions options;
    options.measure = width;
    options.alignment = kAlignLeft;
    options.collapseSpaces = true;
    options.breakOverwideWords = true;
    options.greedyBreaking = true;
    options.hyphenate = false;
    const std::vector<TextRun> runs = StyledTextRuns(trimmed, style).runs;
    std::shared_ptr<const ComposedParagraph> composed =
        writer.paragraphCache
            ? writer.paragraphCache->Find(writer.fontSet, *writer.shapingCache, runs, options)
            : std::make_shared<const ComposedParagraph>(
                  ComposeParagraph(*writer.fontSet, *writer.shapingCache, runs, options));
    writer.missingGlyphCount += composed->missingCount;
    writer.missingCodePoints.insert(composed->missingCodePoints.begin(), composed->missingCodePoints.end());
    for (size_t line = 0; line < composed->lines.size(); ++line) entries.push_back({composed, line});
  }
  if (entries.empty()) entries.emplace_back();
  return entries;
}

namespace {

// Draws the rows of one table placement at the writer's cursor.
class TableRowPainter {
 public:
  TableRowPainter(BookPdfWriter& writer, const std::vector<std::vector<std::vector<TableCellLine>>>& cells,
                  std::vector<double>& colX, double size, double lineHeight, double padX, double padY,
                  double ruleWidth)
      : writer_(writer), cells_(cells), colX_(colX), size_(size), lineHeight_(lineHeight), padX_(padX), padY_(padY),
        ruleWidth_(ruleWidth) {}

  void Draw(size_t row) { Draw(row, 0, LineCount(row)); }

  // Lines [from, to) of every cell of the row, as a row of their own.
  void Draw(size_t row, size_t from, size_t to) {
    const double top = writer_.cursorY;
    const double bottom = top - (double(to - from) * lineHeight_ + 2 * padY_);
    const size_t page = writer_.pages.size() - 1;
    for (double x : colX_) writer_.AddRuleOp(page, x, top, x, bottom, ruleWidth_);
    if (!writer_.marks.empty()) writer_.marks.back().pending = false;
    writer_.AddRuleOp(page, colX_.front(), top, colX_.back(), top, ruleWidth_);
    writer_.AddRuleOp(page, colX_.front(), bottom, colX_.back(), bottom, ruleWidth_);
    for (size_t j = 0; j < cells_[row].size(); ++j) {
      double baseline = top - padY_ - size_;
      const std::vector<TableCellLine>& entries = cells_[row][j];
      for (size_t k = from; k < std::min(to, entries.size()); ++k) {
        if (entries[k].paragraph)
          writer_.PlaceGlyphRuns(page, *entries[k].paragraph, entries[k].line, colX_[j] + padX_, baseline);
        baseline -= lineHeight_;
      }
    }
    writer_.cursorY = bottom;
  }

  size_t LineCount(size_t row) const {
    size_t lines = 1;
    for (const std::vector<TableCellLine>& entries : cells_[row]) lines = std::max(lines, entries.size());
    return lines;
  }

  // The lines of a row that fit between the cursor and the foot of the text
  // block, at most `limit`.
  size_t LinesThatFitHere(size_t limit) const {
    return LinesThatFit(writer_.cursorY - padY_, writer_.textBottomY + padY_, lineHeight_, limit);
  }

 private:
  BookPdfWriter& writer_;
  const std::vector<std::vector<std::vector<TableCellLine>>>& cells_;
  std::vector<double>& colX_;
  double size_, lineHeight_, padX_, padY_, ruleWidth_;
};

}  // namespace

void BookPdfWriter::PlaceTable(const std::vector<std::vector<std::string>>& rowsIn, double sizeIn, double spaceBefore,
                               double spaceAfter, bool headerRow, double inset) {
  if (pages.empty()) NewPage();
  std::vector<std::vector<std::string>> rows = rowsIn;
  size_t cols = 0;
  for (std::vector<std::string>& row : rows) {
    CapTableRow(row);
    cols = std::max(cols, row.size());
  }
  if (cols == 0) return;
  for (std::vector<std::string>& row : rows) row.resize(cols);

  const double keepStart = keepGroup ? keepGroup->cursorY : cursorY;
  cursorY -= spaceBefore;
  const double s = std::max(sizeIn, 6.0);
  const double lineHeight = std::max(setup.leading, 1.0) * s;
  const double padX = std::max(0.28 * s, 3.0);
  const double padY = std::max(0.24 * s, 2.0);
  const double ruleWidth = std::max(0.06 * s, 0.6);
  inset = std::clamp(inset, 0.0, TextWidth() / 2);
  const double columnWidth = (TextWidth() - inset) / double(cols);
  std::vector<double> colX(cols + 1, marginLeft + inset);
  for (size_t i = 1; i <= cols; ++i) colX[i] = colX[i - 1] + columnWidth;
  const double cellWidth = std::max(columnWidth - 2 * padX, 20.0);

  RunStyle header;
  header.fontStyle = kStyleBold;
  header.size = s;
  RunStyle body = header;
  body.fontStyle = kStyleRegular;
  std::vector<std::vector<std::vector<TableCellLine>>> cells(rows.size());
  std::vector<double> heights(rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    size_t lines = 1;
    for (const std::string& cell : rows[r]) {
      cells[r].push_back(ComposeTableCell(*this, cell, r == 0 && headerRow ? header : body, cellWidth));
      lines = std::max(lines, cells[r].back().size());
    }
    heights[r] = double(lines) * lineHeight + 2 * padY;
  }

  const double full = std::max(pageHeight - marginTop - marginBottom, 72.0);
  // A header taller than half a page is not repeated: it would leave too
  // little room on each page for the rows under it.
  const bool repeatHeader = headerRow && rows.size() >= 2 && heights[0] <= full / 2;
  std::vector<size_t> breaks;
  if (setup.keepLinesTogether)
    breaks = SplitRowsOverPages(heights, repeatHeader, cursorY - textBottomY, full, LastPageHasContent(),
                                keepStart - textBottomY, full);
  TableRowPainter painter(*this, cells, colX, s, lineHeight, padX, padY, ruleWidth);
  const auto newPage = [&](size_t row) {
    const double before = marginLeft;
    NewPage();
    for (double& x : colX) x += marginLeft - before;
    if (setup.keepLinesTogether && repeatHeader && row > 0) painter.Draw(0);
  };
  const double headerAbove = setup.keepLinesTogether && repeatHeader ? heights[0] : 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const size_t lines = painter.LineCount(i);
    // A row taller than a page starts where at least one of its lines fits
    // and runs on over as many pages as it needs, its cells continuing line
    // for line; any other row that does not fit here starts a new page.
    const bool fitsOnAPage = heights[i] <= full - (i > 0 ? headerAbove : 0);
    if (std::find(breaks.begin(), breaks.end(), i) != breaks.end() ||
        (textBottomY > cursorY - heights[i] && (fitsOnAPage || painter.LinesThatFitHere(lines) == 0)))
      newPage(i);
    for (size_t from = 0; from < lines;) {
      const double rest = double(lines - from) * lineHeight + 2 * padY;
      const size_t to =
          textBottomY > cursorY - rest ? from + std::max<size_t>(painter.LinesThatFitHere(lines - from), 1) : lines;
      painter.Draw(i, from, to);
      from = to;
      if (from < lines) newPage(i);
    }
  }
  cursorY -= spaceAfter;
}

}  // namespace typeset
