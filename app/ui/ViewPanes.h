// The panes the main view holds today: the block pane's slot in the update
// fan-out and the write pane, an editor of the selected block's live
// version, on the right.
#pragma once

#include <wx/timer.h>

#include "app/ui/ViewLayout.h"
#include "blockview/ui/BlockPane.h"
#include "ui/ThemedScintillaCtrl.h"

class CBrindlecastDoc;

namespace appui {

// The block pane in the main view's update fan-out: passes each update on
// as the main view routes it to the block view.
class BlockPaneSlot : public IViewPane {
 public:
  explicit BlockPaneSlot(blockview::ui::CBlockPane& pane) : pane_(pane) {}
  bool HasWindow() const override;
  void OnDocumentUpdate(DocumentUpdateHint hint, std::uint32_t blockId,
                        const BlockStructureUpdateHint* structure) override;

 private:
  blockview::ui::CBlockPane& pane_;
};

// Edits the live version of the selected block. Typing reaches the document
// 150 ms after the last keystroke, or at once before another command, as
// pending typing that the next operation (or Undo) records as one step.
// While a recipe or script run holds the book the editor is read-only: an
// editing key shows why, and text that reached the editor anyway is put back.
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
  void OnKeyDown(wxKeyEvent& event);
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
