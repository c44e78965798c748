// The kit's own scroll bar: flat, themed, with arrows, a proportional thumb,
// page areas, auto-repeat, thumb dragging and, on vertical bars, marks for
// the caret line, warnings and an error. It scrolls nothing itself: it keeps
// a range and a position and tells its owner with wxScrollEvents.
#pragma once

#include <wx/timer.h>

#include <vector>

#include "platform/ui/CairoWindow.h"
#include "ui/ScrollBarModel.h"

namespace ui {

// Events sent synchronously to `owner` (event object: the bar; position: the
// bar's new `pos`, already stored): wxEVT_SCROLL_LINEUP, _LINEDOWN, _PAGEUP,
// _PAGEDOWN, _THUMBTRACK while dragging and wxEVT_SCROLL_CHANGED when a drag
// ends. Mouse wheel events over the bar are passed to `owner` unchanged.
class CThemedScrollCtrl : public platform::ui::CairoWindow {
 public:
  // Created hidden; the owner shows it.
  CThemedScrollCtrl(wxWindow* parent, wxWindowID id, bool horizontal = false, wxWindow* owner = nullptr);
  ~CThemedScrollCtrl() override;

  wxWindow* owner = nullptr;  // not owned; may be null (nothing is sent)
  bool horizontal = false;
  int minPos = 0;
  int maxPos = 0;
  int pageSize = 0;
  int pos = 0;
  bool shown = false;  // the owner's bookkeeping; the bar never reads it
  bool enabled = true;
  int errorMark = -1;
  std::vector<int> warningMarks;
  int caretMark = -1;
  ScrollBarColors colors;

  void SetColors(ColorRef track, ColorRef thumb, ColorRef arrow, ColorRef border, ColorRef thumbActive);
  // Clamps into the scrollable positions; ignored while the thumb is dragged.
  void SetPos(int position);

  ScrollRange Range() const { return {minPos, maxPos, pageSize, pos}; }
  ScrollGeometry Geometry() const;
  bool IsDragging() const { return dragging_; }
  int HoveredPart() const { return hovered_; }
  int PressedPart() const { return pressed_; }

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  void OnDown(wxMouseEvent& event);
  void OnUp(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnWheel(wxMouseEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void Step(int action);
  void Send(wxEventType type);
  void EndPress();
  void DrawArrow(cairo_t* cr, const Rect& rect, bool first, int part);

  int hovered_ = kScrollNone;
  int pressed_ = kScrollNone;
  bool dragging_ = false;
  int anchor_ = 0;
  int dragStartPos_ = 0;
  int repeatAction_ = -1;  // 0 line back, 1 line forward, 2 page back, 3 page forward
  bool firstRepeat_ = false;
  wxTimer repeatTimer_;
};

}  // namespace ui
