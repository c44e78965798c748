// CBlockPane: the window of the block view, the left-hand child of the main
// view that shows the book as a column of cards. It owns the renderer,
// attaches the document, reacts to its update hints, decides when layout
// runs (at once for dirty blocks, deferred while the window is resized, in
// passes for a whole book: what is on screen first, the rest when idle),
// paints through a Cairo back buffer, scrolls, keeps the multi-selection,
// draws its own overview scrollbar and turns mouse and key input into the
// document's operations. It never changes the book itself: every edit is
// one operation of CBrindlecastDoc, and the update comes back as a hint.
//
// UI thread only. Pixels are client pixels; content y = client y + scrollY.
#pragma once

#include <wx/timer.h>
#include <wx/window.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CairoMemoryTarget.h"
#include "blockview/BlockFind.h"
#include "blockview/BlockRenderer.h"
#include "blockview/OverviewPicture.h"
#include "blockview/PageDivisionState.h"
#include "blockview/PaneScroll.h"
#include "blockview/VersionAnimation.h"
#include "blockview/ui/VersionAnimationLink.h"
#include "document/DocumentView.h"
#include "platform/SettingsStore.h"
#include "ui/Theme.h"

class CBrindlecastDoc;

namespace blockview::ui {

// The pane's timers.
enum BlockPaneTimer : int {
  kTimerDeferredReflow = 1,  // 500 ms after the last resize, font size or full-diff change
  kTimerAutoscroll = 2,      // 40 ms while a gutter drag selection scrolls
  kTimerVersionAnimation = VersionAnimation::kTimerId,  // 15 ms frames while a version change animates
  kTimerReturnHeap = 5,  // 500 ms after a layout of the whole book ends
};

// The pane hosts the block view's version animation: the methods under
// "Version animation host" are those the animation asks of its window.
class CBlockPane : public wxWindow, public IVersionAnimationHost {
 public:
  // `settings` holds BlockPane/FontSize and must outlive the pane.
  explicit CBlockPane(platform::ISettingsStore& settings);
  ~CBlockPane() override;

  // Creates the child window (id 1001, named "BrindlecastBlockPane"); the
  // parent sizes it later.
  bool Create(wxWindow* parent);

  // ---- The document ----
  void SetDocument(CBrindlecastDoc* doc);
  CBrindlecastDoc* Document() const { return document_; }
  void OnDocumentUpdate(DocumentUpdateHint hint, uint32_t blockId, const BlockStructureUpdateHint* structure);
  // How the main view passes an update on: hints 1 and -7 attach again and
  // lay everything out, -8..-1 and 2 go to OnDocumentUpdate (2 then scrolls
  // the current block into view), any other re-attaches.
  void RouteViewUpdate(DocumentUpdateHint hint, uint32_t blockId, const BlockStructureUpdateHint* structure);
  void ResetInteractionState();

  // ---- Layout and scrolling ----
  // Lays the whole book out now.
  void ReflowAll();
  void RelayoutVisible();
  // A book attached, reloaded or replaced, and a font size change, are laid
  // out in passes: what the window shows at once, the rest after the first
  // paint, a step at a time while the UI thread is idle. The first block on
  // screen keeps its place while the blocks above it get their real heights.
  // One step (about kLayoutStepMs of layout) and the whole rest:
  static constexpr int kLayoutStepMs = 8;
  void ContinueLayout();
  void FinishLayout();
  void EnsureBlockVisible(uint32_t blockId);
  void ScrollBlockToTop(uint32_t blockId);
  void JumpToChapter(uint32_t blockId);
  void SelectAdjacentBlock(bool next);
  void IncreaseFontSize();
  void DecreaseFontSize();
  void SetFullDiff(bool on);
  void SetStickyChapterLine(bool on);
  void SetManualSplitMode(bool on);
  void SetTextSelectMode(bool on);
  void SetRearrangeMode(bool on);
  bool BeginNoteEdit(uint32_t blockId);
  std::u16string ChapterCaptionOfBlock(uint32_t blockId) const;
  void RebuildSelectionIndex();
  void SetTheme(int32_t themeNumber, const ::ui::ThemePalette& palette);

  // ---- Version animation host ----
  wxWindow* GetHostWindow() override { return GetHandle() ? this : nullptr; }
  CBlockRenderer& GetRenderer() override { return renderer; }
  // Paints the whole client area, exactly as on screen, into `cr`.
  void PaintContentTo(cairo_t* cr) override;
  // While not 0, painting leaves out the text of that block.
  void SetAnimatedBlock(uint32_t blockId) override { renderer.animatedBlockId = blockId; }
  int32_t GetScrollY() const override { return scrollY; }
  // Client width less the scrollbar less 8 scaled pixels.
  int32_t GetTextWidth() const override;
  // False in reading mode, while a reflow is deferred, in manual-split or
  // rearrange mode, during a block drag or while a text highlight is shown.
  bool CanAnimate() const override;
  Rect GetClientRect() const override { return ClientRect(); }
  void InvalidateWindow() override { InvalidateAll(); }
  // Timer 3 (BlockPaneAnimation.cpp).
  void StartFrameTimer(int32_t milliseconds) override;
  void StopFrameTimer() override;
  bool DesktopAnimationsEnabled() const override;
  // "Animate Version Changes": switches the animation and keeps the choice
  // in View/AnimateVersions; off stops it and drops an arming.
  void SetAnimateVersions(bool on);
  bool AnimateVersions() const { return versionAnimation.IsEnabled(); }

  // ---- Find and replace (BlockPaneFind.cpp) ----
  // Each dialog answers true when it found or replaced something; nothing
  // found beeps (find) or says so (replace).
  bool ShowFindDialog();
  bool ShowReplaceDialog();
  // The next match from the last one (or with `restart` from the start of
  // the current block), wrapping around the book: selects its block,
  // highlights its words and scrolls them into view.
  bool FindNext(bool restart);
  void ScrollMatchIntoView();
  const BlockFindState& FindState() const { return findState_; }
  // The highlighted words (text selection or find match): block 0 for none.
  uint32_t HighlightBlockId() const { return highlightBlockId; }
  int32_t HighlightFirst() const { return highlightFirst; }
  int32_t HighlightLast() const { return highlightLast; }

  // ---- Read by the main view and tests ----
  int32_t ScrollY() const { return scrollY; }
  int32_t ContentHeight() const { return renderer.contentHeight; }
  const std::vector<uint32_t>& SelectedBlockIds() const { return selectedBlockIds; }
  // A full layout is still to come: armed for timer 1 or under way in passes.
  bool DeferredReflowPending() const { return deferredReflowPending || renderer.LayoutPending(); }
  bool TextSelectMode() const { return textSelectMode; }
  bool ManualSplitMode() const { return manualSplitMode; }
  bool RearrangeMode() const { return rearrangeMode; }
  // Full layouts (ReflowAll, or begun in passes) and visible relayouts since
  // creation.
  int32_t FullReflowCount() const { return fullReflows_; }
  int32_t VisibleRelayoutCount() const { return visibleRelayouts_; }
  // The scrollbar's geometry for the current client size.
  ScrollbarGeometry Scrollbar() const;
  Rect ThumbRect() const;
  int32_t HoveredChapterBand() const { return hoverChapterBand; }
  const OverviewModel& Overview() const { return overviewModel; }
  // The last painted frame (client size, ARGB32), or null before a paint.
  cairo_surface_t* BackBuffer();
  // A thumbnail is being made on the pane's thumbnail thread.
  bool MakingThumbnail() const;
  // Paints the whole client area now, as a paint would, into the back buffer.
  void PaintNow();

  // ---- Page division (BlockPanePageDivision.cpp) ----
  static constexpr int kTimerPageDivision = 4;  // one second after the last change
  PageDivisionState& PageDivision();
  // Recomputes whether page division is on (after the reading mode or the
  // reader-reflow switch changed) and starts or stops it.
  bool UpdatePageDivisionState();
  // The "Show Page Division (PDF)" command, and its check mark.
  void TogglePageDivision();
  bool PageDivisionChecked() const;

  // The kind of menu item a command shows as (wxITEM_NORMAL, wxITEM_CHECK or
  // wxITEM_RADIO), or -1 when the window lacks the command: the pane's menus
  // show only the commands the window has.
  std::function<int(int)> commandItemKind;
  // Run by the sticky line's outline button.
  std::function<void()> outlineButtonHandler;
  // Run after every match that find lands on: the main view selects the
  // same match in the editing pane when it shows the matched block.
  std::function<void()> findNextInProseEditor;
  // Told when the pane leaves manual-split mode by itself, so the command's
  // check state follows.
  std::function<void()> manualSplitEnded;

  CBlockRenderer renderer;
  // Its host is this pane once the window exists.
  VersionAnimation versionAnimation;

  // Timer expiry, also called by tests to run a timer at once.
  void RunTimer(int id);
  // Scrolls by a wheel delta (multiples of 120 a notch; Ctrl changes the
  // font size instead).
  void ScrollByWheel(int32_t delta, bool control);

 private:
  // Painting (BlockPane.cpp)
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnWheel(wxMouseEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnIdle(wxIdleEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void PaintContent(cairo_t* cr, const Rect& clip);
  void SyncViewRect();
  void ClampScroll();
  void SetScrollY(int32_t y);
  void InvalidateAfterBlockChange(uint32_t blockId, int32_t oldContentHeight, int32_t oldScrollY);
  void ArmDeferredReflow();
  // Attaches as SetDocument does; `layOutAll` lays the book out again in
  // passes even when nothing in it looks changed.
  void Attach(CBrindlecastDoc* doc, bool layOutAll);
  // Runs `layout`, then scrolls so that the block that was first on screen
  // is where it was on screen (the blocks above it may have changed height);
  // a view at the top stays there.
  void KeepingScreenBlock(const std::function<void()>& layout);
  // Lays out waiting blocks until `deadline` (Continue/FinishLayout).
  void StepLayout(std::chrono::steady_clock::time_point deadline);
  // Once the whole book is laid out, its old rows are freed: their pages go
  // back to the system a moment later, unless another layout is due by then
  // (a run of zoom steps), which would only take them again.
  void ReturnHeapAfterLayout();
  // Starts a full layout in passes at the current scroll position.
  void LayoutInPasses();
  // After a font size change: the visible blocks now, the rest in passes.
  void RelayoutForFontSize();
  void ReflowDirtyBlocks();
  int32_t StickyLineOffset(uint32_t blockId, int32_t margin) const;
  Rect StickyLineRect() const;
  Rect ClientRect() const;
  void InvalidateRect(const Rect& rect);
  void InvalidateAll();
  void ClearHighlight();
  void ClearSelection(bool invalidate);
  // Every place that must stop a running version animation calls this.
  void StopVersionAnimation() { versionAnimation.Stop(); }
  // Hands the document's arm and commit calls to versionAnimation while a
  // document is attached (BlockPaneAnimation.cpp).
  void LinkVersionAnimation(bool attached);

  // Input (BlockPaneInput.cpp)
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnLeftDClick(wxMouseEvent& event);
  void OnRightDown(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnSetCursor(wxSetCursorEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnNoteEditEnd(wxCommandEvent& event);
  void VersionStep(uint32_t blockId, int step);
  void SelectThroughDocument(uint32_t blockId);
  bool HitSplitPoint(int32_t x, int32_t y, uint32_t& blockId, int64_t& offset) const;
  void ReleaseCaptureIfHeld();
  void Capture();
  void NavigateTo(uint32_t blockId, wxKeyEvent& event);
  void DeleteWithFlash();
  void EndManualSplitMode();
  // The split point under the mouse (0, -1 for none), in the pane and the
  // renderer, which paints it in the accent colour.
  void SetSplitHover(uint32_t blockId, int64_t offset);
  // Ctrl+F, Ctrl+F3 and F3 (BlockPaneFind.cpp); false for any other key.
  bool HandleFindKey(const wxKeyEvent& event);

  // Drags (BlockPaneDrags.cpp)
  void StartDragSelection(uint32_t blockId, int32_t y);
  void UpdateDragSelection(int32_t contentY);
  void MoveDragSelection(const wxPoint& point);
  void EndDragSelection(bool invalidate);
  void SetAutoscrollStep(int32_t step);
  void StartBlockDrag(uint32_t blockId, const wxPoint& point, bool control);
  void MoveBlockDrag(const wxPoint& point, bool control);
  void DropBlockDrag(const wxPoint& point, bool control);
  void ClearBlockDragState();

  // Scrollbar (BlockPaneScrollbar.cpp)
  void BuildOverviewModel(OverviewModel& model);
  void DrawScrollbar(cairo_t* cr);
  void DrawChapterTooltip(cairo_t* cr);
  void RedrawOverviewPicture();
  bool ScrollbarPressWithDocument(const wxPoint& point);
  bool ScrollbarPressThumbOrTrack(const wxPoint& point);
  void ScrollbarMove(const wxPoint& point);
  void ScrollbarLeave();
  bool ScrollbarHasHand(const wxPoint& point) const;
  void ScrollToThumbPosition(int32_t thumbTop);
  int32_t ChapterBandAt(const wxPoint& point, bool includeThumb) const;
  void HoverChapterAt(int32_t y);

  platform::ISettingsStore& settings_;
  CBrindlecastDoc* document_ = nullptr;
  wxTimer deferredTimer_;
  wxTimer autoscrollTimer_;
  wxTimer frameTimer_;
  wxTimer heapTimer_;
  VersionAnimationLink animationLink_;
  BlockFindState findState_;
  app::CairoMemoryTarget backBuffer;
  int32_t fullReflows_ = 0;
  int32_t visibleRelayouts_ = 0;
  // Page division: its state, worker, mailbox and timer (BlockPanePageDivision.cpp).
  struct PageDivisionParts;
  struct PageDivisionPartsDeleter {
    void operator()(PageDivisionParts* parts) const;
  };
  std::unique_ptr<PageDivisionParts, PageDivisionPartsDeleter> pageDivision_;
  void RearmPageDivision();
  void ResetPageDivision();
  void MapPageDivisionIfLayoutChanged();
  // Thumbnails made when shown: the thread and its mailbox
  // (BlockPaneThumbnails.cpp).
  struct ThumbnailParts;
  struct ThumbnailPartsDeleter {
    void operator()(ThumbnailParts* parts) const;
  };
  std::unique_ptr<ThumbnailParts, ThumbnailPartsDeleter> thumbnails_;
  // Starts making the first due thumbnail on screen, unless one is being made.
  void MakeDueThumbnails();
  // Lays one changed block out again and repaints what it moved, keeping
  // the block at the top of the window where it was. Starts no page
  // division.
  void RelayoutChangedBlock(uint32_t blockId);

  int32_t scrollY = 0;
  int32_t wheelRemainder = 0;
  int32_t scrollbarWidth = 24;
  std::vector<uint32_t> selectedBlockIds;
  bool deferredReflowPending = false;
  int32_t lastReflowWidth = 0;
  bool rearrangeMode = false;
  int32_t themeNumber = 1;
  ::ui::ThemePalette palette = ::ui::GetThemePalette(1);
  bool textSelectMode = false, manualSplitMode = false;
  uint32_t highlightBlockId = 0;
  int32_t highlightFirst = -1, highlightLast = -1;

  // Scrollbar
  bool thumbDragging = false, thumbHover = false;
  bool upArrowHover = false, downArrowHover = false;
  int32_t thumbGrabOffset = 0;
  int32_t hoverChapterBand = -1;
  int32_t hoverChapterY = 0;
  // The chapter captions and counts of the bands, index for index.
  struct BandInfo {
    int32_t number = 0;
    std::u16string title;
    uint64_t words = 0, images = 0;
  };
  std::vector<BandInfo> bandInfo_;
  OverviewModel overviewModel;
  cairo_surface_t* overviewPicture = nullptr;

  // Input
  std::array<uint32_t, 5> hoverIds{};
  uint32_t insertPressedBlockId = 0;
  uint32_t hoverDeleteBlockId = 0, deletePressedBlockId = 0;
  uint32_t hoverDragHandleId = 0;
  bool hoverAddBlock = false, addBlockPressed = false;
  bool mouseTracking = false;
  int32_t headerPressKind = 0, headerHoverKind = 0;
  int32_t dropIndex = -1;
  bool keepSplitModeOnSelect = false;
  bool textSelecting = false;
  uint32_t hoverSplitBlockId = 0;
  int64_t hoverSplitOffset = -1;

  // Drags
  bool dragSelecting = false;
  int32_t dragSelectStartY = 0;
  std::vector<uint32_t> dragSelectBase;
  wxPoint lastMousePoint;
  int32_t autoscrollStep = 0;
  bool blockDragActive = false;
  uint32_t draggedBlockId = 0;
  int32_t dragGrabOffset = 0;
};

}  // namespace blockview::ui
