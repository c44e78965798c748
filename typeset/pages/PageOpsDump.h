// A readable listing of the composer's pages: one line per page operation,
// with the text of every glyph run as a PDF reader would extract it.
#pragma once

#include <cstddef>
#include <string>

#include "typeset/pages/BookPdfWriter.h"

namespace typeset {

// The text a run's glyphs stand for (the Type0 glyph texts and the WinAnsi
// characters), as UTF-8.
std::string TextOfRun(const BookPdfWriter& writer, const TextRunOp& run);

// "page N (recto|verso[, blank])" followed by one indented line per op:
//   text x y /Font size "..."; rule x1 y1 x2 y2 width w; picture n x y w x h;
//   save; restore. Numbers with two decimals.
std::string DescribePage(const BookPdfWriter& writer, size_t pageIndex);

// DescribePage of every page.
std::string DescribePages(const BookPdfWriter& writer);

}  // namespace typeset
