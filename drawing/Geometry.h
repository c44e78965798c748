// Points and the 2x3 affine matrix under every drawing object: mapping,
// composition, rotation about a centre, inversion and decomposition.
#pragma once

namespace pathlib {

// A point or vector in drawing units (y grows downwards).
struct Point {
  double x = 0;
  double y = 0;

  friend bool operator==(const Point&, const Point&) = default;
};

inline Point operator+(Point p, Point q) { return {p.x + q.x, p.y + q.y}; }
inline Point operator-(Point p, Point q) { return {p.x - q.x, p.y - q.y}; }
inline Point operator*(Point p, double s) { return {p.x * s, p.y * s}; }
inline Point operator/(Point p, double s) { return {p.x / s, p.y / s}; }
inline double Dot(Point p, Point q) { return p.x * q.x + p.y * q.y; }
inline double Cross(Point p, Point q) { return p.x * q.y - p.y * q.x; }
double Length(Point p);
double Distance(Point p, Point q);

// The pieces a matrix is made of: scale along x, scale along y (never
// negative), shear, rotation in degrees; `valid` is false when the first
// column or the determinant is below 1e-9.
struct MatrixDecomposition {
  double scaleX = 1;
  double scaleY = 1;
  double shear = 0;
  double rotation = 0;
  bool valid = false;
};

// Maps (x, y) to (a·x + b·y + tx, c·x + d·y + ty). The product M * T applies
// T first, then M. Positive angles turn clockwise on screen.
struct AffineMatrix2D {
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double tx = 0;
  double ty = 0;

  static AffineMatrix2D Translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
  static AffineMatrix2D Scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  // The rotation by `degrees` about `centre`.
  static AffineMatrix2D Rotation(Point centre, double degrees);

  Point Map(Point p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
  double Determinant() const { return a * d - b * c; }
  bool IsIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
  // The inverse, or the identity when the determinant is 0 or not finite.
  AffineMatrix2D Inverse() const;
  MatrixDecomposition Decompose() const;

  friend bool operator==(const AffineMatrix2D&, const AffineMatrix2D&) = default;
};

// M * T: first T, then M.
AffineMatrix2D operator*(const AffineMatrix2D& m, const AffineMatrix2D& t);

// Distance from p to the segment a-b (to a when the segment has no length).
double DistanceToSegment(Point p, Point a, Point b);

}  // namespace pathlib
