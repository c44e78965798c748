// A column of the Publish dialog that scrolls its content vertically with
// the kit's themed scroll bar at its right edge. Its owner places the
// children at content positions less the offset (the re-layout callback runs
// whenever the offset changes); the wheel anywhere over the panel scrolls it,
// except over one child that takes the wheel itself (the preset gallery).
#pragma once

#include <wx/window.h>

#include <functional>

#include "ui/Theme.h"

namespace ui {
class CThemedScrollCtrl;
}

namespace publish::ui {

class CExportScrollPanel : public wxWindow {
 public:
  CExportScrollPanel(wxWindow* parent, wxWindowID id, const ::ui::ThemePalette& palette);

  int Offset() const { return offset_; }
  // Client width less the bar and a gap.
  int ContentWidth() const;
  void SetContentHeight(int height);
  void ScrollTo(int offset);
  // Turns wheel turns over every descendant (but `wheelTaker`) into scrolling.
  void CatchWheel(wxWindow* wheelTaker);
  ::ui::CThemedScrollCtrl* Bar() const { return bar_; }

  std::function<void()> relayout;

 private:
  void UpdateRange();
  void OnWheel(wxMouseEvent& event);
  void CatchWheelOf(wxWindow* window);

  ::ui::CThemedScrollCtrl* bar_ = nullptr;
  wxWindow* wheelTaker_ = nullptr;
  int contentHeight_ = 0;
  int offset_ = 0;
  int wheelRemainder_ = 0;
};

}  // namespace publish::ui
