// What the progress windows of a long command showed, taken from the
// toolkit rather than sampled.
#pragma once

#include <gtk/gtk.h>
#include <wx/eventfilter.h>
#include <wx/weakref.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/ProgressWindows.h"

namespace testsupport {

// Records, in order, every title given to the progress windows opened
// while it lives, taken from the toolkit as each window is made and as each
// title changes, and shows each to `onTitle`. A test acts on a title from a
// call it posts there, which the command's own pump of the progress window
// then makes. A window is made when it is first shown, which under a window
// manager can come after the program gave it its first title.
class ProgressTitles : public wxEventFilter {
 public:
  ProgressTitles() { wxEvtHandler::AddFilter(this); }
  ~ProgressTitles() override {
    wxEvtHandler::RemoveFilter(this);
    for (auto& [window, handler] : watched_) {
      if (window) g_signal_handler_disconnect(window->GetHandle(), handler);
    }
  }
  ProgressTitles(const ProgressTitles&) = delete;
  ProgressTitles& operator=(const ProgressTitles&) = delete;

  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_CREATE) {
      if (auto* window = dynamic_cast<appui::CUpscaleProgressWnd*>(event.GetEventObject())) {
        watched_.emplace_back(window, g_signal_connect(window->GetHandle(), "notify::title",
                                                       G_CALLBACK(&ProgressTitles::OnTitle), this));
        OnTitle(GTK_WINDOW(window->GetHandle()), nullptr, this);
      }
    }
    return Event_Skip;
  }

  std::vector<std::string> titles;
  std::function<void(appui::CUpscaleProgressWnd&, const std::string&)> onTitle;

 private:
  static void OnTitle(GtkWindow* changed, GParamSpec*, gpointer data) {
    auto* self = static_cast<ProgressTitles*>(data);
    const char* title = gtk_window_get_title(changed);
    if (!title || (!self->titles.empty() && self->titles.back() == title)) return;
    self->titles.emplace_back(title);
    for (auto& [window, handler] : self->watched_) {
      if (window && GTK_WINDOW(window->GetHandle()) == changed && self->onTitle) self->onTitle(*window, title);
    }
  }

  std::vector<std::pair<wxWeakRef<appui::CUpscaleProgressWnd>, gulong>> watched_;
};

}  // namespace testsupport
