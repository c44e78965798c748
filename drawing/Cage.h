// The cage: a four-corner bilinear distortion of an object's box, with its
// forward and inverse maps, its local affine approximation and path warping;
// and the clamped quad mapping of paths and paint geometries.
#pragma once

#include "drawing/Geometry.h"
#include "drawing/Paint.h"
#include "drawing/Path.h"

namespace pathlib {

// The source box and the four target corners (top-left, top-right,
// bottom-right, bottom-left) that its corners are carried to.
struct Cage {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  Point tl, tr, br, bl;

  // Box extents are floored at 1e-9; points outside the box extrapolate.
  Point MapPoint(Point p) const;
  // Newton's method from the box centre, at most 12 updates.
  Point InverseMap(Point p) const;
  // The affine map that agrees with MapPoint at p and has its derivatives.
  AffineMatrix2D LocalTransform(Point p) const;
  // Splits every cubic at its middle `passes` times, then maps every node.
  void WarpPath(Path& path, int passes) const;
  // Moves the four corners by `m` (the box stays).
  void TransformCorners(const AffineMatrix2D& m) {
    tl = m.Map(tl);
    tr = m.Map(tr);
    br = m.Map(br);
    bl = m.Map(bl);
  }

  friend bool operator==(const Cage&, const Cage&) = default;
};

// Maps every node bilinearly onto the quad with the box coordinates clamped
// to 0..1, so nodes outside the box land on the quad's border.
void MapPathToQuad(Path& path, double left, double top, double right, double bottom, Point tl, Point tr, Point br,
                   Point bl);
// Maps a paint's control points bilinearly (unclamped) onto the quad.
void MapPaintGeometryToQuad(PaintGeometry& g, double left, double top, double right, double bottom, Point tl,
                            Point tr, Point br, Point bl);

}  // namespace pathlib
