// The panes the main view holds today: a list of the book's blocks on the
// left (in the block view's place) and the write pane, an editor of the
// selected block's live version, on the right.
#pragma once

#include <wx/listbox.h>
#include <wx/timer.h>

#include "app/ui/ViewLayout.h"
#include "ui/ThemedScintillaCtrl.h"

class CBrindlecastDoc;

namespace appui {

// One row per block: its first line, or a mark for pictures and empty blocks.
// Choosing a row selects that block in the document.
class BlockListPane : public wxListBox, public IViewPane {
 public:
  BlockListPane(wxWindow* parent, wxWindowID id, CBrindlecastDoc& doc);
  bool HasWindow() const override { return true; }
  void OnDocumentUpdate(DocumentUpdateHint hint, std::uint32_t blockId, const BlockStructureUpdateHint*) override;
  void ApplyTheme(const ::ui::ThemePalette& palette);
  void Rebuild();
  // The block id of each row.
  const std::vector<std::uint32_t>& RowBlocks() const { return rowBlocks_; }

 private:
  void OnSelect(wxCommandEvent& event);
  void SyncSelection();

  CBrindlecastDoc& doc_;
  std::vector<std::uint32_t> rowBlocks_;
  bool syncing_ = false;
};

// Edits the live version of the selected block. Typing reaches the document
// 150 ms after the last keystroke, or at once before another command, as
// pending typing that the next operation (or Undo) records as one step.
class WritePane : public ::ui::CThemedScintillaCtrl, public IViewPane {
 public:
  WritePane(wxWindow* parent, wxWindowID id, CBrindlecastDoc& doc);
  bool HasWindow() const override { return true; }
  void OnDocumentUpdate(DocumentUpdateHint hint, std::uint32_t blockId, const BlockStructureUpdateHint*) override;
  void ApplyTheme(const ::ui::ThemePalette& palette);
  // Loads the selected block's live text into the editor.
  void Reload();
  // Writes pending typing into the document now.
  void FlushPendingEditorSync();
  std::uint32_t ShownBlock() const { return blockId_; }

 private:
  void OnChange(wxStyledTextEvent& event);
  void OnSyncTimer(wxTimerEvent& event);

  CBrindlecastDoc& doc_;
  wxTimer syncTimer_;
  std::uint32_t blockId_ = 0;
  std::uint32_t versionId_ = 0;
  bool loading_ = false;
  bool pending_ = false;
  bool writing_ = false;
};

}  // namespace appui
