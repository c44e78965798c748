// Cutting a block text into typed sections for the opening planner.
#include "blockview/detail/MarkdownSections.h"

#include "model/ChapterHeadings.h"
#include "text/ExportText.h"
#include "text/InlineEmphasis.h"

namespace blockview::detail {

namespace {

// Walks the block text once, line by line, and appends typed items in source order. Two flags
// carry over between lines, one for an open code fence and one for a run of table rows, so that a
// fence or a table adds a single item at its first line. Blank lines add nothing but end a table.
std::u16string_view TrimBlanks(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t' || s.front() == u'\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t' || s.back() == u'\r')) s.remove_suffix(1);
  return s;
}

typeset::MarkdownItem Item(int32_t kind) {
  typeset::MarkdownItem item;
  item.kind = kind;
  return item;
}

// False for an empty string, so a line starting with ". " is not numbered, while "12. Rain" passes
// with "12".
bool IsDigits(std::u16string_view s) {
  if (s.empty()) return false;
  for (char16_t c : s)
    if (c < u'0' || c > u'9') return false;
  return true;
}

}  // namespace

std::vector<typeset::MarkdownItem> SplitBlockSections(std::u16string_view whole) {
  std::vector<typeset::MarkdownItem> items;
  const std::vector<std::u16string> lines = model::SplitTextLines(whole);
  bool inCode = false;
  bool inTable = false;
  for (const std::u16string& raw : lines) {
    const std::u16string_view line = TrimBlanks(raw);
    if (line.substr(0, 3) == u"```") {
      // Added at the opening fence, with none of the code's text; a fence left open swallows the
      // rest of the block.
      if (!inCode) items.push_back(Item(typeset::kItemCode));
      inCode = !inCode;
      inTable = false;
      continue;
    }
    if (inCode) continue;
    if (line.empty()) {
      inTable = false;
      continue;
    }
    typeset::MarkdownItem item;
    // Keeps the whole trimmed line, marks such as "# " or "- " included.
    item.text = text::NarrowUtf8(line);
    if (line.front() == u'|') {
      if (!inTable) items.push_back(Item(typeset::kItemTable));
      inTable = true;
      continue;
    }
    inTable = false;
    if (text::IsPageBreakMarker(line)) {
      item.kind = typeset::kItemPageBreak;
      item.text.clear();
    } else if (line.front() == u'#') {
      size_t level = 0;
      while (level < line.size() && line[level] == u'#') ++level;
      item.kind = typeset::kItemHeading;
      // Seven or more marks count as level 6, and no blank is needed after them.
      item.level = uint32_t(level > 6 ? 6 : level);
    } else if (line.front() == u'>') {
      item.kind = typeset::kItemQuote;
    } else if (line.size() > 1 && (line[0] == u'-' || line[0] == u'*' || line[0] == u'+') && line[1] == u' ') {
      item.kind = typeset::kItemBullet;
    } else if (const size_t dot = line.find(u". "); dot != std::u16string_view::npos && IsDigits(line.substr(0, dot))) {
      item.kind = typeset::kItemNumbered;
    }
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace blockview::detail
