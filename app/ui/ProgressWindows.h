// A captioned popup that shows long work going on, with a status line and a
// working Cancel, pumped by the long operation itself. (The marquee strip
// inside a pane is ui/MarqueeProgressWnd.h.)
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ui/Color.h"
#include "ui/Theme.h"

namespace ui {
class CThemedButtonCtrl;
}

namespace appui {

class CUpscaleProgressWnd : public wxDialog {
 public:
  // A visible popup over `owner` (centred on it, or on the screen without
  // one), themed from `palette`, that shows `status` from the start.
  CUpscaleProgressWnd(wxWindow* owner, const ui::ThemePalette& palette, ui::ThemeIndex theme,
                      std::u16string_view status = u"Upscaling pictures");

  ui::ThemePalette palette;
  ui::ThemeIndex theme;
  std::u16string statusText;
  bool cancelled = false;

  // Sets the status line and the caption to `text` and repaints at once.
  void SetStatus(std::u16string_view text);
  ui::CThemedButtonCtrl* CancelButton() const { return cancel_; }

 private:
  void OnPaint(wxPaintEvent& event);
  void PlaceCancelButton();

  ui::CThemedButtonCtrl* cancel_ = nullptr;
};

// Lets the progress window handle its pending input (the rest of the program
// stays disabled meanwhile) and returns whether the user cancelled.
bool PumpProgressMessages(CUpscaleProgressWnd* window);

// A progress window over the top-level window of `owner`, which stays
// disabled (but repaints) while the window is up.
class ProgressOverWindow {
 public:
  ProgressOverWindow(wxWindow* owner, ui::ThemeIndex theme, std::u16string_view status);
  ~ProgressOverWindow();
  ProgressOverWindow(const ProgressOverWindow&) = delete;
  ProgressOverWindow& operator=(const ProgressOverWindow&) = delete;
  void SetStatus(std::u16string_view status) { window_->SetStatus(status); }
  // Lets the window handle its pending input; true once the user cancelled.
  bool Pump() { return PumpProgressMessages(window_); }
  CUpscaleProgressWnd* Window() const { return window_; }

 private:
  wxWindow* owner_;
  CUpscaleProgressWnd* window_;
};

// The progress of work that reports as it goes: no window until the work is
// slow, then a ProgressOverWindow over `owner` whose status is updated and
// pumped at most ten times a second.
class SlowWorkProgress {
 public:
  SlowWorkProgress(wxWindow* owner, ui::ThemeIndex theme) : owner_(owner), theme_(theme) {}
  // A report at `nowMs` (milliseconds of a steady clock): shows `status()`
  // in a new window when `slow` (read only until the window is up), then in
  // that window once 100 ms have passed since it last changed. False once
  // the user pressed Cancel.
  bool Report(std::uint64_t nowMs, bool slow, const std::function<std::u16string()>& status);

 private:
  wxWindow* owner_;
  ui::ThemeIndex theme_;
  std::uint64_t shownMs_ = 0;
  std::unique_ptr<ProgressOverWindow> window_;
};

// Runs `work` on a thread of its own while `progress` is pumped, and
// returns once it has ended; false when the user pressed Cancel meanwhile
// (the work still runs to its end: its result is the caller's to drop). An
// exception from the work is thrown again here.
bool RunBehindProgress(ProgressOverWindow& progress, const std::function<void()>& work);

}  // namespace appui
