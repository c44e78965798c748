// A window that paints itself with Cairo into a back buffer and copies the
// finished buffer to the screen in one step, so owner-drawn controls never
// flicker and their drawing code stays free of wx.
#pragma once

#include <cairo.h>
#include <wx/window.h>

namespace platform::ui {

class CairoWindow : public wxWindow {
 public:
  CairoWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0);
  ~CairoWindow() override;

  // The last painted frame (device pixels, ARGB32 premultiplied), or null
  // before the first paint.
  cairo_surface_t* BackBuffer() const { return backBuffer_; }

 protected:
  // Paints the whole client area; `width` and `height` are in logical pixels
  // and the context is already scaled by the content scale factor.
  virtual void Draw(cairo_t* cr, int width, int height) = 0;

 private:
  void OnPaint(wxPaintEvent& event);

  cairo_surface_t* backBuffer_ = nullptr;
};

}  // namespace platform::ui
