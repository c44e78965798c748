// Freehand stroke fitting into cubic segments.
#include "drawing/FreehandFit.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace pathlib {
namespace {

// Turns the points of a stroke into a path of cubic segments. FitFreehandCurve thins the input,
// picks the end tangents and calls FitCubicSegments, which fits one cubic to a run and, when that
// misses the tolerance, splits the run at its worst point and fits both parts. An attempt needs
// its steps in order: parameters, then the least-squares cubic, then its error. Parameters are
// counted from the start of the run, so u[i - first] belongs to points[i]. The left part is fitted
// first, which keeps the segments in stroke order.
Point Unit(Point v) {
  const double length = Length(v);
  return length <= 1e-12 ? Point{} : v / length;
}

// Squared distance of the worst interior point and its index (the later one
// on ties).
std::pair<double, size_t> MaxError(const std::vector<Point>& points, size_t first, size_t last,
                                   const CubicSegment& cubic, const std::vector<double>& u) {
  double worst = 0;
  // The middle index is the starting value; for a run of three or more points the result lies
  // strictly between first and last, so both parts of a split are shorter than the run.
  size_t at = (first + last) / 2;
  bool any = false;
  for (size_t i = first + 1; i < last; ++i) {
    const Point d = EvaluateBezier(cubic.p, 3, u[i - first]) - points[i];
    const double e = Dot(d, d);
    if (!any || e >= worst) worst = e, at = i, any = true;
  }
  return {worst, at};
}

// The first point walking from `from` by `step` that lies at least `d` away,
// stopping at the end of the stroke.
size_t WalkAway(const std::vector<Point>& points, size_t from, int step, double d) {
  size_t i = from;
  while (true) {
    // The end is tested before the step because an unsigned index would wrap below 0. The walk is
    // bounded by the whole stroke, not by the run being fitted.
    if (step < 0 ? i == 0 : i + 1 >= points.size()) return i;
    i = step < 0 ? i - 1 : i + 1;
    if (Distance(points[i], points[from]) >= d) return i;
  }
}

}  // namespace

Point EvaluateBezier(const Point* controls, int degree, double t) {
  Point work[4];
  for (int i = 0; i <= degree; ++i) work[i] = controls[i];
  // Each level blends neighbours in place; going upwards, work[i + 1] still holds the previous
  // level's value. The four-element buffer limits the degree to 3.
  for (int level = 1; level <= degree; ++level)
    for (int i = 0; i <= degree - level; ++i) work[i] = work[i] * (1 - t) + work[i + 1] * t;
  return work[0];
}

std::vector<double> ChordLengthParameters(const std::vector<Point>& points, size_t first, size_t last) {
  const size_t n = last - first + 1;
  std::vector<double> u(n, 0);
  for (size_t i = 1; i < n; ++i) u[i] = u[i - 1] + Distance(points[first + i], points[first + i - 1]);
  const double total = u.back();
  // Gaps of 3 and 1 give 0, 0.75 and 1. When all points coincide the total is no divisor, so the
  // parameters are spaced evenly instead.
  for (size_t i = 0; i < n; ++i) u[i] = total <= 1e-12 ? (n > 1 ? double(i) / double(n - 1) : 0) : u[i] / total;
  return u;
}

// Both ends and both tangent directions are fixed, leaving two unknowns: how far each control
// point lies along its tangent. The sums build the 2x2 normal equations for them.
CubicSegment GenerateBezier(const std::vector<Point>& points, size_t first, size_t last,
                            const std::vector<double>& u, Point t1, Point t2) {
  const Point a = points[first], b = points[last];
  double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
  for (size_t i = 0; i < u.size(); ++i) {
    const double s = u[i], m = 1 - s;
    const double b0 = m * m * m, b1 = 3 * s * m * m, b2 = 3 * s * s * m, b3 = s * s * s;
    const Point a1 = t1 * b1, a2 = t2 * b2;
    // What remains of the point once both control points sit on their end points; the tangent
    // terms have to explain it.
    const Point r = points[first + i] - a * (b0 + b1) - b * (b2 + b3);
    c00 += Dot(a1, a1), c01 += Dot(a1, a2), c11 += Dot(a2, a2);
    x0 += Dot(r, a1), x1 += Dot(r, a2);
  }
  const double det = c00 * c11 - c01 * c01;
  double alphaLeft = 0, alphaRight = 0;
  if (std::abs(det) >= 1e-12) {
    alphaLeft = (x0 * c11 - x1 * c01) / det;
    alphaRight = (c00 * x1 - c01 * x0) / det;
  }
  const double length = Distance(a, b);
  // A tiny or negative distance would collapse or reverse a handle, so both are replaced by a
  // third of the chord, 3 each for a chord of 9. A near-zero determinant also ends here, since it
  // leaves both at 0.
  if (alphaLeft < 1e-6 * length || alphaRight < 1e-6 * length) alphaLeft = alphaRight = length / 3;
  return {{a, a + t1 * alphaLeft, b + t2 * alphaRight, b}};
}

// One Newton step towards the parameter where the vector from the point to the curve is
// perpendicular to the curve's tangent. A vanishing denominator leaves the parameter as it was.
double NewtonRefineParameter(const CubicSegment& q, Point p, double u) {
  const Point d1[3] = {(q.p[1] - q.p[0]) * 3, (q.p[2] - q.p[1]) * 3, (q.p[3] - q.p[2]) * 3};
  const Point d2[2] = {(d1[1] - d1[0]) * 2, (d1[2] - d1[1]) * 2};
  const Point diff = EvaluateBezier(q.p, 3, u) - p;
  const Point first = EvaluateBezier(d1, 2, u), second = EvaluateBezier(d2, 1, u);
  const double numerator = Dot(diff, first);
  const double denominator = Dot(first, first) + Dot(diff, second);
  return std::abs(denominator) < 1e-12 ? u : u - numerator / denominator;
}

void FitCubicSegments(const std::vector<Point>& points, size_t first, size_t last, Point t1, Point t2, double e,
                      std::vector<CubicSegment>& out) {
  // Needs last greater than first. Two points have no interior error to measure, so the handles
  // are set to a third of the chord.
  if (last - first == 1) {
    const double third = Distance(points[first], points[last]) / 3;
    out.push_back({{points[first], points[first] + t1 * third, points[last] + t2 * third, points[last]}});
    return;
  }
  std::vector<double> u = ChordLengthParameters(points, first, last);
  CubicSegment cubic = GenerateBezier(points, first, last, u, t1, t2);
  auto [maxError, split] = MaxError(points, first, last, cubic, u);
  // The error is a squared distance, hence e * e. With e = 2, a value below 4 is accepted, one
  // below 16 is worth refining, and anything else goes straight to the split.
  if (maxError < e * e) {
    out.push_back(cubic);
    return;
  }
  if (maxError < 4 * e * e) {
    for (int round = 0; round < 4; ++round) {
      for (size_t i = 0; i < u.size(); ++i) u[i] = NewtonRefineParameter(cubic, points[first + i], u[i]);
      cubic = GenerateBezier(points, first, last, u, t1, t2);
      // The split index is updated with the error, so a later split uses the worst point of the
      // latest cubic.
      std::tie(maxError, split) = MaxError(points, first, last, cubic, u);
      if (maxError < e * e) {
        out.push_back(cubic);
        return;
      }
    }
  }
  const double d = 4 * e;
  const size_t j = WalkAway(points, split, -1, d), m = WalkAway(points, split, +1, d);
  const Point back = Unit(points[j] - points[split]), ahead = Unit(points[m] - points[split]);
  // Points backwards along the stroke: back (-1, 0) and ahead (1, 0) give (-1, 0) after scaling.
  // If the stroke doubles back the two cancel, and the direct neighbours decide instead.
  Point centre = back - ahead;
  if (Length(centre) < 1e-12) centre = points[split - 1] - points[split + 1];
  if (Length(centre) < 1e-12) centre = points[split - 1] - points[split];
  centre = Unit(centre);
  FitCubicSegments(points, first, split, t1, centre, e, out);
  // The negated tangent puts the handles on both sides of the split on one line, which makes the
  // joint smooth.
  FitCubicSegments(points, split, last, centre * -1, t2, e, out);
}

Path FitFreehandCurve(const std::vector<Point>& input, const FreehandFitOptions& options) {
  Path path;
  if (input.empty()) return path;
  std::vector<Point> points{input.front()};
  // Spacing is measured from the last kept point: with a minimum of 2, positions 0, 1, 2.5 and 3
  // keep 0 and 2.5.
  for (size_t i = 1; i < input.size(); ++i)
    if (Distance(input[i], points.back()) >= options.minimumSpacing) points.push_back(input[i]);
  if (options.closed && points.size() >= 3 && !(Distance(points.back(), points.front()) < options.minimumSpacing)) {
    points.push_back(points.front());
  }
  path.Append(kMoveTo, points.front());
  if (points.size() == 1) return path;
  if (points.size() == 2) {
    path.Append(kLineTo, points.back());
    if (options.closed) path.CloseLast();
    return path;
  }
  // The floor keeps e * e above zero; at zero no error could pass the strict comparison.
  const double e = std::max(1e-6, options.error), d = 4 * e;
  const size_t last = points.size() - 1;
  Point left = Unit(points[WalkAway(points, 0, +1, d)] - points[0]);
  Point right = Unit(points[WalkAway(points, last, -1, d)] - points[last]);
  if (options.closed) {
    // `left` points forward and `right` backward, so their difference averages the two directions
    // at the seam. If they cancel, each end keeps its own tangent.
    const Point seam = Unit(left - right);
    if (Length(seam) > 0) left = seam, right = seam * -1;
  }
  std::vector<CubicSegment> segments;
  FitCubicSegments(points, 0, last, left, right, e, segments);
  for (const CubicSegment& s : segments) {
    // The segment's start is already in the path as the previous anchor, so three nodes are added
    // per cubic.
    path.Append(kCurve, s.p[1], 0, 0, 0, 0, 0);
    path.Append(kCurve, s.p[2], 0, 0, 0, 0, 0);
    path.Append(kCurve, s.p[3]);
  }
  if (options.closed) path.CloseLast();
  size_t firstAnchor = 0, lastAnchor = path.Size() - 1;
  for (size_t i = 0; i < path.Size(); ++i) {
    if (!path.nodes[i].onCurve) continue;
    if (!options.closed && (i == firstAnchor || i == lastAnchor)) continue;
    path.nodes[i].smooth = 1;
  }
  return path;
}

}  // namespace pathlib
