// The main view's panes in its update fan-out: the block pane and the right
// editing pane, each passed every update as the view routes it.
#pragma once

#include "app/ui/ViewLayout.h"
#include "blockview/ui/BlockPane.h"

class CBrindlecastDoc;

namespace assistant::ui {
class CRightPane;
}

namespace appui {

class BlockPaneSlot : public IViewPane {
 public:
  explicit BlockPaneSlot(blockview::ui::CBlockPane& pane) : pane_(pane) {}
  bool HasWindow() const override;
  void OnDocumentUpdate(DocumentUpdateHint hint, std::uint32_t blockId,
                        const BlockStructureUpdateHint* structure) override;

 private:
  blockview::ui::CBlockPane& pane_;
};

// Every update re-attaches the document to the editing pane, which reloads
// its editors only when the shown block, version or text changed.
class RightPaneSlot : public IViewPane {
 public:
  RightPaneSlot(assistant::ui::CRightPane& pane, CBrindlecastDoc& doc) : pane_(pane), doc_(doc) {}
  bool HasWindow() const override { return true; }
  void OnDocumentUpdate(DocumentUpdateHint hint, std::uint32_t blockId, const BlockStructureUpdateHint*) override;

 private:
  assistant::ui::CRightPane& pane_;
  CBrindlecastDoc& doc_;
};

}  // namespace appui
