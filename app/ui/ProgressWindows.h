// Two small windows that show long work going on: a marquee strip inside a
// pane (a sliding block and the elapsed time) and a captioned popup with a
// status line and a working Cancel, pumped by the long operation itself.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/CairoWindow.h"
#include "ui/Color.h"
#include "ui/Theme.h"

namespace ui {
class CThemedButtonCtrl;
}

namespace appui {

class CMarqueeProgressWnd : public platform::ui::CairoWindow {
 public:
  // Created hidden with an empty rectangle; the owner places it.
  CMarqueeProgressWnd(wxWindow* parent, wxWindowID id);

  ui::ColorRef blockColor = 0xD77800;
  ui::ColorRef backColor = 0xF0F0F0;
  ui::ColorRef textColor = 0x000000;
  bool running = false;
  int blockPosition = 0;
  std::int64_t startTick = 0;

  // Shows the strip and starts the animation; nothing when already running.
  void Start();
  void Stop();
  // One step of the animation (what the 30 ms timer does).
  void Step();

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  wxTimer timer_;
};

class CUpscaleProgressWnd : public wxDialog {
 public:
  // A visible popup over `owner` (centred on it, or on the screen without
  // one), themed from `palette`.
  CUpscaleProgressWnd(wxWindow* owner, const ui::ThemePalette& palette, ui::ThemeIndex theme);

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

// Runs `work` on a thread of its own while `progress` is pumped, and
// returns once it has ended; false when the user pressed Cancel meanwhile
// (the work still runs to its end: its result is the caller's to drop). An
// exception from the work is thrown again here.
bool RunBehindProgress(ProgressOverWindow& progress, const std::function<void()>& work);

}  // namespace appui
