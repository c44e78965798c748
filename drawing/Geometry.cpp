// Matrix arithmetic and distances of the drawing geometry.
#include "drawing/Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pathlib {

// Supplies the lengths, matrix operations and segment distance used by the drawing code; the
// functions keep no state, and degenerate input gets a defined fallback instead of a division by
// zero.
double Length(Point p) { return std::hypot(p.x, p.y); }
double Distance(Point p, Point q) { return Length(p - q); }

AffineMatrix2D AffineMatrix2D::Rotation(Point centre, double degrees) {
  const double r = degrees * std::numbers::pi / 180.0;
  const double cs = std::cos(r);
  const double sn = std::sin(r);
  // The translation keeps the centre in place: 90 degrees about (10, 0) takes (11, 0) to (10, 1).
  return {cs, -sn, sn, cs, centre.x - centre.x * cs + centre.y * sn, centre.y - centre.x * sn - centre.y * cs};
}

AffineMatrix2D AffineMatrix2D::Inverse() const {
  const double det = Determinant();
  if (det == 0 || !std::isfinite(det)) return {};
  return {d / det, -b / det, -c / det, a / det, (b * ty - d * tx) / det, (c * tx - a * ty) / det};
}

MatrixDecomposition AffineMatrix2D::Decompose() const {
  MatrixDecomposition out;
  const double sx = std::sqrt(a * a + c * c);
  // Written as a negated comparison so that NaN is rejected too; the result then keeps its
  // defaults with `valid` false.
  if (!(sx >= 1e-9)) return out;
  const double sy = std::fabs(a * d - b * c) / sx;
  if (!(sy >= 1e-9)) return out;
  out.scaleX = sx;
  out.scaleY = sy;
  out.shear = (a * b + c * d) / (sx * sy);
  out.rotation = std::atan2(c, a) * 180.0 / std::numbers::pi;
  out.valid = true;
  return out;
}

AffineMatrix2D operator*(const AffineMatrix2D& m, const AffineMatrix2D& t) {
  // The translation of t passes through m's linear part before m's own is added, because t acts
  // first.
  return {m.a * t.a + m.b * t.c,         m.a * t.b + m.b * t.d,         m.c * t.a + m.d * t.c,
          m.c * t.b + m.d * t.d,         m.a * t.tx + m.b * t.ty + m.tx, m.c * t.tx + m.d * t.ty + m.ty};
}

double DistanceToSegment(Point p, Point a, Point b) {
  const Point ab = b - a;
  const double len2 = Dot(ab, ab);
  if (len2 == 0) return Distance(p, a);
  // Clamping makes points beyond either end measure to that end point.
  const double u = std::clamp(Dot(p - a, ab) / len2, 0.0, 1.0);
  return Distance(p, a + ab * u);
}

}  // namespace pathlib
