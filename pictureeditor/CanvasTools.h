// The canvas's handle tools: the handles of one rectangle, ellipse or arrow
// and their drags (HandleDragTool), the move, scale, rotate and pivot
// handles of a selection (SelectionTransformTool), and the grab state of a
// path being edited node by node (NodeEditTool). All in canvas units; the
// tools find their objects in the drawing by id at every call, so a tool
// whose object is gone does nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "drawing/Document.h"
#include "pictureeditor/CanvasTypes.h"

namespace pictureeditor {

// A path's grab state while its nodes are edited.
struct NodeEditTool {
  pathlib::Document* drawing = nullptr;
  uint32_t objectId = 0;
  pathlib::PathHit grab;
  Point lastPoint;
  bool dragAll = false;

  // The edited path, or null when the object is no longer a path.
  pathlib::Path* EditedPath() const;
  // Ctrl+click: flips the node under `p` and gives its twin the same state.
  void Click(Point p, double tolerance);
};

class HandleDragTool {
 public:
  // editMode 1 in node editing, 0 for a merely selected shape.
  HandleDragTool(pathlib::Document& drawing, uint32_t objectId, int editMode)
      : drawing_(&drawing), objectId_(objectId), editMode_(editMode) {}

  uint32_t ObjectId() const { return objectId_; }
  int EditMode() const { return editMode_; }
  uint32_t DragKind() const { return kind_; }
  void EndDrag() { kind_ = 0; }

  // Handles of the shape (kind 1, the move handle, first); `size` keeps the
  // radius handles of node editing off the corner handles.
  std::vector<CanvasHandle> ComputeHandles(double size) const;
  // The nearest handle within `size` (inclusive; later wins a tie), or 0.
  uint32_t HitHandle(Point p, double size) const;
  // Takes the shape as it is now; false for kind 0 or a missing shape.
  bool Begin(uint32_t kind, Point start);
  // Redoes the drag from the shape taken at Begin.
  void Drag(Point p, bool shift, bool ctrl);

 private:
  pathlib::ShapeObject* Shape() const;
  pathlib::Document* drawing_;
  uint32_t objectId_;
  int editMode_;
  pathlib::ShapeObject start_;
  Point startPoint_;
  uint32_t kind_ = 0;
};

class SelectionTransformTool {
 public:
  // Keeps the ids that exist, are no group, are not locked (nor inside a
  // locked group) and have identity transforms up to the root.
  SelectionTransformTool(pathlib::Document& drawing, const std::vector<uint32_t>& ids);

  const std::vector<uint32_t>& Ids() const { return ids_; }
  bool pivotShown = false;
  bool proportionalCorners = false;
  bool foldShapeScale = false;
  std::optional<Point> customPivot;

  pathlib::Rect Bounds() const;
  Point Pivot() const;
  struct Mask {
    bool allowed[12] = {};
    bool allWrappingText = false;
    bool proportional = false;
  };
  Mask HandleMask() const;
  // Kinds 1..9 (9 `offset` above the top middle) and 10 at the pivot.
  std::vector<CanvasHandle> ComputeHandles(double offset) const;
  bool Begin(uint32_t kind, Point start);
  void Drag(Point p, bool shift);
  // The scale of a box handle drag about its fixed point.
  pathlib::AffineMatrix2D ScaleFactors(Point p, bool proportional) const;
  // Drops the snapshots; true when a drag was running.
  bool Finish();
  uint32_t DragKind() const { return kind_; }
  bool TextWidthDrag() const { return textWidthDrag_; }

 private:
  struct Snapshot {
    uint32_t id = 0;
    pathlib::Payload payload;
    std::optional<Point> pivot;
  };
  pathlib::Document* drawing_;
  std::vector<uint32_t> ids_;
  std::vector<Snapshot> snapshots_;
  pathlib::Rect box_;
  Point start_;
  Point pivotAtStart_;
  std::optional<Point> customPivotAtStart_;
  uint32_t kind_ = 0;
  bool textWidthDrag_ = false;
  bool proportionalDrag_ = false;
};

}  // namespace pictureeditor
