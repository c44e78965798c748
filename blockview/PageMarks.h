// The mapping of a page-division dry run onto the block view's rows: which
// typeset line of which page each row of visible text stands for, and the
// marks where a new printed page begins.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "blockview/BlockRenderer.h"
#include "blockview/PageDivisionRequest.h"

namespace blockview {

struct PageLine {
  uint32_t blockId = 0;
  int32_t pageNumber = 0;  // from 1
  double baseline = 0;     // points up from the page's bottom edge
  std::string text;        // UTF-8
};

struct PageImage {
  uint32_t blockId = 0;
  int32_t pageNumber = 0;
};

// One laid-out block as page division sees it: its id, whether it is a
// picture, and the indexes of its rows that hold visible text, in order.
struct BlockRowInfo {
  uint32_t blockId = 0;
  bool isPicture = false;
  std::vector<int32_t> textRows;
};

struct PageMarkList {
  std::vector<PageMark> marks;        // in layout order
  std::vector<uint32_t> mismatched;   // blocks whose row count differs from their typeset line count
};

// The lines and pictures a complete dry run placed, without the pieces set
// apart from their line (drop-cap letters and labels). The texts are moved
// out of `result`.
void TakePageDivisionLogs(DryRunResult& result, std::vector<PageLine>& lines, std::vector<PageImage>& images);

// Pairs the i-th row of visible text of every block with its i-th typeset
// line (rows beyond the last line take the last line's page; surplus lines
// place nothing) and marks each row, or picture block, that starts a page
// later than the last page marked.
PageMarkList BuildPageMarks(const std::vector<PageLine>& lines, const std::vector<PageImage>& images,
                            const std::vector<BlockRowInfo>& blocks);

}  // namespace blockview
