// Page-division marks from a dry run's line and picture logs.
#include "blockview/PageMarks.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace blockview {

namespace {

// Turns the logs of a dry run into page marks in two steps. TakePageDivisionLogs lifts the lines
// and pictures out of the result; BuildPageMarks then groups the lines by block, sorts them into
// reading order and walks the laid-out blocks, pairing rows with lines. The last page marked is
// carried through that walk, so blocks must come in layout order and page numbers in the marks
// only rise.
struct TypesetLine {
  int32_t page = 0;
  double baseline = 0;
};

bool HasVisibleText(const std::string& text) {
  return text.find_first_not_of(" \t\n\r") != std::string::npos;
}

}  // namespace

void TakePageDivisionLogs(DryRunResult& result, std::vector<PageLine>& lines, std::vector<PageImage>& images) {
  lines.clear();
  images.clear();
  lines.reserve(result.lineLog.size());
  for (typeset::TextSpanRecord& span : result.lineLog) {
    if (span.dropCap || span.label) continue;
    lines.push_back({uint32_t(span.blockId), int32_t(span.pageNumber), span.baselineY, std::move(span.text)});
  }
  images.reserve(result.imageLog.size());
  for (const typeset::PicturePlacement& picture : result.imageLog)
    images.push_back({uint32_t(picture.blockId), int32_t(picture.pageNumber)});
}

PageMarkList BuildPageMarks(const std::vector<PageLine>& lines, const std::vector<PageImage>& images,
                            const std::vector<BlockRowInfo>& blocks) {
  std::unordered_map<uint32_t, std::vector<TypesetLine>> linesByBlock;
  for (const PageLine& line : lines)
    if (HasVisibleText(line.text)) linesByBlock[line.blockId].push_back({line.pageNumber, line.baseline});
  for (auto& [id, list] : linesByBlock) {
    std::stable_sort(list.begin(), list.end(), [](const TypesetLine& a, const TypesetLine& b) {
      // Baselines grow upwards, so on one page a line at 700 comes before one at 680.
      return a.page != b.page ? a.page < b.page : a.baseline > b.baseline;
    });
    // Pieces of one typeset line share its baseline: keep one entry per line.
    std::vector<TypesetLine> merged;
    for (const TypesetLine& line : list) {
      if (!merged.empty() && merged.back().page == line.page && std::fabs(merged.back().baseline - line.baseline) < 0.01)
        continue;
      merged.push_back(line);
    }
    list = std::move(merged);
  }
  std::unordered_map<uint32_t, int32_t> picturePages;
  // A block with several logged pictures keeps the page of the first.
  for (const PageImage& image : images) picturePages.try_emplace(image.blockId, image.pageNumber);

  PageMarkList result;
  int32_t last = 0;
  const auto mark = [&](uint32_t blockId, int32_t row, int32_t page) {
    // Rows on a page already marked add nothing, and since last starts at 0 a page number of 0 is
    // never marked.
    if (page <= last) return;
    // The flag tells of a skipped page: going from 3 to 5 sets it, from 3 to 4 does not, and the
    // first mark never has it.
    result.marks.push_back({blockId, row, page, last > 0 && page > last + 1});
    last = page;
  };
  const auto linesOf = [&](const BlockRowInfo& block) -> const std::vector<TypesetLine>* {
    const auto found = linesByBlock.find(block.blockId);
    return found == linesByBlock.end() || found->second.empty() ? nullptr : &found->second;
  };
  for (size_t k = 0; k < blocks.size(); ++k) {
    const BlockRowInfo& block = blocks[k];
    if (block.isPicture) {
      const auto found = picturePages.find(block.blockId);
      if (found != picturePages.end()) mark(block.blockId, -1, found->second);
      continue;
    }
    const std::vector<TypesetLine>* own = linesOf(block);
    if (!own) continue;
    if (block.textRows.empty()) {
      result.mismatched.push_back(block.blockId);
      continue;
    }
    // The printed lines of the blocks after it that show no rows of their
    // own (the rest of a cut paragraph, which its rows hold) are its lines.
    std::vector<TypesetLine> typeset = *own;
    // With 5 rows and 3 lines of its own, a block followed by a rowless one with 2 lines pairs all
    // 5. Advancing k also keeps the absorbed block from being reported as mismatched.
    while (k + 1 < blocks.size() && !blocks[k + 1].isPicture && blocks[k + 1].textRows.empty() && linesOf(blocks[k + 1])) {
      const auto* more = linesOf(blocks[++k]);
      typeset.insert(typeset.end(), more->begin(), more->end());
    }
    if (typeset.size() != block.textRows.size()) result.mismatched.push_back(block.blockId);
    for (size_t i = 0; i < block.textRows.size(); ++i) {
      const int32_t page = typeset[std::min(i, typeset.size() - 1)].page;
      mark(block.blockId, i == 0 ? -1 : block.textRows[i], page);
    }
  }
  return result;
}

}  // namespace blockview
