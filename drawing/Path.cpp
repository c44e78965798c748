// Path queries: flattening, bounds, winding containment, arc length, nearest
// point, hit tests, and segment splitting.
#include "drawing/Path.h"

#include <algorithm>
#include <cmath>

namespace pathlib {
namespace {

// Answers queries mainly by way of polylines: Flatten turns the nodes into points, and
// ContainsPoint, PointAtLength and NearestPoint walk them, using startsContour so that a jump
// between contours is not taken for an edge. Bounds and the two hit tests read the nodes directly.
// The walkers step three nodes per curve and so depend on the control, control, end layout that
// Normalize establishes. No query keeps state, so each call of those three flattens again.
// SplitSegment inserts nodes, which shifts the indices after the split.
Point Lerp(Point a, Point b, double t) { return a + (b - a) * t; }

// Evaluates by repeated interpolation, the same construction SplitSegment uses. With coordinates
// 0, 0, 1, 1 at t 0.5 the steps give 0, 0.5, 1, then 0.25, 0.75, then 0.5.
Point CubicAt(Point p0, Point p1, Point p2, Point p3, double t) {
  const Point q0 = Lerp(p0, p1, t), q1 = Lerp(p1, p2, t), q2 = Lerp(p2, p3, t);
  const Point r0 = Lerp(q0, q1, t), r1 = Lerp(q1, q2, t);
  return Lerp(r0, r1, t);
}

// Returns the parameter of the closest point on a..b, clamped so that it never leaves the segment.
// A zero-length segment yields 0 instead of dividing by zero.
double ProjectOnSegment(Point p, Point a, Point b) {
  const Point ab = b - a;
  const double len2 = Dot(ab, ab);
  if (len2 == 0) return 0;
  return std::clamp(Dot(p - a, ab) / len2, 0.0, 1.0);
}

// Parameters strictly inside (0, 1) where one coordinate of the cubic has a
// turning point: roots of the derivative a·t² + b·t + c.
void AddExtremaRoots(double p0, double p1, double p2, double p3, double out[2], int& count) {
  // The derivative's common factor 3 is dropped, since it does not move the roots. For 0, 1, 1, 0
  // this gives a = 0, b = -2, c = 1 and the single root 0.5.
  const double a = -p0 + 3 * p1 - 3 * p2 + p3;
  const double b = 2 * (p0 - 2 * p1 + p2);
  const double c = p1 - p0;
  count = 0;
  auto add = [&](double t) {
    if (t > 0 && t < 1) out[count++] = t;
  };
  // With a near zero the quadratic formula would divide by almost nothing, so the derivative is
  // solved as a line; if b is tiny as well there is no isolated turning point.
  if (std::fabs(a) < 1e-12) {
    if (std::fabs(b) > 1e-12) add(-c / b);
    return;
  }
  const double disc = b * b - 4 * a * c;
  if (disc < 0) return;
  const double s = std::sqrt(disc);
  add((-b + s) / (2 * a));
  add((-b - s) / (2 * a));
}

}  // namespace

void FlattenCubic(Point p0, Point p1, Point p2, Point p3, uint64_t node, double t0, double t1,
                  double tolerance, int depth, std::vector<FlatPoint>& out) {
  const double d1 = DistanceToSegment(p1, p0, p3);
  const double d2 = DistanceToSegment(p2, p0, p3);
  if (depth >= 12 || tolerance >= std::max(d1, d2)) {
    // Only the end of the piece is emitted. Its start is already in the list, from the segment or
    // half before it.
    out.push_back({p3.x, p3.y, node, t1, 0, 0});
    return;
  }
  const Point q0 = Lerp(p0, p1, 0.5), q1 = Lerp(p1, p2, 0.5), q2 = Lerp(p2, p3, 0.5);
  const Point r0 = Lerp(q0, q1, 0.5), r1 = Lerp(q1, q2, 0.5);
  const Point mid = Lerp(r0, r1, 0.5);
  // The halves meet at the middle parameter, so each point's t refers to the whole cubic and not
  // to its piece.
  const double tm = (t0 + t1) / 2;
  FlattenCubic(p0, q0, r0, mid, node, t0, tm, tolerance, depth + 1, out);
  FlattenCubic(mid, r1, q2, p3, node, tm, t1, tolerance, depth + 1, out);
}

std::vector<FlatPoint> Path::Flatten(double tolerance) const {
  const double tol = tolerance > 0.01 ? tolerance : 0.01;
  std::vector<FlatPoint> out;
  const size_t n = nodes.size();
  // Nodes ahead of the first move-to have no start point and are skipped; a path without a move-to
  // flattens to nothing.
  size_t i = 0;
  while (i < n && nodes[i].verb != kMoveTo) ++i;
  Point current, start;
  while (i < n) {
    const PathNode& node = nodes[i];
    if (node.verb == kMoveTo) {
      out.push_back({node.x, node.y, i, 0, 1, 0});
      current = start = node.Position();
    } else if (node.verb == kLineTo) {
      out.push_back({node.x, node.y, i, 1, 0, node.closes});
      current = node.Position();
      // The closing edge becomes an extra point at the contour's start, carrying the closing
      // node's index. It is added even when the node already lies there, and then has zero length.
      if (node.closes) {
        out.push_back({start.x, start.y, i, 1, 0, 1});
        current = start;
      }
    } else if (i + 2 < n) {
      const PathNode& end = nodes[i + 2];
      FlattenCubic(current, nodes[i].Position(), nodes[i + 1].Position(), end.Position(), i + 2, 0, 1, tol, 0, out);
      current = end.Position();
      if (end.closes) {
        // FlattenCubic appends at least one point, so the back of the list is this curve's end.
        out.back().closesContour = 1;
        out.push_back({start.x, start.y, i + 2, 1, 0, 1});
        current = start;
      }
      i += 3;
      continue;
    }
    // An incomplete curve at the end of the list also lands here and adds no point.
    ++i;
  }
  return out;
}

PathBounds Path::Bounds() const {
  if (nodes.empty()) return {};
  // The box starts inside out, so the first included point sets all four sides.
  PathBounds box{INFINITY, INFINITY, -INFINITY, -INFINITY};
  auto include = [&](Point p) {
    box.left = std::min(box.left, p.x);
    box.top = std::min(box.top, p.y);
    box.right = std::max(box.right, p.x);
    box.bottom = std::max(box.bottom, p.y);
  };
  const size_t n = nodes.size();
  size_t i = 0;
  while (i < n) {
    if (nodes[i].verb == kCurve && i + 2 < n && nodes[i + 2].onCurve) {
      // A curve starts at the node before it, which an earlier round has already put in the box.
      const Point p0 = i > 0 ? nodes[i - 1].Position() : nodes[i].Position();
      const Point p1 = nodes[i].Position(), p2 = nodes[i + 1].Position(), p3 = nodes[i + 2].Position();
      include(p3);
      double roots[2];
      int count = 0;
      AddExtremaRoots(p0.x, p1.x, p2.x, p3.x, roots, count);
      // Each root widens only its own axis: the other coordinate is one
      // already inside the box.
      for (int k = 0; k < count; ++k) include({CubicAt(p0, p1, p2, p3, roots[k]).x, p3.y});
      AddExtremaRoots(p0.y, p1.y, p2.y, p3.y, roots, count);
      for (int k = 0; k < count; ++k) include({p3.x, CubicAt(p0, p1, p2, p3, roots[k]).y});
      i += 3;
    } else {
      include(nodes[i].Position());
      ++i;
    }
  }
  return box;
}

bool Path::ContainsPoint(Point p, double tolerance) const {
  const std::vector<FlatPoint> flat = Flatten(tolerance);
  if (flat.size() < 2) return false;
  int winding = 0;
  auto edge = [&](const FlatPoint& a, const FlatPoint& b) {
    // The half-open test counts a vertex at the point's height once. For p.y 5, an edge from 0 to
    // 5 does not cross but the next from 5 to 10 does. Horizontal edges drop out, which keeps the
    // division below valid.
    if ((a.y > p.y) != (b.y > p.y) && b.y != a.y) {
      // Only crossings to the right of p count, +1 or -1 by the edge's direction in y.
      if (p.x < a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x)) winding += a.y < b.y ? 1 : -1;
    }
  };
  size_t first = 0;
  for (size_t i = 0; i < flat.size(); ++i) {
    const bool lastOfContour = i + 1 == flat.size() || flat[i + 1].startsContour;
    if (i > first) edge(flat[i - 1], flat[i]);
    if (lastOfContour) {
      // Joins the last point to the first. For a closed contour both coincide, so this edge adds
      // nothing.
      edge(flat[i], flat[first]);
      first = i + 1;
    }
  }
  return winding != 0;
}

PointAtLengthResult Path::PointAtLength(double length, double tolerance) const {
  const std::vector<FlatPoint> flat = Flatten(tolerance);
  PointAtLengthResult out;
  if (flat.empty()) return out;
  // A negative length is treated as the path's start.
  const double target = std::max(length, 0.0);
  double total = 0;
  Point current{flat[0].x, flat[0].y};
  for (size_t i = 0; i < flat.size(); ++i) {
    const Point pt{flat[i].x, flat[i].y};
    // The jump to a new contour adds no length, so lengths run on from one contour to the next.
    if (flat[i].startsContour) {
      current = pt;
      continue;
    }
    const double l = Distance(pt, current);
    if (target <= total + l) {
      // With two pieces of length 10 and a target of 15, the second piece is reached with total 10
      // and w is 0.5. A zero-length piece takes weight 0 and leaves the tangent zero.
      const double w = l == 0 ? 0 : (target - total) / l;
      out.point = current + (pt - current) * w;
      out.tangent = l == 0 ? Point{} : (pt - current) / l;
      out.found = true;
      return out;
    }
    total += l;
    current = pt;
  }
  // A target beyond the total length yields the last point, still reported as found.
  out.point = {flat.back().x, flat.back().y};
  out.found = true;
  return out;
}

NearestPointResult Path::NearestPoint(Point p, double tolerance) const {
  const std::vector<FlatPoint> flat = Flatten(tolerance);
  NearestPointResult out;
  if (flat.empty()) return out;
  double best = INFINITY;
  double total = 0;
  Point current{flat[0].x, flat[0].y};
  // Starts at 1 because point 0 is already `current`. A path with a single flattened point
  // therefore has no piece to measure and is not found.
  for (size_t i = 1; i < flat.size(); ++i) {
    const Point pt{flat[i].x, flat[i].y};
    if (flat[i].startsContour) {
      current = pt;
      continue;
    }
    const double u = ProjectOnSegment(p, current, pt);
    const Point q = current + (pt - current) * u;
    const double l = Distance(pt, current);
    const double dist = Distance(p, q);
    // The strict comparison keeps the earliest piece on a tie.
    if (!out.found || dist < best) {
      best = dist;
      out.point = q;
      out.distance = dist;
      out.length = total + u * l;
      out.found = true;
    }
    total += l;
    current = pt;
  }
  return out;
}

// The tolerance serves as the initial best distance, so a miss returns it as the distance. On a
// tie the later node wins, such as a closing node lying on its contour's start.
PathHit Path::HitTestNode(Point p, double tolerance) const {
  PathHit hit{kHitNothing, 0, tolerance, 0};
  for (size_t i = 0; i < nodes.size(); ++i) {
    const double d = Distance(p, nodes[i].Position());
    if (d <= hit.distance) hit = {nodes[i].onCurve ? kHitNode : kHitControl, i, d, 0};
  }
  return hit;
}

PathHit Path::HitTestSegment(Point p, double tolerance) const {
  PathHit hit{kHitNothing, 0, tolerance, 0};
  auto test = [&](Point a, Point b, uint64_t index, double t) {
    const double d = DistanceToSegment(p, a, b);
    if (d <= hit.distance) hit = {kHitSegment, index, d, t};
  };
  const size_t n = nodes.size();
  Point current, start;
  size_t i = 0;
  while (i < n) {
    const PathNode& node = nodes[i];
    size_t endIndex;
    if (node.verb == kMoveTo) {
      current = start = node.Position();
      ++i;
      continue;
    } else if (node.verb == kLineTo) {
      test(current, node.Position(), i, ProjectOnSegment(p, current, node.Position()));
      current = node.Position();
      endIndex = i;
      ++i;
    } else if (i + 2 < n) {
      const Point p0 = current, p1 = node.Position(), p2 = nodes[i + 1].Position(), p3 = nodes[i + 2].Position();
      Point prev = p0;
      // The curve is tested as 24 chords, and a hit reports the parameter at the middle of its
      // chord: the first gives 0.5 / 24, about 0.021. The parameter is thus an approximation.
      for (int k = 1; k <= 24; ++k) {
        const Point s = CubicAt(p0, p1, p2, p3, k / 24.0);
        test(prev, s, i + 2, (k - 0.5) / 24.0);
        prev = s;
      }
      current = p3;
      endIndex = i + 2;
      i += 3;
    } else {
      ++i;
      continue;
    }
    // The implied edge back to the start is reported under the closing node's index, with t
    // measured along that edge.
    if (nodes[endIndex].closes) test(current, start, endIndex, ProjectOnSegment(p, current, start));
  }
  return hit;
}

void Path::Append(uint8_t verb, Point p, uint8_t selected, uint8_t smooth, uint8_t symmetric, uint8_t spare,
                  uint8_t onCurve) {
  nodes.push_back({verb, p.x, p.y, selected, smooth, symmetric, spare, onCurve, 0});
}

// Sets the flag only and adds no node, so it acts on whichever node was appended last. Closing an
// already closed contour also returns true.
bool Path::CloseLast() {
  if (nodes.size() < 2 || nodes.back().verb == kMoveTo) return false;
  nodes.back().closes = 1;
  return true;
}

std::optional<size_t> Path::PreviousOnCurve(size_t index) const {
  // The decrement inside the condition lets the unsigned index reach 0 without wrapping; an index
  // past the end searches from the last node.
  for (size_t i = std::min(index, nodes.size()); i-- > 0;)
    if (nodes[i].onCurve) return i;
  return std::nullopt;
}

bool Path::SplitSegment(size_t index, double t) {
  t = std::clamp(t, 0.0, 1.0);
  if (index >= nodes.size() || nodes[index].verb == kMoveTo) return false;
  const std::optional<size_t> s = PreviousOnCurve(index);
  if (!s) return false;
  const Point start = nodes[*s].Position();
  PathNode& node = nodes[index];
  if (node.verb == kLineTo) {
    // The new node goes in front and the old one stays the segment's end, keeping its closing
    // flag. A line from 0 to 10 split at 0.25 gets its new node at 2.5.
    PathNode inserted = node;
    inserted.SetPosition(Lerp(start, node.Position(), t));
    inserted.selected = 1;
    inserted.closes = 0;
    node.selected = 0;
    nodes.insert(nodes.begin() + index, inserted);
    return true;
  }
  // A curve must be named by its end node; the index of a control point is refused.
  if (index < 2 || !node.onCurve || nodes[index - 1].verb != kCurve || nodes[index - 2].verb != kCurve)
    return false;
  const Point p1 = nodes[index - 2].Position(), p2 = nodes[index - 1].Position(), p3 = node.Position();
  // The first half becomes start, q0, r0, x and the second x, r1, q2, p3, which together trace the
  // same curve.
  const Point q0 = Lerp(start, p1, t), q1 = Lerp(p1, p2, t), q2 = Lerp(p2, p3, t);
  const Point r0 = Lerp(q0, q1, t), r1 = Lerp(q1, q2, t);
  const Point x = Lerp(r0, r1, t);
  // Saved first because the end node's slot is overwritten by the split point; the flag moves on
  // to the new end.
  const uint8_t closes = node.closes;
  nodes[index - 2].SetPosition(q0);
  nodes[index - 1].SetPosition(r0);
  PathNode mid{kCurve, x.x, x.y, 1, 0, 0, 0, 1, 0};
  PathNode c1{kCurve, r1.x, r1.y, 0, 0, 0, 0, 0, 0};
  PathNode c2{kCurve, q2.x, q2.y, 0, 0, 0, 0, 0, 0};
  PathNode end{kCurve, p3.x, p3.y, 0, 0, 0, 0, 1, closes};
  nodes[index] = mid;
  nodes.insert(nodes.begin() + index + 1, {c1, c2, end});
  return true;
}

Path Path::ClosedContours() const {
  Path out;
  size_t i = 0;
  while (i < nodes.size()) {
    size_t j = i + 1;
    while (j < nodes.size() && nodes[j].verb != kMoveTo) ++j;
    // The closing flag sits on a contour's last node, so that node alone decides whether the whole
    // run is copied.
    if (nodes[j - 1].closes) out.nodes.insert(out.nodes.end(), nodes.begin() + i, nodes.begin() + j);
    i = j;
  }
  return out;
}

// The index must lie within the list; it is not checked here. A move-to belongs to the contour it
// starts.
std::pair<size_t, size_t> Path::ContourOf(size_t index) const {
  size_t first = index;
  while (first > 0 && nodes[first].verb != kMoveTo) --first;
  size_t last = index;
  while (last + 1 < nodes.size() && nodes[last + 1].verb != kMoveTo) ++last;
  return {first, last};
}

}  // namespace pathlib
