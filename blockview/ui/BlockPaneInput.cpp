// The block pane's input: presses, releases, moves, the cursor, the context
// menu, double clicks, keys, in-place note editing and the pane's modes.
// Every change of the book is one operation of the document.
#include <wx/menu.h>

#include <algorithm>

#include "blockview/ui/BlockPane.h"
#include "blockview/ui/BlockPaneMenus.h"
#include "document/BrindlecastDoc.h"
#include "platform/ui/MouseCapture.h"
#include "platform/ui/WxText.h"
#include "ui/DpiScale.h"
#include "ui/InplaceEdit.h"
#include "ui/WxBridge.h"

namespace blockview::ui {
namespace {

// The right and bottom edges lie outside, so of two rectangles that share an edge only one holds a
// point on it. With left 10 and right 20, x from 10 to 19 is inside; a rectangle of no width or
// height holds nothing.
bool Holds(const Rect& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

bool Listed(const std::vector<uint32_t>& ids, uint32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// OnLeftDClick flips the expanded flag of these kinds only. Kind 4 is not among them, so a double
// click on such a block is passed on with Skip.
bool IsPlanningKind(uint32_t kind) { return kind == 1 || kind == 2 || kind == 3 || kind == 5; }

}  // namespace

// Called by presses whose release must reach the pane even when it falls outside the window.
// OnMotion and OnLeave ask HasCapture to recognise that such a press is still going on.
void CBlockPane::Capture() {
  platform::ui::CaptureMouseIfShown(*this);
}

// wxWidgets asserts when a window releases a mouse it has not captured, hence the test. Callers
// can use this at the end of a press without knowing whether the capture was already lost.
void CBlockPane::ReleaseCaptureIfHeld() {
  if (HasCapture()) ReleaseMouse();
}

void CBlockPane::SelectThroughDocument(uint32_t blockId) {
  if (document_) document_->SelectBlock(blockId);
}

// Split points are laid out in content coordinates, so scrollY is added to y: a pointer at y 40
// with scrollY 300 is tested at 340. On a miss the two outputs stay untouched, which is why
// callers preset them to 0 and -1.
bool CBlockPane::HitSplitPoint(int32_t x, int32_t y, uint32_t& blockId, int64_t& offset) const {
  if (!manualSplitMode) return false;
  const int32_t cy = y + scrollY;
  for (const BlockLayout& l : renderer.layouts) {
    for (const SplitPoint& point : l.splitPoints) {
      if (Holds(point.rectangle, x, cy)) {
        blockId = l.blockId;
        offset = static_cast<int64_t>(point.textOffset);
        return true;
      }
    }
  }
  return false;
}

namespace {

// Gives 0 when the line is switched off or in reading mode, and callers then go on to the blocks
// below it. Of the other results, OnLeftUp acts on 2, 3 and 4; 1 only keeps the press from the
// blocks underneath.
int32_t StickyHit(const CBlockRenderer& renderer, int32_t x, int32_t y) {
  if (!renderer.stickyChapterLine || renderer.readingMode) return 0;
  return renderer.HitStickyChapterLine(x, y);
}

}  // namespace

// ---- Press --------------------------------------------------------------

void CBlockPane::OnLeftDown(wxMouseEvent& event) {
  StopVersionAnimation();
  const wxPoint p = event.GetPosition();
  const int32_t x = p.x, y = p.y;
  // A press on the sticky line only records its zone, and OnLeftUp acts if the button comes up
  // over the same one. Storing 0 for a press elsewhere also clears a zone left from an earlier
  // press.
  headerPressKind = StickyHit(renderer, x, y);
  if (headerPressKind != 0) return;
  // Comes before SetFocus, so a press taken here does not move the keyboard focus to the pane.
  if (document_ && ScrollbarPressWithDocument(p)) return;
  if (FindFocus() != this) SetFocus();
  if (ScrollbarPressThumbOrTrack(p)) return;
  if (!document_) {
    event.Skip();
    return;
  }
  BookData& book = document_->book;
  const uint32_t current = book.selectedBlockId;
  if (manualSplitMode) {
    uint32_t blockId = 0;
    int64_t offset = -1;
    if (HitSplitPoint(x, y, blockId, offset)) {
      document_->ChangeBlockStructureAt(blockId, static_cast<size_t>(offset));
      return;
    }
    // A press beside the split points falls through to the tests below, which may select a block,
    // so the flag is set ahead of them.
    keepSplitModeOnSelect = true;
  } else if (textSelectMode && current != 0) {
    // The words of a block that continues a joined paragraph are in the rows
    // of the block the paragraph starts in.
    const uint32_t rows = renderer.RowsBlockOf(current);
    int32_t word = -1;
    bool hit = renderer.HitWord(x, y, rows, word);
    if (!hit) {
      const BlockLayout* layout = renderer.FindLayout(rows);
      // A press between words still starts a selection at the nearest word before it, but only
      // inside the block's own card. Elsewhere the press goes on to the gutter and the buttons.
      if (layout && Holds(layout->card, x, y + scrollY)) hit = renderer.NearestWordBefore(x, y, rows, word);
    }
    if (hit) {
      textSelecting = true;
      // The pane keeps the block even when word is negative, because OnMotion needs a block id to
      // go on. The renderer gets 0 in that case and has no block to highlight.
      highlightBlockId = rows;
      highlightFirst = highlightLast = word;
      renderer.highlightBlockId = word < 0 ? 0 : rows;
      renderer.highlightFirst = renderer.highlightLast = word;
      Capture();
      InvalidateAll();
      return;
    }
  }
  const uint32_t gutter = renderer.HitGutter(x, y);
  // In rearrange mode a gutter press starts no selection, which leaves the press free for the drag
  // handles tested next.
  if (gutter != 0 && !rearrangeMode) {
    StartDragSelection(gutter, y);
    Capture();
    InvalidateAll();
    return;
  }
  if (rearrangeMode) {
    if (const uint32_t handle = renderer.HitDragHandle(x, y)) {
      StartBlockDrag(handle, p, event.ControlDown());
      Capture();
      InvalidateAll();
      return;
    }
  }
  if (const uint32_t id = renderer.HitChapterMenuButton(x, y)) {
    // The chapter is selected before the menu is built, because the building asks commandItemKind
    // about each command and the answer may depend on the selected block.
    SelectThroughDocument(id);
    const std::unique_ptr<wxMenu> menu = BuildChapterMenu(commandItemKind);
    // PopupMenu returns once the menu is closed, so the local unique_ptr keeps the menu alive for
    // as long as it is shown.
    PopupMenu(menu.get(), p);
    return;
  }
  if (const uint32_t id = renderer.HitPreviousVersion(x, y)) {
    VersionStep(id, -1);
    return;
  }
  if (const uint32_t id = renderer.HitNextVersion(x, y)) {
    VersionStep(id, +1);
    return;
  }
  if (const uint32_t id = renderer.HitSplitButton(x, y)) {
    const BookBlock* block = book.FindBlock(id);
    const BlockVersion* live = block && !block->IsPicture() ? block->LiveVersion() : nullptr;
    if (live) {
      // The block is cut at the first line feed of its live version: "ab\ncd" gives offset 2,
      // counted in UTF-16 units. Without a line feed, or for a picture, nothing changes, yet the
      // press is still used up.
      const size_t lineFeed = live->text.str().find(u'\n');
      if (lineFeed != std::u16string::npos) document_->ChangeBlockStructureAt(id, lineFeed);
    }
    return;
  }
  if (const uint32_t id = renderer.HitJoinButton(x, y)) {
    document_->MergeWithNextBlock(id);
    return;
  }
  if (const uint32_t id = renderer.HitInsertButton(x, y)) {
    insertPressedBlockId = id;
    const int index = book.IndexOfBlock(id);
    // The mark shows the gap after the block, so a block at index 2 gives dropIndex 3. The block
    // is inserted on release, and OnLeftUp or OnLeave sets the mark back to -1.
    if (index >= 0) dropIndex = index + 1;
    renderer.dropIndex = dropIndex;
    Capture();
    InvalidateAll();
    return;
  }
  if (const uint32_t id = renderer.HitDeleteButton(x, y)) {
    // The press only arms the button and lights it up. The block is deleted in OnLeftUp, so moving
    // off the button before the release calls it off.
    deletePressedBlockId = id;
    renderer.flashDeleteBlockId = id;
    Capture();
    InvalidateAll();
    return;
  }
  if (const uint32_t id = renderer.HitNote(x, y)) {
    selectedBlockIds.clear();
    RebuildSelectionIndex();
    SelectThroughDocument(id);
    return;
  }
  if (renderer.HitAddBlockArea(x, y)) {
    addBlockPressed = renderer.addBlockPressed = true;
    InvalidateAll();
    Capture();
    return;
  }
  if (const uint32_t id = renderer.HitBlock(x, y)) {
    if (event.ControlDown()) {
      // The first Ctrl click takes the current block into the list as well. With block 5 current,
      // Ctrl clicking 8 gives 5 and 8, and Ctrl clicking 8 again leaves 5. The document's current
      // block is not changed by this branch.
      if (selectedBlockIds.empty() && current != 0 && current != id && book.FindBlock(current))
        selectedBlockIds.push_back(current);
      if (auto it = std::find(selectedBlockIds.begin(), selectedBlockIds.end(), id); it != selectedBlockIds.end())
        selectedBlockIds.erase(it);
      else
        selectedBlockIds.push_back(id);
      RebuildSelectionIndex();
      InvalidateAll();
    } else if (event.ShiftDown()) {
      // The range runs from the current block to the clicked one in either direction, both
      // included: current at index 5 and a click at index 2 list 2 to 5. The clicked block is then
      // selected in the document, so a further Shift click measures from there.
      const int from = book.IndexOfBlock(current), to = book.IndexOfBlock(id);
      if (from < 0 || to < 0) {
        event.Skip();
        return;
      }
      selectedBlockIds.clear();
      for (int i = std::min(from, to); i <= std::max(from, to); ++i)
        selectedBlockIds.push_back(book.blocks[static_cast<size_t>(i)].id);
      RebuildSelectionIndex();
      SelectThroughDocument(id);
      InvalidateAll();
    } else {
      selectedBlockIds.clear();
      RebuildSelectionIndex();
      SelectThroughDocument(id);
      event.Skip();
    }
    return;
  }
  // A press beside the blocks drops the multiple selection, except in the strip left of the cards.
  // The first card's left edge stands for all of them; with no layouts, any press that gets here
  // clears.
  if (!selectedBlockIds.empty() && (renderer.layouts.empty() || x >= renderer.layouts.front().card.left))
    ClearSelection(true);
  event.Skip();
}

// Arm has to run before the step and Commit after it, so that the animation is told on both sides
// of the change. Without a current animation the version is just stepped. The caller must have
// checked document_.
void CBlockPane::VersionStep(uint32_t blockId, int step) {
  document::IVersionAnimation* animation = document::CurrentVersionAnimation();
  if (animation) animation->Arm(blockId);
  document_->StepLiveVersion(blockId, step);
  if (animation) animation->Commit();
}

// ---- Release -------------------------------------------------------------

void CBlockPane::OnLeftUp(wxMouseEvent& event) {
  const wxPoint p = event.GetPosition();
  const int32_t x = p.x, y = p.y;
  if (headerPressKind != 0) {
    const int32_t kind = headerPressKind;
    headerPressKind = 0;
    // Releasing over another zone, or off the line, cancels the press. The stored zone is already
    // cleared by then, so no later release can act on it.
    if (StickyHit(renderer, x, y) != kind || !document_) return;
    if (kind == 2 && renderer.headerChapterBlockId != 0) {
      JumpToChapter(renderer.headerChapterBlockId);
    } else if (kind == 3 && renderer.headerJumpBlockId != 0) {
      // The id is copied because clearing and selecting may change the renderer's value, and the
      // scroll must go to the block that was selected.
      const uint32_t target = renderer.headerJumpBlockId;
      ClearSelection(true);
      SelectThroughDocument(target);
      ScrollBlockToTop(target);
    } else if (kind == 4 && outlineButtonHandler) {
      outlineButtonHandler();
    }
    return;
  }
  if (textSelecting) {
    // Only the dragging ends here. The highlight fields keep their values, so the chosen words
    // stay marked after the release.
    textSelecting = false;
    ReleaseCaptureIfHeld();
    InvalidateAll();
    event.Skip();
    return;
  }
  if (blockDragActive) {
    DropBlockDrag(p, event.ControlDown());
    return;
  }
  if (dragSelecting) EndDragSelection(false);
  if (thumbDragging) {
    thumbDragging = false;
    ReleaseCaptureIfHeld();
  }
  if (deletePressedBlockId != 0) {
    // The id is copied and the flash and capture are given up before the document is called, so
    // the pane has finished with the press when the book changes. The block goes only if the
    // button came up over the same block's delete button.
    const uint32_t id = deletePressedBlockId;
    deletePressedBlockId = 0;
    renderer.flashDeleteBlockId = 0;
    ReleaseCaptureIfHeld();
    InvalidateAll();
    if (document_ && renderer.HitDeleteButton(x, y) == id) document_->DeleteBlock(id);
  } else if (insertPressedBlockId != 0) {
    const uint32_t id = insertPressedBlockId;
    insertPressedBlockId = 0;
    dropIndex = renderer.dropIndex = -1;
    ReleaseCaptureIfHeld();
    InvalidateAll();
    if (document_ && renderer.HitInsertButton(x, y) == id) document_->InsertEmptyBlockAfter(id);
  } else if (addBlockPressed) {
    addBlockPressed = renderer.addBlockPressed = false;
    ReleaseCaptureIfHeld();
    InvalidateAll();
    if (document_ && renderer.HitAddBlockArea(x, y)) {
      // An empty book has no last block to insert after, and calling back() on an empty vector is
      // undefined.
      if (document_->book.blocks.empty())
        document_->AddFirstBlock();
      else
        document_->InsertEmptyBlockAfter(document_->book.blocks.back().id);
    }
  }
  event.Skip();
}

// ---- Move and leave --------------------------------------------------------

void CBlockPane::OnMotion(wxMouseEvent& event) {
  const wxPoint p = event.GetPosition();
  const int32_t x = p.x, y = p.y;
  mouseTracking = true;
  if (thumbDragging) {
    ScrollbarMove(p);
    InvalidateAll();
    return;
  }
  if (textSelecting && document_ && highlightBlockId != 0) {
    int32_t word = -1;
    // When neither test finds a word, the highlight stays as it was at the last word found.
    if (!renderer.HitWord(x, y, highlightBlockId, word) &&
        !renderer.NearestWordBefore(x, y, highlightBlockId, word))
      return;
    // Repaints only when the pointer reaches another word. The ends are not sorted: pressing on
    // word 12 and dragging to 7 passes first 12 and last 7 to the renderer.
    if (word != highlightLast) {
      highlightLast = word;
      const bool valid = highlightFirst >= 0 && highlightLast >= 0;
      renderer.highlightBlockId = valid ? highlightBlockId : 0;
      renderer.highlightFirst = valid ? highlightFirst : -1;
      renderer.highlightLast = valid ? highlightLast : -1;
      InvalidateAll();
    }
    return;
  }
  // While the mouse is captured the line counts as not hovered, so a drag that passes over it does
  // not light its zones.
  const int32_t kind = HasCapture() ? 0 : StickyHit(renderer, x, y);
  if (kind != headerHoverKind) {
    headerHoverKind = kind;
    renderer.headerHoverZone = kind;
    InvalidateRect(StickyLineRect());
  }
  if (manualSplitMode) {
    uint32_t blockId = 0;
    int64_t offset = -1;
    // The sticky line covers the content, so a split point beneath it must not light up.
    if (kind != 0 || !HitSplitPoint(x, y, blockId, offset)) {
      blockId = 0;
      offset = -1;
    }
    if (blockId != hoverSplitBlockId || offset != hoverSplitOffset) {
      SetSplitHover(blockId, offset);
      InvalidateAll();
    }
  }
  if (blockDragActive) {
    MoveBlockDrag(p, event.ControlDown());
    return;
  }
  if (dragSelecting) {
    MoveDragSelection(p);
    return;
  }
  ScrollbarMove(p);
  std::array<uint32_t, 5> ids{};
  uint32_t deleteHover = 0, handleHover = 0;
  bool addHover = false;
  if (kind == 0) {
    // Filled only off the sticky line; over it the ids stay 0, and buttons hidden beneath lose
    // their hover. The renderer gets the array in this order, so both sides must agree on what
    // each place means.
    ids = {renderer.HitPreviousVersion(x, y), renderer.HitNextVersion(x, y), renderer.HitSplitButton(x, y),
           renderer.HitJoinButton(x, y), renderer.HitInsertButton(x, y)};
    deleteHover = renderer.HitDeleteButton(x, y);
    handleHover = renderer.HitDragHandle(x, y);
    addHover = renderer.HitAddBlockArea(x, y);
  }
  // The comparison saves a full repaint on every small mouse movement over the same button or over
  // none.
  if (ids != hoverIds || deleteHover != hoverDeleteBlockId || handleHover != hoverDragHandleId ||
      addHover != hoverAddBlock) {
    hoverIds = renderer.hoverIds = ids;
    hoverDeleteBlockId = renderer.hoverDeleteBlockId = deleteHover;
    hoverDragHandleId = renderer.hoverDragHandleId = handleHover;
    hoverAddBlock = renderer.hoverAddBlock = addHover;
    InvalidateAll();
  }
  event.Skip();
}

void CBlockPane::OnLeave(wxMouseEvent& event) {
  mouseTracking = false;
  // A press on the sticky line takes no capture, so leaving the window is what cancels it.
  headerPressKind = 0;
  if (headerHoverKind != 0) {
    headerHoverKind = renderer.headerHoverZone = 0;
    InvalidateRect(StickyLineRect());
  }
  // While the pane holds the mouse the pointer has not really left it: a
  // gutter drag goes on scrolling beyond the window edge, and a pressed
  // button waits for its release.
  if (!HasCapture()) {
    if (textSelecting) {
      textSelecting = false;
      InvalidateAll();
    }
    if (dragSelecting) EndDragSelection(true);
    if (deletePressedBlockId != 0) {
      deletePressedBlockId = renderer.flashDeleteBlockId = 0;
      InvalidateAll();
    }
    if (insertPressedBlockId != 0) {
      insertPressedBlockId = 0;
      dropIndex = renderer.dropIndex = -1;
      InvalidateAll();
    }
  }
  ScrollbarLeave();
  // Worked out before the fields are cleared below, since afterwards nothing would tell whether a
  // lit element has to be repainted.
  const bool hovered = hoverIds != std::array<uint32_t, 5>{} || hoverDeleteBlockId != 0 || hoverDragHandleId != 0 ||
                       hoverAddBlock || hoverSplitBlockId != 0;
  hoverIds = renderer.hoverIds = {};
  hoverDeleteBlockId = renderer.hoverDeleteBlockId = 0;
  hoverDragHandleId = renderer.hoverDragHandleId = 0;
  hoverAddBlock = renderer.hoverAddBlock = false;
  SetSplitHover(0, -1);
  if (hovered) InvalidateAll();
  event.Skip();
}

// ---- Cursor, context menu, double click ---------------------------------------

void CBlockPane::OnSetCursor(wxSetCursorEvent& event) {
  const int32_t x = event.GetX(), y = event.GetY();
  const wxPoint p(x, y);
  const int32_t kind = StickyHit(renderer, x, y);
  if (kind != 0) {
    // Zone 1 keeps the arrow because a release there does nothing.
    event.SetCursor(wxCursor(kind == 1 ? wxCURSOR_ARROW : wxCURSOR_HAND));
    return;
  }
  bool hand = false;
  uint32_t blockId = 0;
  int64_t offset = -1;
  int32_t word = -1;
  // Words come before the hand tests, so in text select mode the I-beam wins where a word of the
  // current block lies under the pointer.
  if (textSelectMode && document_ && document_->book.selectedBlockId != 0 &&
      renderer.HitWord(x, y, renderer.RowsBlockOf(document_->book.selectedBlockId), word)) {
    event.SetCursor(wxCursor(wxCURSOR_IBEAM));
    return;
  }
  if (manualSplitMode && HitSplitPoint(x, y, blockId, offset)) hand = true;
  if (!rearrangeMode && renderer.HitGutter(x, y) != 0) hand = true;
  if (ScrollbarHasHand(p)) hand = true;
  if (renderer.HitPreviousVersion(x, y) || renderer.HitChapterMenuButton(x, y) || renderer.HitNextVersion(x, y) ||
      renderer.HitSplitButton(x, y) || renderer.HitJoinButton(x, y) || renderer.HitInsertButton(x, y) ||
      renderer.HitDeleteButton(x, y) || renderer.HitDragHandle(x, y) || renderer.HitAddBlockArea(x, y))
    hand = true;
  if (hand) {
    event.SetCursor(wxCursor(wxCURSOR_HAND));
    return;
  }
  event.Skip();
}

void CBlockPane::OnRightDown(wxMouseEvent& event) {
  const wxPoint p = event.GetPosition();
  if (StickyHit(renderer, p.x, p.y) != 0) return;
  if (document_) {
    if (const uint32_t id = renderer.HitBlock(p.x, p.y)) {
      // A right click inside the multiple selection keeps it, so the menu can serve all its
      // blocks. With 4, 7 and 9 listed, a click on 7 keeps the list and a click on 5 clears it;
      // either way the clicked block becomes current.
      if (!selectedBlockIds.empty() && !Listed(selectedBlockIds, id)) ClearSelection(true);
      SelectThroughDocument(id);
    }
  }
  const std::unique_ptr<wxMenu> menu = BuildContextMenu(commandItemKind);
  PopupMenu(menu.get(), p);
  event.Skip();
}

void CBlockPane::OnLeftDClick(wxMouseEvent& event) {
  const wxPoint p = event.GetPosition();
  if (const int32_t kind = StickyHit(renderer, p.x, p.y)) {
    // The second press of a quick pair arrives as a double click instead of OnLeftDown. Recording
    // the zone here lets the following release act, so two fast clicks count as two.
    headerPressKind = kind;
    return;
  }
  if (!document_) {
    event.Skip();
    return;
  }
  if (const uint32_t id = renderer.HitNote(p.x, p.y)) {
    selectedBlockIds.clear();
    RebuildSelectionIndex();
    SelectThroughDocument(id);
    BeginNoteEdit(id);
    return;
  }
  const uint32_t id = renderer.HitBlock(p.x, p.y);
  BookBlock* block = id ? document_->book.FindBlock(id) : nullptr;
  if (block && IsPlanningKind(block->kind)) {
    // A view flag of the block, not an edit: no undo step, no modified flag.
    block->expanded = block->expanded ? 0 : 1;
    // Expanding changes the block's height, so its picture is dropped and the blocks are laid out
    // again before EnsureBlockVisible, which would otherwise work from the old position.
    renderer.InvalidatePicture(id);
    ReflowDirtyBlocks();
    EnsureBlockVisible(id);
    InvalidateAll();
    return;
  }
  event.Skip();
}

// ---- Note editing ---------------------------------------------------------------

bool CBlockPane::BeginNoteEdit(uint32_t blockId) {
  // Gives false when there is no document, window, block or layout, or when the editor does not
  // start; no editor is left behind then.
  if (!document_ || blockId == 0 || !GetHandle()) return false;
  const BookBlock* block = document_->book.FindBlock(blockId);
  const BlockLayout* layout = renderer.FindLayout(blockId);
  if (!block || !layout) return false;
  const Rect client = ClientRect();
  Rect r = layout->label;
  r.Offset(0, -scrollY);
  // Small labels get a usable field. A label 50 wide at left 100 in a client area 600 wide ends at
  // 280, then the shifts below make the field run from 97 to 283. A height of 14 with the bottom
  // at 60 moves the top up to 38, leaving the bottom in place.
  if (r.Width() < 80) r.right = std::min(client.right - 4, r.left + 180);
  if (r.Height() < 22) r.top = std::max(client.top + 2, r.bottom - 22);
  r.Offset(-3, -2);
  r.right = std::min(client.right - 2, r.right + 6);
  wxFont font(wxFontInfo().FaceName("Gelasio"));
  // Turns 14 points, at 72 to the inch, into pixels. A scale value of 96 gives 14 × 96 / 72, about
  // 18.7 before rounding.
  font.SetPixelSize(wxSize(0, ::ui::MulDiv(14, ::ui::ScaleForDpi(96), 72)));
  auto* editor = new ::ui::CInplaceEdit;
  editor->editId = static_cast<int>(blockId);
  editor->backColor = palette.WindowBack;
  editor->textColor = palette.SecondaryText;
  // The editor is deleted here only if it fails to start. After a successful start this method no
  // longer owns it.
  if (!editor->BeginEdit(wxRect(r.left, r.top, r.Width(), r.Height()), this, block->note, font)) {
    delete editor;
    return false;
  }
  return true;
}

void CBlockPane::OnNoteEditEnd(wxCommandEvent& event) {
  if (!document_) return;
  // The block comes from the event and not from the current selection, so the text reaches its own
  // block even if another was selected meanwhile.
  document_->SetBlockNote(static_cast<uint32_t>(event.GetInt()), platform::ui::FromWx(event.GetString()));
}

// ---- Keys -------------------------------------------------------------------------

void CBlockPane::NavigateTo(uint32_t blockId, wxKeyEvent& event) {
  ClearSelection(true);
  // Skip passes the key on when the document refuses the selection; the multiple selection is gone
  // by then in either case.
  if (!document_->SelectBlock(blockId)) event.Skip();
}

void CBlockPane::DeleteWithFlash() {
  if (!selectedBlockIds.empty()) {
    // A copy is needed because the pane's own list is emptied before the document deletes the
    // blocks.
    const std::vector<uint32_t> ids = selectedBlockIds;
    renderer.flashDeleteSelection = true;
    Refresh(false);
    // Update paints at once, while the flag is still set. With Refresh alone the painting would
    // come after the flag is reset, and the flash would not be seen.
    Update();
    renderer.flashDeleteSelection = false;
    selectedBlockIds.clear();
    RebuildSelectionIndex();
    document_->DeleteBlocks(ids);
    return;
  }
  const uint32_t current = document_->book.selectedBlockId;
  if (current == 0 || !document_->book.FindBlock(current)) return;
  renderer.flashDeleteBlockId = current;
  Refresh(false);
  Update();
  renderer.flashDeleteBlockId = 0;
  document_->DeleteBlock(current);
}

void CBlockPane::OnKeyDown(wxKeyEvent& event) {
  StopVersionAnimation();
  const int key = event.GetKeyCode();
  // The find keys come first, so Escape or Delete reach the code below only if HandleFindKey
  // leaves them.
  if (HandleFindKey(event)) return;
  if (key == WXK_ESCAPE) {
    if (!manualSplitMode) {
      event.Skip();
      return;
    }
    EndManualSplitMode();
    ReflowAll();
    InvalidateAll();
    return;
  }
  if (key == WXK_DELETE) {
    if (document_) DeleteWithFlash();
    return;
  }
  const bool navigation = key == WXK_UP || key == WXK_DOWN || key == WXK_HOME || key == WXK_END ||
                          key == WXK_PAGEUP || key == WXK_PAGEDOWN;
  if (!navigation || !document_ || document_->book.blocks.empty()) {
    event.Skip();
    return;
  }
  const BookData& book = document_->book;
  const int count = static_cast<int>(book.blocks.size());
  // Negative when no block is selected; Up and Down then both go to the first block. At the ends
  // the target stays put: in a book of 5 blocks, Down at index 4 takes min(5, 4), which is 4
  // again.
  const int index = book.IndexOfBlock(book.selectedBlockId);
  uint32_t target = 0;
  switch (key) {
    case WXK_UP: target = book.blocks[static_cast<size_t>(index <= 0 ? 0 : index - 1)].id; break;
    case WXK_DOWN: target = book.blocks[static_cast<size_t>(index < 0 ? 0 : std::min(index + 1, count - 1))].id; break;
    case WXK_HOME: target = book.blocks.front().id; break;
    case WXK_END: target = book.blocks.back().id; break;
    default:
      target = PageStepTarget(book, renderer.layouts, scrollY, ClientRect().Height(), key == WXK_PAGEDOWN);
      break;
  }
  NavigateTo(target, event);
}

// ---- Modes ----------------------------------------------------------------------------

void CBlockPane::SetSplitHover(uint32_t blockId, int64_t offset) {
  hoverSplitBlockId = blockId;
  hoverSplitOffset = offset;
  renderer.textHoverBlockId = blockId;
  // A negative offset means no split point and becomes the largest size_t, which no real offset
  // reaches. Pane and renderer are set together so that OnMotion compares against what is drawn.
  renderer.textHoverItem = offset < 0 ? size_t(-1) : size_t(offset);
}

// Does not lay the blocks out again, so callers follow it with ReflowAll. The callback runs last,
// when pane and renderer have both left the mode; SetManualSplitMode(false) does not call it.
void CBlockPane::EndManualSplitMode() {
  manualSplitMode = false;
  SetSplitHover(0, -1);
  renderer.SetManualSplitMode(false);
  if (manualSplitEnded) manualSplitEnded();
}

void CBlockPane::SetManualSplitMode(bool on) {
  manualSplitMode = on;
  // The two modes exclude each other, as both take presses on the text. The stored setting is
  // cleared too, so that it agrees with the pane.
  if (on && textSelectMode) {
    textSelectMode = false;
    textSelecting = false;
    ClearHighlight();
    settings_.WriteInt(u"View", u"LeftPaneTextSelectMode", 0);
  }
  SetSplitHover(0, -1);
  renderer.SetManualSplitMode(on);
  ReflowAll();
}

void CBlockPane::SetTextSelectMode(bool on) {
  textSelectMode = on;
  if (on && manualSplitMode) {
    // Goes through EndManualSplitMode so that manualSplitEnded tells its listener that the mode
    // was ended from here.
    EndManualSplitMode();
    ReflowAll();
  }
  textSelecting = false;
  ClearHighlight();
  // With textSelecting cleared, OnLeftUp skips the branch that lets the mouse go, so a capture
  // taken by a text selection is given up here.
  ReleaseCaptureIfHeld();
  InvalidateAll();
}

}  // namespace blockview::ui
