// Back-buffered Cairo painting for owner-drawn windows.
#include "platform/ui/CairoWindow.h"

#include <wx/dcclient.h>

#include <cmath>

namespace platform::ui {

// Draws each frame into an image surface of device resolution, then copies it to the paint
// context. The surface lives from one paint event to the next and is replaced only when the device
// size changes. Every resize invalidates the whole window, because Draw always lays out the full
// client area.
CairoWindow::CairoWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxWindow(parent, id, pos, size, style | wxFULL_REPAINT_ON_RESIZE) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);  // no erase pass: the buffer covers everything
  Bind(wxEVT_PAINT, &CairoWindow::OnPaint, this);
}

CairoWindow::~CairoWindow() {
  if (backBuffer_) cairo_surface_destroy(backBuffer_);
}

void CairoWindow::OnPaint(wxPaintEvent&) {
  // Must be constructed even when the handler returns early: it is what marks the damaged region
  // as painted.
  wxPaintDC dc(this);
  const wxSize size = GetClientSize();
  if (size.x <= 0 || size.y <= 0) return;
  const double scale = GetContentScaleFactor();
  // Rounded up so that a fractional edge still has a pixel: 101 at scale 1.5 gives 152.
  const int deviceWidth = static_cast<int>(std::ceil(size.x * scale));
  const int deviceHeight = static_cast<int>(std::ceil(size.y * scale));
  if (!backBuffer_ || cairo_image_surface_get_width(backBuffer_) != deviceWidth ||
      cairo_image_surface_get_height(backBuffer_) != deviceHeight) {
    if (backBuffer_) cairo_surface_destroy(backBuffer_);
    backBuffer_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, deviceWidth, deviceHeight);
  }
  cairo_t* buffer = cairo_create(backBuffer_);
  cairo_scale(buffer, scale, scale);
  // The buffer is not cleared first, so whatever Draw leaves unpainted may show the previous
  // frame.
  Draw(buffer, size.x, size.y);
  cairo_destroy(buffer);
  cairo_surface_flush(backBuffer_);

  auto* screen = static_cast<cairo_t*>(dc.GetImpl()->GetCairoContext());
  if (!screen) return;
  cairo_save(screen);
  // Cancels the content scale, so one buffer pixel lands on one device pixel.
  cairo_scale(screen, 1.0 / scale, 1.0 / scale);
  cairo_set_source_surface(screen, backBuffer_, 0, 0);
  cairo_set_operator(screen, CAIRO_OPERATOR_SOURCE);
  cairo_paint(screen);
  cairo_restore(screen);
}

}  // namespace platform::ui
