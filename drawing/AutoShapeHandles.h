// The on-canvas handle set of one selected auto shape: the handles at their
// world positions, hit testing, and press, drag and release turned into drag
// and click runs of the installed auto-shape runtime, with the shape restored
// when a run fails. Handles are drawn, hit and dragged through one mapping:
// the shape's own transform, then its cage (AutoShape::MapPoint), then the
// node's world transform, as the renderer draws the shape.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drawing/Document.h"

namespace pathlib {

struct AutoShapeHandleView {
  uint64_t index = 0;
  double x = 0;
  double y = 0;
  std::u16string name;
  std::u16string action;
  std::u16string info;
  std::u16string extra;
};

class AutoShapeHandles {
 public:
  AutoShapeHandles(Document& document, uint32_t nodeId) : document(document), nodeId(nodeId) {}

  // The node is a visible, unlocked auto shape.
  bool IsActive() const;
  std::vector<AutoShapeHandleView> Handles() const;
  // The nearest handle within `tolerance` (the later one on a tie), or -1.
  int64_t HitTest(Point world, double tolerance) const;
  // Starts a gesture on handle `index`; false (nothing started) when the set
  // is not active, no runtime is installed or the index is out of range.
  bool Press(int64_t index, Point world, double threshold);
  void DragTo(Point world);
  void Release();

  // Shape space to world space and back; nothing when a matrix is singular
  // or the cage cannot be inverted there.
  static Point ShapeToWorld(const Document& document, uint32_t id, const AutoShape& shape, Point p);
  static std::optional<Point> WorldToShape(const Document& document, uint32_t id, const AutoShape& shape,
                                           Point world);

  Document& document;
  uint32_t nodeId;
  AutoShape startCopy;
  Point dragStart;
  int64_t active = -1;
  double dragThreshold = 2.0;
  bool dragged = false;
  bool changed = false;
  std::u16string errorText;

 private:
  AutoShape* Shape() const;
  void Finish(bool ok, AutoShape& working, const std::u16string& error);
};

// Visible from the node up to the root, and nothing locked below the root.
bool IsVisibleAndUnlocked(const Document& document, uint32_t id);

}  // namespace pathlib
