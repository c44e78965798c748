// Pictures of windows as they are on screen, for people to look at.
#pragma once

#include <gtk/gtk.h>
#include <wx/window.h>

#include <cstdint>
#include <filesystem>

#include "platform/ui/CairoWindow.h"
#include "tests/support/WxTestSupport.h"
#include "ui/Color.h"

namespace testsupport {

// Raises `window`, waits until it has painted anew and writes what its own
// window shows as a PNG file; false when nothing could be read or written.
inline bool WriteWindowPicture(wxWindow& window, const std::filesystem::path& file) {
  window.Raise();
  if (!RepaintAndWait(window, "the window whose picture is taken")) return false;
  GdkWindow* gdkWindow = gtk_widget_get_window(window.GetHandle());
  if (!gdkWindow) return false;
  GdkPixbuf* pixbuf =
      gdk_pixbuf_get_from_window(gdkWindow, 0, 0, gdk_window_get_width(gdkWindow), gdk_window_get_height(gdkWindow));
  if (!pixbuf) return false;
  std::filesystem::create_directories(file.parent_path());
  const bool saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", nullptr, nullptr);
  g_object_unref(pixbuf);
  return saved && std::filesystem::file_size(file) > 0;
}

// The colour of a pixel of a window's last painted frame.
inline ::ui::ColorRef PaintedPixel(const platform::ui::CairoWindow& window, int x, int y) {
  cairo_surface_t* surface = window.BackBuffer();
  cairo_surface_flush(surface);
  const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  const uint32_t argb = reinterpret_cast<const uint32_t*>(row)[x];
  return ::ui::MakeColor(int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF));
}

// Writes the whole screen as it is now as a PNG file, without letting any
// window handle events first (so it can be called from an event handler);
// false when nothing could be read or written.
inline bool WriteScreenPicture(const std::filesystem::path& file) {
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  if (!pixbuf) return false;
  std::filesystem::create_directories(file.parent_path());
  const bool saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", nullptr, nullptr);
  g_object_unref(pixbuf);
  return saved && std::filesystem::file_size(file) > 0;
}

}  // namespace testsupport
