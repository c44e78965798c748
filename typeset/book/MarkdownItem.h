// One typed item of a body block's Markdown text, as the book driver, the
// paragraph openings and the export writers read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace typeset {

enum MarkdownItemKind : int32_t {
  kItemHeading = 0,
  kItemParagraph = 1,
  kItemBullet = 2,
  kItemNumbered = 3,
  kItemQuote = 4,
  kItemCode = 5,
  kItemTable = 6,
  kItemPageBreak = 7,
};

struct MarkdownItem {
  int32_t kind = kItemParagraph;  // MarkdownItemKind
  uint32_t level = 0;             // a heading's level, 1 to 6; 0 otherwise
  uint32_t number = 0;            // a numbered item's number; 0 otherwise
  bool onTitlePage = false;       // follows a title-page marker with no page break since
  // The quotations the item stands in: 1 for a quotation or a table inside
  // one, 2 for a quotation inside a quotation; 0 outside any.
  uint32_t quoteDepth = 0;
  std::string text;  // UTF-8 inline Markdown; empty for tables and page breaks
  // A table's rows, each a list of cells in inline Markdown; the first is
  // the header when `headerRow` is set.
  std::vector<std::vector<std::string>> rows;
  bool headerRow = true;  // false: the source marked no header row
  friend bool operator==(const MarkdownItem&, const MarkdownItem&) = default;
};

}  // namespace typeset
