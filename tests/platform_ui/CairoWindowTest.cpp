/*
 * Shows a window that paints two colours, pumps events until it has painted, and reads single
 * pixels back from its back buffer. Painting happens only in the event loop, so the buffer is read
 * after the wait has succeeded.
 */
#include "platform/ui/CairoWindow.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "tests/support/EventLoopWaits.h"
#include "tests/support/WxTestSupport.h"

namespace {

// Paints the left half red and the right half blue.
class SplitWindow : public platform::ui::CairoWindow {
 public:
  using CairoWindow::CairoWindow;
  int paints = 0;

 protected:
  void Draw(cairo_t* cr, int width, int height) override {
    ++paints;
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, width / 2.0, height);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, width / 2.0, 0, width / 2.0, height);
    cairo_fill(cr);
  }
};

uint32_t PixelAt(cairo_surface_t* surface, int x, int y) {
  // The stride is in bytes and may exceed four times the width, so the row is found before the
  // cast to 32-bit pixels.
  const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  return reinterpret_cast<const uint32_t*>(row)[x];
}

}  // namespace

TEST(CairoWindow, PaintsThroughCairoIntoItsBackBuffer) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "paint test", wxDefaultPosition, wxSize(240, 140));
  auto* window = new SplitWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(200, 100));
  testsupport::ShowOnScreen(*frame);
  window->Refresh();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return window->paints > 0 && window->BackBuffer(); },
                                     testsupport::kEventWait))
      << "the window never painted into its back buffer";

  cairo_surface_t* buffer = window->BackBuffer();
  const double scale = window->GetContentScaleFactor();
  const int width = cairo_image_surface_get_width(buffer);
  // The buffer is in device pixels: 200 units at scale 2 make 400, and the blue sample is then
  // taken at column 395.
  EXPECT_EQ(width, static_cast<int>(window->GetClientSize().x * scale));
  EXPECT_EQ(PixelAt(buffer, 5, 5), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(buffer, width - 5, 5), 0xFF0000FFu);
  frame->Destroy();
  // Destroy only schedules a frame's deletion; this carries it out.
  wxTheApp->ProcessPendingEvents();
}
