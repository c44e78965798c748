// The block pane's two drags: a gutter drag that selects a range of blocks
// (scrolling near the window's edges), and in rearrange mode a drag of a
// block, or of the whole multi-selection, to a new place in the book.
#include <algorithm>

#include "blockview/ui/BlockPane.h"
#include "document/BrindlecastDoc.h"
#include "ui/DpiScale.h"

namespace blockview::ui {
namespace {

bool Listed(const std::vector<uint32_t>& ids, uint32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// The edge zone of the autoscroll, scaled once for the process.
int32_t EdgeZone() {
  static const int32_t zone = ::ui::ScaleForDpi(50);
  return zone;
}

}  // namespace

// ---- Drag selection -----------------------------------------------------

void CBlockPane::StartDragSelection(uint32_t blockId, int32_t y) {
  // The document is told first because selecting a block can send an update back into the pane;
  // the list is topped up afterwards, so the pressed block is in it whatever that update did.
  if (document_) document_->SelectBlock(blockId);
  if (!Listed(selectedBlockIds, blockId)) selectedBlockIds.push_back(blockId);
  RebuildSelectionIndex();
  dragSelecting = true;
  // Kept in content pixels, so the anchor stays on the same place in the book while autoscroll
  // moves the view: a press at y 100 with scrollY 400 stores 500.
  dragSelectStartY = y + scrollY;
  dragSelectBase = selectedBlockIds;
}

// Rebuilds the selection from dragSelectBase on every call instead of adding to the last result,
// so blocks drop out again when the drag shrinks. With base {3}, a span over 3 to 6 gives {3, 4,
// 5, 6}; moving back to 4 gives {3, 4}. Blocks selected before the drag stay.
void CBlockPane::UpdateDragSelection(int32_t contentY) {
  const std::vector<uint32_t> spanned =
      renderer.BlocksInSpan(std::min(dragSelectStartY, contentY), std::max(dragSelectStartY, contentY));
  std::vector<uint32_t> selection = dragSelectBase;
  for (uint32_t id : spanned)
    if (!Listed(selection, id)) selection.push_back(id);
  if (selection == selectedBlockIds) return;
  selectedBlockIds = std::move(selection);
  RebuildSelectionIndex();
  InvalidateAll();
}

// The timer is touched only when the step goes from or to zero. Starting it on every mouse move
// would restart its 40 ms period and hold off the next tick.
void CBlockPane::SetAutoscrollStep(int32_t step) {
  if (step == 0 && autoscrollStep != 0) autoscrollTimer_.Stop();
  if (step != 0 && autoscrollStep == 0) autoscrollTimer_.Start(40);
  autoscrollStep = step;
}

void CBlockPane::MoveDragSelection(const wxPoint& point) {
  const Rect client = ClientRect();
  SetAutoscrollStep(AutoscrollStep(point.y, client.top, client.bottom, EdgeZone()));
  lastMousePoint = point;
  UpdateDragSelection(point.y + scrollY);
}

void CBlockPane::EndDragSelection(bool invalidate) {
  // The flag is cleared before the capture is released, so a second call during the release
  // returns here.
  if (!dragSelecting) return;
  dragSelecting = false;
  autoscrollStep = 0;
  autoscrollTimer_.Stop();
  ReleaseCaptureIfHeld();
  if (invalidate) InvalidateAll();
}

// ---- Block drag ------------------------------------------------------------------

void CBlockPane::StartBlockDrag(uint32_t blockId, const wxPoint& point, bool control) {
  blockDragActive = true;
  draggedBlockId = blockId;
  // Counts the other blocks that move along: dragging one of three selected blocks gives 2, an
  // unselected block 0.
  renderer.selectionIndex =
      Listed(selectedBlockIds, blockId) ? static_cast<int32_t>(selectedBlockIds.size()) - 1 : 0;
  dropIndex = document_ ? ComputeDropIndex(document_->book, renderer.layouts, point.y + scrollY) : 0;
  if (const BlockLayout* layout = renderer.FindLayout(blockId)) {
    // How far below the card's top the mouse took hold. With scrollY 300, a press at y 120 and a
    // card top of 400 it is 20; a move to y 150 then puts the card at 430.
    dragGrabOffset = scrollY + point.y - layout->card.top;
    renderer.dragY = layout->card.top;
  } else {
    dragGrabOffset = 0;
    renderer.dragY = point.y + scrollY;
  }
  renderer.draggedBlockId = blockId;
  renderer.dragCopy = control;
  renderer.dropIndex = dropIndex;
}

void CBlockPane::MoveBlockDrag(const wxPoint& point, bool control) {
  renderer.dragCopy = control;
  // Set again on each move because SetRearrangeMode zeroes the renderer's copy.
  renderer.draggedBlockId = draggedBlockId;
  renderer.dragY = point.y + scrollY - dragGrabOffset;
  const int32_t index = document_ ? ComputeDropIndex(document_->book, renderer.layouts, point.y + scrollY) : 0;
  if (index != dropIndex) dropIndex = renderer.dropIndex = index;
  if (document_ && Listed(selectedBlockIds, draggedBlockId)) {
    const auto& blocks = document_->book.blocks;
    // Drop index n means behind blocks[n - 1], and 0 means before the first block. With blocks 10,
    // 11, 12 and 11 selected, index 2 is invalid and index 1 is not.
    renderer.dropInvalid = dropIndex >= 1 && dropIndex <= static_cast<int32_t>(blocks.size()) &&
                           Listed(selectedBlockIds, blocks[static_cast<size_t>(dropIndex - 1)].id);
  }
  InvalidateAll();
}

// Resets the pane's and the renderer's copies together, but neither repaints nor releases the
// capture; DropBlockDrag does both itself.
void CBlockPane::ClearBlockDragState() {
  blockDragActive = false;
  draggedBlockId = 0;
  dropIndex = -1;
  dragGrabOffset = 0;
  renderer.draggedBlockId = 0;
  renderer.dropIndex = -1;
  renderer.dropInvalid = false;
  renderer.dragY = 0;
  renderer.dragCopy = false;
  renderer.selectionIndex = 0;
}

void CBlockPane::DropBlockDrag(const wxPoint& point, bool control) {
  // Copied out first, since ClearBlockDragState resets both members before the document is called.
  const uint32_t dragged = draggedBlockId;
  int32_t index = dropIndex;
  if (index < 0 && document_) index = ComputeDropIndex(document_->book, renderer.layouts, point.y + scrollY);
  ClearBlockDragState();
  ReleaseCaptureIfHeld();
  if (!document_ || dragged == 0) {
    InvalidateAll();
    return;
  }
  if (Listed(selectedBlockIds, dragged)) {
    const auto& blocks = document_->book.blocks;
    const uint32_t after = index >= 1 && index <= static_cast<int32_t>(blocks.size())
                               ? blocks[static_cast<size_t>(index - 1)].id
                               : 0;
    // A place right after one of the moved blocks is refused silently.
    if (after == 0 || !Listed(selectedBlockIds, after)) document_->ReorderBlocks(selectedBlockIds, after);
    RebuildSelectionIndex();
    InvalidateAll();
    return;
  }
  // Clamped before the cast, as a negative index would turn into a huge unsigned one.
  const size_t at = static_cast<size_t>(std::max(index, 0));
  if (control)
    document_->DuplicateBlock(dragged, at);
  else
    document_->MoveBlock(dragged, at);
  InvalidateAll();
}

void CBlockPane::SetRearrangeMode(bool on) {
  rearrangeMode = on;
  if (!on) {
    dropIndex = -1;
    hoverDragHandleId = 0;
    renderer.dropInvalid = false;
    renderer.selectionIndex = 0;
    blockDragActive = false;
    draggedBlockId = 0;
    dragGrabOffset = 0;
    ReleaseCaptureIfHeld();
  }
  renderer.hoverDragHandleId = hoverDragHandleId;
  renderer.rearrangeMode = on;
  renderer.draggedBlockId = 0;
  renderer.dragY = 0;
  renderer.dragCopy = false;
  renderer.dropIndex = dropIndex;
  InvalidateAll();
}

}  // namespace blockview::ui
