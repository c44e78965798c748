// Find next across the blocks, the scroll to a match and the replacement's
// scope and message.
#include "blockview/BlockFind.h"

#include <algorithm>

#include "blockview/BlockRenderer.h"
#include "text/ExportText.h"

namespace blockview {

namespace {

// Bottom margin kept below a match scrolled into view from below.
constexpr int32_t kMatchBottomMargin = 42;

// Decimal digits are ASCII, so widening each char to one UTF-16 unit gives the same text.
std::u16string Number(uint32_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

void AcceptFindDialog(BlockFindState& state, std::u16string_view find, bool matchCase) {
  state.findText = text::TrimLineWhitespace(find);
  state.matchCase = matchCase;
}

void AcceptReplaceDialog(BlockFindState& state, std::u16string_view find, std::u16string_view replacement,
                         bool matchCase, bool wholeWord) {
  AcceptFindDialog(state, find, matchCase);
  state.replaceText = std::u16string(replacement);
  state.wholeWord = wholeWord;
}

std::optional<BlockMatch> FindNextInBlocks(const CBlockRenderer& renderer, const BookData& book,
                                           const BlockFindState& state, bool restart) {
  // Besides having nothing to search, an empty book has to stop here because the loop below takes
  // the remainder by the block count.
  if (state.findText.empty() || book.blocks.empty()) return std::nullopt;
  const size_t count = book.blocks.size();
  // Id 0 stands for no block, so it is turned away before the scan. An id whose block has since
  // been removed gives no value either, and the callers below fall back.
  auto indexOf = [&](uint32_t id) -> std::optional<size_t> {
    if (id == 0) return std::nullopt;
    for (size_t i = 0; i < count; ++i)
      if (book.blocks[i].id == id) return i;
    return std::nullopt;
  };

  size_t startIndex = indexOf(book.selectedBlockId).value_or(0);
  size_t startOffset = 0;
  if (!restart) {
    if (const auto last = indexOf(state.lastMatchBlockId)) {
      startIndex = *last;
      // The search resumes past the last match: position 10 with length 4 gives offset 14. A zero
      // length still advances by one unit, to 11, so the same place is not found forever. A
      // negative position means no recorded place and starts at 0.
      startOffset = state.lastMatchPos < 0
                        ? 0
                        : size_t(state.lastMatchPos + std::max<int64_t>(1, state.lastMatchLength));
    }
  }

  // The remainder wraps the walk around the book: with four blocks and a start at index 2 the
  // order is 2, 3, 0, 1. Only the first of them uses the start offset.
  for (size_t i = 0; i < count; ++i) {
    const uint32_t blockId = book.blocks[(startIndex + i) % count].id;
    BlockMatch match;
    match.blockId = blockId;
    if (renderer.FindInBlock(blockId, state.findText, i == 0 ? startOffset : 0, state.matchCase, match.position,
                             match.length, match.firstWord, match.lastWord))
      return match;
  }
  return std::nullopt;
}

void RememberMatch(BlockFindState& state, const BlockMatch& match) {
  state.lastMatchBlockId = match.blockId;
  state.lastMatchPos = match.position;
  state.lastMatchLength = match.length;
}

std::optional<int32_t> MatchScrollPosition(const BlockLayout& layout, int32_t firstWord, int32_t lastWord,
                                           int32_t scrollY, int32_t topReserve, int32_t clientHeight) {
  if (firstWord < 0 || lastWord < 0) return std::nullopt;
  const int32_t lo = std::min(firstWord, lastWord), hi = std::max(firstWord, lastWord);
  std::optional<Rect> united;
  int32_t index = 0;
  for (const LayoutLine& row : layout.rows)
    for (const LineAtom& atom : row.atoms) {
      // These atoms must not advance the index, because the word numbers passed in do not count
      // them; counting them would shift every later word.
      if (atom.kind == 2 || atom.kind == 3) continue;
      if (index >= lo && index <= hi && !atom.rectangle.IsEmpty()) {
        const Rect& r = atom.rectangle;
        if (!united) united = r;
        else united = Rect{std::min(united->left, r.left), std::min(united->top, r.top),
                           std::max(united->right, r.right), std::max(united->bottom, r.bottom)};
      }
      // A word with an empty rectangle adds nothing to the union but is still counted, which keeps
      // the numbering in step.
      ++index;
    }
  if (!united) return std::nullopt;
  clientHeight = std::max(1, clientHeight);
  // With scrollY 100 and topReserve 30, a top at 120 lies under the reserved strip (120 < 130), so
  // the result is 90. Near the start of the content the result stops at 0.
  if (united->top < scrollY + topReserve) return std::max(0, united->top - topReserve);
  // With a view 600 high at scrollY 0, a bottom at 700 exceeds 558, so the result is 700 - 600 +
  // 42 = 142, which leaves the margin free under the match.
  if (united->bottom > scrollY + clientHeight - kMatchBottomMargin)
    return united->bottom - clientHeight + kMatchBottomMargin;
  return scrollY;
}

std::u16string ReplaceResultMessage(uint32_t replaced, uint32_t blocks) {
  if (replaced == 0) return u"No matches found.";
  return u"Replaced " + Number(replaced) + u" occurrence(s) in " + Number(blocks) + u" block(s).";
}

ReplaceOutcome ReplaceInScope(const BlockFindState& state, std::u16string_view scope, uint32_t currentBlockId,
                              const ReplaceInBlocksFunction& replaceInBlocks) {
  ReplaceOutcome outcome;
  if (state.findText.empty()) return outcome;
  // Only the exact "Selected block" text narrows the replacement; any other scope text is treated
  // as the whole book.
  const bool selectedOnly = scope == kScopeSelectedBlock;
  // Block id 0 means the whole book to the document, so a "Selected block"
  // replacement without a current block must not reach it.
  if (selectedOnly && currentBlockId == 0) {
    outcome.message = u"No block is selected, so nothing was replaced.";
    return outcome;
  }
  outcome.replaced = replaceInBlocks(state.findText, state.replaceText, state.matchCase, state.wholeWord,
                                     selectedOnly ? currentBlockId : 0, outcome.blocks);
  // The block count comes back through an out parameter, so it is reset here to agree with a
  // result of no replacements whatever the function wrote.
  if (outcome.replaced == 0) outcome.blocks = 0;
  outcome.message = ReplaceResultMessage(outcome.replaced, outcome.blocks);
  return outcome;
}

}  // namespace blockview
