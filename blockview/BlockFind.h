// Find and replace across the blocks of the book, without a window: the
// search state the block pane keeps between searches, the next match from
// the current block onwards (wrapping around the book), the scroll that
// brings a match into view, and the scope and message of a replacement.
// The pane shows the dialogs, selects the matched block through the
// document and hands replacements to the document as one undo step.
// UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "blockview/LayoutRecords.h"
#include "model/BookData.h"

namespace blockview {

class CBlockRenderer;

// What the pane keeps between searches and dialogs.
struct BlockFindState {
  std::u16string findText;     // trimmed of blanks, tabs and line breaks
  std::u16string replaceText;  // as typed
  bool matchCase = false;
  bool wholeWord = false;  // replacement only
  uint32_t lastMatchBlockId = 0;
  int64_t lastMatchPos = -1;    // UTF-16 units into that block's text
  int64_t lastMatchLength = 0;  // UTF-16 units

  void ResetLastMatch() {
    lastMatchBlockId = 0;
    lastMatchPos = -1;
    lastMatchLength = 0;
  }
};

// What the find dialog's OK stores: the search text trimmed of blanks,
// tabs and line breaks, and the case switch.
void AcceptFindDialog(BlockFindState& state, std::u16string_view find, bool matchCase);
// What the replace dialog's OK stores: as the find dialog, and the
// replacement exactly as typed.
void AcceptReplaceDialog(BlockFindState& state, std::u16string_view find, std::u16string_view replacement,
                         bool matchCase, bool wholeWord);

// One match: the block, its place in the laid-out text and the first and
// last word of the layout it covers.
struct BlockMatch {
  uint32_t blockId = 0;
  int64_t position = -1;
  int64_t length = 0;
  int32_t firstWord = -1, lastWord = -1;
};

// The next match of state.findText: from the document's current block (the
// first block when none), or without `restart` from just after the last
// match while its block is still in the book; every other block from its
// start, wrapping around once. The start block is not searched again before
// its start offset. Nothing without a search text or blocks.
std::optional<BlockMatch> FindNextInBlocks(const CBlockRenderer& renderer, const BookData& book,
                                           const BlockFindState& state, bool restart);

// Records a match as the last one.
void RememberMatch(BlockFindState& state, const BlockMatch& match);

// The scroll position that brings words first..last of the block (in layout
// order, blanks and line breaks not counted) into view: above the view it
// goes to their top less `topReserve`, below it to their bottom plus 42
// pixels; unchanged when they are visible. No value when the words have no
// rectangle (the pane then shows the whole block). Not clamped.
std::optional<int32_t> MatchScrollPosition(const BlockLayout& layout, int32_t firstWord, int32_t lastWord,
                                           int32_t scrollY, int32_t topReserve, int32_t clientHeight);

// The scope choices of the replace dialog.
inline constexpr std::u16string_view kScopeEntireDocument = u"Entire document";
inline constexpr std::u16string_view kScopeSelectedBlock = u"Selected block";

struct ReplaceOutcome {
  uint32_t replaced = 0;   // occurrences
  uint32_t blocks = 0;     // blocks changed
  std::u16string message;  // for the message box
};

// The document's replacement over the live texts as one undo step: find
// text, replacement, match case, whole word, block id (0: every block);
// returns the occurrences and sets the blocks changed
// (CBrindlecastDoc::ReplaceInBook).
using ReplaceInBlocksFunction = std::function<uint32_t(std::u16string_view find, std::u16string_view replacement,
                                                       bool matchCase, bool wholeWord, uint32_t blockId,
                                                       uint32_t& blocksChanged)>;

// Replaces state.findText by state.replaceText in the whole book (scope
// "Entire document") or in the current block only (scope "Selected block";
// with no current block nothing is replaced and the message says so). An
// empty search text replaces nothing and has no message.
ReplaceOutcome ReplaceInScope(const BlockFindState& state, std::u16string_view scope, uint32_t currentBlockId,
                              const ReplaceInBlocksFunction& replaceInBlocks);

// "Replaced N occurrence(s) in M block(s)." or "No matches found.".
std::u16string ReplaceResultMessage(uint32_t replaced, uint32_t blocks);

}  // namespace blockview
