// The block pane's window: creation, the attached document and its update
// hints, when layout runs, scrolling, font size, timers and painting.
#include "blockview/ui/BlockPane.h"

#include <wx/dcclient.h>
#include <wx/utils.h>

#include <algorithm>

#include "document/BrindlecastDoc.h"
#include "model/ChapterList.h"
#include "platform/HeapMemory.h"
#include "platform/TimingTrace.h"
#include "ui/DpiScale.h"
#include "ui/InplaceEdit.h"
#include "ui/MenuIds.h"

namespace blockview::ui {
namespace {

// Keeps a block renderer in step with a document, a scroll position and a window, and paints the
// result. Document hints, resizes and font changes lead to a layout of what is on screen first,
// with the rest done in idle steps, or to a reflow of the dirty blocks or the whole book. Pane and
// renderer hold twin scroll, hover and highlight values; the pane's lead and are copied over
// before drawing. A layout needs SyncViewRect before it and ClampScroll after it, because the
// content height may have changed.
constexpr std::u16string_view kSection = u"BlockPane";
constexpr std::u16string_view kFontSize = u"FontSize";

// Right and bottom edges are exclusive: a rectangle ending at x = 10 does not meet one that starts
// at x = 10.
bool Intersects(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

CBlockPane::CBlockPane(platform::ISettingsStore& settings) : settings_(settings) {
  // The timers share the pane as owner; RunTimer tells them apart by these ids.
  deferredTimer_.SetOwner(this, kTimerDeferredReflow);
  autoscrollTimer_.SetOwner(this, kTimerAutoscroll);
  frameTimer_.SetOwner(this, kTimerVersionAnimation);
  heapTimer_.SetOwner(this, kTimerReturnHeap);
  PageDivision();
}

CBlockPane::~CBlockPane() {
  pageDivision_.reset();  // stops the page-division worker first
  thumbnails_.reset();    // and waits for a thumbnail being made
  // The animation loses its host before the pane's members go, so it has no half-destroyed window
  // to call back.
  versionAnimation.SetHost(nullptr);
  LinkVersionAnimation(false);
  frameTimer_.Stop();
  deferredTimer_.Stop();
  autoscrollTimer_.Stop();
  heapTimer_.Stop();
  // A plain cairo pointer, so the pane's reference has to be dropped by hand.
  if (overviewPicture) cairo_surface_destroy(overviewPicture);
}

bool CBlockPane::Create(wxWindow* parent) {
  scrollbarWidth = ::ui::ScaleForDpi(24);
  // Read before the first layout can measure anything; without a stored size the renderer keeps
  // its own default.
  renderer.SetFontPointSize(settings_.GetInt(kSection, kFontSize, renderer.fontPointSize));
  SetBackgroundStyle(wxBG_STYLE_PAINT);  // painting covers the whole client area
  if (!wxWindow::Create(parent, 1001, wxDefaultPosition, wxDefaultSize,
                        wxWANTS_CHARS | wxCLIP_CHILDREN | wxBORDER_NONE, "BrindlecastBlockPane"))
    return false;
  // Handlers are bound once the window exists, so a failed creation leaves none behind.
  Bind(wxEVT_PAINT, &CBlockPane::OnPaint, this);
  Bind(wxEVT_SIZE, &CBlockPane::OnSize, this);
  Bind(wxEVT_MOUSEWHEEL, &CBlockPane::OnWheel, this);
  Bind(wxEVT_TIMER, &CBlockPane::OnTimer, this);
  Bind(wxEVT_IDLE, &CBlockPane::OnIdle, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CBlockPane::OnCaptureLost, this);
  Bind(wxEVT_LEFT_DOWN, &CBlockPane::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CBlockPane::OnLeftUp, this);
  Bind(wxEVT_LEFT_DCLICK, &CBlockPane::OnLeftDClick, this);
  Bind(wxEVT_RIGHT_DOWN, &CBlockPane::OnRightDown, this);
  Bind(wxEVT_MOTION, &CBlockPane::OnMotion, this);
  Bind(wxEVT_LEAVE_WINDOW, &CBlockPane::OnLeave, this);
  Bind(wxEVT_SET_CURSOR, &CBlockPane::OnSetCursor, this);
  Bind(wxEVT_KEY_DOWN, &CBlockPane::OnKeyDown, this);
  Bind(::ui::wxEVT_INPLACE_EDIT_END, &CBlockPane::OnNoteEditEnd, this);
  ::ui::RouteMenuIds(*this);
  versionAnimation.SetHost(this);
  versionAnimation.SetEnabled(settings_.GetInt(u"View", u"AnimateVersions", 1) != 0);
  // Applies the theme held so far; a SetTheme call made before the window existed could not
  // repaint.
  SetTheme(themeNumber, palette);
  return true;
}

// New colours leave the layout as it is, so a repaint is enough. Works without a window too, where
// the repaint is left out.
void CBlockPane::SetTheme(int32_t number, const ::ui::ThemePalette& colours) {
  StopVersionAnimation();
  themeNumber = number;
  palette = colours;
  PaletteColours roles{};
  for (int i = 0; i < ::ui::kPaletteRoleCount; ++i) roles[static_cast<size_t>(i)] = ::ui::PaletteRole(colours, i);
  renderer.SetTheme(number, roles);
  const ::ui::TextHighlight highlight = ::ui::MakeTextHighlight(colours);
  renderer.highlightFill = highlight.fill;
  renderer.highlightText = highlight.text;
  if (GetHandle()) Refresh(false);
}

// ---- The document ---------------------------------------------------------

void CBlockPane::SetDocument(CBrindlecastDoc* doc) { Attach(doc, false); }

// Points the pane at `doc`, which may be null, and picks the amount of layout. Another document
// loses the selection and highlight and is laid out in passes. The same document is laid out in
// passes if `layOutAll` is set or the book is mostly new, reflowed where dirty if it is merely
// stale, and otherwise just has its block states refreshed. Without a window the renderer still
// gets the book, but no layout runs.
void CBlockPane::Attach(CBrindlecastDoc* doc, bool layOutAll) {
  platform::ScopedTiming timing("BlockPane::SetDocument");
  StopVersionAnimation();
  const bool same = doc == document_;
  document_ = doc;
  LinkVersionAnimation(doc != nullptr);
  renderer.SetBook(doc ? &doc->book : nullptr);
  const PicturePool* pool = doc ? &doc->pictures : nullptr;
  // Cached pictures belong to the pool they came from, so the cache is emptied when the pool
  // changes and kept when it does not.
  if (renderer.pictureAssets != pool) {
    renderer.pictureAssets = pool;
    renderer.pictureCache.clear();
  }
  if (!same) ResetPageDivision();
  if (!GetHandle()) return;
  if (same) {
    RearmPageDivision();
    // The highlight outlives the update while RowsBlockOf still maps the selected block to the
    // highlighted one.
    if (highlightBlockId != 0 && (!doc || highlightBlockId != renderer.RowsBlockOf(doc->book.selectedBlockId))) {
      textSelecting = false;
      ClearHighlight();
    }
    const bool stale = layOutAll || renderer.IsLayoutStale();
    if (layOutAll || (stale && renderer.IsMostlyNewBook())) {
      LayoutInPasses();  // a reloaded or replaced book
      return;
    }
    if (stale) {
      SyncViewRect();
      renderer.ReflowDirty();
    } else {
      renderer.RefreshBlockStates();
    }
    ClampScroll();
    InvalidateAll();
    return;
  }
  selectedBlockIds.clear();
  textSelecting = false;
  ClearHighlight();
  RebuildSelectionIndex();
  LayoutInPasses();
}

// Sorts the hints. Reload and page setup are tested first and force a whole layout; the rest of -8
// to -1 and HintCurrentBlockChanged go to OnDocumentUpdate; other values attach the same document
// again. So -6 reaches OnDocumentUpdate, while an unnamed value of -9 ends in SetDocument.
void CBlockPane::RouteViewUpdate(DocumentUpdateHint hint, uint32_t blockId, const BlockStructureUpdateHint* structure) {
  const int32_t h = hint;
  if (h == HintDocumentReloaded || h == HintPageSetupChanged) {
    // Has to come before Attach: with scrollY back at 0, KeepingScreenBlock holds the top of the
    // book instead of looking for an old block. A page setup change skips this and keeps its
    // place.
    if (h == HintDocumentReloaded) ResetInteractionState();
    Attach(document_, true);
  } else if (h >= -8 && (h <= -1 || h == HintCurrentBlockChanged)) {
    OnDocumentUpdate(hint, blockId, structure);
    // Comes after the update, since it reads the block's position from the layouts.
    if (h == HintCurrentBlockChanged && document_) EnsureBlockVisible(document_->book.selectedBlockId);
  } else {
    SetDocument(document_);
  }
}

void CBlockPane::OnDocumentUpdate(DocumentUpdateHint hint, uint32_t blockId, const BlockStructureUpdateHint* structure) {
  platform::ScopedTiming timing("BlockPane::OnDocumentUpdate");
  StopVersionAnimation();
  if (!document_ || !GetHandle()) return;
  // Every update but a repaint-only one asks for a new page division.
  struct Rearm {
    CBlockPane* pane;
    // A destructor, because the switch below returns in many places; the request thus follows
    // whatever layout the hint caused. A null pane means no request.
    ~Rearm() { if (pane) pane->RearmPageDivision(); }
  } rearm{hint == HintVersionMarksChanged || hint == -6 ? nullptr : this};
  renderer.SetBook(&document_->book);
  if (hint == HintCurrentBlockChanged) {
    textSelecting = false;
    ClearHighlight();
    // keepSplitModeOnSelect works for one selection change: it lets split mode survive this one
    // and is cleared below.
    if (manualSplitMode && !keepSplitModeOnSelect) {
      EndManualSplitMode();
    } else if (manualSplitMode) {
      // Split points belong to the block selected before, so they go while the mode itself stays
      // on.
      for (BlockLayout& l : renderer.layouts) l.splitPoints.clear();
      SetSplitHover(0, -1);
      if (document_->book.selectedBlockId != 0) renderer.InvalidatePicture(document_->book.selectedBlockId);
    }
    keepSplitModeOnSelect = false;
  }
  switch (static_cast<int32_t>(hint)) {
    case HintBlockChanged:
      RelayoutChangedBlock(blockId);
      return;
    case HintBlocksSplit:
    case HintBlockRestructured:
      // Without the structure the ids of the touched blocks are unknown, so the whole document is
      // attached again.
      if (!structure) {
        SetDocument(document_);
        return;
      }
      renderer.InvalidatePicture(structure->firstBlockId);
      // A split leaves two blocks to redraw; a restructured block is covered by the first id.
      if (hint == HintBlocksSplit) renderer.InvalidatePicture(structure->secondBlockId);
      ReflowDirtyBlocks();
      InvalidateAll();
      return;
    case HintBlockListChanged: {
      SyncViewRect();
      const Rect first = renderer.ReflowDirty();
      ClampScroll();
      // An empty rectangle gives nothing to go by, so the full attach decides what to lay out.
      if (first.IsEmpty()) {
        SetDocument(document_);
      } else {
        InvalidateAll();
      }
      return;
    }
    case HintVersionMarksChanged:
    case -6:
      renderer.RefreshBlockStates();
      InvalidateAll();
      return;
    case HintChaptersChanged:
      if (renderer.readingMode) {
        ReflowAll();
      } else {
        ReflowDirtyBlocks();
        InvalidateAll();
      }
      return;
    default:
      // A changed current block has no case of its own and ends here: if the layouts are fresh,
      // Attach merely refreshes the block states.
      SetDocument(document_);
      return;
  }
}

// Ends the running mouse gestures and goes back to the top. Many of these values exist twice, in
// the pane and in the renderer, and both copies must be reset or the renderer would go on drawing
// the old hover. It neither lays out nor repaints; RouteViewUpdate calls Attach right after it.
void CBlockPane::ResetInteractionState() {
  deferredReflowPending = false;
  thumbDragging = thumbHover = upArrowHover = downArrowHover = false;
  hoverChapterBand = -1;
  hoverIds = {};
  insertPressedBlockId = 0;
  selectedBlockIds.clear();
  dragSelecting = false;
  dragSelectBase.clear();
  lastMousePoint = wxPoint();
  autoscrollStep = 0;
  hoverDeleteBlockId = deletePressedBlockId = 0;
  hoverDragHandleId = 0;
  hoverAddBlock = addBlockPressed = false;
  mouseTracking = false;
  headerPressKind = headerHoverKind = 0;
  blockDragActive = false;
  draggedBlockId = 0;
  dropIndex = -1;
  dragGrabOffset = 0;
  textSelecting = false;
  SetSplitHover(0, -1);
  scrollY = 0;
  deferredTimer_.Stop();
  autoscrollTimer_.Stop();
  ReleaseCaptureIfHeld();
  RebuildSelectionIndex();
  renderer.hoverIds = {};
  renderer.hoverDeleteBlockId = renderer.flashDeleteBlockId = 0;
  renderer.hoverDragHandleId = 0;
  renderer.hoverAddBlock = renderer.addBlockPressed = false;
  renderer.headerHoverZone = 0;
  ClearBlockDragState();
  ClearHighlight();
  renderer.scrollY = 0;
}

// The renderer looks selected blocks up in its own copy, so this has to follow a change to
// selectedBlockIds.
void CBlockPane::RebuildSelectionIndex() {
  renderer.selectedIds.clear();
  renderer.selectedIds.insert(selectedBlockIds.begin(), selectedBlockIds.end());
}

// Block 0 and positions of -1 stand for no highlight; PaintContent and CanAnimate test for these
// values.
void CBlockPane::ClearHighlight() {
  highlightBlockId = 0;
  highlightFirst = highlightLast = -1;
  renderer.highlightBlockId = 0;
  renderer.highlightFirst = renderer.highlightLast = -1;
}

void CBlockPane::ClearSelection(bool invalidate) {
  if (selectedBlockIds.empty()) return;
  selectedBlockIds.clear();
  RebuildSelectionIndex();
  if (invalidate) InvalidateAll();
}

// ---- Layout ---------------------------------------------------------------

Rect CBlockPane::ClientRect() const {
  const wxSize size = GetHandle() ? GetClientSize() : wxSize(0, 0);
  return {0, 0, std::max(0, size.x), std::max(0, size.y)};
}

// Must run before a layout, which works from viewRect. The font check comes second because it
// compares the body font at hand with the size asked for under the new rectangle, and drops the
// fonts if they differ.
void CBlockPane::SyncViewRect() {
  renderer.viewRect = ClientRect();
  if (renderer.readingMode && !renderer.readerReflow && renderer.bodyFont &&
      renderer.BodyFontPixels() != CBlockRenderer::GetFontHeight(renderer.bodyFont.get()))
    renderer.ResetFonts();
}

// Keeps the two scroll positions equal and within the content. Needed after a layout, as a shorter
// book can leave scrollY beyond its end.
void CBlockPane::ClampScroll() {
  scrollY = ClampScrollY(scrollY, renderer.contentHeight, ClientRect().Height());
  renderer.scrollY = scrollY;
}

void CBlockPane::SetScrollY(int32_t y) {
  scrollY = y;
  ClampScroll();
}

void CBlockPane::ReflowDirtyBlocks() {
  SyncViewRect();
  renderer.ReflowDirty();
  ClampScroll();
}

// Lays out the whole book in one go, unlike LayoutInPasses, and so blocks until it is finished.
void CBlockPane::ReflowAll() {
  StopVersionAnimation();
  if (!GetHandle()) return;
  SyncViewRect();
  {
    std::unique_ptr<wxBusyCursor> wait;
    // Shown from 80 blocks up; the enclosing scope takes the cursor away as soon as Reflow
    // returns.
    if (renderer.book && renderer.book->blocks.size() >= 80) wait = std::make_unique<wxBusyCursor>();
    renderer.Reflow();
  }
  ++fullReflows_;
  const int32_t width = ClientRect().Width();
  // A whole layout at this width also settles a waiting deferred one, so its timer is stopped. A
  // width of 0 settles nothing.
  if (width > 0) {
    lastReflowWidth = width;
    deferredReflowPending = false;
    deferredTimer_.Stop();
  }
  ClampScroll();
  InvalidateAll();
  if (PageDivision().HasPrintLayoutChanged()) RearmPageDivision();
}

// Lays out what the window shows and leaves the rest pending. OnIdle goes on with it in steps,
// PaintContent asks for blocks that scroll into view before their turn, and FinishLayout completes
// it at once.
void CBlockPane::LayoutInPasses() {
  StopVersionAnimation();
  if (!GetHandle()) return;
  SyncViewRect();
  const Rect client = ClientRect();
  KeepingScreenBlock([&] {
    platform::ScopedTiming timing("BlockPane::FirstLayoutPass");
    // At least one pixel high, so a window without height still gives a range that is not empty.
    renderer.ReflowInPasses(scrollY, scrollY + std::max(client.Height(), 1));
  });
  ReturnHeapAfterLayout();
  ++fullReflows_;
  // Without a width lastReflowWidth is left alone; while it is 0, OnSize runs this layout again as
  // soon as there is a width.
  if (client.Width() > 0) {
    lastReflowWidth = client.Width();
    deferredReflowPending = false;
    deferredTimer_.Stop();
  }
  InvalidateAll();
  if (PageDivision().HasPrintLayoutChanged()) RearmPageDivision();
}

// Runs `layout` and then scrolls so that the first block on screen keeps its distance from the
// window's top. With scrollY 500 and that block's card from 480 to 700, the offset is -20; if the
// layout moves the card's top to 630, scrollY becomes 650 and the reader sees the same lines.
void CBlockPane::KeepingScreenBlock(const std::function<void()>& layout) {
  // A view at the top of the book stays at the top. The first block's place
  // there follows the space above it, which it may take or lose (a lead-in
  // block once a chapter follows), and a replaced book reuses the old one's
  // ids for other blocks.
  if (scrollY == 0) {
    layout();
    ClampScroll();
    return;
  }
  // A reference, so that after the layout the same name reads the new positions.
  const std::vector<BlockLayout>& layouts = renderer.layouts;
  size_t anchor = 0;
  while (anchor < layouts.size() && layouts[anchor].card.bottom <= scrollY) ++anchor;
  const uint32_t anchorId = anchor < layouts.size() ? layouts[anchor].blockId : 0;
  const int32_t anchorOffset = anchor < layouts.size() ? layouts[anchor].card.top - scrollY : 0;
  layout();
  // The index must still hold the same block. If blocks came or went above it, it names another
  // one, and scrollY stays as it was, apart from the clamping.
  if (anchor < layouts.size() && layouts[anchor].blockId == anchorId) scrollY = layouts[anchor].card.top - anchorOffset;
  ClampScroll();
}

// The shared body of ContinueLayout and FinishLayout: the first allows kLayoutStepMs from now, the
// second passes the latest time there is, so no deadline cuts it short. Does nothing without a
// window or pending layout.
void CBlockPane::StepLayout(std::chrono::steady_clock::time_point deadline) {
  if (!renderer.LayoutPending() || !GetHandle()) return;
  platform::ScopedTiming timing("BlockPane::LayoutStep");
  const int32_t oldScrollY = scrollY, oldHeight = renderer.contentHeight;
  SyncViewRect();
  bool done = false;
  KeepingScreenBlock([&] { done = renderer.ContinueLayout(deadline); });
  if (done) {
    ReturnHeapAfterLayout();
    InvalidateAll();
  } else if (scrollY != oldScrollY || renderer.contentHeight != oldHeight) {
    // The screen shows the same blocks; the scrollbar's thumb and bands moved.
    const Rect client = ClientRect();
    // Starts 2 pixels left of the scrollbar, the same margin PaintContent adds when it decides
    // whether to draw the bar.
    InvalidateRect({Scrollbar().scrollbar.left - 2, client.top, client.right, client.bottom});
  }
}

void CBlockPane::ReturnHeapAfterLayout() {
  // Not armed while blocks still wait, since further steps would need memory again; the step that
  // finishes the layout arms it.
  if (!renderer.LayoutPending()) heapTimer_.StartOnce(500);
}

void CBlockPane::ContinueLayout() {
  StepLayout(std::chrono::steady_clock::now() + std::chrono::milliseconds(kLayoutStepMs));
}

void CBlockPane::FinishLayout() { StepLayout(std::chrono::steady_clock::time_point::max()); }

void CBlockPane::OnIdle(wxIdleEvent& event) {
  event.Skip();
  // While a resize or a font change is still settling, timer 1 starts the
  // rest.
  if (deferredReflowPending || !renderer.LayoutPending()) return;
  // One short step per idle event, then a request for another, so input waiting in the event queue
  // gets its turn between steps.
  ContinueLayout();
  if (renderer.LayoutPending()) event.RequestMore();
}

// The quick answer to a resize: just the blocks in the window get the new width. Blocks outside it
// keep their old layout until the deferred timer runs, so the caller has to arm that as well.
void CBlockPane::RelayoutVisible() {
  const Rect client = ClientRect();
  if (!GetHandle() || client.IsEmpty()) return;
  SyncViewRect();
  renderer.RelayoutVisible(scrollY, scrollY + std::max(client.Height(), 1));
  ++visibleRelayouts_;
  ClampScroll();
  InvalidateAll();
}

// Each call starts the 500 ms again, so a drag with a size event every 50 ms ends in one full
// layout, half a second after the last event. Until then the flag also keeps OnIdle from laying
// out at a passing width.
void CBlockPane::ArmDeferredReflow() {
  deferredReflowPending = true;
  deferredTimer_.Stop();
  deferredTimer_.StartOnce(500);
}

void CBlockPane::OnSize(wxSizeEvent& event) {
  platform::ScopedTiming timing("BlockPane::OnSize");
  event.Skip();
  const wxSize size = GetClientSize();
  if (size.x <= 0 || size.y <= 0 || !GetHandle()) return;
  if (lastReflowWidth == 0) {
    LayoutInPasses();  // the first layout ran before the window had a width
  } else if (deferredReflowPending || size.x != lastReflowWidth) {
    // A pending reflow leads here even if the width is back at lastReflowWidth: going from 800 to
    // 780 and back to 800 leaves the visible blocks laid out for 780.
    RelayoutVisible();
    ArmDeferredReflow();
  } else {
    // With the width unchanged no line breaks move; a new height merely changes how far the pane
    // can scroll.
    ClampScroll();
    InvalidateAll();
  }
}

// Lays out one edited block and repaints as little as possible. The renderer's damage records are
// cleared first, so that afterwards they describe this change alone, and the old height and scroll
// position are taken before the layout for comparison.
void CBlockPane::RelayoutChangedBlock(uint32_t blockId) {
  const int32_t oldHeight = renderer.contentHeight, oldScroll = scrollY;
  renderer.dirtyBands.clear();
  renderer.repaintAll = false;
  renderer.contentShifted = false;
  renderer.InvalidatePicture(blockId);
  ReflowDirtyBlocks();
  InvalidateAfterBlockChange(blockId, oldHeight, oldScroll);
}

void CBlockPane::InvalidateAfterBlockChange(uint32_t blockId, int32_t oldContentHeight, int32_t oldScrollY) {
  // The selected block is repainted along with the changed one. Both ids may be the same, and 0
  // stands for none.
  for (uint32_t id : {blockId, document_ ? document_->book.selectedBlockId : 0u}) {
    if (id == 0) continue;
    bool found = false;
    for (size_t i = 0; i < renderer.layouts.size(); ++i) {
      if (renderer.layouts[i].blockId == id) {
        renderer.InvalidateBlock(i);
        found = true;
        break;
      }
    }
    // A block without a layout has no place to repaint, so the whole pane is.
    if (!found) renderer.repaintAll = true;
  }
  // A moved scroll position shifts the whole picture, and in the modes tested here repainting the
  // block bands is not relied on.
  if (renderer.repaintAll || scrollY != oldScrollY || renderer.readingMode || manualSplitMode || rearrangeMode ||
      blockDragActive || hoverChapterBand >= 0) {
    InvalidateAll();
    return;
  }
  const Rect client = ClientRect();
  const int32_t stripRight = Scrollbar().scrollbar.left - 2;
  for (const Rect& band : renderer.dirtyBands) {
    // Bands are in book coordinates, the strip in window coordinates. A band from 1000 to 1200 at
    // scrollY 900 becomes 100 to 300, cut to 100 to 250 in a window 250 high.
    Rect strip{client.left, band.top - scrollY, stripRight, band.bottom - scrollY};
    strip.top = std::max(strip.top, client.top);
    strip.bottom = std::min(strip.bottom, client.bottom);
    InvalidateRect(strip);
  }
  // The sticky line stays at the window's top while the blocks scroll, so the bands do not account
  // for it.
  InvalidateRect(StickyLineRect());
  if (renderer.contentShifted || renderer.contentHeight != oldContentHeight)
    InvalidateRect({stripRight, client.top, client.right, client.bottom});
}

void CBlockPane::InvalidateRect(const Rect& rect) {
  if (rect.IsEmpty() || !GetHandle()) return;
  const wxRect r(rect.left, rect.top, rect.Width(), rect.Height());
  RefreshRect(r, false);
}

void CBlockPane::InvalidateAll() {
  if (GetHandle()) Refresh(false);
}

// ---- Scrolling --------------------------------------------------------------

int32_t CBlockPane::StickyLineOffset(uint32_t blockId, int32_t margin) const {
  // The room to leave above a block when scrolling to it. The sticky line would cover the block's
  // top, so its 28 scaled pixels are added to the margin; a block with its own chapter header gets
  // 0 and goes to the very top.
  if (!renderer.stickyChapterLine || renderer.readingMode) return margin;
  const BlockLayout* layout = renderer.FindLayout(blockId);
  if (layout && layout->chapterHeader) return 0;
  return margin + ::ui::ScaleForDpi(28);
}

Rect CBlockPane::StickyLineRect() const {
  if (!renderer.stickyChapterLine || renderer.readingMode) return {};
  return {0, 0, Scrollbar().scrollbar.left - 2, ::ui::ScaleForDpi(28) + ::ui::ScaleForDpi(6)};
}

// Scrolls as little as needed and not at all for a block already in view. Block 0 or a block
// without a layout is ignored.
void CBlockPane::EnsureBlockVisible(uint32_t blockId) {
  if (blockId == 0 || !GetHandle()) return;
  const BlockLayout* layout = renderer.FindLayout(blockId);
  if (!layout) return;
  const int32_t allowance = StickyLineOffset(blockId, 12);
  const int32_t height = std::max(ClientRect().Height(), 1);
  // The top edge is tested first: a card that begins above the window is shown from its start,
  // even if its end then falls below the window.
  if (layout->card.top < scrollY + allowance) {
    scrollY = std::max(0, layout->card.top - allowance);
  } else if (layout->card.bottom > scrollY + height - 42) {
    // Leaves 42 pixels below the card. In a window 600 high at scrollY 300, a card ending at 1000
    // lies beyond 858, so scrollY becomes 442 and the card ends at 558.
    scrollY = layout->card.bottom - height + 42;
  }
  ClampScroll();
  InvalidateAll();
}

void CBlockPane::ScrollBlockToTop(uint32_t blockId) {
  if (blockId == 0) return;
  const BlockLayout* layout = renderer.FindLayout(blockId);
  if (!layout) return;
  // Scrolls even if the block is already in view, unlike EnsureBlockVisible.
  SetScrollY(std::max(0, layout->card.top - StickyLineOffset(blockId, ::ui::ScaleForDpi(20))));
  InvalidateAll();
}

void CBlockPane::JumpToChapter(uint32_t blockId) {
  ClearSelection(true);
  // Selected before the layout is looked up: the update that follows a selection may scroll or lay
  // out, and the position set below should be the last word.
  if (document_) document_->SelectBlock(blockId);
  if (const BlockLayout* layout = renderer.FindLayout(blockId))
    SetScrollY(std::max(0, layout->card.top - StickyLineOffset(blockId, ::ui::ScaleForDpi(40))));
  hoverChapterBand = -1;
  InvalidateAll();
}

void CBlockPane::SelectAdjacentBlock(bool next) {
  if (!document_ || document_->book.blocks.empty()) return;
  const BookData& book = document_->book;
  const int index = book.IndexOfBlock(book.selectedBlockId);
  const int count = static_cast<int>(book.blocks.size());
  int target = 0;
  // Stops at both ends: of 10 blocks, next from index 9 gives min(10, 9) = 9. With no block
  // selected the target stays 0, the first block, in either direction.
  if (index >= 0) target = next ? std::min(index + 1, count - 1) : std::max(index - 1, 0);
  ClearSelection(true);
  if (!document_->SelectBlock(book.blocks[static_cast<size_t>(target)].id)) return;
  EnsureBlockVisible(document_->book.selectedBlockId);
  InvalidateAll();
}

// Finds the chapter a block belongs to by walking back from the block itself to the nearest
// chapter or title page. Empty if there is none before it, or if the block is unknown.
std::u16string CBlockPane::ChapterCaptionOfBlock(uint32_t blockId) const {
  if (!document_ || blockId == 0) return {};
  const BookData& book = document_->book;
  const int index = book.IndexOfBlock(blockId);
  if (index < 0) return {};
  std::vector<model::ChapterListEntry> fresh;
  const std::vector<model::ChapterListEntry>* list = &renderer.chapterStats.chapterList;
  // The walk indexes the list by block, so it needs one entry per block. If the renderer's list
  // has another length, a fresh one is built for this call.
  if (list->size() != book.blocks.size()) {
    fresh = model::BuildChapterList(model::BuildBlockOutline(book));
    list = &fresh;
  }
  for (int i = index; i >= 0; --i) {
    const model::ChapterListEntry& entry = (*list)[static_cast<size_t>(i)];
    if (entry.structure == kStructureChapter || entry.structure == kStructureTitlePage)
      return model::ChapterCaption(entry, u". ");
  }
  return {};
}

void CBlockPane::ScrollByWheel(int32_t delta, bool control) {
  StopVersionAnimation();
  if (control) {
    // One point per wheel event, whatever the size of the rotation.
    if (delta > 0) IncreaseFontSize();
    if (delta < 0) DecreaseFontSize();
    return;
  }
  // Small rotations, as from a touchpad, may give 0 here; wheelRemainder carries them over to the
  // next event.
  const int32_t change = AccumulateWheel(wheelRemainder, delta);
  if (change == 0) return;
  SetScrollY(scrollY + change);
  InvalidateAll();
}

void CBlockPane::OnWheel(wxMouseEvent& event) { ScrollByWheel(event.GetWheelRotation(), event.ControlDown()); }

void CBlockPane::IncreaseFontSize() {
  // Steps stay between 8 and 28 points. At a limit the size is kept, but the relayout below still
  // runs.
  if (renderer.fontPointSize < 28) ++renderer.fontPointSize;
  RelayoutForFontSize();
}

void CBlockPane::DecreaseFontSize() {
  if (renderer.fontPointSize > 8) --renderer.fontPointSize;
  RelayoutForFontSize();
}

void CBlockPane::RelayoutForFontSize() {
  // The old fonts have to go first, or the layout would measure with the previous size.
  renderer.ResetFonts();
  settings_.WriteInt(kSection, kFontSize, renderer.fontPointSize);
  const Rect client = ClientRect();
  if (!GetHandle() || client.IsEmpty()) {
    // Nothing can be laid out without an area, so the blocks are marked for a later reflow.
    renderer.MarkAllDirty();
    return;
  }
  SyncViewRect();
  // The blocks on screen now; the whole book once the size has stopped
  // changing, as after a resize.
  KeepingScreenBlock([&] { renderer.ReflowInPasses(scrollY, scrollY + client.Height()); });
  ++visibleRelayouts_;
  InvalidateAll();
  // Holds OnIdle back while the size is still changing; the timer then lays out the book once for
  // the final size.
  ArmDeferredReflow();
}

// Marks the blocks and leaves the layout to the timer, so switching back and forth within half a
// second costs one layout. The setting is kept even without a window.
void CBlockPane::SetFullDiff(bool on) {
  if (renderer.fullDiff != on) {
    renderer.fullDiff = on;
    renderer.MarkAllDirty();
  }
  if (GetHandle()) ArmDeferredReflow();
}

void CBlockPane::SetStickyChapterLine(bool on) {
  renderer.stickyChapterLine = on;
  headerHoverKind = 0;
  renderer.headerHoverZone = 0;
  headerPressKind = 0;
  InvalidateAll();
}

// Negative when the client area is narrower than the scrollbar and the gap, as it is without a
// window.
int32_t CBlockPane::GetTextWidth() const {
  return ClientRect().Width() - scrollbarWidth - ::ui::ScaleForDpi(8);
}

bool CBlockPane::CanAnimate() const {
  // The same test as in PaintContent: a highlight counts once its block and both of its ends are
  // set.
  const bool highlight = highlightBlockId != 0 && highlightFirst >= 0 && highlightLast >= 0;
  return !(renderer.readingMode || DeferredReflowPending() || manualSplitMode || rearrangeMode || blockDragActive ||
           highlight);
}

// ---- Timers -----------------------------------------------------------------

void CBlockPane::OnTimer(wxTimerEvent& event) { RunTimer(event.GetId()); }

void CBlockPane::RunTimer(int id) {
  if (id == kTimerDeferredReflow) {
    deferredTimer_.Stop();
    // A timer event may already be queued when another full layout clears the flag; it then has
    // nothing left to do.
    if (!deferredReflowPending) return;
    // Cleared before the layout, so that OnIdle may go on with the blocks this pass leaves
    // waiting.
    deferredReflowPending = false;
    platform::ScopedTiming timing("BlockPane::DeferredFullReflow");
    LayoutInPasses();
    if (document_) EnsureBlockVisible(document_->book.selectedBlockId);
    InvalidateAll();
  } else if (id == kTimerReturnHeap) {
    // Skipped while a reflow is due, which would need the memory again; the end of that layout
    // starts this timer anew.
    if (!DeferredReflowPending()) platform::ReturnFreeHeapPages();
  } else if (id == kTimerPageDivision) {
    PageDivision().OnRequestTimer();
  } else if (id == kTimerVersionAnimation) {
    versionAnimation.OnFrameTimer();
  } else if (id == kTimerAutoscroll) {
    if (dragSelecting && autoscrollStep != 0) {
      SetScrollY(scrollY + autoscrollStep);
      // The mouse point is in window coordinates, so the selection grows even if the mouse rests:
      // y 590 at scrollY 1200 means 1790 in the book, and a scroll of 20 makes it 1810.
      UpdateDragSelection(lastMousePoint.y + scrollY);
      InvalidateAll();
    } else {
      autoscrollTimer_.Stop();
      autoscrollStep = 0;
    }
  }
}

void CBlockPane::OnCaptureLost(wxMouseCaptureLostEvent&) {
  // Another window took the mouse: every capture-holding state ends.
  textSelecting = false;
  EndDragSelection(false);
  thumbDragging = false;
  if (blockDragActive) ClearBlockDragState();
  // Pressed buttons are forgotten, so a release that comes later finds no press to complete.
  deletePressedBlockId = insertPressedBlockId = 0;
  renderer.flashDeleteBlockId = 0;
  addBlockPressed = renderer.addBlockPressed = false;
  InvalidateAll();
}

// ---- Painting ---------------------------------------------------------------

ScrollbarGeometry CBlockPane::Scrollbar() const { return ComputeScrollbarGeometry(ClientRect(), scrollbarWidth); }

// Brings the renderer up to date and draws the book, then the scrollbar if `clip` touches it. The
// order matters: layout first, then the pane's values, then drawing. The caller sets the clip on
// `cr`; `clip` itself just helps to skip the bar.
void CBlockPane::PaintContent(cairo_t* cr, const Rect& clip) {
  SyncViewRect();
  // What comes on screen is laid out before it is painted.
  if (renderer.LayoutPending())
    KeepingScreenBlock([&] { renderer.LayoutWaitingInWindow(scrollY, scrollY + ClientRect().Height()); });
  // Copied after the layout above, which may have moved scrollY to keep the same block on screen.
  renderer.scrollY = std::max(0, scrollY);
  renderer.hoverIds = hoverIds;
  renderer.hoverDeleteBlockId = hoverDeleteBlockId;
  renderer.hoverDragHandleId = hoverDragHandleId;
  renderer.rearrangeMode = rearrangeMode;
  renderer.dropIndex = dropIndex;
  const bool highlight = highlightBlockId != 0 && highlightFirst >= 0 && highlightLast >= 0;
  renderer.highlightBlockId = highlight ? highlightBlockId : 0;
  renderer.highlightFirst = highlight ? highlightFirst : -1;
  renderer.highlightLast = highlight ? highlightLast : -1;
  MapPageDivisionIfLayoutChanged();
  {
    platform::ScopedTiming timing("BlockRenderer::Draw");
    renderer.Draw(cr);
  }
  // What was painted as a place for a thumbnail gets it next.
  MakeDueThumbnails();
  Rect bar = Scrollbar().scrollbar;
  bar.left -= 2;
  bar.right += 2;
  // A hovered chapter band has the scrollbar code run even when the bar itself lies outside the
  // clip.
  if (hoverChapterBand < 0 && !Intersects(bar, clip)) return;
  platform::ScopedTiming timing("BlockPane::DrawScrollbar");
  DrawScrollbar(cr);
}

// Paints the whole client area through the back buffer and copies it to `cr`, or straight to `cr`
// when there is no buffer. Save and restore give the caller its source and path settings back.
void CBlockPane::PaintContentTo(cairo_t* cr) {
  const Rect client = ClientRect();
  cairo_surface_t* surface = backBuffer.GetSurface(GetHandle() != nullptr, client.Width(), client.Height());
  if (!surface) {
    PaintContent(cr, client);
    return;
  }
  cairo_t* buffer = cairo_create(surface);
  PaintContent(buffer, client);
  cairo_destroy(buffer);
  cairo_surface_flush(surface);
  cairo_save(cr);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_rectangle(cr, 0, 0, client.Width(), client.Height());
  cairo_fill(cr);
  cairo_restore(cr);
}

cairo_surface_t* CBlockPane::BackBuffer() {
  const Rect client = ClientRect();
  return backBuffer.GetSurface(GetHandle() != nullptr, client.Width(), client.Height());
}

// Refreshes the back buffer alone; nothing reaches the screen here.
void CBlockPane::PaintNow() {
  const Rect client = ClientRect();
  cairo_surface_t* surface = backBuffer.GetSurface(GetHandle() != nullptr, client.Width(), client.Height());
  if (!surface) return;
  cairo_t* buffer = cairo_create(surface);
  PaintContent(buffer, client);
  cairo_destroy(buffer);
  cairo_surface_flush(surface);
}

void CBlockPane::OnPaint(wxPaintEvent&) {
  platform::ScopedTiming timing("BlockPane::OnPaint");
  // Created before the early returns: wxWidgets wants a wxPaintDC in a paint handler even if
  // nothing is drawn, or the system may keep asking for the paint.
  wxPaintDC dc(this);
  const Rect client = ClientRect();
  if (client.IsEmpty()) return;
  auto* screen = static_cast<cairo_t*>(dc.GetImpl()->GetCairoContext());
  // While a version change animates, the frame is the whole picture.
  if (screen && versionAnimation.IsRunning() && versionAnimation.PaintFrame(screen)) return;
  // The update region, clipped to the client area, as rectangles.
  std::vector<Rect> rects;
  // Starts inside out, with left at the client's right edge and so on, so the first rectangle
  // replaces all four sides.
  Rect bounds{client.right, client.bottom, client.left, client.top};
  for (wxRegionIterator it(GetUpdateRegion()); it; ++it) {
    Rect r{std::max(it.GetX(), 0), std::max(it.GetY(), 0), std::min(it.GetX() + it.GetW(), client.right),
           std::min(it.GetY() + it.GetH(), client.bottom)};
    if (r.IsEmpty()) continue;
    rects.push_back(r);
    bounds = {std::min(bounds.left, r.left), std::min(bounds.top, r.top), std::max(bounds.right, r.right),
              std::max(bounds.bottom, r.bottom)};
  }
  if (rects.empty()) {
    // An empty update region counts as the whole client area.
    rects.push_back(client);
    bounds = client;
  }
  auto clipTo = [&](cairo_t* cr) {
    // The rectangles go into one path before the clip is set; clipping one by one would leave just
    // their intersection.
    for (const Rect& r : rects) cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
    cairo_clip(cr);
  };
  cairo_surface_t* surface = backBuffer.GetSurface(true, client.Width(), client.Height());
  if (!surface) {
    if (!screen) return;
    cairo_save(screen);
    clipTo(screen);
    PaintContent(screen, bounds);
    cairo_restore(screen);
    return;
  }
  cairo_t* buffer = cairo_create(surface);
  clipTo(buffer);
  // The clip limits this to the update region; the rest of the buffer keeps what earlier paints
  // left there.
  PaintContent(buffer, bounds);
  cairo_destroy(buffer);
  cairo_surface_flush(surface);
  // Without a cairo context the buffer is still brought up to date, but there is nothing to copy
  // it to.
  if (!screen) return;
  cairo_save(screen);
  clipTo(screen);
  cairo_set_source_surface(screen, surface, 0, 0);
  // Replaces the screen's pixels instead of blending over them, so nothing of the old picture
  // shows through.
  cairo_set_operator(screen, CAIRO_OPERATOR_SOURCE);
  cairo_paint(screen);
  cairo_restore(screen);
}

}  // namespace blockview::ui
