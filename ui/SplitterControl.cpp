// Dragging the splitter bar with its overlay.
#include "ui/SplitterControl.h"

#include "platform/ui/MouseCapture.h"
#include "ui/ControlLooks.h"
#include "ui/DpiScale.h"
#include "ui/Drawing.h"
#include "ui/WxBridge.h"

namespace ui {

// A borderless, always-on-top window filled with one colour, shown at
// partial opacity where the compositor allows it.
class CSplitterControl::CDragOverlayWnd : public wxFrame {
 public:
  // The frame has no parent window to destroy it, so the splitter's destructor does. The 1x1 size
  // is a placeholder that ShowOverlay replaces before showing.
  CDragOverlayWnd()
      : wxFrame(nullptr, wxID_ANY, "BrindlecastSplitterOverlay", wxDefaultPosition, wxSize(1, 1),
                wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP | wxBORDER_NONE) {
    // Tells wxWidgets that the paint handler covers the whole window, so no separate background
    // erase flickers beneath it.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      dc.SetBackground(wxBrush(ToWxColour(fill)));
      dc.Clear();
    });
  }
  ColorRef fill = 0xDC8C5A;
};

CSplitterControl::CSplitterControl(wxWindow* parent, wxWindowID id)
    : CairoWindow(parent, id, wxDefaultPosition, wxSize(0, 0)) {
  SetLabel("BrindlecastSplitter");
  Bind(wxEVT_LEFT_DOWN, &CSplitterControl::OnDown, this);
  Bind(wxEVT_MOTION, &CSplitterControl::OnMotion, this);
  Bind(wxEVT_LEFT_UP, &CSplitterControl::OnUp, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CSplitterControl::OnCaptureLost, this);
  Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent& event) {
    // Chosen on each entry because orientation is a public field the owner may change after
    // construction.
    SetCursor(wxCursor(orientation == 0 ? wxCURSOR_SIZEWE : wxCURSOR_SIZENS));
    event.Skip();
  });
  Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
    Refresh(false);
    event.Skip();
  });
}

CSplitterControl::~CSplitterControl() {
  // Top-level windows go through Destroy rather than delete, so wxWidgets can finish events still
  // pending for them.
  if (overlay_) overlay_->Destroy();
}

wxWindow* CSplitterControl::Overlay() const { return overlay_; }

void CSplitterControl::SetDragHandler(std::function<void(int)> handler) { onDrag_ = std::move(handler); }

void CSplitterControl::Draw(cairo_t* cr, int width, int height) { FillRect(cr, {0, 0, width, height}, barColor); }

void CSplitterControl::OnDown(wxMouseEvent&) {
  if (dragging_) return;
  // The drag works on its own copy. position changes only in OnUp, so an abandoned drag has
  // nothing to undo.
  dragPosition_ = position;
  dragging_ = true;
  platform::ui::CaptureMouseIfShown(*this);
  ShowOverlay();
}

void CSplitterControl::OnMotion(wxMouseEvent& event) {
  if (!dragging_) {
    event.Skip();
    return;
  }
  // The event is relative to the bar, which may sit anywhere, while position is relative to the
  // parent, so the point goes through screen coordinates.
  const wxPoint inParent = GetParent()->ScreenToClient(ClientToScreen(event.GetPosition()));
  // Centres the bar on the pointer: at 203 with a thickness of 6 the leading edge is 200.
  const int candidate = (orientation == 0 ? inParent.x : inParent.y) - thickness / 2;
  dragPosition_ = ClampSplitterPosition(candidate, minimum, maximum);
  ShowOverlay();
}

void CSplitterControl::OnUp(wxMouseEvent& event) {
  if (!dragging_) {
    event.Skip();
    return;
  }
  dragging_ = false;
  HideOverlay();
  // Releasing a capture this window does not hold is an error in wxWidgets.
  if (HasCapture()) ReleaseMouse();
  // Clamped again because the owner may have changed the limits since the last move. position is
  // stored before the handler runs, so the handler can read it.
  position = ClampSplitterPosition(dragPosition_, minimum, maximum);
  if (onDrag_) onDrag_(position);
}

// wxWidgets expects a window that captures the mouse to handle this event. The capture is already
// gone here, so it must not be released again.
void CSplitterControl::OnCaptureLost(wxMouseCaptureLostEvent&) {
  // The drag is abandoned: the position and the owner stay as they were.
  dragging_ = false;
  HideOverlay();
}

void CSplitterControl::ShowOverlay() {
  if (!overlay_) overlay_ = new CDragOverlayWnd();
  wxWindow* parent = GetParent();
  const wxRect client = parent->GetClientRect();
  const wxPoint origin = parent->ClientToScreen(client.GetPosition());
  const Rect parentScreen{origin.x, origin.y, origin.x + client.width, origin.y + client.height};
  const Rect r = SplitterOverlayRect(parentScreen, orientation, dragPosition_, thickness, ScaleForDpi(8));
  // Colour and rectangle are set on every call, since the owner's fields and the parent's place on
  // screen can change between drags.
  overlay_->fill = dragColor;
  overlay_->SetTransparent(120);
  overlay_->SetSize(ToWxRect(r));
  // Showing it without activation leaves the keyboard focus where it was.
  if (!overlay_->IsShown()) overlay_->ShowWithoutActivating();
  overlay_->Refresh();
}

void CSplitterControl::HideOverlay() {
  if (overlay_) overlay_->Hide();
}

}  // namespace ui
