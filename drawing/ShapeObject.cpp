// Outlines and transform handling of rectangle, ellipse and arrow shapes.
#include "drawing/ShapeObject.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pathlib {
namespace {

// The cubic approximation of a quarter circle.
constexpr double kKappa = 0.552284749831;

void LineTo(Path& p, double x, double y) { p.Append(kLineTo, {x, y}); }

// A cubic is three kCurve nodes in a row: both control points, then the end. It starts at the
// path's last point, so a move or line must come first.
void CubicTo(Path& p, Point c1, Point c2, Point end) {
  p.Append(kCurve, c1, 0, 0, 0, 0, 0);
  p.Append(kCurve, c2, 0, 0, 0, 0, 0);
  p.Append(kCurve, end);
}

// Rotation by `degrees` combined with a shear, keeping `centre` fixed.
AffineMatrix2D RotationShearAbout(Point centre, double degrees, double shear) {
  const double r = degrees * std::numbers::pi / 180.0;
  const double cs = std::cos(r), sn = std::sin(r);
  // The shear acts first (x grows by shear times y), then the rotation. With 0 degrees and shear
  // 0.5, the point (0, 1) goes to (0.5, 1).
  AffineMatrix2D m{cs, cs * shear - sn, sn, sn * shear + cs, 0, 0};
  if (m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1) return {};
  // Solves for the shift that maps centre to itself. For 90 degrees about (10, 0) it is (10, -10).
  m.tx = centre.x - (m.a * centre.x + m.b * centre.y);
  m.ty = centre.y - (m.c * centre.x + m.d * centre.y);
  return m;
}

}  // namespace

// Works in the shape's own coordinates and needs p0 below p1 on both axes, which Outline checks
// first. The three kinds run in the same direction: along the y0 side towards +x, then back along
// the y1 side.
Path ShapeObject::BuildLocalOutline() const {
  Path p;
  const double x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y;
  const double k = kKappa;
  switch (shapeKind) {
    case ShapeKind::Rectangle: {
      // The radius stops at half the shorter side, so arcs never overlap: a 100 by 40 box with
      // radius 30 gets 20.
      const double r = std::clamp(cornerRadius, 0.0, std::min(x1 - x0, y1 - y0) / 2);
      if (!(r > 0)) {
        p.Append(kMoveTo, {x0, y0});
        LineTo(p, x1, y0);
        LineTo(p, x1, y1);
        LineTo(p, x0, y1);
        break;
      }
      const double kr = k * r;
      p.Append(kMoveTo, {x0 + r, y0});
      LineTo(p, x1 - r, y0);
      CubicTo(p, {x1 - r + kr, y0}, {x1, y0 + r - kr}, {x1, y0 + r});
      LineTo(p, x1, y1 - r);
      CubicTo(p, {x1, y1 - r + kr}, {x1 - r + kr, y1}, {x1 - r, y1});
      LineTo(p, x0 + r, y1);
      CubicTo(p, {x0 + r - kr, y1}, {x0, y1 - r + kr}, {x0, y1 - r});
      LineTo(p, x0, y0 + r);
      CubicTo(p, {x0, y0 + r - kr}, {x0 + r - kr, y0}, {x0 + r, y0});
      break;
    }
    case ShapeKind::Ellipse: {
      const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
      // Handle lengths are kKappa times the half axes; a box 100 wide gives kx of about 27.6.
      const double kx = k * (x1 - x0) / 2, ky = k * (y1 - y0) / 2;
      p.Append(kMoveTo, {cx, y0});
      CubicTo(p, {cx + kx, y0}, {x1, cy - ky}, {x1, cy});
      CubicTo(p, {x1, cy + ky}, {cx + kx, y1}, {cx, y1});
      CubicTo(p, {cx - kx, y1}, {x0, cy + ky}, {x0, cy});
      CubicTo(p, {x0, cy - ky}, {cx - kx, y0}, {cx, y0});
      break;
    }
    case ShapeKind::Arrow: {
      const double hw = std::max(y1 - y0, 2.0);
      const double s = std::max(std::min(stemWidth, hw), 1.0) / 2;
      const double hl = std::max(headLength, 2.0);
      // Keeps at least 2 units of stem behind the head, so a short arrow outgrows its box evenly
      // at both ends. A box 10 wide with head length 20 gives h = 11, which is 6 beyond each side.
      const double h = std::max(x1 - x0, hl + 2) / 2;
      const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
      p.Append(kMoveTo, {cx - h, cy - s});
      LineTo(p, cx + h - hl, cy - s);
      LineTo(p, cx + h - hl, cy - hw / 2);
      LineTo(p, cx + h, cy);
      LineTo(p, cx + h - hl, cy + hw / 2);
      LineTo(p, cx + h - hl, cy + s);
      LineTo(p, cx - h, cy + s);
      break;
    }
  }
  p.CloseLast();
  return p;
}

const Path& ShapeObject::Outline() {
  if (outlineValid) return outline;
  // Cleared first, so a degenerate box ends with an empty path that is still marked valid. Code
  // that changes the box, sizes, transform or cage must reset outlineValid.
  outline.nodes.clear();
  if (p0.x < p1.x && p0.y < p1.y) {
    outline = BuildLocalOutline();
    // Mapping control points along with end points is exact for an affine matrix. The cage must
    // come after, since it works on transformed coordinates.
    for (PathNode& n : outline.nodes) n.SetPosition(transform.Map(n.Position()));
    if (cage) cage->WarpPath(outline, 2);
  }
  outlineValid = true;
  return outline;
}

Point ShapeObject::LocalToCanvas(Point p) const {
  const Point q = transform.Map(p);
  return cage ? cage->MapPoint(q) : q;
}

Point ShapeObject::CanvasToLocal(Point p) const {
  // Undoes LocalToCanvas in reverse order: cage first, then transform.
  const Point q = cage ? cage->InverseMap(p) : p;
  const double det = transform.Determinant();
  if (det == 0 || !std::isfinite(det)) return q;
  return transform.Inverse().Map(q);
}

void ShapeObject::ApplyTransform(const AffineMatrix2D& m) {
  // The cage acts after the transform, so a caged shape moves by its cage corners; changing the
  // matrix would shift it inside a fixed cage.
  if (cage) {
    cage->TransformCorners(m);
  } else {
    transform = m * transform;
  }
  outlineValid = false;
}

bool ShapeObject::NormalizeTransform() {
  if (transform.IsIdentity()) return false;
  // A reference, not a copy: everything needed from it must be computed before transform is
  // assigned. The early returns all come before the first write, so a false result leaves the
  // shape as it was.
  const AffineMatrix2D& t = transform;
  const Point centre = t.Map({(p0.x + p1.x) / 2, (p0.y + p1.y) / 2});
  if (shapeKind == ShapeKind::Ellipse) {
    const double dx = (p1.x - p0.x) / 2, ey = (p1.y - p0.y) / 2;
    if (dx < 1e-9 || ey < 1e-9) return false;
    // The images of the two half axes. An affine image of an ellipse is again an ellipse, so shear
    // and mirroring vanish into new axes and only a rotation remains.
    const Point u{t.a * dx, t.c * dx}, w{t.b * ey, t.d * ey};
    const double f = u.x * u.x + w.x * w.x, g = u.y * u.y + w.y * w.y;
    const double cross = 2 * (u.x * u.y + w.x * w.y);
    // The squared half axes are (f + g ± hh) / 2. Half axes 10 and 5 stretched by 2 in x give f =
    // 400, g = 25, hh = 375, hence 20 and 5.
    const double hh = std::hypot(f - g, cross);
    double major = std::sqrt(std::max((f + g + hh) / 2, 0.0));
    double minor = std::sqrt(std::max((f + g - hh) / 2, 0.0));
    if (!(major >= 1e-9) || !(minor >= 1e-9)) return false;
    double angle = std::atan2(cross, f - g) / 2;
    // Picks the axis nearest the old x direction, so width stays width. For half axes 5 and 10
    // merely moved, the major axis comes out at 90 degrees; the swap and the half turn bring it to
    // 360, which folds to 0.
    if (Length(u) > 1e-9) {
      const Point dir{std::cos(angle), std::sin(angle)};
      if (std::fabs(Cross(dir, u)) > std::fabs(Dot(dir, u))) {
        angle += std::numbers::pi / 2;
        std::swap(major, minor);
      }
      if (Dot(Point{std::cos(angle), std::sin(angle)}, u) < 0) angle += std::numbers::pi;
    }
    const double degrees = std::fmod(angle, 2 * std::numbers::pi) * 180.0 / std::numbers::pi;
    p0 = {centre.x - major, centre.y - minor};
    p1 = {centre.x + major, centre.y + minor};
    transform = std::fabs(degrees) < 1e-9 ? AffineMatrix2D{} : AffineMatrix2D::Rotation(centre, degrees);
  } else {
    const MatrixDecomposition dec = t.Decompose();
    if (!dec.valid) return false;
    const double halfW = (p1.x - p0.x) * dec.scaleX / 2, halfH = (p1.y - p0.y) * dec.scaleY / 2;
    p0 = {centre.x - halfW, centre.y - halfH};
    p1 = {centre.x + halfW, centre.y + halfH};
    // One radius cannot follow two scales, so it takes their mean: scales 2 and 4 turn 5 into 15.
    cornerRadius *= (dec.scaleX + dec.scaleY) / 2;
    if (shapeKind == ShapeKind::Arrow) {
      stemWidth *= dec.scaleY;
      headLength *= dec.scaleX;
    }
    transform = RotationShearAbout(centre, dec.rotation, dec.shear);
  }
  outlineValid = false;
  return true;
}

ShapeObject ShapeObject::MakeArrow(double left, double top, double right, double bottom, double stem,
                                   double head) {
  ShapeObject s;
  s.shapeKind = ShapeKind::Arrow;
  s.p0 = {left, top};
  s.p1 = {right, bottom};
  const double e = std::max(bottom - top, 2.0);
  // A negative or non-finite size asks for the default: a head width of 20 gives a stem of 10 and
  // a head length of 14.
  if (!std::isfinite(stem) || stem < 0) stem = e / 2;
  if (!std::isfinite(head) || head < 0) head = 0.7 * e;
  s.headLength = std::max(head, 2.0);
  s.stemWidth = std::max(std::min(e, stem), 1.0);
  return s;
}

ArrowFrame ShapeObject::GetArrowFrame() const {
  const double cx = (p0.x + p1.x) / 2, cy = (p0.y + p1.y) / 2;
  const double hl = headLength;
  const double h = std::max(p1.x - p0.x, hl + 2) / 2;
  const MatrixDecomposition dec = transform.Decompose();
  const double sy = dec.valid ? dec.scaleY : 1;
  ArrowFrame f;
  f.tail = transform.Map({cx - h, cy});
  f.tip = transform.Map({cx + h, cy});
  // Widths lie across the axis and take the y scale, while the head length is measured between
  // mapped points on the axis.
  f.headWidth = (p1.y - p0.y) * sy;
  f.stemWidth = stemWidth * sy;
  f.headLength = Distance(transform.Map({cx + h - hl, cy}), f.tip);
  return f;
}

void ShapeObject::SetArrowFrame(const ArrowFrame& frame) {
  const double len = Distance(frame.tip, frame.tail);
  const double hw = std::max(frame.headWidth, 2.0);
  const double sw = std::max(std::min(frame.stemWidth, hw), 1.0);
  const double l = std::max(len, 2.0);
  // Leaves 2 units of stem where the length allows: a length of 10 with a requested head of 20
  // gives 8.
  const double hl = std::max(std::min(std::max(l - 2, 2.0), frame.headLength), 2.0);
  const Point c = (frame.tail + frame.tip) / 2;
  // The shear, cage and style are read now because the assignment to *this below replaces them.
  // The old scale is not carried over, as the frame's sizes already include it.
  const MatrixDecomposition dec = transform.Decompose();
  const double shear = dec.valid ? dec.shear : 0;
  const std::optional<Cage> savedCage = cage;
  PathStyle savedStyle = style;
  *this = MakeArrow(c.x - l / 2, c.y - hw / 2, c.x + l / 2, c.y + hw / 2, sw, hl);
  style = std::move(savedStyle);
  const double dx = frame.tip.x - frame.tail.x, dy = frame.tip.y - frame.tail.y;
  const double degrees =
      (std::fabs(dx) <= 1e-12 && std::fabs(dy) <= 1e-12) ? 0 : std::atan2(dy, dx) * 180.0 / std::numbers::pi;
  if (std::fabs(degrees) > 1e-9 || std::fabs(shear) > 1e-12) {
    const double r = degrees * std::numbers::pi / 180.0;
    const double cs = std::cos(r), sn = std::sin(r);
    AffineMatrix2D m{cs, cs * shear - sn, sn, sn * shear + cs, 0, 0};
    m.tx = c.x - (m.a * c.x + m.b * c.y);
    m.ty = c.y - (m.c * c.x + m.d * c.y);
    ApplyTransform(m);
  }
  // Restored only after ApplyTransform, which would otherwise have moved the cage's corners
  // instead of setting the matrix.
  cage = savedCage;
  outlineValid = false;
}

}  // namespace pathlib
