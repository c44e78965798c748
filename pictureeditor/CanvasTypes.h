// The small records the annotation canvas and its controller share: the
// editing modes, drag kinds, hit kinds and cursors, the pointer modifiers,
// a handle of a canvas tool, and the pick radii that turn screen pixels
// into canvas units.
#pragma once

#include <cstdint>

#include "drawing/Path.h"

namespace pictureeditor {

using pathlib::Point;

enum class CanvasMode : uint32_t { Select = 0, EditNodes = 1, Skew = 2, Distort = 3, Text = 4, Fill = 5, Transparency = 6 };

enum CanvasDragKind : int32_t {
  kDragNone = 0,
  kDragNode = 1,
  kDragShapeHandle = 2,
  kDragAutoShapeHandle = 3,
  kDragTransform = 4,
  kDragCageHandle = 5,
  kDragTextSelection = 6,
  kDragTextCreation = 7,
  kDragTextWidth = 8,
  kDragMarquee = 9,
};

enum CanvasHitKind : int32_t {
  kHitNone = 0,
  kHitCageHandle = 1,
  kHitTransformHandle = 2,
  kHitAutoShapeHandle = 3,
  kHitShapeHandle = 4,
  kHitPathNode = 5,
  kHitControlPoint = 6,
  kHitNodeWithAlt = 7,
  kHitSegment = 8,
  kHitCentreHandle = 9,
  kHitGradientPoint = 10,
  kHitGradientAxis = 11,
  kHitObject = 12,
};

enum CanvasCursor : int32_t {
  kCursorArrow = 0,
  kCursorHand = 1,
  kCursorCross = 2,
  kCursorSizeAll = 3,
  kCursorSizeNwse = 4,
  kCursorSizeNesw = 5,
  kCursorSizeNs = 6,
  kCursorSizeWe = 7,
  kCursorIBeam = 8,
};

// Taken at the event.
struct PointerModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

struct CanvasHit {
  CanvasHitKind kind = kHitNone;
  uint32_t objectId = 0;
  int32_t cageHandle = 0;
  int32_t transformHandle = 0;
  int64_t autoShapeHandle = -1;
  int32_t shapeHandle = 0;
  pathlib::PathHit pathHit;
  bool selected = false;
  CanvasCursor cursor = kCursorArrow;
};

// A handle of a canvas tool; kinds are numbered per tool, 0 none.
struct CanvasHandle {
  uint32_t kind = 0;
  Point position;
};

// Pick distances in canvas units: each a fixed size in screen pixels
// divided by the view's scale (SetForScale).
struct PickRadii {
  double objectPick = 6;
  double handlePick = 7;
  double rotateOffset = 34;
  double shapeHandlePick = 8;
  double autoShapeHandlePick = 8;
  double autoShapeDragThreshold = 3;
  double centrePick = 8;
  double dragThreshold = 4;
  double nodePick = 8;
  double nodeSecondTolerance = 12;
  double textEdgePick = 5;
  double textDragThreshold = 8;
  double textPick = 4;

  // A scale that is not positive counts as 1.
  void SetForScale(double scale);
};

inline void PickRadii::SetForScale(double scale) {
  const double s = scale > 0 ? scale : 1;
  *this = PickRadii{6 / s, 7 / s, 34 / s, 8 / s, 8 / s, 3 / s, 8 / s, 4 / s, 8 / s, 12 / s, 5 / s, 8 / s, 4 / s};
}

}  // namespace pictureeditor
