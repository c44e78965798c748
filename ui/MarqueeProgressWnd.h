// A thin strip inside a pane that shows a run going on: a block sliding
// across it and the time since the run started, right-aligned.
#pragma once

#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/CairoWindow.h"
#include "ui/Color.h"

namespace ui {

class CMarqueeProgressWnd : public platform::ui::CairoWindow {
 public:
  // Created hidden with an empty rectangle; the owner places it.
  CMarqueeProgressWnd(wxWindow* parent, wxWindowID id);

  ColorRef blockColor = 0xD77800;
  ColorRef backColor = 0xF0F0F0;
  ColorRef textColor = 0x000000;
  bool running = false;
  int blockPosition = 0;
  std::int64_t startTick = 0;  // the clock's reading at Start
  // The clock the strip counts by, in milliseconds: the local time unless
  // a test installs its own.
  std::function<std::int64_t()> clock;

  // Shows the strip and starts the animation; nothing when already running.
  void Start();
  void Stop();
  // One step of the animation (what the 30 ms timer does).
  void Step();
  // The time since the start as the strip shows it ("M:SS"); empty while
  // stopped.
  std::u16string ElapsedText() const;

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  std::int64_t Now() const;

  wxTimer timer_;
};

}  // namespace ui
