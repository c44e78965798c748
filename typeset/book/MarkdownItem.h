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
  std::string text;               // UTF-8; empty for tables and page breaks
  std::vector<std::vector<std::string>> rows;  // a table's rows, header first
  friend bool operator==(const MarkdownItem&, const MarkdownItem&) = default;
};

}  // namespace typeset
