// A whole-book layout pass without a window and a text dump of its rows, for
// the line-dump tool, its golden test and the layout benchmark; and a small
// reader that makes a sample book from plain text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "blockview/BlockRenderer.h"

namespace blockview {

// Lays out every block from the top of the column (12 pixels, then each
// block at the next y); fills renderer.layouts, contentHeight (with the
// 20-pixel tail), leadInBlockId, and raises layoutGeneration.
void LayOutAllBlocks(CBlockRenderer& renderer);

// One line per laid-out row: block id, row top, x of the first atom (the
// row's left without atoms) and the row's text, separated by tabs (UTF-8).
std::string FormatLineDump(const std::vector<BlockLayout>& layouts);

// A book from plain text: blocks are separated by blank lines; a block whose
// first line starts with "# " is a chapter, "***" alone a scene break,
// "<!-- quillfern-page-break -->" alone a page break, anything else a text
// block with one version. The first block is selected.
BookData BookFromPlainText(std::u16string_view text);

}  // namespace blockview
