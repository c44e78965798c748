// The main view's panes in its update fan-out: the block pane and the right
// editing pane, each passed every update as the view routes it, and the
// other panes' steps as functions of the view.
#pragma once

#include <functional>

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

// A pane whose share of an update the view gives as a function; it has a
// window while `hasWindow` says so.
class UpdateStep : public IViewPane {
 public:
  UpdateStep(std::function<bool()> hasWindow, std::function<void(DocumentUpdateHint)> update)
      : hasWindow_(std::move(hasWindow)), update_(std::move(update)) {}
  bool HasWindow() const override { return hasWindow_(); }
  void OnDocumentUpdate(DocumentUpdateHint hint, std::uint32_t, const BlockStructureUpdateHint*) override {
    update_(hint);
  }

 private:
  std::function<bool()> hasWindow_;
  std::function<void(DocumentUpdateHint)> update_;
};

}  // namespace appui
