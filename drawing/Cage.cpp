// Bilinear cage maps and their inverse, and mapping paths and paints onto a quad.
#include "drawing/Cage.h"

#include <algorithm>
#include <cmath>

namespace pathlib {
namespace {

// Blends along the top and bottom edges by u, then between those two points by v; the cage and
// quad maps below all rest on this step. The Cage methods first turn a point into u and v by
// dividing by the floored box size, and InverseMap searches for the u and v that give a target
// point. MapPathToQuad clamps u and v, while the paint mapping lets them run past 0..1.
Point Bilinear(Point tl, Point tr, Point br, Point bl, double u, double v) {
  const Point topEdge = tl + (tr - tl) * u;
  const Point bottomEdge = bl + (br - bl) * u;
  return topEdge + (bottomEdge - topEdge) * v;
}

}  // namespace

Point Cage::MapPoint(Point p) const {
  const double w = std::max(right - left, 1e-9), h = std::max(bottom - top, 1e-9);
  return Bilinear(tl, tr, br, bl, (p.x - left) / w, (p.y - top) / h);
}

Point Cage::InverseMap(Point p) const {
  const double w = std::max(right - left, 1e-9), h = std::max(bottom - top, 1e-9);
  double u = 0.5, v = 0.5;
  for (int i = 0; i < 12; ++i) {
    // r is how far the current guess lands from p; du and dv are the map's derivatives there.
    // Cramer's rule solves du * a + dv * b = r, and the guess steps back by a and b.
    const Point r = Bilinear(tl, tr, br, bl, u, v) - p;
    if (std::fabs(r.x) < 1e-7 && std::fabs(r.y) < 1e-7) break;
    const Point du = (tr - tl) * (1 - v) + (br - bl) * v;
    const Point dv = (bl + (br - bl) * u) - (tl + (tr - tl) * u);
    const double det = Cross(du, dv);
    // A collapsed quad has no usable step; the negated test also stops on NaN, and the guess so
    // far is returned.
    if (!(std::fabs(det) >= 1e-12)) break;
    u -= Cross(r, dv) / det;
    v -= Cross(du, r) / det;
  }
  return {left + u * w, top + v * h};
}

AffineMatrix2D Cage::LocalTransform(Point p) const {
  const double w = std::max(right - left, 1e-9), h = std::max(bottom - top, 1e-9);
  const double u = (p.x - left) / w, v = (p.y - top) / h;
  const Point dx = ((br - bl) * v + (tr - tl) * (1 - v)) / w;
  const Point dy = ((bl + (br - bl) * u) - (tl + (tr - tl) * u)) / h;
  AffineMatrix2D m{dx.x, dy.x, dx.y, dy.y, 0, 0};
  const Point mapped = MapPoint(p);
  // Chosen so that the matrix carries p itself exactly onto MapPoint(p).
  m.tx = mapped.x - (m.a * p.x + m.b * p.y);
  m.ty = mapped.y - (m.c * p.x + m.d * p.y);
  return m;
}

void Cage::WarpPath(Path& path, int passes) const {
  if (path.Empty()) return;
  for (int pass = 0; pass < passes; ++pass) {
    // Only nodes get mapped, so shorter cubics follow the warp more closely; two passes make four
    // from one. Going backwards keeps the indices still to visit valid after a split.
    for (size_t i = path.nodes.size(); i-- > 0;) {
      const PathNode& n = path.nodes[i];
      if (n.verb == kCurve && n.onCurve && i >= 2) path.SplitSegment(i, 0.5);
    }
  }
  for (PathNode& n : path.nodes) {
    n.selected = 0;
    n.SetPosition(MapPoint(n.Position()));
  }
}

void MapPathToQuad(Path& path, double left, double top, double right, double bottom, Point tl, Point tr, Point br,
                   Point bl) {
  if (path.Empty() || !(left < right) || !(top < bottom)) return;
  for (PathNode& n : path.nodes) {
    const double u = std::clamp((n.x - left) / (right - left), 0.0, 1.0);
    const double v = std::clamp((n.y - top) / (bottom - top), 0.0, 1.0);
    n.SetPosition(Bilinear(tl, tr, br, bl, u, v));
  }
}

void MapPaintGeometryToQuad(PaintGeometry& g, double left, double top, double right, double bottom, Point tl,
                            Point tr, Point br, Point bl) {
  if (g.kind == kPaintFlat) return;
  // Stores the implied second axis as a point, so it is mapped too.
  if (g.kind == kPaintRadial && !g.hasP2) {
    g.p2 = g.p0 + g.SecondAxis();
    g.hasP2 = 1;
  }
  int count = 0;
  switch (g.kind) {
    case kPaintRadial:
    case kPaintDiamond: count = g.hasP2 ? 3 : 2; break;
    case kPaintThreeColor: count = 3; break;
    case kPaintFourColor: count = 4; break;
    case kPaintLinear:
    case kPaintConical:
    case kPaintFolds:
    case kPaintWaves: count = 2; break;
    default: break;
  }
  const double w = right - left, h = bottom - top;
  Point mapped[4];
  for (int i = 0; i < count; ++i) {
    // Handle points are all read before g is written, and a box with a zero side leaves them in
    // place.
    const Point p = g.HandlePoint(i);
    mapped[i] = (w == 0 || h == 0) ? p : Bilinear(tl, tr, br, bl, (p.x - left) / w, (p.y - top) / h);
  }
  if (count > 0) g.p0 = mapped[0];
  if (count > 1) g.p1 = mapped[1];
  if (count > 2) g.p2 = mapped[2], g.hasP2 = 1;
  if (count > 3) g.p3 = mapped[3], g.hasP3 = 1;
}

}  // namespace pathlib
