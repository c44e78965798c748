// The full layout pass, the row dump and the sample-book reader.
#include "blockview/LineDump.h"

#include "model/ChapterHeadings.h"
#include "text/ExportText.h"
#include "text/InlineEmphasis.h"

namespace blockview {

// Turns plain text into a book, stacks the book's blocks down one column and prints the resulting
// rows as text. BookFromPlainText supplies the blocks, LayOutAllBlocks leaves their positions in
// renderer.layouts, and FormatLineDump reads such a list, so the layout pass must come before the
// dump. Without a book the pass still sets a content height of 32.
void LayOutAllBlocks(CBlockRenderer& renderer) {
  renderer.RecycleLayouts();
  renderer.leadInBlockId = renderer.FindLeadInBlock();
  int32_t y = 12;
  if (renderer.book) {
    renderer.layouts.reserve(renderer.book->blocks.size());
    for (size_t i = 0; i < renderer.book->blocks.size(); ++i) {
      BlockLayout layout;
      int32_t next = y;
      // A refused block leaves y alone and adds no entry, so an index into layouts may not match
      // the one into book->blocks.
      if (!renderer.LayoutBlock(i, y, layout, next)) continue;
      renderer.layouts.push_back(std::move(layout));
      y = next;
    }
  }
  renderer.DropSpareRows();
  renderer.contentHeight = y + 20;
  renderer.firstDirtyIndex = size_t(-1);
  ++renderer.layoutGeneration;
}

std::string FormatLineDump(const std::vector<BlockLayout>& layouts) {
  std::string out;
  for (const BlockLayout& layout : layouts) {
    for (const LayoutLine& row : layout.rows) {
      std::u16string rowText;
      for (const LineAtom& atom : row.atoms) rowText += atom.text;
      const int32_t x = row.atoms.empty() ? row.rectangle.left : row.atoms.front().rectangle.left;
      out += std::to_string(layout.blockId) + '\t' + std::to_string(row.rectangle.top) + '\t' + std::to_string(x) +
             '\t' + text::NarrowUtf8(rowText) + '\n';
    }
  }
  return out;
}

BookData BookFromPlainText(std::u16string_view whole) {
  BookData book;
  std::vector<std::u16string> blocks(1);
  for (const std::u16string& line : model::SplitTextLines(whole)) {
    if (text::TrimLineWhitespace(line).empty()) {
      // Several blank lines in a row open only one new block: "a", two blank lines, "b" gives two
      // blocks.
      if (!blocks.back().empty()) blocks.emplace_back();
      continue;
    }
    if (!blocks.back().empty()) blocks.back() += u'\n';
    blocks.back() += line;
  }
  // Trailing blank lines, or a text with nothing but blanks, leave an empty last block.
  if (blocks.back().empty()) blocks.pop_back();
  uint32_t nextId = 1;
  for (const std::u16string& body : blocks) {
    BookBlock block;
    block.id = nextId;
    BlockVersion version;
    // Block and version share one number, counted from 1.
    version.id = nextId++;
    if (body.starts_with(u"# ")) {
      block.structure = kStructureChapter;
    } else if (body == u"***") {
      block.structure = kStructureSceneBreak;
    } else if (text::IsPageBreakMarker(body)) {
      block.structure = kStructurePageBreak;
    }
    version.SetText(body);
    block.versions.push_back(std::move(version));
    book.blocks.push_back(std::move(block));
  }
  if (!book.blocks.empty()) book.selectedBlockId = book.blocks.front().id;
  return book;
}

}  // namespace blockview
