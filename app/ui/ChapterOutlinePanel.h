// The chapter outline drawer: a tab on the left edge of the block view that
// slides out a 280-pixel list of the book's chapters as cards. A click on a
// card selects the chapter's first block and scrolls the block view to
// it; dragging a card moves the whole chapter (one undo step).
#pragma once

#include <wx/timer.h>

#include <cstdint>
#include <vector>

#include "app/ChapterOutline.h"
#include "app/ui/OutlineGeometry.h"
#include "app/ui/ViewLayout.h"
#include "platform/ui/CairoWindow.h"
#include "ui/Theme.h"

class CBrindlecastDoc;

namespace appui {

class CChapterOutlinePanel : public platform::ui::CairoWindow, public IViewPane {
 public:
  CChapterOutlinePanel(wxWindow* parent, wxWindowID id);
  ~CChapterOutlinePanel() override;

  // IViewPane: every document update marks the outline for rebuilding.
  bool HasWindow() const override { return true; }
  void OnDocumentUpdate(DocumentUpdateHint, std::uint32_t, const BlockStructureUpdateHint*) override {
    OnDocumentUpdate(document_);
  }
  // Attaches `doc` (a different one resets the scroll) and marks the outline
  // for rebuilding 250 ms after the last change while open.
  void OnDocumentUpdate(CBrindlecastDoc* doc);
  void SetExpanded(bool expanded);
  bool IsExpanded() const { return expanded_; }
  void SetTheme(::ui::ThemeIndex theme, const ::ui::ThemePalette& palette);
  // The rectangle the view gives: left, top and height are used.
  void SetPlacement(const ::ui::Rect& placement);
  // Moves and sizes the window to the part that shows: the slid-out panel
  // with its tab, or the tab alone while collapsed.
  void UpdateWindowShape();
  void Rebuild();
  // Handles a wheel delta while open; true when used.
  bool ScrollByWheel(int delta);

  int VisibleWidth() const { return visibleWidth_; }
  bool IsSliding() const { return slideTimer_.IsRunning(); }
  int Scroll() const { return scroll_; }
  int RebuildCount() const { return rebuildCount_; }
  const std::vector<app::OutlineChapter>& Groups() const { return groups_; }
  const std::vector<OutlineRow>& Rows() const { return rows_; }
  // A row's card in this window's client coordinates.
  ::ui::Rect CardOnScreen(size_t row) const;
  ::ui::Rect TabOnScreen() const;

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  int M(int value) const;
  int PanelHeight() const { return placement_.Height(); }
  ::ui::Point ToPanel(const wxPoint& point) const;
  int HitTestRow(::ui::Point panelPoint) const;
  void DrawCard(cairo_t* cr, size_t row, int dy, bool floating);
  void OnSlideTimer(wxTimerEvent& event);
  void OnRebuildTimer(wxTimerEvent& event);
  void OnDown(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnUp(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnWheel(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);

  CBrindlecastDoc* document_ = nullptr;
  ::ui::ThemeIndex theme_ = ::ui::kThemeCream;
  ::ui::ThemePalette palette_ = ::ui::GetThemePalette(::ui::kThemeCream);
  bool expanded_ = false;
  int visibleWidth_ = 0;
  std::uint64_t slideStartMs_ = 0;
  int slideStartWidth_ = 0;
  std::vector<app::OutlineChapter> groups_;
  std::vector<OutlineRow> rows_;
  bool dirty_ = true;
  int scroll_ = 0;
  OutlineWheel wheel_;
  bool hoverTab_ = false;
  int hoverRow_ = -1;
  int pressedRow_ = -1;
  ::ui::Point pressPoint_;
  ::ui::Point lastPoint_;
  int grabOffset_ = 0;
  bool dragging_ = false;
  int dropIndex_ = -1;
  bool thumbDragging_ = false;
  int thumbGrab_ = 0;
  ::ui::Rect placement_;
  int windowTop_ = 0;  // the panel's y of the window's top edge
  int rebuildCount_ = 0;
  wxTimer slideTimer_;
  wxTimer rebuildTimer_;
};

}  // namespace appui
