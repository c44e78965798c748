// Find and replace in the block pane: the keys, the two dialogs, the next
// match with its highlight and the scroll that brings it into view.
#include <algorithm>

#include "blockview/ui/BlockFindDialogs.h"
#include "blockview/ui/BlockPane.h"
#include "document/BrindlecastDoc.h"
#include "platform/ui/MessageBox.h"

namespace blockview::ui {

bool CBlockPane::HandleFindKey(const wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  const bool control = event.ControlDown();
  if (control && (key == 'F' || key == WXK_F3)) {
    ShowFindDialog();
    return true;
  }
  if (key != WXK_F3 || event.ShiftDown() || event.AltDown()) return false;
  if (findState_.findText.empty()) {
    ShowFindDialog();
  } else if (!FindNext(false)) {
    platform::ui::MessageBeep(platform::ui::MessageIcon::kInformation);
  }
  return true;
}

bool CBlockPane::ShowFindDialog() {
  if (!ShowFindInBlocksDialog(this, themeNumber, palette, findState_)) return false;
  if (FindNext(true)) return true;
  platform::ui::MessageBeep(platform::ui::MessageIcon::kInformation);
  return false;
}

bool CBlockPane::FindNext(bool restart) {
  if (!document_) return false;
  FinishLayout();  // a match is highlighted by the words of its block's rows
  const std::optional<BlockMatch> match = FindNextInBlocks(renderer, document_->book, findState_, restart);
  if (!match) return false;
  ClearSelection(true);
  // Selecting the block clears any highlight (hint 2), so the match's is set after.
  document_->SelectBlock(match->blockId);
  const bool valid = match->blockId != 0 && match->firstWord >= 0 && match->lastWord >= 0;
  // The words are those of the rows that show the matched block's text.
  highlightBlockId = valid ? renderer.RowsBlockOf(match->blockId) : 0;
  highlightFirst = valid ? match->firstWord : -1;
  highlightLast = valid ? match->lastWord : -1;
  renderer.highlightBlockId = highlightBlockId;
  renderer.highlightFirst = highlightFirst;
  renderer.highlightLast = highlightLast;
  RememberMatch(findState_, *match);
  ScrollMatchIntoView();
  InvalidateAll();
  if (findNextInProseEditor) findNextInProseEditor();
  return true;
}

void CBlockPane::ScrollMatchIntoView() {
  const uint32_t current = document_ ? document_->book.selectedBlockId : 0;
  const BlockLayout* layout =
      highlightBlockId != 0 && highlightFirst >= 0 && highlightLast >= 0 ? renderer.FindLayout(highlightBlockId)
                                                                         : nullptr;
  const std::optional<int32_t> position =
      layout ? MatchScrollPosition(*layout, highlightFirst, highlightLast, scrollY, StickyLineOffset(current, 12),
                                   std::max(ClientRect().Height(), 1))
             : std::nullopt;
  if (!position) {
    EnsureBlockVisible(current);
    return;
  }
  SetScrollY(*position);
}

bool CBlockPane::ShowReplaceDialog() {
  if (!document_) return false;
  // The dialog forgets the last match only when it goes on to replace; a
  // mark in the last match tells that case from Cancel and a blank search.
  const BlockFindState before = findState_;
  findState_.lastMatchPos = -2;
  const bool replaced = ShowReplaceInBlocksDialog(this, themeNumber, palette, findState_, *document_);
  if (findState_.lastMatchPos == -2) {
    findState_.lastMatchBlockId = before.lastMatchBlockId;
    findState_.lastMatchPos = before.lastMatchPos;
    findState_.lastMatchLength = before.lastMatchLength;
    return replaced;
  }
  textSelecting = false;
  ClearHighlight();
  InvalidateAll();
  return replaced;
}

}  // namespace blockview::ui
