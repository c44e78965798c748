// Shape objects: rectangles, ellipses and arrows described by a box, with
// their outline paths, their own transform and cage, transform
// normalisation, and the arrow frame that arrow handles edit.
#pragma once

#include <cstdint>
#include <optional>

#include "drawing/Cage.h"
#include "drawing/Geometry.h"
#include "drawing/Paint.h"
#include "drawing/Path.h"

namespace pathlib {

enum class ShapeKind : uint32_t { Rectangle = 0, Ellipse = 1, Arrow = 2 };

// An arrow's handles, in the parent's coordinates before the cage.
struct ArrowFrame {
  Point tail;
  Point tip;
  double headWidth = 0;
  double stemWidth = 0;
  double headLength = 0;
};

// The box (p0, p1) is in the shape's own coordinates; `transform` maps them
// to the parent's, and the cage distorts after it. An arrow lies along its
// own x axis, pointing to +x; its head width is the box height.
struct ShapeObject {
  ShapeKind shapeKind = ShapeKind::Rectangle;
  Point p0;
  Point p1;
  double cornerRadius = 0;
  double stemWidth = 0;
  double headLength = 0;
  AffineMatrix2D transform;
  std::optional<Cage> cage;
  Path outline;  // cache in the parent's coordinates
  bool outlineValid = false;
  PathStyle style;

  // The outline, rebuilt when not valid; empty for a degenerate box.
  const Path& Outline();
  Point LocalToCanvas(Point p) const;
  // A singular transform is skipped.
  Point CanvasToLocal(Point p) const;
  // Applies m after the transform (or to the cage's corners when caged).
  void ApplyTransform(const AffineMatrix2D& m);
  // Folds the transform's scale into the box; false when nothing changed.
  bool NormalizeTransform();
  static ShapeObject MakeArrow(double left, double top, double right, double bottom, double stemWidth,
                               double headLength);
  ArrowFrame GetArrowFrame() const;
  void SetArrowFrame(const ArrowFrame& frame);

 private:
  Path BuildLocalOutline() const;
};

}  // namespace pathlib
