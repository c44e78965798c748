// Painting and mouse handling of the themed scroll bar.
#include "ui/ThemedScrollCtrl.h"

#include <algorithm>

#include "platform/ui/MouseCapture.h"
#include "ui/DpiScale.h"
#include "ui/Drawing.h"
#include "ui/WxBridge.h"

namespace ui {
namespace {

// Turns mouse input into a new `pos` and reports it to the owner. Painting and hit testing both
// start from Geometry(), worked out afresh from the client size and the range, so they agree on
// where the parts lie. A press either begins a thumb drag, which OnMotion carries on, or takes a
// Step that the timer then repeats. Release and loss of the mouse capture both finish in EndPress.
constexpr int kRepeatFirstMs = 300;
constexpr int kRepeatNextMs = 50;

}  // namespace

CThemedScrollCtrl::CThemedScrollCtrl(wxWindow* parent, wxWindowID id, bool isHorizontal, wxWindow* ownerWindow)
    : CairoWindow(parent, id, wxDefaultPosition,
                  isHorizontal ? wxSize(100, ScaleForDpi(20)) : wxSize(ScaleForDpi(20), 100), wxCLIP_CHILDREN),
      owner(ownerWindow),
      horizontal(isHorizontal),
      repeatTimer_(this) {
  Hide();
  Bind(wxEVT_LEFT_DOWN, &CThemedScrollCtrl::OnDown, this);
  // The second press of a quick pair arrives as a double click instead of a button-down, so
  // without this line fast clicking on an arrow would lose steps.
  Bind(wxEVT_LEFT_DCLICK, &CThemedScrollCtrl::OnDown, this);
  Bind(wxEVT_LEFT_UP, &CThemedScrollCtrl::OnUp, this);
  Bind(wxEVT_MOTION, &CThemedScrollCtrl::OnMotion, this);
  Bind(wxEVT_LEAVE_WINDOW, &CThemedScrollCtrl::OnLeave, this);
  Bind(wxEVT_MOUSEWHEEL, &CThemedScrollCtrl::OnWheel, this);
  Bind(wxEVT_TIMER, &CThemedScrollCtrl::OnTimer, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CThemedScrollCtrl::OnCaptureLost, this);
}

CThemedScrollCtrl::~CThemedScrollCtrl() { repeatTimer_.Stop(); }

void CThemedScrollCtrl::SetColors(ColorRef track, ColorRef thumb, ColorRef arrow, ColorRef border,
                                  ColorRef thumbActive) {
  colors = MakeScrollBarColors(track, thumb, arrow, border, thumbActive);
  Refresh(false);
}

void CThemedScrollCtrl::SetPos(int position) {
  // An owner that syncs the bar from its content in the middle of a drag would otherwise pull the
  // thumb away from the pointer.
  if (!dragging_) pos = ClampScrollPos(Range(), position);
  Refresh(false);
}

ScrollGeometry CThemedScrollCtrl::Geometry() const {
  const wxSize size = GetClientSize();
  // OnMotion passes the same scaled 20 to ThumbDragPosition; change both together so that drawing
  // and dragging keep to one measure.
  return ComputeScrollGeometry({0, 0, size.x, size.y}, horizontal, Range(), ScaleForDpi(20));
}

void CThemedScrollCtrl::DrawArrow(cairo_t* cr, const Rect& r, bool first, int part) {
  ColorRef back = colors.track;
  if (enabled && pressed_ == part) back = colors.arrowPressed;
  else if (enabled && hovered_ == part) back = colors.arrowHover;
  FillRect(cr, r, back);
  const int cx = r.left + r.Width() / 2;
  const int cy = r.top + r.Height() / 2;
  // A 20 by 20 arrow area gives s = 5, a triangle reaching 5 pixels to each side of the centre.
  // The floor of 2 keeps it visible in tiny areas.
  const int s = std::max(2, std::min(r.Width(), r.Height()) / 4);
  const ColorRef color = enabled ? colors.arrow : colors.disabled;
  if (horizontal) {
    if (first) FillPolygon(cr, {{cx - s, cy}, {cx + s, cy - s}, {cx + s, cy + s}}, color);
    else FillPolygon(cr, {{cx + s, cy}, {cx - s, cy - s}, {cx - s, cy + s}}, color);
  } else {
    if (first) FillPolygon(cr, {{cx, cy - s}, {cx - s, cy + s}, {cx + s, cy + s}}, color);
    else FillPolygon(cr, {{cx, cy + s}, {cx - s, cy - s}, {cx + s, cy - s}}, color);
  }
}

void CThemedScrollCtrl::Draw(cairo_t* cr, int width, int height) {
  const Rect client{0, 0, width, height};
  FillRect(cr, client, colors.track);
  const ColorRef edge = enabled ? colors.border : colors.disabled;
  if (horizontal) DrawLine(cr, 0, 0, width, 0, edge);
  else DrawLine(cr, 0, 0, 0, height, edge);
  const ScrollGeometry g = Geometry();
  DrawArrow(cr, g.firstArrow, true, kScrollFirstArrow);
  DrawArrow(cr, g.secondArrow, false, kScrollSecondArrow);
  // A disabled bar ends here, with its edge and arrows greyed and neither thumb nor marks.
  if (!enabled) return;
  const bool overPage = hovered_ == kScrollPageBefore || hovered_ == kScrollPageAfter;
  FillRect(cr, g.track, overPage ? colors.trackHover : colors.track);
  const ScrollRange range = Range();
  if (g.hasThumb && ScrollableCount(range) > 0 && pageSize > 0) {
    const int inset = ScaleForDpi(4);
    // The inset trims the thumb only across the bar, so its drawn length still matches the
    // geometry.
    const Rect thumb = horizontal ? Rect{g.thumb.left, g.thumb.top + inset, g.thumb.right, g.thumb.bottom - inset}
                                  : Rect{g.thumb.left + inset, g.thumb.top, g.thumb.right - inset, g.thumb.bottom};
    FillRect(cr, thumb, hovered_ == kScrollThumb || dragging_ ? colors.thumbActive : colors.thumb);
  }
  if (horizontal) return;
  const int markHeight = ScaleForDpi(2);
  // Marks are painted in the order caret, warnings, error, so the error stays visible where they
  // share a place. A negative value means no mark.
  if (caretMark >= 0) {
    if (auto y = ScrollMarkTop(range, g.track, caretMark, markHeight)) {
      FillRect(cr, {g.track.left, *y, g.track.right, *y + markHeight}, 0xFFB464);
    }
  }
  auto line = [&](int value, ColorRef color) {
    if (auto y = ScrollMarkTop(range, g.track, value, markHeight)) {
      DrawLine(cr, g.track.left, *y + 1, g.track.right, *y + 1, color, 2.0);
    }
  };
  for (int mark : warningMarks) {
    if (mark >= 0) line(mark, 0x28B4E6);
  }
  if (errorMark >= 0) line(errorMark, 0x3232DC);
}

void CThemedScrollCtrl::Send(wxEventType type) {
  if (!owner) return;
  wxScrollEvent event(type, GetId(), pos, horizontal ? wxHORIZONTAL : wxVERTICAL);
  event.SetEventObject(this);
  owner->GetEventHandler()->ProcessEvent(event);
}

// `action` must be 0 to 3, as it indexes both tables. With pos 10 and pageSize 5, action 3 gives
// 15 before clamping. The event goes out even when clamping leaves `pos` where it was.
void CThemedScrollCtrl::Step(int action) {
  static const wxEventType kCodes[] = {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,
                                       wxEVT_SCROLL_PAGEDOWN};
  static const int kSigns[] = {-1, 1, -1, 1};
  const int step = action < 2 ? 1 : pageSize;
  pos = ClampScrollPos(Range(), pos + kSigns[action] * step);
  Refresh(false);
  Send(kCodes[action]);
}

void CThemedScrollCtrl::OnDown(wxMouseEvent& event) {
  event.Skip();
  if (!enabled) return;
  // With the capture, motion and the release still arrive after the pointer has left the bar.
  platform::ui::CaptureMouseIfShown(*this);
  const ScrollGeometry g = Geometry();
  const wxPoint p = event.GetPosition();
  pressed_ = ScrollHitTest(g, horizontal, PointFromWx(p), enabled);
  // Indexed by the part that was hit, so renumbering the kScroll constants means reordering this
  // table.
  static const int kActions[] = {-1, 0, 1, -1, 2, 3};
  if (pressed_ == kScrollThumb) {
    // Each drag position is computed from the pointer and `pos` at the press, not from the
    // previous move, so rounding does not add up.
    anchor_ = horizontal ? p.x : p.y;
    dragStartPos_ = pos;
    dragging_ = true;
    Refresh(false);
  } else if (pressed_ != kScrollNone) {
    repeatAction_ = kActions[pressed_];
    Step(repeatAction_);
    repeatTimer_.Stop();
    // The first wait is the longer one, so a short click makes a single step; OnTimer then
    // restarts the timer at the faster pace.
    firstRepeat_ = true;
    repeatTimer_.Start(kRepeatFirstMs);
  }
}

void CThemedScrollCtrl::OnTimer(wxTimerEvent& event) {
  // The test for a negative action also drops a tick that arrives after EndPress.
  if (event.GetTimer().GetId() != repeatTimer_.GetId() || repeatAction_ < 0) {
    event.Skip();
    return;
  }
  if (firstRepeat_) {
    firstRepeat_ = false;
    repeatTimer_.Start(kRepeatNextMs);
  }
  Step(repeatAction_);
}

void CThemedScrollCtrl::OnMotion(wxMouseEvent& event) {
  event.Skip();
  const wxPoint p = event.GetPosition();
  if (!dragging_) {
    const int part = ScrollHitTest(Geometry(), horizontal, PointFromWx(p), enabled);
    if (part != hovered_) {
      hovered_ = part;
      Refresh(false);
    }
    return;
  }
  const ScrollGeometry g = Geometry();
  const auto moved = ThumbDragPosition(Range(), g.TrackLength(horizontal), ScaleForDpi(20), dragStartPos_, anchor_,
                                       horizontal ? p.x : p.y);
  if (!moved) return;
  pos = *moved;
  Refresh(false);
  Send(wxEVT_SCROLL_THUMBTRACK);
}

// The state is cleared before the final event is sent, so a SetPos call from the owner's handler
// takes effect again.
void CThemedScrollCtrl::EndPress() {
  const bool wasDragging = dragging_;
  pressed_ = kScrollNone;
  dragging_ = false;
  repeatAction_ = -1;
  repeatTimer_.Stop();
  Refresh(false);
  if (wasDragging) Send(wxEVT_SCROLL_CHANGED);
}

void CThemedScrollCtrl::OnUp(wxMouseEvent& event) {
  event.Skip();
  // A press on a disabled bar takes no capture, and wxWidgets asserts when a window releases a
  // capture it does not hold.
  if (HasCapture()) ReleaseMouse();
  EndPress();
}

// The capture is already gone here, so it must not be released again.
void CThemedScrollCtrl::OnCaptureLost(wxMouseCaptureLostEvent&) { EndPress(); }

void CThemedScrollCtrl::OnLeave(wxMouseEvent& event) {
  event.Skip();
  hovered_ = kScrollNone;
  Refresh(false);
}

void CThemedScrollCtrl::OnWheel(wxMouseEvent& event) {
  if (!owner) {
    event.Skip();
    return;
  }
  // The original event stays unskipped, so default processing does not handle the same wheel turn
  // a second time.
  wxMouseEvent copy(event);
  owner->GetEventHandler()->ProcessEvent(copy);
}

}  // namespace ui
