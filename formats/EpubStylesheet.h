// The one CSS file of an EPUB ("quillfern.css"), made from the e-book's book
// style and the drop-cap images the chapters use. Sizes are em of a 12-point
// body, so the sheet follows the reader's font size.
#pragma once

#include <string>
#include <vector>

#include "typeset/style/BookStyle.h"

namespace formats {

struct DropCapStyleEntry {
  std::string className;  // e.g. "dc-0041"
  double widthEm = 0;     // the image's width when it is 3.42 em high
};

// The stylesheet text (UTF-8, every rule ending in a line feed).
std::string MakeEpubStylesheet(const typeset::BookStyle& style, const std::vector<DropCapStyleEntry>& dropCaps);

}  // namespace formats
