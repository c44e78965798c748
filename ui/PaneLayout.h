// Box layout of a pane's child windows: a tree of rows and columns keyed by
// integer ids, each with a size rule, laid out by one flex pass. This class is
// pure arithmetic in device pixels; PaneWindowLayout adds the windows.
#pragma once

#include <climits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ui/Geometry.h"

namespace ui {

class PaneLayout;

// Size rule of a box along its parent's axis.
enum PaneLayoutKind : int { kLayoutFixed = 0, kLayoutSized = 1, kLayoutFill = 2 };
// Orientation 1 stacks children top to bottom; any other value left to right.
constexpr int kLayoutVertical = 1;
constexpr int kLayoutHorizontal = 0;

// One box. Owners set gap directly; the other rules go through the layout's
// setters so they stay consistent.
struct PaneLayoutNode {
  int id = 0;
  Rect rect;       // computed by the flex pass
  int length = 0;  // computed size along the parent's axis
  int gap = 0;     // pixels between consecutive children
  int kind = kLayoutFill;
  int orientation = kLayoutVertical;
  int min = 0;
  int max = INT_MAX;
  float weight = 1.0f;  // share of the free space among fill siblings
  int size = -1;        // requested length of fixed and sized boxes; -1 means min
  std::vector<std::unique_ptr<PaneLayoutNode>> children;
  PaneLayout* owner = nullptr;
  PaneLayoutNode* parent = nullptr;

  virtual ~PaneLayoutNode() = default;
};

struct SizeConstraint {
  int min = 0;
  int max = INT_MAX;
  float weight = 1.0f;
};

// The layout is its own root node (id 0, fill, vertical). By-id operations on
// an unknown id do nothing and return false, 0 or an empty rectangle.
class PaneLayout : public PaneLayoutNode {
 public:
  PaneLayout();
  ~PaneLayout() override = default;
  PaneLayout(const PaneLayout&) = delete;
  PaneLayout& operator=(const PaneLayout&) = delete;

  // Appends a new box to `parent`; null when the id is already used (the
  // existing box stays as it was).
  PaneLayoutNode* AddChild(PaneLayoutNode* parent, int id, int kind, int orientation);
  PaneLayoutNode* FindNode(int id) const;

  void SetConstraint(int id, const SizeConstraint& constraint);
  // Fixed rows and columns: min = max = the fixed size, size = min.
  void SetSizeRange(int id, int min, int max);
  // A splitter-sized box: size and min, no maximum.
  void SetResizable(int id, int size, int min);
  int GetSize(int id) const;
  Rect GetRect(int id) const;

  // Range a sized box may take within its parent's free length.
  bool GetResizeRange(int id, int& min, int& max) const;
  // Range of positions of one edge (0 left, 1 top, 2 right, 3 bottom) of a
  // sized box; the edge must lie across the parent's axis.
  bool GetDragRange(int id, int edge, int& low, int& high) const;
  // Moves the edge to `position` clamped into the drag range by changing the
  // box's size; the caller lays out again.
  bool DragEdgeTo(int id, int edge, int position);

  // Drops every box but the root and restores the root's rules.
  virtual void Reset();

  // The flex pass over `node`'s children, then recursively below them.
  void LayoutChildren(PaneLayoutNode& node);
  // Scales the lengths of `node`'s children of `kind` to add up to `target`.
  static void ScaleKindToFit(PaneLayoutNode& node, int kind, int target, int currentTotal);

 private:
  void RegisterRoot();

  std::unordered_map<int, PaneLayoutNode*> nodes_;
};

}  // namespace ui
