// The Skew/Distort tool's model: a four-corner frame around the selected
// objects whose corner, edge and pivot handles the user drags. A skew keeps
// the frame a parallelogram and applies true affine maps; a distort moves
// corners freely and stores the frame on the objects as a bilinear cage.
// Every step rebuilds each object from its copy at the start, so moves never
// accumulate error. UI thread only.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drawing/Document.h"

namespace pathlib {

// Frame handle ids: 1 c0, 2 middle of c0-c1, 3 c1, 4 middle of c1-c2, 5 c2,
// 6 middle of c2-c3, 7 c3, 8 middle of c3-c0, 9 the pivot.
constexpr int kCagePivotHandle = 9;

using CageCorners = std::array<Point, 4>;  // c0 top left, c1 top right, c2 bottom right, c3 bottom left

struct CageDragInput {
  int32_t handle = 0;
  CageCorners corners;  // at the start of the drag
  Point start;
  Point pointer;
  Point delta;  // pointer - start
  Point pivot;  // at the start of the drag
};

class CageBehaviour {
 public:
  virtual ~CageBehaviour() = default;
  virtual std::string name() const = 0;
  virtual bool handleEnabled(int32_t) const { return true; }
  virtual CageCorners dragHandle(const CageDragInput& input) const = 0;
  virtual bool isAffine() const = 0;
  // Maps nodes bilinearly from the box onto the corners, box coordinates
  // clamped to 0..1.
  virtual void warpPoints(const Rect& box, const CageCorners& corners, Path& path) const;
};

class SkewBehaviour final : public CageBehaviour {
 public:
  std::string name() const override { return "skew"; }
  CageCorners dragHandle(const CageDragInput& input) const override;
  bool isAffine() const override { return true; }
};

class DistortBehaviour final : public CageBehaviour {
 public:
  std::string name() const override { return "distort"; }
  CageCorners dragHandle(const CageDragInput& input) const override;
  bool isAffine() const override { return false; }
};

// What the canvas shows when a selection cannot be edited as one cage.
inline constexpr std::u16string_view kMixedCagesMessage =
    u"These objects are already distorted differently, and one cage cannot hold two distortions. Select them one "
    u"at a time, or undo a distortion first.";

struct CageHandle {
  int32_t id = 0;
  Point point;
  bool enabled = true;
};

class CageEdit {
 public:
  CageEdit(Document& document, std::vector<uint32_t> selected, std::unique_ptr<CageBehaviour> behaviour);

  std::vector<CageHandle> Handles() const;
  Point Pivot() const;
  Point SnapPivot(Point p, double tolerance) const;
  // A press on handle `id` (the canvas opens its undo edit first); false when
  // the box is degenerate or the handle is not enabled.
  bool BeginDrag(int32_t id, Point world);
  void DragTo(Point world);
  void EndDrag();
  void Apply();

  Document& document;
  std::vector<uint32_t> ids;
  std::vector<Path> outlines;
  std::vector<std::optional<TextBox>> textBoxes;
  std::vector<std::optional<ShapeObject>> shapes;
  std::vector<std::optional<PathStyle>> shapeStyles;
  std::vector<std::optional<AutoShape>> autoShapes;
  std::unique_ptr<CageBehaviour> behaviour;
  Rect sourceBox;
  CageCorners corners;
  CageCorners startCorners;
  Point pivot;
  bool hasPivot = false;
  Point pivotStart;
  Point dragStart;
  uint32_t activeHandle = 0;
  bool changed = false;
  bool refused = false;

 private:
  bool Degenerate() const { return !(sourceBox.x0 < sourceBox.x1 && sourceBox.y0 < sourceBox.y1); }
  // The frame's affine map from the box onto the corners (c2 unused).
  AffineMatrix2D FrameMap(const CageCorners& c) const;
  // The frame map when the edit began: an existing cage's corners are the
  // starting point, so affine edits apply only the change from them.
  AffineMatrix2D initialInverse_;
};

}  // namespace pathlib
