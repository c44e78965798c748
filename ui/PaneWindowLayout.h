// The pane layout with windows attached to its boxes: each box keeps a stack
// of windows of which the first is placed and the rest stay hidden, and all
// placed windows move in one frozen batch.
#pragma once

#include <wx/weakref.h>
#include <wx/window.h>

#include <unordered_map>
#include <vector>

#include "ui/PaneLayout.h"

namespace ui {

class PaneWindowLayout : public PaneLayout {
 public:
  // Adds `window` to the box's stack (once); only the first window of a
  // stack is placed, later ones are hidden at once. Unknown ids and null
  // windows are ignored.
  void AttachWindow(int id, wxWindow* window);
  // Moves every box's current window to the box's rectangle.
  void ApplyToWindows();
  // Hides every attached window that still exists, forgets them, and
  // drops every box but the root.
  void Reset() override;

 private:
  struct WindowStack {
    std::vector<wxWeakRef<wxWindow>> windows;
  };
  std::unordered_map<int, WindowStack> stacks_;
};

}  // namespace ui
