// Helpers for window tests that show popup menus for real. A popup menu is
// modal (PopupMenu returns only when it closes), so the test acts on it from
// a timer inside the menu's own loop, then closes it as a person's Escape
// would.
#pragma once

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

namespace testsupport {

// Watches `window` for the popup menus it shows: once a menu has opened and
// had time to paint, runs `whileOpen` on it, then closes it. A popup menu
// grabs the pointer and fails to open while another client holds it, and
// window tests run side by side on one display: the watcher holds a lock
// of that display for its life, so popups of different tests take turns.
class PopupMenuWatcher {
 public:
  PopupMenuWatcher(wxWindow* window, std::function<void(wxMenu&)> whileOpen)
      : whileOpen_(std::move(whileOpen)), lock_(DisplayLockPath()) {
    window->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& event) {
      event.Skip();
      if (!event.IsPopup() || open_) return;
      open_ = event.GetMenu();
      ++opened;
      timer_.StartOnce(400);
    });
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      wxMenu* menu = open_;
      if (!menu) return;
      if (whileOpen_) whileOpen_(*menu);
      gtk_menu_popdown(GTK_MENU(menu->m_menu));
      open_ = nullptr;
    });
  }
  int opened = 0;

 private:
  // Holds an exclusive lock on a file for its life and removes the file when
  // it lets go, so no lock file outlives the tests. A waiter that wins the
  // lock of a file already removed tries again with a fresh file.
  class FileLock {
   public:
    explicit FileLock(std::filesystem::path path) : path_(std::move(path)) {
      for (;;) {
        fd_ = ::open(path_.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ < 0) return;
        if (::flock(fd_, LOCK_EX) != 0) break;
        struct stat held {}, named {};
        if (::fstat(fd_, &held) == 0 && ::stat(path_.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev) {
          return;
        }
        ::close(fd_);
      }
      ::close(fd_);
      fd_ = -1;
    }
    ~FileLock() {
      if (fd_ < 0) return;
      ::unlink(path_.c_str());
      ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

   private:
    std::filesystem::path path_;
    int fd_ = -1;
  };

  static std::filesystem::path DisplayLockPath() {
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    for (char& c : display) {
      if (c == '/' || c == ':') c = '_';
    }
    const char* folder = std::getenv("QUILLFERN_TEST_LOCK_DIR");
    const std::filesystem::path base = folder && *folder ? std::filesystem::path(folder)
                                                         : std::filesystem::temp_directory_path();
    return base / ("quillfern-popup" + display + ".lock");
  }

  std::function<void(wxMenu&)> whileOpen_;
  FileLock lock_;
  wxMenu* open_ = nullptr;
  wxTimer timer_;
};

// The screen rectangle that holds `frame` and the open `menu`.
inline wxRect FrameAndMenu(wxWindow* frame, wxMenu& menu) {
  wxRect area = frame->GetScreenRect();
  GtkWidget* top = gtk_widget_get_toplevel(menu.m_menu);
  if (GdkWindow* window = top ? gtk_widget_get_window(top) : nullptr) {
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    area.Union(wxRect(x, y, gdk_window_get_width(window), gdk_window_get_height(window)));
  }
  return area.Intersect(wxRect(wxPoint(0, 0), wxGetDisplaySize()));
}

// Writes the screen inside `area` (screen pixels) to `file` as PNG.
inline void WriteScreen(const wxRect& area, const std::filesystem::path& file) {
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), area.x, area.y, area.width, area.height);
  ASSERT_NE(shot, nullptr);
  std::filesystem::create_directories(file.parent_path());
  GError* error = nullptr;
  EXPECT_TRUE(gdk_pixbuf_save(shot, file.c_str(), "png", &error, nullptr));
  if (error) g_error_free(error);
  g_object_unref(shot);
  EXPECT_GT(std::filesystem::file_size(file), 0u);
}

}  // namespace testsupport
