// Small helpers the command groups share: the selected block, committing
// pending typing, and the usual update rules.
#pragma once

#include <cstdint>
#include <vector>

#include "app/ui/CommandTable.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "blockview/ui/BlockPane.h"
#include "document/BrindlecastDoc.h"

namespace appui {

// The document's selected block, or null.
inline const BookBlock* SelectedBlock(CMainFrame& frame) {
  return frame.Doc().book.FindBlock(frame.Doc().book.selectedBlockId);
}

// Typing still waiting in the editors reaches the book before a command
// changes it.
inline void CommitTyping(CMainFrame& frame) { frame.View()->FlushPendingTyping(); }

inline blockview::ui::CBlockPane* Pane(CMainFrame& frame) { return frame.View()->BlockPane(); }

// The selected block ids: the block view's selection, else the document's
// selected block.
inline std::vector<uint32_t> SelectedBlockIds(CMainFrame& frame) {
  if (Pane(frame) && !Pane(frame)->SelectedBlockIds().empty()) return Pane(frame)->SelectedBlockIds();
  return frame.View()->SelectedBlockIds();
}

inline CommandState EnabledIf(bool enabled) { return CommandState{enabled, std::nullopt, std::nullopt}; }
inline CommandState CheckedIf(bool checked, bool enabled = true) { return CommandState{enabled, checked, std::nullopt}; }

// Summary, lore, outline and notes blocks: planning, not the book's text.
inline bool IsSupportBlock(const BookBlock& block) {
  return block.kind == kBlockSummary || block.kind == kBlockLore || block.kind == kBlockOutline ||
         block.kind == kBlockNotes;
}

}  // namespace appui
