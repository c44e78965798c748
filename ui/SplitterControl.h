// A thin bar the user drags to move the boundary between two panes. While
// dragging, a translucent overlay shows where the boundary will land; the
// owner hears of the new position only when the button is released.
#pragma once

#include <wx/frame.h>

#include <functional>

#include "platform/ui/CairoWindow.h"
#include "ui/Color.h"

namespace ui {

class CSplitterControl : public platform::ui::CairoWindow {
 public:
  // A visible child with an empty rectangle; the owner places it.
  CSplitterControl(wxWindow* parent, wxWindowID id);
  ~CSplitterControl() override;

  // Owners write these; a new position does not move the window.
  int orientation = 0;  // 0: vertical bar moved along x; 1: horizontal bar moved along y
  int thickness = 6;
  int position = 0;  // leading edge in the parent's client coordinates
  int minimum = 0;
  int maximum = 0;
  ColorRef barColor = 0xC9D2D6;
  ColorRef dragColor = 0xC77D56;

  void SetDragHandler(std::function<void(int position)> handler);
  bool IsDragging() const { return dragging_; }
  int DragPosition() const { return dragPosition_; }
  // The overlay window while it exists (created on the first drag).
  wxWindow* Overlay() const;

  class CDragOverlayWnd;

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  void OnDown(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnUp(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void ShowOverlay();
  void HideOverlay();

  std::function<void(int)> onDrag_;
  bool dragging_ = false;
  int dragPosition_ = 0;
  CDragOverlayWnd* overlay_ = nullptr;
};

}  // namespace ui
