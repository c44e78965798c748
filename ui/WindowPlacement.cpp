// Placing top-level windows over their owners, inside the work area.
#include "ui/WindowPlacement.h"

#include <wx/display.h>
#include <wx/window.h>

#include <algorithm>

namespace ui {

// Checks window sizes restored from settings against a work area and places new windows inside
// one. CentredInWorkArea cuts the size to the work area before calling MovedInside, because
// MovedInside changes only the position.
wxRect WorkAreaOf(const wxWindow* window) {
  const int display = window ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
  return wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
}

int UsableStoredLength(int stored, int fallback, int least, int room) {
  if (stored > 0 && stored >= least && stored <= room) return stored;
  return std::max(0, std::min(fallback, room));
}

wxSize UsableStoredSize(wxSize stored, wxSize fallback, wxSize least, const wxRect& work) {
  return wxSize(UsableStoredLength(stored.x, fallback.x, least.x, work.width),
                UsableStoredLength(stored.y, fallback.y, least.y, work.height));
}

wxRect MovedInside(wxRect rect, const wxRect& work) {
  // GetRight() is the last column inside, so adding 1 makes the edge exclusive: with work columns
  // 0 to 999, a window 300 wide at 900 moves to 700. The outer max comes last, so the left edge
  // wins for a window that is too wide.
  rect.x = std::max(work.x, std::min(rect.x, work.GetRight() + 1 - rect.width));
  rect.y = std::max(work.y, std::min(rect.y, work.GetBottom() + 1 - rect.height));
  return rect;
}

wxRect CentredInWorkArea(const wxWindow* owner, wxSize size) {
  const wxRect work = WorkAreaOf(owner);
  const wxRect around = owner ? owner->GetScreenRect() : work;
  const int width = std::min(size.x, work.width), height = std::min(size.y, work.height);
  return MovedInside(
      wxRect(around.x + (around.width - width) / 2, around.y + (around.height - height) / 2, width, height), work);
}

}  // namespace ui
