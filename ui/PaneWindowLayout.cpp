// Placing the pane layout's windows.
#include "ui/PaneWindowLayout.h"

#include <algorithm>
#include <set>

#include "ui/WxBridge.h"

namespace ui {

void PaneWindowLayout::AttachWindow(int id, wxWindow* window) {
  if (!window || !FindNode(id)) return;
  auto& stack = stacks_[id].windows;
  const bool present = std::any_of(stack.begin(), stack.end(), [window](const auto& w) { return w.get() == window; });
  if (present) return;
  stack.emplace_back(window);
  if (stack.size() > 1) window->Hide();
}

void PaneWindowLayout::ApplyToWindows() {
  std::vector<std::pair<wxWindow*, Rect>> moves;
  for (auto& [id, stack] : stacks_) {
    // A weak reference reads as null once its window is destroyed, so a box whose first window is
    // gone is passed over.
    if (stack.windows.empty() || !stack.windows.front()) continue;
    moves.emplace_back(stack.windows.front().get(), GetRect(id));
  }
  if (moves.empty()) return;
  // Freezing the parents lets every window move before anything repaints.
  std::set<wxWindow*> parents;
  for (auto& [window, rect] : moves) {
    // Several windows can share a parent; the set lets each parent be frozen once, to match its
    // single Thaw below.
    if (wxWindow* parent = window->GetParent(); parent && parents.insert(parent).second) parent->Freeze();
  }
  for (auto& [window, rect] : moves) window->SetSize(ToWxRect(rect));
  for (wxWindow* parent : parents) parent->Thaw();
}

void PaneWindowLayout::Reset() {
  // Hiding comes before the stacks are cleared, since afterwards nothing here can reach these
  // windows and they would stay visible at their old places.
  for (auto& [id, stack] : stacks_) {
    for (auto& window : stack.windows) {
      if (window) window->Hide();
    }
  }
  stacks_.clear();
  PaneLayout::Reset();
}

}  // namespace ui
