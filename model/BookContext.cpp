// The texts around a block that prompts take as context: earlier summaries
// and lore, neighbouring paragraphs, and the range a summary covers.
#include "model/BookData.h"
#include "text/JoinText.h"

namespace {

// The live text, or null when the live index points at no version (unlike
// LiveVersion, which falls back to the last one).
const std::u16string* LiveText(const BookBlock& block) {
  // Also catches a block without versions, since no index is below a size of zero.
  if (block.liveIndex >= block.versions.size()) return nullptr;
  return &block.versions[block.liveIndex].text.str();
}

bool HasText(const BookBlock& block) {
  const std::u16string* text = LiveText(block);
  return text && !text->empty();
}

}  // namespace

std::vector<std::u16string> BookData::CollectBlockTextsBefore(uint32_t blockId, uint32_t kind, int32_t limit) const {
  std::vector<std::u16string> texts;
  const int index = IndexOfBlock(blockId);
  // Picture blocks are refused as a kind; the block itself may be of any kind.
  if (index < 0 || kind == kBlockPicture) return texts;
  for (int i = 0; i < index; ++i) {
    const BookBlock& block = blocks[i];
    if (block.kind == kind && HasText(block)) texts.push_back(*LiveText(block));
  }
  // Drops from the front, so the nearest texts remain: with five texts and a limit of 2, the first
  // three go. A limit of 0 or less keeps them all.
  if (limit > 0 && texts.size() > static_cast<size_t>(limit)) texts.erase(texts.begin(), texts.end() - limit);
  return texts;
}

std::vector<std::u16string> BookData::CollectPreviousParagraphTexts(uint32_t blockId, int32_t count) const {
  std::vector<std::u16string> texts;
  const int index = IndexOfBlock(blockId);
  if (count <= 0 || index < 0) return texts;
  // Walks backwards so that the nearest blocks fill the count first; blocks passed over do not use
  // it up.
  for (int i = index - 1; i >= 0 && texts.size() < static_cast<size_t>(count); --i) {
    if (blocks[i].kind == kBlockText && HasText(blocks[i])) texts.push_back(*LiveText(blocks[i]));
  }
  // Turns the texts back into book order: for A, B, C before the block and a count of 2, the loop
  // gathers C, B and the result is B, C.
  return {texts.rbegin(), texts.rend()};
}

std::vector<std::u16string> BookData::CollectFollowingParagraphTexts(uint32_t blockId, int32_t count) const {
  std::vector<std::u16string> texts;
  const int index = IndexOfBlock(blockId);
  if (count <= 0 || index < 0) return texts;
  // The index was checked above to be 0 or more, so the cast keeps its value. For the last block
  // the loop does not run.
  for (size_t i = static_cast<size_t>(index) + 1; i < blocks.size() && texts.size() < static_cast<size_t>(count); ++i) {
    if (blocks[i].kind == kBlockText && HasText(blocks[i])) texts.push_back(*LiveText(blocks[i]));
  }
  return texts;
}

std::u16string BookData::GetSummaryRangeText(uint32_t blockId) const {
  const int index = IndexOfBlock(blockId);
  if (index < 0 || blocks[index].kind != kBlockSummary) return {};
  // Steps back until the block before start is a summary or the book begins. For the kinds 0, 1,
  // 0, 2, 0, 1 and the last block, start goes from 5 to 2, and the texts at 2 and 4 are joined;
  // the lore block at 3 is passed over.
  int start = index;
  while (start > 0 && blocks[start - 1].kind != kBlockSummary) --start;
  std::vector<std::u16string> texts;
  for (int i = start; i < index; ++i) {
    if (blocks[i].kind == kBlockText && HasText(blocks[i])) texts.push_back(*LiveText(blocks[i]));
  }
  return text::JoinWithBlankLines(texts);
}
